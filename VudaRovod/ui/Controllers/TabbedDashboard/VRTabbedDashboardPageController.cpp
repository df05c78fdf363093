// The dashboard's per-tab navigation stack and the placeholder page of a missing tab page.
#include "TabbedDashboard/VRTabbedDashboardPageController.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Label.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRTabbedDashboardPageController::staticClass()
{
    return defineClassOnce<VRTabbedDashboardPageController, VRFramedNavigationController>(
        "VRTabbedDashboardPageController");
}

const ClassInfo& VRTabPlaceholderController::staticClass()
{
    return defineClassOnce<VRTabPlaceholderController, VRViewController>("VRTabPlaceholderController");
}

namespace {
// The comma expression calls both staticClass functions during static initialisation, so neither
// definition waits for a first use.
const bool s_bVRTabbedDashboardPageControllerRegistered = (VRTabbedDashboardPageController::staticClass(), VRTabPlaceholderController::staticClass(), true);
} // namespace

Ref<VRTabbedDashboardPageController> VRTabbedDashboardPageController::pageWithController(const std::string& name)
{
    (void)s_bVRTabbedDashboardPageControllerRegistered;
    // The class is looked up first, so load is called only for a name that has one. An unknown
    // name and a failed load both leave page null and lead to the placeholder.
    Ref<ViewController> page = VRControllerLoader::getControllerClass(name) != nullptr ? VRControllerLoader::load(name, nullptr)
                                                                                      : Ref<ViewController>();
    if (!page) {
        Ref<ViewController> placeholder = VRControllerLoader::load(VRTabPlaceholderController::kLoaderName, nullptr);
        // If the loader returns something else, that page is still shown, only without the name.
        if (auto* stand = dynamic_cast<VRTabPlaceholderController*>(placeholder.get()))
            stand->setPageName(name);
        page = placeholder;
    }
    return pageWithInstantiatedController(page.get());
}

Ref<VRTabbedDashboardPageController> VRTabbedDashboardPageController::pageWithInstantiatedController(ViewController* page)
{
    Ref<VRTabbedDashboardPageController> stack = makeRef<VRTabbedDashboardPageController>();
    // A null page gives an empty stack, so the caller gets a stack object either way.
    if (page != nullptr)
        stack->pushViewController(page, false);
    return stack;
}

void VRTabPlaceholderController::setPageName(const std::string& name)
{
    mPageName = name;
    setTitle(name);
}

void VRTabPlaceholderController::loadView()
{
    const Rect bounds = VudaRovod::getDashboardBounds();
    Ref<View> view = View::make<View>({0, 0, bounds.size.width, bounds.size.height});
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    view->setBackgroundColour(Colour::rgb255(233, 233, 233));
    // Ten points stay free on each side: a width of 320 gives a label 300 wide.
    Ref<Label> label = View::make<Label>({10, 20, bounds.size.width - 20, 24});
    label->setAutoresizingMask(FlexibleWidth);
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColour(Colour::clear());
    label->setTextColour(Colour::grey(0.3));
    label->setText(mPageName);
    view->addSubview(label.get());
    setView(view.get());
}
