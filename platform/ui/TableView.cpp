// A table view.
#include "ui/TableView.h"

#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/Assertion.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/Properties.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Shows the rows of a data source inside a scroll view, holding cells just for the rows that cross
// its bounds. One pass asks the data source and delegate for counts, titles and heights and keeps
// the resulting positions; layout then reads those positions to fetch cells, pin headers and place
// the index strip, and runs again on each bounds change. Cells that leave go to a pool by reuse
// identifier, from which the data source can take them back. Inserts and deletes are gathered in
// batches, checked against the data source's new counts, and carried over to the new index paths.
// Touches become a selection, a swipe to delete or a scroll.
const char* const TABLE_VIEW_STYLE_NAMES[2] = {"plain", "grouped"};

namespace {

// The strip of section index titles on the right; a touch or a drag on it jumps to a section.
class SectionIndexStrip : public View {
public:
    // The table may be null; the strip then draws its titles but a touch on it does nothing.
    explicit SectionIndexStrip(TableView* table = nullptr) : m_pTable(table)
    {
        setOpaque(false);
        setBackgroundColour(Colour::clear());
    }
    // The table passes the titles at each layout, so at each scroll step too; the comparison saves
    // a redraw when nothing has changed.
    void setTitles(const std::vector<std::string>& titles)
    {
        if (titles != m_titles) {
            m_titles = titles;
            setNeedsDisplay();
        }
    }
    bool drawsContent() const override { return true; }
    // Height of one title's slot: an even share of the strip, at most 16. In a strip 390 high, 26
    // titles get 15 each and 10 titles get 16. Counting at least one title keeps the division
    // valid for an empty list.
    double spacing() const
    {
        const double n = static_cast<double>(std::max<size_t>(1, m_titles.size()));
        return std::min(bounds().size.height / n, 16.0);
    }
    // The titles stand as one block centred in the strip: 10 slots of 16 in a height of 390 start
    // at (390 - 160) / 2 = 115.
    double top() const { return std::floor((bounds().size.height - spacing() * static_cast<double>(m_titles.size())) / 2); }
    // Gives the title under y, or -1 when there are none. Points above or below the block count as
    // the first or last title, so a drag past the ends stays on them. With the block at 115 and
    // slots of 16, y = 150 gives 35 / 16, so title 2.
    int indexAt(double y) const
    {
        if (m_titles.empty())
            return -1;
        const int i = static_cast<int>(std::floor((y - top()) / spacing()));
        return std::clamp(i, 0, static_cast<int>(m_titles.size()) - 1);
    }
    void drawRect(GraphicsContext& c, const Rect& r) override
    {
        // A slot of 16 gives floor(12.8) = 12, held to a font size of 11; a slot of 10 gives 8.
        // Below 6 the font shrinks no further.
        const double step = spacing();
        // Titles shrink to fit a short strip (the landscape interface).
        const Ref<Font> font = Font::boldSystemFont(std::clamp(std::floor(step * 0.8), 6.0, 11.0));
        c.setFillColour(Colour::grey(0.4));
        // Half of what the slot leaves over the line height goes above the text, which centres
        // each title in its slot, the same slots that indexAt measures.
        double y = top() + (step - font->lineHeight()) / 2;
        for (const std::string& title : m_titles) {
            c.drawText(title, {0, y, r.size.width, step}, *font, LineBreakMode::Clip, TextAlignment::Center, 1);
            y += step;
        }
    }
    void touchesBegan(const TouchList& touches) override { jump(*touches.front()); }
    void touchesMoved(const TouchList& touches) override { jump(*touches.front()); }
    // Forgetting the last title lets the next touch on that same title jump again.
    void touchesEnded(const TouchList&) override { m_nLast = -1; }
    void touchesCancelled(const TouchList&) override { m_nLast = -1; }

private:
    // Moves within one title are dropped, so the table is scrolled once for each title the finger
    // enters and not for each move.
    void jump(const Touch& touch)
    {
        const int index = indexAt(touch.locationInView(this).y);
        if (index >= 0 && index != m_nLast && m_pTable != nullptr) {
            m_nLast = index;
            m_pTable->selectSectionIndex(index);
        }
    }
    TableView* m_pTable;  // borrowed; the table holds this strip
    std::vector<std::string> m_titles;
    // Title last jumped to during the present touch, -1 between touches.
    int m_nLast = -1;
};

// A section header or footer made from its title.
Ref<View> titleView(const std::string& title, TableViewStyle style, bool bFooter)
{
    auto holder = makeRef<View>();
    auto label = makeRef<Label>();
    label->setText(title);
    label->setBackgroundColour(Colour::clear());
    label->setOpaque(false);
    label->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The plain background has an alpha of 0.92, so rows passing under a pinned header show
    // through faintly. The grouped style has no background of its own.
    if (style == TableViewStyle::Plain) {
        holder->setBackgroundColour(Colour::rgb255(144, 159, 170, 0.92));
        label->setFont(Font::boldSystemFont(bFooter ? 14 : 18));
        label->setTextColour(Colour::white());
        label->setShadowColour(Colour::grey(0.3, 0.6));
        label->setShadowOffset({0, 1});
    } else {
        holder->setBackgroundColour(Colour::clear());
        holder->setOpaque(false);
        label->setFont(bFooter ? Font::systemFont(15) : Font::boldSystemFont(17));
        label->setTextColour(Colour::rgb255(76, 86, 108));
        label->setShadowColour(Colour::white());
        label->setShadowOffset({0, 1});
        if (bFooter)
            label->setTextAlignment(TextAlignment::Center);
    }
    // placeHeaders finds the label by this tag, and sets its frame when it is the holder's one
    // subview. Change the tag or add a second subview here and the label is no longer placed.
    label->setTag(1);
    holder->addSubview(label.get());
    return holder;
}

// Where each old index goes once the deleted ones are gone and the inserted ones are in: the
// survivors keep their order and take the new indices no insertion took. -1: deleted.
std::vector<int> mapIndices(int nOld, const std::set<int>& deleted, const std::set<int>& inserted)
{
    std::vector<int> map(static_cast<size_t>(std::max(0, nOld)), -1);
    int next = 0;
    // Deleted indices count in the old numbering, inserted ones in the new. Five old rows with 1
    // deleted and 0 inserted give {1, -1, 2, 3, 4}: old 0 steps past the inserted 0, old 1 is
    // gone, and old 2 takes the next free index, 2.
    for (int i = 0; i < nOld; ++i) {
        if (deleted.count(i) != 0)
            continue;
        // Several insertions in a row are stepped over together, so a survivor does not land on an
        // index an inserted row will use.
        while (inserted.count(next) != 0)
            ++next;
        map[static_cast<size_t>(i)] = next++;
    }
    return map;
}

} // namespace

// End of the section in content coordinates, footer included. A section without rows ends right
// after its header and footer: a top of 100, a header of 22 and a footer of 10 give 132.
double TableView::Section::bottom() const
{
    const double rows = rowTops.empty() ? dTop + dHeader : rowTops.back() + rowHeights.back();
    return rows + dFooter;
}

// Registers the class under ScrollView with its setters by name, so they can be called by name;
// the style setter goes with the table of style names above.
const ClassInfo& TableView::staticClass()
{
    return platform::defineClassOnce<TableView, ScrollView>("TableView", [](ClassInfo& cls) {
        addSetter(cls, "setRowHeight:", &TableView::setRowHeight);
        addSetter(cls, "setSeparatorColor:", &TableView::setSeparatorColour);
        addSetter(cls, "setAllowsSelection:", &TableView::setAllowsSelection);
        addSetter(cls, "setAllowsSelectionDuringEditing:", &TableView::setAllowsSelectionDuringEditing);
        addEnumSetter(cls, "setStyle:", &TableView::setStyle, TABLE_VIEW_STYLE_NAMES);
    });
}

TableView::TableView()
{
    setBackgroundColour(Colour::white());
}

TableView::~TableView()
{
    // Cells the data source still holds must not call back into a table that is gone.
    for (auto& entry : m_visible)
        entry.second->setEditingHandlers(nullptr, nullptr, nullptr);
    // Pooled cells need this as well, because enqueue leaves the handlers on a cell and they hold
    // a bare pointer to this table.
    for (auto& entry : m_pool)
        for (const Ref<TableViewCell>& cell : entry.second)
            cell->setEditingHandlers(nullptr, nullptr, nullptr);
}

Ref<TableView> TableView::make(const Rect& frame, TableViewStyle style)
{
    auto table = makeRef<TableView>();
    // Nothing is loaded yet, so this sets the style and background without asking a data source
    // for anything.
    table->setStyle(style);
    table->setFrame(frame);
    return table;
}

void TableView::applyInterfaceDefaults()
{
    setBackgroundColour(Colour::white());
}

// Also replaces the background colour, so a colour of the caller's own has to be set after the
// style. On a loaded table the reload drops the selection as well.
void TableView::setStyle(TableViewStyle style)
{
    m_style = style;
    setBackgroundColour(style == TableViewStyle::Grouped ? Colour::rgb255(197, 204, 212) : Colour::white());
    if (m_bLoaded)
        reloadData();
}

// The one delegate serves both the table's calls and the scroll view's, so both pointers change
// together; setting just one would split the callbacks between two objects.
void TableView::setDelegate(TableViewDelegate* delegate)
{
    m_pDelegate = delegate;
    ScrollView::setDelegate(delegate);
}

// The height for rows where the delegate is absent or answers with a negative number. Negative
// values become 0, and a row of height 0 gets no cell.
void TableView::setRowHeight(double height)
{
    m_dRowHeight = std::max(0.0, height);
    if (m_bLoaded)
        reloadData();
}

// Null takes the header away. Its height shifts the sections below it, hence the reload; if the
// view's height changes later, the sections stay where they are until the geometry is computed
// again.
void TableView::setTableHeaderView(const Ref<View>& view)
{
    if (m_pTableHeader)
        m_pTableHeader->removeFromSuperview();
    m_pTableHeader = view;
    if (view)
        addSubview(view.get());
    if (m_bLoaded)
        reloadData();
}

// Null takes the footer away. computeGeometry adds its height to the content size, and layoutTable
// puts it under the last section.
void TableView::setTableFooterView(const Ref<View>& view)
{
    if (m_pTableFooter)
        m_pTableFooter->removeFromSuperview();
    m_pTableFooter = view;
    if (view)
        addSubview(view.get());
    if (m_bLoaded)
        reloadData();
}

// The height used when the delegate gives none. A grouped titled header gets the extra gap in
// section 0 alone, since nothing stands above it to part it from; an untitled grouped footer gets
// 0 here, and computeGeometry raises it for the last section.
double TableView::automaticHeaderHeight(const std::string& title, bool bFooter, int section) const
{
    if (m_style == TableViewStyle::Plain)
        return title.empty() ? 0.0 : PLAIN_HEADER_HEIGHT;
    if (!title.empty())
        return bFooter ? 30.0 : GROUPED_HEADER_HEIGHT + (section == 0 ? GROUPED_GAP : 0.0);
    // Untitled grouped sections keep a gap above each and below the last.
    return bFooter ? 0.0 : GROUPED_GAP;
}

// Stacks the sections from top to bottom and stores where each row starts. With a table header of
// 50, a section header of 22 and two rows of 44, the rows start at 72 and 116 and the next section
// at 160. The row loop asks for the height of each row, shown or not, so the cost grows with the
// whole table.
void TableView::computeGeometry()
{
    // Sections are added one by one, so a callback that asks the table for a rect during this pass
    // finds just the sections finished before it.
    m_sections.clear();
    double y = m_pTableHeader ? m_pTableHeader->frame().size.height : 0.0;
    const int nSections = m_pDataSource != nullptr ? std::max(0, m_pDataSource->numberOfSections(*this)) : 0;
    for (int s = 0; s < nSections; ++s) {
        Section section;
        section.sHeaderTitle = m_pDataSource->titleForHeaderInSection(*this, s);
        section.sFooterTitle = m_pDataSource->titleForFooterInSection(*this, s);
        // A negative height means no answer and leads to the automatic one; 0 is an answer and
        // leaves the header out.
        double header = m_pDelegate != nullptr ? m_pDelegate->heightForHeaderInSection(*this, s) : -1;
        if (header < 0)
            header = automaticHeaderHeight(section.sHeaderTitle, false, s);
        double footer = m_pDelegate != nullptr ? m_pDelegate->heightForFooterInSection(*this, s) : -1;
        if (footer < 0)
            footer = automaticHeaderHeight(section.sFooterTitle, true, s);
        // The gap under the last untitled section is a minimum: a smaller footer height from the
        // delegate is raised to it, a larger one stays.
        if (m_style == TableViewStyle::Grouped && s == nSections - 1 && section.sFooterTitle.empty())
            footer = std::max(footer, GROUPED_GAP);
        section.dTop = y;
        section.dHeader = header;
        section.dFooter = footer;
        y += header;
        const int nRows = std::max(0, m_pDataSource->numberOfRowsInSection(*this, s));
        section.rowTops.reserve(static_cast<size_t>(nRows));
        section.rowHeights.reserve(static_cast<size_t>(nRows));
        for (int r = 0; r < nRows; ++r) {
            double h = m_pDelegate != nullptr ? m_pDelegate->heightForRow(*this, {s, r}) : -1;
            if (h < 0)
                h = m_dRowHeight;
            section.rowTops.push_back(y);
            section.rowHeights.push_back(h);
            y += h;
        }
        y += footer;
        m_sections.push_back(std::move(section));
    }
    if (m_pTableFooter)
        y += m_pTableFooter->frame().size.height;
    setContentSize({bounds().size.width, y});
}

// Counts from the stored geometry, not from the data source, so between a data change and the next
// computeGeometry it still gives the old number; applyBatch relies on that. A section out of range
// has 0 rows, which lets callers check a whole index path with one comparison of the row.
int TableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? static_cast<int>(m_sections[static_cast<size_t>(section)].rowTops.size())
                                                          : 0;
}

Rect TableView::rectForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = m_sections[static_cast<size_t>(section)];
    return {0, s.dTop, bounds().size.width, s.bottom() - s.dTop};
}

// The header's resting place at the top of its section. While a plain header is pinned, its view
// stands lower than this.
Rect TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = m_sections[static_cast<size_t>(section)];
    return {0, s.dTop, bounds().size.width, s.dHeader};
}

Rect TableView::rectForFooterInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = m_sections[static_cast<size_t>(section)];
    return {0, s.bottom() - s.dFooter, bounds().size.width, s.dFooter};
}

// The full width of the row, which for the grouped style or beside an index strip is wider than
// the cell; cellFrame gives the cell's own frame. An unknown row gives an empty rect.
Rect TableView::rectForRow(IndexPath ip) const
{
    if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
        return {};
    const Section& s = m_sections[static_cast<size_t>(ip.section)];
    return {0, s.rowTops[static_cast<size_t>(ip.row)], bounds().size.width, s.rowHeights[static_cast<size_t>(ip.row)]};
}

// Narrows the row to its cell. In the grouped style the right inset already takes part of the
// strip's width, so just the rest is taken off; in both styles the cell then ends at the bounds'
// width minus INDEX_WIDTH. The strip must be up to date before this is called.
Rect TableView::cellFrame(IndexPath ip) const
{
    Rect r = rectForRow(ip);
    if (m_style == TableViewStyle::Grouped) {
        r.origin.x = GROUPED_INSET;
        r.size.width -= 2 * GROUPED_INSET;
    }
    if (m_pIndex)
        r.size.width -= m_style == TableViewStyle::Plain ? INDEX_WIDTH : INDEX_WIDTH - GROUPED_INSET;
    r.size.width = std::max(0.0, r.size.width);
    return r;
}

// Goes by y alone, so a point beside a grouped cell still hits its row. Headers, footers and the
// space past the last section give nothing.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const
{
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& section = m_sections[static_cast<size_t>(s)];
        if (section.rowTops.empty() || p.y < section.rowTops.front() || p.y >= section.rowTops.back() + section.rowHeights.back())
            continue;
        // Finds the first row that starts below the point; the one before it holds the point. With
        // tops 72 and 116, y = 116 finds the end of the list, index 2, and so gives row 1. Of rows
        // with equal tops the last is taken, which passes over rows of height 0.
        const auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), p.y);
        return IndexPath{s, static_cast<int>(it - section.rowTops.begin()) - 1};
    }
    return std::nullopt;
}

// Searches the cells on show, so a pooled or leaving cell has no index path.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    for (const auto& [ip, shown] : m_visible)
        if (shown.get() == &cell)
            return ip;
    return std::nullopt;
}

// Rows with some height inside the rect, in ascending order; tileCells needs that order for its
// binary search. A row that merely touches the rect's edge is left out.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) const
{
    std::vector<IndexPath> paths;
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& section = m_sections[static_cast<size_t>(s)];
        if (section.rowTops.empty() || section.bottom() <= rect.minY() || section.dTop >= rect.maxY())
            continue;
        // Starts one row before the first that begins below the rect's top, as that row may reach
        // into it. With tops 72, 116 and 160 and a rect from 130, the search gives 2 and the walk
        // starts at row 1, which ends at 160.
        auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), rect.minY());
        size_t r = it == section.rowTops.begin() ? 0 : static_cast<size_t>(it - section.rowTops.begin()) - 1;
        for (; r < section.rowTops.size() && section.rowTops[r] < rect.maxY(); ++r)
            if (section.rowTops[r] + section.rowHeights[r] > rect.minY() && section.rowHeights[r] > 0)
                paths.push_back({s, static_cast<int>(r)});
    }
    return paths;
}

// Null for a row that is off screen as well as for one that does not exist, so callers must be
// ready for it even with a valid index path.
TableViewCell* TableView::cellForRow(IndexPath ip) const
{
    const auto it = m_visible.find(ip);
    return it != m_visible.end() ? it->second.get() : nullptr;
}

std::vector<TableViewCell*> TableView::visibleCells() const
{
    std::vector<TableViewCell*> cells;
    for (const auto& [ip, cell] : m_visible)
        cells.push_back(cell.get());
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> paths;
    for (const auto& entry : m_visible)
        paths.push_back(entry.first);
    return paths;
}

// Counts the cells on show and in the pool. Cells still fading or sliding out after a delete are
// in neither.
size_t TableView::cellsHeld() const
{
    size_t n = m_visible.size();
    for (const auto& entry : m_pool)
        n += entry.second.size();
    return n;
}

// Null while the header is off screen, since placeHeaders lets go of it then.
View* TableView::headerViewForSection(int section) const
{
    const auto it = m_headers.find(section);
    return it != m_headers.end() ? it->second.get() : nullptr;
}

// Null when no cell with this identifier waits, and the data source then has to make one. The cell
// leaves the pool, so it belongs to the caller until the table shows it and takes it back.
Ref<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier)
{
    const auto it = m_pool.find(identifier);
    if (it == m_pool.end() || it->second.empty())
        return nullptr;
    // Takes its own reference before pop_back drops the pool's.
    Ref<TableViewCell> cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

// A cell without an identifier is taken off the table and not kept, as no dequeue could ask for it
// by name.
void TableView::enqueue(const Ref<TableViewCell>& cell)
{
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty())
        m_pool[cell->reuseIdentifier()].push_back(cell);
}

// A single row is tested first, because row 0 is then also the last one and would otherwise come
// out as Top. Uses the stored row counts, so after an update it must wait for computeGeometry.
GroupedPosition TableView::groupedPosition(IndexPath ip) const
{
    if (m_style != TableViewStyle::Grouped)
        return GroupedPosition::None;
    const int n = numberOfRowsInSection(ip.section);
    if (n == 1)
        return GroupedPosition::Single;
    if (ip.row == 0)
        return GroupedPosition::Top;
    return ip.row == n - 1 ? GroupedPosition::Bottom : GroupedPosition::Middle;
}

// Brings a new or reused cell in line with the table's present state, without animation. Selection
// and editing that changed while the row was off screen reach its cell here.
void TableView::configureCell(TableViewCell& cell, IndexPath ip)
{
    cell.setGroupedPosition(groupedPosition(ip));
    cell.setSeparatorColour(m_style == TableViewStyle::Plain ? m_separator : Colour::clear());
    cell.setEditing(m_bEditing && m_pDataSource->canEditRow(*this, ip), false);
    cell.setSelected(m_selected == ip, false);
    // The handlers get the cell and look up its index path when they run, because an update may
    // have moved it to another row since. A path captured here would go stale.
    cell.setEditingHandlers(
        [this](TableViewCell& c) {
            if (auto at = indexPathForCell(c))
                showDeleteConfirmation(*at);
        },
        [this](TableViewCell& c) { commitDelete(c); },
        [this](TableViewCell& c) {
            if (auto at = indexPathForCell(c); at && m_pDelegate != nullptr)
                m_pDelegate->accessoryButtonTappedForRow(*this, *at);
        });
}

// Order matters: the cell is set up and placed before it joins the table, and the delegate's
// willDisplayCell comes last, so its changes are not overwritten by configureCell. Needs a data
// source and a valid row.
Ref<TableViewCell> TableView::makeCell(IndexPath ip)
{
    Ref<TableViewCell> cell = m_pDataSource->cellForRow(*this, ip);
    if (!cell) {
        AssertionHandler::fail(__FILE__, __LINE__, "the table's data source gave no cell for row " + std::to_string(ip.row) +
                                                       " of section " + std::to_string(ip.section));
        // A blank cell stands in so that the layout can go on. Its empty identifier keeps it out
        // of the pool.
        cell = TableViewCell::make(TableViewCellStyle::Default, "");
    }
    configureCell(*cell, ip);
    cell->setFrame(cellFrame(ip));
    // Index 0 puts the cell behind the headers and the index strip, which have to cover it.
    insertSubview(cell.get(), 0);
    // A row that scrolled off with its delete button open gets the button back with its new cell.
    if (m_swiped == ip)
        cell->showDeleteConfirmation(m_pDelegate != nullptr ? m_pDelegate->titleForDeleteConfirmationButton(*this, ip) : "Delete");
    if (m_pDelegate != nullptr)
        m_pDelegate->willDisplayCell(*this, *cell, ip);
    return cell;
}

// Starts over from the data source. The cells on show go to the pool first, so the layout at the
// end can reuse them; selection and an open delete button are dropped without telling the
// delegate.
void TableView::reloadData()
{
    for (auto& entry : m_visible)
        enqueue(entry.second);
    m_visible.clear();
    for (auto* shown : {&m_headers, &m_footers}) {
        for (auto& entry : *shown)
            entry.second->removeFromSuperview();
        shown->clear();
    }
    m_selected.reset();
    m_swiped.reset();
    computeGeometry();
    m_bLoaded = true;
    layoutTable();
}

// Fetches new cells for the listed rows on show; rows off screen ask for theirs when they appear.
// Heights and counts are not asked again, so a change in those needs reloadData or an update
// batch.
void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation)
{
    for (const IndexPath& ip : indexPaths) {
        const auto it = m_visible.find(ip);
        if (it == m_visible.end())
            continue;
        // Returned to the pool before makeCell, so the data source may get this same cell back to
        // fill again.
        enqueue(it->second);
        m_visible.erase(it);
        m_visible[ip] = makeCell(ip);
    }
}

// Both a scroll and a resize arrive as a change of bounds, and either one can bring other rows
// into view. The m_bLaying check ends the recursion when the layout itself changes the bounds.
void TableView::setBounds(const Rect& b)
{
    const Size oldSize = bounds().size;
    ScrollView::setBounds(b);
    if (!m_bLoaded || m_bLaying)
        return;
    // Just the content's width follows a resize; the height rests on the stored row heights, which
    // are not asked again.
    if (!(oldSize == b.size))
        setContentSize({b.size.width, contentSize().height});
    layoutTable();
}

// The first layout with a data source loads the table, so a caller need not call reloadData after
// setting one.
void TableView::layoutSubviews()
{
    if (!m_bLoaded && m_pDataSource != nullptr)
        reloadData();
    else if (m_bLoaded)
        layoutTable();
}

// The strip comes first because its presence narrows the cells and plain headers; headers follow
// the cells so that they end up in front, and the strip goes on top at the end. m_bLaying keeps
// callbacks during the layout from starting another.
void TableView::layoutTable()
{
    if (m_bLaying)
        return;
    m_bLaying = true;
    const double width = bounds().size.width;
    if (m_pTableHeader)
        m_pTableHeader->setFrame({0, 0, width, m_pTableHeader->frame().size.height});
    if (m_pTableFooter) {
        // Without sections the footer follows the table header directly.
        const double top = m_sections.empty() ? (m_pTableHeader ? m_pTableHeader->frame().size.height : 0.0)
                                              : m_sections.back().bottom();
        m_pTableFooter->setFrame({0, top, width, m_pTableFooter->frame().size.height});
    }
    updateIndexStrip();
    tileCells();
    placeHeaders();
    if (m_pIndex)
        bringSubviewToFront(m_pIndex.get());
    m_bLaying = false;
}

// Makes m_visible hold the rows that cross the bounds, reusing what it can. Without a data source
// it leaves the cells as they are.
void TableView::tileCells()
{
    if (m_pDataSource == nullptr)
        return;
    const std::vector<IndexPath> wanted = indexPathsForRowsInRect(bounds());
    // The cells that left the screen go to the pool first, so the new rows can take them.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            enqueue(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    for (const IndexPath& ip : wanted) {
        auto it = m_visible.find(ip);
        if (it == m_visible.end()) {
            // The row enters m_visible after makeCell returns, so cellForRow still gives null for
            // it while the data source and willDisplayCell run.
            m_visible[ip] = makeCell(ip);
        } else {
            const Rect frame = cellFrame(ip);
            // A cell already on show is moved only when its frame differs, and not while the
            // Animator is recording.
            if (!(it->second->frame() == frame) && !Animator::shared().isRecording())
                it->second->setFrame(frame);
        }
    }
    // Trimmed after the new rows took their cells, so the limit, which holds for each identifier,
    // does not drop a cell this layout could use.
    for (auto& entry : m_pool)
        if (entry.second.size() > REUSE_POOL_LIMIT)
            entry.second.resize(REUSE_POOL_LIMIT);
}

// A view from the delegate wins over the title. With neither the result is null, and placeHeaders
// leaves the section's reserved height empty.
Ref<View> TableView::makeHeaderView(int section, bool bFooter)
{
    Ref<View> view = m_pDelegate == nullptr ? nullptr
                     : bFooter             ? m_pDelegate->viewForFooterInSection(*this, section)
                                           : m_pDelegate->viewForHeaderInSection(*this, section);
    if (view)
        return view;
    const Section& s = m_sections[static_cast<size_t>(section)];
    const std::string& title = bFooter ? s.sFooterTitle : s.sHeaderTitle;
    return title.empty() ? nullptr : titleView(title, m_style, bFooter);
}

// Runs once for headers and once for footers. Views are made as they come on screen and dropped as
// they leave; they are not pooled, so the delegate is asked again when a section returns.
void TableView::placeHeaders()
{
    const Rect visible = bounds();
    // The first visible y below the top inset, where plain headers are pinned.
    const double pinTop = visible.minY() + contentInset().top;
    const double width = visible.size.width - (m_pIndex && m_style == TableViewStyle::Plain ? INDEX_WIDTH : 0.0);
    for (int pass = 0; pass < 2; ++pass) {
        const bool bFooter = pass == 1;
        auto& shown = bFooter ? m_footers : m_headers;
        for (int s = 0; s < numberOfSections(); ++s) {
            const Section& section = m_sections[static_cast<size_t>(s)];
            const double h = bFooter ? section.dFooter : section.dHeader;
            double y = bFooter ? section.bottom() - section.dFooter : section.dTop;
            // A header 22 high in a section from 100, with rows up to 210, can go no lower than
            // 188. With the pin line at 150 it stands at 150; with the line at 200 it stays at 188
            // and scrolls away with its last row. Footers are not pinned.
            if (!bFooter && m_style == TableViewStyle::Plain && h > 0) {
                // Pinned at the top while its section shows, pushed up by the next header.
                y = std::min(std::max(y, pinTop), section.bottom() - section.dFooter - h);
                y = std::max(y, section.dTop);
            }
            // A height of 0 never counts as on screen, so such a section gets no view.
            const bool bOnScreen = h > 0 && y < visible.maxY() && y + h > visible.minY();
            auto it = shown.find(s);
            if (!bOnScreen) {
                if (it != shown.end()) {
                    it->second->removeFromSuperview();
                    shown.erase(it);
                }
                continue;
            }
            if (it == shown.end()) {
                Ref<View> view = makeHeaderView(s, bFooter);
                if (!view)
                    continue;
                it = shown.emplace(s, view).first;
            }
            View& view = *it->second;
            Rect frame{0, y, width, h};
            if (m_style == TableViewStyle::Grouped) {
                frame = {GROUPED_INSET, y, width - 2 * GROUPED_INSET, h};
                // Places the label of a view shaped like titleView's: one subview, a label with
                // tag 1. Other views from the delegate keep their own layout. A header 42 high
                // puts its label at 42 - 32 = 10, so with its height of 28 it ends 4 above the
                // rows.
                if (Label* label = dynamic_cast<Label*>(view.viewWithTag(1)); label != nullptr && view.subviews().size() == 1)
                    label->setFrame({10, bFooter ? 4.0 : std::max(0.0, h - 32), frame.size.width - 20, 28});
            } else if (Label* label = dynamic_cast<Label*>(view.viewWithTag(1)); label != nullptr && view.subviews().size() == 1) {
                label->setFrame({12, 0, std::max(0.0, width - 24), h});
            }
            view.setFrame(frame);
            // A view already in the table is raised again, so that it stays in front of the cells.
            if (view.superview() != this)
                addSubview(&view);
            else
                bringSubviewToFront(&view);
        }
    }
}

// Asks for the titles at each layout. An empty list removes the strip, and the cells laid out
// after this get the full width back.
void TableView::updateIndexStrip()
{
    std::vector<std::string> titles;
    if (m_pDataSource != nullptr)
        titles = m_pDataSource->sectionIndexTitles(*this);
    if (titles.empty()) {
        if (m_pIndex) {
            m_pIndex->removeFromSuperview();
            m_pIndex = nullptr;
        }
        m_indexTitles.clear();
        return;
    }
    if (!m_pIndex) {
        m_pIndex = makeRef<SectionIndexStrip>(this);
        addSubview(m_pIndex.get());
    }
    // Kept so that selectSectionIndex can hand the data source the title that belongs to a touched
    // index.
    m_indexTitles = titles;
    static_cast<SectionIndexStrip&>(*m_pIndex).setTitles(titles);
    const Rect b = bounds();
    // The frame is in content coordinates, which scroll, so it has to be set at each layout for
    // the strip to stay at the right edge of the visible part.
    m_pIndex->setFrame({b.maxX() - INDEX_WIDTH, b.minY() + contentInset().top, INDEX_WIDTH,
                        std::max(0.0, b.size.height - contentInset().top - contentInset().bottom)});
}

// A title's index need not be a section's index: the data source maps one to the other. Indices or
// sections out of range are ignored.
void TableView::selectSectionIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_indexTitles.size()) || m_pDataSource == nullptr)
        return;
    const int section = m_pDataSource->sectionForSectionIndexTitle(*this, m_indexTitles[static_cast<size_t>(index)], index);
    if (section < 0 || section >= numberOfSections())
        return;
    // Sections near the end cannot reach the top of the table, so the offset stops at the last one
    // allowed.
    const double y = std::clamp(m_sections[static_cast<size_t>(section)].dTop, minimumOffset().y, maximumOffset().y);
    setContentOffset({contentOffset().x, y});
}

// An unknown row is reported as a failed assertion and nothing scrolls. A row off screen works, as
// the stored geometry is enough to place it.
void TableView::scrollToRow(IndexPath ip, TableViewScrollPosition position, bool bAnimated)
{
    if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section)) {
        AssertionHandler::fail(__FILE__, __LINE__, "no row " + std::to_string(ip.row) + " in section " + std::to_string(ip.section) +
                                                       " to scroll to");
        return;
    }
    Rect r = rectForRow(ip);
    // A pinned header covers the top of the plain style's rows.
    const double covered = m_style == TableViewStyle::Plain ? m_sections[static_cast<size_t>(ip.section)].dHeader : 0.0;
    // Height left between the insets. The visible part starts at the offset plus the top inset,
    // which is why the inset is taken off in each case below.
    const double h = bounds().size.height - contentInset().top - contentInset().bottom;
    double y = contentOffset().y;
    // For a row from 500 to 544 under a header of 22, with 400 visible and no inset, Top gives
    // 478, Middle 522 - 200 = 322 and Bottom 544 - 400 = 144.
    switch (position) {
    case TableViewScrollPosition::Top:
        y = r.minY() - covered - contentInset().top;
        break;
    case TableViewScrollPosition::Middle:
        y = r.midY() - h / 2 - contentInset().top;
        break;
    case TableViewScrollPosition::Bottom:
        y = r.maxY() - h - contentInset().top;
        break;
    case TableViewScrollPosition::None:
        // Scrolls as little as needed, and not at all when the row already shows whole. For the
        // same row, an offset of 490 goes back to 478 because the header would cover its top, and
        // an offset of 0 goes on to 144.
        if (r.minY() - covered < y + contentInset().top)
            y = r.minY() - covered - contentInset().top;
        else if (r.maxY() > y + contentInset().top + h)
            y = r.maxY() - h - contentInset().top;
        break;
    }
    // Rows near either end cannot be placed as asked without scrolling past the content, so the
    // offset stops at the limits.
    y = std::clamp(y, minimumOffset().y, maximumOffset().y);
    setContentOffset({contentOffset().x, y}, bAnimated);
}

void TableView::scrollToNearestSelectedRow(TableViewScrollPosition position, bool bAnimated)
{
    if (m_selected)
        scrollToRow(*m_selected, position, bAnimated);
}

// Selects from code: the delegate is not told, as touchesEnded makes those calls itself. At most
// one row is selected, so the former one is cleared first. For a row off screen the selection is
// just stored, and configureCell shows it once the row gets a cell.
void TableView::selectRow(IndexPath ip, bool bAnimated, TableViewScrollPosition position)
{
    if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
        return;
    if (m_selected && *m_selected != ip)
        deselectRow(*m_selected, bAnimated);
    m_selected = ip;
    if (TableViewCell* cell = cellForRow(ip))
        cell->setSelected(true, bAnimated);
    if (position != TableViewScrollPosition::None)
        scrollToRow(ip, position, bAnimated);
}

// Clears the stored selection only if it is this row; the cell, if on show, is cleared either way.
void TableView::deselectRow(IndexPath ip, bool bAnimated)
{
    if (m_selected == ip)
        m_selected.reset();
    if (TableViewCell* cell = cellForRow(ip))
        cell->setSelected(false, bAnimated);
}

void TableView::setEditing(bool bEditing, bool bAnimated)
{
    // Must come before m_bEditing changes, because it uses the old mode to decide whether the
    // delegate hears didEndEditingRow.
    hideDeleteConfirmation();
    m_bEditing = bEditing;
    // Rows the data source refuses to edit stay as they are. Cells made later get their editing
    // state in configureCell.
    for (auto& [ip, cell] : m_visible)
        cell->setEditing(bEditing && m_pDataSource->canEditRow(*this, ip), bAnimated);
}

// At most one row has its button open, so another is closed first. Outside editing mode the
// delegate gets willBeginEditingRow here and didEndEditingRow when the button goes away.
void TableView::showDeleteConfirmation(IndexPath ip)
{
    hideDeleteConfirmation();
    m_swiped = ip;
    if (!m_bEditing && m_pDelegate != nullptr)
        m_pDelegate->willBeginEditingRow(*this, ip);
    if (TableViewCell* cell = cellForRow(ip))
        cell->showDeleteConfirmation(m_pDelegate != nullptr ? m_pDelegate->titleForDeleteConfirmationButton(*this, ip) : "Delete");
}

void TableView::hideDeleteConfirmation()
{
    if (!m_swiped)
        return;
    const IndexPath ip = *m_swiped;
    // Cleared before the cell and delegate are called, so a nested call finds nothing open and
    // returns. The path was copied first for that reason.
    m_swiped.reset();
    if (TableViewCell* cell = cellForRow(ip))
        cell->hideDeleteConfirmation();
    if (!m_bEditing && m_pDelegate != nullptr)
        m_pDelegate->didEndEditingRow(*this, ip);
}

// Passes the delete on to the data source and removes no row itself; the row goes when the table
// is told through deleteRows or a reload.
void TableView::commitDelete(TableViewCell& cell)
{
    const std::optional<IndexPath> ip = indexPathForCell(cell);
    if (!ip || m_pDataSource == nullptr)
        return;
    // Holds the table for the length of the call, as the callbacks below may let go of the last
    // other reference to it.
    Ref<TableView> keep(this);
    if (m_swiped == ip) {
        // Ended before the data source runs, so an update made there does not report the end of
        // editing a second time.
        m_swiped.reset();
        if (!m_bEditing && m_pDelegate != nullptr)
            m_pDelegate->didEndEditingRow(*this, *ip);
    }
    m_pDataSource->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *ip);
}

// Opens a batch on a stack. Calls may nest, and nothing is applied until the outermost endUpdates.
void TableView::beginUpdates()
{
    m_batches.emplace_back();
}

// Without a matching beginUpdates it does nothing.
void TableView::endUpdates()
{
    if (m_batches.empty())
        return;
    if (m_batches.size() > 1) {
        // An inner batch joins the outer one.
        Batch inner = std::move(m_batches.back());
        m_batches.pop_back();
        Batch& outer = m_batches.back();
        // The sets merge, so an index named twice counts once. Deletes from all the joined batches
        // refer to the table before the outermost batch and inserts to the table after it,
        // whatever order they were called in.
        outer.deletedRows.insert(inner.deletedRows.begin(), inner.deletedRows.end());
        outer.insertedRows.insert(inner.insertedRows.begin(), inner.insertedRows.end());
        outer.deletedSections.insert(inner.deletedSections.begin(), inner.deletedSections.end());
        outer.insertedSections.insert(inner.insertedSections.begin(), inner.insertedSections.end());
        return;
    }
    const Batch batch = std::move(m_batches.back());
    // The stack is emptied before the batch is applied, so updates requested by callbacks during
    // it start a batch of their own.
    m_batches.clear();
    applyBatch(batch);
}

// Applied at once when called alone, or joined to the open batch. The data source must already
// hold the new rows by the time the batch is applied, since the counts are compared then. The
// paths are those the rows have afterwards.
void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    beginUpdates();
    m_batches.back().insertedRows.insert(indexPaths.begin(), indexPaths.end());
    m_batches.back().animation = animation;
    endUpdates();
}

// The paths are those the rows had before the batch, even when the same batch inserts rows above
// them.
void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    beginUpdates();
    m_batches.back().deletedRows.insert(indexPaths.begin(), indexPaths.end());
    m_batches.back().animation = animation;
    endUpdates();
}

void TableView::insertSections(const std::set<int>& sections, TableViewRowAnimation animation)
{
    beginUpdates();
    m_batches.back().insertedSections.insert(sections.begin(), sections.end());
    m_batches.back().animation = animation;
    endUpdates();
}

// Section numbers are those from before the batch. Rows of a deleted section need not be listed,
// as the section's cells leave with it.
void TableView::deleteSections(const std::set<int>& sections, TableViewRowAnimation animation)
{
    beginUpdates();
    m_batches.back().deletedSections.insert(sections.begin(), sections.end());
    m_batches.back().animation = animation;
    endUpdates();
}

// Checks the whole batch against the data source first, then moves cells, selection and swipe to
// their new paths. A table not yet loaded has nothing to move and is simply reloaded.
void TableView::applyBatch(const Batch& batch)
{
    if (!m_bLoaded || m_pDataSource == nullptr) {
        reloadData();
        return;
    }
    // After a mismatch the index maps cannot be relied on, so the table reports it and reloads to
    // match the data source again.
    auto invalid = [this](const std::string& why) {
        AssertionHandler::fail(__FILE__, __LINE__, "Invalid table update: " + why);
        reloadData();
    };
    // The stored geometry still describes the table before the change, while the data source
    // already answers for the table after it. The checks need both, so computeGeometry has to
    // wait.
    const int nOldSections = numberOfSections();
    const int nNewSections = std::max(0, m_pDataSource->numberOfSections(*this));
    for (int s : batch.deletedSections)
        if (s < 0 || s >= nOldSections)
            return invalid("no section " + std::to_string(s) + " to delete");
    for (int s : batch.insertedSections)
        if (s < 0 || s >= nNewSections)
            return invalid("no section " + std::to_string(s) + " to insert");
    // Three sections with one deleted and two inserted must come out as four; another count means
    // the batch and the data disagree.
    if (nNewSections != nOldSections - static_cast<int>(batch.deletedSections.size()) + static_cast<int>(batch.insertedSections.size()))
        return invalid("the data source has " + std::to_string(nNewSections) + " sections, the update expects " +
                       std::to_string(nOldSections - static_cast<int>(batch.deletedSections.size()) +
                                      static_cast<int>(batch.insertedSections.size())));
    const std::vector<int> sectionMap = mapIndices(nOldSections, batch.deletedSections, batch.insertedSections);
    // Row maps of the surviving sections, by old section.
    std::vector<std::vector<int>> rowMaps(static_cast<size_t>(nOldSections));
    for (int s = 0; s < nOldSections; ++s) {
        const int ns = sectionMap[static_cast<size_t>(s)];
        if (ns < 0)
            continue;
        const int nOld = numberOfRowsInSection(s);
        const int nNew = std::max(0, m_pDataSource->numberOfRowsInSection(*this, ns));
        std::set<int> deleted;
        std::set<int> inserted;
        // Deleted rows are matched by the section's old number and inserted rows by its new one,
        // since sections may have shifted in the same batch.
        for (const IndexPath& ip : batch.deletedRows)
            if (ip.section == s)
                deleted.insert(ip.row);
        for (const IndexPath& ip : batch.insertedRows)
            if (ip.section == ns)
                inserted.insert(ip.row);
        for (int r : deleted)
            if (r < 0 || r >= nOld)
                return invalid("no row " + std::to_string(r) + " in section " + std::to_string(s) + " to delete");
        for (int r : inserted)
            if (r < 0 || r >= nNew)
                return invalid("no row " + std::to_string(r) + " in section " + std::to_string(ns) + " to insert");
        // Five rows with two deleted and one inserted must come out as four.
        const int expected = nOld - static_cast<int>(deleted.size()) + static_cast<int>(inserted.size());
        if (nNew != expected)
            return invalid("section " + std::to_string(ns) + " has " + std::to_string(nNew) + " rows, the update expects " +
                           std::to_string(expected));
        rowMaps[static_cast<size_t>(s)] = mapIndices(nOld, deleted, inserted);
    }
    // Gives the new path of an old row, or nothing if the row or its section was deleted.
    auto newPath = [&](IndexPath old) -> std::optional<IndexPath> {
        if (old.section < 0 || old.section >= nOldSections)
            return std::nullopt;
        const int ns = sectionMap[static_cast<size_t>(old.section)];
        const std::vector<int>& rows = rowMaps[static_cast<size_t>(old.section)];
        if (ns < 0 || old.row < 0 || old.row >= static_cast<int>(rows.size()) || rows[static_cast<size_t>(old.row)] < 0)
            return std::nullopt;
        return IndexPath{ns, rows[static_cast<size_t>(old.row)]};
    };

    // Survivors move to their new index paths; the deleted rows' cells leave.
    std::map<IndexPath, Ref<TableViewCell>> survivors;
    std::vector<Ref<TableViewCell>> leaving;
    for (auto& [ip, cell] : m_visible) {
        if (auto to = newPath(ip))
            survivors[*to] = cell;
        else
            leaving.push_back(cell);
    }
    m_visible = std::move(survivors);
    if (m_selected)
        m_selected = newPath(*m_selected);
    if (m_swiped) {
        // If the row with the open delete button is gone, the delegate hears the end of editing
        // under the old path. Otherwise the button stays with its row.
        const std::optional<IndexPath> swiped = newPath(*m_swiped);
        if (!swiped && !m_bEditing && m_pDelegate != nullptr)
            m_pDelegate->didEndEditingRow(*this, *m_swiped);
        m_swiped = swiped;
    }
    // These views are kept by section number, and the numbers may have shifted, so they are all
    // made again by the layout.
    for (auto* shown : {&m_headers, &m_footers}) {
        for (auto& entry : *shown)
            entry.second->removeFromSuperview();
        shown->clear();
    }
    // From here on the geometry is the new one. The maps above needed the old counts; the frames
    // and grouped positions below need the new.
    computeGeometry();

    const bool bAnimate = batch.animation != TableViewRowAnimation::None && Animator::shared().areAnimationsEnabled();
    Ref<TableView> keep(this);
    for (const Ref<TableViewCell>& cell : leaving) {
        if (!bAnimate) {
            enqueue(cell);
            continue;
        }
        // The leaving cell fades or slides out, then waits for reuse.
        const Rect from = cell->frame();
        const double w = from.size.width;
        Animator::animate(UPDATE_SECONDS, [&] {
            switch (batch.animation) {
            case TableViewRowAnimation::Right: cell->setFrame(from.offsetBy(w, 0)); break;
            case TableViewRowAnimation::Left: cell->setFrame(from.offsetBy(-w, 0)); break;
            default: cell->setAlpha(0.0); break;
            }
        }, [keep, cell](bool) {
            // Made opaque again before reuse, as a faded cell would otherwise come back invisible.
            cell->setAlpha(1.0);
            // While the animation ran, the data source may have handed this cell out again for a
            // row on show, or it may have left the table. It goes to the pool only if it still
            // lies unused here. The captured reference keeps the table alive until then.
            if (cell->superview() == keep.get() && !keep->indexPathForCell(*cell))
                keep->enqueue(cell);
        });
    }
    // The surviving cells move to their places.
    for (auto& entry : m_visible) {
        const IndexPath& ip = entry.first;
        TableViewCell* cell = entry.second.get();
        // Losing or gaining a neighbour can change a cell's place in its group: when row 0 is
        // deleted, a middle row may become the top one.
        cell->setGroupedPosition(groupedPosition(ip));
        const Rect to = cellFrame(ip);
        if (!(cell->frame() == to)) {
            if (bAnimate)
                Animator::animate(UPDATE_SECONDS, [cell, to] { cell->setFrame(to); });
            else
                cell->setFrame(to);
        }
    }
    // Taken before the layout adds cells, so the loop below can tell the new ones from the
    // survivors.
    const std::map<IndexPath, Ref<TableViewCell>> before = m_visible;
    layoutTable();
    // The inserted rows now shown come in.
    if (!bAnimate)
        return;
    for (auto& [ip, cell] : m_visible) {
        if (before.count(ip) != 0)
            continue;
        // Rows that came into view merely because others moved up appear at once; just the
        // inserted ones fade in.
        const bool bInserted = batch.insertedRows.count(ip) != 0 || batch.insertedSections.count(ip.section) != 0;
        if (!bInserted)
            continue;
        // C++17 lambdas cannot capture a structured binding, so the cell gets a variable of its
        // own.
        Ref<TableViewCell> c = cell;
        c->setAlpha(0.0);
        Animator::animate(UPDATE_SECONDS, [&] { c->setAlpha(1.0); });
    }
}

// Keeps the scroll view from taking a touch that is already a swipe on a row or a drag along the
// index strip.
bool TableView::shouldTakeOverTouch(const Touch& touch)
{
    if (m_bSwiping || (m_pIndex && touch.view() != nullptr && touch.view()->isDescendantOf(m_pIndex.get())))
        return false;
    return ScrollView::shouldTakeOverTouch(touch);
}

void TableView::touchesBegan(const TouchList& touches)
{
    const Touch& touch = *touches.front();
    m_bSwiping = false;
    m_bTouchMoved = false;
    m_touchRow.reset();
    const Point start = touch.startLocation();
    const Point now = touch.locationInView(nullptr);
    // False when the finger has already moved past the threshold by the time the touch arrives
    // here; that is a scroll, so no row is picked.
    const bool bFresh = std::fabs(now.x - start.x) < DRAG_THRESHOLD && std::fabs(now.y - start.y) < DRAG_THRESHOLD;
    if (m_swiped) {
        // A touch anywhere else puts the delete button away and selects nothing.
        hideDeleteConfirmation();
        m_bTouchMoved = true;
    } else if (bFresh && !isDecelerating()) {
        // The row is remembered even where selection is off, as a swipe to delete starts from it
        // too. A table still coasting picks no row.
        m_touchRow = indexPathForRowAtPoint(touch.locationInView(this));
        if (m_touchRow && (!m_bEditing || m_bAllowsSelectionDuringEditing) && m_bAllowsSelection)
            if (TableViewCell* cell = cellForRow(*m_touchRow);
                cell != nullptr && cell->selectionStyle() != TableViewCellSelectionStyle::None)
                cell->setHighlighted(true);
    }
    ScrollView::touchesBegan(touches);
}

// Decides what the touch becomes: a swipe on a row, a scroll, or still a possible tap. Once it is
// a swipe, further moves are ignored until it ends.
void TableView::touchesMoved(const TouchList& touches)
{
    if (m_bSwiping)
        return;
    const Touch& touch = *touches.front();
    const Point start = touch.startLocation();
    const Point now = touch.locationInView(nullptr);
    const double dx = now.x - start.x;
    const double dy = now.y - start.y;
    // Past the threshold, a move must be more than twice as wide as it is high. 30 across and 10
    // down counts as a swipe; 30 across and 15 down does not. Either direction will do.
    if (m_touchRow && !isDragging() && std::fabs(dx) >= DRAG_THRESHOLD && std::fabs(dx) > 2 * std::fabs(dy)) {
        const IndexPath ip = *m_touchRow;
        // Outside editing mode, the data source has to allow the edit, and a delegate, if set, has
        // to name Delete as the row's style.
        const bool bDeletable = !m_bEditing && m_pDataSource != nullptr && m_pDataSource->canEditRow(*this, ip) &&
                                (m_pDelegate == nullptr ||
                                 m_pDelegate->editingStyleForRow(*this, ip) == TableViewCellEditingStyle::Delete);
        if (bDeletable) {
            m_bSwiping = true;
            if (TableViewCell* cell = cellForRow(ip))
                cell->setHighlighted(false);
            return;
        }
    }
    // Too far for a tap: the row loses its highlight and cannot be selected by this touch.
    if (m_touchRow && (std::fabs(dx) >= DRAG_THRESHOLD || std::fabs(dy) >= DRAG_THRESHOLD)) {
        if (TableViewCell* cell = cellForRow(*m_touchRow))
            cell->setHighlighted(false);
        m_touchRow.reset();
        m_bTouchMoved = true;
    }
    ScrollView::touchesMoved(touches);
}

void TableView::touchesEnded(const TouchList& touches)
{
    if (m_bSwiping) {
        m_bSwiping = false;
        // Copied before the touch state is cleared. The scroll view finishes the touch first, then
        // the button opens.
        const std::optional<IndexPath> ip = m_touchRow;
        m_touchRow.reset();
        ScrollView::touchesEnded(touches);
        if (ip)
            showDeleteConfirmation(*ip);
        return;
    }
    // Read before the scroll view handles the end of the touch, which may end the drag and hide
    // that there was one.
    const bool bWasDragging = isDragging();
    ScrollView::touchesEnded(touches);
    const std::optional<IndexPath> touched = m_touchRow;
    m_touchRow.reset();
    if (!touched || bWasDragging || m_bTouchMoved)
        return;
    if (TableViewCell* cell = cellForRow(*touched))
        cell->setHighlighted(false);
    if (!m_bAllowsSelection || (m_bEditing && !m_bAllowsSelectionDuringEditing))
        return;
    // The delegate calls below may release the last other reference to the table.
    Ref<TableView> keep(this);
    std::optional<IndexPath> chosen = touched;
    // The delegate may let the row through, choose another or refuse with no row. Its answer is
    // checked against the row counts, as it need not name a row that exists.
    if (m_pDelegate != nullptr)
        chosen = m_pDelegate->willSelectRow(*this, *touched);
    if (!chosen || chosen->row < 0 || chosen->row >= numberOfRowsInSection(chosen->section))
        return;
    // Each step is complete before the delegate hears of it: the old row is cleared and reported,
    // then the new one is set and reported. A tap on the row already selected skips this part but
    // still reports didSelectRow.
    if (m_selected && *m_selected != *chosen) {
        const IndexPath old = *m_selected;
        deselectRow(old, false);
        if (m_pDelegate != nullptr)
            m_pDelegate->didDeselectRow(*this, old);
    }
    selectRow(*chosen, false, TableViewScrollPosition::None);
    if (m_pDelegate != nullptr)
        m_pDelegate->didSelectRow(*this, *chosen);
}

// Ends the touch without selecting or opening a delete button, and clears its state so that the
// next touch starts fresh.
void TableView::touchesCancelled(const TouchList& touches)
{
    if (m_touchRow)
        if (TableViewCell* cell = cellForRow(*m_touchRow))
            cell->setHighlighted(false);
    m_touchRow.reset();
    m_bSwiping = false;
    ScrollView::touchesCancelled(touches);
}

} // namespace platform::ui
