// The navigation controller.
#include "ui/NavigationController.h"

#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/Assertion.h"
#include "ui/Properties.h"
#include "ui/Screen.h"

#include <algorithm>

namespace platform::ui {

// Keeps a stack of pages and swaps the top page's view inside a container that also holds the bar.
// The stack changes end a running slide, edit m_stack, note dropped pages in m_leaving and, when
// the top page differs, call transition(). That tells the delegate, makes the appearance calls,
// places the views and rebuilds the bar, then runs its finish step at once or stores it in
// m_finishSlide for the slide's end. The finish step takes the old view away and lets go of the
// pages in m_leaving.
const ClassInfo& NavigationController::staticClass()
{
    return platform::defineClassOnce<NavigationController, ViewController>("NavigationController", [](ClassInfo& cls) {
        // The stack by name (a page and the animated flag as a number).
        cls.addAction(Selector::named("pushViewController:animated:"), [](Object& self, Object* page, Object* animated) {
            bool bAnimated = false;
            auto* controller = dynamic_cast<ViewController*>(page);
            // A null page, an object that is no ViewController, or a flag propertyValue cannot
            // read leaves the stack as it is.
            if (controller != nullptr && propertyValue(animated, bAnimated))
                static_cast<NavigationController&>(self).pushViewController(controller, bAnimated);
            return Ref<Object>();
        });
        cls.addAction(Selector::named("popViewControllerAnimated:"), [](Object& self, Object* animated, Object*) {
            bool bAnimated = false;
            if (!propertyValue(animated, bAnimated))
                return Ref<Object>();
            return Ref<Object>(static_cast<NavigationController&>(self).popViewControllerAnimated(bAnimated));
        });
        cls.addAction(Selector::named("popToRootViewControllerAnimated:"), [](Object& self, Object* animated, Object*) {
            bool bAnimated = false;
            if (propertyValue(animated, bAnimated))
                static_cast<NavigationController&>(self).popToRootViewControllerAnimated(bAnimated);
            return Ref<Object>();
        });
        cls.addAction(Selector::named("topViewController"), [](Object& self, Object*, Object*) {
            return Ref<Object>(static_cast<NavigationController&>(self).topViewController());
        });
    });
}

// The view is not loaded at this point, so the root goes in without a slide or appearance calls. A
// null root gives an empty stack.
Ref<NavigationController> NavigationController::withRoot(ViewController* root)
{
    auto nav = makeRef<NavigationController>();
    if (root != nullptr)
        nav->setViewControllers({Ref<ViewController>(root)}, false);
    return nav;
}

// Made on first use, so the bar can be set up before the view loads; loadView then adds this same
// bar. Its back button goes through the virtual pop, so a subclass's override takes part.
NavigationBar& NavigationController::navigationBar()
{
    if (!m_pBar) {
        m_pBar = makeRef<NavigationBar>();
        m_pBar->setBackHandler([this] { popViewControllerAnimated(true); });
    }
    return *m_pBar;
}

void NavigationController::loadView()
{
    auto container = View::make(Screen::main().bounds());
    container->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container->setBackgroundColour(Colour::black());
    // A hidden bar sits just above the container and sliding pages run past its sides; clipping
    // keeps both from showing there.
    container->setClipsToBounds(true);
    m_pContent = makeRef<View>();
    m_pContent->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container->addSubview(m_pContent.get());
    NavigationBar& bar = navigationBar();
    container->addSubview(&bar);
    // Must come before layoutContent(), which reads view()->bounds() and needs both m_pBar and
    // m_pContent to exist.
    setView(container.get());
    layoutContent();
    // Pages pushed before the view loaded never had their views placed by transition(), so the top
    // one is placed here, after layoutContent() has given m_pContent its size.
    if (ViewController* top = topViewController()) {
        View* page = top->view();
        page->setFrame(m_pContent->bounds());
        page->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        m_pContent->addSubview(page);
    }
    updateBar(false);
}

// The area below the bar: a 320 by 480 view gives {0, 44, 320, 436}, or the full {0, 0, 320, 480}
// with the bar hidden. A view shorter than the bar gives height 0, not a negative one.
Rect NavigationController::contentFrame() const
{
    const Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds() : Screen::main().bounds();
    const double top = m_bBarHidden ? 0.0 : NavigationBar::HEIGHT;
    return {0, top, b.size.width, std::max(0.0, b.size.height - top)};
}

void NavigationController::layoutContent()
{
    const Rect b = view()->bounds();
    m_pBar->setFrame({0, m_bBarHidden ? -NavigationBar::HEIGHT : 0.0, b.size.width, NavigationBar::HEIGHT});
    m_pContent->setFrame(contentFrame());
}

void NavigationController::setNavigationBarHidden(bool bHidden, bool bAnimated)
{
    if (bHidden == m_bBarHidden)
        return;
    m_bBarHidden = bHidden;
    // Before the view loads only the flag is kept; loadView applies it through layoutContent().
    if (!isViewLoaded())
        return;
    if (bAnimated && Animator::shared().areAnimationsEnabled())
        Animator::animate(BAR_SECONDS, [this] { layoutContent(); });
    else
        layoutContent();
}

// A page presented by the stack itself wins over one presented by its top page. Null when the
// stack is empty and presents nothing.
ViewController* NavigationController::visibleViewController() const
{
    if (ViewController* modal = modalViewController())
        return modal;
    ViewController* top = topViewController();
    if (top != nullptr && top->modalViewController() != nullptr)
        return top->modalViewController();
    return top;
}

std::vector<ViewController*> NavigationController::shownChildren() const
{
    if (ViewController* top = topViewController())
        return {top};
    return {};
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    ViewController* top = topViewController();
    return top != nullptr ? top->shouldAutorotateToInterfaceOrientation(orientation)
                          : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

// The stored step is moved out and the member cleared before it runs, so isTransitioning() is
// already false when the delegate hears did-show, and a nested call cannot run the same step
// twice.
void NavigationController::finishTransition()
{
    if (m_finishSlide) {
        auto finish = std::move(m_finishSlide);
        m_finishSlide = nullptr;
        finish();
    }
}

// Hands over the items of the whole stack, root first, since the bar takes its title from the last
// and its back button from the one before.
void NavigationController::updateBar(bool)
{
    std::vector<Ref<NavigationItem>> items;
    for (const Ref<ViewController>& c : m_stack)
        items.emplace_back(&c->navigationItem());
    navigationBar().setItems(items);
}

void NavigationController::transition(ViewController* from, ViewController* to, bool bForward, bool bAnimated)
{
    // Delegate and appearance calls may drop the last outside reference to the stack or a page;
    // these hold all three until the change is done.
    Ref<NavigationController> keep(this);
    Ref<ViewController> leaving(from);
    Ref<ViewController> arriving(to);
    if (to != nullptr && m_pDelegate != nullptr)
        m_pDelegate->willShowViewController(*this, *to, bAnimated);
    if (!isViewLoaded()) {
        // Nobody sees the change: no slide and no appearance calls.
        updateBar(false);
        releaseLeaving();
        if (to != nullptr && m_pDelegate != nullptr)
            m_pDelegate->didShowViewController(*this, *to, false);
        return;
    }
    // Captured by the finish step, so it ends just the appearance transitions begun below, even if
    // the stack's own appearance changes during the slide.
    const bool bShown = appearance() == Appearance::Appeared;
    if (appearance() == Appearance::Appearing) {
        // The stack is on its way in: the page leaving goes at once, and the page arriving joins
        // the stack's transition, whose end gives it did-appear.
        if (from != nullptr && from != to) {
            from->beginAppearanceTransition(false, false);
            from->endAppearanceTransition();
        }
        if (to != nullptr)
            to->beginAppearanceTransition(true, bAnimated);
    }
    const Rect area = m_pContent->bounds();
    View* fromView = from != nullptr ? from->view() : nullptr;
    View* toView = to != nullptr ? to->view() : nullptr;
    if (bShown) {
        if (from != nullptr)
            from->beginAppearanceTransition(false, bAnimated);
        if (to != nullptr)
            to->beginAppearanceTransition(true, bAnimated);
    }
    if (toView != nullptr) {
        toView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        toView->setFrame(area);
        // On a pop the arriving page goes under the leaving one, which slides off it; on a push it
        // goes on top.
        if (fromView != nullptr && fromView->superview() == m_pContent.get() && !bForward)
            m_pContent->insertSubviewBelow(toView, fromView);
        else
            m_pContent->addSubview(toView);
    }
    updateBar(bAnimated);
    auto finish = [keep, leaving, arriving, bShown, bAnimated, area] {
        // A slide leaves the old view a full width off to one side, so its frame is put back for
        // the next time it is shown.
        if (leaving && leaving != arriving && leaving->isViewLoaded()) {
            leaving->view()->removeFromSuperview();
            leaving->view()->setFrame(area);
        }
        if (bShown) {
            if (leaving)
                leaving->endAppearanceTransition();
            if (arriving)
                arriving->endAppearanceTransition();
        }
        keep->releaseLeaving();
        if (arriving && keep->m_pDelegate != nullptr)
            keep->m_pDelegate->didShowViewController(*keep, *arriving, bAnimated);
    };
    // Without a slide everything ends before this call returns. That also covers a stack emptied
    // by setViewControllers, where toView is null.
    if (!bAnimated || !bShown || fromView == nullptr || toView == nullptr || !Animator::shared().areAnimationsEnabled()) {
        finish();
        return;
    }
    const double w = area.size.width;
    // With a width of 320, a push moves the new page from x 320 to 0 and the old one from 0 to
    // -320; a pop runs from -320 to 0 and from 0 to 320.
    toView->setFrame(area.offsetBy(bForward ? w : -w, 0));
    // The completion ends this slide only if no later one replaced it.
    auto token = std::make_shared<int>(0);
    // The stored closure owns the token, and through finish a reference to the controller, which
    // therefore lives until the slide ends. Running finishTransition() destroys the closure and so
    // expires the token: if a second push cuts the first slide short, the first animation's
    // completion finds its token gone and leaves the second slide alone.
    m_finishSlide = [finish, token] { finish(); };
    std::weak_ptr<int> weak = token;
    Animator::animate(SLIDE_SECONDS, [&] {
        toView->setFrame(area);
        fromView->setFrame(area.offsetBy(bForward ? -w : w, 0));
    }, [keep, weak](bool) {
        if (!weak.expired())
            keep->finishTransition();
    });
}

// Pages that are back in the stack keep their parent. The list is moved to a local first, so
// nothing called from the loop can change what it walks.
void NavigationController::releaseLeaving()
{
    std::vector<Ref<ViewController>> leaving = std::move(m_leaving);
    m_leaving.clear();
    for (const Ref<ViewController>& gone : leaving)
        if (std::find(m_stack.begin(), m_stack.end(), gone) == m_stack.end())
            gone->setParentViewController(nullptr);
}

void NavigationController::pushViewController(ViewController* controller, bool bAnimated)
{
    if (controller == nullptr)
        return;
    if (std::find(m_stack.begin(), m_stack.end(), Ref<ViewController>(controller)) != m_stack.end()) {
        AssertionHandler::fail(__FILE__, __LINE__, "Pushing the same view controller instance more than once is not supported");
        return;
    }
    // Comes before the parent is set: if this page was just popped and is still sliding out,
    // ending that slide clears its parent, which would otherwise undo the line below.
    finishTransition();
    ViewController* from = topViewController();
    controller->setParentViewController(this);
    m_stack.emplace_back(controller);
    transition(from, controller, true, bAnimated);
}

Ref<ViewController> NavigationController::popViewControllerAnimated(bool bAnimated)
{
    if (m_stack.size() < 2)
        return nullptr;
    finishTransition();
    Ref<ViewController> popped = m_stack.back();
    m_stack.pop_back();
    // Noted before transition(), which may call releaseLeaving() before it returns.
    m_leaving.push_back(popped);
    transition(popped.get(), topViewController(), false, bAnimated);
    return popped;
}

std::vector<Ref<ViewController>> NavigationController::popToRootViewControllerAnimated(bool bAnimated)
{
    if (m_stack.empty())
        return {};
    return popToViewController(m_stack.front().get(), bAnimated);
}

// From A, B, C, D back to B returns C and D, lowest first. Only D slides out; C was not showing
// and gets no appearance calls. A page not in the stack, or already on top, changes nothing.
std::vector<Ref<ViewController>> NavigationController::popToViewController(ViewController* controller, bool bAnimated)
{
    const auto it = std::find(m_stack.begin(), m_stack.end(), Ref<ViewController>(controller));
    if (it == m_stack.end() || it + 1 == m_stack.end())
        return {};
    finishTransition();
    std::vector<Ref<ViewController>> popped(it + 1, m_stack.end());
    m_stack.erase(it + 1, m_stack.end());
    m_leaving.insert(m_leaving.end(), popped.begin(), popped.end());
    transition(popped.back().get(), controller, false, bAnimated);
    return popped;
}

// Going from A, B to A, C drops B and slides C in. A new top page slides in as a push does, even
// when the new list is shorter.
void NavigationController::setViewControllers(const std::vector<Ref<ViewController>>& controllers, bool bAnimated)
{
    finishTransition();
    // Held because replacing m_stack may drop the stack's own reference to the page still showing.
    Ref<ViewController> from(topViewController());
    for (const Ref<ViewController>& c : m_stack)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end())
            m_leaving.push_back(c);
    m_stack = controllers;
    for (const Ref<ViewController>& c : m_stack)
        c->setParentViewController(this);
    ViewController* to = topViewController();
    if (from.get() != to) {
        transition(from.get(), to, true, bAnimated);
    } else {
        // The page shown stays: the pages dropped under it were not shown, nothing slides.
        updateBar(false);
        releaseLeaving();
    }
}

} // namespace platform::ui
