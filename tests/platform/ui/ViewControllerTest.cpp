// View controllers on a fake clock: appearance calls in pairs and in order through navigation,
// tab and modal changes (also a pop arriving during a push), lazy loading and unloading on a
// memory warning, the navigation bar's back button, items and hiding, the delegates.
#include "LoggingPage.h"

#include "clock/Clock.h"
#include "notify/NotificationCenter.h"
#include "ui/Animation.h"
#include "ui/Assertion.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/UiClock.h"
#include "ui/UiHost.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

using Log = std::vector<std::string>;

// A logging page with its name for a title.
class Page : public test::LoggingPage {
public:
    // The name doubles as the title, so delegate logs that record titles and the bar's labels can
    // be checked against the same string.
    Page(const std::string& name, Log* log) : LoggingPage(name, log) { setTitle(name); }
};

// Time stands still here unless run() moves it, so a test can stop in the middle of an animation
// and look. Tests put controllers into m_pWindow, touch them through tap() and read the appearance
// calls from m_log.
class ViewControllerTest : public ::testing::Test {
public:
    void SetUp() override { setUiClock(&m_clock); }
    void TearDown() override
    {
        // Gives animations still under way 150 frames to end while the fake clock is installed.
        // The clock has to be uninstalled afterwards, because m_clock goes with the fixture.
        run(5);
        setUiClock(nullptr);
    }
    Ref<Page> page(const std::string& name) { return makeRef<Page>(name, &m_log); }
    // Plays frames at 30 a second, updating the animator after each step instead of jumping to the
    // end, so work started by one finished animation gets frames of its own. The count is cut to a
    // whole number: run(0.1) makes 3 steps, 99,999 microseconds, and anything under a thirtieth of
    // a second makes none.
    void run(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
            m_clock.advanceMicros(33'333);
            Animator::shared().update();
        }
    }
    // The point is in the view's own coordinates and is converted to the window's, since the touch
    // enters at the window. The view must therefore be inside m_pWindow at the time of the call.
    // No clock time passes between down and up.
    void tap(View& view, Point p)
    {
        const Point at = view.convertPointTo(p, nullptr);
        m_pWindow->touchDown(at);
        m_pWindow->touchUp(at);
    }
    FakeClock m_clock{1'000'000};
    Log m_log;
    Ref<Window> m_pWindow = makeRef<Window>();
};

// Each case builds its controllers, clears the log where showing them has already filled it, and
// makes one change. The whole log is then compared, so a missing, repeated or misplaced call fails
// alike.
TEST_F(ViewControllerTest, EveryChangeGivesEachAppearanceCallOnceInOrder)
{
    struct Case {
        const char* name;
        // Builds and shows the controllers, then makes the change under test.
        std::function<void(ViewControllerTest&, Window&, std::vector<Ref<ViewController>>&)> change;
        // The complete log after the change and one second of frames.
        Log expected;
    };
    // The calls of the two pages interleave: both "will" calls come before either "did" call, and
    // the page that leaves is told first. The cases name their pages so that A is the lower or
    // earlier one and B the other, which lets most of them share these two lists.
    const Log push = {"A willDisappear", "B willAppear", "A didDisappear", "B didAppear"};
    const Log pop = {"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"};
    // Shows a stack of the named pages without animation and clears the log, so only the change
    // under test is recorded. The controller also goes into held, which keeps it alive after the
    // case's lambda returns and while the frames run.
    auto navigation = [](ViewControllerTest& t, Window& w, std::vector<Ref<ViewController>>& held, const std::vector<std::string>& names) {
        std::vector<Ref<ViewController>> pages;
        for (const std::string& n : names)
            pages.push_back(t.page(n));
        auto nav = makeRef<NavigationController>();
        nav->setViewControllers(pages, false);
        nav->showInWindow(w);
        held.push_back(nav);
        t.m_log.clear();
        return nav;
    };
    const Case cases[] = {
        {"push", [&](ViewControllerTest& t, Window& w, auto& held) {
             auto nav = navigation(t, w, held, {"A"});
             auto b = t.page("B");
             // Only the start of the push happens here; the frames that finish it are run by the
             // loop below, after this lambda's own reference to B is gone.
             nav->pushViewController(b.get(), true);
         }, push},
        {"pop", [&](ViewControllerTest& t, Window& w, auto& held) {
             auto nav = navigation(t, w, held, {"A", "B"});
             nav->popViewControllerAnimated(true);
         }, pop},
        {"pop to root", [&](ViewControllerTest& t, Window& w, auto& held) {
             // X lies between the two pages and is missing from the expected log: a page that was
             // covered and is dropped gets no appearance calls.
             auto nav = navigation(t, w, held, {"A", "X", "B"});
             nav->popToRootViewControllerAnimated(true);
         }, pop},
        {"pop to a page", [&](ViewControllerTest& t, Window& w, auto& held) {
             // Index 1 of Y, A, X, B is A. The pop is not animated, yet the same four calls are
             // expected in the same order, with Y and X silent.
             auto nav = navigation(t, w, held, {"Y", "A", "X", "B"});
             nav->popToViewController(nav->viewControllers()[1].get(), false);
         }, pop},
        {"back button", [&](ViewControllerTest& t, Window& w, auto& held) {
             auto nav = navigation(t, w, held, {"A", "B"});
             // Goes through a real touch on the button, so the bar's wiring to the stack is
             // covered as well as the pop.
             t.tap(*nav->navigationBar().leftButton(), {20, 10});
         }, pop},
        {"pop during push", [&](ViewControllerTest& t, Window& w, auto& held) {
             auto nav = navigation(t, w, held, {"A"});
             auto b = t.page("B");
             nav->pushViewController(b.get(), true);
             // Three frames into the push, the pop is asked for. The expected log has all four
             // push calls before the first pop call, so the two changes must not mix their pairs.
             t.run(0.1);
             nav->popViewControllerAnimated(true);
         }, {"A willDisappear", "B willAppear", "A didDisappear", "B didAppear", "B willDisappear", "A willAppear",
             "B didDisappear", "A didAppear"}},
        {"push while the stack itself is appearing", [&](ViewControllerTest& t, Window& w, auto& held) {
             // The appearance is driven by hand here so that a push can fall between its begin and
             // its end. The log is not cleared, so A's first willAppear is part of the expected
             // list.
             auto nav = NavigationController::withRoot(t.page("A").get());
             held.push_back(nav);
             nav->view()->setFrame(w.bounds());
             nav->beginAppearanceTransition(true, true);
             w.addSubview(nav->view());
             auto b = t.page("B");
             // A is replaced before its appearance is complete: it gets willDisappear and
             // didDisappear but no didAppear. B takes over the appearance that is under way and
             // ends up with the didAppear.
             nav->pushViewController(b.get(), false);
             nav->endAppearanceTransition();
         }, {"A willAppear", "A willDisappear", "A didDisappear", "B willAppear", "B didAppear"}},
        {"modal present", [&](ViewControllerTest& t, Window& w, auto& held) {
             auto nav = navigation(t, w, held, {"A"});
             auto b = t.page("B");
             // Asked of the top page, not of the stack. The page that gets covered still hears the
             // same calls as in a push.
             nav->topViewController()->presentModalViewController(b.get(), true);
         }, push},
        {"modal dismiss", [&](ViewControllerTest& t, Window& w, auto& held) {
             auto nav = navigation(t, w, held, {"A"});
             auto b = t.page("B");
             // Presented without animation so that its calls are already in the log when that is
             // cleared; only the dismissal remains to be compared.
             nav->presentModalViewController(b.get(), false);
             t.m_log.clear();
             // The presented page dismisses itself, though the stack was the one asked to present
             // it.
             b->dismissModalViewControllerAnimated(true);
         }, pop},
        {"tab switch", [&](ViewControllerTest& t, Window& w, auto& held) {
             auto tabs = makeRef<TabBarController>();
             tabs->setViewControllers({t.page("A"), t.page("B")});
             tabs->showInWindow(w);
             held.push_back(tabs);
             t.m_log.clear();
             // The touch lands in the middle of the second item, whose index is 1.
             t.tap(tabs->tabBar(), {tabs->tabBar().itemRect(1).midX(), 20});
         }, push},
        {"tab switch inside navigation", [&](ViewControllerTest& t, Window& w, auto& held) {
             auto tabs = makeRef<TabBarController>();
             // The pages sit one level deeper, each in a stack of its own. The switch has to pass
             // through both stacks and still reach A and B once per call.
             tabs->setViewControllers({NavigationController::withRoot(t.page("A").get()), NavigationController::withRoot(t.page("B").get())});
             tabs->showInWindow(w);
             held.push_back(tabs);
             t.m_log.clear();
             tabs->setSelectedIndex(1);
         }, push},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeRef<Window>();
        // tap() sends its touches to m_pWindow, so it must be the window this case builds in.
        // Every case starts with an empty one.
        m_pWindow = window;
        std::vector<Ref<ViewController>> held;
        c.change(*this, *window, held);
        run(1.0);
        EXPECT_EQ(m_log, c.expected);
        // Nothing more comes later.
        m_log.clear();
        run(1.0);
        EXPECT_TRUE(m_log.empty());
    }
}

// Follows one animated push from before it starts to after it ends, then changes the pages'
// navigation items and checks what the bar shows for them.
TEST_F(ViewControllerTest, APushSlidesTheNewPageInAndTheBarNamesTheWayBack)
{
    auto a = page("Games");
    auto b = page("Details");
    auto nav = NavigationController::withRoot(a.get());
    nav->showInWindow(*m_pWindow);
    NavigationBar& bar = nav->navigationBar();
    EXPECT_EQ(bar.titleLabel().text(), "Games");
    EXPECT_EQ(bar.leftButton(), nullptr);
    EXPECT_EQ(nav->view()->frame(), m_pWindow->bounds());
    // Converted to window coordinates, the page fills the window below the bar: it starts at the
    // bar's height and is shorter than 480 by the same amount.
    EXPECT_EQ(a->view()->convertRectTo(a->view()->bounds(), nullptr), (Rect{0, NavigationBar::HEIGHT, 320, 480 - NavigationBar::HEIGHT}));

    nav->pushViewController(b.get(), true);
    EXPECT_TRUE(nav->isTransitioning());
    EXPECT_EQ(b->navigationController(), nav.get());
    // Stops between the start and the end. The checks use open ranges, so they hold for any curve
    // that is strictly between its ends at this moment.
    run(NavigationController::SLIDE_SECONDS / 2);
    // Half way, the new page is between the right edge and its place, the old one leaving left.
    const double x = b->view()->presentationFrame().minX();
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 320.0);
    EXPECT_LT(a->view()->presentationFrame().minX(), 0.0);
    // With the half already played this comes to one and a half slides, enough for the end of the
    // animation to be handled too.
    run(NavigationController::SLIDE_SECONDS);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(a->view()->superview(), nullptr);  // the page below leaves the tree
    EXPECT_EQ(bar.titleLabel().text(), "Details");
    ASSERT_TRUE(bar.showsBackButton());
    EXPECT_EQ(bar.leftButton()->titleForState(StateNormal), "Games");

    // A back title of its own, the page's buttons, a title view.
    a->navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("List", BarButtonItemStyle::Bordered));
    int taps = 0;
    b->navigationItem().setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Edit, [&](BarButtonItem&) { ++taps; }));
    // Setting the same two pages again keeps b on top. The back button then takes its title from
    // the item of the page below, and the right button from b's own.
    nav->setViewControllers({a, b}, false);
    EXPECT_EQ(bar.leftButton()->titleForState(StateNormal), "List");
    ASSERT_NE(bar.rightButton(), nullptr);
    EXPECT_EQ(bar.rightButton()->titleForState(StateNormal), "Edit");
    EXPECT_GT(bar.rightButton()->frame().minX(), 200.0);
    tap(*bar.rightButton(), {5, 5});
    EXPECT_EQ(taps, 1);
    auto titleView = View::make({0, 0, 100, 30});
    b->navigationItem().setTitleView(titleView);
    // No new push or reset comes between setting the title view and this check, so the bar has to
    // follow changes to the item of the page on show.
    EXPECT_EQ(titleView->superview(), &bar);
    EXPECT_TRUE(bar.titleLabel().isHidden());
    // Centred in the 320-point bar: 100 points wide, it runs from 110 to 210.
    EXPECT_EQ(titleView->frame().midX(), 160.0);
    // A left item of the page replaces the back button.
    b->navigationItem().setLeftBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel));
    EXPECT_FALSE(bar.showsBackButton());
    EXPECT_EQ(bar.leftButton()->titleForState(StateNormal), "Cancel");
}

// What a one-line text shows in that many points (an ellipsis where it does not fit).
std::string shownIn(const std::string& text, const Font& font, double width)
{
    // Truncation changes the text, so a result equal to the input proves that the whole text fits
    // in the width. A layout without lines counts as showing nothing.
    const TextLayout layout = layoutText(text, font, width, LineBreakMode::MiddleTruncation, 1);
    return layout.lines.empty() ? "" : layout.lines[0].text;
}

// Compares real text layout with the room the bar gives: both titles must appear whole, and their
// frames must not run into a neighbour. The second part takes a title that cannot fit and checks
// the exact edges.
TEST_F(ViewControllerTest, TheTitleTakesTheRoomBetweenTheButtonsAndTheBackButtonShowsItsWholeTitle)
{
    struct Case {
        double width;       // the bar's, in points
        const char* below;  // the page below's title, on the back button
        const char* title;
        bool bRightButton;
    };
    const Case cases[] = {
        {320, "General", "Ravelmoor 2", false},
        {320, "General", "Best tower?", true},
        {320, "Forums & Chat", "General", true},
        {320, "Skerry", "Leaderboards", true},
        {480, "Forums & Chat", "Towers against the tide", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto below = page(c.below);
        auto top = page(c.title);
        if (c.bRightButton)
            top->navigationItem().setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Edit));
        auto nav = NavigationController::withRoot(below.get());
        nav->pushViewController(top.get(), false);
        NavigationBar& bar = nav->navigationBar();
        // The stack is not shown in a window here, so the bar gets its width by hand. The layout
        // must run before the frames are read, or they would not belong to this width.
        bar.setFrame({0, 0, c.width, NavigationBar::HEIGHT});
        bar.layoutIfNeeded();

        ASSERT_TRUE(bar.showsBackButton());
        Button& back = *bar.leftButton();
        EXPECT_EQ(shownIn(c.below, back.font(), back.titleRect().size.width), c.below);
        // The title rectangle is in the button's coordinates and is converted to the bar's, to be
        // compared with the button's frame.
        EXPECT_LE(back.convertRectTo(back.titleRect(), &bar).maxX(), back.frame().maxX());

        const Rect title = bar.titleLabel().frame();
        EXPECT_EQ(shownIn(c.title, bar.titleLabel().font(), title.size.width), c.title);
        EXPECT_GE(title.minX(), back.frame().maxX());
        // The title's limit is the left edge of the right button, or the bar's own end where there
        // is none.
        const double right = c.bRightButton ? bar.rightButton()->frame().minX() : c.width;
        EXPECT_LE(title.maxX(), right);
    }

    // A title too long for the room between the buttons takes all of it and shortens.
    auto below = page("General");
    auto top = page("A title much too long for any portrait bar");
    auto nav = NavigationController::withRoot(below.get());
    nav->pushViewController(top.get(), false);
    NavigationBar& bar = nav->navigationBar();
    bar.setFrame({0, 0, 320, NavigationBar::HEIGHT});
    bar.layoutIfNeeded();
    const Rect title = bar.titleLabel().frame();
    // A margin of 5 points stays on each side. With no right button the title ends at 320 - 5 =
    // 315.
    EXPECT_EQ(title.minX(), bar.leftButton()->frame().maxX() + 5);
    EXPECT_EQ(title.maxX(), 320 - 5);
}

// Hiding takes effect in the state at once, while the drawn bar is still moving; the two are
// checked separately.
TEST_F(ViewControllerTest, TheBarHidesWithAnAnimationAndThePageTakesItsRoom)
{
    auto a = page("A");
    auto nav = NavigationController::withRoot(a.get());
    nav->showInWindow(*m_pWindow);
    nav->setNavigationBarHidden(true, true);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    run(NavigationController::BAR_SECONDS / 2);
    // The presentation frame is where the bar is drawn now. It moves from 0 up to minus its
    // height, so midway it lies strictly between.
    const double y = nav->navigationBar().presentationFrame().minY();
    EXPECT_LT(y, 0.0);
    EXPECT_GT(y, -NavigationBar::HEIGHT);
    run(1);
    // The lower edge at 0 means the bar has gone completely past the top of the window.
    EXPECT_EQ(nav->navigationBar().presentationFrame().maxY(), 0.0);
    EXPECT_EQ(a->view()->convertRectTo(a->view()->bounds(), nullptr), m_pWindow->bounds());
    // Styles and tint change the bar's colour.
    nav->setNavigationBarHidden(false, false);
    nav->navigationBar().setBarStyle(BarStyle::Black);
    EXPECT_EQ(nav->navigationBar().barStyle(), BarStyle::Black);
}

// Records the titles in call order and leaves out the animated flag.
struct NavLog : NavigationControllerDelegate {
    Log log;
    void willShowViewController(NavigationController&, ViewController& c, bool) override { log.push_back("will " + c.title()); }
    void didShowViewController(NavigationController&, ViewController& c, bool) override { log.push_back("did " + c.title()); }
};

// The delegate is set before the stack is shown, and the first expected log holds only B: showing
// the root is not reported to it.
TEST_F(ViewControllerTest, TheNavigationDelegateHearsWillShowAndDidShow)
{
    NavLog delegate;
    auto nav = NavigationController::withRoot(page("A").get());
    nav->setDelegate(&delegate);
    nav->showInWindow(*m_pWindow);
    auto b = page("B");
    nav->pushViewController(b.get(), true);
    // An animated push reports "will" at once, but "did" only after its frames have run.
    EXPECT_EQ(delegate.log, (Log{"will B"}));
    run(1);
    nav->popViewControllerAnimated(false);
    // The pop is not animated, so both of its calls have arrived without another run().
    EXPECT_EQ(delegate.log, (Log{"will B", "did B", "will A", "did A"}));
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // never below the root
    // The same page twice is a programming error.
    Log reports;
    // Collects assertion reports in a local list. The earlier handler must be put back before the
    // test ends, since this one refers to that list.
    auto previous = AssertionHandler::install([&](const char*, int, const std::string& m) { reports.push_back(m); });
    nav->pushViewController(nav->topViewController(), false);
    AssertionHandler::install(previous);
    EXPECT_EQ(reports.size(), 1u);
    // The rejected push leaves the stack as it was, with the root alone.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// The page keeps no reference that would hold the stack alive, so the stack goes at the end of the
// inner scope. The page's links to its parent must be cleared then, or they would point at a
// destroyed object.
TEST(ViewControllerLife, APageThatOutlivesItsNavigationControllerHasNone)
{
    Ref<ViewController> page = makeRef<ViewController>();
    {
        Ref<NavigationController> stack = makeRef<NavigationController>();
        stack->pushViewController(page.get(), false);
        EXPECT_EQ(page->navigationController(), stack.get());
    }
    // The stack went while something else still held the page (a reply under way, say).
    EXPECT_EQ(page->parentViewController(), nullptr);
    EXPECT_EQ(page->navigationController(), nullptr);
}

// Drops the root from a stack in several states and counts destructor calls to see that nothing
// keeps it alive.
TEST_F(ViewControllerTest, PagesTheStackNoLongerHoldsAreReleased)
{
    // A page that notes when it is gone.
    struct Tracked : ViewController {
        // Both pages of a case share one counter, which must outlive them because the destructor
        // writes to it.
        explicit Tracked(int* pGone) : m_pGone(pGone) {}
        ~Tracked() override { ++*m_pGone; }
        int* m_pGone;
    };
    struct Case {
        const char* what;
        bool bShown;     // the stack is in the window
        bool bAnimated;
        bool bKeepTop;   // the new stack keeps the old top page (only the one below it goes)
    } cases[] = {
        {"emptied, never shown", false, false, false},
        {"emptied while shown", true, false, false},
        {"emptied while shown, animated", true, true, false},
        {"the page below the top dropped, never shown", false, false, true},
        {"the page below the top dropped while shown", true, true, true},
    };
    for (const Case& c : cases) {
        int gone = 0;
        auto top = makeRef<Tracked>(&gone);
        // The root is made as a temporary, so after this line the stack alone keeps it. The top
        // page is also held by the local reference and cannot add to the count before the end of
        // the case.
        auto nav = NavigationController::withRoot(makeRef<Tracked>(&gone).get());
        nav->pushViewController(top.get(), false);
        if (c.bShown)
            nav->showInWindow(*m_pWindow);
        // The new stack is either the old top page alone or empty; the root is left out of both.
        nav->setViewControllers(c.bKeepTop ? std::vector<Ref<ViewController>>{top} : std::vector<Ref<ViewController>>{}, c.bAnimated);
        // Gives an animated change time to finish before the count is read.
        run(1);
        EXPECT_EQ(gone, 1) << c.what << ": the root page is released";
        // A page that stays keeps its parent, and one that was dropped but is still held elsewhere
        // has none.
        EXPECT_EQ(top->parentViewController(), c.bKeepTop ? nav.get() : nullptr) << c.what;
        EXPECT_EQ(nav->viewControllers().size(), c.bKeepTop ? 1u : 0u) << c.what;
        // The cases share one window, so the stack is taken out before the next one is shown.
        nav->removeFromWindow();
    }
}

// A warning drops the view of a controller that is not on show and leaves the one in the window
// alone. The dropped view is loaded again on the next use.
TEST_F(ViewControllerTest, ViewsLoadOnFirstUseAndUnseenOnesGoOnAMemoryWarning)
{
    struct Counting : ViewController {
        int loads = 0;
        int unloads = 0;
        void viewDidLoad() override { ++loads; }
        void viewDidUnload() override { ++unloads; }
    };
    auto seen = makeRef<Counting>();
    auto unseen = makeRef<Counting>();
    EXPECT_FALSE(seen->isViewLoaded());
    seen->showInWindow(*m_pWindow);
    // The calls are made for their effect: the first loads the view, and the second must find it
    // loaded.
    unseen->view();
    unseen->view();
    EXPECT_EQ(unseen->loads, 1);
    EXPECT_EQ(unseen->view()->viewController(), unseen.get());
    NotificationCenter::defaultCenter().post(MEMORY_WARNING_NOTIFICATION);
    EXPECT_TRUE(seen->isViewLoaded());
    EXPECT_EQ(seen->unloads, 0);
    EXPECT_FALSE(unseen->isViewLoaded());
    EXPECT_EQ(unseen->unloads, 1);
    unseen->view();
    // The count goes from 1 to 2 because asking for the view after the warning loads a fresh one.
    EXPECT_EQ(unseen->loads, 2);
    // A page under the top of a navigation stack is unseen too, and comes back when popped to.
    auto a = page("A");
    auto nav = NavigationController::withRoot(a.get());
    nav->showInWindow(*m_pWindow);
    // Without animation A has left the window when this returns, so the warning that follows finds
    // it out of sight.
    nav->pushViewController(page("B").get(), false);
    NotificationCenter::defaultCenter().post(MEMORY_WARNING_NOTIFICATION);
    EXPECT_FALSE(a->isViewLoaded());
    nav->popViewControllerAnimated(false);
    EXPECT_TRUE(a->isViewLoaded());
    // A loaded view is not enough; the pop must also have put it back into the window.
    EXPECT_EQ(a->view()->window(), m_pWindow.get());
}

// A page inside a stack asks for the modal page, but the stack becomes its parent, so it can cover
// the bar as well.
TEST_F(ViewControllerTest, AModalPageSlidesUpOverEverythingAndTheOrientationQuestionHasADefault)
{
    auto a = page("A");
    auto nav = NavigationController::withRoot(a.get());
    nav->showInWindow(*m_pWindow);
    auto m = page("M");
    a->presentModalViewController(m.get(), true);
    // Presented by the outermost container.
    EXPECT_EQ(nav->modalViewController(), m.get());
    EXPECT_EQ(m->parentViewController(), nav.get());
    EXPECT_EQ(nav->visibleViewController(), m.get());
    run(ViewController::MODAL_SECONDS / 2);
    // The page comes from below: its top edge travels from 480 to 0 and is somewhere between at
    // this point.
    const double y = m->view()->presentationFrame().minY();
    EXPECT_GT(y, 0.0);
    EXPECT_LT(y, 480.0);
    run(1);
    EXPECT_EQ(m->view()->frame(), m_pWindow->bounds());
    // Once covered, the stack's view leaves the window. The dismissal has to put it back, which is
    // checked below.
    EXPECT_EQ(nav->view()->superview(), nullptr);
    m->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(nav->modalViewController(), nullptr);
    EXPECT_EQ(m->view()->superview(), nullptr);
    EXPECT_EQ(nav->view()->window(), m_pWindow.get());

    EXPECT_TRUE(a->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
    EXPECT_FALSE(a->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Landscape));
    // A stack passes the orientation question on to its page: with this page as root it accepts
    // landscape, which the default answer refuses.
    struct Turning : ViewController {
        bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const override { return true; }
    };
    auto turning = makeRef<Turning>();
    EXPECT_TRUE(NavigationController::withRoot(turning.get())->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Landscape));
}

// Each entry holds the notification's name, the orientation it carries and the window's width at
// that moment, which shows on which side of the change it was posted.
TEST_F(ViewControllerTest, AnOrientationChangeIsPostedBeforeAndAfter)
{
    Log heard;
    auto& centre = NotificationCenter::defaultCenter();
    // Both observers are registered under the address of the list, so the single removeObserver
    // call below names them both. They only listen to notifications posted for this window.
    for (const char* name : {ORIENTATION_WILL_CHANGE_NOTIFICATION, ORIENTATION_DID_CHANGE_NOTIFICATION})
        centre.addObserver(&heard, name, m_pWindow.get(), [&heard, this](const Notification& n) {
            // Stays 0 if the notification carries no number under the key.
            int64_t value = 0;
            if (auto* number = dynamic_cast<Number*>(n.userInfo()->get(ORIENTATION_KEY)))
                value = number->integerValue();
            heard.push_back(n.name() + " " + std::to_string(value) + " " + std::to_string(static_cast<int>(m_pWindow->bounds().size.width)));
        });
    m_pWindow->setOrientation(InterfaceOrientation::Landscape);
    m_pWindow->setOrientation(InterfaceOrientation::Landscape);  // no change, no news
    m_pWindow->setOrientation(InterfaceOrientation::Portrait);
    centre.removeObserver(&heard);
    // The notice before the change carries the new orientation while the width is still the old
    // one: 3 at 320. The one after carries the previous orientation with the new width: 1 at 480.
    // Turning back mirrors this, and the repeated call adds nothing.
    EXPECT_EQ(heard, (Log{"UIApplicationWillChangeStatusBarOrientationNotification 3 320",
                          "UIApplicationDidChangeStatusBarOrientationNotification 1 480",
                          "UIApplicationWillChangeStatusBarOrientationNotification 1 480",
                          "UIApplicationDidChangeStatusBarOrientationNotification 3 320"}));
}

// Refuses the page titled "Locked" and accepts the others. The question is logged before the
// answer, so a refused selection leaves a "should" without a "did".
struct TabLog : TabBarControllerDelegate {
    Log log;
    bool shouldSelectViewController(TabBarController&, ViewController& c) override
    {
        log.push_back("should " + c.title());
        return c.title() != "Locked";
    }
    void didSelectViewController(TabBarController&, ViewController& c) override { log.push_back("did " + c.title()); }
};

// Covers a refused tap, an accepted one, and a tap on the tab that is already selected.
TEST_F(ViewControllerTest, TheTabBarSelectsByTapAsksItsDelegateAndReturnsToTheRoot)
{
    TabLog delegate;
    auto tabs = makeRef<TabBarController>();
    auto first = NavigationController::withRoot(page("A").get());
    first->setTitle("First");
    auto locked = page("Locked");
    auto third = page("C");
    tabs->setViewControllers({first, locked, third});
    tabs->setDelegate(&delegate);
    tabs->showInWindow(*m_pWindow);
    TabBar& bar = tabs->tabBar();
    EXPECT_EQ(bar.frame(), (Rect{0, 480 - TabBar::HEIGHT, 320, TabBar::HEIGHT}));
    // The selected page's view ends where the bar begins.
    EXPECT_EQ(first->view()->frame(), (Rect{0, 0, 320, 480 - TabBar::HEIGHT}));
    tap(bar, {bar.itemRect(1).midX(), 20});
    // The delegate refused, so the first tab stays selected.
    EXPECT_EQ(tabs->selectedIndex(), 0);
    tap(bar, {bar.itemRect(2).midX(), 20});
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(third->view()->window(), m_pWindow.get());
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(delegate.log, (Log{"should Locked", "should C", "did C"}));
    // The selected navigation tab tapped again goes back to its root.
    tabs->setSelectedIndex(0);
    // Not animated, so the stack already holds two pages when the tap arrives.
    first->pushViewController(page("B").get(), false);
    tap(bar, {bar.itemRect(0).midX(), 20});
    run(1);
    // The tap left the same tab selected and popped B; the frames before this let that pop finish.
    EXPECT_EQ(first->viewControllers().size(), 1u);
    EXPECT_EQ(tabs->selectedViewController(), first.get());
    EXPECT_EQ(first->tabBarController(), tabs.get());
}

// Objects and flags go in as arguments of perform() and results come back as objects, so each step
// can be compared with what the direct calls report.
TEST_F(ViewControllerTest, PresentingAndTheStackAnswerTheirSelectorsByName)
{
    // Code that reaches controllers by selector (a notice's tap response, the social client's
    // facade) moves them as their own calls do.
    auto root = page("root");
    auto nav = NavigationController::withRoot(root.get());
    nav->showInWindow(*m_pWindow);
    // The animated flag travels as a Number object. False makes the changes immediate, so no
    // frames are run between the steps.
    const Ref<Number> no = Number::fromBool(false);
    auto second = page("second");
    EXPECT_TRUE(nav->respondsTo(Selector::named("pushViewController:animated:")));
    nav->perform("pushViewController:animated:", second.get(), no.get());
    EXPECT_EQ(nav->perform("topViewController").get(), second.get());
    // The popped page is returned, as by the direct call, and the same page can then be pushed
    // again.
    EXPECT_EQ(nav->perform("popViewControllerAnimated:", no.get()).get(), second.get());
    nav->perform("pushViewController:animated:", second.get(), no.get());
    nav->perform("popToRootViewControllerAnimated:", no.get());
    EXPECT_EQ(nav->topViewController(), root.get());
    // Without the flag nothing moves.
    nav->perform("pushViewController:animated:", second.get());
    EXPECT_EQ(nav->topViewController(), root.get());

    auto modal = page("modal");
    nav->perform("presentModalViewController:animated:", modal.get(), no.get());
    EXPECT_EQ(nav->perform("modalViewController").get(), modal.get());
    nav->perform("dismissModalViewControllerAnimated:", no.get());
    // After the dismissal the selector answers with an empty reference.
    EXPECT_EQ(nav->perform("modalViewController").get(), nullptr);
    nav->removeFromWindow();
}

} // namespace
} // namespace platform::ui
