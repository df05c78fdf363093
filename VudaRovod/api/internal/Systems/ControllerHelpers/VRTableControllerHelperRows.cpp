// Table screens: rows and their cells (by name, measured by helper cells), the default cell
// backgrounds, taps, deletion with its confirmation sheet, the A-Z index, expansion and scrolling
// to the head.
#include "ControllerHelpers/VRTableControllerHelper.h"

#include "Common/VRLog.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "CustomViews/VRTableCellBackgroundView.h"
#include "ImageManagement/VRImageLoader.h"
#include "ui/Assertion.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Answers a table's questions about its rows and carries out what the user does to them. An index
// path is first turned into a section row, counted from the end when new content shows at the
// bottom, and gatherDataForRow then turns that row into a cell type and an index into the
// section's data. Display, measuring, taps, deletion and expansion all rest on that mapping.
// Deletion spans two calls: the path is remembered in mDeletingIndexPath while the sheet is open,
// and the sheet's answer either uses it or drops it. Changes to a section and to the table go in
// pairs, with row numbers taken before a removal and after an insertion.
const VRPaginatedSeries::Objects& objectsOf(const VRTableSectionDescription& section)
{
    static const VRPaginatedSeries::Objects s_none;
    return section.page() != nullptr ? section.page()->objects() : s_none;
}

// The cell answered when a row cannot have its own: plain, never reused.
Ref<TableViewCell> emptyCell()
{
    return TableViewCell::make(TableViewCellStyle::Default, "");
}

} // namespace

// Ordinary sections work out their own layout; only the streaming case is computed here. With a
// leading cell, no static cells and a header total of 50, row 7 is item 6 of the set, even if the
// loaded page holds other items.
void VRTableControllerHelper::gatherDataForRow(VRTableSectionDescription& section, size_t row, size_t& dataRow,
                                               VRTableCellType& cellType)
{
    if (!hasStreamingSections()) {
        section.gatherDataForRow(row, dataRow, cellType);
        return;
    }
    // A streaming section shows every item of the whole set, loaded or not, so its rows are not
    // those of the loaded page: row r after the leading and static rows is item r of the set.
    const size_t leading = section.leadingCellName().empty() ? 0 : 1;
    // This total comes from the page header, so it covers items that have not been loaded yet.
    const size_t total = section.countEntireItemSet();
    const size_t statics = section.staticCells().size();
    dataRow = 0;
    if (leading == 1 && row == 0) {
        cellType = VRTableCellTypeLeading;
    } else if (!section.trailingCellName().empty() && row + 1 == total) {
        // The trailing row is tested before the static and resource ranges, because the last row
        // would otherwise pass the row < total test and be taken for an item.
        cellType = VRTableCellTypeTrailing;
        dataRow = row - leading - statics;
    } else if (row - leading < statics) {
        cellType = VRTableCellTypeStatic;
        dataRow = row - leading;
    } else if (row < total) {
        cellType = VRTableCellTypeResource;
        dataRow = row - leading - statics;
    } else {
        cellType = VRTableCellTypeNone;
        dataRow = row;
    }
}

// Turns a row counted from the section's start into the row the table shows. With 10 rows and new
// content at the bottom, section row 0 is shown as row 9 and section row 9 as row 0. The result
// depends on the current row count, so callers must choose whether to ask before or after changing
// the section.
int VRTableControllerHelper::_displayedRow(int section, size_t sectionRow)
{
    if (!isNewContentShownAtBottom())
        return static_cast<int>(sectionRow);
    const size_t count = getNumCellsInSection(section);
    // A row past the end gives -1, since the unsigned subtraction would otherwise wrap.
    return sectionRow < count ? static_cast<int>(count - 1 - sectionRow) : -1;
}

// Finds the section row of a loaded object, the reverse of the section's own row lookup. With a
// leading cell, two static cells and object 0 expanded, object 3 is at row 1 + 2 + 3 + 1 = 7. Only
// the objects before the wanted one add an action row, as its own action row comes after it.
size_t VRTableControllerHelper::_rowForObjectIndex(VRTableSectionDescription& section, size_t objectIndex)
{
    section.matchupExpandedViews();
    size_t row = (section.leadingCellName().empty() ? 0 : 1) + section.staticCells().size() + objectIndex;
    const std::vector<bool>& expanded = section.expandedViews();
    for (size_t i = 0; i < objectIndex && i < expanded.size(); ++i)
        row += expanded[i] ? 1 : 0;
    return row;
}

// Resolves a path to its section, section row, cell type and data index, or to nothing when the
// section is missing or the row is out of range. The other methods rely on this check and do not
// test the path again.
std::optional<VRTableControllerHelper::RowData> VRTableControllerHelper::_rowAt(IndexPath indexPath)
{
    RowData data;
    data.section = getSectionForIndexPath(indexPath);
    const size_t count = data.section != nullptr ? getNumCellsInSection(indexPath.section) : 0;
    // The negative test must come before the cast to size_t, which would turn -1 into a huge row.
    if (data.section == nullptr || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= count)
        return std::nullopt;
    data.row = isNewContentShownAtBottom() ? count - 1 - static_cast<size_t>(indexPath.row) : static_cast<size_t>(indexPath.row);
    gatherDataForRow(*data.section, data.row, data.dataRow, data.type);
    return data;
}

VRTableCellType VRTableControllerHelper::cellTypeAtIndexPath(IndexPath indexPath)
{
    const std::optional<RowData> data = _rowAt(indexPath);
    return data ? data->type : VRTableCellTypeNone;
}

// Gives the object behind a row. An action row answers with the object it belongs to; leading,
// trailing and static rows have none and give null.
Object* VRTableControllerHelper::getCellAtIndexPath(IndexPath indexPath)
{
    const std::optional<RowData> data = _rowAt(indexPath);
    if (!data || (data->type != VRTableCellTypeResource && data->type != VRTableCellTypeAction))
        return nullptr;
    const VRPaginatedSeries* page = data->section->page();
    size_t index = data->dataRow;
    if (hasStreamingSections()) {
        // In a streaming section the data index counts from the start of the whole set, while the
        // page holds only a slice of it. With a page offset of 40, item 43 is object 3 of the
        // page, and item 12 lies before the page and gives null.
        const size_t base = page != nullptr && page->header() != nullptr ? page->header()->m_nCurrentOffset : 0;
        if (index < base)
            return nullptr;
        index -= base;
    }
    return page != nullptr ? page->objectAtIndex(index) : nullptr;
}

// Loads a new cell by name and ties it to this table; null when the loader has no such cell.
Ref<TableViewCell> VRTableControllerHelper::loadCell(const std::string& name)
{
    Ref<TableViewCell> cell = VRControllerLoader::loadCell(name, this);
    if (!cell)
        return nullptr;
    if (auto* helper = dynamic_cast<VRTableCellHelper*>(cell.get()))
        helper->setOwningTable(this);
    // The cell takes the table's width here, before a resource is set, so that a height depending
    // on the width is measured at the width shown on screen.
    if (TableView* table = tableView()) {
        Rect frame = cell->frame();
        frame.size.width = table->bounds().size.width;
        cell->setFrame(frame);
    }
    return cell;
}

// Hands the resource to the cell, together with the table row when sections stream. Cells that are
// not a VRTableCellHelper are left as they are.
void VRTableControllerHelper::_changeResource(Object* resource, TableViewCell* cell, int index)
{
    auto* helper = dynamic_cast<VRTableCellHelper*>(cell);
    if (helper == nullptr)
        return;
    if (hasStreamingSections())
        helper->changeResourceWithCellIndex(resource, index);
    else
        helper->changeResource(resource);
}

// Builds the cell for a row, either to show it or, with useHelperCell, only to measure it. Both
// uses share the same steps up to the name and resource, so the measured cell is the same kind as
// the shown one. Every failure answers with a plain empty cell, never null, which lets
// heightForRow read the frame without a test.
Ref<TableViewCell> VRTableControllerHelper::getCellForIndex(IndexPath indexPath, TableView& table, bool useHelperCell)
{
    // These references keep this object and the section alive through the calls below, which run
    // cell code and overridable hooks.
    Ref<VRTableControllerHelper> keep(this);
    Ref<VRTableSectionDescription> section(getSectionForIndexPath(indexPath));
    if (!section)
        return emptyCell();
    const bool streaming = hasStreamingSections();
    const size_t count = streaming ? section->countEntireItemSet() : section->countPageItems();
    // Rows are numbered from 1 on screen: the first is odd.
    const bool odd = indexPath.row % 2 == 0;
    // The range is checked before the row is reversed, because count - 1 - row would wrap for a
    // row at or past the count.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= count) {
        reportProgrammingError("Somehow we are requesting a cell outside of the number of rows we have. (expecting " +
                               std::to_string(indexPath.row) + " but only have " + std::to_string(count) + ")");
        return emptyCell();
    }
    const size_t row = isNewContentShownAtBottom() ? count - 1 - static_cast<size_t>(indexPath.row)
                                                   : static_cast<size_t>(indexPath.row);
    size_t dataRow = 0;
    VRTableCellType type = VRTableCellTypeNone;
    gatherDataForRow(*section, row, dataRow, type);

    std::string name;
    Ref<Object> resource;
    switch (type) {
    case VRTableCellTypeStatic: {
        const VRPaginatedSeries::Objects& statics = section->staticCells();
        // Static cells are ready-made cell objects owned by the section, so they are neither
        // loaded nor dequeued, and the same object serves for measuring and for showing.
        Ref<TableViewCell> cell(dataRow < statics.size() ? dynamic_cast<TableViewCell*>(statics[dataRow].get()) : nullptr);
        if (!cell) {
            VRLog("The static row %d of class %s is not a cell", static_cast<int>(dataRow), classInfo().name().c_str());
            return emptyCell();
        }
        configureCell(cell.get(), false, false, odd);
        return cell;
    }
    case VRTableCellTypeLeading:
        name = section->leadingCellName();
        // Leading and trailing cells describe the section as a whole, so the section itself is
        // their resource.
        resource = section;
        break;
    case VRTableCellTypeTrailing:
        name = section->trailingCellName();
        resource = section;
        break;
    case VRTableCellTypeResource:
        name = getCellControllerNameFromSection(objectsOf(*section), dataRow);
        resource = getResourceFromSection(objectsOf(*section), dataRow);
        break;
    case VRTableCellTypeAction:
        name = actionCellClassName();
        resource = getResourceFromSection(objectsOf(*section), dataRow);
        break;
    default:
        reportProgrammingError(std::string(kCellTypeException) + ": " + kCellTypeReason);
        return emptyCell();
    }
    const bool leading = type == VRTableCellTypeLeading;
    const bool trailing = type == VRTableCellTypeTrailing;

    if (useHelperCell) {
        Ref<TableViewCell> cell;
        // One measuring cell is kept for each name and filled again for each row, so asking for
        // the heights of many rows does not load a cell each time. These cells are never given to
        // the table for display.
        if (auto it = mHelperCellsForHeight.find(name); it != mHelperCellsForHeight.end())
            cell = it->second;
        if (!cell) {
            cell = loadCell(name);
            if (!cell) {
                VRLog("No cell named '%s' for row %d of section %d in class %s", name.c_str(), indexPath.row,
                      indexPath.section, classInfo().name().c_str());
                return emptyCell();
            }
            mHelperCellsForHeight[name] = cell;
        }
        auto* helper = dynamic_cast<VRTableCellHelper*>(cell.get());
        // With a constant height the frame is already right, so neither the background nor the
        // resource is set.
        if (helper != nullptr && helper->hasConstantHeight())
            return cell;
        configureCell(cell.get(), leading, trailing, odd);
        _changeResource(resource.get(), cell.get(), indexPath.row);
        return cell;
    }

    // Reuse goes by cell name, so a cell that scrolled away comes back only for a row of the same
    // kind. Its old resource and background are replaced below.
    Ref<TableViewCell> cell = table.dequeueReusableCell(name);
    if (!cell)
        cell = loadCell(name);
    if (!cell) {
        VRLog("No cell named '%s' for row %d of section %d in class %s", name.c_str(), indexPath.row, indexPath.section,
              classInfo().name().c_str());
        return emptyCell();
    }
    auto* helper = dynamic_cast<VRTableCellHelper*>(cell.get());
    if (helper == nullptr) {
        reportProgrammingError("Expected UITableCellView named '" + name + "' to be derived from '" +
                               VRTableCellHelper::staticClass().name() + "' but was '" + cell->classInfo().name() + "'");
        return emptyCell();
    }
    configureCell(cell.get(), leading, trailing, odd);
    if (streaming)
        _changeResource(resource.get(), cell.get(), indexPath.row);
    else
        helper->changeResource(resource.get());
    // The loaded hooks run last, when the cell already has its background and resource. Measuring
    // returned earlier, so they run only for cells about to be shown.
    if (leading)
        onLeadingCellWasLoaded(helper, section.get());
    else if (trailing)
        onTrailingCellWasLoaded(helper, section.get());
    return cell;
}

// Sets the background for the row's place in the table, unless the cell configures itself. Leading
// wins over trailing, and both win over odd. Reused cells may move between odd and even rows, so
// the images are set on each call and not just when the views are made.
void VRTableControllerHelper::configureCell(TableViewCell* cell, bool asLeading, bool asTrailing, bool asOdd)
{
    if (cell == nullptr)
        return;
    if (auto* helper = dynamic_cast<VRTableCellHelper*>(cell); helper != nullptr && helper->wantsToConfigureSelf()) {
        helper->configureSelf(asLeading, asTrailing, asOdd);
        return;
    }
    if (dynamic_cast<VRTableCellBackgroundView*>(cell->backgroundView()) == nullptr) {
        // The normal and selected states each get a view of their own, as they carry different
        // images.
        cell->setBackgroundView(VRTableCellBackgroundView::defaultBackgroundView());
        cell->setSelectedBackgroundView(VRTableCellBackgroundView::defaultBackgroundView());
    }
    const char* background = kDefaultBackground;
    const char* selected = kDefaultBackgroundSelected;
    if (asLeading) {
        background = selected = kLeadingBackground;
    } else if (asTrailing) {
        background = selected = kDefaultBackground;
    } else if (asOdd) {
        background = kOddBackground;
        selected = kOddBackgroundSelected;
    }
    // The views are cast again because the test above looks only at the normal background; a
    // selected background of another class is left alone.
    if (auto* view = dynamic_cast<VRTableCellBackgroundView*>(cell->backgroundView()))
        view->setImage(VRImageLoader::loadImage(background));
    if (auto* view = dynamic_cast<VRTableCellBackgroundView*>(cell->selectedBackgroundView()))
        view->setImage(VRImageLoader::loadImage(selected));
}

// The table's data source and delegate.

int VRTableControllerHelper::numberOfSections(TableView&)
{
    // Without a section list the table still has one section.
    return mSections ? static_cast<int>(mSections->size()) : 1;
}

int VRTableControllerHelper::numberOfRowsInSection(TableView&, int section)
{
    return static_cast<int>(getNumCellsInSection(section));
}

Ref<TableViewCell> VRTableControllerHelper::cellForRow(TableView& table, IndexPath indexPath)
{
    return getCellForIndex(indexPath, table, false);
}

// The height is read from a filled measuring cell, so whatever configureCell or a resource change
// does to the frame counts here too.
double VRTableControllerHelper::heightForRow(TableView& table, IndexPath indexPath)
{
    return getCellForIndex(indexPath, table, true)->frame().size.height;
}

std::string VRTableControllerHelper::titleForHeaderInSection(TableView&, int section)
{
    if (!mSections || section < 0 || static_cast<size_t>(section) >= mSections->size())
        return "";
    return (*mSections)[static_cast<size_t>(section)]->title();
}

// Taps.

void VRTableControllerHelper::_tapRow(IndexPath indexPath)
{
    // Keeps this object alive until the click handler returns, even if the handler drops the last
    // outside reference.
    Ref<VRTableControllerHelper> keep(this);
    switch (cellTypeAtIndexPath(indexPath)) {
    case VRTableCellTypeLeading:
        onLeadingCellWasClickedForSection(getSectionForIndexPath(indexPath));
        break;
    case VRTableCellTypeTrailing:
        onTrailingCellWasClickedForSection(getSectionForIndexPath(indexPath));
        break;
    default:
        // Static rows also arrive here, with a null object, so onCellWasClicked must accept null
        // and can tell the row by its path.
        onCellWasClicked(getCellAtIndexPath(indexPath), indexPath);
        break;
    }
}

void VRTableControllerHelper::didSelectRow(TableView&, IndexPath indexPath)
{
    _tapRow(indexPath);
}

void VRTableControllerHelper::accessoryButtonTappedForRow(TableView&, IndexPath indexPath)
{
    _tapRow(indexPath);
}

// Deletion.

bool VRTableControllerHelper::canEditRow(TableView&, IndexPath indexPath)
{
    // Only a resource row has an object of its own to remove.
    return allowEditing() && !hasStreamingSections() && cellTypeAtIndexPath(indexPath) == VRTableCellTypeResource;
}

// Remembers the row, then either deletes it at once or asks first. With a sheet, this returns
// before anything is removed, and clickedButtonAtIndex finishes the work.
void VRTableControllerHelper::commitEditingStyle(TableView& table, TableViewCellEditingStyle, IndexPath indexPath)
{
    mDeletingIndexPath = indexPath;
    if (!shouldConfirmResourceDeletion()) {
        _deleteRemembered();
        return;
    }
    Object* resource = getCellAtIndexPath(indexPath);
    mDeletionSheet = ActionSheet::make(getResourceDeletePromptText(resource), this, getResourceDeleteCancelText(),
                                       getResourceDeleteConfirmText(), {});
    mDeletionSheet->showInView(view() != nullptr ? *view() : table);
}

void VRTableControllerHelper::clickedButtonAtIndex(ActionSheet& sheet, int index)
{
    // This object may be the delegate of other sheets as well; their buttons must not touch the
    // pending deletion.
    if (&sheet != mDeletionSheet.get())
        return;
    // The member is cleared while sheet is still read below, so this reference keeps the sheet
    // alive until the end.
    Ref<ActionSheet> keep(mDeletionSheet);
    mDeletionSheet = nullptr;
    if (index == sheet.destructiveButtonIndex())
        _deleteRemembered();
    else
        mDeletingIndexPath.reset();
}

// Removes the remembered row from its section and from the table. The path is resolved again here,
// as the rows may have changed while the sheet was open; a row that is gone or is no longer a
// resource is left alone.
void VRTableControllerHelper::_deleteRemembered()
{
    if (!mDeletingIndexPath)
        return;
    const IndexPath indexPath = *mDeletingIndexPath;
    // Cleared before the work starts, so a repeated call finds nothing to delete.
    mDeletingIndexPath.reset();
    const std::optional<RowData> data = _rowAt(indexPath);
    if (!data || data->type != VRTableCellTypeResource)
        return;
    Ref<VRTableSectionDescription> section(data->section);
    const size_t row = data->row;
    const size_t dataRow = data->dataRow;
    section->matchupExpandedViews();
    const bool wasExpanded = dataRow < section->expandedViews().size() && section->expandedViews()[dataRow];
    // The rows leaving, as the table numbers them before the change: the row and its action row.
    std::vector<IndexPath> rows{indexPath};
    // Must be worked out before the object is removed, since a reversed row depends on the count.
    // With 10 rows and new content at the bottom, an object at section row 3 shows at row 6 and
    // its action row at 5.
    if (wasExpanded)
        rows.push_back({indexPath.section, _displayedRow(indexPath.section, row + 1)});
    // The section changes before the table is told, so that the table finds the new row count when
    // it asks. The returned reference keeps the object alive for the hook below.
    Ref<Object> resource = section->removeObjectAtIndex(dataRow);
    if (TableView* table = tableView())
        table->deleteRows(rows, TableViewRowAnimation::Fade);
    onResourceWasDeleted(resource.get());
}

// The A-Z index.

std::vector<std::string> VRTableControllerHelper::sectionIndexTitles(TableView&)
{
    // An empty table gets no index at all, rather than letters that lead nowhere.
    if (!isAlphabeticalList() || getNumCellsInTable() == 0)
        return {};
    std::vector<std::string> titles;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        titles.emplace_back(1, letter);
    titles.emplace_back("#");
    return titles;
}

// Picks the section for an index letter: an exact title first, then the first section whose title
// starts later, then the last section. With sections A, C and M, tapping B gives section 1 and
// tapping Z gives section 2. This expects the sections in ascending order of title.
int VRTableControllerHelper::sectionForSectionIndexTitle(TableView&, const std::string& title, int)
{
    if (!isAlphabeticalList() || !mSections || mSections->empty())
        return 0;
    const Sections& sections = *mSections;
    if (title.empty())
        return 0;
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i]->title() == title)
            return static_cast<int>(i);
    // "#" sorts before the letters, so the search for a later title would lead it to the start; it
    // goes to the last section instead.
    if (title != "#")
        for (size_t i = 0; i < sections.size(); ++i) {
            const std::string& sectionTitle = sections[i]->title();
            // Compared as unsigned bytes, so titles starting with a non-ASCII character count as
            // later than any letter, also where char is signed.
            if (!sectionTitle.empty() && static_cast<unsigned char>(sectionTitle[0]) > static_cast<unsigned char>(title[0]))
                return static_cast<int>(i);
        }
    return static_cast<int>(sections.size()) - 1;
}

// Expansion.

bool VRTableControllerHelper::isExpandedAtIndexPath(IndexPath indexPath)
{
    const std::optional<RowData> data = _rowAt(indexPath);
    if (!data || data->type != VRTableCellTypeResource)
        return false;
    const std::vector<bool>& expanded = data->section->expandedViews();
    return data->dataRow < expanded.size() && expanded[data->dataRow];
}

// Opens or closes the action row under a resource row. Any other row is reported through the
// assertion handler and changes nothing.
void VRTableControllerHelper::toggleExpansionAtIndexPath(IndexPath indexPath)
{
    const std::optional<RowData> data = _rowAt(indexPath);
    if (!data || data->type != VRTableCellTypeResource) {
        AssertionHandler::fail(__FILE__, __LINE__, "Trying to expand a non-resource cell");
        return;
    }
    VRTableSectionDescription* section = data->section;
    const size_t row = data->row;
    const size_t dataRow = data->dataRow;
    const bool expand = !isExpandedAtIndexPath(indexPath);
    TableView* table = tableView();
    if (!expand) {
        // Deletions are numbered as the table stood before the change.
        const IndexPath actionRow{indexPath.section, _displayedRow(indexPath.section, row + 1)};
        section->setExpanded(dataRow, false);
        if (table != nullptr)
            table->deleteRows({actionRow}, TableViewRowAnimation::Fade);
        return;
    }
    section->setExpanded(dataRow, true);
    // An insertion is numbered as the table stands after the change, so this runs after
    // setExpanded. With 5 rows and new content at the bottom, expanding section row 2 makes 6
    // rows, and the action row appears at 6 - 1 - 3 = 2.
    if (table != nullptr)
        table->insertRows({{indexPath.section, _displayedRow(indexPath.section, row + 1)}}, TableViewRowAnimation::Fade);
}

// Scrolling to the head: the top, or the bottom when new content shows there.

bool VRTableControllerHelper::_isScrolledToHead()
{
    if (!mSections)
        return true;
    TableView* table = tableView();
    if (table == nullptr)
        return true;
    // With no sections, table or visible rows there is nothing to have scrolled away from, so the
    // answer is true.
    const std::vector<IndexPath> visible = table->indexPathsForVisibleRows();
    if (visible.empty())
        return true;
    if (isNewContentShownAtBottom()) {
        const int lastSection = table->numberOfSections() - 1;
        return visible.back() == IndexPath{lastSection, table->numberOfRowsInSection(lastSection) - 1};
    }
    return visible.front() == IndexPath{0, 0};
}

void VRTableControllerHelper::_scrollToTableHead(bool bAnimated)
{
    TableView* table = tableView();
    if (!mSections || table == nullptr)
        return;
    if (isNewContentShownAtBottom()) {
        // A footer lies below the last row, so it is the real bottom; scrolling to the last row
        // would leave it out of view. The header plays the same part at the top.
        if (View* footer = table->tableFooterView()) {
            table->scrollRectToVisible(footer->frame(), bAnimated);
            return;
        }
        const int lastSection = table->numberOfSections() - 1;
        // The target row must exist, so an empty last section causes no scrolling.
        if (lastSection >= 0 && table->numberOfRowsInSection(lastSection) > 0)
            table->scrollToRow({lastSection, table->numberOfRowsInSection(lastSection) - 1},
                               TableViewScrollPosition::Bottom, bAnimated);
        return;
    }
    if (View* header = table->tableHeaderView()) {
        table->scrollRectToVisible(header->frame(), bAnimated);
        return;
    }
    if (table->numberOfSections() > 0 && table->numberOfRowsInSection(0) > 0)
        table->scrollToRow({0, 0}, TableViewScrollPosition::Top, bAnimated);
}
