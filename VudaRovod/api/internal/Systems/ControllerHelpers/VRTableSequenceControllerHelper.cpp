// List pages: results to sections, applying them, pagination and streaming.
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

#include "Common/VRDelegateChained.h"
#include "Common/VRLog.h"
#include "ControllerHelpers/VRTableSequenceControllerLoadMoreCell.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Services/Bases/VRResource.h"
#include "Services/Bases/VRService.h"
#include "objects/ClassDefinition.h"
#include "ui/Assertion.h"
#include "ui/Label.h"
#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

namespace {

// These texts must match the ones registered in staticClass letter for letter: the delegates made
// below carry the selector, and it leads back to the method through its name. Renaming one means
// changing both.
const Selector kPaginationSucceeded = Selector::named("_paginationRequestSucceeded:chainedDelegate:");
const Selector kPaginationFailed = Selector::named("_paginationRequestFailed:chainedDelegate:");
const Selector kStreamingSucceeded = Selector::named("_streamingPaginationSucceeded:");

// Gives the apply path a series in every case: the cast yields null both for a null result and for
// an object of another class, and an empty series then stands in, which later counts as no new
// sections.
Ref<VRPaginatedSeries> seriesOrEmpty(Object* result)
{
    Ref<VRPaginatedSeries> series(dynamic_cast<VRPaginatedSeries*>(result));
    return series ? series : VRPaginatedSeries::paginatedSeries();
}

} // namespace

const ClassInfo& VRTableSequenceControllerHelper::staticClass()
{
    return defineClassOnce<VRTableSequenceControllerHelper, VRTableControllerHelper>(
        "VRTableSequenceControllerHelper", [](ClassInfo& cls) {
            // By their texts: the record may be built while other files' statics are made, before the
            // selectors above exist.
            cls.action<&VRTableSequenceControllerHelper::_paginationRequestSucceeded>("_paginationRequestSucceeded:chainedDelegate:");
            cls.action<&VRTableSequenceControllerHelper::_paginationRequestFailed>("_paginationRequestFailed:chainedDelegate:");
            cls.action<&VRTableSequenceControllerHelper::_streamingPaginationSucceeded>("_streamingPaginationSucceeded:");
        });
}

VRTableSequenceControllerHelper::VRTableSequenceControllerHelper() = default;

// The countdown's callback holds a plain this, so the timer must not outlive the page.
VRTableSequenceControllerHelper::~VRTableSequenceControllerHelper()
{
    cancelStreamingCountdown();
}

// The hooks a list page must fill.

void VRTableSequenceControllerHelper::doIndexActionWithPage(unsigned, const VRDelegate&, const VRDelegate&)
{
    forgotToOverride("doIndexActionWithPage:onSuccess:onFailure:");
}

std::string VRTableSequenceControllerHelper::getCellControllerNameForStreamingCells()
{
    forgotToOverride("getCellControllerNameForStreamingCells");
    return "";
}

void VRTableSequenceControllerHelper::doIndexActionWithOffset(size_t, const VRDelegate&, const VRDelegate&)
{
    forgotToOverride("doIndexActionWithOffset:onSuccess:onFailure:");
}

void VRTableSequenceControllerHelper::populateResourceMap(VRResourceControllerMap&)
{
    forgotToOverride("populateResourceMap:");
}

// Defaults.

void VRTableSequenceControllerHelper::onRefreshingData()
{
    // A refresh brings the first page, so the next load-more tap raises the counter to 2 and asks
    // for page 2.
    mNumLoadedPages = 1;
}

void VRTableSequenceControllerHelper::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // A page without a service requests nothing, and neither delegate is called from here; such a
    // page has to override this method to load data.
    if (const ClassInfo* service = getService())
        VRService::requestIndex(*service, onSuccess, onFailure);
}

void VRTableSequenceControllerHelper::configureCell(TableViewCell* cell, bool asLeading, bool asTrailing, bool asOdd)
{
    if (dynamic_cast<VRTableSequenceControllerLoadMoreCell*>(cell) != nullptr)
        return;
    VRTableControllerHelper::configureCell(cell, asLeading, asTrailing, asOdd);
}

void VRTableSequenceControllerHelper::viewDidLoad()
{
    VRTableControllerHelper::viewDidLoad();
    // Starts the paging and streaming state afresh, so that a countdown or loading flag left from
    // an earlier view cannot block or disturb the new one. The map is filled here and not in the
    // constructor, because a virtual call made there would not reach the derived page's
    // populateResourceMap.
    cancelStreamingCountdown();
    mIsLoadingNextPage = false;
    mNumLoadedPages = 0;
    rebuildResourceMap();
}

void VRTableSequenceControllerHelper::rebuildResourceMap()
{
    // A new map rather than additions to the old one, so names registered for an earlier state of
    // the page do not linger.
    mResourceMap = new VRResourceControllerMap;
    populateResourceMap(*mResourceMap);
}

// Rows.

Ref<Object> VRTableSequenceControllerHelper::getResourceFromSection(const Objects& objects, size_t row)
{
    // In a streaming list the row is an index into the entire set, while objects holds just the
    // loaded window. With base 40 and 20 items loaded, row 45 becomes objects[5], and rows 39 and
    // 60 give null because their items are not loaded.
    if (hasStreamingSections()) {
        const size_t base = _getLoadedBaseRowIndex();
        if (row < base || row >= base + _getNumItemsLoaded())
            return nullptr;
        row -= base;
    }
    // Checked for both kinds of list, since the window's item count and the size of objects come
    // from different places.
    return row < objects.size() ? objects[row] : nullptr;
}

// A row without a resource is normal in a streaming list and gets the placeholder cell's name;
// elsewhere it gives an empty name. A resource whose class has no entry in the map is logged and
// also gives an empty name, so a new resource class needs an entry in populateResourceMap.
std::string VRTableSequenceControllerHelper::getCellControllerNameFromSection(const Objects& objects, size_t row)
{
    Ref<Object> resource = getResourceFromSection(objects, row);
    if (!resource)
        return hasStreamingSections() ? getCellControllerNameForStreamingCells() : std::string();
    if (mResourceMap)
        if (std::optional<std::string> name = mResourceMap->getControllerName(resource->classInfo()))
            return *name;
    VRLog("No cell for a resource of class %s in %s", resource->classInfo().name().c_str(), classInfo().name().c_str());
    return "";
}

Object* VRTableSequenceControllerHelper::getResourceAtIndexPath(IndexPath indexPath)
{
    // Just the section is checked here; the row is passed on to getCellAtIndexPath as it is.
    if (!sections() || indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= sections()->size())
        return nullptr;
    return getCellAtIndexPath(indexPath);
}

// Searches the loaded objects in section order and compares resource ids, so a different object
// with the same id counts as a match. Objects that are not a VRResource are skipped, and an item
// outside a streaming window is not found.
std::optional<IndexPath> VRTableSequenceControllerHelper::getFirstIndexPathForResource(const VRResource& resource)
{
    if (!sections())
        return std::nullopt;
    const Sections& all = *sections();
    for (size_t s = 0; s < all.size(); ++s) {
        VRTableSectionDescription& section = *all[s];
        if (section.page() == nullptr)
            continue;
        const Objects& objects = section.page()->objects();
        for (size_t i = 0; i < objects.size(); ++i) {
            const auto* candidate = dynamic_cast<const VRResource*>(objects[i].get());
            if (candidate == nullptr || candidate->resourceId() != resource.resourceId())
                continue;
            // The index within the page is turned into a row in steps: first the rows that the
            // section puts before the object, then the window's offset for a streaming list, then
            // the displayed row. A row of 3 in a window that starts at 40 becomes 43.
            size_t row = _rowForObjectIndex(section, i);
            if (hasStreamingSections() && section.page()->header() != nullptr)
                row += section.page()->header()->m_nCurrentOffset;
            return IndexPath{static_cast<int>(s), _displayedRow(static_cast<int>(s), row)};
        }
    }
    return std::nullopt;
}

// Reads what _sectionsFromResources stored, so the answer changes with each result applied, pages
// and streaming windows included.
VRTableSequenceControllerHelper::Objects VRTableSequenceControllerHelper::getMetaDataOfType(const ClassInfo& cls) const
{
    Objects matching;
    for (const Ref<Object>& object : mMetaDataObjects)
        if (object && object->isKindOf(cls))
            matching.push_back(object);
    return matching;
}

// Results to sections.

std::optional<VRTableSequenceControllerHelper::Sections> VRTableSequenceControllerHelper::_sectionsFromResources(
    VRPaginatedSeries* result)
{
    // Cleared before the null check, so a null result also drops the metadata of the result before
    // it.
    mMetaDataObjects.clear();
    if (result == nullptr)
        return std::nullopt;
    if (const Objects* metadata = result->tableMetaDataObjects()) {
        // Copied before the result's list is emptied, because the pointer was obtained from the
        // result itself.
        mMetaDataObjects = *metadata;
        result->setTableMetaDataObjects({});
    }
    // Comes after the metadata step: a result that carries metadata but no objects still leaves
    // its metadata for the page.
    if (result->count() == 0)
        return std::nullopt;
    // The first object alone decides the kind of result. If it is not a section, the whole series
    // is taken as plain resources and goes into one untitled section.
    if (dynamic_cast<VRTableSectionDescription*>(result->objectAtIndex(0)) == nullptr) {
        Sections one;
        one.push_back(VRTableSectionDescription::sectionWithTitle("", VRPaginatedSeries::paginatedSeriesFromSeries(*result)));
        return one;
    }
    Sections kept;
    for (const Ref<Object>& object : *result) {
        Ref<VRTableSectionDescription> section(dynamic_cast<VRTableSectionDescription*>(object.get()));
        if (!section)
            continue;  // a reply of sections holds nothing else
        // The test looks at page objects and the leading cell, whose name may come from the
        // section or from the page's hook. A section with neither is dropped.
        const bool hasObjects = section->page() != nullptr && section->page()->count() > 0;
        if (hasObjects || !section->leadingCellName().empty() ||
            !getLeadingCellControllerNameForSection(section.get()).empty())
            kept.push_back(section);
    }
    // No sections are reported as nullopt, not as an empty list, so the caller can treat "nothing
    // new" as one case.
    if (kept.empty())
        return std::nullopt;
    return kept;
}

// Applying a result.

void VRTableSequenceControllerHelper::_onDataLoaded(VRPaginatedSeries* result, bool isIncremental)
{
    // The hooks called below may release the page or the result, so both are held until the end.
    Ref<VRTableSequenceControllerHelper> keep(this);
    Ref<VRPaginatedSeries> series(result);
    // This and the scroll position are read before anything changes: setSections would make the
    // first load look like a later one, and new rows would shift the position.
    const bool firstLoad = !hasSections();
    const bool scrolledToHead = _isScrolledToHead();
    onBeforeResourcesProcessed(series.get());
    std::optional<Sections> fresh = _sectionsFromResources(series.get());
    // The hook gets the optional by reference and may empty or refill it, so the tests on fresh
    // come after this call.
    onSectionsCreated(fresh);

    if (fresh && usesHeaderResource()) {
        const int index = getHeaderResourceSectionIndex();
        if (index >= 0 && static_cast<size_t>(index) < fresh->size()) {
            Ref<VRTableSectionDescription> section = (*fresh)[static_cast<size_t>(index)];
            // The result's own header wins; the section page's header serves when the result has
            // none, as can happen with a reply made of ready sections.
            const VRPaginatedSeriesHeader* header = series && series->header() != nullptr ? series->header()
                                                    : section->page() != nullptr          ? section->page()->header()
                                                                                          : nullptr;
            // The header resource is taken from page 1 alone. On later pages the first object is
            // an ordinary row and must stay in the list.
            if (header != nullptr && header->m_nCurrentPage == 1 && section->page() != nullptr &&
                section->page()->count() > 0) {
                // Taken out through the section, not through its page, so that the expanded flags
                // stay lined up with the remaining objects.
                Ref<Object> headerResource = section->removeObjectAtIndex(0);
                onHeaderResourceDownloaded(headerResource.get());
                // If the header resource was the section's sole object, the section goes too; if
                // it was also the sole section, fresh becomes none and the result counts as
                // bringing nothing new.
                if (section->page()->count() == 0) {
                    fresh->erase(fresh->begin() + index);
                    if (fresh->empty())
                        fresh.reset();
                }
            }
        }
    }

    TableView* table = tableView();
    // Decided before fresh is moved into the sections below. A moved-from optional still reports a
    // value, so testing it afterwards would mislead.
    const bool haveNew = fresh && !fresh->empty();
    if (firstLoad) {
        setSections(std::move(fresh));
        if (haveNew)
            _reloadTableData();
    } else if (allowPagination() && hasStreamingSections() && fresh && sections()->size() == fresh->size()) {
        // A streaming window replaces the last one: the rows stay, the visible ones take their items.
        setSections(std::move(fresh));
        // This branch needs the same number of sections as before, because the table is not
        // reloaded and keeps its own idea of the layout.
        refillVisibleStreamingRows();
    } else if (!isIncremental) {
        setSections(std::move(fresh));
        if (haveNew)
            _reloadTableData();
    } else if (sections()->empty()) {
        setSections(std::move(fresh));
        _reloadTableData();
    } else {
        // A merge touches the last section alone: the last new section goes into the last one
        // shown, and other new sections are not used in this branch.
        Ref<VRTableSectionDescription> last = sections()->back();
        const int lastIndex = static_cast<int>(sections()->size()) - 1;
        // Read before the merge, which may replace the section's page header and so change the
        // answer. It also picks the side: a further page goes after the existing objects, while an
        // update to an unpaged list goes in front.
        const bool paginated = _isDataPaginated();
        size_t added = 0;
        if (haveNew)
            added = last->addContentsOfSectionWhereUnique(*fresh->back(), true, !paginated);
        if (paginated) {
            _reloadTableData();
        } else if ((table != nullptr && table->contentSize().height > table->frame().size.height) ||
                   (last->page() != nullptr && last->page()->count() > kInsertRowsAbove)) {
            // Inserting fits a list that already overflows its frame or holds more than 15 objects
            // after the merge; a shorter one is reloaded. The rows are inserted at the front
            // because the unpaged merge put its objects there.
            _appendNumItems(added, lastIndex, true);
        } else {
            _reloadTableData();
        }
    }

    if (table != nullptr) {
        // Uses the position read at the start: a list that was at its head returns there after the
        // change, while one scrolled further down stays put and just flashes its indicators. The
        // flag passed on is false for the first load.
        if (scrolledToHead)
            _scrollToTableHead(!firstLoad);
        else
            table->flashScrollIndicators();
    }
    onResourcesDownloaded(series.get());
}

void VRTableSequenceControllerHelper::refillVisibleStreamingRows()
{
    TableView* table = tableView();
    if (table == nullptr || !sections() || sections()->empty())
        return;
    const int lastIndex = static_cast<int>(sections()->size()) - 1;
    VRTableSectionDescription& last = *sections()->back();
    if (last.page() == nullptr)
        return;
    const size_t offset = last.page()->header() != nullptr ? last.page()->header()->m_nCurrentOffset : 0;
    // Row of the window's first item: the leading cell, the static cells and the offset come
    // before it. With a leading cell, no static cells and offset 40 this is 41, so the window's
    // third object belongs to row 43.
    const size_t first = (last.leadingCellName().empty() ? 0 : 1) + last.staticCells().size() + offset;
    // A copy, so the loop stays valid even if refilling a cell leads to the section's page being
    // changed.
    const Objects objects = last.page()->objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const int row = _displayedRow(lastIndex, first + i);
        if (row < 0)
            continue;
        // Rows without a cell at the moment are passed over; they take their item when the table
        // next asks for them.
        if (TableViewCell* cell = table->cellForRow({lastIndex, row}))
            _changeResource(objects[i].get(), cell, row);
    }
}

// Call it after the objects were merged into the section: the rows are worked out from the new
// contents, and the table expects its data to hold the inserted rows already.
void VRTableSequenceControllerHelper::_appendNumItems(size_t count, int sectionIndex, bool bAtFront)
{
    TableView* table = tableView();
    VRTableSectionDescription* section = getSectionAtIndex(sectionIndex);
    if (table == nullptr || section == nullptr)
        return;
    const size_t objects = section->page() != nullptr ? section->page()->count() : 0;
    // Keeps the subtraction below from wrapping when more rows are asked for than the page has
    // objects.
    count = std::min(count, objects);
    std::vector<IndexPath> rows;
    for (size_t i = 0; i < count; ++i) {
        // With 20 objects and a count of 3, the front gives indexes 0, 1, 2 and the end gives 17,
        // 18, 19.
        const size_t objectIndex = bAtFront ? i : objects - count + i;
        rows.push_back({sectionIndex, _displayedRow(sectionIndex, _rowForObjectIndex(*section, objectIndex))});
    }
    table->beginUpdates();
    table->insertRows(rows, TableViewRowAnimation::Fade);
    table->endUpdates();
}

// Pagination.

void VRTableSequenceControllerHelper::_reloadTableData()
{
    // The load-more cell's name must be set before the base class reloads, so that its row is part
    // of the reloaded table.
    _createAndDisplayPaginationControls();
    VRTableControllerHelper::_reloadTableData();
}

bool VRTableSequenceControllerHelper::_isDataPaginated()
{
    // Paging concerns the last section alone, and its page header is what marks the data as paged;
    // without one there is no position to continue from.
    if (!allowPagination() || !sections() || sections()->empty())
        return false;
    const VRPaginatedSeries* page = sections()->back()->page();
    return page != nullptr && page->header() != nullptr;
}

void VRTableSequenceControllerHelper::_createAndDisplayPaginationControls()
{
    // Streaming lists fetch by offset while scrolling, so they get no load-more row.
    if (!_isDataPaginated() || hasStreamingSections())
        return;
    VRTableSectionDescription& last = *sections()->back();
    if (last.trailingCellName().empty()) {
        last.setTrailingCellName(kLoadMoreCellName);
        return;
    }
    // Finding the load-more name already there is normal, since this runs on each reload. Another
    // name means the page uses the trailing cell itself, which clashes with paging.
    if (last.trailingCellName() != kLoadMoreCellName)
        AssertionHandler::fail(__FILE__, __LINE__, "Pagination requires the trailing cell of the desired section be empty");
}

// Finds the row by position, as the last row of the last section, and does not check what it
// shows. Whoever needs the load-more cell must test the cell's type, as
// _setPaginationCellIsLoading does.
std::optional<IndexPath> VRTableSequenceControllerHelper::loadMoreRow()
{
    TableView* table = tableView();
    if (table == nullptr || table->numberOfSections() == 0)
        return std::nullopt;
    const int section = table->numberOfSections() - 1;
    const int rows = table->numberOfRowsInSection(section);
    if (rows == 0)
        return std::nullopt;
    return IndexPath{section, rows - 1};
}

void VRTableSequenceControllerHelper::_setPaginationCellIsLoading(bool bLoading)
{
    TableView* table = tableView();
    if (std::optional<IndexPath> row = loadMoreRow(); row && table != nullptr) {
        if (bLoading)
            table->deselectRow(*row, true);
        if (auto* cell = dynamic_cast<VRTableSequenceControllerLoadMoreCell*>(table->cellForRow(*row)))
            cell->setIsLoading(bLoading);
    }
    // Set even when the row is missing or has no cell, because the flag is what stops a second
    // request, not the cell's look.
    mIsLoadingNextPage = bLoading;
}

void VRTableSequenceControllerHelper::onTrailingCellWasClickedForSection(VRTableSectionDescription* section)
{
    onTrailingCellWasClickedForSection(section, VRDelegate(), VRDelegate());
}

void VRTableSequenceControllerHelper::onTrailingCellWasClickedForSection(VRTableSectionDescription* section,
                                                                         const VRDelegate& onSuccess,
                                                                         const VRDelegate& onFailure)
{
    // Trailing cells of other sections are ignored here. Like the checks that follow, this returns
    // without calling either delegate, so a caller cannot count on an answer.
    if (section == nullptr || !sections() || sections()->empty() || sections()->back().get() != section)
        return;
    const VRPaginatedSeriesHeader* header = section->page() != nullptr ? section->page()->header() : nullptr;
    if (mIsLoadingNextPage || header == nullptr || header->isLastPageLoaded())
        return;
    Ref<VRTableSequenceControllerHelper> keep(this);
    // The counter and the loading flag change before the request goes out. If the answer came
    // during the call, setting the flag afterwards would leave it on and block further pages. From
    // 1 loaded page this asks for page 2; a failure takes the step back.
    ++mNumLoadedPages;
    _setPaginationCellIsLoading(true);
    doIndexActionWithPage(mNumLoadedPages, VRDelegate(this, kPaginationSucceeded, onSuccess),
                          VRDelegate(this, kPaginationFailed, onFailure));
}

void VRTableSequenceControllerHelper::doLoadMoreOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Goes through the same checks as a tap, so a load in progress or a last page already loaded
    // makes this do nothing.
    if (sections() && !sections()->empty())
        onTrailingCellWasClickedForSection(sections()->back().get(), onSuccess, onFailure);
}

void VRTableSequenceControllerHelper::_paginationRequestSucceeded(Object* result, Object* chained)
{
    Ref<VRTableSequenceControllerHelper> keep(this);
    Ref<Object> keepChained(chained);
    // Must be found before the new page is applied. With 20 objects and no other rows, the
    // load-more row is row 20; after 20 more objects, row 20 shows the first new one and the last
    // row is 40.
    const std::optional<IndexPath> row = loadMoreRow();
    _setPaginationCellIsLoading(false);
    _onDataLoadedWrapper(seriesOrEmpty(result).get(), true);
    // The row that was the load-more row fades in afresh.
    TableView* table = tableView();
    // The reload may have left fewer sections or rows than before, and the table must not be asked
    // to change a row it no longer has.
    if (row && table != nullptr && row->section < table->numberOfSections() &&
        row->row < table->numberOfRowsInSection(row->section)) {
        // Deleting and inserting the same path in one update leaves the row count as it was, so
        // the data needs no change for it.
        table->beginUpdates();
        table->deleteRows({*row}, TableViewRowAnimation::Fade);
        table->insertRows({*row}, TableViewRowAnimation::Fade);
        table->endUpdates();
    }
    // Runs last, when the new rows are in place, and passes the result as it arrived, not the
    // empty series that may have stood in for it.
    VRDelegateChained::invokeIfChained(chained, result);
}

void VRTableSequenceControllerHelper::_paginationRequestFailed(Object* failure, Object* chained)
{
    // The page's own delegate and the chained one both run below and could release any of these
    // three, so they are held to the end.
    Ref<VRTableSequenceControllerHelper> keep(this);
    Ref<Object> keepFailure(failure);
    Ref<Object> keepChained(chained);
    // Clears the loading flag as well, without which a retry would be refused.
    _setPaginationCellIsLoading(false);
    // The failed page was not loaded: the next tap asks for it again instead of skipping it.
    if (mNumLoadedPages > 0)
        --mNumLoadedPages;
    mPaginationAlert = AlertView::make("", "VudaRovod was unable to load more items. Please try again", nullptr, "Ok", {});
    // The alert is created in any case but shown just when the page's view is in a window; a page
    // that has left the screen fails without it.
    if (View* shown = view(); shown != nullptr && shown->window() != nullptr)
        mPaginationAlert->show(*shown->window());
    // The page's general failure delegate hears of it first, then the one given for this
    // particular load.
    getOnFailureDelegate().invoke(failure);
    VRDelegateChained::invokeIfChained(chained, failure);
}

// Streaming.

void VRTableSequenceControllerHelper::cancelStreamingCountdown()
{
    // Safe to repeat: id 0 means that no countdown is running, which isStreamingRequestScheduled
    // also relies on, so both fields are reset together.
    if (mStreamingLoop != nullptr && mCountdownToStreamingRequest != 0)
        mStreamingLoop->cancelTimer(mCountdownToStreamingRequest);
    mCountdownToStreamingRequest = 0;
    mStreamingLoop = nullptr;
}

void VRTableSequenceControllerHelper::willDisplayCell(TableView&, TableViewCell&, IndexPath)
{
    if (!hasStreamingSections())
        return;
    // Every row shown pushes the request on: it goes out once scrolling stops showing rows.
    cancelStreamingCountdown();
    // The loop is remembered because the timer has to be cancelled on the loop that holds it, not
    // on whichever is current at that time.
    mStreamingLoop = &RunLoop::current();
    mCountdownToStreamingRequest =
        mStreamingLoop->callAfter(kStreamingDelayMicros, [this] { _downloadCurrentStreamingPage(); }, this);
}

void VRTableSequenceControllerHelper::_downloadCurrentStreamingPage()
{
    Ref<VRTableSequenceControllerHelper> keep(this);
    // Forgotten first: the request's answer may show rows, which schedule the next one.
    mCountdownToStreamingRequest = 0;
    mStreamingLoop = nullptr;
    // Stays 0, and so asks for the start of the set, when no row is visible or the first visible
    // row is not a resource, for example a leading cell.
    size_t item = 0;
    if (TableView* table = tableView()) {
        const std::vector<IndexPath> visible = table->indexPathsForVisibleRows();
        if (!visible.empty())
            if (const std::optional<RowData> first = _rowAt(visible.front()); first && first->type == VRTableCellTypeResource)
                item = first->dataRow;
    }
    // The comparison guards the unsigned subtraction: item 42 gives offset 37, while item 3 gives
    // 0 instead of wrapping to a huge number.
    const size_t offset = item > kStreamingRowsAbove ? item - kStreamingRowsAbove : 0;
    doIndexActionWithOffset(offset, VRDelegate(this, kStreamingSucceeded), VRDelegate());
}

void VRTableSequenceControllerHelper::_streamingPaginationSucceeded(Object* result)
{
    // Applied as incremental, so _onDataLoaded can swap the window in place without reloading the
    // table.
    _onDataLoadedWrapper(seriesOrEmpty(result).get(), true);
}

// Section headers and footers.

Ref<View> VRTableSequenceControllerHelper::createPlainTableSectionHeader(int index)
{
    if (!sections() || index < 0 || static_cast<size_t>(index) >= sections()->size())
        return nullptr;
    const std::string& title = (*sections())[static_cast<size_t>(index)]->title();
    if (title.empty())
        return nullptr;
    Ref<View> header = VRControllerLoader::loadView(kPlainSectionHeaderName, nullptr);
    if (!header) {
        VRLog("No %s view to show", kPlainSectionHeaderName);
        return nullptr;
    }
    // The title is optional for the view: without a label at that tag the header is still
    // returned, just without the text.
    if (auto* label = dynamic_cast<Label*>(header->viewWithTag(kPlainSectionHeaderTitleTag)))
        label->setText(title);
    return header;
}

View* VRTableSequenceControllerHelper::getHeaderForSection(int index)
{
    if (!sections() || index < 0 || static_cast<size_t>(index) >= sections()->size())
        return nullptr;
    // The section stores its header as a plain Object, so the cast gives null both when none is
    // set and when it is not a View.
    return dynamic_cast<View*>((*sections())[static_cast<size_t>(index)]->headerView());
}

View* VRTableSequenceControllerHelper::getFooterForSection(int index)
{
    if (!sections() || index < 0 || static_cast<size_t>(index) >= sections()->size())
        return nullptr;
    return dynamic_cast<View*>((*sections())[static_cast<size_t>(index)]->footerView());
}

// Shared by the view and height callbacks. A plain header is built on the first request and stored
// in the section, so both callbacks work with the same view and it is not loaded twice.
View* VRTableSequenceControllerHelper::headerViewFor(TableView& table, int index)
{
    View* header = getHeaderForSection(index);
    if (header == nullptr && table.style() == TableViewStyle::Plain && usePlainTableSectionHeaders())
        if (Ref<View> plain = createPlainTableSectionHeader(index)) {
            (*sections())[static_cast<size_t>(index)]->setHeaderView(plain);
            // The section now holds a reference, so this raw pointer stays valid after plain goes
            // out of scope.
            header = plain.get();
        }
    return header;
}

Ref<View> VRTableSequenceControllerHelper::viewForHeaderInSection(TableView& table, int index)
{
    return Ref<View>(headerViewFor(table, index));
}

double VRTableSequenceControllerHelper::heightForHeaderInSection(TableView& table, int index)
{
    // A header view decides the height by its frame. Without one, a plain table that does not use
    // plain headers gets 0 even for a titled section; otherwise a title gives 38 points and a
    // missing title 0.
    if (View* header = headerViewFor(table, index))
        return header->frame().size.height;
    if (table.style() == TableViewStyle::Plain && !usePlainTableSectionHeaders())
        return 0;
    const bool titled = sections() && index >= 0 && static_cast<size_t>(index) < sections()->size() &&
                        !(*sections())[static_cast<size_t>(index)]->title().empty();
    return titled ? kTitledHeaderHeight : 0;
}

Ref<View> VRTableSequenceControllerHelper::viewForFooterInSection(TableView&, int index)
{
    return Ref<View>(getFooterForSection(index));
}

double VRTableSequenceControllerHelper::heightForFooterInSection(TableView&, int index)
{
    View* footer = getFooterForSection(index);
    // Unlike headers, footers have no fallback height: a section without a footer view takes up no
    // space here.
    return footer != nullptr ? footer->frame().size.height : 0;
}

namespace {
// Registered before main: list pages made by name derive from the class.
const bool s_bVRTableSequenceControllerHelperRegistered = (VRTableSequenceControllerHelper::staticClass(), true);
} // namespace
