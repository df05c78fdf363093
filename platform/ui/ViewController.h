// View controllers: the owner of one screen's view, loaded when first asked for and let go on a
// memory warning while nobody sees it. A controller hears its view appear and disappear in
// pairs (will, then did) through every container it sits in, answers which orientations it
// supports, carries the title and navigation item its containers show, and presents another
// controller modally over everything, sliding it up from the bottom.
#pragma once

#include "ui/NavigationItem.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

class NavigationController;
class TabBarController;
class TabBarItem;

class ViewController : public Responder {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double MODAL_SECONDS = 0.4;  // the modal slide up and down

    ViewController();
    ~ViewController() override;

    // The view, loaded (loadView, then viewDidLoad) on first use.
    View* view();
    bool isViewLoaded() const { return static_cast<bool>(m_pView); }
    // Takes the view (held); the controller becomes its view's controller.
    void setView(View* view);
    // Makes the view; by default a plain view of the window's size that follows its superview.
    virtual void loadView();
    // The view is loaded: by view() after loadView, or by the interface file that made the
    // controller and gave it its view, once the file's connections are made. Once per load.
    virtual void viewDidLoad() {}
    // The interface file that made this controller gave it the view it holds, and its outlets are
    // connected: the view counts as loaded (viewDidLoad, unless it ran for this view already).
    void viewLoadedFromInterfaceFile();
    virtual void viewDidUnload() {}
    // Lets go of the view when it is in no window (it is loaded again when asked for). Called
    // for every controller alive when the memory warning notification is posted.
    virtual void didReceiveMemoryWarning();

    // Appearance. Containers and presentation call the begin/end pairs, which call the four
    // hooks at most once per change of state and pass them on to the children shown.
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    void beginAppearanceTransition(bool bAppearing, bool bAnimated);
    void endAppearanceTransition();
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return m_appearance; }
    // The children a container shows now (their appearance follows the container's).
    virtual std::vector<ViewController*> shownChildren() const { return {}; }

    // Puts the view into the window as its root screen (will-appear and did-appear follow);
    // removeFromWindow takes it out (will and did disappear).
    void showInWindow(Window& window);
    void removeFromWindow();

    const std::string& title() const { return m_sTitle; }
    virtual void setTitle(const std::string& title);
    NavigationItem& navigationItem();
    TabBarItem& tabBarItem();
    // The back button's title on the next page: the navigation item's back title, else the title.
    std::string backButtonTitle();

    // By default portrait only.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    // Hides the navigation container's bottom bar while this page is on top (tab bar pages).
    bool hidesBottomBarWhenPushed() const { return m_bHidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool b) { m_bHidesBottomBar = b; }

    // The container holding this controller, or the one that presented it (borrowed).
    ViewController* parentViewController() const { return m_pParent; }
    void setParentViewController(ViewController* parent) { m_pParent = parent; }
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation: the controller's view slides up over the whole window; the presenter
    // (the outermost container of this controller) disappears when it has arrived.
    void presentModalViewController(ViewController* controller, bool bAnimated);
    // Dismisses the modal this controller (or its outermost container) presented, or, when this
    // controller is itself presented, dismisses it.
    void dismissModalViewControllerAnimated(bool bAnimated);
    ViewController* modalViewController() const { return m_pModal.get(); }
    bool isPresentedModally() const { return m_pPresenter != nullptr; }
    // Finishes a running modal slide at once (before the next one starts).
    void finishModalTransition();

    // The responder chain: the view's superview.
    Responder* nextResponder() const override;
    Window* responderWindow() const override;

    // Every controller alive that loaded its view (for the memory warning).
    static const std::vector<ViewController*>& liveControllers();

protected:
    // The outermost container: where presentation happens.
    ViewController* presentationHost();

private:
    void unloadView();

    Ref<View> m_pView;
    std::string m_sTitle;
    Ref<NavigationItem> m_pNavigationItem;  // made on first use
    Ref<TabBarItem> m_pTabBarItem;          // made on first use
    ViewController* m_pParent = nullptr;    // borrowed; the container or the presenter
    Ref<ViewController> m_pModal;           // the controller this one presented
    ViewController* m_pPresenter = nullptr; // borrowed; set while presented
    Appearance m_appearance = Appearance::Disappeared;
    bool m_bViewDidLoad = false;            // viewDidLoad ran for the view held
    bool m_bAnimatedTransition = false;
    bool m_bHidesBottomBar = false;
    std::function<void()> m_finishModal;    // ends the running slide at once
};

} // namespace platform::ui
