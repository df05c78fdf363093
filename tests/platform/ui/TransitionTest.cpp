// Layer transitions on a fake clock: each type and side puts the old and the new content where
// the transition's curve says halfway, the old content goes when it ends, and the delegate hears
// the name, finished and context.
#include "clock/Clock.h"
#include "ui/Transition.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui {
namespace {

struct Stops : AnimationDelegate {
    std::vector<std::string> log;
    void animationDidStop(const std::string& name, bool bFinished, void* pContext) override
    {
        log.push_back(name + (bFinished ? " finished" : " stopped") + (pContext != nullptr ? " with context" : ""));
    }
};

TEST(TransitionTest, EachTypeAndSideMovesTheOldAndNewContentAsAsked)
{
    struct Case {
        TransitionType type;
        TransitionSubtype subtype;
        Point oldHalf;   // where the old content's origin is drawn halfway
        Point newHalf;   // where the new content's origin is drawn halfway
        double oldAlpha; // halfway
        double newAlpha;
    };
    const Case cases[] = {
        {TransitionType::Fade, TransitionSubtype::FromRight, {0, 0}, {0, 0}, 0.5, 0.5},
        {TransitionType::MoveIn, TransitionSubtype::FromRight, {0, 0}, {160, 0}, 1, 1},
        {TransitionType::MoveIn, TransitionSubtype::FromBottom, {0, 0}, {0, 240}, 1, 1},
        {TransitionType::Push, TransitionSubtype::FromRight, {-160, 0}, {160, 0}, 1, 1},
        {TransitionType::Push, TransitionSubtype::FromLeft, {160, 0}, {-160, 0}, 1, 1},
        {TransitionType::Push, TransitionSubtype::FromTop, {0, 240}, {0, -240}, 1, 1},
        {TransitionType::Reveal, TransitionSubtype::FromRight, {-160, 0}, {0, 0}, 1, 1},
        {TransitionType::Reveal, TransitionSubtype::FromBottom, {0, -240}, {0, 0}, 1, 1},
    };
    FakeClock clock{1'000'000};
    setUiClock(&clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(TRANSITION_TYPE_NAMES[static_cast<int>(c.type)]) + " " +
                     TRANSITION_SUBTYPE_NAMES[static_cast<int>(c.subtype)]);
        auto window = makeRef<Window>();
        auto container = View::make({0, 0, 320, 480});
        window->addSubview(container.get());
        auto oldPage = View::make({0, 0, 320, 480});
        container->addSubview(oldPage.get());
        auto newPage = View::make({0, 0, 320, 480});
        Stops stops;
        int context = 0;
        Transition t;
        t.type = c.type;
        t.subtype = c.subtype;
        t.duration = 0.4;
        t.name = "swap";
        t.pContext = &context;
        t.pDelegate = &stops;
        t.apply(*container, [&] {
            oldPage->removeFromSuperview();
            container->addSubview(newPage.get());
        });
        // The model is the new state at once; the old page is drawn over it but takes no touches.
        EXPECT_EQ(newPage->superview(), container.get());
        EXPECT_EQ(newPage->frame(), (Rect{0, 0, 320, 480}));
        ASSERT_NE(oldPage->superview(), nullptr);
        EXPECT_EQ(window->hitTest({100, 100}), newPage.get());
        clock.advanceMillis(200);
        Animator::shared().update();
        View* ghost = oldPage->superview();
        EXPECT_EQ(ghost->presentationFrame().origin, c.oldHalf);
        EXPECT_EQ(newPage->presentationFrame().origin, c.newHalf);
        EXPECT_NEAR(ghost->presentationAlpha(), c.oldAlpha, 1e-9);
        EXPECT_NEAR(newPage->presentationAlpha(), c.newAlpha, 1e-9);
        EXPECT_TRUE(stops.log.empty());
        clock.advanceMillis(250);
        Animator::shared().update();
        EXPECT_EQ(oldPage->superview(), nullptr);
        EXPECT_EQ(container->subviews().size(), 1u);
        EXPECT_EQ(newPage->presentationFrame().origin, (Point{0, 0}));
        EXPECT_EQ(stops.log, (std::vector<std::string>{"swap finished with context"}));
    }
    setUiClock(nullptr);
}

} // namespace
} // namespace platform::ui
