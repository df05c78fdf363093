// List, single-resource and menu pages on fake clocks: merging later results (nothing for one
// already shown, rows inserted for new content at the bottom), the header resource, metadata,
// plain section headers, streaming windows asked for 0.1 s after scrolling stops and refilled in
// place, single-resource sections, a menu built once, the hooks a list page forgot, and a
// screenshot of a list read back from the headless screen.
#include "HeadlessScreen.h"
#include "TableTestSupport.h"

#include "ControllerHelpers/VRTableSectionCellDescription.h"
#include "ControllerHelpers/VRViewController.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ControllerHelpers/VRTableSequenceControllerLoadMoreCell.h"
#include "ControllerHelpers/VRTableSingleControllerHelper.h"
#include "ControllerHelpers/VRTableStaticControllerHelper.h"
#include "Services/Bases/VRService.h"
#include "gl/Picture.h"
#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/Label.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using namespace platform;
using namespace platform::ui;
using namespace vrtest;
using testing::ElementsAre;
using testing::HasSubstr;

// A list page fed by the test: each request is written down and answered by hand.
class FedPage : public VRTableSequenceControllerHelper {
public:
    // The overrides below hand these settings straight to the helper whenever it asks. Those that
    // shape the first load must be set before loaded() is called.
    bool m_bBottom = false;
    bool m_bStreaming = false;
    bool m_bAlphabetical = false;
    bool m_bHeaderResource = false;
    std::string m_sLeading;
    // Counts the calls of cellForRow(). The difference across an update tells inserted rows (one
    // call for each new row) from a reloaded table, which would ask for its visible rows again.
    int m_nCellsMade = 0;
    // The success delegates in the order asked, newest last; a test answers with back().invoke().
    // Failure delegates are not kept, so a request here either succeeds or stays open.
    std::vector<VRDelegate> m_indexRequests;
    // Grows in step with m_windowRequests: entry i here is the offset that delegate i there is
    // waiting for.
    std::vector<size_t> m_offsets;
    std::vector<VRDelegate> m_windowRequests;
    std::vector<Ref<Object>> m_headerResources;
    std::vector<std::string> m_events;

    void populateResourceMap(VRResourceControllerMap& map) override { map.addResource(SampleItem::staticClass(), "TestRow"); }
    std::string getNoDataFoundMessage() override { return "No items"; }
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate&) override { m_indexRequests.push_back(onSuccess); }
    void doIndexActionWithOffset(size_t offset, const VRDelegate& onSuccess, const VRDelegate&) override
    {
        m_offsets.push_back(offset);
        m_windowRequests.push_back(onSuccess);
    }
    std::string getCellControllerNameForStreamingCells() override { return "TestStream"; }
    bool isNewContentShownAtBottom() override { return m_bBottom; }
    bool hasStreamingSections() override { return m_bStreaming; }
    bool isAlphabeticalList() override { return m_bAlphabetical; }
    bool usesHeaderResource() override { return m_bHeaderResource; }
    int getHeaderResourceSectionIndex() override { return 0; }
    // Kept in a Ref, so the object can still be looked at after the helper has taken it out of its
    // section.
    void onHeaderResourceDownloaded(Object* resource) override { m_headerResources.emplace_back(resource); }
    // The section is ignored, so each section gets the same leading row; an empty name gives none.
    std::string getLeadingCellControllerNameForSection(VRTableSectionDescription*) override { return m_sLeading; }
    void onBeforeResourcesProcessed(VRPaginatedSeries*) override { m_events.push_back("before"); }
    void onSectionsCreated(std::optional<Sections>& sections) override
    {
        // Sections that were not made at all are written as 0, the same as an empty list.
        m_events.push_back("sections " + std::to_string(sections ? sections->size() : 0));
    }
    void onResourcesDownloaded(VRPaginatedSeries*) override { m_events.push_back("downloaded"); }
    Ref<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override
    {
        // Counts first and then lets the helper make the cell, so the rows are the real ones.
        ++m_nCellsMade;
        return VRTableSequenceControllerHelper::cellForRow(table, indexPath);
    }
};

class SequencePagesTest : public FakeClockTableTest {
protected:
    // The page shown and answered with a full result.
    FedPage& loaded(Ref<VRPaginatedSeries> result)
    {
        show(*m_pPage);
        // Showing the page must send one index request and no more. It is answered directly, and
        // half a second of fake time then lets the first animations and delayed calls run out.
        EXPECT_EQ(m_pPage->m_indexRequests.size(), 1u);
        m_pPage->m_indexRequests.back().invoke(result.get());
        run(0.5);
        return *m_pPage;
    }
    TableView& table() { return *m_pPage->tableView(); }
    Ref<FedPage> m_pPage = makeRef<FedPage>();
};

// 0 to count - 1 as a descending list of ids from first.
std::vector<int> descending(int first, int count)
{
    std::vector<int> ids;
    // descending(20, 3) gives 20, 19, 18, the newest-first order the results in these tests use.
    for (int i = 0; i < count; ++i)
        ids.push_back(first - i);
    return ids;
}

TEST_F(SequencePagesTest, TheHooksAroundEachResultRunInOrder)
{
    FedPage& page = loaded(itemSeries({3, 2, 1}));
    // One result runs each hook once: before the objects are handled, when the sections exist, and
    // when all is in place.
    EXPECT_THAT(page.m_events, ElementsAre("before", "sections 1", "downloaded"));
    EXPECT_EQ(page.numLoadedPages(), 1u) << "a full refresh starts the page counter at 1";
    ASSERT_NE(page.resourceMap(), nullptr);
    EXPECT_EQ(page.resourceMap()->getControllerName(SampleItem::staticClass()), std::optional<std::string>("TestRow"));
    EXPECT_EQ(page.getCellControllerNameFromSection(page.sections()->front()->page()->objects(), 0), "TestRow");
}

TEST_F(SequencePagesTest, AnIncrementalResultWhoseFirstObjectIsShownAddsNothing)
{
    FedPage& page = loaded(itemSeries({5, 4, 3}));
    // The true marks a result to be merged into the list, not a full refresh. Its first object, 5,
    // is already shown, so the whole result is passed over, and the unknown 9 behind it is not
    // added either.
    page._onDataLoadedWrapper(itemSeries({5, 9}).get(), true);
    EXPECT_THAT(idsOf(*page.sections()->front()), ElementsAre(5, 4, 3));
    EXPECT_EQ(table().numberOfRowsInSection(0), 3);
    // Now the first object is new. 9 goes in front, while the 5 that both lists hold is not added
    // twice, which makes four rows.
    page._onDataLoadedWrapper(itemSeries({9, 5}).get(), true);
    EXPECT_THAT(idsOf(*page.sections()->front()), ElementsAre(9, 5, 4, 3)) << "newer ones go in front of an unpaged list";
    EXPECT_EQ(table().numberOfRowsInSection(0), 4);
    EXPECT_EQ(idOfCell(table().cellForRow({0, 0})), 9);
}

TEST_F(SequencePagesTest, TwoNewItemsAtTheBottomOfTwentyAreInsertedAnimatedNotReloaded)
{
    m_pPage->m_bBottom = true;
    // The result is still newest first, 20 down to 1, but is shown turned round: row 0 holds id 1
    // and row 19 holds id 20.
    FedPage& page = loaded(itemSeries(descending(20, 20)));
    ASSERT_EQ(table().numberOfRowsInSection(0), 20);
    EXPECT_EQ(idOfCell(table().cellForRow({0, 19})), 20) << "the newest at the bottom, scrolled into view";
    // Taken after the first load, so that the rows made for it do not count below.
    const int made = page.m_nCellsMade;
    page._onDataLoadedWrapper(itemSeries({22, 21}).get(), true);
    ASSERT_EQ(table().numberOfRowsInSection(0), 22);
    EXPECT_TRUE(table().isMoving()) << "the list slides down to its newest rows";
    run(1);
    table().advance();  // as each frame drawn would
    m_pWindow->layoutIfNeeded();
    EXPECT_FALSE(table().isMoving());
    // A reload would have made the other visible rows again as well and given a larger difference.
    EXPECT_EQ(page.m_nCellsMade - made, 2) << "only the two new rows were made: the table was not reloaded";
    EXPECT_EQ(idOfCell(table().cellForRow({0, 21})), 22);
    EXPECT_EQ(idOfCell(table().cellForRow({0, 20})), 21);
    EXPECT_EQ(idOfCell(table().cellForRow({0, 19})), 20);
}

TEST_F(SequencePagesTest, NewItemsAtTheTopOfALongListFadeInWhereTheyShow)
{
    FedPage& page = loaded(itemSeries(descending(20, 20)));
    // Kept to show below that the very same cell moves from row 0 to row 2 when two rows go in
    // above it.
    TableViewCell* formerFirst = table().cellForRow({0, 0});
    const int made = page.m_nCellsMade;
    page._onDataLoadedWrapper(itemSeries({22, 21}).get(), true);
    ASSERT_EQ(table().numberOfRowsInSection(0), 22);
    EXPECT_EQ(page.m_nCellsMade - made, 2);
    TableViewCell* newest = table().cellForRow({0, 0});
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(idOfCell(newest), 22);
    // Looked at before any fake time has passed, so the fade is still at its start; one second
    // later it is over.
    EXPECT_LT(newest->presentationAlpha(), 1.0) << "the new rows fade in";
    EXPECT_EQ(table().cellForRow({0, 2}), formerFirst) << "the rows that were there move down";
    run(1);
    EXPECT_EQ(newest->presentationAlpha(), 1.0);
}

TEST_F(SequencePagesTest, AListAwayFromItsHeadStaysWhereItIsWhenNewItemsArrive)
{
    FedPage& page = loaded(itemSeries(descending(40, 40)));
    // Lets the indicators from the first load go out, so that they can be seen to come on again
    // later.
    run(1);
    EXPECT_FALSE(table().indicatorsVisible());
    // Rows are 44 high, so 440 puts row 10 at the top edge, well away from the head.
    table().setContentOffset({0, 440});
    m_pWindow->layoutIfNeeded();
    // Without this wait the indicators could still be lit from the scroll itself, and the check
    // after the merge would prove nothing.
    run(1);
    page._onDataLoadedWrapper(itemSeries({42, 41}).get(), true);
    // The offset is kept, not the row under it: row 10 held id 30 before and holds 42 - 10 = 32
    // now.
    EXPECT_EQ(table().contentOffset().y, 440) << "not at its head: the list is not moved";
    EXPECT_TRUE(table().indicatorsVisible()) << "the scroll indicators flash instead";
    run(1);

    // Back at the head (row 0 the first one visible), new items keep it there.
    table().setContentOffset({0, 0});
    m_pWindow->layoutIfNeeded();
    run(1);
    page._onDataLoadedWrapper(itemSeries({44, 43}).get(), true);
    run(1);
    table().advance();
    // Both new rows went in above, yet the offset is back at 0 once the animation has ended, so
    // the newest item, 44, is the one on view.
    EXPECT_EQ(table().contentOffset().y, 0);
    EXPECT_EQ(idOfCell(table().cellForRow({0, 0})), 44);
}

TEST_F(SequencePagesTest, AFirstPageWhoseHeaderSectionHeldOnlyTheHeaderResourceLosesThatSection)
{
    m_pPage->m_bHeaderResource = true;
    Ref<VRPaginatedSeries> result = VRPaginatedSeries::paginatedSeries();
    Ref<VRPaginatedSeries> headerPage = itemSeries({1});
    // The first section holds just the one object that becomes the header resource. With it taken
    // out nothing is left to show, so the section goes and "Scores" moves up to index 0.
    result->addObject(VRTableSectionDescription::sectionWithTitle("Header", headerPage));
    result->addObject(VRTableSectionDescription::sectionWithTitle("Scores", itemSeries({3, 2})));
    // The numbers fit offset, page, page count, page size and total. The page is what matters
    // here: this is page 1, the result below is page 2.
    result->setHeader(pageHeader(0, 1, 1, 25, 2));
    FedPage& page = loaded(result);
    ASSERT_EQ(page.m_headerResources.size(), 1u);
    EXPECT_EQ(dynamic_cast<SampleItem&>(*page.m_headerResources[0]).resourceId(), "1");
    ASSERT_EQ(page.sections()->size(), 1u);
    EXPECT_EQ(page.sections()->front()->title(), "Scores");
    EXPECT_EQ(table().numberOfSections(), 1);

    // A later page's first object is an ordinary row.
    Ref<VRPaginatedSeries> second = VRPaginatedSeries::paginatedSeries();
    // Same section title and same place as before, but on page 2 nothing is taken out, so 7 stays
    // a row and no second header resource is reported.
    second->addObject(VRTableSectionDescription::sectionWithTitle("Header", itemSeries({7, 6})));
    second->setHeader(pageHeader(25, 2, 2, 25, 27));
    // The reload goes through the index request again, so the newest stored delegate is the one to
    // answer.
    page.reloadDataFromServer();
    page.m_indexRequests.back().invoke(second.get());
    EXPECT_EQ(page.m_headerResources.size(), 1u);
    EXPECT_THAT(idsOf(*page.sections()->front()), ElementsAre(7, 6));
}

TEST_F(SequencePagesTest, MetadataIsKeptAndFoundByClassAndRowsByResource)
{
    Ref<VRPaginatedSeries> result = itemSeries({8, 7});
    // Item 99 has the same class as the rows on purpose: if metadata were mixed into the list, the
    // page would count 3 objects instead of 2.
    result->setTableMetaDataObjects({makeRef<SampleTag>(), makeItem(99), makeRef<SampleTag>()});
    // The leading row takes row 0 and pushes the items down by one: 8 is at row 1 and 7 at row 2.
    m_pPage->m_sLeading = "TestLead";
    FedPage& page = loaded(result);
    EXPECT_EQ(page.getMetaDataOfType(SampleTag::staticClass()).size(), 2u);
    EXPECT_EQ(page.getMetaDataOfType(SampleItem::staticClass()).size(), 1u);
    EXPECT_EQ(page.sections()->front()->page()->count(), 2u) << "metadata are not rows";
    // makeItem(7) is a new object, so a match shows that resources are compared by what they stand
    // for and not by address.
    EXPECT_EQ(page.getFirstIndexPathForResource(*makeItem(7)), (std::optional<IndexPath>{IndexPath{0, 2}}));
    EXPECT_EQ(page.getFirstIndexPathForResource(*makeItem(3)), std::nullopt);
    // Row 1 less the leading row is object 0 of the page.
    EXPECT_EQ(page.getResourceAtIndexPath({0, 1}), page.sections()->front()->page()->objectAtIndex(0));
    // A section that does not exist gives null, not an access past the end.
    EXPECT_EQ(page.getResourceAtIndexPath({4, 0}), nullptr);
}

TEST_F(SequencePagesTest, AlphabeticalListsGetPlainHeadersForTitledSections)
{
    m_pPage->m_bAlphabetical = true;
    Ref<VRPaginatedSeries> result = VRPaginatedSeries::paginatedSeries();
    result->addObject(VRTableSectionDescription::sectionWithTitle("B", itemSeries({2})));
    // The empty title is the counter-case: the same list setting, but no header is made for this
    // section.
    result->addObject(VRTableSectionDescription::sectionWithTitle("", itemSeries({1})));
    FedPage& page = loaded(result);
    Ref<View> header = page.viewForHeaderInSection(table(), 0);
    ASSERT_TRUE(header);
    auto* label = dynamic_cast<Label*>(header->viewWithTag(1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "B");
    // The view made on the first call is stored, so later calls and the table work with the same
    // one.
    EXPECT_EQ(page.getHeaderForSection(0), header.get()) << "kept in the section";
    EXPECT_EQ(page.heightForHeaderInSection(table(), 0), header->frame().size.height);
    EXPECT_EQ(page.viewForHeaderInSection(table(), 1), nullptr) << "no title, no header";
    EXPECT_EQ(page.heightForHeaderInSection(table(), 1), 0);
    EXPECT_EQ(table().headerViewForSection(0), header.get());

    page.m_bAlphabetical = false;
    // The stored view has to go along with the flag, so that no header made under the old setting
    // is left to give a height.
    page.sections()->front()->setHeaderView(nullptr);
    EXPECT_EQ(page.heightForHeaderInSection(table(), 0), 0) << "a plain table without plain headers";
    EXPECT_EQ(page.heightForFooterInSection(table(), 0), 0);
}

TEST_F(SequencePagesTest, AStreamingListAsksForItsWindowWhenScrollingStopsAndRefillsTheRowsInPlace)
{
    m_pPage->m_bStreaming = true;
    Ref<VRPaginatedSeries> first = itemSeries(descending(1000, 25));
    // 25 items are loaded, ids 1000 to 976, but the header gives a total of 1000. The table counts
    // the total, and row r stands for id 1000 - r.
    first->setHeader(pageHeader(0, 1, 40, 25, 1000));
    FedPage& page = loaded(first);
    ASSERT_EQ(table().numberOfRowsInSection(0), 1000) << "a streaming list counts the whole set";
    EXPECT_EQ(idOfCell(table().cellForRow({0, 0})), 1000);
    run(0.2);
    // Showing rows is what sets off a request, even when their items have just arrived. loaded()
    // and this run pass well over the 0.1 s delay.
    ASSERT_EQ(page.m_offsets.size(), 1u) << "the rows shown after the first window ask for theirs";
    EXPECT_EQ(page.m_offsets.back(), 0u) << "the first visible row is row 0";

    // Scrolling far down: rows without items show the streaming cell.
    table().setContentOffset({0, 44.0 * 300 + 1});
    // The extra 1 puts the top edge just inside row 300, so row 299 is no longer visible and the
    // first visible row is certain.
    m_pWindow->layoutIfNeeded();
    const std::vector<IndexPath> visible = table().indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    ASSERT_EQ(visible.front().row, 300);
    for (const IndexPath& row : visible) {
        TableViewCell* cell = table().cellForRow(row);
        // No item is loaded for these rows, so they get the streaming cell, whose id reads -1
        // until it is given one.
        EXPECT_EQ(&cell->classInfo(), &TestStreamCell::staticClass()) << row.row;
        EXPECT_EQ(idOfCell(cell), -1) << row.row;
    }
    // Still scrolling 0.05 s later: the request waits.
    m_clock.advanceMicros(50'000);
    m_loop.pump();
    table().setContentOffset({0, 44.0 * 310 + 1});
    m_pWindow->layoutIfNeeded();
    // 110 ms have now passed since the first scroll but 60 ms since the second, so nothing is sent
    // yet. The next 50 ms bring the second to 110 ms, past the 0.1 s delay.
    m_clock.advanceMicros(60'000);
    m_loop.pump();
    EXPECT_EQ(page.m_offsets.size(), 1u) << "new rows pushed the request on";
    EXPECT_TRUE(page.isStreamingRequestScheduled());
    m_clock.advanceMicros(50'000);
    m_loop.pump();
    ASSERT_EQ(page.m_offsets.size(), 2u) << "0.1 s after the last row shown";
    // The first visible row is 310, and 310 - 5 = 305. The rows at 300 that were shown on the way
    // are not asked for.
    EXPECT_EQ(page.m_offsets.back(), 305u) << "five rows above the first visible row";
    EXPECT_FALSE(page.isStreamingRequestScheduled());

    // The cells on screen are noted by address, to tell a refill in place from new cells in the
    // same rows.
    std::vector<TableViewCell*> before;
    for (const IndexPath& row : table().indexPathsForVisibleRows())
        before.push_back(table().cellForRow(row));
    const int made = page.m_nCellsMade;
    // Starts at id 1000 - 305 = 695 and fills rows 305 to 329, which takes in the rows on screen
    // from 310 on.
    Ref<VRPaginatedSeries> window = itemSeries(descending(1000 - 305, 25));
    window->setHeader(pageHeader(305, 13, 40, 25, 1000));
    // Neither loop nor layout runs between this call and the checks, so the refill must happen
    // within the call itself.
    page.m_windowRequests.back().invoke(window.get());
    EXPECT_EQ(page.m_nCellsMade, made) << "no row was made again";
    const std::vector<IndexPath> shown = table().indexPathsForVisibleRows();
    ASSERT_EQ(shown.size(), before.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        TableViewCell* cell = table().cellForRow(shown[i]);
        EXPECT_EQ(cell, before[i]) << "refilled in place, row " << shown[i].row;
        EXPECT_EQ(idOfCell(cell), 1000 - shown[i].row) << shown[i].row;
        auto* recording = dynamic_cast<RecordingCell*>(cell);
        ASSERT_NE(recording, nullptr);
        // A refilled cell is not made again, so it has to be given its row index once more along
        // with the item.
        EXPECT_EQ(recording->m_cellIndexes.back(), shown[i].row) << "told its row";
    }
    // The loaded objects start at row 305, so a row is looked up by row minus offset: 304 lies
    // before the window and gives null, 305 gives object 0.
    EXPECT_EQ(page.getResourceFromSection(window->objects(), 304), nullptr) << "outside the loaded window";
    EXPECT_EQ(page.getResourceFromSection(page.sections()->front()->page()->objects(), 305).get(),
              page.sections()->front()->page()->objectAtIndex(0));
    EXPECT_FALSE(page.canEditRow(table(), shown.front())) << "streaming lists cannot be edited";
}

TEST_F(SequencePagesTest, TheStreamingWindowNeverStartsBeforeTheFirstItem)
{
    m_pPage->m_bStreaming = true;
    Ref<VRPaginatedSeries> first = itemSeries(descending(100, 25));
    first->setHeader(pageHeader(0, 1, 4, 25, 100));
    FedPage& page = loaded(first);
    // Rows on both sides of the limit: 3 - 5 and 5 - 5 both end at offset 0, while 6 - 5 gives 1.
    for (int row : {3, 5, 6}) {
        table().setContentOffset({0, 44.0 * row + 1});
        m_pWindow->layoutIfNeeded();
        table().reloadData();  // every row shown again
        // Longer than the 0.1 s delay, so this round's request has been written down before its
        // offset is read.
        run(0.2);
        // The limit is applied while the value is still an int. Turned into size_t first, 3 - 5
        // would become a huge offset.
        EXPECT_EQ(page.m_offsets.back(), static_cast<size_t>(std::max(0, row - 5))) << row;
    }
}

// A page of one fetched resource: its sections come from the page.
class ShowPage : public VRTableSingleControllerHelper {
public:
    // ShowService is declared further down, which is fine inside a member function's body, where
    // the whole class is known.
    const ClassInfo* getService() override { return &ShowService::staticClass(); }
    std::string getNoDataFoundMessage() override { return "Gone"; }
    Sections tableSectionDescriptionsForResource(Object* resource) override
    {
        Ref<Object> kept(resource);
        Ref<VRPaginatedSeries> rows = VRPaginatedSeries::paginatedSeries();
        // Each entry names its own cell controller, so one resource can fill two different rows:
        // "TestLead" at row 0 and "TestRow" at row 1.
        rows->addObject(VRTableSectionCellDescription::cellController("TestLead", kept));
        rows->addObject(VRTableSectionCellDescription::cellController("TestRow", kept));
        return {VRTableSectionDescription::sectionWithTitle("About", rows)};
    }
    // A service whose show request the test answers.
    class ShowService final : public VRService {
        PLATFORM_OBJECT_CLASS()
    public:
        static void show(const std::string& id, const VRDelegate& onSuccess, const VRDelegate&)
        {
            ids.push_back(id);
            pending = onSuccess;
        }
        // Static, because show() has no page or service object to write to. The values outlive a
        // test, so the test clears ids before showing its page and resets pending when it is done.
        static inline std::vector<std::string> ids;
        static inline VRDelegate pending;
    };
};

const ClassInfo& ShowPage::ShowService::staticClass()
{
    return defineClassOnce<ShowService, VRService>("TestShowService", [](ClassInfo& cls) {
        // Makes show() the request a page reaches through getService(), with the resource id as
        // its first argument.
        VRService::addShowRequest(cls, &ShowService::show);
    });
}

TEST_F(SequencePagesTest, ASingleResourcePageAsksForItsIdAndShowsTheSectionsItDescribes)
{
    auto page = makeRef<ShowPage>();
    Ref<String> id = String::make("77");
    // The id must be set before the page is shown, since showing it sends the request at once.
    page->perform("setResourceId:", id.get());
    ShowPage::ShowService::ids.clear();
    show(*page);
    EXPECT_THAT(ShowPage::ShowService::ids, ElementsAre("77"));
    Ref<SampleItem> item = makeItem(77);
    // Even a single resource is delivered inside a series; the page hands the object in it to
    // tableSectionDescriptionsForResource().
    ShowPage::ShowService::pending.invoke(VRPaginatedSeries::paginatedSeriesWithObject(item).get());
    run(0.2);
    TableView& shown = *page->tableView();
    ASSERT_EQ(shown.numberOfRowsInSection(0), 2);
    EXPECT_EQ(&shown.cellForRow({0, 0})->classInfo(), &TestLeadCell::staticClass());
    EXPECT_EQ(&shown.cellForRow({0, 1})->classInfo(), &TestRowCell::staticClass());
    EXPECT_EQ(idOfCell(shown.cellForRow({0, 1})), 77);
    EXPECT_EQ(page->emptyTableController(), nullptr);

    page->reloadDataFromServer();
    // A series without an object means the resource was not found: the sections go and the empty
    // page takes over with the text of getNoDataFoundMessage().
    ShowPage::ShowService::pending.invoke(VRPaginatedSeries::paginatedSeries().get());
    EXPECT_FALSE(page->hasSections());
    ASSERT_NE(page->emptyTableController(), nullptr);
    EXPECT_EQ(page->emptyTableController()->perform("message")->description(), "Gone");
    // Drops the delegate held in the static, which would otherwise stay until the program ends.
    ShowPage::ShowService::pending = VRDelegate();
}

// A menu page: two static rows.
class MenuPage : public VRTableStaticControllerHelper {
public:
    int m_nBuilt = 0;
    Sections buildTableSectionDescriptions() override
    {
        ++m_nBuilt;
        // The rows are ready-made cells and not resources, so no class has to be mapped to a cell
        // controller.
        return {VRTableSectionDescription::sectionWithTitle(
            "Menu", VRPaginatedSeries::Objects{TableViewCell::make(TableViewCellStyle::Default, ""),
                                               TableViewCell::make(TableViewCellStyle::Default, "")})};
    }
};

TEST_F(SequencePagesTest, AStaticPageIsBuiltOnceAndNeverAsksForData)
{
    AssertionRecorder asserts;
    auto menu = makeRef<MenuPage>();
    show(*menu);
    auto other = makeRef<VRViewController>();
    // Covering the menu and coming back makes it appear a second time, the moment at which it
    // could wrongly be built again.
    m_pNav->pushViewController(other.get(), false);
    run(0.2);
    m_pNav->popViewControllerAnimated(false);
    run(0.2);
    EXPECT_EQ(menu->m_nBuilt, 1);
    EXPECT_EQ(menu->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(menu->getResourceFromSection({}, 0), nullptr);
    // The streamed text is worked out only when the check fails, and then the list is not empty,
    // so front() is valid.
    EXPECT_TRUE(asserts.m_messages.empty()) << "no request was made: " << asserts.m_messages.front();
}

TEST_F(SequencePagesTest, HooksAListPageForgotAreReportedWithTheirNames)
{
    AssertionRecorder asserts;
    auto bare = makeRef<VRTableSequenceControllerHelper>();
    // The bare helpers are used without a subclass, so each call below ends in the base version of
    // a hook, which reports itself. The order of the calls is the order of the messages expected
    // further down.
    bare->doIndexActionWithPage(2, VRDelegate(), VRDelegate());
    // Besides the report the caller still gets a usable result, here an empty name and below an
    // empty list of sections.
    EXPECT_EQ(bare->getCellControllerNameForStreamingCells(), "");
    bare->doIndexActionWithOffset(5, VRDelegate(), VRDelegate());
    bare->view();  // fills the resource map
    auto single = makeRef<VRTableSingleControllerHelper>();
    EXPECT_TRUE(single->tableSectionDescriptionsForResource(nullptr).empty());
    auto menu = makeRef<VRTableStaticControllerHelper>();
    // Loading the view is enough to ask for the sections, so no window is needed.
    menu->view();
    EXPECT_THAT(asserts.m_messages,
                ElementsAre(HasSubstr("'doIndexActionWithPage:onSuccess:onFailure:'"),
                            HasSubstr("'getCellControllerNameForStreamingCells'"),
                            HasSubstr("'doIndexActionWithOffset:onSuccess:onFailure:'"), HasSubstr("'populateResourceMap:'"),
                            HasSubstr("'tableSectionDescriptionsForResource:'"),
                            HasSubstr("'buildTableSectionDescriptions'")));
    EXPECT_THAT(asserts.m_messages.front(), HasSubstr("Controller 'VRTableSequenceControllerHelper' forgot to override"));
    // The hooks that may be left out have quiet defaults: paging on, no header resource and so an
    // index of -1, and no plain headers.
    EXPECT_TRUE(bare->allowPagination());
    EXPECT_FALSE(bare->usesHeaderResource());
    EXPECT_EQ(bare->getHeaderResourceSectionIndex(), -1);
    EXPECT_FALSE(bare->usePlainTableSectionHeaders());
}

TEST_F(SequencePagesTest, AServiceWithoutTheIndexRequestIsLoggedNotSent)
{
    // FedPage would only write the request down. Calling the sequence helper's version past it
    // makes the helper look up the index request on the service, and VRService itself has none.
    class NoIndexPage : public FedPage {
    public:
        const ClassInfo* getService() override { return &VRService::staticClass(); }
        void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override
        {
            VRTableSequenceControllerHelper::doIndexActionOnSuccess(onSuccess, onFailure);
        }
    };
    auto page = makeRef<NoIndexPage>();
    // This report goes to stderr and not through the assertions, so an AssertionRecorder would not
    // see it. Capturing starts just before show(), which sends the request.
    testing::internal::CaptureStderr();
    show(*page);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("Controller 'VRService' forgot to override 'getIndexOnSuccess:onFailure:'"));
}

// What the player sees: a leading row, five items on alternating backgrounds and the load-more
// row, drawn headless; the picture is kept in the build folder.
TEST_F(SequencePagesTest, AScreenshotOfAListWithItsLoadMoreRow)
{
    HeadlessScreen screen;
    // Where no headless screen can be set up, the test is skipped with the reason and does not
    // count as failed.
    if (!screen.isReady())
        GTEST_SKIP() << screen.error();
    m_pPage->m_sLeading = "TestLead";
    Ref<VRPaginatedSeries> result = itemSeries(descending(60, 5));
    result->setHeader(pageHeader(0, 1, 12, 5, 60));
    loaded(result);
    run(0.5);
    TableView& shown = table();
    // One leading row, five items and the load-more row: the items are rows 1 to 5 and the
    // load-more row is row 6.
    ASSERT_EQ(shown.numberOfRowsInSection(0), 7);
    const gl::Picture picture = screen.draw(*m_pWindow, 0, 0, 0);
    const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "dashboard";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(gl::writePng(picture, (dir / "table-sequence.png").string(), &error)) << error;

    // Row middles in window coordinates, at the left edge where no text is.
    auto middleOf = [&](int row) {
        const Rect r = shown.convertRectTo(shown.rectForRow({0, row}), nullptr);
        return Point{r.minX() + 4, r.midY()};
    };
    // Window points are used directly as picture pixels; the fraction is cut off.
    auto pixel = [&](Point p) { return picture.at(static_cast<int>(p.x), static_cast<int>(p.y)); };
    const uint8_t* loadMore = pixel(middleOf(6));
    EXPECT_TRUE(isNear(loadMore, 24, 81, 80, 3)) << "the load-more band: " << describePixel(loadMore);
    const uint8_t* even = pixel(middleOf(1));
    const uint8_t* odd = pixel(middleOf(2));
    const uint8_t* evenAgain = pixel(middleOf(3));
    // Neighbouring item rows must differ and rows two apart must match, which shows the change of
    // backgrounds without fixing either colour.
    EXPECT_FALSE(isNear(even, odd[0], odd[1], odd[2], 2)) << describePixel(even) << " vs " << describePixel(odd);
    EXPECT_TRUE(isNear(even, evenAgain[0], evenAgain[1], evenAgain[2], 2));
    const uint8_t* lead = pixel(middleOf(0));
    EXPECT_FALSE(isNear(lead, even[0], even[1], even[2], 2)) << "the leading row's own picture";
    auto* cell = dynamic_cast<VRTableSequenceControllerLoadMoreCell*>(shown.cellForRow({0, 6}));
    ASSERT_NE(cell, nullptr);
    // 55 items are left, but a page holds 5, so 5 are offered.
    EXPECT_EQ(cell->mainLabel()->text(), "Load 5 More");
    EXPECT_EQ(cell->countLabel()->text(), "Showing 5 of 60");
}

// The empty page under a list that loaded nothing: its message in light green over what lies
// behind the clear table.
TEST_F(SequencePagesTest, AScreenshotOfTheEmptyDataPage)
{
    HeadlessScreen screen;
    if (!screen.isReady())
        GTEST_SKIP() << screen.error();
    // A result without objects makes the helper put up its empty page instead of rows.
    loaded(VRPaginatedSeries::paginatedSeries());
    ASSERT_NE(m_pPage->emptyTableController(), nullptr);
    const gl::Picture picture = screen.draw(*m_pWindow, 26, 41, 51);
    const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "dashboard";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(gl::writePng(picture, (dir / "table-empty.png").string(), &error)) << error;
    auto* label = dynamic_cast<Label*>(m_pPage->emptyTableController()->view()->viewWithTag(1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "No items");
    const Rect area = label->convertRectTo(label->bounds(), nullptr);
    int lit = 0;
    // Counts the pixels in the label's area whose green value is above 180. A minimum count shows
    // that text was drawn without depending on the exact shape of its letters.
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y)
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x)
            lit += picture.at(x, y)[1] > 180 ? 1 : 0;
    EXPECT_GT(lit, 40) << "the message is drawn";
    // The table and the page are clear: what lies behind them (the navigation's patterned
    // background) shows, not a white table.
    const uint8_t* behind = picture.at(5, static_cast<int>(area.maxY()) + 40);
    // The brightest of the three channels must stay under 160; a white table would give 255.
    EXPECT_LT(std::max({behind[0], behind[1], behind[2]}), 160) << describePixel(behind);
}

} // namespace
