// The table screens' base on fake clocks: the empty-data footer, screens that wait to be asked,
// refreshing on appearance and after notifications, the header made once, rows of every kind in
// a real table, default backgrounds by row, taps, deletion with and without its sheet, the A-Z
// index, expansion, helper cells for heights, server-made conditions logged instead of asserted,
// and the hooks a page forgot.
#include "TableTestSupport.h"

#include "Common/VRDeadEndErrorController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "CustomViews/VRTableCellBackgroundView.h"
#include "ImageManagement/VRImageLoader.h"
#include "Poller/VRPoller.h"
#include "TabBar/VRTabBar.h"
#include "TabBar/VRTabBarItem.h"
#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "ui/ActionSheet.h"
#include "ui/Label.h"

#include <gmock/gmock.h>

#include <functional>
#include <map>

namespace {

using namespace platform;
using namespace platform::ui;
using namespace vrtest;
using testing::ElementsAre;
using testing::HasSubstr;

// A screen whose hooks the test sets, writing down what the helper asks of it. A result becomes
// one untitled section; an incremental one is appended to the last section.
class ProbePage : public VRTableControllerHelper {
    // Goes with staticClass() below, whose registered name is the one the assertion messages
    // quote.
    PLATFORM_OBJECT_CLASS()
public:
    // These fields are the answers of the overrides further down. What the helper reads on first
    // appearance has to be set before the page is shown; others, such as m_bAcceptNotified, are
    // changed between steps of a test.
    bool m_bAutoLoad = true;
    bool m_bAlwaysRefresh = false;
    bool m_bRefreshAfterNotification = false;
    bool m_bAcceptNotified = true;
    bool m_bAlphabetical = false;
    bool m_bEditing = false;
    bool m_bConfirm = false;
    bool m_bBottom = false;
    std::string m_sHeaderView;
    std::string m_sHeaderController;
    std::string m_sNotLoadedYet;
    std::string m_sLeading;
    std::string m_sTrailing;
    std::string m_sNotification = "TestItemsDiscovered";
    // Receives null for a row past the end of its section, so a replacement must cope with that.
    std::function<std::string(Object*)> m_cellName = [](Object*) { return std::string("TestRow"); };
    // Left null, the helper falls back on its standard empty page.
    Ref<ViewController> m_pNoDataController;
    Ref<View> m_pBackground;

    // The callbacks of one request, kept instead of answered, so that a test decides when the
    // reply comes and whether it succeeds.
    struct Request {
        VRDelegate onSuccess;
        VRDelegate onFailure;
    };
    // Its size is also the number of times the helper has asked for data, which many tests check.
    std::vector<Request> m_requests;
    std::vector<std::pair<size_t, bool>> m_loads;  // (objects, incremental) of each result applied
    std::vector<std::string> m_calls;
    // References, not bare pointers: a test can still look at an object after the table has let go
    // of it, as with m_deleted after a deletion.
    std::vector<Ref<Object>> m_clicked;
    std::vector<IndexPath> m_clickedPaths;
    std::vector<Ref<Object>> m_deleted;
    int m_nHeadersCreated = 0;
    Ref<ViewController> m_pFooterController;

    std::string getTableHeaderViewName() override { return m_sHeaderView; }
    std::string getTableHeaderControllerName() override { return m_sHeaderController; }
    void onTableHeaderCreated(ViewController*) override { ++m_nHeadersCreated; }
    void onTableFooterCreated(ViewController* controller) override { m_pFooterController.reset(controller); }
    Ref<ViewController> getNoDataFoundViewController() override { return m_pNoDataController; }
    void onLeadingCellWasClickedForSection(VRTableSectionDescription* section) override
    {
        // An untitled section leaves the trailing space, so the expected entry is "leading " and
        // not "leading".
        m_calls.push_back("leading " + section->title());
    }
    void onTrailingCellWasClickedForSection(VRTableSectionDescription* section) override
    {
        m_calls.push_back("trailing " + section->title());
    }
    void onCellWasClicked(Object* resource, IndexPath indexPath) override
    {
        m_clicked.emplace_back(resource);
        m_clickedPaths.push_back(indexPath);
    }
    bool shouldAlwaysRefreshWhenShown() override { return m_bAlwaysRefresh; }
    bool isNewContentShownAtBottom() override { return m_bBottom; }
    bool shouldRefreshAfterNotification() override { return m_bRefreshAfterNotification; }
    std::string getNotificationToRefreshAfter() override { return m_sNotification; }
    bool isNotificationResourceValid(Object*) override { return m_bAcceptNotified; }
    std::string getLeadingCellControllerNameForSection(VRTableSectionDescription*) override { return m_sLeading; }
    std::string getTrailingCellControllerNameForSection(VRTableSectionDescription*) override { return m_sTrailing; }
    bool autoLoadData() override { return m_bAutoLoad; }
    std::string getDataNotLoadedYetMessage() override { return m_sNotLoadedYet; }
    Ref<View> getBackgroundView() override { return m_pBackground; }
    bool isAlphabeticalList() override { return m_bAlphabetical; }
    bool allowEditing() override { return m_bEditing; }
    bool shouldConfirmResourceDeletion() override { return m_bConfirm; }
    std::string getResourceDeletePromptText(Object* resource) override
    {
        auto* item = dynamic_cast<SampleItem*>(resource);
        return "Remove " + (item != nullptr ? *item->m_sTitle : std::string("?")) + "?";
    }
    void onResourceWasDeleted(Object* resource) override { m_deleted.emplace_back(resource); }
    void actionPressedForTag(int tag, IndexPath indexPath) override
    {
        m_calls.push_back("action " + std::to_string(tag) + " at " + std::to_string(indexPath.row));
    }
    std::string actionCellClassName() override { return "TestAction"; }
    // The bound is checked here, so a row past the end reaches m_cellName as null instead of
    // reading beyond the list.
    std::string getCellControllerNameFromSection(const Objects& objects, size_t row) override
    {
        return m_cellName(row < objects.size() ? objects[row].get() : nullptr);
    }
    Ref<Object> getResourceFromSection(const Objects& objects, size_t row) override
    {
        return row < objects.size() ? objects[row] : nullptr;
    }
    // An incremental result is added to the last section when there is one. Otherwise a result
    // with objects replaces all sections, and an empty full result removes them. An empty
    // incremental result changes nothing in either state, but like the others it is recorded and
    // followed by a reload.
    void _onDataLoaded(VRPaginatedSeries* result, bool isIncremental) override
    {
        // Noted before any branch, so that empty results leave a trace as well.
        m_loads.emplace_back(result->count(), isIncremental);
        if (isIncremental && hasSections() && !sections()->empty()) {
            for (const Ref<Object>& object : *result)
                sections()->back()->page()->addObject(object);
        } else if (result->count() > 0) {
            setSections(Sections{VRTableSectionDescription::sectionWithTitle("", VRPaginatedSeries::paginatedSeriesFromSeries(*result))});
        } else if (!isIncremental) {
            // No sections at all, rather than one empty section: hasSections() turns false, which
            // the empty-data test checks beside its footer.
            setSections(std::nullopt);
        }
        _reloadTableData();
    }
    // Nothing is answered from here, so the page stays in its loading state until the test calls
    // answer() or invokes the failure callback.
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override
    {
        m_requests.push_back({onSuccess, onFailure});
    }
    const ClassInfo* getService() override { return nullptr; }
    std::string getNoDataFoundMessage() override { return "Nothing here"; }

    // Answers the last request.
    void answer(VRPaginatedSeries* result) { m_requests.back().onSuccess.invoke(result); }
};

const ClassInfo& ProbePage::staticClass()
{
    // Registered once however often it is called. The name is part of the expected text in the
    // assertion test, so the two must change together.
    return defineClassOnce<ProbePage, VRTableControllerHelper>("TestProbeTablePage");
}

// A header controller that sizes itself to its screen.
class ResizingHeader : public ViewController, public VRTableControllerHeader {
    PLATFORM_OBJECT_CLASS()
public:
    // Starts with a fixed width; resizeView() then takes over the width of the screen and keeps
    // the height of 50.
    void loadView() override { setView(View::make({0, 0, 320, 50}).get()); }
    void resizeView(View* screenView) override
    {
        ++nResized;
        resizedTo = screenView;
        view()->setFrame({0, 0, screenView->bounds().size.width, 50});
    }
    // Static because the helper makes the header from its name, leaving the test no instance to
    // ask. The count outlives a test, so a test must reset it before use.
    static inline int nResized = 0;
    // Used only to compare addresses, since it does not keep the view alive.
    static inline View* resizedTo = nullptr;
};

const ClassInfo& ResizingHeader::staticClass()
{
    // The page asks for "TestResizingHeader"; the loader finds the class under that name with VR
    // in front and Controller behind.
    return defineClassOnce<ResizingHeader, ViewController>("VRTestResizingHeaderController");
}

class TableHelperTest : public FakeClockTableTest {
protected:
    ProbePage& showPage()
    {
        show(*m_pPage);
        return *m_pPage;
    }
    // The page shown and loaded with the items.
    ProbePage& loaded(const std::vector<int>& ids)
    {
        // Needs an auto-loading page, because answer() takes the last request and there must be
        // one. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        ProbePage& page = showPage();
        EXPECT_EQ(page.m_requests.size(), 1u);
        page.answer(itemSeries(ids).get());
        run(0.5);
        return page;
    }
    // Covers the page and uncovers it again, which gives it one more appearance. Time runs after
    // each step so that the change of screens is finished before the next one.
    void pushAndPopAnotherScreen()
    {
        auto other = makeRef<VRViewController>();
        m_pNav->pushViewController(other.get(), false);
        run(0.2);
        m_pNav->popViewControllerAnimated(false);
        run(0.2);
    }
    // Made with the fixture and not yet shown, so a test can set its fields before showPage() lets
    // the helper read them.
    Ref<ProbePage> m_pPage = makeRef<ProbePage>();
};

// Finds the label by its tag, 1. A missing view, a missing tag or a view of another class all give
// the placeholder, so a comparison fails with a readable text instead of a crash.
std::string labelText(View* root)
{
    if (auto* label = dynamic_cast<Label*>(root != nullptr ? root->viewWithTag(1) : nullptr))
        return label->text();
    return "(no label)";
}

TEST_F(TableHelperTest, AFirstLoadWithoutDataShowsTheEmptyDataSetPageWithTheNoDataMessage)
{
    ProbePage& page = showPage();
    ASSERT_EQ(page.m_requests.size(), 1u) << "an auto-loading screen asks for its data when it first appears";
    // Checked before the answer, while the request is still open; after the answer the same call
    // has to give null.
    EXPECT_NE(m_pNav->loadingController(), nullptr) << "the loading overlay shows while the request runs";
    page.answer(VRPaginatedSeries::paginatedSeries().get());
    run(0.5);
    EXPECT_EQ(m_pNav->loadingController(), nullptr);
    EXPECT_FALSE(page.hasSections());
    auto* empty = dynamic_cast<VRDeadEndErrorController*>(page.emptyTableController());
    ASSERT_NE(empty, nullptr) << "the \"EmptyDataSet\" interface file's page";
    EXPECT_EQ(empty->message(), "Nothing here");
    EXPECT_EQ(labelText(empty->view()), "Nothing here");
    TableView& table = tableOf(page);
    // The empty page is the table's footer and takes the table's full size, so it fills the screen
    // although there are no rows.
    EXPECT_EQ(table.tableFooterView(), empty->view());
    EXPECT_EQ(empty->view()->frame().size.width, table.bounds().size.width);
    EXPECT_EQ(empty->view()->frame().size.height, table.bounds().size.height);
    // The hook must be handed the same controller that the helper keeps.
    EXPECT_EQ(page.m_pFooterController.get(), empty);

    // Data arriving later takes the footer away.
    page.reloadDataFromServer();
    // A full result, not an incremental one: it replaces what was there, and the three rows leave
    // no reason for the footer.
    page.answer(itemSeries({3, 2, 1}).get());
    run(0.2);
    EXPECT_EQ(page.emptyTableController(), nullptr);
    EXPECT_EQ(table.tableFooterView(), nullptr);
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
}

TEST_F(TableHelperTest, AScreensOwnNoDataPageKeepsItsOwnMessage)
{
    Ref<ViewController> own = VRControllerLoader::load("DeadEndError", nullptr);
    ASSERT_TRUE(own);
    Ref<String> message = String::make("Be the first to play");
    // The message goes in before the page is handed to the helper. Had the helper written its own
    // text as it does on the standard page, the label would read "Nothing here".
    own->perform("setMessage:", message.get());
    m_pPage->m_pNoDataController = own;
    ProbePage& page = showPage();
    page.answer(VRPaginatedSeries::paginatedSeries().get());
    run(0.2);
    EXPECT_EQ(page.emptyTableController(), own.get());
    EXPECT_EQ(labelText(own->view()), "Be the first to play");
    EXPECT_EQ(tableOf(page).tableFooterView(), own->view());
}

TEST_F(TableHelperTest, AScreenThatDoesNotLoadByItselfShowsItsNotLoadedMessageAndHeaderUntilAsked)
{
    m_pPage->m_bAutoLoad = false;
    m_pPage->m_sNotLoadedYet = "Pick a board first";
    m_pPage->m_sHeaderView = "PlainTableSectionHeader";
    ProbePage& page = showPage();
    EXPECT_TRUE(page.m_requests.empty());
    // The empty page serves for this message too, although no request was made and nothing came
    // back.
    EXPECT_EQ(labelText(page.emptyTableController()->view()), "Pick a board first");
    ASSERT_NE(page.tableHeaderView(), nullptr);
    EXPECT_EQ(tableOf(page).tableHeaderView(), page.tableHeaderView());
    EXPECT_EQ(page.m_nHeadersCreated, 1);
    // A second appearance is the moment at which a request or a second header could slip in;
    // neither may happen.
    pushAndPopAnotherScreen();
    EXPECT_TRUE(page.m_requests.empty());
    EXPECT_EQ(page.m_nHeadersCreated, 1) << "the header is made once";
    // An explicit reload works even though the page does not load by itself.
    page.reloadDataFromServer();
    ASSERT_EQ(page.m_requests.size(), 1u);
    page.answer(itemSeries({1}).get());
    run(0.2);
    EXPECT_EQ(page.emptyTableController(), nullptr);
    EXPECT_EQ(page.m_nHeadersCreated, 1);
}

TEST_F(TableHelperTest, ALoadedScreenRefreshesOnAppearanceOnlyWhenItAlwaysWantsTo)
{
    for (bool always : {false, true}) {
        // Each pass needs its own page, because the requests counted below belong to the page.
        m_pPage = makeRef<ProbePage>();
        m_pPage->m_bAlwaysRefresh = always;
        ProbePage& page = loaded({2, 1});
        pushAndPopAnotherScreen();
        pushAndPopAnotherScreen();
        // One request on the first appearance and one for each of the two returns makes three; a
        // page that does not always refresh stays at the first.
        EXPECT_EQ(page.m_requests.size(), always ? 3u : 1u) << always;
        // Takes the first pass's screen off the window before the next page is shown.
        m_pNav->removeFromWindow();
        run(0.2);
    }
}

TEST_F(TableHelperTest, AFailedLoadOnlyHidesTheOverlayAndKeepsTheRows)
{
    ProbePage& page = loaded({2, 1});
    page.reloadDataFromServer();
    EXPECT_NE(m_pNav->loadingController(), nullptr);
    // Time does not run between the failure and the check, so the overlay has to go during the
    // callback itself.
    page.m_requests.back().onFailure.invoke(nullptr);
    EXPECT_EQ(m_pNav->loadingController(), nullptr);
    EXPECT_EQ(tableOf(page).numberOfRowsInSection(0), 2);
    EXPECT_EQ(page.emptyTableController(), nullptr);
}

TEST_F(TableHelperTest, NotificationResourcesAllRefusedStillApplyAnEmptyIncrementalResult)
{
    m_pPage->m_bRefreshAfterNotification = true;
    m_pPage->m_bAcceptNotified = false;
    ProbePage& page = loaded({2, 1});
    Ref<Array> discovered = Array::make();
    discovered->add(makeItem(3));
    discovered->add(makeItem(4));
    Ref<Dictionary> info = Dictionary::make();
    // The helper looks for the new objects as an array under the poller's key, so the test posts
    // them in that form.
    info->set(VRPollerNotificationKeyForResources, discovered);
    NotificationCenter::defaultCenter().post("TestItemsDiscovered", nullptr, info);
    // The second entry is the point: with both objects refused the page still gets a result, with
    // 0 objects and marked incremental. No time runs after the post, so delivery is immediate.
    EXPECT_THAT(page.m_loads, ElementsAre(std::pair<size_t, bool>{2, false}, std::pair<size_t, bool>{0, true}));

    // Accepted ones arrive; once the screen has gone, nothing is heard.
    page.m_bAcceptNotified = true;
    NotificationCenter::defaultCenter().post("TestItemsDiscovered", nullptr, info);
    // The same two objects, now accepted, are added to the two rows already there, which makes
    // four.
    EXPECT_EQ(page.m_loads.back(), (std::pair<size_t, bool>{2, true}));
    EXPECT_EQ(tableOf(page).numberOfRowsInSection(0), 4);
    m_pNav->removeFromWindow();
    run(0.2);
    NotificationCenter::defaultCenter().post("TestItemsDiscovered", nullptr, info);
    // Three are the first load, the refused post and the accepted one; the post made after the
    // screen left the window adds nothing.
    EXPECT_EQ(page.m_loads.size(), 3u);
}

TEST_F(TableHelperTest, AnEmptyNotificationNameObservesNothing)
{
    m_pPage->m_bRefreshAfterNotification = true;
    m_pPage->m_sNotification = "";
    ProbePage& page = loaded({1});
    // An observer registered without a name could hear every notification, so an unrelated one is
    // posted to show that none was registered.
    NotificationCenter::defaultCenter().post("SomethingElseHappened");
    EXPECT_EQ(page.m_loads.size(), 1u) << "no name is not every name";
}

TEST_F(TableHelperTest, ASuccessWithoutAResultCountsAsAnEmptyOne)
{
    ProbePage& page = showPage();
    // The page uses its result without a null check, so the helper has to put an empty series in
    // place of the null before passing it on.
    page.answer(nullptr);
    run(0.2);
    EXPECT_THAT(page.m_loads, ElementsAre(std::pair<size_t, bool>{0, false}));
    ASSERT_NE(page.emptyTableController(), nullptr);
    EXPECT_EQ(labelText(page.emptyTableController()->view()), "Nothing here");
}

TEST_F(TableHelperTest, RepliesReachTheScreenOnlyWhileItIsInANavigationController)
{
    ProbePage& page = showPage();
    // Copied while the page is on screen, to be used after the page has left the window.
    const VRDelegate success = page.m_requests.back().onSuccess;
    EXPECT_TRUE(page.canReceiveCallbacksNow());
    m_pNav->removeFromWindow();
    run(0.2);
    auto loose = makeRef<ProbePage>();
    EXPECT_FALSE(loose->canReceiveCallbacksNow());
    // Built by hand because a page that was never shown has made no request. It names the method
    // through which replies reach the helper.
    VRDelegate(loose.get(), Selector::named("_onDataLoadedWrapper:")).invoke(itemSeries({1}).get());
    EXPECT_TRUE(loose->m_loads.empty()) << "a reply to a screen outside the dashboard is dropped";
    // The page is off the window by now but still in its navigation controller, and that is what
    // decides: this reply arrives while the one to the loose page was dropped.
    success.invoke(itemSeries({1}).get());
    EXPECT_EQ(page.m_loads.size(), 1u) << "the screen is still in its navigation controller";
}

TEST_F(TableHelperTest, TheHeaderControllerIsMadeOnceResizedToTheScreenAndWinsOverAHeaderView)
{
    // The class must be registered before the helper can find it by name.
    ResizingHeader::staticClass();
    // The count is shared by all headers of this class, so it starts again from zero here.
    ResizingHeader::nResized = 0;
    m_pPage->m_sHeaderController = "TestResizingHeader";
    m_pPage->m_sHeaderView = "PlainTableSectionHeader";
    ProbePage& page = loaded({1});
    page.reloadDataFromServer();
    page.answer(itemSeries({2, 1}).get());
    run(0.2);
    ASSERT_NE(page.tableHeaderController(), nullptr);
    // With both names set only the controller is made; the view's interface file is not used at
    // all.
    EXPECT_EQ(page.tableHeaderView(), nullptr);
    EXPECT_EQ(page.m_nHeadersCreated, 1);
    // Still one after the second load, so the header is fitted when it is made and not at each
    // reload.
    EXPECT_EQ(ResizingHeader::nResized, 1);
    EXPECT_EQ(ResizingHeader::resizedTo, page.view());
    EXPECT_EQ(tableOf(page).tableHeaderView(), page.tableHeaderController()->view());
}

TEST_F(TableHelperTest, ABackgroundViewHostsTheTableAtItsOrigin)
{
    m_pPage->m_pBackground = View::make({0, 0, 320, 416});
    ProbePage& page = loaded({1});
    EXPECT_EQ(page.view(), m_pPage->m_pBackground.get());
    // The background takes the place of the page's own view, and the table moves into it.
    EXPECT_EQ(page.containerView(), m_pPage->m_pBackground.get());
    TableView& table = tableOf(page);
    EXPECT_EQ(table.superview(), page.view());
    EXPECT_EQ(table.frame().origin, (Point{0, 0}));
    EXPECT_EQ(table.numberOfRowsInSection(0), 1) << "the screen still reaches its table";
    EXPECT_EQ(page.view()->autoresizingMask(), static_cast<unsigned>(FlexibleWidth | FlexibleHeight));
}

TEST_F(TableHelperTest, EveryRowGetsTheCellOfTheTypeItsSectionLaysOut)
{
    ProbePage& page = loaded({});
    auto s0 = VRTableSectionDescription::sectionWithTitle("Kinds", itemSeries({11, 12}));
    s0->setLeadingCellName("TestLead");
    s0->setTrailingCellName("TestTail");
    // Opens the first object, which adds an action row beneath it. The section then has one
    // leading row, two objects, one action row and one trailing row: five.
    s0->setExpanded(0, true);
    Ref<TableViewCell> staticA = TableViewCell::make(TableViewCellStyle::Default, "");
    Ref<TableViewCell> staticB = TableViewCell::make(TableViewCellStyle::Default, "");
    // Here the objects are cells themselves. Such a section shows them as they are, so the table
    // must return these very two.
    auto s1 = VRTableSectionDescription::sectionWithTitle("Menu", VRPaginatedSeries::Objects{staticA, staticB});
    page.setSections(VRTableControllerHelper::Sections{s0, s1});
    page._reloadTableData();
    run(0.1);
    TableView& table = tableOf(page);
    ASSERT_EQ(table.numberOfRowsInSection(0), 5);
    ASSERT_EQ(table.numberOfRowsInSection(1), 2);
    struct Row {
        IndexPath path;
        const ClassInfo* cls;
        Object* resource;
    };
    Object* first = s0->page()->objectAtIndex(0);
    Object* second = s0->page()->objectAtIndex(1);
    // Leading and trailing cells get the section as their object, and an action row gets the
    // object of the row above it.
    const Row rows[] = {
        {{0, 0}, &TestLeadCell::staticClass(), s0.get()},  {{0, 1}, &TestRowCell::staticClass(), first},
        {{0, 2}, &TestActionCell::staticClass(), first},   {{0, 3}, &TestRowCell::staticClass(), second},
        {{0, 4}, &TestTailCell::staticClass(), s0.get()},
    };
    for (const Row& row : rows) {
        auto* cell = dynamic_cast<VRTableCellHelper*>(table.cellForRow(row.path));
        ASSERT_NE(cell, nullptr) << row.path.row;
        EXPECT_EQ(&cell->classInfo(), row.cls) << row.path.row;
        EXPECT_EQ(cell->resource(), row.resource) << row.path.row;
        EXPECT_EQ(cell->owningTable(), &page) << row.path.row;
        EXPECT_EQ(cell->frame().size.width, table.bounds().size.width) << row.path.row;
    }
    EXPECT_EQ(table.rectForRow({0, 0}).size.height, 60) << "the leading cell's own height";
    EXPECT_EQ(table.cellForRow({1, 0}), staticA.get());
    EXPECT_EQ(table.cellForRow({1, 1}), staticB.get());
    EXPECT_EQ(page.cellTypeAtIndexPath({0, 2}), VRTableCellTypeAction);
    EXPECT_TRUE(page.isExpandedAtIndexPath({0, 1}));
    // Row 3 is the second object, pushed down by the action row. Its flag is looked up by object
    // and not by table row, so it is still closed.
    EXPECT_FALSE(page.isExpandedAtIndexPath({0, 3}));

    // The action row's button tells the screen its tag and row.
    auto* action = dynamic_cast<TestActionCell*>(table.cellForRow({0, 2}));
    ASSERT_NE(action, nullptr);
    action->m_pButton->sendActionsForControlEvents(TouchUpInside);
    // The row in the text is the action row's own place in the table, 2, and not the index of its
    // object, 0.
    EXPECT_THAT(page.m_calls, ElementsAre("action 7 at 2"));
}

TEST_F(TableHelperTest, TapsGoToTheLeadingTrailingOrRowHandlerWithTheRowsResource)
{
    m_pPage->m_sLeading = "TestLead";
    m_pPage->m_sTrailing = "TestTail";
    ProbePage& page = loaded({5, 4});
    // Four rows: 0 leading, 1 and 2 the objects, 3 trailing.
    TableView& table = tableOf(page);
    for (int row = 0; row < 4; ++row)
        page.didSelectRow(table, {0, row});
    // A tap on the accessory goes to the same handler as a tap on the row, which accounts for the
    // third click.
    page.accessoryButtonTappedForRow(table, {0, 2});
    EXPECT_THAT(page.m_calls, ElementsAre("leading ", "trailing "));
    ASSERT_EQ(page.m_clicked.size(), 3u);
    EXPECT_EQ(page.m_clicked[0].get(), page.sections()->at(0)->page()->objectAtIndex(0));
    EXPECT_EQ(page.m_clicked[1].get(), page.sections()->at(0)->page()->objectAtIndex(1));
    EXPECT_EQ(page.m_clicked[2].get(), page.sections()->at(0)->page()->objectAtIndex(1));
    // The handler gets table rows: with a leading row in front, object 0 arrives as row 1.
    EXPECT_THAT(page.m_clickedPaths, ElementsAre(IndexPath{0, 1}, IndexPath{0, 2}, IndexPath{0, 2}));
}

TEST_F(TableHelperTest, BackgroundsByRowLeadingThenEvenOddEven)
{
    m_pPage->m_sLeading = "TestLead";
    ProbePage& page = loaded({4, 3, 2, 1});
    TableView& table = tableOf(page);
    struct Expect {
        const char* background;
        const char* selected;
    };
    // Odd and even are counted from the first object and not from the table's first row. Row 1 is
    // object 0 and gets the default background, row 2 is object 1 and gets the odd one.
    const Expect rows[] = {
        {VRTableControllerHelper::kLeadingBackground, VRTableControllerHelper::kLeadingBackground},
        {VRTableControllerHelper::kDefaultBackground, VRTableControllerHelper::kDefaultBackgroundSelected},
        {VRTableControllerHelper::kOddBackground, VRTableControllerHelper::kOddBackgroundSelected},
        {VRTableControllerHelper::kDefaultBackground, VRTableControllerHelper::kDefaultBackgroundSelected},
    };
    for (int row = 0; row < 4; ++row) {
        TableViewCell* cell = table.cellForRow({0, row});
        ASSERT_NE(cell, nullptr) << row;
        auto* background = dynamic_cast<VRTableCellBackgroundView*>(cell->backgroundView());
        auto* selected = dynamic_cast<VRTableCellBackgroundView*>(cell->selectedBackgroundView());
        ASSERT_NE(background, nullptr) << row;
        ASSERT_NE(selected, nullptr) << row;
        Ref<Image> expected = VRImageLoader::loadImage(rows[row].background);
        Ref<Image> expectedSelected = VRImageLoader::loadImage(rows[row].selected);
        ASSERT_TRUE(expected) << rows[row].background << " is in the bundle";
        // Compares the image objects themselves, so it depends on the loader giving the same
        // object for the same name each time.
        EXPECT_EQ(background->image(), expected.get()) << row;
        EXPECT_EQ(selected->image(), expectedSelected.get()) << row;
        EXPECT_EQ(background->edgeStyle(), VRTableCellBackgroundView::kEdgeStyleNone) << row;
    }
}

TEST_F(TableHelperTest, ACellThatConfiguresItselfKeepsItsOwnBackground)
{
    // Takes over its own styling and writes down what it was told about its place: leading,
    // trailing, odd.
    class SelfStyled : public TestRowCell {
    public:
        bool wantsToConfigureSelf() const override { return true; }
        void configureSelf(bool leading, bool trailing, bool odd) override { calls.push_back({leading, trailing, odd}); }
        std::vector<std::tuple<bool, bool, bool>> calls;
    };
    ProbePage& page = loaded({1});
    auto cell = makeRef<SelfStyled>();
    page.configureCell(cell.get(), false, true, true);
    // The helper must leave both the background and the styling to the cell, even though row and
    // position were known to it.
    EXPECT_EQ(cell->backgroundView(), nullptr);
    EXPECT_THAT(cell->calls, ElementsAre(std::make_tuple(false, true, true)));
    page.configureCell(nullptr, true, false, false);  // nothing to do
}

TEST_F(TableHelperTest, AConstantHeightCellIsMeasuredOncePerNameOthersAtEveryQuery)
{
    // Even ids get the constant-height cell and odd ids the other, so for the ids 6 to 1 the kinds
    // alternate, with three rows of each.
    m_pPage->m_cellName = [](Object* resource) {
        auto* item = dynamic_cast<SampleItem*>(resource);
        return std::string(item != nullptr && std::atoi(item->resourceId().c_str()) % 2 == 0 ? "TestConstant" : "TestRow");
    };
    ProbePage& page = loaded({6, 5, 4, 3, 2, 1});
    TableView& table = tableOf(page);
    ASSERT_EQ(page.helperCellsForHeight().size(), 2u);
    auto* constant = dynamic_cast<RecordingCell*>(page.helperCellsForHeight().at("TestConstant").get());
    auto* row = dynamic_cast<RecordingCell*>(page.helperCellsForHeight().at("TestRow").get());
    ASSERT_NE(constant, nullptr);
    ASSERT_NE(row, nullptr);
    // How often heights were asked for up to now depends on the layout passes, so only a minimum
    // of 3 is checked here. The exact number is taken as the difference over one reload.
    const int rowChanges = row->m_nChanges;
    EXPECT_EQ(constant->m_nChanges, 0) << "a constant height is not refilled";
    EXPECT_GE(rowChanges, 3);
    table.reloadData();
    EXPECT_EQ(constant->m_nChanges, 0);
    EXPECT_EQ(row->m_nChanges, rowChanges + 3) << "one refill per odd row's height";
    EXPECT_EQ(page.helperCellsForHeight().size(), 2u) << "one measuring cell per name";
    EXPECT_EQ(table.rectForRow({0, 0}).size.height, 30);
    EXPECT_EQ(table.rectForRow({0, 1}).size.height, 44);
}

TEST_F(TableHelperTest, DeletionCancelledInTheSheetRemovesNothingAndTheNextSwipeRemembersItsRow)
{
    m_pPage->m_bEditing = true;
    m_pPage->m_bConfirm = true;
    ProbePage& page = loaded({3, 2, 1});
    TableView& table = tableOf(page);
    EXPECT_TRUE(page.canEditRow(table, {0, 0}));
    // With confirmation on, this only opens the sheet and remembers the row; nothing is removed
    // until a button answers.
    page.commitEditingStyle(table, TableViewCellEditingStyle::Delete, {0, 0});
    ActionSheet* sheet = page.deletionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(page.deletingIndexPath(), (IndexPath{0, 0}));
    ASSERT_EQ(sheet->numberOfButtons(), 2);
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "Confirm");
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "Cancel");
    EXPECT_TRUE(sheet->isDescendantOf(page.view()));
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    // The sheet is closed and the helper told of the button in two separate steps, both done by
    // hand here.
    page.clickedButtonAtIndex(*sheet, sheet->cancelButtonIndex());
    run(0.5);
    EXPECT_THAT(idsOf(*page.sections()->at(0)), ElementsAre(3, 2, 1));
    EXPECT_TRUE(page.m_deleted.empty());

    // Another row than before, so a path left over from the cancelled deletion would remove the
    // wrong object.
    page.commitEditingStyle(table, TableViewCellEditingStyle::Delete, {0, 2});
    sheet = page.deletionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(page.deletingIndexPath(), (IndexPath{0, 2}));
    // Holds the sheet through the callback, since the call uses it by reference while the page
    // clears up after the answer.
    Ref<ActionSheet> keep(sheet);
    page.clickedButtonAtIndex(*sheet, sheet->destructiveButtonIndex());
    run(0.5);
    EXPECT_THAT(idsOf(*page.sections()->at(0)), ElementsAre(3, 2));
    ASSERT_EQ(page.m_deleted.size(), 1u);
    EXPECT_EQ(dynamic_cast<SampleItem&>(*page.m_deleted[0]).resourceId(), "1");
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    // The remembered row is gone after the deletion, so a later answer could not act on it again.
    EXPECT_FALSE(page.deletingIndexPath());
}

TEST_F(TableHelperTest, DeletionWithoutTheSheetHappensAtOnceAndSkipsTheLeadingRow)
{
    m_pPage->m_bEditing = true;
    m_pPage->m_sLeading = "TestLead";
    ProbePage& page = loaded({3, 2, 1});
    TableView& table = tableOf(page);
    EXPECT_FALSE(page.canEditRow(table, {0, 0})) << "a leading row has nothing to delete";
    EXPECT_TRUE(page.canEditRow(table, {0, 1}));
    // Row 1 is object 0, the item with id 3, because the leading row takes row 0. Using the table
    // row as the index would delete id 2.
    page.commitEditingStyle(table, TableViewCellEditingStyle::Delete, {0, 1});
    EXPECT_EQ(page.deletionSheet(), nullptr);
    EXPECT_THAT(idsOf(*page.sections()->at(0)), ElementsAre(2, 1)) << "the row's own object, counted past the leading row";
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
}

TEST_F(TableHelperTest, DeletingAnExpandedRowTakesItsActionRowAndFlagAlong)
{
    AssertionRecorder asserts;
    m_pPage->m_bEditing = true;
    ProbePage& page = loaded({3, 2, 1});
    TableView& table = tableOf(page);
    // Opens the first object: three objects and one action row make four rows.
    page.toggleExpansionAtIndexPath({0, 0});
    run(0.5);
    ASSERT_EQ(table.numberOfRowsInSection(0), 4);
    // One deletion has to take two rows out of the table, from four to two, in step with the
    // section's own count.
    page.commitEditingStyle(table, TableViewCellEditingStyle::Delete, {0, 0});
    run(0.5);
    VRTableSectionDescription& section = *page.sections()->at(0);
    EXPECT_THAT(idsOf(section), ElementsAre(2, 1));
    // Before, the flags were true, false, false. Dropping the last flag in place of the first
    // would leave the next object open.
    EXPECT_THAT(section.expandedViews(), ElementsAre(false, false)) << "the flag went with its object";
    EXPECT_EQ(section.countPageItems(), 2u);
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(asserts.m_messages.empty()) << asserts.m_messages.front();
}

TEST_F(TableHelperTest, ExpansionInsertsAndRemovesTheActionRowOfResourceRowsOnly)
{
    AssertionRecorder asserts;
    m_pPage->m_sLeading = "TestLead";
    ProbePage& page = loaded({2, 1});
    TableView& table = tableOf(page);
    // Row 2 is the second object behind the leading row, and its action row opens beneath it as
    // row 3.
    page.toggleExpansionAtIndexPath({0, 2});
    run(0.5);
    EXPECT_EQ(table.numberOfRowsInSection(0), 4);
    EXPECT_EQ(page.cellTypeAtIndexPath({0, 3}), VRTableCellTypeAction);
    EXPECT_TRUE(page.isExpandedAtIndexPath({0, 2}));
    page.toggleExpansionAtIndexPath({0, 2});
    run(0.5);
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    // Checked before the deliberate mistake below, so that the list afterwards holds that one
    // message.
    EXPECT_TRUE(asserts.m_messages.empty());
    page.toggleExpansionAtIndexPath({0, 0});
    EXPECT_THAT(asserts.m_messages, ElementsAre(HasSubstr("Trying to expand a non-resource cell")));
}

TEST_F(TableHelperTest, TheAlphabeticalIndexLeadsToTheSectionOfTheLetterOrTheNextOne)
{
    m_pPage->m_bAlphabetical = true;
    ProbePage& page = loaded({});
    TableView& table = tableOf(page);
    EXPECT_TRUE(page.sectionIndexTitles(table).empty()) << "no index without cells";
    // Only B and D exist, which leaves gaps before, between and after them for the letters tried
    // below.
    auto b = VRTableSectionDescription::sectionWithTitle("B", itemSeries({1}));
    auto d = VRTableSectionDescription::sectionWithTitle("D", itemSeries({2}));
    page.setSections(VRTableControllerHelper::Sections{b, d});
    const std::vector<std::string> titles = page.sectionIndexTitles(table);
    ASSERT_EQ(titles.size(), 27u);
    EXPECT_EQ(titles.front(), "A");
    EXPECT_EQ(titles[25], "Z");
    EXPECT_EQ(titles.back(), "#");
    // A letter without a section goes to the next one, as C goes to D. Past the last section, E
    // and "#" stay on the last one, and an empty title gives the first.
    const std::map<std::string, int> cases = {{"A", 0}, {"B", 0}, {"C", 1}, {"D", 1}, {"E", 1}, {"#", 1}, {"", 0}};
    for (const auto& [title, section] : cases)
        EXPECT_EQ(page.sectionForSectionIndexTitle(table, title, 0), section) << title;
    page.m_bAlphabetical = false;
    // With the list no longer alphabetical the title is ignored: "#" gave section 1 a moment ago
    // and now gives 0.
    EXPECT_EQ(page.sectionForSectionIndexTitle(table, "#", 26), 0);
    EXPECT_TRUE(page.sectionIndexTitles(table).empty());
}

// Sections and rows that do not exist and a cell of the wrong class are programming errors: the
// platform's assertion handler hears of them, and when it returns nothing is answered.
TEST_F(TableHelperTest, ProgrammingErrorsGoToTheAssertionHandlerAndAreAnsweredWithNothing)
{
    // Takes the place of a handler that would stop the program, so each call below returns and its
    // answer can be checked.
    AssertionRecorder asserts;
    m_pPage->m_cellName = [](Object*) { return std::string("TestPlain"); };
    ProbePage& page = loaded({});
    // The table is not reloaded after this, so it does not ask for the wrong cell on its own
    // account; each message comes from one of the calls below.
    page.setSections(VRTableControllerHelper::Sections{VRTableSectionDescription::sectionWithTitle("", itemSeries({1}))});
    TableView& table = tableOf(page);
    EXPECT_EQ(page.getSectionForIndexPath({5, 0}), nullptr);
    EXPECT_EQ(page.getNumCellsInSection(7), 0u);
    // Row 4 lies outside a section with a single row. A table cannot work with a null cell, so an
    // empty one comes back.
    Ref<TableViewCell> past = page.getCellForIndex({0, 4}, table, false);
    Ref<TableViewCell> wrongClass = page.getCellForIndex({0, 0}, table, false);
    EXPECT_THAT(asserts.m_messages,
                ElementsAre("invalid section index 5 in class TestProbeTablePage",
                            "invalid section index 7 in class TestProbeTablePage",
                            "Somehow we are requesting a cell outside of the number of rows we have. (expecting 4 but only "
                            "have 1)",
                            "Expected UITableCellView named 'TestPlain' to be derived from 'VRTableCellHelper' but was "
                            "'VRTestPlainCell'"));
    ASSERT_TRUE(past);
    ASSERT_TRUE(wrongClass);
    EXPECT_EQ(dynamic_cast<VRTableCellHelper*>(wrongClass.get()), nullptr);
    // Without an identifier the table has no name under which to hand this cell out again for a
    // real row.
    EXPECT_TRUE(wrongClass->reuseIdentifier().empty()) << "an empty cell, never reused";
}

TEST_F(TableHelperTest, TheBadgeGoesToTheTabOfTheNavigationControllerElseToTheScreensOwn)
{
    auto bar = VRTabBar::barWithFrame({0, 0, 320, 49});
    VRTabBarItem* navTab = bar->addViewController("Nothing", "Nav", nullptr, nullptr, nullptr);
    VRTabBarItem* ownTab = bar->addViewController("Nothing", "Own", nullptr, nullptr, nullptr);
    // Has no navigation controller, so its badge can only go to its own tab.
    auto loose = makeRef<ProbePage>();
    EXPECT_TRUE(VRTabBarCategory::remembersTabBarItem(*loose));
    loose->setOwningTabBarItem(ownTab);
    EXPECT_EQ(VRTabBarCategory::owningTabBarItem(*loose), ownTab);
    loose->setBadgeValue("4");
    EXPECT_EQ(ownTab->badgeView()->value(), 4);

    ProbePage& page = showPage();
    page.setOwningTabBarItem(ownTab);
    // Now both the page and its navigation controller have a tab, and the badge must choose the
    // controller's.
    m_pNav->setOwningTabBarItem(navTab);
    page.setBadgeValue("9");
    EXPECT_EQ(navTab->badgeView()->value(), 9);
    // Still 4 from the loose page before, which shows that the 9 did not go to both tabs.
    EXPECT_EQ(ownTab->badgeView()->value(), 4);
    EXPECT_FALSE(page.isInHiddenTab());
    // The page has no such flag set on itself; it answers with that of its navigation controller.
    m_pNav->setIsInHiddenTab(true);
    EXPECT_TRUE(page.isInHiddenTab());
    // The page and its controller belong to the fixture and outlive the local bar, so the links to
    // its tabs are cut before the bar goes.
    m_pNav->setOwningTabBarItem(nullptr);
    page.setOwningTabBarItem(nullptr);
}

TEST_F(TableHelperTest, HooksAPageForgotAreReportedWithTheirNames)
{
    AssertionRecorder asserts;
    // The helper itself, with no page class on top, so each call below reaches the base version of
    // its hook.
    auto bare = makeRef<VRTableControllerHelper>();
    const VRPaginatedSeries::Objects none;
    bare->actionPressedForTag(1, {0, 0});
    EXPECT_EQ(bare->actionCellClassName(), "");
    EXPECT_EQ(bare->getCellControllerNameFromSection(none, 0), "");
    EXPECT_EQ(bare->getResourceFromSection(none, 0), nullptr);
    bare->_onDataLoaded(VRPaginatedSeries::paginatedSeries().get(), false);
    bare->doIndexActionOnSuccess(VRDelegate(), VRDelegate());
    EXPECT_EQ(bare->getService(), nullptr);
    // This hook reports the omission and still returns a text that can be shown; the others return
    // an empty value.
    EXPECT_EQ(bare->getNoDataFoundMessage(), "No data results were found");
    // The list fixes the order as well as the texts, so it follows the order of the calls above.
    // The names are in selector form, not the C++ method names.
    EXPECT_THAT(asserts.m_messages,
                ElementsAre("Controller 'VRTableControllerHelper' forgot to override 'actionPressedForTag:indexPath:'",
                            "Controller 'VRTableControllerHelper' forgot to override 'actionCellClassName'",
                            "Controller 'VRTableControllerHelper' forgot to override 'getCellControllerNameFromSection:atRow:'",
                            "Controller 'VRTableControllerHelper' forgot to override 'getResourceFromSection:atRow:'",
                            "Controller 'VRTableControllerHelper' forgot to override '_onDataLoaded:isIncremental:'",
                            "Controller 'VRTableControllerHelper' forgot to override 'doIndexActionOnSuccess:onFailure:'",
                            "Controller 'VRTableControllerHelper' forgot to override 'getService'",
                            "Controller 'VRTableControllerHelper' forgot to override 'getNoDataFoundMessage'"));
}

TEST_F(TableHelperTest, TheDefaultsOfTheOtherHooks)
{
    auto bare = makeRef<VRTableControllerHelper>();
    EXPECT_EQ(bare->getTextToShowWhileLoading(), "Downloading");
    EXPECT_EQ(bare->getNoDataFoundViewController(), nullptr);
    EXPECT_EQ(bare->getNotificationToRefreshAfter(), "");
    EXPECT_TRUE(bare->autoLoadData());
    EXPECT_TRUE(bare->isNotificationResourceValid(nullptr));
    // Seven hooks that are off by default, joined in one check; a failure says that one of them is
    // on but not which.
    EXPECT_FALSE(bare->shouldAlwaysRefreshWhenShown() || bare->isNewContentShownAtBottom() ||
                 bare->shouldRefreshAfterNotification() || bare->hasStreamingSections() || bare->isAlphabeticalList() ||
                 bare->allowEditing() || bare->shouldConfirmResourceDeletion());
    EXPECT_EQ(bare->getResourceDeletePromptText(nullptr), "Are you sure?");
    EXPECT_EQ(bare->getResourceDeleteCancelText(), "Cancel");
    EXPECT_EQ(bare->getResourceDeleteConfirmText(), "Confirm");
    // The users and the game come from the navigation around a page, and this one was never put
    // into any.
    EXPECT_EQ(bare->getPageContextUser(), nullptr) << "no framed navigation";
    EXPECT_EQ(bare->getPageComparisonUser(), nullptr);
    EXPECT_EQ(bare->getPageContextGame(), nullptr);
    EXPECT_TRUE(bare->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
    EXPECT_FALSE(bare->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Landscape));
    // Asked before anything was loaded: the table sees one section even though the helper holds
    // none.
    EXPECT_EQ(bare->numberOfSections(*bare->tableView()), 1) << "one empty section before any data";
    EXPECT_EQ(bare->tableView()->separatorColour(), Colour::clear()) << "no separator lines";
}

} // namespace
