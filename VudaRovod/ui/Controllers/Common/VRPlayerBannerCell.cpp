// The player banner and the compared player's view.
#include "Common/VRPlayerBannerCell.h"

#include "CustomViews/VRCountText.h"

#include "Common/VRFramedNavigationProtocols.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ImageManagement/VRImageLoader.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Font.h"
#include "ui/Properties.h"

#include <cmath>

using namespace platform;
using namespace platform::ui;

namespace {

// Builds and lays out a banner for one user, and fills the score and avatar of a comparison view.
// onResourceChanged discards the earlier subviews and makes new ones, or a lone offline picture
// when the resource is not a user; layoutSubviews then places them from the cell's bounds and the
// screen size. The picture's frame is hung in the grand-superview during layout, so clear and
// willMoveToSuperview have to remove it separately. Touches on the picture are passed to the
// banner's provider.
constexpr double kTextGap = 4.0;  // points between the name or game and the points' separator

Ref<Label> bannerLabel(const Ref<Font>& font, const Colour& colour, bool bShadow)
{
    Ref<Label> label = View::make<Label>({});
    label->setBackgroundColour(Colour::clear());
    label->setOpaque(false);
    label->setFont(font);
    label->setTextColour(colour);
    if (bShadow) {
        label->setShadowColour(Colour::black());
        label->setShadowOffset({0, -1});
    }
    label->setLineBreakMode(LineBreakMode::TailTruncation);
    return label;
}

// A negative leftCap leaves the image unstretched. The view takes the image's size, which
// layoutSubviews later relies on for the picture's frame; without an image the view stays empty.
Ref<ImageView> pictureView(const char* name, int leftCap = -1, int topCap = -1)
{
    Ref<ImageView> view = makeRef<ImageView>();
    Ref<Image> image = VRImageLoader::loadImage(name);
    if (image && leftCap >= 0)
        image = image->stretchable(leftCap, topCap);
    view->setImage(image);
    if (image)
        view->setFrame({{0, 0}, image->size()});
    return view;
}

} // namespace

const ClassInfo& VRPlayerBannerCell::staticClass()
{
    return defineClassOnce<VRPlayerBannerCell, VRBannerCell>("VRPlayerBannerCell", [](ClassInfo& cls) {
        cls.action<&VRPlayerBannerCell::profilePictureTouched>("profilePictureTouched");
    });
}

void VRPlayerBannerCell::clear()
{
    // This view may hang outside the cell, where the loop over subviews below would miss it.
    if (mFrameView)
        mFrameView->removeFromSuperview();
    // A copy of the list, because each removal changes the cell's own.
    const std::vector<Ref<View>> earlier = subviews();
    for (const Ref<View>& view : earlier)
        view->removeFromSuperview();
    mBgView = mSeparatorView = mVarodPtsView = mFrameView = nullptr;
    mProfileView = nullptr;
    mVarodPtsLabel = mPlayerNameLabel = mOnlineStatusLabel = mNowPlayingLabel = nullptr;
}

void VRPlayerBannerCell::onResourceChanged(Object* resource)
{
    clear();
    mUser.reset(dynamic_cast<VRUser*>(resource));
    if (!mUser) {
        Ref<ImageView> offline = pictureView("VRNowPlayingBannerOffline.png");
        addSubview(offline.get());
        mBgView = offline;
        setNeedsLayout();
        return;
    }
    const bool bLarge = VRDashboardScreen::isLargeScreen();
    mBgView = pictureView("VRPlayerBanner.png", 10, 21);
    mVarodPtsView = pictureView("VRVarodPointsWhite.png");
    // Layout makes this view as wide as the points text plus its margin, so the icon has to stay
    // at the left edge rather than stretch or centre.
    mVarodPtsView->setContentMode(ContentMode::Left);
    mSeparatorView = pictureView("VRPlayerVarodPts.png", 0, 1);
    mProfileView = makeRef<VRImageView>();
    mProfileView->useProfilePictureFromUser(mUser.get());
    mProfileView->addTarget(this, Selector::named("profilePictureTouched"), TouchUpInside);
    mFrameView = pictureView(bLarge ? "VRPlayerFrameIPad.png" : "VRPlayerFrame.png");
    // The frame lies over the picture and would otherwise take the touches meant for it.
    mFrameView->setUserInteractionEnabled(false);

    mVarodPtsLabel = bannerLabel(Font::boldSystemFont(bLarge ? 12 : 10), Colour::white(), false);
    mVarodPtsLabel->setTextAlignment(TextAlignment::Right);
    mVarodPtsLabel->setText(VRCountText::whole(mUser->gamerScore()));
    mPlayerNameLabel = bannerLabel(Font::boldSystemFont(bLarge ? 17 : 15), Colour::white(), true);
    mPlayerNameLabel->setText(mUser->name().value_or(""));
    mNowPlayingLabel = bannerLabel(Font::named("Helvetica-BoldOblique", bLarge ? 14 : 12), Colour::grey(0.8), true);
    const std::string game = mUser->lastPlayedGameName().value_or("");
    // Tested before online(), so the local user does not get the ONLINE label.
    if (mUser->isLocalUser()) {
        mNowPlayingLabel->setText("Playing " + game);
    } else if (mUser->online()) {
        mNowPlayingLabel->setText("playing " + game);
        // Made only in this branch; layoutSubviews takes its presence as the sign to move the game
        // text to the right.
        mOnlineStatusLabel = bannerLabel(Font::boldSystemFont(bLarge ? 14 : 12), Colour::rgb255(90, 180, 90), true);
        mOnlineStatusLabel->setText("ONLINE");
    } else {
        mNowPlayingLabel->setText("Last played " + game);
    }
    // Added from back to front, with the background first. The status label may be null, and
    // mFrameView is left out because layoutSubviews places it.
    for (View* view : std::initializer_list<View*>{mBgView.get(), mVarodPtsView.get(), mSeparatorView.get(), mProfileView.get(),
                                                   mVarodPtsLabel.get(), mPlayerNameLabel.get(), mNowPlayingLabel.get(),
                                                   mOnlineStatusLabel.get()})
        if (view != nullptr)
            addSubview(view);
    setNeedsLayout();
    // Laid out at once, so the picture's frame is positioned together with the new contents.
    layoutIfNeeded();
}

void VRPlayerBannerCell::awakeFromNib()
{
    VRBannerCell::awakeFromNib();
    // Shows the offline banner until a user arrives, without replacing one that is already set.
    if (!mUser)
        onResourceChanged(nullptr);
}

void VRPlayerBannerCell::profilePictureTouched()
{
    VRBannerProvider* provider = bannerProvider();
    if (provider == nullptr)
        return;
    if (provider->respondsToBannerProfilePictureTouched())
        provider->bannerProfilePictureTouched();
    else
        provider->onBannerClicked();
}

void VRPlayerBannerCell::willMoveToSuperview(View* superview)
{
    VRBannerCell::willMoveToSuperview(superview);
    // A null superview means the cell is being removed, and the frame in the grand-superview would
    // stay behind on screen.
    if (superview == nullptr && mFrameView)
        mFrameView->removeFromSuperview();
}

void VRPlayerBannerCell::layoutSubviews()
{
    VRBannerCell::layoutSubviews();
    const Size size = bounds().size;
    const double W = size.width;
    const double H = size.height;
    if (mBgView)
        mBgView->setFrame({0, 0, W, H});
    // Without a user only the background exists, and the pointers used below are null.
    if (!mUser)
        return;
    const bool bLarge = VRDashboardScreen::isLargeScreen();
    const double pointsWidth = mVarodPtsLabel->font().widthOf(mVarodPtsLabel->text()) + 15;
    mVarodPtsLabel->setFrame({W - pointsWidth, 0, pointsWidth, H});
    const double inset = bLarge ? 6 : 3;
    const double side = bLarge ? 50 : 36;
    mProfileView->setFrame({inset, inset, side, side});
    mProfileView->setShouldScaleImageToFillRect(true);
    mProfileView->setUnframed(true);

    // The picture's frame lies in the grand-superview, over the banner's own frame.
    Rect frameRect = mFrameView->frame();
    const Point centre{mProfileView->frame().midX(), mProfileView->frame().midY()};
    // Taken out on every pass, so it does not linger in a former grand-superview, and adding it
    // again puts it on top.
    mFrameView->removeFromSuperview();
    double frameRight = centre.x + frameRect.size.width / 2;
    if (View* parent = superview(); parent != nullptr && parent->superview() != nullptr) {
        View* grand = parent->superview();
        const Point there = convertPointTo(centre, grand);
        frameRect.origin = {std::round(there.x - frameRect.size.width / 2), std::round(there.y - frameRect.size.height / 2)};
        mFrameView->setFrame(frameRect);
        grand->addSubview(mFrameView.get());
        // The edge is converted back because the labels are placed in the cell's coordinates, not
        // the grand-superview's.
        frameRight = convertPointFrom({frameRect.maxX(), 0}, grand).x;
    } else {
        // Gives the texts an edge rounded in the same way when there is no grand-superview.
        frameRight = std::round(centre.x - frameRect.size.width / 2) + frameRect.size.width;
    }

    double statusLeft = frameRight;
    if (mOnlineStatusLabel) {
        const double a = bLarge ? 20 : 18;
        // Centres the 14-point label in the space below a. On a small screen with H = 42, y is 18
        // + (42 - 18 - 14) / 2 = 23.
        mOnlineStatusLabel->setFrame({frameRight + 8, a + (H - a - 14) / 2, 55, 14});
        statusLeft = mOnlineStatusLabel->frame().maxX();
    }
    // The texts end before the points' separator: a name or game too long for the room left
    // shortens with an ellipsis instead of running under the points.
    const double separatorX = W - (pointsWidth + (bLarge ? 38 : 28));
    // Small-screen example: W = 320 and pointsWidth = 45 put the separator at 247. A label at x =
    // 60 then has 247 - 4 - 60 = 183 points, so a fitted width of 200 is cut to 183 and one of 100
    // stays. When no room is left the width is 0, not negative.
    const auto fitBeforePoints = [separatorX](Label& label, double x, double y) {
        label.sizeToFit();
        const Size fitted = label.frame().size;
        label.setFrame({x, y, std::max(0.0, std::min(fitted.width, separatorX - kTextGap - x)), fitted.height});
    };
    const double b = bLarge ? 3 : -4;
    fitBeforePoints(*mPlayerNameLabel, frameRight + 9, 0);
    Rect name = mPlayerNameLabel->frame();
    // The y can be set only now, as it needs the fitted height. A positive b lifts the name's
    // bottom above the middle and a negative one lowers it: H = 42, height 18 and b = -4 give y =
    // 7.
    name.origin.y = H / 2 - name.size.height - b;
    mPlayerNameLabel->setFrame(name);
    const double c = bLarge ? -2 : 2;
    // The gap is 9 points after the picture's frame, but 4 after the ONLINE label.
    fitBeforePoints(*mNowPlayingLabel, statusLeft + 9 - (mOnlineStatusLabel ? 5 : 0), H / 2 + c);
    const double separatorWidth = mSeparatorView->image() != nullptr ? mSeparatorView->image()->size().width : 2;
    mSeparatorView->setFrame({separatorX, 0, separatorWidth, H});
    mVarodPtsView->setFrame({W - (pointsWidth + 19), 0, pointsWidth, H});
    // The icon's view overlaps the label: with W = 320 and pointsWidth = 45 it spans 256 to 301,
    // while the label starts at 275.
    bringSubviewToFront(mVarodPtsLabel.get());
}

const ClassInfo& VRProfileComparisonUser::staticClass()
{
    return defineClassOnce<VRProfileComparisonUser, View>("VRProfileComparisonUser", [](ClassInfo& cls) {
        cls.action<&VRProfileComparisonUser::setScore>("setScore:");
        cls.action<&VRProfileComparisonUser::setAvatar>("setAvatar:");
        cls.action<&VRProfileComparisonUser::setUser>("setUser:");
    });
}

// Either outlet may be unset and is then skipped. A null user empties the score text, so an
// earlier user's points do not remain.
void VRProfileComparisonUser::setUser(VRUser* user)
{
    mUser.reset(user);
    if (mAvatar) {
        mAvatar->useProfilePictureFromUser(user);
        mAvatar->setUseFacebookOverlay(false);
    }
    if (mScore && user != nullptr)
        VRCountText::show(*mScore, user->gamerScore());
    else if (mScore)
        mScore->setText(std::string());
}

void VRProfileComparisonUser::awakeFromNib()
{
    View::awakeFromNib();
    // Landscape gives the avatar a quarter turn, applied once on loading and not updated here if
    // the mode changes later.
    if (mAvatar && VRDashboardScreen::isInLandscapeMode())
        mAvatar->setTransform({0, 1, -1, 0, 0, 0});
}

namespace {
// Registers both classes during static initialisation, so that they can be found by name before
// any code here has used them.
const bool s_bVRPlayerBannerCellRegistered = (VRPlayerBannerCell::staticClass(), VRProfileComparisonUser::staticClass(), true);
} // namespace
