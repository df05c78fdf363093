// The shared leading and trailing cells and the plain table header.
#include "Common/VRSharedCells.h"

#include "ImageManagement/VRImageLoader.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Fits a table row's header around its icons: showing an icon narrows the frame of
// mHeaderContainerView where the two would meet, and hiding one can widen it again. That frame is
// the only record of the layout between calls, so each change starts from what the last one left.
// The setters are bound by name, as are those of the small trailing cells and of the table header,
// which takes its width from its table.
const ClassInfo& VRDefaultLeadingCell::staticClass()
{
    return defineClassOnce<VRDefaultLeadingCell, VRTableCellHelper>("VRDefaultLeadingCell", [](ClassInfo& cls) {
        cls.action<&VRDefaultLeadingCell::setHeaderLabel>("setHeaderLabel:");
        cls.action<&VRDefaultLeadingCell::setHeaderContainerView>("setHeaderContainerView:");
        cls.action<&VRDefaultLeadingCell::setLeftIconView>("setLeftIconView:");
        cls.action<&VRDefaultLeadingCell::setRightIconView>("setRightIconView:");
        cls.action<&VRDefaultLeadingCell::setSecondFromRightIconView>("setSecondFromRightIconView:");
        cls.action<&VRDefaultLeadingCell::onClickedLeftIcon>("onClickedLeftIcon");
        cls.action<&VRDefaultLeadingCell::onClickedRightIcon>("onClickedRightIcon");
        cls.action<&VRDefaultLeadingCell::onClickedSecondFromRightIcon>("onClickedSecondFromRightIcon");
    });
}

// The picture comes from the last login the facade remembers, so no user object is needed; with no
// URL stored, an empty one is passed.
void VRDefaultLeadingCell::showLocalPlayer(VRImageView& icon)
{
    icon.useLocalPlayerProfilePictureDefault();
    icon.setImageUrl(VudaRovod::lastLoggedInUserProfilePictureUrl().value_or(""));
    icon.setUseFacebookOverlay(VudaRovod::lastLoggedInUserUsesFacebookProfilePicture());
}

// For another player, the local player takes the second icon from the right and the other player
// the rightmost. For null or the local player there is nobody to compare with, so the local player
// moves to the rightmost icon and the second is hidden. Both icons are set on each path, so a cell
// can be filled again for a different user.
void VRDefaultLeadingCell::populateRightIconsAsComparison(VRUser* user)
{
    enableRightIconView();
    if (user == nullptr || user->isLocalUser()) {
        if (mRightIconView)
            showLocalPlayer(*mRightIconView);
        disableSecondFromRightIconView();
        return;
    }
    enableSecondFromRightIconView();
    if (mSecondFromRightIconView)
        showLocalPlayer(*mSecondFromRightIconView);
    if (mRightIconView)
        mRightIconView->useProfilePictureFromUser(user);
}

void VRDefaultLeadingCell::enableLeftIconViewWithImageUrl(const std::string& url, const std::string& defaultImage)
{
    enableLeftIconView();
    if (!mLeftIconView)
        return;
    Ref<Image> image = VRImageLoader::loadImage(defaultImage);
    // The default goes in before the URL, so it is already in place when the view is told what to
    // load.
    mLeftIconView->setDefaultImage(image.get());
    mLeftIconView->setImageUrl(url);
}

// Moves the header's left edge past the icon and keeps its right edge. If the header spans 10 to
// 310 and the icon plus gap ends at 60, it becomes x 60, width 250. A second call finds the edge
// already there and changes nothing.
void VRDefaultLeadingCell::enableLeftIconView()
{
    if (!mLeftIconView)
        return;
    mLeftIconView->setHidden(false);
    if (!mHeaderContainerView)
        return;
    Rect header = mHeaderContainerView->frame();
    const double edge = mLeftIconView->frame().maxX() + kIconGap;
    if (edge > header.origin.x) {
        const double right = header.maxX();
        header.origin.x = edge;
        header.size.width = right - edge;
        mHeaderContainerView->setFrame(header);
    }
}

// Pulls in the header's right edge and keeps its left one: a header from 10 to 310 with a limit of
// 260 gets width 250. It only ever narrows, so with both icons shown the tighter limit wins,
// whichever came first.
void VRDefaultLeadingCell::_enableRightAlignedView(View* icon)
{
    if (icon == nullptr)
        return;
    icon->setHidden(false);
    if (!mHeaderContainerView)
        return;
    Rect header = mHeaderContainerView->frame();
    const double limit = icon->frame().origin.x - kIconGap;
    if (limit < header.maxX()) {
        header.size.width = limit - header.origin.x;
        mHeaderContainerView->setFrame(header);
    }
}

// A missing icon counts as hidden. With the second icon's slot at 220 to 260 and the rightmost at
// 270 to 310, hiding the second while the rightmost stays lets the header reach 260; once both are
// hidden it reaches 310.
void VRDefaultLeadingCell::_disableRightAlignedView(View* icon)
{
    if (icon == nullptr)
        return;
    icon->setHidden(true);
    if (!mHeaderContainerView)
        return;
    const bool bothHidden = (!mRightIconView || mRightIconView->isHidden()) &&
                            (!mSecondFromRightIconView || mSecondFromRightIconView->isHidden());
    View* reference = bothHidden ? mRightIconView.get() : mSecondFromRightIconView.get();
    if (reference == nullptr)
        return;
    Rect header = mHeaderContainerView->frame();
    if (reference->frame().maxX() > header.maxX()) {
        header.size.width = reference->frame().maxX() - header.origin.x;
        mHeaderContainerView->setFrame(header);
    }
}

void VRDefaultLeadingCell::enableRightIconView()
{
    _enableRightAlignedView(mRightIconView.get());
}

void VRDefaultLeadingCell::enableSecondFromRightIconView()
{
    _enableRightAlignedView(mSecondFromRightIconView.get());
}

void VRDefaultLeadingCell::enableBothRightIconViews()
{
    enableRightIconView();
    enableSecondFromRightIconView();
}

void VRDefaultLeadingCell::disableRightIconView()
{
    _disableRightAlignedView(mRightIconView.get());
}

void VRDefaultLeadingCell::disableSecondFromRightIconView()
{
    _disableRightAlignedView(mSecondFromRightIconView.get());
}

// Works from the cell's width instead of the icons' frames, leaving the same margin on the right
// as on the left: a cell 320 wide with the header at x 10 gives width 300.
void VRDefaultLeadingCell::disableBothRightIconViews()
{
    if (mRightIconView)
        mRightIconView->setHidden(true);
    if (mSecondFromRightIconView)
        mSecondFromRightIconView->setHidden(true);
    if (!mHeaderContainerView)
        return;
    Rect header = mHeaderContainerView->frame();
    header.size.width = bounds().size.width - 2 * header.origin.x;
    mHeaderContainerView->setFrame(header);
}

// Does nothing until both a target and a selector are set.
void VRDefaultLeadingCell::onClickedLeftIcon()
{
    if (mCallbackTarget != nullptr && mLeftIconSelector)
        mCallbackTarget->perform(mLeftIconSelector);
}

const ClassInfo& VRPlainMessageTrailingCell::staticClass()
{
    return defineClassOnce<VRPlainMessageTrailingCell, VRTableCellHelper>(
        "VRPlainMessageTrailingCell", [](ClassInfo& cls) {
            cls.action<&VRPlainMessageTrailingCell::setMessageLabel>("setMessageLabel:");
        });
}

const ClassInfo& VRTrailingViewAllCell::staticClass()
{
    return defineClassOnce<VRTrailingViewAllCell, VRTableCellHelper>("VRTrailingViewAllCell", [](ClassInfo& cls) {
        // The selector's name differs from the method's; interface files must use setTextLabel:.
        cls.action<&VRTrailingViewAllCell::setTextLabelView>("setTextLabel:");
    });
}

const ClassInfo& VRPlainTableHeaderController::staticClass()
{
    return defineClassOnce<VRPlainTableHeaderController, VRViewController>(
        "VRPlainTableHeaderController", [](ClassInfo& cls) {
            cls.action<&VRPlainTableHeaderController::setHeaderLabel>("setHeaderLabel:");
            cls.action<&VRPlainTableHeaderController::setBgView>("setBgView:");
        });
}

// Only the image the view holds at this moment is made stretchable, so one set on it later keeps
// its own form.
void VRPlainTableHeaderController::setBgView(ImageView* view)
{
    mBgView.reset(view);
    if (mBgView && mBgView->image() != nullptr)
        mBgView->setImage(mBgView->image()->stretchable(11, 22));
}

// Without a table the view keeps its present width; the height is kHeight either way.
void VRPlainTableHeaderController::resizeView(View* tableView)
{
    const double width = tableView != nullptr ? tableView->frame().size.width : view()->frame().size.width;
    view()->setFrame({0, 0, width, kHeight});
}

namespace {
// Registered before main: the tables load them by name.
const bool s_bVRSharedCellsRegistered = (VRDefaultLeadingCell::staticClass(), VRPlainMessageTrailingCell::staticClass(),
                            VRTrailingViewAllCell::staticClass(), VRPlainTableHeaderController::staticClass(), true);
} // namespace
