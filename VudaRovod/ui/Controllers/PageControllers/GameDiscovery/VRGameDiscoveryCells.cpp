// The games lists' rows.
#include "PageControllers/GameDiscovery/VRGameDiscoveryCells.h"

#include "CustomViews/VRCountText.h"

#include "ControllerHelpers/VRTableControllerHelper.h"
#include "CustomViews/VRTableCellBackgroundView.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "Profile/VRPlayedGame.h"
#include "VudaRovod.h"

#include "launcher/Launcher.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

namespace {

// Fills three kinds of list row from the resource each is given. Every onResourceChanged casts the
// resource to the type its row shows, leaves the row untouched if it is another type, and copies
// the fields into whichever views are connected, missing text becoming empty. The category row
// also sets its widths, background and divider lines in configureSelf. The played game row works
// out whose scores go in which column and whether to offer the game, and keeps the application id
// and store address that its two page-opening actions use later.
constexpr const char* kPoints = "VRTableVarodPoints.png";
constexpr const char* kWinnerPoints = "VRTableVarodPointsWin.png";

// Makes the frame's own picture stretchable, so it can fill frames of different widths. A frame
// without a picture gives null, which is passed on as it is.
Ref<Image> framePicture(Image* image)
{
    return image != nullptr ? image->stretchable(21, 19) : nullptr;
}

} // namespace

const ClassInfo& VRGameDiscoveryCategoryCell::staticClass()
{
    // Each setter is registered under a text name, so views can be connected by selector. The
    // strings are looked up at run time: renaming a method without its string still compiles.
    return defineClassOnce<VRGameDiscoveryCategoryCell, VRTableCellHelper>(
        "VRGameDiscoveryCategoryCell", [](ClassInfo& cls) {
            cls.action<&VRGameDiscoveryCategoryCell::setIconView>("setIconView:");
            cls.action<&VRGameDiscoveryCategoryCell::setIconFrame>("setIconFrame:");
            cls.action<&VRGameDiscoveryCategoryCell::setTextContentView>("setTextContentView:");
            cls.action<&VRGameDiscoveryCategoryCell::setTopDividerView>("setTopDividerView:");
            cls.action<&VRGameDiscoveryCategoryCell::setBottomDividerView>("setBottomDividerView:");
            cls.action<&VRGameDiscoveryCategoryCell::setNameLabel>("setNameLabel:");
            cls.action<&VRGameDiscoveryCategoryCell::setSubtextLabel>("setSubtextLabel:");
            cls.action<&VRGameDiscoveryCategoryCell::setSecondaryTextLabel>("setSecondaryTextLabel:");
            cls.action<&VRGameDiscoveryCategoryCell::setDisclosureView>("setDisclosureView:");
        });
}

const ClassInfo& VRGameDiscoveryNewsItemCell::staticClass()
{
    return defineClassOnce<VRGameDiscoveryNewsItemCell, VRTableCellHelper>(
        "VRGameDiscoveryNewsItemCell", [](ClassInfo& cls) {
            cls.action<&VRGameDiscoveryNewsItemCell::setIconFrame>("setIconFrame:");
            cls.action<&VRGameDiscoveryNewsItemCell::setIconView>("setIconView:");
            cls.action<&VRGameDiscoveryNewsItemCell::setTitleLabel>("setTitleLabel:");
            cls.action<&VRGameDiscoveryNewsItemCell::setSubtitleLabel>("setSubtitleLabel:");
        });
}

const ClassInfo& VRPlayedGameCell::staticClass()
{
    // Besides the view setters this registers the owner and two actions without a colon, which
    // take no argument.
    return defineClassOnce<VRPlayedGameCell, VRTableCellHelper>("VRPlayedGameCell", [](ClassInfo& cls) {
        cls.action<&VRPlayedGameCell::setNameLabel>("setNameLabel:");
        cls.action<&VRPlayedGameCell::setFriendsWithAppLabel>("setFriendsWithAppLabel:");
        cls.action<&VRPlayedGameCell::setFirstGamerScoreLabel>("setFirstGamerScoreLabel:");
        cls.action<&VRPlayedGameCell::setSecondGamerScoreLabel>("setSecondGamerScoreLabel:");
        cls.action<&VRPlayedGameCell::setIconView>("setIconView:");
        cls.action<&VRPlayedGameCell::setMiniScreenshotOneView>("setMiniScreenshotOneView:");
        cls.action<&VRPlayedGameCell::setMiniScreenshotTwoView>("setMiniScreenshotTwoView:");
        cls.action<&VRPlayedGameCell::setFirstStatView>("setFirstStatView:");
        cls.action<&VRPlayedGameCell::setSecondStatView>("setSecondStatView:");
        cls.action<&VRPlayedGameCell::setShoppingCartButton>("setShoppingCartButton:");
        cls.action<&VRPlayedGameCell::setFirstGamerScoreIcon>("setFirstGamerScoreIcon:");
        cls.action<&VRPlayedGameCell::setSecondGamerScoreIcon>("setSecondGamerScoreIcon:");
        cls.action<&VRPlayedGameCell::setFirstFavoritedIcon>("setFirstFavoritedIcon:");
        cls.action<&VRPlayedGameCell::setSecondFavoritedIcon>("setSecondFavoritedIcon:");
        cls.action<&VRPlayedGameCell::setComparisonDividerIcon>("setComparisonDividerIcon:");
        cls.action<&VRPlayedGameCell::setOwner>("setOwner:");
        cls.action<&VRPlayedGameCell::showIPurchasePage>("showIPurchasePage");
        cls.action<&VRPlayedGameCell::showAppStorePage>("showAppStorePage");
    });
}

// Category.

void VRGameDiscoveryCategoryCell::onResourceChanged(Object* resource)
{
    auto* category = dynamic_cast<VRGameDiscoveryCategory*>(resource);
    // A null resource also ends here, so the row keeps what it showed before.
    if (category == nullptr)
        return;
    if (mIconFrame)
        mIconFrame->setImage(framePicture(mIconFrame->image()));
    if (mIconView) {
        mIconView->setUnframed(true);
        mIconView->setShouldScaleImageToFillRect(false);
        mIconView->setImageUrl(category->m_sIconUrl.value_or(""));
    }
    if (mNameLabel)
        mNameLabel->setText(category->m_sName.value_or(""));
    if (mSubtextLabel)
        mSubtextLabel->setText(category->m_sSubtext.value_or(""));
    if (mSecondaryTextLabel)
        mSecondaryTextLabel->setText(category->m_sSecondaryText.value_or(""));
}

void VRGameDiscoveryCategoryCell::configureSelf(bool, bool, bool)
{
    // Laid out first, so that the frames set below are not overwritten by this layout pass.
    layoutSubviews();
    const bool bLandscape = VudaRovod::isInLandscapeMode();
    const double height = bounds().size.height;
    const auto width = [](View* view, double w) {
        if (view == nullptr)
            return;
        Rect frame = view->frame();
        frame.size.width = w;
        view->setFrame(frame);
    };
    // The frame stays 14 points wider than the icon in both orientations: 164 against 150 in
    // landscape, 118 against 104 in portrait.
    width(mIconFrame.get(), bLandscape ? 164 : 118);
    width(mIconView.get(), bLandscape ? 150 : 104);
    // The text starts at 137, clear of the 118 point icon frame, and ends at 280. In landscape the
    // frame is left as it stands.
    if (!bLandscape && mTextContentView)
        mTextContentView->setFrame({137, 0, 143, height});
    if (mDisclosureView) {
        Rect frame = mDisclosureView->frame();
        // Measured from the right edge, so it follows the row's width: a 320 point row puts the
        // arrow at 298.
        frame.origin.x = bounds().size.width - 22;
        mDisclosureView->setFrame(frame);
        mDisclosureView->setImage(Image::named(VudaRovod::isLargeScreen() ? "VRCustomDisclosureIPad.png" : "VRCustomDisclosure.png"));
    }
    // The type of the background tells whether this was done before, so repeated calls do not
    // build the pair again. Two separate views are needed because the normal and selected states
    // use different pictures.
    if (dynamic_cast<VRTableCellBackgroundView*>(backgroundView()) == nullptr) {
        Ref<VRTableCellBackgroundView> normal = VRTableCellBackgroundView::defaultBackgroundView();
        Ref<VRTableCellBackgroundView> selected = VRTableCellBackgroundView::defaultBackgroundView();
        normal->setImage(Image::named("VRGameDiscoveryGreyBG.png"));
        normal->setTileImage(true);
        selected->setImage(Image::named("VRGameDiscoveryGreyBGSelected.png"));
        selected->setTileImage(true);
        setBackgroundView(Ref<View>(normal.get()));
        setSelectedBackgroundView(Ref<View>(selected.get()));
    }
    for (const auto& [view, name] : {std::pair{mTopDividerView.get(), "VRGameDiscoveryDividerTop.png"},
                                     std::pair{mBottomDividerView.get(), "VRGameDiscoveryDividerBottom.png"}}) {
        if (view == nullptr)
            continue;
        // The lines of an earlier call go first, or each call would stack one more on top. The
        // loop walks a copy because removing a child changes the view's own list.
        for (const Ref<View>& child : std::vector<Ref<View>>(view->subviews()))
            child->removeFromSuperview();
        Ref<ImageView> line = ImageView::withImage(Image::named(name));
        line->setFrame(view->bounds());
        line->setContentMode(ContentMode::ScaleToFill);
        // The line takes the divider's present bounds and then follows it when it is resized.
        line->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        view->addSubview(line.get());
    }
}

// News item.

void VRGameDiscoveryNewsItemCell::onResourceChanged(Object* resource)
{
    auto* item = dynamic_cast<VRGameDiscoveryNewsItem*>(resource);
    if (item == nullptr)
        return;
    if (mIconFrame)
        mIconFrame->setImage(framePicture(mIconFrame->image()));
    if (mIconView)
        mIconView->setImageUrl(item->m_sIconUrl.value_or(""));
    if (mTitleLabel)
        mTitleLabel->setText(item->m_sTitle.value_or(""));
    if (mSubtitleLabel)
        mSubtitleLabel->setText(item->m_sSubtitle.value_or(""));
}

// Played game.

void VRPlayedGameCell::setIcon(ImageView* view, std::string& kept, const char* name)
{
    // The name is kept even when no view is connected, so it records the choice and not what is
    // drawn.
    kept = name;
    if (view != nullptr)
        view->setImage(Image::named(name));
}

void VRPlayedGameCell::onResourceChanged(Object* resource)
{
    auto* game = dynamic_cast<VRPlayedGame*>(resource);
    if (game == nullptr)
        return;
    // Kept as copies because the two page-opening actions run later, on a tap.
    mClientApplicationId = game->m_sClientApplicationId.value_or("");
    mStoreUrl = game->m_sITunesAppStoreUrl.value_or("");
    // An empty address counts as no icon. This decides both the purchase offer and the disclosure
    // arrow below.
    const bool bHasIcon = game->m_sIconUrl && !game->m_sIconUrl->empty();
    if (mNameLabel)
        mNameLabel->setText(game->m_sName.value_or(""));
    if (mFriendsWithAppLabel) {
        // Hidden at 0, so the text is only written for a real count: 1 gives "1 friend has this
        // game", 3 gives "3 friends have this game".
        mFriendsWithAppLabel->setHidden(game->m_nFriendsWithApp == 0);
        if (game->m_nFriendsWithApp != 0)
            mFriendsWithAppLabel->setText(std::to_string(game->m_nFriendsWithApp) + " " +
                                          (game->m_nFriendsWithApp == 1 ? "friend has" : "friends have") + " this game");
    }
    if (mIconView) {
        mIconView->setDefaultImage(Image::named("VRDefaultApplicationIcon.png").get());
        mIconView->setImageUrl(game->m_sIconUrl.value_or(""));
    }
    // A row may have shown another game before, so everything optional is hidden first and only
    // what this game calls for is shown again. The two small screenshots are not shown again in
    // this method.
    for (View* view : {mFirstStatView.get(), mSecondStatView.get(), static_cast<View*>(mShoppingCartButton.get()),
                       static_cast<View*>(mFirstFavoritedIcon.get()), static_cast<View*>(mSecondFavoritedIcon.get()),
                       static_cast<View*>(mComparisonDividerIcon.get()), static_cast<View*>(mMiniScreenshotOneView.get()),
                       static_cast<View*>(mMiniScreenshotTwoView.get())})
        if (view != nullptr)
            view->setHidden(true);
    mFirstIconName.clear();
    mSecondIconName.clear();

    bool bOffer = false;
    std::vector<VRUserGameStat*> stats;
    // Takes the first two entries that really are stats; other objects are skipped and later stats
    // ignored.
    for (const Ref<Object>& entry : game->m_userGameStats)
        if (auto* stat = dynamic_cast<VRUserGameStat*>(entry.get()); stat != nullptr && stats.size() < 2)
            stats.push_back(stat);
    if (!stats.empty()) {
        const std::string me = VudaRovod::lastLoggedInUserId();
        VRUserGameStat* local = stats[0];
        VRUserGameStat* compared = nullptr;
        // With one stat there is nobody to compare with, and that stat is used whoever it belongs
        // to.
        if (stats.size() > 1) {
            const bool bFirstIsMine = stats[0]->m_sUserId.value_or("") == me;
            // The second stat is taken as the local player's only when it carries that player's id
            // and the first does not. If neither does, the first stands in, so local is never
            // null.
            local = bFirstIsMine || stats[1]->m_sUserId.value_or("") != me ? stats[0] : stats[1];
            compared = local == stats[0] ? stats[1] : stats[0];
        }
        // Both icons go back to the plain picture, which clears a winner's icon left from an
        // earlier game.
        setIcon(mFirstGamerScoreIcon.get(), mFirstIconName, kPoints);
        setIcon(mSecondGamerScoreIcon.get(), mSecondIconName, kPoints);
        if (mFirstStatView)
            mFirstStatView->setHidden(false);
        if (compared == nullptr) {
            if (mFirstGamerScoreLabel)
                VRCountText::show(*mFirstGamerScoreLabel, local->m_nUserGamerScore);
            if (mFirstFavoritedIcon)
                mFirstFavoritedIcon->setHidden(!local->m_bUserFavoritedGame);
        } else {
            // The offer needs a comparison: it is made when the local player lacks the game and
            // the game has an icon. The cart then stands in for the second column.
            bOffer = !local->m_bUserHasGame && bHasIcon;
            if (mSecondStatView)
                mSecondStatView->setHidden(bOffer);
            // In a comparison the other player takes the first column and the local player the
            // second, unlike the single view, where the first column holds the only stat.
            if (mFirstGamerScoreLabel)
                VRCountText::show(*mFirstGamerScoreLabel, compared->m_nUserGamerScore);
            if (mSecondGamerScoreLabel)
                VRCountText::show(*mSecondGamerScoreLabel, local->m_nUserGamerScore);
            if (mComparisonDividerIcon) {
                // Raised above its siblings so that neither column covers it.
                if (View* parent = mComparisonDividerIcon->superview())
                    parent->bringSubviewToFront(mComparisonDividerIcon.get());
                mComparisonDividerIcon->setHidden(false);
            }
            if (mFirstFavoritedIcon)
                mFirstFavoritedIcon->setHidden(!compared->m_bUserFavoritedGame);
            if (mSecondFavoritedIcon)
                mSecondFavoritedIcon->setHidden(!local->m_bUserFavoritedGame);
            // Only a strictly higher score earns the winner's icon: 120 against 80 marks the first
            // column, while 80 against 80 marks neither. During an offer no winner is marked.
            if (!bOffer && compared->m_nUserGamerScore > local->m_nUserGamerScore)
                setIcon(mFirstGamerScoreIcon.get(), mFirstIconName, kWinnerPoints);
            else if (!bOffer && local->m_nUserGamerScore > compared->m_nUserGamerScore)
                setIcon(mSecondGamerScoreIcon.get(), mSecondIconName, kWinnerPoints);
        }
    }
    // Set on each change of resource, because bOffer stays false for a game without stats or with
    // a single one.
    if (mShoppingCartButton) {
        mShoppingCartButton->setHidden(!bOffer);
        mShoppingCartButton->setEnabled(bOffer);
    }
    // Read back from the views after all the choices above, so this has to stay last. A view that
    // is not connected counts as hidden.
    const bool bCartHidden = !mShoppingCartButton || mShoppingCartButton->isHidden();
    const bool bStatsHidden = !mFirstStatView || mFirstStatView->isHidden();
    // The arrow is for a plain row: no cart, no stats and an icon present. A game with an empty
    // stats list and an icon gets it; one stat is enough to lose it when the first stat view is
    // connected.
    setAccessoryType(bCartHidden && bStatsHidden && bHasIcon ? TableViewCellAccessory::DisclosureIndicator
                                                             : TableViewCellAccessory::None);
}

void VRPlayedGameCell::showIPurchasePage()
{
    // An owner set on the row wins over the table that holds it. If neither leads to a controller,
    // navigation stays null and the tap does nothing.
    auto* page = dynamic_cast<ViewController*>(mOwner != nullptr ? mOwner : static_cast<ViewController*>(owningTable()));
    NavigationController* navigation = page != nullptr ? page->navigationController() : nullptr;
    // Found by name at run time, so this code does not depend on the page's header. The string
    // must match the registered class name.
    const ClassInfo* description = ClassRegistry::instance().find("VRApplicationDescriptionController");
    if (navigation == nullptr || description == nullptr)
        return;
    Ref<Object> shown = description->performClassAction(Selector::named("applicationDescriptionForId:appBannerPlacement:"),
                                                        String::make(mClientApplicationId).get(), String::make("playedGameCell").get());
    // Anything but a view controller, null included, is not pushed.
    if (auto* screen = dynamic_cast<ViewController*>(shown.get()))
        navigation->pushViewController(screen, true);
}

bool VRPlayedGameCell::isWebAddress(const std::string& url)
{
    // Without a colon, find returns npos and the whole text becomes the scheme; the test below
    // then fails because "://" is not found either.
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return url.find("://") == scheme.size() && (scheme == "http" || scheme == "https") && url.size() > scheme.size() + 3;
}

void VRPlayedGameCell::showAppStorePage()
{
    // The address comes from the server: anything but a web address is not handed to the system.
    if (!isWebAddress(mStoreUrl))
        return;
    // With no launcher installed the tap has no effect.
    if (Launcher* launcher = Launcher::installed())
        launcher->openUrl(mStoreUrl);
}

namespace {
// The comma expression calls all three in turn while statics are set up, so the classes are
// registered without other code having to name them. A new row class in this file needs adding
// here to be registered the same way.
const bool s_bVRGameDiscoveryCellsRegistered = (VRGameDiscoveryCategoryCell::staticClass(), VRGameDiscoveryNewsItemCell::staticClass(),
                            VRPlayedGameCell::staticClass(), true);
} // namespace
