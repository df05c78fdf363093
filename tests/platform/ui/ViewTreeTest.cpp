// The view tree: autoresizing for every flag combination, layout passes, conversion and hit
// testing with transformed, hidden, clipped and scrolled views, subview order and tags.
#include "ui/Assertion.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

// One axis of the autoresizing table: leading margin, size, trailing margin flexible, and the
// origin and length expected afterwards.
struct AxisCase {
    // A flexible trailing margin leaves no mark of its own on the frame. When it is the sole
    // flexible part it takes the whole change, so that row expects the same origin and length as
    // the row with nothing flexible.
    bool bLead, bSize, bTrail;
    double origin, length;
};

// Horizontal: a subview at x 10, 30 wide (right margin 60) in a superview growing 100 -> 150.
// The 50 points go to the flexible parts in proportion to their lengths.
const AxisCase HORIZONTAL[8] = {
    {false, false, false, 10, 30},
    {true, false, false, 60, 30},
    {false, true, false, 10, 80},
    {false, false, true, 10, 30},
    {true, true, false, 22.5, 67.5},              // 10:30 of 50
    {true, false, true, 10 + 50.0 * 10 / 70, 30}, // 10:60
    {false, true, true, 10, 30 + 50.0 * 30 / 90}, // 30:60
    {true, true, true, 15, 45},                   // 10:30:60
};
// Vertical: a subview at y 20, 80 high (bottom margin 100) in a superview shrinking 200 -> 150.
const AxisCase VERTICAL[8] = {
    {false, false, false, 20, 80},
    {true, false, false, -30, 80},
    {false, true, false, 20, 30},
    {false, false, true, 20, 80},
    {true, true, false, 10, 40},                   // 20:80 of -50
    {true, false, true, 20 - 50.0 * 20 / 120, 80}, // 20:100
    {false, true, true, 20, 80 - 50.0 * 80 / 180}, // 80:100
    {true, true, true, 15, 60},                    // 20:80:100
};

// The 64 cases pair every horizontal row with every vertical row while the width grows by 50 and
// the height shrinks by 50, so a flag that leaked into the other axis would show up as a wrong
// value there.
TEST(Autoresizing, EveryFlagCombinationSharesTheChangeAmongTheFlexibleParts)
{
    for (int h = 0; h < 8; ++h)
        for (int v = 0; v < 8; ++v) {
            const AxisCase& hx = HORIZONTAL[h];
            const AxisCase& vy = VERTICAL[v];
            // The mask is built from the row's own flags and not from the loop indexes, so the
            // rows of the tables can be reordered without touching the test.
            unsigned mask = 0;
            mask |= hx.bLead ? unsigned(FlexibleLeftMargin) : 0u;
            mask |= hx.bSize ? unsigned(FlexibleWidth) : 0u;
            mask |= hx.bTrail ? unsigned(FlexibleRightMargin) : 0u;
            mask |= vy.bLead ? unsigned(FlexibleTopMargin) : 0u;
            mask |= vy.bSize ? unsigned(FlexibleHeight) : 0u;
            mask |= vy.bTrail ? unsigned(FlexibleBottomMargin) : 0u;
            // Both views are made anew for each mask, because the resize changes the child's frame
            // and the next case has to start from margins of 10 and 60 across and 20 and 100 down.
            auto parent = View::make({0, 0, 100, 200});
            auto child = View::make({10, 20, 30, 80});
            child->setAutoresizingMask(mask);
            parent->addSubview(child.get());
            parent->setFrame({0, 0, 150, 150});
            const Rect f = child->frame();
            SCOPED_TRACE("mask " + std::to_string(mask));
            // Shares such as 50 * 10 / 70 have no exact binary value, hence a tolerance instead of
            // equality.
            EXPECT_NEAR(f.origin.x, hx.origin, 1e-9);
            EXPECT_NEAR(f.size.width, hx.length, 1e-9);
            EXPECT_NEAR(f.origin.y, vy.origin, 1e-9);
            EXPECT_NEAR(f.size.height, vy.length, 1e-9);
        }
}

// The child fills the width, so both flexible margins are 0 and a share in proportion to length
// would be 0 / 0. The 50 points are expected to split evenly, 25 to each side.
TEST(Autoresizing, ZeroLengthMarginsShareTheChangeEqually)
{
    auto parent = View::make({0, 0, 100, 100});
    auto child = View::make({0, 0, 100, 40});
    child->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    parent->addSubview(child.get());
    parent->setFrame({0, 0, 150, 100});
    EXPECT_EQ(child->frame(), Rect(25, 0, 100, 40));  // stays centred
}

TEST(Autoresizing, ReachesGrandchildrenAndStopsWhereSwitchedOff)
{
    auto parent = View::make({0, 0, 100, 100});
    auto child = View::make({0, 0, 100, 100});
    auto grandchild = View::make({10, 10, 80, 80});
    child->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The grandchild's margins of 10 are fixed, so its width takes the whole change: the child
    // grows by 100 along with the parent and 80 becomes 180.
    grandchild->setAutoresizingMask(FlexibleWidth);
    parent->addSubview(child.get());
    child->addSubview(grandchild.get());
    parent->setFrame({0, 0, 200, 100});
    EXPECT_EQ(grandchild->frame(), Rect(10, 10, 180, 80));
    // The switch governs what the child does to its own subviews, not how its superview resizes
    // it: the child still goes to 300 while the grandchild keeps the frame from the first resize.
    child->setAutoresizesSubviews(false);
    parent->setFrame({0, 0, 300, 100});
    EXPECT_EQ(child->frame().size.width, 300);
    EXPECT_EQ(grandchild->frame(), Rect(10, 10, 180, 80));
}

// Records the order of layout passes.
class LayoutRecorder : public View {
public:
    // The log is borrowed, not owned, and must outlive the view. The test declares it before the
    // views, so it is destroyed after them.
    explicit LayoutRecorder(std::vector<std::string>* pLog, std::string name) : m_pLog(pLog), m_sName(std::move(name)) {}
    void layoutSubviews() override { m_pLog->push_back(m_sName); }

private:
    std::vector<std::string>* m_pLog;
    std::string m_sName;
};

TEST(Layout, OnePassPerRequestFromTheRootDown)
{
    std::vector<std::string> log;
    auto parent = makeRef<LayoutRecorder>(&log, "parent");
    auto child = makeRef<LayoutRecorder>(&log, "child");
    parent->addSubview(child.get());
    // No layout was asked for explicitly, yet both names are expected: a freshly built tree starts
    // with its layout pending.
    parent->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
    log.clear();
    parent->layoutIfNeeded();
    EXPECT_TRUE(log.empty());
    // Two requests before a pass collapse into one. The pass starts at the parent, which needs
    // none itself, and must still reach the child.
    child->setNeedsLayout();
    child->setNeedsLayout();
    parent->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"child"}));
    log.clear();
    parent->setFrame({0, 0, 10, 10});  // a new size asks for layout
    parent->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"parent"}));
}

TEST(Geometry, FrameBoundsCentreAndTransformAgree)
{
    auto view = View::make({10, 20, 100, 50});
    EXPECT_EQ(view->center(), (Point{60, 45}));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));
    // The transform works about the centre, which stays at (60, 45): 200 by 100 around it starts
    // at 60 - 100 = -40 and 45 - 50 = -5. The bounds are the view's own coordinates and do not
    // change.
    view->setTransform(AffineTransform::scale(2, 2));
    EXPECT_EQ(view->frame(), Rect(-40, -5, 200, 100));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));
    // This replaces the scale instead of adding to it. The quarter turn swaps the sides, so the
    // frame is 50 by 100 about the same centre, from 60 - 25 = 35 and 45 - 50 = -5.
    view->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    const Rect f = view->frame();
    EXPECT_NEAR(f.origin.x, 35, 1e-9);
    EXPECT_NEAR(f.origin.y, -5, 1e-9);
    EXPECT_NEAR(f.size.width, 50, 1e-9);
    EXPECT_NEAR(f.size.height, 100, 1e-9);
}

// In window coordinates a covers x 10..210 and y 20..320, and b covers x 15..65 and y 25..75. The
// points in the tests below are worked out from these numbers, so changing a frame here changes
// what they hit.
struct Tree {
    Ref<Window> window = makeRef<Window>();
    Ref<View> a = View::make({10, 20, 200, 300});
    Ref<View> b = View::make({5, 5, 50, 50});
    Tree()
    {
        window->addSubview(a.get());
        a->addSubview(b.get());
    }
};

// A failure is reported at the lines in this helper, not at the caller's, so the printed values
// are what tells the calls apart.
void expectPoint(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(Conversion, ThroughOffsetsScrolledBoundsAndTransforms)
{
    Tree t;
    // A null view stands for the window's coordinates: 5 + 10 across and 5 + 20 down.
    expectPoint(t.b->convertPointTo({0, 0}, nullptr), {15, 25});
    expectPoint(t.b->convertPointTo({0, 0}, t.a.get()), {5, 5});
    expectPoint(t.a->convertPointFrom({15, 25}, nullptr), {5, 5});
    // Scrolling a: its bounds start 100 points down, so its content moves up.
    t.a->setBounds({0, 100, 200, 300});
    expectPoint(t.b->convertPointTo({0, 0}, nullptr), {15, -75});
    t.a->setBounds({0, 0, 200, 300});
    // b scaled twice about its centre (30, 30 in a).
    t.b->setTransform(AffineTransform::scale(2, 2));
    // Half of b is 25, doubled to 50, so its corners lie at 30 - 50 = -20 and 30 + 50 = 80 in a.
    expectPoint(t.b->convertPointTo({0, 0}, t.a.get()), {-20, -20});
    expectPoint(t.b->convertPointTo({50, 50}, t.a.get()), {80, 80});
    // Turned a quarter: b's top-left corner lands top right.
    t.b->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    expectPoint(t.b->convertPointTo({0, 0}, t.a.get()), {55, 5});
    // Round trips between two views of the tree.
    auto c = View::make({100, 100, 10, 10});
    // A turn combined with an uneven scale makes sure the way back uses the full inverse; undoing
    // an offset or a single factor would not return the point.
    c->setTransform(AffineTransform::rotation(0.3).concat(AffineTransform::scale(1.5, 0.5)));
    t.window->addSubview(c.get());
    const Point p{3.25, -7.5};
    expectPoint(t.b->convertPointFrom(t.b->convertPointTo(p, c.get()), c.get()), p);
    expectPoint(c->convertPointTo(c->convertPointFrom(p, t.b.get()), t.b.get()), p);
    // b is still turned a quarter here, and the box around a turned 10 by 10 square is again 10
    // wide.
    const Rect r = t.b->convertRectTo({0, 0, 10, 10}, nullptr);
    EXPECT_NEAR(r.size.width, 10, 1e-9);
}

TEST(HitTesting, FindsTheFrontmostVisibleInteractiveView)
{
    Tree t;
    auto front = View::make({0, 0, 30, 30});
    t.a->addSubview(front.get());  // overlaps b at a (5..30, 5..30)
    // The point is (10, 10) in a, inside both subviews. The one added last lies in front and wins
    // until b is brought forward.
    EXPECT_EQ(t.window->hitTest({20, 30}), front.get());
    t.a->bringSubviewToFront(t.b.get());
    EXPECT_EQ(t.window->hitTest({20, 30}), t.b.get());
    EXPECT_EQ(t.window->hitTest({100, 100}), t.a.get());
    EXPECT_EQ(t.window->hitTest({300, 400}), nullptr);  // the window itself lets touches through
    EXPECT_EQ(t.window->hitTest({-1, 0}), nullptr);

    struct Case {
        const char* name;
        // Captureless lambdas convert to plain function pointers; each is applied to b in a fresh
        // tree, so no change carries over to the next case.
        void (*change)(View&);
        bool bHit;
    } cases[] = {
        {"visible", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"alpha 0.0099", [](View& v) { v.setAlpha(0.0099); }, false},
        {"alpha 0.01", [](View& v) { v.setAlpha(0.01); }, true},
        {"not interactive", [](View& v) { v.setUserInteractionEnabled(false); }, false},
    };
    for (const Case& c : cases) {
        Tree u;
        c.change(*u.b);
        SCOPED_TRACE(c.name);
        // The point is (15, 15) in b. The alpha cases pin the threshold: 0.01 itself still takes
        // touches, anything just below does not.
        EXPECT_EQ(u.window->hitTest({30, 40}) == u.b.get(), c.bHit);
    }
    // A hidden or non-interactive superview hides its subviews too.
    Tree u;
    u.a->setUserInteractionEnabled(false);
    EXPECT_EQ(u.window->hitTest({30, 40}), nullptr);
}

TEST(HitTesting, PartsOutsideTheSuperviewGetNoTouchesClippedOrNot)
{
    Tree t;
    auto sticking = View::make({180, 10, 100, 20});  // reaches x 190..290 in the window; a ends at 210
    t.a->addSubview(sticking.get());
    // Here the point lies inside both a and the subview. At x 250 it is past a's edge, and a view
    // that does not contain the point is not searched for subviews, whatever its clipping.
    EXPECT_EQ(t.window->hitTest({200, 40}), sticking.get());
    EXPECT_EQ(t.window->hitTest({250, 40}), nullptr);
    t.a->setClipsToBounds(true);
    EXPECT_EQ(t.window->hitTest({250, 40}), nullptr);
}

TEST(HitTesting, FollowsTransforms)
{
    Tree t;
    t.b->setTransform(AffineTransform::scale(2, 2));  // b covers a (-20..80) now
    // (70, 70) in a lies beyond b's untransformed edge at 55, so the hit depends on the scale
    // being taken into account.
    EXPECT_EQ(t.window->hitTest({10 + 70, 20 + 70}), t.b.get());
    // Turned by 45 degrees, b's sides stay 25 from the centre (30, 30), now measured along the
    // diagonals. The point (6, 6) is 24 * 1.414 = 33.9 away that way, hence outside.
    t.b->setTransform(AffineTransform::rotation(std::numbers::pi / 4));
    // The corner of the unturned square is outside the turned one.
    EXPECT_EQ(t.window->hitTest({10 + 6, 20 + 6}), t.a.get());
    EXPECT_EQ(t.window->hitTest({10 + 30, 20 + 30}), t.b.get());
}

// A subclass may answer touches outside its bounds (a larger tap area).
class WideTarget : public View {
public:
    // The point comes in the view's own coordinates. A negative inset grows the rectangle, so a 10
    // by 10 view answers from -20 to 30 on both axes.
    bool pointInside(Point p) const override { return bounds().insetBy(-20, -20).contains(p); }
};

TEST(HitTesting, SubclassesMayWidenTheirArea)
{
    Tree t;
    auto wide = View::make<WideTarget>({100, 100, 10, 10});
    t.a->addSubview(wide.get());
    // The point is (-10, -10) in the wide view but still inside a, which must contain it for the
    // search to get that far.
    EXPECT_EQ(t.window->hitTest({10 + 90, 20 + 90}), wide.get());
}

TEST(Tree, SubviewOrderTagsAndMoves)
{
    auto root = View::make({0, 0, 100, 100});
    auto one = View::make({});
    auto two = View::make({});
    auto three = View::make({});
    one->setTag(1);
    two->setTag(2);
    three->setTag(2);
    root->addSubview(one.get());
    root->addSubview(two.get());
    one->addSubview(three.get());
    // Depth first in subview order: the tag 2 inside one is found before its later sibling.
    EXPECT_EQ(root->viewWithTag(2), three.get());
    // Views start with tag 0, and the search begins with the receiver itself, so the root is the
    // answer.
    EXPECT_EQ(root->viewWithTag(0), root.get());
    EXPECT_EQ(root->viewWithTag(7), nullptr);
    // Inserting a view that is already a subview moves it. Subviews are listed back to front, so
    // below means earlier in the list.
    root->insertSubviewBelow(two.get(), one.get());
    EXPECT_EQ(root->subviews().front().get(), two.get());
    root->insertSubviewAbove(two.get(), one.get());
    EXPECT_EQ(root->subviews().back().get(), two.get());
    // Adding a view elsewhere moves it.
    two->addSubview(three.get());
    EXPECT_TRUE(one->subviews().empty());
    EXPECT_EQ(three->superview(), two.get());
    three->removeFromSuperview();
    EXPECT_EQ(three->superview(), nullptr);
    EXPECT_TRUE(two->subviews().empty());
}

TEST(Tree, AViewCannotHoldItsAncestorAndTheAssertionHandlerHearsIt)
{
    std::vector<std::string> messages;
    // The handler captures the local list by reference, so the previous one has to be put back
    // before the test returns. That happens ahead of the ASSERT below, which leaves the function
    // when it fails.
    auto previous = AssertionHandler::install([&](const char* file, int line, const std::string& message) {
        messages.push_back(std::string(file) + ":" + std::to_string(line) + " " + message);
    });
    auto parent = View::make({});
    auto child = View::make({});
    parent->addSubview(child.get());
    // This would close a cycle. The call is expected to report once and change nothing, which the
    // parent's null superview confirms at the end.
    child->addSubview(parent.get());
    AssertionHandler::install(previous);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("platform/ui/View.cpp:"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("isDescendantOf"), std::string::npos) << messages[0];
    EXPECT_EQ(parent->superview(), nullptr);
}

TEST(Window, OrientationLaysTheWindowOut)
{
    auto window = makeRef<Window>();
    auto bar = View::make({0, 436, 320, 44});
    // The bar sits at the bottom of a 320 by 480 window (436 + 44). Turning it adds 160 to the
    // width and takes 160 from the height: the bar becomes 480 wide and its top margin falls to
    // 276, still ending at the bottom edge.
    bar->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    window->addSubview(bar.get());
    window->setOrientation(InterfaceOrientation::Landscape);
    EXPECT_EQ(window->bounds(), Rect(0, 0, 480, 320));
    EXPECT_EQ(bar->frame(), Rect(0, 276, 480, 44));
}

} // namespace
} // namespace platform::ui
