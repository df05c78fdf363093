// Segmented controls: which segment a tap selects and when ValueChanged is sent, for momentary
// and lasting selections as a table; a touch lifted outside selects nothing; the pressed segment
// while a touch lasts; the size that fits titles and pictures.
#include "ui/SegmentedControl.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Two segments of 60 points side by side at (20, 40).
struct Bar {
    Ref<Window> window = makeRef<Window>();
    Ref<SegmentedControl> control = SegmentedControl::withItems({{"Reply", nullptr}, {"Close", nullptr}});
    std::vector<int> changes;  // the selected index at each ValueChanged
    explicit Bar(bool bMomentary)
    {
        control->setFrame({20, 40, 120, 30});
        control->setMomentary(bMomentary);
        window->addSubview(control.get());
        control->addHandler([this](Control& c, ControlEvent) { changes.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex()); },
                            ValueChanged);
    }
    void tap(double x)
    {
        window->touchDown({x, 55});
        window->touchUp({x, 55});
    }
};

TEST(SegmentedControls, TapsSelectAndReportAsATable)
{
    struct Case {
        const char* name;
        bool bMomentary;
        std::vector<double> taps;  // x on the window
        std::vector<int> changes;
        int selected;
        int highlighted;  // after the last tap
    } cases[] = {
        {"momentary: every tap reports", true, {30, 30, 130}, {0, 0, 1}, 1, SegmentedControl::NO_SEGMENT},
        {"lasting: only a change reports", false, {30, 30, 130}, {0, 1}, 1, 1},
        {"outside the bar: nothing", true, {10, 150}, {}, SegmentedControl::NO_SEGMENT, SegmentedControl::NO_SEGMENT},
    };
    for (const Case& c : cases) {
        Bar bar(c.bMomentary);
        for (double x : c.taps)
            bar.tap(x);
        EXPECT_EQ(bar.changes, c.changes) << c.name;
        EXPECT_EQ(bar.control->selectedSegmentIndex(), c.selected) << c.name;
        EXPECT_EQ(bar.control->highlightedSegmentIndex(), c.highlighted) << c.name;
    }
}

TEST(SegmentedControls, TheTouchedSegmentIsPressedUntilTheTouchLiftsAndALiftOutsideSelectsNothing)
{
    Bar bar(true);
    bar.window->touchDown({125, 55});
    EXPECT_EQ(bar.control->highlightedSegmentIndex(), 1);
    bar.window->touchMove({60, 55});
    EXPECT_EQ(bar.control->highlightedSegmentIndex(), 0);
    bar.window->touchMove({60, 200});
    EXPECT_EQ(bar.control->highlightedSegmentIndex(), SegmentedControl::NO_SEGMENT);
    bar.window->touchUp({60, 200});
    EXPECT_TRUE(bar.changes.empty());
    EXPECT_EQ(bar.control->selectedSegmentIndex(), SegmentedControl::NO_SEGMENT);
    // A program's selection sends nothing, and an index past the segments is none.
    bar.control->setSelectedSegmentIndex(1);
    bar.control->setSelectedSegmentIndex(5);
    EXPECT_EQ(bar.control->selectedSegmentIndex(), SegmentedControl::NO_SEGMENT);
    EXPECT_TRUE(bar.changes.empty());
}

TEST(SegmentedControls, ItemsAndTheSizeThatFitsThem)
{
    const Ref<Image> picture = Image::fromRgba(30, 20, std::vector<uint8_t>(30 * 20 * 4, 255).data());
    Ref<SegmentedControl> control = SegmentedControl::withItems({{"", picture}, {"Close", nullptr}});
    EXPECT_EQ(control->segmentedControlStyle(), SegmentedControlStyle::Bar);
    EXPECT_EQ(control->numberOfSegments(), 2);
    EXPECT_EQ(control->imageForSegmentAtIndex(0), picture.get());
    EXPECT_EQ(control->titleForSegmentAtIndex(1), "Close");
    EXPECT_EQ(control->titleForSegmentAtIndex(2), "");
    // Both segments as wide as the wider needs: the picture with its padding at least.
    const Size size = control->frame().size;
    EXPECT_EQ(size.height, SegmentedControl::BAR_HEIGHT);
    EXPECT_GE(size.width, 2 * (30 + 2 * SegmentedControl::IMAGE_PADDING));
    EXPECT_EQ(control->segmentAtPoint({size.width / 4, 10}), 0);
    EXPECT_EQ(control->segmentAtPoint({size.width * 3 / 4, 10}), 1);
    EXPECT_EQ(control->segmentAtPoint({size.width + 1, 10}), SegmentedControl::NO_SEGMENT);
    control->setSegmentedControlStyle(SegmentedControlStyle::Plain);
    EXPECT_EQ(control->sizeThatFits({}).height, SegmentedControl::PLAIN_HEIGHT);
}

} // namespace
} // namespace platform::ui
