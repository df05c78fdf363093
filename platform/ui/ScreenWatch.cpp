// The screen on top and the alerts shown, as the lines a tester reads.
#include "ui/ScreenWatch.h"

#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

#include <algorithm>

namespace platform::ui {

namespace {

bool isShown(const View& view)
{
    return !view.isHidden() && view.alpha() > 0.0;
}

ViewController* controllerOf(const View& view)
{
    return dynamic_cast<ViewController*>(view.viewController());
}

// The controller of the nearest view above this one that has a controller, or null.
ViewController* enclosingController(const View& view)
{
    for (const View* above = view.superview(); above != nullptr; above = above->superview())
        if (ViewController* controller = controllerOf(*above))
            return controller;
    return nullptr;
}

bool fillsWindow(ViewController& controller)
{
    return controller.isViewLoaded() && dynamic_cast<const Window*>(controller.view()->superview()) != nullptr;
}

// A screen is a page of a navigation stack or of a tab bar, a presented controller, a controller
// whose view lies in the window itself, or the content of such a controller. A controller whose
// view sits inside a page (a table header, a loading overlay) is part of that page, and a strip
// held beside the pages is part of the page on top.
bool isScreen(ViewController& controller)
{
    const ViewController* parent = controller.parentViewController();
    if (dynamic_cast<const NavigationController*>(parent) != nullptr || dynamic_cast<const TabBarController*>(parent) != nullptr)
        return true;
    if (controller.isPresentedModally() || fillsWindow(controller))
        return true;
    ViewController* enclosing = enclosingController(*controller.view());
    if (enclosing == nullptr || !fillsWindow(*enclosing))
        return false;
    // A strip in front of the screens (a box along the bottom edge that a page brings) belongs
    // to the page behind it: content takes at least half the height of what holds it.
    return controller.view()->frame().size.height * 2 >= enclosing->view()->bounds().size.height;
}

// The front-most screen at or below the view: subviews first, front to back, then the view's own.
ViewController* frontScreen(const View& view)
{
    if (!isShown(view) || dynamic_cast<const ButtonPanel*>(&view) != nullptr)
        return nullptr;
    const std::vector<Ref<View>>& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (ViewController* found = frontScreen(**it))
            return found;
    // An empty view is no screen (the client keeps a zero-sized one in the window).
    ViewController* controller = controllerOf(view);
    const Size size = view.bounds().size;
    return controller != nullptr && size.width > 0 && size.height > 0 && isScreen(*controller) ? controller : nullptr;
}

void collectPanels(View& view, std::vector<ButtonPanel*>& panels)
{
    if (auto* panel = dynamic_cast<ButtonPanel*>(&view))
        panels.push_back(panel);
    for (const Ref<View>& sub : view.subviews())
        collectPanels(*sub, panels);
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

ViewController* ScreenWatch::topScreen(const Window& window)
{
    const std::vector<Ref<View>>& subviews = window.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (ViewController* found = frontScreen(**it))
            return found;
    return nullptr;
}

std::vector<std::string> ScreenWatch::look(const Window& window)
{
    std::vector<std::string> lines;
    ViewController* top = topScreen(window);
    std::string line = "screen none";
    if (top != nullptr) {
        std::string title = top->title();
        if (title.empty())
            title = top->navigationItem().title();
        line = "screen " + top->classInfo().name() + " " + quoted(title);
    }
    if (top != m_pTop || line != m_sTopLine) {
        // Nothing is told before the first screen shows.
        if (top != nullptr || m_pTop != nullptr)
            lines.push_back(line);
        m_pTop = top;
        m_sTopLine = line;
    }
    std::vector<ButtonPanel*> panels;
    for (const Ref<View>& sub : window.subviews())
        collectPanels(*sub, panels);
    for (ButtonPanel* panel : panels) {
        if (!panel->isVisible() || std::any_of(m_told.begin(), m_told.end(), [panel](const Ref<View>& told) { return told.get() == panel; }))
            continue;
        m_told.emplace_back(panel);
        if (const auto* alert = dynamic_cast<const AlertView*>(panel))
            lines.push_back("alert " + quoted(alert->title()) + " " + quoted(alert->message()));
        else if (const auto* sheet = dynamic_cast<const ActionSheet*>(panel))
            lines.push_back("alert " + quoted(sheet->title()) + " \"\"");
    }
    return lines;
}

} // namespace platform::ui
