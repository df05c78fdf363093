// List pages against the stand-in service's paged list and sectioned reply: the load-more row's
// texts page by page, one request for two quick taps, a failed page asked for again, the
// pagination error, sections without objects dropped and the empty footer when none is left.
#include "NavigatedPageTest.h"
#include "SampleResources.h"
#include "TableTestSupport.h"

#include "Common/VRDeadEndErrorController.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ControllerHelpers/VRTableSequenceControllerLoadMoreCell.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using namespace platform;
using namespace platform::ui;
using namespace vrtest;
using testing::ElementsAre;

// The stand-in's lists: its index is page 1 of the paged list.
class TableListsService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    // Ties the name "item" to SampleItem, the class that ItemsPage in turn maps to the "TestRow"
    // cell.
    void populateKnownResources(VRResourceNameMap& map) override { map.addResource("item", SampleItem::staticClass()); }
    static Ref<TableListsService>& shared()
    {
        // Made on the first call and kept until the process ends, so the tests of this program
        // share one service object.
        static Ref<TableListsService> s_service = VRService::create<TableListsService>();
        return s_service;
    }
    // The first load therefore carries page=1 too, which is why pagesAsked() begins with "1"
    // although doIndexActionWithPage() did not run for it.
    static void index(const VRDelegate& onSuccess, const VRDelegate& onFailure) { page(1, onSuccess, onFailure); }
    static void page(unsigned number, const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        VRHttpNestedQueryStringWriter parameters;
        parameters.addAsciiParameter("page", std::to_string(number));
        shared()->getAction("paged_items.xml", &parameters, onSuccess, onFailure, 0, nullptr);
    }
    static void sectioned(bool bEmpty, const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        VRHttpNestedQueryStringWriter parameters;
        // The parameter is left out altogether for the normal reply; it is not sent as "0".
        if (bEmpty)
            parameters.addAsciiParameter("empty", "1");
        shared()->getAction("sectioned_items.xml", &parameters, onSuccess, onFailure, 0, nullptr);
    }
};

const ClassInfo& TableListsService::staticClass()
{
    // Registering index() here is what lets ItemsPage name the class in getService() and leave the
    // first request to the helper's own doIndexActionOnSuccess().
    return defineClassOnce<TableListsService, VRService>("TestTableListsService", [](ClassInfo& cls) {
        VRService::addIndexRequest(cls, &TableListsService::index);
    });
}

// A list page of the stand-in's items, paged by default; sectioned when asked.
class ItemsPage : public VRTableSequenceControllerHelper {
public:
    enum class Source { Paged, Sectioned, EmptySections };
    Source m_source = Source::Paged;
    std::string m_sLeadingFor;  // the title of the section that gets a leading row
    // Gets the sections by reference, so a test can change them in place while the page is still
    // handling the result.
    std::function<void(std::optional<Sections>&)> m_onSections;
    std::vector<unsigned> m_pages;

    const ClassInfo* getService() override { return &TableListsService::staticClass(); }
    void populateResourceMap(VRResourceControllerMap& map) override { map.addResource(SampleItem::staticClass(), "TestRow"); }
    std::string getNoDataFoundMessage() override { return "No items"; }
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override
    {
        if (m_source == Source::Paged)
            VRTableSequenceControllerHelper::doIndexActionOnSuccess(onSuccess, onFailure);  // the service's index
        else
            TableListsService::sectioned(m_source == Source::EmptySections, onSuccess, onFailure);
    }
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override
    {
        m_pages.push_back(page);
        TableListsService::page(page, onSuccess, onFailure);
    }
    void onSectionsCreated(std::optional<Sections>& sections) override
    {
        if (m_onSections)
            m_onSections(sections);
    }
    std::string getLeadingCellControllerNameForSection(VRTableSectionDescription* section) override
    {
        // An empty name means no leading row. The emptiness check comes first so that a section
        // without a title does not match the unset m_sLeadingFor.
        return !m_sLeadingFor.empty() && section->title() == m_sLeadingFor ? "TestLead" : "";
    }
};

class PagedListTest : public NavigatedPageTest {
protected:
    void SetUp() override
    {
        NavigatedPageTest::SetUp();
        registerTestCells();
    }
    void TearDown() override
    {
        // The navigation leaves the window first, and settle() then runs what is still pending
        // while page and navigation are held. Their references are dropped after that. The check
        // covers a test that ended before there was a navigation.
        if (m_pNav)
            m_pNav->removeFromWindow();
        settle();
        m_pPage = nullptr;
        m_pNav = nullptr;
        setUiClock(nullptr);
        PipelineTest::TearDown();
    }
    ItemsPage& show()
    {
        showOnNavigation(*m_pPage);
        return *m_pPage;
    }
    // Laid out as well.
    void settle() override
    {
        NavigatedPageTest::settle();
        m_pWindow->layoutIfNeeded();
    }
    // Settled as well.
    void runUntil(const std::function<bool()>& done)
    {
        // The class name is needed: without it this function would call itself without end.
        NavigatedPageTest::runUntil(done);
        settle();
    }
    TableView& table() { return *m_pPage->tableView(); }
    // With 26 rows this is row 25. An empty table would give row -1, so the page must have loaded
    // before this is used.
    IndexPath lastRow() { return {0, table().numberOfRowsInSection(0) - 1}; }
    // The load-more row, scrolled into view.
    VRTableSequenceControllerLoadMoreCell* loadMoreCell()
    {
        // The scroll is not animated and layout follows at once, so the row has its cell by the
        // time it is looked up. If the last row is some other cell, the cast gives null, which
        // texts() can take.
        table().scrollToRow(lastRow(), TableViewScrollPosition::Bottom, false);
        m_pWindow->layoutIfNeeded();
        return dynamic_cast<VRTableSequenceControllerLoadMoreCell*>(table().cellForRow(lastRow()));
    }
    // Calls the selection handler directly, with no touch and no scrolling. The last row is worked
    // out anew on each call, so the tap follows the load-more row from 25 to 50 to 60.
    void tapLoadMore() { m_pPage->didSelectRow(table(), lastRow()); }
    std::vector<std::string> pagesAsked()
    {
        std::vector<std::string> pages;
        // Reads the requests that reached the server, not the calls made on the page, so a request
        // sent twice shows up twice.
        for (const ServiceFixture::Request& request : requestsTo("/paged_items.xml"))
            for (const auto& [name, value] : request.m_params)
                if (name == "page")
                    pages.push_back(value);
        return pages;
    }
    std::vector<std::string> texts(VRTableSequenceControllerLoadMoreCell* cell)
    {
        // A missing row becomes a readable mismatch in the matcher's output instead of a null
        // access.
        if (cell == nullptr)
            return {"(no load-more row)"};
        return {cell->mainLabel()->text(), cell->countLabel()->text()};
    }

    // Made with the fixture but not yet shown: a test can still set its source, leading row or
    // hook before show() starts the loading.
    Ref<ItemsPage> m_pPage = makeRef<ItemsPage>();
};

TEST_F(PagedListTest, TheLoadMoreRowWalksThePagesUntilNothingIsLeft)
{
    // 60 items at 25 a page make pages of 25, 25 and 10. With the load-more row added, the table
    // has 26, 51 and then 61 rows.
    m_server.pagedList(60, 25);
    ItemsPage& page = show();
    runUntil([&] { return page.hasSections(); });
    ASSERT_EQ(table().numberOfRowsInSection(0), 26) << "25 items and the load-more row";
    // 35 items are left here, but the row offers no more than one page. After page 2 the remaining
    // 10 are fewer than a page, so it offers 10.
    EXPECT_THAT(texts(loadMoreCell()), ElementsAre("Load 25 More", "Showing 25 of 60"));

    // Nothing runs the loop between the two taps, so the second arrives while the request for page
    // 2 is still open.
    tapLoadMore();
    tapLoadMore();  // a second quick tap
    EXPECT_TRUE(page.isLoadingNextPage());
    // Read before the loop runs again: the text changes with the tap, not with the reply.
    EXPECT_EQ(loadMoreCell()->mainLabel()->text(), "Loading");
    runUntil([&] { return !page.isLoadingNextPage(); });
    EXPECT_THAT(pagesAsked(), ElementsAre("1", "2")) << "two quick taps send one request";
    ASSERT_EQ(table().numberOfRowsInSection(0), 51);
    EXPECT_THAT(texts(loadMoreCell()), ElementsAre("Load 10 More", "Showing 50 of 60"));

    tapLoadMore();
    runUntil([&] { return !page.isLoadingNextPage(); });
    // The row stays after the last page as a plain notice, so the count is 60 + 1.
    ASSERT_EQ(table().numberOfRowsInSection(0), 61);
    EXPECT_THAT(texts(loadMoreCell()), ElementsAre("No More To Load", "Showing 60 of 60"));
    EXPECT_EQ(loadMoreCell()->selectionStyle(), TableViewCellSelectionStyle::None);

    tapLoadMore();
    EXPECT_FALSE(page.isLoadingNextPage()) << "nothing left: the tap does nothing";
    // Gives a wrongly sent fourth request time to reach the server before the requests are
    // counted.
    runBriefly();
    EXPECT_THAT(pagesAsked(), ElementsAre("1", "2", "3"));
    // The items in the service's order, each once.
    std::vector<int> expected;
    // Ids run from 60 down to 1, so a page added twice, left out or put in the wrong place breaks
    // the comparison.
    for (int id = 60; id >= 1; --id)
        expected.push_back(id);
    EXPECT_EQ(idsOf(*page.sections()->back()), expected);
    // Row 59 is the last item, right above the load-more row at 60; its id is 60 - 59 = 1.
    EXPECT_EQ(idOfCell(table().cellForRow({0, 59})), 1);
}

TEST_F(PagedListTest, AFailedPageShowsTheAlertAndIsAskedForAgainOnTheNextTap)
{
    // The extra pair makes the first request for page 2 fail; the second one for it succeeds.
    m_server.pagedList(60, 25, {{2, 1}});
    ItemsPage& page = show();
    runUntil([&] { return page.hasSections(); });
    tapLoadMore();
    // The loading flag must drop after a failure too, or the next tap would be taken for a second
    // quick one and ignored.
    runUntil([&] { return !page.isLoadingNextPage(); });
    ASSERT_NE(page.lastPaginationAlert(), nullptr);
    EXPECT_EQ(page.lastPaginationAlert()->title(), "");
    EXPECT_EQ(page.lastPaginationAlert()->message(), "VudaRovod was unable to load more items. Please try again");
    ASSERT_EQ(page.lastPaginationAlert()->numberOfButtons(), 1);
    EXPECT_EQ(page.lastPaginationAlert()->buttonTitleAtIndex(0), "Ok");
    EXPECT_TRUE(page.lastPaginationAlert()->isDescendantOf(m_pWindow.get()));
    EXPECT_EQ(table().numberOfRowsInSection(0), 26) << "the loaded rows stay";
    EXPECT_THAT(texts(loadMoreCell()), ElementsAre("Load 25 More", "Showing 25 of 60"));
    // The counter moves on only when a page has arrived. It is still 1, so the next tap asks for
    // page 2 again.
    EXPECT_EQ(page.numLoadedPages(), 1u);
    EXPECT_EQ(m_pNav->loadingController(), nullptr);

    tapLoadMore();
    runUntil([&] { return !page.isLoadingNextPage(); });
    EXPECT_THAT(pagesAsked(), ElementsAre("1", "2", "2")) << "the failed page again, not the one after it";
    EXPECT_EQ(table().numberOfRowsInSection(0), 51);
    EXPECT_THAT(texts(loadMoreCell()), ElementsAre("Load 10 More", "Showing 50 of 60"));
}

TEST_F(PagedListTest, ATrailingRowAlreadySetOnPagedDataIsThePaginationError)
{
    AssertionRecorder asserts;
    m_server.pagedList(60, 25);
    // Names a trailing cell before the helper puts in its load-more row, which needs the same
    // place in the section.
    m_pPage->m_onSections = [](std::optional<VRTableControllerHelper::Sections>& sections) {
        if (sections && !sections->empty())
            sections->back()->setTrailingCellName("TestTail");
    };
    ItemsPage& page = show();
    runUntil([&] { return page.hasSections(); });
    EXPECT_THAT(asserts.m_messages, ElementsAre("Pagination requires the trailing cell of the desired section be empty"));
    // The name set by the page is kept; the load-more row does not replace it.
    EXPECT_EQ(page.sections()->back()->trailingCellName(), "TestTail");
}

TEST_F(PagedListTest, ASectionedReplyDropsSectionsWithoutObjectsOrALeadingRow)
{
    struct Case {
        const char* leadingFor;
        std::vector<std::string> titles;
    };
    // "Nobody" has no objects. In the first case it is dropped; in the second its leading row is
    // enough to keep it between the other two.
    for (const Case& c : {Case{"", {"Friends", "Others"}}, Case{"Nobody", {"Friends", "Nobody", "Others"}}}) {
        // Each case needs a fresh page, because source and leading row must be set before the page
        // is shown.
        m_pPage = makeRef<ItemsPage>();
        m_pPage->m_source = ItemsPage::Source::Sectioned;
        m_pPage->m_sLeadingFor = c.leadingFor;
        ItemsPage& page = show();
        runUntil([&] { return page.hasSections(); });
        std::vector<std::string> titles;
        for (const auto& section : *page.sections())
            titles.push_back(section->title());
        EXPECT_EQ(titles, c.titles) << c.leadingFor;
        EXPECT_THAT(idsOf(*page.sections()->front()), ElementsAre(101, 102));
        EXPECT_EQ(table().numberOfSections(), static_cast<int>(c.titles.size()));
        EXPECT_EQ(table().numberOfRowsInSection(0), 2) << "no pagination header, no load-more row";
        // Takes this round's page off the window before the next round replaces m_pPage.
        m_pNav->removeFromWindow();
        settle();
    }
}

TEST_F(PagedListTest, WhenNoSectionIsLeftTheEmptyFooterShows)
{
    m_pPage->m_source = ItemsPage::Source::EmptySections;
    ItemsPage& page = show();
    // Waits for the empty page, since hasSections() stays false here and would never end the wait.
    runUntil([&] { return page.emptyTableController() != nullptr; });
    EXPECT_FALSE(page.hasSections());
    auto* empty = dynamic_cast<VRDeadEndErrorController*>(page.emptyTableController());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), "No items");
    // Being the table's footer, the message shows even though the table has no rows.
    EXPECT_EQ(table().tableFooterView(), empty->view());
    // An empty reply counts as an answer: the page does not ask again.
    EXPECT_EQ(requestsTo("/sectioned_items.xml").size(), 1u);
}

} // namespace
