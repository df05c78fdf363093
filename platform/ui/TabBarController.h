// A small tab bar controller: its pages side by side behind a tab bar, one shown at a time.
// Switching tabs gives the leaving page will-disappear, the arriving one will-appear, then
// did-disappear and did-appear.
#pragma once

#include "ui/TabBar.h"
#include "ui/ViewController.h"

#include <vector>

namespace platform::ui {

class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController&, ViewController&) { return true; }
    virtual void didSelectViewController(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    TabBarController() = default;

    const std::vector<Ref<ViewController>>& viewControllers() const { return m_pages; }
    // The tab bar shows each page's tab bar item; the first page is selected.
    void setViewControllers(const std::vector<Ref<ViewController>>& controllers);
    int selectedIndex() const { return m_nSelected; }
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(ViewController* controller);

    TabBar& tabBar();
    // Borrowed.
    void setDelegate(TabBarControllerDelegate* delegate) { m_pDelegate = delegate; }

    void loadView() override;
    std::vector<ViewController*> shownChildren() const override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;
    // Lays the selected page out above the bar (or over it, when its top page hides the bar).
    void layoutPage();

private:
    void tapped(int index);

    std::vector<Ref<ViewController>> m_pages;
    int m_nSelected = -1;
    Ref<TabBar> m_pTabBar;
    TabBarControllerDelegate* m_pDelegate = nullptr;  // borrowed
};

} // namespace platform::ui
