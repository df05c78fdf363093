// Touch delivery and control events: the events of each touch path as a table, target-action
// (also up the responder chain), disabled controls, switches, activity indicators and the one
// first responder.
#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "ui/ActivityIndicator.h"
#include "ui/Button.h"
#include "ui/Switch.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui {
namespace {

// Turns an event into the short word used by the expected lists of the touch table. An event
// without a word here comes out as "?", so it fails a comparison and does not vanish from the
// record.
const char* eventName(ControlEvent event)
{
    switch (event) {
    case TouchDown: return "down";
    case TouchDownRepeat: return "repeat";
    case TouchDragInside: return "drag-inside";
    case TouchDragOutside: return "drag-outside";
    case TouchDragEnter: return "enter";
    case TouchDragExit: return "exit";
    case TouchUpInside: return "up-inside";
    case TouchUpOutside: return "up-outside";
    case TouchCancel: return "cancel";
    case ValueChanged: return "value";
    default: return "?";
    }
}

// A view that answers the action "tapped:" (to be found up the responder chain), and a target.
class TapRecorder : public View {
    // Declares the staticClass() that is defined below the class.
    PLATFORM_OBJECT_CLASS()
public:
    int nTaps = 0;
    // Not owned: kept only to compare its address with the control that sent the action.
    Control* pLastSender = nullptr;
    void tapped(Control* sender)
    {
        ++nTaps;
        pLastSender = sender;
    }
};

// Registers the method under the name "tapped:", with View as the parent class. The tests pass
// only Selector::named("tapped:"), so this string and theirs must stay the same for the action to
// reach tapped().
const ClassInfo& TapRecorder::staticClass()
{
    return platform::defineClassOnce<TapRecorder, View>("TestTapRecorder", [](ClassInfo& cls) {
        cls.action<&TapRecorder::tapped>("tapped:");
    });
}

// A window with a container and a button inside it. The container starts at (0, 0), so the button
// covers x 100 to 200 and y 100 to 140 in window points as well, and the tests' touch points can
// be read straight against its frame.
struct Scene {
    Ref<Window> window = makeRef<Window>();
    Ref<TapRecorder> container = View::make<TapRecorder>({0, 0, 320, 480});
    Ref<Button> button = View::make<Button>({100, 100, 100, 40});
    std::vector<std::string> events;
    Scene()
    {
        window->addSubview(container.get());
        container->addSubview(button.get());
        // The handler captures this and writes to events, so a Scene must stay where it was built:
        // a copy or a move would leave the button writing to the old object.
        button->addHandler([this](Control&, ControlEvent e) { events.push_back(eventName(e)); }, AllEvents);
    }
};

TEST(ControlEvents, EachTouchPathAsATable)
{
    enum Step { DOWN, DOUBLE, MOVE, UP, CANCEL };
    struct Action {
        Step step;
        Point at;
    };
    const Point inside{150, 120};
    const Point near{150, 170};   // 30 points below, within the slop
    // The button's bottom edge is at y 140, so this is 160 points below it and counts as outside,
    // where the 30 points of the point above do not.
    const Point far{150, 300};
    // One move can give two events: crossing out gives "exit" and then "drag-outside", coming back
    // gives "enter" and then "drag-inside". In the last case the touch begins on the container at
    // (10, 10), so lifting it over the button gives the button nothing.
    struct Case {
        const char* name;
        std::vector<Action> actions;
        std::vector<std::string> events;
    } cases[] = {
        {"tap", {{DOWN, inside}, {UP, inside}}, {"down", "up-inside"}},
        {"double tap", {{DOUBLE, inside}, {UP, inside}}, {"down", "repeat", "up-inside"}},
        {"drag out and lift", {{DOWN, inside}, {MOVE, far}, {UP, far}}, {"down", "exit", "drag-outside", "up-outside"}},
        {"drag within the slop", {{DOWN, inside}, {MOVE, near}, {UP, near}}, {"down", "drag-inside", "up-inside"}},
        {"out and back",
         {{DOWN, inside}, {MOVE, far}, {MOVE, inside}, {UP, inside}},
         {"down", "exit", "drag-outside", "enter", "drag-inside", "up-inside"}},
        {"cancelled", {{DOWN, inside}, {CANCEL, {}}}, {"down", "cancel"}},
        {"touch elsewhere", {{DOWN, {10, 10}}, {UP, inside}}, {}},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so that no recorded events or tracking carry over from the
        // case before.
        Scene s;
        for (const Action& a : c.actions) {
            switch (a.step) {
            case DOWN: s.window->touchDown(a.at); break;
            // The 2 is the tap count: this single call is expected to give both "down" and
            // "repeat".
            case DOUBLE: s.window->touchDown(a.at, 2); break;
            case MOVE: s.window->touchMove(a.at); break;
            case UP: s.window->touchUp(a.at); break;
            case CANCEL: s.window->cancelTouch(); break;
            }
        }
        // Whole lists are compared, so an extra, missing or reordered event fails too.
        EXPECT_EQ(s.events, c.events) << c.name;
        EXPECT_FALSE(s.button->isHighlighted()) << c.name;
        EXPECT_FALSE(s.button->isTracking()) << c.name;
    }
}

TEST(ControlEvents, HighlightFollowsTheTouch)
{
    Scene s;
    s.window->touchDown({150, 120});
    EXPECT_TRUE(s.button->isHighlighted());
    EXPECT_EQ(s.button->state(), StateHighlighted);
    // The finger is still down here: the highlight goes when the touch leaves and returns when it
    // comes back, before any lift.
    s.window->touchMove({150, 300});
    EXPECT_FALSE(s.button->isHighlighted());
    s.window->touchMove({150, 130});
    EXPECT_TRUE(s.button->isHighlighted());
    s.window->touchUp({150, 130});
    EXPECT_FALSE(s.button->isHighlighted());
}

TEST(TargetAction, TargetsAndTheResponderChain)
{
    Scene s;
    // This target is never added to the window, so it can be reached only by the pointer given to
    // addTarget, not by the search up the chain.
    auto target = makeRef<TapRecorder>();
    s.button->addTarget(target.get(), Selector::named("tapped:"), TouchUpInside);
    s.button->addTarget(nullptr, Selector::named("tapped:"), TouchDown);  // up the chain: the container
    s.window->touchDown({150, 120});
    EXPECT_EQ(s.container->nTaps, 1);
    EXPECT_EQ(target->nTaps, 0);
    s.window->touchUp({150, 120});
    EXPECT_EQ(target->nTaps, 1);
    EXPECT_EQ(target->pLastSender, s.button.get());
    EXPECT_EQ(s.button->actionsForTarget(target.get(), TouchUpInside), std::vector<Selector>{Selector::named("tapped:")});
    // An empty selector with AllEvents removes whatever this target was registered for. The
    // registration with a null target stays, so the next tap raises the container to 2 and leaves
    // the target at 1.
    s.button->removeTarget(target.get(), Selector(), AllEvents);
    s.window->touchDown({150, 120});
    s.window->touchUp({150, 120});
    EXPECT_EQ(target->nTaps, 1);
    EXPECT_EQ(s.container->nTaps, 2);
    // Events sent by the program reach the same targets.
    s.button->sendActionsForControlEvents(TouchDown);
    EXPECT_EQ(s.container->nTaps, 3);
}

TEST(TargetAction, DisabledControlsLetTouchesThrough)
{
    Scene s;
    s.button->setEnabled(false);
    EXPECT_EQ(s.button->state(), StateDisabled);
    s.window->touchDown({150, 120});
    // The disabled button is passed over, and the touch goes to the container behind it at the
    // same point.
    EXPECT_EQ(s.window->touchedView(), s.container.get());
    s.window->touchUp({150, 120});
    EXPECT_TRUE(s.events.empty());
}

TEST(TargetAction, HostTouchesAreTakenOnlyOnViews)
{
    Scene s;
    // The container would take touches beside the button. With it gone and the button directly in
    // the window, its frame keeps the same window coordinates and (400, 300) meets no subview.
    s.container->removeFromSuperview();
    s.window->addSubview(s.button.get());
    // The screen shows the portrait window upright: window point (150, 120) is screen pixel (150, 120).
    EXPECT_TRUE(s.window->handleHostEvent(HostEvent::at(HostEvent::PRESS, 150, 120)));
    EXPECT_TRUE(s.window->handleHostEvent(HostEvent::at(HostEvent::RELEASE, 150, 120)));
    EXPECT_EQ(s.events, (std::vector<std::string>{"down", "up-inside"}));
    EXPECT_FALSE(s.window->handleHostEvent(HostEvent::at(HostEvent::PRESS, 400, 300)));
    EXPECT_FALSE(s.window->handleHostEvent(HostEvent::at(HostEvent::RELEASE, 400, 300)));
}

TEST(Switches, TapsFlipDragsLandWhereTheKnobIs)
{
    auto window = makeRef<Window>();
    auto sw = View::make<Switch>({50, 50, 10, 10});
    // The 10 x 10 asked for is ignored: a switch keeps the given origin and takes its own fixed
    // size.
    EXPECT_EQ(sw->frame(), Rect(50, 50, Switch::WIDTH, Switch::HEIGHT));
    window->addSubview(sw.get());
    int nChanges = 0;
    sw->addHandler([&](Control&, ControlEvent) { ++nChanges; }, ValueChanged);
    window->touchDown({60, 60});
    window->touchUp({60, 60});
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(nChanges, 1);
    // A short drag back is not enough to turn it off; a long one is.
    window->touchDown({100, 60});
    window->touchMove({80, 60});
    // Ends 20 points left of where it began. The value stays on, so ValueChanged is not sent
    // either.
    window->touchUp({80, 60});
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(nChanges, 1);
    window->touchDown({120, 60});
    window->touchMove({70, 60});
    // Ends 50 points to the left, which turns the switch off and sends one event.
    window->touchUp({70, 60});
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(nChanges, 2);
    // The program's changes are not the player's: no event.
    sw->setOn(true);
    EXPECT_EQ(nChanges, 2);
}

TEST(ActivityIndicators, StylesHidingAndStepsOnTheClock)
{
    FakeClock clock;
    // The clock is a local handed over by pointer, so it must be taken out again before the test
    // returns. The checks between are EXPECT, which do not leave early, so the reset at the end is
    // reached.
    setUiClock(&clock);
    auto large = ActivityIndicator::withStyle(ActivityIndicatorStyle::WhiteLarge);
    EXPECT_EQ(large->bounds().size, (Size{37, 37}));
    auto spinner = ActivityIndicator::withStyle(ActivityIndicatorStyle::Gray);
    EXPECT_EQ(spinner->bounds().size, (Size{20, 20}));
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    clock.advanceMillis(250);
    // Nothing draws the spinner here, so the test calls willDraw() itself to bring the step up to
    // the clock.
    spinner->willDraw();
    EXPECT_EQ(spinner->step(), 3);
    clock.advanceMillis(1000);
    spinner->willDraw();
    // A full second later the step is again 3, so a second holds a whole number of turns and the
    // step wraps round.
    EXPECT_EQ(spinner->step(), 3);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // Takes effect at once, even on an indicator that has already stopped.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
    setUiClock(nullptr);
}

// A responder view that may take the keyboard.
class Focusable : public View {
public:
    int nResigned = 0;
    // A plain View is refused as first responder even inside a window, as the test below shows, so
    // this override is what lets the view take it.
    bool canBecomeFirstResponder() const override { return true; }
    void didResignFirstResponder() override { ++nResigned; }
};

TEST(FirstResponder, OneAtATimeAndForgottenWhenItLeaves)
{
    auto window = makeRef<Window>();
    auto a = View::make<Focusable>({});
    auto b = View::make<Focusable>({});
    auto plain = View::make({});
    EXPECT_FALSE(a->becomeFirstResponder());  // not in a window
    window->addSubview(a.get());
    window->addSubview(b.get());
    window->addSubview(plain.get());
    EXPECT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_FALSE(plain->becomeFirstResponder());
    EXPECT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    // Handing over to b resigns a, which is told exactly once.
    EXPECT_EQ(a->nResigned, 1);
    // Leaving the window clears the window's first responder and tells b. The local reference
    // keeps b alive, so its count can still be read.
    b->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(b->nResigned, 1);
}

} // namespace
} // namespace platform::ui
