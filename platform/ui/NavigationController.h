// A navigation controller: a stack of pages under a navigation bar. Pushing slides the new page
// in from the right over the old one leaving to the left; popping slides back. A push or pop
// that arrives while a slide runs finishes that slide first, so every page hears each of its
// appearance calls once and in order: the leaving page's will-disappear, the arriving page's
// will-appear, then the leaving page's did-disappear and the arriving page's did-appear.
#pragma once

#include "ui/NavigationBar.h"
#include "ui/ViewController.h"

#include <functional>
#include <vector>

namespace platform::ui {

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool /*bAnimated*/) {}
    virtual void didShowViewController(NavigationController&, ViewController&, bool /*bAnimated*/) {}
};

class NavigationController : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double SLIDE_SECONDS = 0.35;
    static constexpr double BAR_SECONDS = 0.2;  // the bar hiding and showing

    NavigationController() = default;
    static Ref<NavigationController> withRoot(ViewController* root);

    const std::vector<Ref<ViewController>>& viewControllers() const { return m_stack; }
    void setViewControllers(const std::vector<Ref<ViewController>>& controllers, bool bAnimated);
    ViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    // The top page, or what it presents modally.
    ViewController* visibleViewController() const;

    // The stack changes are virtual: a container that keeps something per page (the dashboard's
    // framed navigation) follows every push and pop, whoever asks for it.
    virtual void pushViewController(ViewController* controller, bool bAnimated);
    // Returns the page taken off (null at the root).
    virtual Ref<ViewController> popViewControllerAnimated(bool bAnimated);
    virtual std::vector<Ref<ViewController>> popToRootViewControllerAnimated(bool bAnimated);
    virtual std::vector<Ref<ViewController>> popToViewController(ViewController* controller, bool bAnimated);

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return m_bBarHidden; }
    virtual void setNavigationBarHidden(bool bHidden, bool bAnimated);

    // Borrowed.
    void setDelegate(NavigationControllerDelegate* delegate) { m_pDelegate = delegate; }

    // True while a slide runs.
    bool isTransitioning() const { return static_cast<bool>(m_finishSlide); }
    // Ends a running slide at once.
    void finishTransition();

    void loadView() override;
    std::vector<ViewController*> shownChildren() const override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;

private:
    // Shows to in place of from (either may be null), sliding forward (push) or back.
    void transition(ViewController* from, ViewController* to, bool bForward, bool bAnimated);
    // Lets go of the pages that left the stack (they forget it), once nothing shows them.
    void releaseLeaving();
    void updateBar(bool bAnimated);
    Rect contentFrame() const;
    void layoutContent();

    std::vector<Ref<ViewController>> m_stack;   // root first
    Ref<NavigationBar> m_pBar;
    Ref<View> m_pContent;                        // holds the pages' views
    bool m_bBarHidden = false;
    NavigationControllerDelegate* m_pDelegate = nullptr;  // borrowed
    std::function<void()> m_finishSlide;         // ends the running slide at once
    std::vector<Ref<ViewController>> m_leaving;  // popped pages kept until their slide ends
};

} // namespace platform::ui
