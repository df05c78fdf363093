// Tabbed table headers.
#include "TabBar/VRTabbedPageHeaderController.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

using namespace platform;
using namespace platform::ui;

// Connects a segmented bar to a page's actions by tab name. Adding a tab stores its selector in a
// map and asks the bar for a segment; when the bar reports a selection, the same name finds the
// selector, which is performed on the borrowed callback target. The bar must be set before tabs
// are added, since addTab does nothing without one.
const ClassInfo& VRTabbedPageHeaderController::staticClass()
{
    return defineClassOnce<VRTabbedPageHeaderController, ViewController>(
        "VRTabbedPageHeaderController", [](ClassInfo& cls) {
            cls.action<&VRTabbedPageHeaderController::setTabBar>("setTabBar:");
            cls.action<&VRTabbedPageHeaderController::setCallbackTarget>("setCallbackTarget:");
            // By name: the tab's name and the action's name, as strings.
            cls.addAction(Selector::named("addTab:andSelectedCallback:"), [](Object& self, Object* name, Object* callback) {
                auto* tab = dynamic_cast<String*>(name);
                auto* action = dynamic_cast<String*>(callback);
                // A name that is not a string adds nothing; a callback that is not one still adds
                // the tab, with an empty selector that didSelectTabNamed skips.
                if (tab != nullptr)
                    static_cast<VRTabbedPageHeaderController&>(self).addTab(
                        tab->value(), action != nullptr ? Selector::named(action->value()) : Selector());
                return Ref<Object>();
            });
        });
}

namespace {
// Registered before main: the header's interface file names the class.
const bool s_bVRTabbedPageHeaderControllerRegistered = (VRTabbedPageHeaderController::staticClass(), true);
} // namespace

VRTabbedPageHeaderController::~VRTabbedPageHeaderController()
{
    // The bar can outlive this header, so its pointer back is cleared, but only while it still
    // points here.
    if (mTabBar && mTabBar->delegate() == this)
        mTabBar->setDelegate(nullptr);
}

void VRTabbedPageHeaderController::setTabBar(VRTabBar* bar)
{
    (void)s_bVRTabbedPageHeaderControllerRegistered;
    if (mTabBar && mTabBar->delegate() == this)
        mTabBar->setDelegate(nullptr);
    mTabBar.reset(bar);
}

void VRTabbedPageHeaderController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (mTabBar) {
        const Rect f = view()->frame();
        // Origin and width stay; the height reaches the bar's lower edge, so a bar at y 4 with
        // height 33 gives 37.
        view()->setFrame({f.origin, {f.size.width, mTabBar->frame().maxY()}});
    }
}

void VRTabbedPageHeaderController::addTab(const std::string& name, Selector selectedCallback)
{
    if (!mTabBar)
        return;
    // Read before the insertion below, which leaves the map non-empty and would hide that this is
    // the first tab.
    const bool bFirst = mTabCallbacks.empty();
    mTabCallbacks[name] = selectedCallback;
    mTabBar->addSegmentNamed(name, nullptr, nullptr, nullptr);
    if (bFirst)
        mTabBar->showTabNamed(name, false, false);
}

void VRTabbedPageHeaderController::showTab(const std::string& name)
{
    if (mTabBar)
        mTabBar->showTabNamed(name, false, false);
}

void VRTabbedPageHeaderController::setBadgeValue(uint64_t count, const std::string& tabName)
{
    if (mTabBar)
        mTabBar->setBadgeValue(count, tabName);
}

void VRTabbedPageHeaderController::resizeView(View* other)
{
    if (other != nullptr)
        view()->setFrame({0, 0, other->frame().size.width, view()->frame().size.height});
}

void VRTabbedPageHeaderController::didSelectTabNamed(VRTabBar&, const std::string& name)
{
    auto it = mTabCallbacks.find(name);
    if (it == mTabCallbacks.end() || !it->second || mCallbackTarget == nullptr)
        return;
    // Holds the target through the call, so an action that releases the page cannot destroy it
    // midway.
    const Ref<Object> target(mCallbackTarget);
    target->perform(it->second);
}
