// View controllers.
#include "ui/ViewController.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/Properties.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/UiHost.h"

#include <algorithm>
#include <memory>

namespace platform::ui {

namespace {

// Runs a screen controller's life: loading and dropping its view, passing appearance changes to
// the children shown, and presenting another controller modally over the window. A registry of raw
// pointers, filled by the constructor and emptied by the destructor, lets one memory warning
// observer reach the controllers alive. The view is loaded on demand through view(), and each
// appearance change is a begin call followed by an end call that completes it. A modal slide keeps
// its closing steps in m_finishModal, so either the animation's end or a later request can run
// them, but only once.
std::vector<ViewController*>& live()
{
    // Never destroyed: controllers held by other statics may still go at exit.
    static auto* s_pLive = new std::vector<ViewController*>();
    return *s_pLive;
}

// Tells every controller alive about a memory warning (registered once).
void observeMemoryWarnings()
{
    // The static's initializer runs a single time, so the observer is added with the first
    // controller constructed and later constructions add no second one.
    static const bool s_bObserving = [] {
        NotificationCenter::defaultCenter().addObserver(&live(), MEMORY_WARNING_NOTIFICATION, nullptr, [](const Notification&) {
            std::vector<Ref<ViewController>> alive;
            // References are taken to all controllers before the first is told, because a handler
            // may create or destroy controllers and so change live() in the middle of a loop over
            // it.
            for (ViewController* c : live())
                alive.emplace_back(c);
            for (const Ref<ViewController>& c : alive)
                c->didReceiveMemoryWarning();
        });
        return true;
    }();
    (void)s_bObserving;
}

} // namespace

const ClassInfo& ViewController::staticClass()
{
    return platform::defineClassOnce<ViewController, Responder>("ViewController", [](ClassInfo& cls) {
        addSetter(cls, "setTitle:", &ViewController::setTitle);
        cls.action<&ViewController::setView>("setView:");
        // Modal presentation by name, for code that reaches controllers through selectors (a
        // controller and the animated flag as a number).
        cls.addAction(Selector::named("presentModalViewController:animated:"), [](Object& self, Object* modal, Object* animated) {
            // A modal argument that is not a ViewController, or a flag that propertyValue cannot
            // read as a bool, makes the whole call do nothing; it does not fall back to an
            // unanimated presentation.
            bool bAnimated = false;
            auto* controller = dynamic_cast<ViewController*>(modal);
            if (controller != nullptr && propertyValue(animated, bAnimated))
                static_cast<ViewController&>(self).presentModalViewController(controller, bAnimated);
            return Ref<Object>();
        });
        cls.addAction(Selector::named("dismissModalViewControllerAnimated:"), [](Object& self, Object* animated, Object*) {
            bool bAnimated = false;
            if (propertyValue(animated, bAnimated))
                static_cast<ViewController&>(self).dismissModalViewControllerAnimated(bAnimated);
            return Ref<Object>();
        });
        cls.addAction(Selector::named("modalViewController"), [](Object& self, Object*, Object*) {
            return Ref<Object>(static_cast<ViewController&>(self).modalViewController());
        });
    });
}

ViewController::ViewController()
{
    observeMemoryWarnings();
    live().push_back(this);
}

ViewController::~ViewController()
{
    // Leaves the registry before anything else, so the loop below sees only the other controllers
    // and no memory warning can reach a dead pointer.
    auto& all = live();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // A child that outlives its container (held by a reply under way, say) forgets it.
    for (ViewController* child : all)
        if (child->m_pParent == this)
            child->m_pParent = nullptr;
    // The view may live on in a superview or another owner. Its back pointer is cleared only while
    // it still names this controller, since another controller may have taken the view over.
    if (m_pView && m_pView->viewController() == this)
        m_pView->setViewController(nullptr);
}

const std::vector<ViewController*>& ViewController::liveControllers()
{
    return live();
}

View* ViewController::view()
{
    // An override of loadView must hand its view over with setView and not call view() before
    // that: m_pView would still be empty and loadView would be entered again.
    if (!m_pView) {
        loadView();
        // A loadView override that sets nothing still leaves a plain view here, so view() has one
        // to return.
        if (!m_pView)
            setView(makeRef<View>().get());
        m_bViewDidLoad = true;
        viewDidLoad();
    }
    return m_pView.get();
}

void ViewController::viewLoadedFromInterfaceFile()
{
    // The flag makes this harmless to repeat, and harmless after view() has already run
    // viewDidLoad for the same view.
    if (!m_pView || m_bViewDidLoad)
        return;
    m_bViewDidLoad = true;
    viewDidLoad();
}

void ViewController::setView(View* view)
{
    // The old view is released from this controller before the new one is bound, so two views do
    // not both name it. Passing null only drops the view, which is how unloadView uses it.
    if (m_pView && m_pView->viewController() == this)
        m_pView->setViewController(nullptr);
    m_pView = Ref<View>(view);
    if (m_pView)
        m_pView->setViewController(this);
}

void ViewController::loadView()
{
    auto view = View::make(Screen::main().bounds());
    view->setBackgroundColour(Colour::white());
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(view.get());
}

void ViewController::didReceiveMemoryWarning()
{
    // Only a view nobody holds goes: one in no superview.
    if (m_pView && m_pView->superview() == nullptr && m_appearance == Appearance::Disappeared)
        unloadView();
}

void ViewController::unloadView()
{
    // The hook comes last, when the view is gone and the flag is reset, so the next call of view()
    // runs loadView and viewDidLoad afresh.
    setView(nullptr);
    m_bViewDidLoad = false;
    viewDidUnload();
}

void ViewController::beginAppearanceTransition(bool bAppearing, bool bAnimated)
{
    // A repeated request for the state already reached or under way stops here, before hooks and
    // children. The opposite request is let through in mid-transition: Appearing followed by a
    // begin with false becomes Disappearing, and the next end then calls viewDidDisappear without
    // viewDidAppear ever having run.
    if (bAppearing) {
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        m_appearance = Appearance::Appearing;
        // Kept for endAppearanceTransition, which takes no flag of its own and hands this one to
        // the did hook.
        m_bAnimatedTransition = bAnimated;
        viewWillAppear(bAnimated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        m_bAnimatedTransition = bAnimated;
        viewWillDisappear(bAnimated);
    }
    for (ViewController* child : shownChildren())
        child->beginAppearanceTransition(bAppearing, bAnimated);
}

void ViewController::endAppearanceTransition()
{
    // Only the two halfway states have something to finish. In a settled state the call returns
    // without touching the children, so an end without a begin has no effect.
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_bAnimatedTransition);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_bAnimatedTransition);
    } else {
        return;
    }
    for (ViewController* child : shownChildren())
        child->endAppearanceTransition();
}

void ViewController::showInWindow(Window& window)
{
    // Loads the view first, so viewDidLoad has run before viewWillAppear. The window's insertion
    // sits between begin and end, so the will hook runs before the view is added and the did hook
    // after.
    View* v = view();
    v->setFrame(window.bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    beginAppearanceTransition(true, false);
    window.addSubview(v);
    endAppearanceTransition();
}

void ViewController::removeFromWindow()
{
    if (!m_pView || m_pView->window() == nullptr)
        return;
    // The hooks or the removal may drop the last outside reference to this controller, which must
    // still exist for the end call.
    Ref<ViewController> keep(this);
    beginAppearanceTransition(false, false);
    m_pView->removeFromSuperview();
    endAppearanceTransition();
}

void ViewController::setTitle(const std::string& title)
{
    // Items already made are kept in step; one not made yet picks up m_sTitle when it is first
    // asked for.
    m_sTitle = title;
    if (m_pNavigationItem)
        m_pNavigationItem->setTitle(title);
    if (m_pTabBarItem)
        m_pTabBarItem->setTitle(title);
}

NavigationItem& ViewController::navigationItem()
{
    if (!m_pNavigationItem)
        m_pNavigationItem = makeRef<NavigationItem>(m_sTitle);
    return *m_pNavigationItem;
}

TabBarItem& ViewController::tabBarItem()
{
    if (!m_pTabBarItem)
        m_pTabBarItem = makeRef<TabBarItem>(m_sTitle, nullptr, 0);
    return *m_pTabBarItem;
}

std::string ViewController::backButtonTitle()
{
    NavigationItem& item = navigationItem();
    // A back item wins even when its title is empty. Otherwise a page titled "Levels" gives
    // "Levels", and one with an empty title gives "Back".
    if (item.backBarButtonItem() != nullptr)
        return item.backBarButtonItem()->title();
    return item.title().empty() ? "Back" : item.title();
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return orientation == InterfaceOrientation::Portrait;
}

NavigationController* ViewController::navigationController() const
{
    // Starts at the parent, so a navigation controller does not find itself. A presented
    // controller has its presenter as parent, so the search carries on into the containers that
    // presented it.
    for (ViewController* c = m_pParent; c != nullptr; c = c->m_pParent)
        if (auto* nav = dynamic_cast<NavigationController*>(c))
            return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* c = m_pParent; c != nullptr; c = c->m_pParent)
        if (auto* tabs = dynamic_cast<TabBarController*>(c))
            return tabs;
    return nullptr;
}

ViewController* ViewController::presentationHost()
{
    ViewController* host = this;
    // Climbs to the outermost container but stops at a presented controller, although that has a
    // parent too. A page in a navigation controller in a tab controller yields the tab controller;
    // a page in a modally presented navigation controller yields that navigation controller.
    while (host->m_pParent != nullptr && host->m_pPresenter == nullptr)
        host = host->m_pParent;
    return host;
}

void ViewController::finishModalTransition()
{
    if (m_finishModal) {
        // Moved out before the call because the closing steps themselves clear m_finishModal,
        // which would otherwise destroy the function while it runs. The emptied member also makes
        // a second call do nothing.
        auto finish = std::move(m_finishModal);
        m_finishModal = nullptr;
        finish();
    }
}

void ViewController::presentModalViewController(ViewController* controller, bool bAnimated)
{
    ViewController* host = presentationHost();
    if (host != this) {
        host->presentModalViewController(controller, bAnimated);
        return;
    }
    // One controller presents one modal at a time, and without a window there is nothing to
    // present over; in both cases the request is dropped silently.
    if (controller == nullptr || m_pModal)
        return;
    finishModalTransition();
    Window* window = m_pView ? m_pView->window() : nullptr;
    if (window == nullptr)
        return;
    Ref<ViewController> keep(this);
    m_pModal = Ref<ViewController>(controller);
    // Both links are set before view() is called, so viewDidLoad of the modal can already see its
    // parent and that it is presented.
    controller->m_pPresenter = this;
    controller->m_pParent = this;
    View* modalView = controller->view();
    const Rect bounds = window->bounds();
    modalView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    beginAppearanceTransition(false, bAnimated);
    controller->beginAppearanceTransition(true, bAnimated);
    window->addSubview(modalView);
    Ref<ViewController> modal(controller);
    // Holds both controllers by reference, so neither can go while the slide runs. Shared by the
    // immediate path and the animated one.
    auto finish = [keep, modal] {
        keep->m_finishModal = nullptr;
        // The presenter's view leaves the window under the modal page.
        if (keep->m_pView)
            keep->m_pView->removeFromSuperview();
        keep->endAppearanceTransition();
        modal->endAppearanceTransition();
    };
    if (!bAnimated || !Animator::shared().areAnimationsEnabled()) {
        modalView->setFrame(bounds);
        finish();
        return;
    }
    // Starts one window height below its place: in a window 480 high the view begins at y = 480
    // and slides to 0.
    modalView->setFrame(bounds.offsetBy(0, bounds.size.height));
    // The slide's end finishes this transition only if nothing finished it before.
    auto token = std::make_shared<int>(0);
    // The stored function owns the token and the animation holds it only weakly. Once the function
    // has run and been destroyed, the token has expired, so a late animation end cannot finish a
    // newer transition by mistake.
    m_finishModal = [finish, token] { finish(); };
    Animator::animate(MODAL_SECONDS, [&] { modalView->setFrame(bounds); }, [keep, weak = std::weak_ptr<int>(token)](bool) {
        if (!weak.expired())
            keep->finishModalTransition();
    }, 0.0, AnimationCurve::EaseOut);
}

void ViewController::dismissModalViewControllerAnimated(bool bAnimated)
{
    // With no modal of its own, the request goes to the presenter if this controller is presented,
    // otherwise to the outermost container. A host with neither modal nor presenter ends the chain
    // and nothing happens.
    if (!m_pModal) {
        if (m_pPresenter != nullptr) {
            m_pPresenter->dismissModalViewControllerAnimated(bAnimated);
            return;
        }
        ViewController* host = presentationHost();
        if (host != this)
            host->dismissModalViewControllerAnimated(bAnimated);
        return;
    }
    // A modal that presented another dismisses that one too.
    if (m_pModal->m_pModal)
        m_pModal->dismissModalViewControllerAnimated(false);
    finishModalTransition();
    Ref<ViewController> keep(this);
    Ref<ViewController> modal = m_pModal;
    View* modalView = modal->view();
    Window* window = modalView->window();
    modal->beginAppearanceTransition(false, bAnimated);
    beginAppearanceTransition(true, bAnimated);
    if (window != nullptr) {
        // The presenter's view was taken out when the modal had arrived. It goes back under the
        // modal before the slide, so it is uncovered as the modal moves down, and takes the
        // window's present bounds, which may have changed meanwhile.
        View* mine = view();
        mine->setFrame(window->bounds());
        window->insertSubviewBelow(mine, modalView);
    }
    auto finish = [keep, modal] {
        keep->m_finishModal = nullptr;
        // The view goes and the links are cut before the did hooks run, so in those hooks the
        // presenter already reports no modal and the modal no presenter. The captured references
        // keep the modal alive after m_pModal lets go.
        modal->view()->removeFromSuperview();
        keep->m_pModal = nullptr;
        modal->m_pPresenter = nullptr;
        modal->m_pParent = nullptr;
        modal->endAppearanceTransition();
        keep->endAppearanceTransition();
    };
    if (!bAnimated || window == nullptr || !Animator::shared().areAnimationsEnabled()) {
        finish();
        return;
    }
    // The same token guard as in presentation: the slide's end acts only while this dismissal is
    // still the pending one.
    auto token = std::make_shared<int>(0);
    m_finishModal = [finish, token] { finish(); };
    const Rect shown = modalView->frame();
    Animator::animate(MODAL_SECONDS, [&] { modalView->setFrame(shown.offsetBy(0, shown.size.height)); },
                      [keep, weak = std::weak_ptr<int>(token)](bool) {
                          if (!weak.expired())
                              keep->finishModalTransition();
                      }, 0.0, AnimationCurve::EaseIn);
}

Responder* ViewController::nextResponder() const
{
    // Goes straight to the view's superview, so events passed up from the controller do not return
    // to its own view. Null while no view is loaded, and asking does not load one.
    return m_pView ? m_pView->superview() : nullptr;
}

Window* ViewController::responderWindow() const
{
    return m_pView ? m_pView->window() : nullptr;
}

} // namespace platform::ui
