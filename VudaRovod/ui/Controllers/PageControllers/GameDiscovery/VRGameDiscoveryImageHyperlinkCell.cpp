// The picture link cell.
#include "PageControllers/GameDiscovery/VRGameDiscoveryImageHyperlinkCell.h"

#include "Common/VRFramedNavigationProtocols.h"
#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRTableControllerHelper.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "Session/VRByName.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows a link's picture and opens the link on a tap. A tap arrives either through touchesEnded(),
// which finds a navigation stack with stackForTaps(), or through the "onCellWasClicked:" action,
// whose caller supplies the stack. Both end in onCellWasClicked(), which reads the current
// resource, builds the target page by name and pushes it.
const ClassInfo& VRGameDiscoveryImageHyperlinkCell::staticClass()
{
    return defineClassOnce<VRGameDiscoveryImageHyperlinkCell, VRBannerCell>(
        "VRGameDiscoveryImageHyperlinkCell", [](ClassInfo& cls) {
            cls.action<&VRGameDiscoveryImageHyperlinkCell::setImageView>("setImageView:");
            cls.addAction(Selector::named("onCellWasClicked:"), [](Object& self, Object* stack, Object*) {
                // A sender that is not a navigation controller becomes null in the cast, and
                // onCellWasClicked() then does nothing.
                static_cast<VRGameDiscoveryImageHyperlinkCell&>(self).onCellWasClicked(dynamic_cast<NavigationController*>(stack));
                return Ref<Object>();
            });
        });
}

void VRGameDiscoveryImageHyperlinkCell::onResourceChanged(Object* resource)
{
    const auto* link = dynamic_cast<const VRGameDiscoveryImageHyperlink*>(resource);
    // Without a link or a picture view the method leaves early, so a picture already shown stays
    // as it was.
    if (link == nullptr || !mImageView)
        return;
    mImageView->setUseSharpCorners(true);
    mImageView->setUnframed(true);
    mImageView->setShouldScaleImageToFillRect(false);
    mImageView->setContentMode(ContentMode::Center);
    mImageView->setImageUrl(link->m_sImageUrl.value_or(""));
}

void VRGameDiscoveryImageHyperlinkCell::layoutSubviews()
{
    VRBannerCell::layoutSubviews();
    if (!mImageView)
        return;
    // A copy of the bounds, so moving it leaves the cell alone. The height is kept: in a cell 50
    // points high the large-screen picture runs from -4 to 46.
    Rect frame = bounds();
    if (VRDashboardScreen::isLargeScreen())
        frame.origin.y -= 4;
    mImageView->setFrame(frame);
}

NavigationController* VRGameDiscoveryImageHyperlinkCell::stackForTaps() const
{
    // A banner page that has no navigation controller does not end the search; the table is tried
    // next.
    if (auto* page = dynamic_cast<ViewController*>(bannerProvider()))
        if (NavigationController* stack = page->navigationController())
            return stack;
    if (VRTableControllerHelper* table = owningTable())
        return table->navigationController();
    return nullptr;
}

void VRGameDiscoveryImageHyperlinkCell::touchesEnded(const TouchList& touches)
{
    // Not the banner base's: the link opens itself rather than telling the page.
    TableViewCell::touchesEnded(touches);
    if (touches.empty())
        return;
    // The point is asked for in this cell's own coordinates because bounds() uses them too. A
    // finger that slid off the cell before lifting opens nothing.
    if (bounds().contains(touches.front()->locationInView(this)))
        onCellWasClicked(stackForTaps());
}

void VRGameDiscoveryImageHyperlinkCell::onCellWasClicked(NavigationController* navigationController)
{
    const auto* link = dynamic_cast<const VRGameDiscoveryImageHyperlink*>(resource());
    if (link == nullptr || navigationController == nullptr)
        return;
    Ref<Object> page;
    if (link->isIPurchaseLink()) {
        // The prefix marks the tap as coming from a picture link. A placement of "top" gives
        // "gameDiscoveryImageHyperlink_top".
        const std::string placement = "gameDiscoveryImageHyperlink_" + link->m_sAppBannerPlacement.value_or("(null)");
        // The id is dereferenced unchecked, which relies on isIPurchaseLink() being true only when
        // it is set.
        page = VRByName::classAction("VRApplicationDescriptionController", "applicationDescriptionForId:appBannerPlacement:",
                                     String::make(*link->m_sTargetApplicationIPurchaseId).get(), String::make(placement).get());
    } else if (link->isCategoryLink()) {
        page = VRByName::loadController("PlayedGame");
        if (auto* played = dynamic_cast<ViewController*>(page.get())) {
            // Goes through the selector, so this file needs no games list header. It has to
            // precede the push, because the name also switches the list to its discovery scope.
            if (played->respondsTo(Selector::named("setTargetDiscoveryPageName:")))
                played->perform("setTargetDiscoveryPageName:", String::make(*link->m_sTargetDiscoveryActionName).get());
            played->setTitle(link->m_sTargetDiscoveryPageTitle.value_or(""));
        }
    }
    if (auto* controller = dynamic_cast<ViewController*>(page.get()))
        navigationController->pushViewController(controller, true);
}

namespace {
// Registered before main: the discovery pages and the banner load it as "GameDiscoveryImageHyperlink".
const bool s_bVRGameDiscoveryImageHyperlinkCellRegistered = (VRGameDiscoveryImageHyperlinkCell::staticClass(), true);
} // namespace
