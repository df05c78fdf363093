// Table views on a fake clock: reuse keeps only the cells on screen plus a small pool and never
// shows stale rows, plain headers stay pinned, the index strip jumps to its section, batched
// inserts and deletes keep index paths and heights, swipe-to-delete commits once, selection and
// editing mode, cells of each style.
#include "clock/Clock.h"
#include "gl/Surface.h"
#include "ui/Animation.h"
#include "ui/Assertion.h"
#include "ui/Compositor.h"
#include "ui/TableView.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

// The text "section.row", so {3, 7} gives "3.7". The sources below put it in their cells and logs,
// and the checks build it again from the index path, so a cell still holding another row's text
// fails the comparison.
std::string label(IndexPath ip)
{
    return std::to_string(ip.section) + "." + std::to_string(ip.row);
}

// 1,000 rows in 26 sections titled A to Z, with the index strip.
struct Alphabet : TableViewDataSource, TableViewDelegate {
    // Counts the cells created because the table had none to hand back. It never goes down, so
    // unlike cellsHeld() it bounds the creations over a whole test.
    int nMade = 0;
    std::vector<IndexPath> selected;
    int numberOfSections(TableView&) override { return 26; }
    // Sections 0 to 11 have 39 rows and the other 14 have 38: 468 + 532 = 1,000. The last row of
    // all is therefore {25, 37}.
    int numberOfRowsInSection(TableView&, int s) override { return s < 12 ? 39 : 38; }
    // Both labels are set on every call, not just on new cells: a dequeued cell still belongs to
    // the row it showed before, and a label left alone here could show that row's text.
    Ref<TableViewCell> cellForRow(TableView& table, IndexPath ip) override
    {
        Ref<TableViewCell> cell = table.dequeueReusableCell("row");
        if (!cell) {
            cell = TableViewCell::make(TableViewCellStyle::Subtitle, "row");
            ++nMade;
        }
        cell->textLabel().setText(label(ip));
        cell->detailTextLabel()->setText("detail " + label(ip));
        return cell;
    }
    std::string titleForHeaderInSection(TableView&, int s) override { return std::string(1, static_cast<char>('A' + s)); }
    std::vector<std::string> sectionIndexTitles(TableView&) override
    {
        std::vector<std::string> titles;
        for (char c = 'A'; c <= 'Z'; ++c)
            titles.emplace_back(1, c);
        return titles;
    }
    void didSelectRow(TableView&, IndexPath ip) override { selected.push_back(ip); }
};

// Puts a 320 by 480 table at the window's origin, so while the offset is zero a point in the
// content is the same point on the window. Several tests rely on this when they tap at
// rectForRow() positions directly. Time passes only when a test moves m_clock.
class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUiClock(&m_clock);
        m_pWindow->addSubview(m_pTable.get());
    }
    // Ten seconds pass in one step so that the animations a test started are over at this update.
    // The animator is shared, not the fixture's, and anything still running would otherwise meet
    // the next test with another clock.
    void TearDown() override
    {
        m_clock.advanceMillis(10'000);
        Animator::shared().update();
        setUiClock(nullptr);
    }
    // The reload comes last because it has to read the counts from the new source and the heights
    // from the new delegate. A second call in the same test swaps both.
    void load(TableViewDataSource* source, TableViewDelegate* delegate)
    {
        m_pTable->setDataSource(source);
        m_pTable->setDelegate(delegate);
        m_pTable->reloadData();
    }
    // Every cell shown sits at its row's rectangle and shows its own index path.
    void expectCellsShowTheirRows(const char* where)
    {
        // Works for sources whose text is label(), such as Alphabet. Frames and row rectangles are
        // both in content coordinates, so the comparison holds at any offset. The ASSERT leaves
        // just this helper; the calling test goes on.
        for (IndexPath ip : m_pTable->indexPathsForVisibleRows()) {
            TableViewCell* cell = m_pTable->cellForRow(ip);
            ASSERT_NE(cell, nullptr) << where;
            EXPECT_EQ(cell->textLabel().text(), label(ip)) << where;
            EXPECT_EQ(cell->frame().minY(), m_pTable->rectForRow(ip).minY()) << where;
            EXPECT_EQ(cell->superview(), m_pTable.get()) << where;
        }
    }
    // Plays whole frames at 30 a second: 0.5 gives 15 frames of 33,333 microseconds, 499,995 in
    // all, a hair under half a second. The clock moves first, since the animator and the table
    // both work from the time it shows.
    void run(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
            m_clock.advanceMicros(33'333);
            Animator::shared().update();
            m_pTable->advance();
        }
    }
    void tap(Point p)
    {
        m_pWindow->touchDown(p);
        m_clock.advanceMillis(50);
        m_pWindow->touchUp(p);
    }
    // Six even moves over 96 ms at a constant y, so the movement is purely sideways. With dx = -80
    // each move is about 13 points to the left.
    void swipe(Point from, double dx)
    {
        m_pWindow->touchDown(from);
        for (int i = 1; i <= 6; ++i) {
            m_clock.advanceMillis(16);
            m_pWindow->touchMove({from.x + dx * i / 6, from.y});
        }
        m_pWindow->touchUp({from.x + dx, from.y});
    }
    FakeClock m_clock{1'000'000};
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<TableView> m_pTable = TableView::make({0, 0, 320, 480}, TableViewStyle::Plain);
};

TEST_F(TableViewTest, ScrollingEndToEndHoldsOnlyTheRowsOnScreenPlusTwoAndNoStaleRows)
{
    Alphabet rows;
    load(&rows, &rows);
    // At most ceil(480 / 44) + 1 rows show at once.
    const size_t fit = static_cast<size_t>(std::ceil(480.0 / 44.0)) + 1;
    // At 44 points a row the 1,000 rows alone take 44,000 points, so even without headers the
    // largest offset is 43,520. A smaller value would mean that rows are missing from the layout.
    const double end = m_pTable->maximumOffset().y;
    ASSERT_GT(end, 40'000.0);
    // A step of 37 against rows of 44 keeps changing where the top edge cuts a row, so cells enter
    // and leave at many different alignments. Being shorter than a row, it also passes over none
    // of them.
    for (double y = 0; y <= end; y += 37) {
        m_pTable->setContentOffset({0, y});
        ASSERT_LE(m_pTable->cellsHeld(), fit + 2) << "at " << y;
        expectCellsShowTheirRows("stepping");
    }
    // Far jumps both ways reuse the same cells.
    for (double y : {end, 0.0, end / 2, end / 3, end})
        m_pTable->setContentOffset({0, y});
    // Checked after the last jump, which lands on the end of the table again. Jumps this long
    // leave no row in common between two stops, so every cell on screen had to be given a new row.
    expectCellsShowTheirRows("jumping");
    EXPECT_LE(m_pTable->cellsHeld(), fit + 2);
    // The limit is 11 + 1 + 2 = 14 cells for the whole walk and all jumps together. A table that
    // dropped cells and made new ones could pass the cellsHeld() check but not this one.
    EXPECT_LE(static_cast<size_t>(rows.nMade), fit + 2);
    // The rows shown cover the screen without gaps.
    const std::vector<IndexPath> shown = m_pTable->indexPathsForVisibleRows();
    ASSERT_FALSE(shown.empty());
    // The offset is the maximum here, so the last row shown has to be the last of section Z, which
    // has 38 rows.
    EXPECT_EQ(shown.back(), (IndexPath{25, 37}));
    // A flick scrolls through the middle and every row it stops on is right.
    m_pTable->setContentOffset({0, 0});
    m_pWindow->touchDown({160, 400});
    // 40 points every 2 ms is 20,000 points a second. The finger itself covers 200 points.
    for (int i = 1; i <= 5; ++i) {
        m_clock.advanceMillis(2);
        m_pWindow->touchMove({160, 400.0 - 40 * i});
    }
    m_pWindow->touchUp({160, 200});
    EXPECT_TRUE(m_pTable->isDecelerating());
    // The 300 frames, about ten seconds, end the loop even if the table never comes to rest. The
    // cell limit is checked at each frame because a fast flick swaps many rows at once.
    for (int frame = 0; frame < 300 && m_pTable->isMoving(); ++frame) {
        m_clock.advanceMicros(33'333);
        m_pTable->advance();
        ASSERT_LE(m_pTable->cellsHeld(), fit + 2);
    }
    // The drag accounts for 200 points at most, so passing 1,000 shows that the deceleration
    // carried the table on.
    EXPECT_GT(m_pTable->contentOffset().y, 1000.0);
    expectCellsShowTheirRows("after a flick");
    EXPECT_TRUE(rows.selected.empty());  // a flick selects nothing
}

TEST_F(TableViewTest, PlainHeadersStayPinnedUntilTheNextSectionPushesThem)
{
    Alphabet rows;
    load(&rows, &rows);
    const Rect section = m_pTable->rectForSection(3);
    // In the middle of section D its header sits at the top of the screen.
    m_pTable->setContentOffset({0, section.minY() + 300});
    View* header = m_pTable->headerViewForSection(3);
    ASSERT_NE(header, nullptr);
    // In content coordinates a pinned header has to move along with the offset; its frame equals
    // the offset exactly while it sticks to the top.
    EXPECT_EQ(header->frame().minY(), section.minY() + 300);
    EXPECT_EQ(header->frame().size.height, TableView::PLAIN_HEADER_HEIGHT);
    // Drawn above the rows under it.
    const auto& subviews = m_pTable->subviews();
    // Later subviews are drawn above earlier ones, so a larger position means nearer to the
    // viewer. It returns iterators into the one subviews list, which is what makes comparing them
    // with > meaningful.
    const auto position = [&](View* v) { return std::find_if(subviews.begin(), subviews.end(), [v](const Ref<View>& s) { return s.get() == v; }); };
    // Five points below the top of the screen, so this row lies beneath the pinned header and the
    // two really overlap.
    const IndexPath under = *m_pTable->indexPathForRowAtPoint({10, section.minY() + 305});
    EXPECT_GT(position(header), position(m_pTable->cellForRow(under)));
    // Near the end, the next header pushes it up: it ends where its section ends.
    m_pTable->setContentOffset({0, section.maxY() - 10});
    // Ten points of section D are left on screen. The bottom edge is now the one that is fixed, at
    // the section's end, and the following header starts right there, at its own natural place.
    header = m_pTable->headerViewForSection(3);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame().maxY(), section.maxY());
    EXPECT_EQ(m_pTable->headerViewForSection(4)->frame().minY(), section.maxY());
}

TEST_F(TableViewTest, TheIndexStripJumpsToTheSectionUnderTheFinger)
{
    Alphabet rows;
    load(&rows, &rows);
    View* strip = m_pTable->sectionIndexView();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->frame().size.width, TableView::INDEX_WIDTH);
    // Cells leave the strip's column free.
    EXPECT_EQ(m_pTable->visibleCells().front()->frame().size.width, 320 - TableView::INDEX_WIDTH);
    // The order goes forward, back to the start, to the end and to the middle, so a jump is tried
    // in both directions and from both ends.
    for (int index : {7, 0, 25, 12}) {
        // The strip centres 26 titles of 16 points.
        const double y = std::floor((480 - 26 * 16) / 2.0) + 16 * index + 8;
        // For index 7 the titles start at (480 - 416) / 2 = 32, so y = 32 + 112 + 8 = 152, the
        // middle of the title H. The point is converted again for each tap because the strip's
        // frame moves with the offset.
        const Point at = strip->convertPointTo({10, y}, nullptr);
        m_pWindow->touchDown(at);
        m_pWindow->touchUp(at);
        // No section can be brought higher than the maximum offset allows. Z, with 38 rows of 44
        // points, is taller than the screen, so here even the last section reaches the top.
        const double top = std::min(m_pTable->rectForSection(index).minY(), m_pTable->maximumOffset().y);
        EXPECT_EQ(m_pTable->contentOffset().y, top) << index;
        const std::vector<IndexPath> shown = m_pTable->indexPathsForVisibleRows();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front().section, index) << index;
        // The strip stays on screen.
        EXPECT_EQ(strip->frame().minY(), m_pTable->contentOffset().y) << index;
    }
    // A drag along the strip moves through the sections, not the table.
    Point at = strip->convertPointTo({10, 40}, nullptr);
    // The touch goes down at 40 on the strip, where (40 - 32) / 16 is 0.5, in the title A, and
    // then moves down by 300 points in ten steps.
    m_pWindow->touchDown(at);
    for (int i = 1; i <= 10; ++i)
        m_pWindow->touchMove({at.x, at.y + 30.0 * i});
    EXPECT_FALSE(m_pTable->isDragging());
    // Read while the finger is still down: the jumps have to follow the moves and not wait for the
    // lift.
    const int reached = m_pTable->indexPathsForVisibleRows().front().section;
    m_pWindow->touchUp({at.x, at.y + 300});
    // The finger ends at 340, and (340 - 32) / 16 = 19.25, which rounds down to 19, the section T.
    EXPECT_EQ(reached, static_cast<int>(std::floor((40 + 300 - std::floor((480 - 26 * 16) / 2.0)) / 16)));
}

// A small table whose rows have their own heights, changed in batches.
struct Items : TableViewDataSource, TableViewDelegate {
    struct Item {
        std::string name;
        double height;
    };
    std::vector<std::vector<Item>> sections;
    std::vector<IndexPath> commits;
    bool bDeleteOnCommit = true;
    int numberOfSections(TableView&) override { return static_cast<int>(sections.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return static_cast<int>(sections[static_cast<size_t>(s)].size()); }
    const Item& at(IndexPath ip) const { return sections[static_cast<size_t>(ip.section)][static_cast<size_t>(ip.row)]; }
    Ref<TableViewCell> cellForRow(TableView& table, IndexPath ip) override
    {
        Ref<TableViewCell> cell = table.dequeueReusableCell("item");
        if (!cell)
            cell = TableViewCell::make(TableViewCellStyle::Default, "item");
        cell->textLabel().setText(at(ip).name);
        return cell;
    }
    double heightForRow(TableView&, IndexPath ip) override { return at(ip).height; }
    // The row leaves the data before the table hears of it, since deleteRows() compares its own
    // count with the source's. With eight rows and a commit for {0, 2}, the source already answers
    // seven when the table asks.
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle style, IndexPath ip) override
    {
        ASSERT_EQ(style, TableViewCellEditingStyle::Delete);
        commits.push_back(ip);
        if (!bDeleteOnCommit)
            return;
        auto& rows = sections[static_cast<size_t>(ip.section)];
        rows.erase(rows.begin() + ip.row);
        table.deleteRows({ip}, TableViewRowAnimation::Fade);
    }
    static std::vector<Item> make(const std::string& prefix, int n)
    {
        std::vector<Item> items;
        // The heights run 30, 37, 44, 51 and start over, so neighbouring rows differ and a row
        // laid out with its neighbour's height is noticed. Rows four apart share a height; their
        // names tell them apart.
        for (int i = 0; i < n; ++i)
            items.push_back({prefix + std::to_string(i), 30.0 + 7 * ((i * 5) % 4)});
        return items;
    }
};

// Rows lie end to end with the data's heights, and each shown cell shows its row's item.
void expectRowsMatch(TableView& table, const Items& items)
{
    // Fits tables without headers, footers or an index strip, because y advances by row heights
    // alone and cells are expected 320 wide. The counts are asserted first: a table with more rows
    // than the data would make items.at() read past the end.
    ASSERT_EQ(table.numberOfSections(), static_cast<int>(items.sections.size()));
    double y = 0;
    for (int s = 0; s < table.numberOfSections(); ++s) {
        ASSERT_EQ(table.numberOfRowsInSection(s), static_cast<int>(items.sections[static_cast<size_t>(s)].size())) << s;
        for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
            const Rect row = table.rectForRow({s, r});
            EXPECT_EQ(row.minY(), y) << s << "." << r;
            EXPECT_EQ(row.size.height, items.at({s, r}).height) << s << "." << r;
            // Goes on from the rectangle the table gave, so one misplaced row is reported once and
            // does not make all the rows after it fail.
            y = row.maxY();
            // Rows off the screen have no cell and are checked by rectangle alone.
            if (TableViewCell* cell = table.cellForRow({s, r})) {
                EXPECT_EQ(cell->textLabel().text(), items.at({s, r}).name) << s << "." << r;
                EXPECT_EQ(table.indexPathForCell(*cell), (IndexPath{s, r}));
                EXPECT_EQ(cell->frame(), (Rect{0, row.minY(), 320, row.size.height}));
            }
        }
    }
    EXPECT_EQ(table.contentSize().height, y);
}

TEST_F(TableViewTest, InsertsAndDeletesInOneBatchKeepIndexPathsAndHeights)
{
    Items items;
    items.sections = {Items::make("a", 6), Items::make("b", 4), Items::make("c", 5)};
    load(&items, &items);
    // Section a takes 229 points and b 162, so c3 starts at 229 + 162 + 111 = 502, below the 480
    // points of the screen. The selection has to be carried over by its index path, as no shown
    // cell holds it.
    m_pTable->selectRow({2, 3}, false, TableViewScrollPosition::None);
    expectRowsMatch(*m_pTable, items);

    // Old paths for the deletions, new ones for the insertions.
    m_pTable->beginUpdates();
    auto& a = items.sections[0];
    // The higher index is erased first; erasing 1 first would shift a3 to 2. This leaves a0, a2,
    // a4, a5, and the two insertions below make it new0, a0, a2, a4, new4, a5.
    a.erase(a.begin() + 3);
    a.erase(a.begin() + 1);
    m_pTable->deleteRows({{0, 1}, {0, 3}}, TableViewRowAnimation::Fade);
    a.insert(a.begin(), {"new0", 61});
    a.insert(a.begin() + 4, {"new4", 23});
    // After the batch, section a is number 1 (z comes in before it).
    m_pTable->insertRows({{1, 0}, {1, 4}}, TableViewRowAnimation::Right);
    items.sections.erase(items.sections.begin() + 1);
    // Section b is deleted under its old number, 1, although the insertions just above already use
    // 1 for section a. Deletions and insertions in a batch count in different numberings.
    m_pTable->deleteSections({1}, TableViewRowAnimation::Fade);
    items.sections.insert(items.sections.begin(), Items::make("z", 2));
    m_pTable->insertSections({0}, TableViewRowAnimation::Fade);
    // Here the whole batch is compared with the data, so the source may disagree with the table up
    // to this call but not after it. Section a must come out at 6 - 2 + 2 = 6 rows.
    m_pTable->endUpdates();

    // The layout must be right at once, while the cells may still be fading or sliding; the same
    // check after run() shows that the animations left the frames where they belong.
    expectRowsMatch(*m_pTable, items);
    // The path reads the same as before because b went from in front of c and z came in: 2 - 1 + 1
    // = 2.
    EXPECT_EQ(m_pTable->indexPathForSelectedRow(), (IndexPath{2, 3}));  // c3 moved with its section
    run(0.5);
    expectRowsMatch(*m_pTable, items);
    for (TableViewCell* cell : m_pTable->visibleCells())
        EXPECT_EQ(cell->alpha(), 1.0);
    // No cell of a deleted row is left in the table.
    size_t cellsInTable = 0;
    // Cells of deleted rows may stay as subviews while they fade, so the count is taken after
    // run(). Pooled cells must be out of the table as well for the two numbers to agree.
    for (const Ref<View>& v : m_pTable->subviews())
        cellsInTable += dynamic_cast<TableViewCell*>(v.get()) != nullptr;
    EXPECT_EQ(cellsInTable, m_pTable->visibleCells().size());

    // A batch the data source does not agree with is reported, and the table reloads.
    std::vector<std::string> reports;
    auto previous = AssertionHandler::install([&](const char*, int, const std::string& m) { reports.push_back(m); });
    // The data is left alone on purpose: section z still has two rows, while the deletion calls
    // for 2 - 1 = 1.
    m_pTable->deleteRows({{0, 0}}, TableViewRowAnimation::None);
    // Put back right away, before anything is checked, because the handler above writes to a local
    // of this test.
    AssertionHandler::install(previous);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Invalid table update"), std::string::npos) << reports[0];
    expectRowsMatch(*m_pTable, items);
}

TEST_F(TableViewTest, ASwipeToDeleteCommitsOnce)
{
    Items items;
    items.sections = {Items::make("a", 8)};
    load(&items, &items);
    const Point row2{160, m_pTable->rectForRow({0, 2}).midY()};
    // The finger goes from x = 250 to 170 within row 2, which spans 67 to 111.
    swipe({250, row2.y}, -80);
    ASSERT_EQ(m_pTable->rowShowingDeleteConfirmation(), (IndexPath{0, 2}));
    EXPECT_FALSE(m_pTable->isDragging());
    EXPECT_FALSE(m_pTable->indexPathForSelectedRow());
    Button* button = m_pTable->cellForRow({0, 2})->deleteButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleForState(StateNormal), "Delete");
    // Worked out while the button exists. The later taps reuse the point after the button has gone
    // with its row.
    const Point onButton = button->convertPointTo({5, 5}, nullptr);
    tap(onButton);
    ASSERT_EQ(items.commits, (std::vector<IndexPath>{{0, 2}}));
    EXPECT_FALSE(m_pTable->rowShowingDeleteConfirmation());
    tap(onButton);  // the button went with its row
    run(0.5);
    // This tap and the one before run() may land on a3, which moved up into the gap, and select
    // it. That is allowed here and undone before the next part; what must not grow is the number
    // of commits.
    tap(onButton);
    EXPECT_EQ(items.commits.size(), 1u);
    expectRowsMatch(*m_pTable, items);

    // A swipe then a tap elsewhere hides the button, selects nothing and commits nothing.
    if (auto selected = m_pTable->indexPathForSelectedRow())
        m_pTable->deselectRow(*selected, false);
    // The same y now falls on a3, which has taken the place of row 2 and spans 67 to 118.
    swipe({250, row2.y}, -80);
    ASSERT_TRUE(m_pTable->rowShowingDeleteConfirmation());
    // The tap is used up by hiding the button, so row 5 must not become selected as well.
    tap({100, m_pTable->rectForRow({0, 5}).midY()});
    EXPECT_FALSE(m_pTable->rowShowingDeleteConfirmation());
    EXPECT_FALSE(m_pTable->indexPathForSelectedRow());
    EXPECT_EQ(items.commits.size(), 1u);
}

TEST_F(TableViewTest, EditingModeDeletesThroughTheMarkAndItsButton)
{
    Items items;
    items.sections = {Items::make("a", 4)};
    load(&items, &items);
    m_pTable->setEditing(true, false);
    TableViewCell* cell = m_pTable->cellForRow({0, 1});
    ASSERT_TRUE(cell->isEditing());
    EXPECT_EQ(cell->contentView().frame().minX(), TableViewCell::EDITING_INDENT);
    ASSERT_NE(cell->editingControl(), nullptr);
    // Deleting takes two taps in editing mode: the mark just brings up the button for its row, and
    // nothing is committed until that button is tapped.
    tap(cell->editingControl()->convertPointTo({16, 10}, nullptr));
    ASSERT_EQ(m_pTable->rowShowingDeleteConfirmation(), (IndexPath{0, 1}));
    tap(cell->deleteButton()->convertPointTo({5, 5}, nullptr));
    EXPECT_EQ(items.commits, (std::vector<IndexPath>{{0, 1}}));
    // Rows tapped while editing are not selected (unless allowed).
    tap({200, m_pTable->rectForRow({0, 0}).midY()});
    EXPECT_FALSE(m_pTable->indexPathForSelectedRow());
    m_pTable->setEditing(false, false);
    EXPECT_FALSE(m_pTable->cellForRow({0, 0})->isEditing());
}

struct Chooser : Items {
    std::vector<std::string> log;
    // The answer decides what gets selected: nothing means the tap is dropped and the old
    // selection stays, another path is selected in place of the tapped row. A tap on row 4
    // therefore ends in didSelectRow for {0, 0}.
    std::optional<IndexPath> willSelectRow(TableView&, IndexPath ip) override
    {
        log.push_back("will " + label(ip));
        if (ip.row == 3)
            return std::nullopt;           // refused
        if (ip.row == 4)
            return IndexPath{0, 0};        // redirected
        return ip;
    }
    void didSelectRow(TableView&, IndexPath ip) override { log.push_back("did " + label(ip)); }
    void didDeselectRow(TableView&, IndexPath ip) override { log.push_back("deselect " + label(ip)); }
};

TEST_F(TableViewTest, ATapSelectsThroughTheDelegateAndADragDoesNot)
{
    Chooser items;
    items.sections = {Items::make("a", 8)};
    load(&items, &items);
    // Takes the row's present rectangle and the present offset at each call, so the result is out
    // of date as soon as the table scrolls or reloads.
    auto rowPoint = [&](int r) { return m_pTable->convertPointTo({160, m_pTable->rectForRow({0, r}).midY()}, nullptr); };
    // Highlighted while the finger is down, selected when it lifts.
    m_pWindow->touchDown(rowPoint(1));
    EXPECT_TRUE(m_pTable->cellForRow({0, 1})->isHighlighted());
    m_pWindow->touchUp(rowPoint(1));
    EXPECT_FALSE(m_pTable->cellForRow({0, 1})->isHighlighted());
    EXPECT_TRUE(m_pTable->cellForRow({0, 1})->isSelected());
    tap(rowPoint(3));
    tap(rowPoint(4));
    EXPECT_EQ(m_pTable->indexPathForSelectedRow(), (IndexPath{0, 0}));
    EXPECT_FALSE(m_pTable->cellForRow({0, 1})->isSelected());
    EXPECT_TRUE(m_pTable->cellForRow({0, 0})->isSelected());
    // A drag that starts on a row scrolls (when there is room) and selects nothing.
    items.sections[0] = Items::make("a", 30);
    // Eight rows take 324 points and fit on the screen; thirty take 1,201 and leave 721 to scroll.
    // The reload is needed because the rows changed without a batch.
    m_pTable->reloadData();
    items.log.clear();
    // Kept in a variable because the drag scrolls the table, after which rowPoint(5) would be a
    // different point.
    const Point start = rowPoint(5);
    m_pWindow->touchDown(start);
    for (int i = 1; i <= 5; ++i)
        m_pWindow->touchMove({160, start.y - 20.0 * i});
    ASSERT_NE(m_pTable->cellForRow({0, 5}), nullptr);
    EXPECT_FALSE(m_pTable->cellForRow({0, 5})->isHighlighted());
    m_pWindow->touchUp({160, start.y - 100});
    // Read before advance() runs, so this is the finger's 100 points alone, with no deceleration
    // added.
    EXPECT_EQ(m_pTable->contentOffset().y, 100);
    EXPECT_EQ(items.log, std::vector<std::string>{});
    // The delegate's log of the taps above.
    m_pTable->setContentOffset({0, 0});
    Chooser again;
    again.sections = {Items::make("a", 8)};
    load(&again, &again);
    tap(rowPoint(1));
    tap(rowPoint(3));
    tap(rowPoint(4));
    // Row 3 leaves just its "will", as the refusal keeps row 1 selected. For row 4 the old row is
    // deselected before the new one is reported. No "deselect 0.0" comes first, so the reload must
    // have dropped the earlier selection.
    EXPECT_EQ(again.log, (std::vector<std::string>{"will 0.1", "did 0.1", "will 0.3", "will 0.4", "deselect 0.1", "did 0.0"}));
}

TEST_F(TableViewTest, ScrollingToARowPutsItWhereAsked)
{
    Alphabet rows;
    load(&rows, &rows);
    struct Case {
        IndexPath ip;
        TableViewScrollPosition position;
        double expected;  // offset, from the row's rectangle
    };
    const Rect r = m_pTable->rectForRow({10, 5});
    // Top leaves room for the pinned header, which would otherwise cover the row; Middle takes off
    // half of the 480 points on screen. The first row would come to zero by the same rule, and the
    // last one is held back by the maximum offset.
    const Case cases[] = {
        {{10, 5}, TableViewScrollPosition::Top, r.minY() - TableView::PLAIN_HEADER_HEIGHT},
        {{10, 5}, TableViewScrollPosition::Middle, r.midY() - 240},
        {{10, 5}, TableViewScrollPosition::Bottom, r.maxY() - 480},
        {{0, 0}, TableViewScrollPosition::Top, 0},
        {{25, 37}, TableViewScrollPosition::Top, m_pTable->maximumOffset().y},
    };
    for (const Case& c : cases) {
        m_pTable->scrollToRow(c.ip, c.position, false);
        EXPECT_EQ(m_pTable->contentOffset().y, c.expected) << label(c.ip) << " " << static_cast<int>(c.position);
        EXPECT_NE(m_pTable->cellForRow(c.ip), nullptr);
        expectCellsShowTheirRows("scrolled");
    }
    // Animated, it gets there on the clock.
    m_pTable->scrollToRow({3, 0}, TableViewScrollPosition::Top, true);
    // The animation has to finish within these 15 frames, as the offset is compared exactly
    // afterwards.
    run(0.5);
    EXPECT_EQ(m_pTable->contentOffset().y, m_pTable->rectForRow({3, 0}).minY() - TableView::PLAIN_HEADER_HEIGHT);
}

TEST_F(TableViewTest, GroupedSectionsInsetTheirCellsAndRoundTheEnds)
{
    Items items;
    items.sections = {Items::make("a", 3), Items::make("b", 1)};
    auto table = TableView::make({0, 0, 320, 480}, TableViewStyle::Grouped);
    m_pWindow->addSubview(table.get());
    table->setDataSource(&items);
    table->setDelegate(&items);
    table->reloadData();
    struct Case {
        IndexPath ip;
        GroupedPosition position;
    };
    // Three rows give a top, a middle and a bottom; a section with one row is both ends at once
    // and has a position of its own.
    for (const Case& c : {Case{{0, 0}, GroupedPosition::Top}, Case{{0, 1}, GroupedPosition::Middle},
                          Case{{0, 2}, GroupedPosition::Bottom}, Case{{1, 0}, GroupedPosition::Single}}) {
        TableViewCell* cell = table->cellForRow(c.ip);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->groupedPosition(), c.position) << label(c.ip);
        EXPECT_EQ(cell->frame().minX(), TableView::GROUPED_INSET);
        EXPECT_EQ(cell->frame().size.width, 320 - 2 * TableView::GROUPED_INSET);
    }
    // Untitled sections are set apart by the gap.
    EXPECT_EQ(table->rectForRow({0, 0}).minY(), TableView::GROUPED_GAP);
    EXPECT_EQ(table->rectForRow({1, 0}).minY(), table->rectForRow({0, 2}).maxY() + TableView::GROUPED_GAP);
    // Deleting the middle row makes the last one the bottom.
    items.sections[0].erase(items.sections[0].begin() + 2);
    // Row {0, 2} goes, so {0, 1}, found to be Middle above, is now the last of its section. Its
    // cell is already on screen and has to change its position without a reloadData().
    table->deleteRows({{0, 2}}, TableViewRowAnimation::None);
    EXPECT_EQ(table->cellForRow({0, 1})->groupedPosition(), GroupedPosition::Bottom);
}

struct Framed : Items {
    std::vector<std::string> taps;
    std::string titleForHeaderInSection(TableView&, int s) override { return s == 0 ? "First" : ""; }
    std::string titleForFooterInSection(TableView&, int s) override { return s == 1 ? "The end" : ""; }
    Ref<View> viewForHeaderInSection(TableView&, int s) override
    {
        // Made 10 by 10 on purpose unlike its place: the table has to stretch it to the full width
        // and to the height of 50 given below.
        return s == 1 ? View::make({0, 0, 10, 10}) : nullptr;
    }
    // The -1 leaves the height to the table, which gives the titled header of section 0 its plain
    // height.
    double heightForHeaderInSection(TableView&, int s) override { return s == 1 ? 50 : -1; }
    Ref<TableViewCell> cellForRow(TableView& table, IndexPath ip) override
    {
        Ref<TableViewCell> cell = Items::cellForRow(table, ip);
        cell->setAccessoryType(TableViewCellAccessory::DetailDisclosureButton);
        return cell;
    }
    void accessoryButtonTappedForRow(TableView&, IndexPath ip) override { taps.push_back(label(ip)); }
};

TEST_F(TableViewTest, HeaderAndFooterViewsTakeTheirPlacesAndTheDetailButtonReportsItsRow)
{
    Framed items;
    items.sections = {Items::make("a", 2), Items::make("b", 2)};
    auto banner = View::make({0, 0, 320, 60});
    auto closing = View::make({0, 0, 320, 30});
    // Both views keep their own heights, 60 and 30. With 67 points of rows in each section and the
    // custom header of 50, the content comes to 274 plus two plain header heights.
    m_pTable->setTableHeaderView(banner);
    m_pTable->setTableFooterView(closing);
    load(&items, &items);
    // Table header, titled header (plain height), rows, a custom header of 50, rows, a titled footer, table footer.
    EXPECT_EQ(banner->frame(), (Rect{0, 0, 320, 60}));
    EXPECT_EQ(m_pTable->rectForHeaderInSection(0), (Rect{0, 60, 320, TableView::PLAIN_HEADER_HEIGHT}));
    EXPECT_EQ(m_pTable->rectForRow({0, 0}).minY(), 60 + TableView::PLAIN_HEADER_HEIGHT);
    EXPECT_EQ(m_pTable->rectForHeaderInSection(1).size.height, 50);
    // Section 0 has no footer title, so nothing but the header of 50 lies between its last row and
    // the next section's first.
    EXPECT_EQ(m_pTable->rectForRow({1, 0}).minY(), m_pTable->rectForRow({0, 1}).maxY() + 50);
    EXPECT_EQ(m_pTable->rectForFooterInSection(1).minY(), m_pTable->rectForRow({1, 1}).maxY());
    EXPECT_EQ(m_pTable->rectForFooterInSection(1).size.height, TableView::PLAIN_HEADER_HEIGHT);
    EXPECT_EQ(closing->frame().minY(), m_pTable->rectForFooterInSection(1).maxY());
    EXPECT_EQ(m_pTable->contentSize().height, closing->frame().maxY());
    EXPECT_EQ(m_pTable->headerViewForSection(1)->frame(), (Rect{0, m_pTable->rectForHeaderInSection(1).minY(), 320, 50}));
    // The detail disclosure button is the delegate's, not a selection.
    TableViewCell* cell = m_pTable->cellForRow({1, 1});
    ASSERT_NE(cell, nullptr);
    // The button's frame is read below, so the cell's layout must have been done first.
    cell->layoutIfNeeded();
    View* button = nullptr;
    for (const Ref<View>& v : cell->subviews())
        if (dynamic_cast<Button*>(v.get()) != nullptr)
            button = v.get();
    ASSERT_NE(button, nullptr);
    EXPECT_GT(button->frame().minX(), 260);
    tap(button->convertPointTo({10, 10}, nullptr));
    EXPECT_EQ(items.taps, (std::vector<std::string>{"1.1"}));
    EXPECT_FALSE(m_pTable->indexPathForSelectedRow());
}

TEST(TableViewPixels, ReusedCellsDrawExactlyWhatFreshCellsDraw)
{
    std::string error;
    auto surface = gl::createHeadlessSurface(320, 480, gl::ColourFormat::Rgba8888, &error);
    ASSERT_TRUE(surface) << error;
    FakeClock clock{1'000'000};
    setUiClock(&clock);
    Compositor compositor;
    // Clears before drawing, so a picture holds nothing from the step before and two pictures can
    // be compared byte by byte.
    auto drawAt = [&](TableView& table, Window& window, double y) {
        table.setContentOffset({0, y});
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        compositor.draw(window);
        return surface->readFramebuffer();
    };
    // Scrolled there in steps, every step drawn: the cells shown went through reuse.
    Alphabet scrolled;
    auto window = makeRef<Window>();
    auto table = TableView::make({0, 0, 320, 480}, TableViewStyle::Plain);
    window->addSubview(table.get());
    table->setDataSource(&scrolled);
    table->reloadData();
    gl::Picture reused;
    // The steps are 0, 230 and so on up to 2,990. The picture kept is the one drawn after them at
    // 3,001, the offset at which the fresh table is drawn too.
    for (double y = 0; y <= 3001; y += 230)
        reused = drawAt(*table, *window, y);
    reused = drawAt(*table, *window, 3001);
    EXPECT_LE(scrolled.nMade, 14);
    // The same place in a table that never scrolled.
    Alphabet fresh;
    auto window2 = makeRef<Window>();
    auto table2 = TableView::make({0, 0, 320, 480}, TableViewStyle::Plain);
    window2->addSubview(table2.get());
    table2->setDataSource(&fresh);
    table2->reloadData();
    const gl::Picture first = drawAt(*table2, *window2, 3001);
    // Equal sizes are required first because the loop indexes both pictures by the length of one.
    ASSERT_EQ(reused.pixels.size(), first.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i)
        differing += reused.pixels[i] != first.pixels[i];
    EXPECT_EQ(differing, 0u);
    // And something was drawn: the rows' white and their dark text.
    size_t white = 0;
    size_t dark = 0;
    // Goes by whole pixels of four bytes. Two blank pictures would also be equal, so these counts
    // are what gives the comparison its meaning.
    for (size_t i = 0; i + 3 < first.pixels.size(); i += 4) {
        white += first.pixels[i] == 255 && first.pixels[i + 1] == 255 && first.pixels[i + 2] == 255;
        dark += first.pixels[i] < 60 && first.pixels[i + 1] < 60 && first.pixels[i + 2] < 60;
    }
    EXPECT_GT(white, 320u * 480 / 2);
    EXPECT_GT(dark, 1000u);
    setUiClock(nullptr);
}

TEST(TableViewCellTest, EachStyleLaysOutItsLabelsAndReuseClearsTheRowsState)
{
    struct Case {
        TableViewCellStyle style;
        bool bDetail;
    };
    for (const Case& c : {Case{TableViewCellStyle::Default, false}, Case{TableViewCellStyle::Value1, true},
                          Case{TableViewCellStyle::Value2, true}, Case{TableViewCellStyle::Subtitle, true}}) {
        // Adds the style's number to each failure in this round, since the checks are the same for
        // all four.
        SCOPED_TRACE(static_cast<int>(c.style));
        auto cell = TableViewCell::make(c.style, "id");
        cell->setFrame({0, 0, 320, 44});
        cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
        cell->textLabel().setText("Title");
        ASSERT_EQ(cell->detailTextLabel() != nullptr, c.bDetail);
        if (c.bDetail)
            cell->detailTextLabel()->setText("Detail");
        cell->layoutIfNeeded();
        const Rect content = cell->contentView().frame();
        EXPECT_LT(content.maxX(), 320 - 20);  // room for the accessory
        // The labels are placed inside the content view, so they are measured against its width
        // and not against its right edge in the cell.
        const Rect text = cell->textLabel().frame();
        EXPECT_GE(text.minX(), 0);
        EXPECT_LE(text.maxX(), content.size.width);
        EXPECT_GT(text.size.width, 0);
        if (c.bDetail) {
            const Rect detail = cell->detailTextLabel()->frame();
            EXPECT_LE(detail.maxX(), content.size.width);
            EXPECT_GT(detail.size.width, 0);
            // Subtitle stacks; the others set the two side by side.
            if (c.style == TableViewCellStyle::Subtitle)
                EXPECT_GE(detail.minY(), text.maxY());
            else
                EXPECT_GE(detail.minX(), text.maxX());
        }
        // A selected background of its own shows only while selected, under the content.
        auto selectedBackground = View::make({});
        cell->setSelectedBackgroundView(selectedBackground);
        EXPECT_EQ(selectedBackground->superview(), nullptr);
        cell->setSelected(true);
        EXPECT_EQ(selectedBackground->superview(), cell.get());
        EXPECT_EQ(selectedBackground->frame(), cell->bounds());
        // The first subview is drawn first, so being at the front of the list puts the background
        // beneath everything else in the cell.
        EXPECT_EQ(cell->subviews().front().get(), selectedBackground.get());
        EXPECT_TRUE(cell->textLabel().isHighlighted());
        // The cell stays selected here; the style alone takes the background and the highlighted
        // text away.
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        EXPECT_EQ(selectedBackground->superview(), nullptr);
        EXPECT_FALSE(cell->textLabel().isHighlighted());
        // Brings the selected look back and then piles up a delete button and a zero alpha, such
        // as a faded row could leave. Each of them has to be undone by the single
        // prepareForReuse() below, or the next row would start with it.
        cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
        cell->showDeleteConfirmation("Delete");
        cell->setAlpha(0.0);
        cell->prepareForReuse();
        EXPECT_FALSE(cell->isSelected());
        EXPECT_FALSE(cell->textLabel().isHighlighted());
        EXPECT_FALSE(cell->showsDeleteConfirmation());
        EXPECT_EQ(cell->alpha(), 1.0);
    }
}

} // namespace
} // namespace platform::ui
