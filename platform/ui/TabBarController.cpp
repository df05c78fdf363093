// The tab bar controller.
#include "ui/TabBarController.h"

#include "objects/ClassDefinition.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"

#include <algorithm>

namespace platform::ui {

// Shows one of several page controllers together with a tab bar and keeps the two in step. A tap
// goes from the bar's handler to tapped(), which asks the delegate and then calls
// setSelectedIndex() to swap the views, light the tab and run the pages' appearance transitions.
// setViewControllers() ends there too, with page 0. The bar's items are built from m_pages in the
// same order, so one index serves both. A selection made before the container is loaded is only
// remembered, and loadView() puts it up.
const ClassInfo& TabBarController::staticClass()
{
    return platform::defineClassOnce<TabBarController, ViewController>("TabBarController");
}

TabBar& TabBarController::tabBar()
{
    // Made on first use, since setViewControllers() needs the bar and may run before loadView().
    if (!m_pTabBar) {
        m_pTabBar = makeRef<TabBar>();
        m_pTabBar->setSelectHandler([this](int index) { tapped(index); });
    }
    return *m_pTabBar;
}

void TabBarController::loadView()
{
    auto container = View::make(Screen::main().bounds());
    container->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container->setBackgroundColour(Colour::black());
    TabBar& bar = tabBar();
    const Rect b = container->bounds();
    bar.setFrame({0, b.size.height - TabBar::HEIGHT, b.size.width, TabBar::HEIGHT});
    container->addSubview(&bar);
    // Must come before layoutPage(), which does nothing until a view is loaded and takes its
    // bounds from it.
    setView(container.get());
    if (ViewController* page = selectedViewController()) {
        container->insertSubviewBelow(page->view(), &bar);
        layoutPage();
    }
}

void TabBarController::layoutPage()
{
    ViewController* page = selectedViewController();
    if (page == nullptr || !isViewLoaded())
        return;
    const Rect b = view()->bounds();
    // A navigation page whose top page hides the bottom bar covers it.
    bool bHideBar = false;
    // The root page cannot hide the bar: more than one controller has to be on the stack.
    if (auto* nav = dynamic_cast<NavigationController*>(page); nav != nullptr && nav->topViewController() != nullptr)
        bHideBar = nav->viewControllers().size() > 1 && nav->topViewController()->hidesBottomBarWhenPushed();
    m_pTabBar->setHidden(bHideBar);
    View* v = page->view();
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // In a 320 x 480 container the page is 480 - 49 = 431 points high, or the full 480 when the
    // bar is hidden.
    v->setFrame({0, 0, b.size.width, b.size.height - (bHideBar ? 0.0 : TabBar::HEIGHT)});
}

void TabBarController::setViewControllers(const std::vector<Ref<ViewController>>& controllers)
{
    ViewController* old = selectedViewController();
    const bool bShown = appearance() == Appearance::Appeared;
    // Replacing m_pages may drop the last reference to the old page, which still has its
    // transition to end further down.
    Ref<ViewController> keepOld(old);
    if (old != nullptr && bShown)
        old->beginAppearanceTransition(false, false);
    if (old != nullptr && old->isViewLoaded())
        old->view()->removeFromSuperview();
    // Only pages missing from the new list lose their parent; those that stay have it set again
    // below.
    for (const Ref<ViewController>& c : m_pages)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end())
            c->setParentViewController(nullptr);
    m_pages = controllers;
    std::vector<Ref<TabBarItem>> items;
    for (const Ref<ViewController>& c : m_pages) {
        c->setParentViewController(this);
        items.emplace_back(&c->tabBarItem());
    }
    tabBar().setItems(items);
    // Without this reset, setSelectedIndex(0) would return early when page 0 was selected before.
    // It also leaves that call no outgoing page, so the old one is not sent away twice.
    m_nSelected = -1;
    if (old != nullptr && bShown)
        old->endAppearanceTransition();
    if (!m_pages.empty())
        setSelectedIndex(0);
}

ViewController* TabBarController::selectedViewController() const
{
    return m_nSelected >= 0 && m_nSelected < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(m_nSelected)].get()
                                                                               : nullptr;
}

void TabBarController::setSelectedViewController(ViewController* controller)
{
    // A controller that is not among the pages leaves the selection as it is.
    const auto it = std::find(m_pages.begin(), m_pages.end(), Ref<ViewController>(controller));
    if (it != m_pages.end())
        setSelectedIndex(static_cast<int>(it - m_pages.begin()));
}

void TabBarController::setSelectedIndex(int index)
{
    // Choosing the current page again stops here, so it gets no second round of transitions.
    if (index == m_nSelected || index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    Ref<TabBarController> keep(this);
    // Read before m_nSelected changes, because selectedViewController() follows that index.
    Ref<ViewController> from(selectedViewController());
    Ref<ViewController> to = m_pages[static_cast<size_t>(index)];
    const bool bShown = appearance() == Appearance::Appeared;
    // Both transitions begin before the views are swapped and end after it, and run only while
    // this controller itself is on screen.
    if (bShown) {
        if (from)
            from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    // Set before layoutPage(), which lays out whichever page this index names.
    m_nSelected = index;
    tabBar().setSelectedIndex(index);
    if (isViewLoaded()) {
        if (from && from->isViewLoaded())
            from->view()->removeFromSuperview();
        view()->insertSubviewBelow(to->view(), m_pTabBar.get());
        layoutPage();
    }
    if (bShown) {
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
}

void TabBarController::tapped(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    ViewController& page = *m_pages[static_cast<size_t>(index)];
    // The delegate is asked about a second tap on the selected tab as well, and a refusal also
    // stops the return to the root. Only taps come this way; a direct setSelectedIndex() does not
    // consult it.
    if (m_pDelegate != nullptr && !m_pDelegate->shouldSelectViewController(*this, page))
        return;
    if (index == m_nSelected) {
        // The selected tab tapped again takes its navigation back to the root.
        if (auto* nav = dynamic_cast<NavigationController*>(&page))
            nav->popToRootViewControllerAnimated(true);
    } else {
        setSelectedIndex(index);
    }
    if (m_pDelegate != nullptr)
        m_pDelegate->didSelectViewController(*this, page);
}

std::vector<ViewController*> TabBarController::shownChildren() const
{
    // Just the selected page counts as shown; the others are left out even if their views are
    // loaded.
    if (ViewController* page = selectedViewController())
        return {page};
    return {};
}

bool TabBarController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    // One page that refuses is enough to block the orientation, even if it is not the selected
    // one. With no pages the base class decides.
    for (const Ref<ViewController>& page : m_pages)
        if (!page->shouldAutorotateToInterfaceOrientation(orientation))
            return false;
    return !m_pages.empty() || ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

} // namespace platform::ui
