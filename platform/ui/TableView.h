// A table view: a scroll view of rows in sections, plain or grouped, filled by a data source and
// steered by a delegate. Only the cells of the rows on screen exist, plus a small pool of cells
// waiting for reuse by identifier; plain section headers stay pinned at the top while their
// section scrolls; rows are selected by a tap, deleted after a swipe or in editing mode, and
// inserted or deleted in batches that move the other rows to their new places.
#pragma once

#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::ui {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

enum class TableViewStyle { Plain = 0, Grouped };
enum class TableViewScrollPosition { None = 0, Top, Middle, Bottom };
// How inserted rows come in and deleted rows leave.
enum class TableViewRowAnimation { Fade = 0, Right, Left, Top, Bottom, None };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    // Usually a cell taken from dequeueReusableCell(), else a new one.
    virtual Ref<TableViewCell> cellForRow(TableView&, IndexPath indexPath) = 0;
    virtual std::string titleForHeaderInSection(TableView&, int) { return {}; }
    virtual std::string titleForFooterInSection(TableView&, int) { return {}; }
    // The index strip's titles (none: no strip) and the section each one leads to.
    virtual std::vector<std::string> sectionIndexTitles(TableView&) { return {}; }
    virtual int sectionForSectionIndexTitle(TableView&, const std::string&, int index) { return index; }
    virtual bool canEditRow(TableView&, IndexPath) { return true; }
    // The user confirmed a deletion (or an insertion); the data source changes its data and
    // tells the table (deleteRows...).
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, IndexPath) {}
};

// Heights answer a negative number for "the table's own": its row height, or the automatic
// header and footer heights (a titled header or footer, or the grouped style's gap).
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRow(TableView&, IndexPath) { return -1; }
    virtual double heightForHeaderInSection(TableView&, int) { return -1; }
    virtual double heightForFooterInSection(TableView&, int) { return -1; }
    // A view in place of the title (null: the title's).
    virtual Ref<View> viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual Ref<View> viewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    // The row to select instead (the same by default), or none to refuse.
    virtual std::optional<IndexPath> willSelectRow(TableView&, IndexPath indexPath) { return indexPath; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
    virtual void accessoryButtonTappedForRow(TableView&, IndexPath) {}
    virtual TableViewCellEditingStyle editingStyleForRow(TableView&, IndexPath) { return TableViewCellEditingStyle::Delete; }
    virtual std::string titleForDeleteConfirmationButton(TableView&, IndexPath) { return "Delete"; }
    // A swipe began and ended the editing of one row.
    virtual void willBeginEditingRow(TableView&, IndexPath) {}
    virtual void didEndEditingRow(TableView&, IndexPath) {}
};

class TableView : public ScrollView {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double PLAIN_HEADER_HEIGHT = 22.0;    // a titled header or footer, plain style
    static constexpr double GROUPED_HEADER_HEIGHT = 36.0;  // a titled header, grouped style
    static constexpr double GROUPED_GAP = 10.0;            // between grouped sections, points
    static constexpr double GROUPED_INSET = 10.0;          // a grouped section's side margins
    static constexpr double INDEX_WIDTH = 20.0;            // the section index strip
    static constexpr double UPDATE_SECONDS = 0.3;          // batched updates and editing slides
    // Cells kept for reuse per identifier beyond those on screen.
    static constexpr size_t REUSE_POOL_LIMIT = 2;

    TableView();
    ~TableView() override;
    static Ref<TableView> make(const Rect& frame, TableViewStyle style);

    TableViewStyle style() const { return m_style; }
    void setStyle(TableViewStyle style);
    // Borrowed; both must outlive the table or be cleared.
    void setDataSource(TableViewDataSource* dataSource) { m_pDataSource = dataSource; }
    TableViewDataSource* dataSource() const { return m_pDataSource; }
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* delegate() const { return m_pDelegate; }

    double rowHeight() const { return m_dRowHeight; }
    void setRowHeight(double height);
    Colour separatorColour() const { return m_separator; }
    void setSeparatorColour(const Colour& colour) { m_separator = colour; }
    bool allowsSelection() const { return m_bAllowsSelection; }
    void setAllowsSelection(bool b) { m_bAllowsSelection = b; }
    bool allowsSelectionDuringEditing() const { return m_bAllowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool b) { m_bAllowsSelectionDuringEditing = b; }

    // Views above the first section and below the last (held; null for none).
    View* tableHeaderView() const { return m_pTableHeader.get(); }
    void setTableHeaderView(const Ref<View>& view);
    View* tableFooterView() const { return m_pTableFooter.get(); }
    void setTableFooterView(const Ref<View>& view);

    // Asks the data source and delegate everything again and shows the rows at the offset.
    void reloadData();
    // Refills the given rows' cells.
    void reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation = TableViewRowAnimation::None);

    // A cell waiting for reuse with that identifier (prepared for reuse), or null.
    Ref<TableViewCell> dequeueReusableCell(const std::string& identifier);

    int numberOfSections() const { return static_cast<int>(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    Rect rectForSection(int section) const;
    Rect rectForRow(IndexPath indexPath) const;
    Rect rectForHeaderInSection(int section) const;
    Rect rectForFooterInSection(int section) const;
    // The row at a point of the content, or none.
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& rect) const;
    // The cell shown for a row, or null when it is off screen.
    TableViewCell* cellForRow(IndexPath indexPath) const;
    std::vector<TableViewCell*> visibleCells() const;      // in index path order
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // Every cell this table holds: those shown and those waiting for reuse.
    size_t cellsHeld() const;
    // The header view shown for a section, or null.
    View* headerViewForSection(int section) const;

    void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool bAnimated);
    void scrollToNearestSelectedRow(TableViewScrollPosition position, bool bAnimated);

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    // Selection in code tells the delegate nothing.
    void selectRow(IndexPath indexPath, bool bAnimated, TableViewScrollPosition position);
    void deselectRow(IndexPath indexPath, bool bAnimated);

    bool isEditing() const { return m_bEditing; }
    virtual void setEditing(bool bEditing, bool bAnimated);
    // The row whose delete button shows after a swipe, or none.
    std::optional<IndexPath> rowShowingDeleteConfirmation() const { return m_swiped; }

    // Batched changes: between begin and end, deletions are given by the index paths before the
    // batch and insertions by those after it; a change outside a batch is a batch of its own.
    // At the end, each section's row count must equal the old one less the deleted plus the
    // inserted rows, else the assertion handler reports the update as invalid.
    void beginUpdates();
    void endUpdates();
    void insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void insertSections(const std::set<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::set<int>& sections, TableViewRowAnimation animation);

    // The index strip on the right (null without index titles).
    View* sectionIndexView() const { return m_pIndex.get(); }
    // Jumps to the section of the index title at that strip position (0 = first title).
    void selectSectionIndex(int index);

    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    bool shouldTakeOverTouch(const Touch& touch) override;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void applyInterfaceDefaults() override;

private:
    struct Section {
        double dTop = 0;          // content y of the header's top
        double dHeader = 0;       // heights, points
        double dFooter = 0;
        std::vector<double> rowTops;  // content y of each row (rows' heights follow from the next)
        std::vector<double> rowHeights;
        std::string sHeaderTitle;
        std::string sFooterTitle;
        double bottom() const;    // content y below the footer
    };
    struct Batch {
        std::set<IndexPath> deletedRows;   // old index paths
        std::set<IndexPath> insertedRows;  // new index paths
        std::set<int> deletedSections;     // old numbers
        std::set<int> insertedSections;    // new numbers
        TableViewRowAnimation animation = TableViewRowAnimation::Fade;
    };

    void computeGeometry();
    void layoutTable();
    void tileCells();
    void placeHeaders();
    void updateIndexStrip();
    Rect cellFrame(IndexPath indexPath) const;
    Ref<TableViewCell> makeCell(IndexPath indexPath);
    void enqueue(const Ref<TableViewCell>& cell);
    void configureCell(TableViewCell& cell, IndexPath indexPath);
    GroupedPosition groupedPosition(IndexPath indexPath) const;
    Ref<View> makeHeaderView(int section, bool bFooter);
    void applyBatch(const Batch& batch);
    void showDeleteConfirmation(IndexPath indexPath);
    void hideDeleteConfirmation();
    void commitDelete(TableViewCell& cell);
    double automaticHeaderHeight(const std::string& title, bool bFooter, int section) const;

    TableViewStyle m_style = TableViewStyle::Plain;
    TableViewDataSource* m_pDataSource = nullptr;  // borrowed
    TableViewDelegate* m_pDelegate = nullptr;      // borrowed
    double m_dRowHeight = TableViewCell::DEFAULT_HEIGHT;
    Colour m_separator = Colour::grey(0.88);
    bool m_bAllowsSelection = true;
    bool m_bAllowsSelectionDuringEditing = false;
    bool m_bEditing = false;
    Ref<View> m_pTableHeader;
    Ref<View> m_pTableFooter;

    bool m_bLoaded = false;       // reloadData ran
    bool m_bLaying = false;       // inside layoutTable (no re-entry from setBounds)
    std::vector<Section> m_sections;
    std::map<IndexPath, Ref<TableViewCell>> m_visible;
    std::map<std::string, std::vector<Ref<TableViewCell>>> m_pool;
    std::map<int, Ref<View>> m_headers;   // shown section headers by section
    std::map<int, Ref<View>> m_footers;   // shown section footers by section
    std::optional<IndexPath> m_selected;
    std::optional<IndexPath> m_swiped;    // the row whose delete confirmation shows
    std::vector<Batch> m_batches;         // open batches; changes go to the outermost
    Ref<View> m_pIndex;                   // the section index strip
    std::vector<std::string> m_indexTitles;

    // The touch in progress on a row.
    std::optional<IndexPath> m_touchRow;
    bool m_bSwiping = false;
    bool m_bTouchMoved = false;
};

extern const char* const TABLE_VIEW_STYLE_NAMES[2];

} // namespace platform::ui
