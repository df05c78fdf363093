// Table screens: set-up, appearance, loading and applying results, the header and the empty-data
// footer, the section queries. Rows, cells, taps and editing are in VRTableControllerHelperRows.cpp.
#include "ControllerHelpers/VRTableControllerHelper.h"

#include "Common/VRLog.h"
#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerHelpers/VRViewController.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Poller/VRPoller.h"
#include "Session/VRByName.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Assertion.h"

#include <cstdio>

using namespace platform;
using namespace platform::ui;

// Registers the class once and gives its actions the names by which selectors find them. The two
// delegates made further down look up "_onDataLoadedWrapper:" and "_onDataFailedLoading", so a
// name changed here must change there too.
const ClassInfo& VRTableControllerHelper::staticClass()
{
    return defineClassOnce<VRTableControllerHelper, TableViewController>("VRTableControllerHelper", [](ClassInfo& cls) {
        // The method has two overloads, so the action is written out as a call whose single
        // argument picks the right one. An object of another class is ignored.
        cls.addAction(Selector::named("_onDataLoadedWrapper:"), [](Object& self, Object* result, Object*) {
            if (auto* screen = dynamic_cast<VRTableControllerHelper*>(&self))
                screen->_onDataLoadedWrapper(result);
            return Ref<Object>();
        });
        cls.action<&VRTableControllerHelper::_onDataFailedLoading>("_onDataFailedLoading");
        cls.action<&VRTableControllerHelper::showLoadingScreen>("showLoadingScreen");
        cls.action<&VRTableControllerHelper::hideLoadingScreen>("hideLoadingScreen");
        cls.action<&VRTableControllerHelper::reloadDataFromServer>("reloadDataFromServer");
    });
}

VRTableControllerHelper::VRTableControllerHelper() = default;

// Undoes every link by which something that outlives the screen could still call it: the observer,
// the cells, the sheet, the table and the header view.
VRTableControllerHelper::~VRTableControllerHelper()
{
    stopObservingRefresh();
    // Cells hold a plain pointer to their screen. One kept alive elsewhere would otherwise point
    // at a destroyed object.
    for (VRTableCellHelper* cell : mCells)
        cell->mOwningTable = nullptr;
    mCells.clear();
    // The sheet only borrows this screen as its delegate.
    if (mDeletionSheet && mDeletionSheet->isVisible())
        mDeletionSheet->dismissWithClickedButtonIndex(mDeletionSheet->cancelButtonIndex(), false);
    mDeletionSheet = nullptr;
    // The table first stops asking this screen: taking its header away reloads it.
    if (isViewLoaded())
        if (TableView* table = tableView()) {
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
            if (table->tableHeaderView() != nullptr)
                table->setTableHeaderView(nullptr);
        }
    if (mTableHeaderController && mTableHeaderController->isViewLoaded())
        mTableHeaderController->view()->removeFromSuperview();
    mTableHeaderController = nullptr;
}

void VRTableControllerHelper::reportProgrammingError(const std::string& message)
{
    // The handler may return (tests record instead): the caller then answers nothing.
    AssertionHandler::fail(__FILE__, __LINE__, message);
}

// Names the object's own class, so the message points at the page and not at this base. A message
// longer than 255 characters is cut to fit the buffer.
void VRTableControllerHelper::forgotToOverride(const char* hook) const
{
    char message[256];
    std::snprintf(message, sizeof message, "Controller '%s' forgot to override '%s'", classInfo().name().c_str(), hook);
    AssertionHandler::fail(__FILE__, __LINE__, message);
}

View* VRTableControllerHelper::ownView()
{
    return VRViewHelper::framedPageView(view());
}

// The hooks a page must fill.

void VRTableControllerHelper::actionPressedForTag(int, IndexPath)
{
    forgotToOverride("actionPressedForTag:indexPath:");
}

std::string VRTableControllerHelper::actionCellClassName()
{
    forgotToOverride("actionCellClassName");
    return "";
}

std::string VRTableControllerHelper::getCellControllerNameFromSection(const Objects&, size_t)
{
    forgotToOverride("getCellControllerNameFromSection:atRow:");
    return "";
}

Ref<Object> VRTableControllerHelper::getResourceFromSection(const Objects&, size_t)
{
    forgotToOverride("getResourceFromSection:atRow:");
    return nullptr;
}

// When the handler returns, the sections stay as they were, and the wrapper carries on with the
// old ones, or with the empty footer if there are none.
void VRTableControllerHelper::_onDataLoaded(VRPaginatedSeries*, bool)
{
    forgotToOverride("_onDataLoaded:isIncremental:");
}

// A page's version must end in one of the two delegates, at once or later: both take down the
// overlay that _refreshData puts up before this call.
void VRTableControllerHelper::doIndexActionOnSuccess(const VRDelegate&, const VRDelegate&)
{
    forgotToOverride("doIndexActionOnSuccess:onFailure:");
}

const ClassInfo* VRTableControllerHelper::getService()
{
    forgotToOverride("getService");
    return nullptr;
}

std::string VRTableControllerHelper::getNoDataFoundMessage()
{
    forgotToOverride("getNoDataFoundMessage");
    return "No data results were found";
}

// Set-up and appearance.

void VRTableControllerHelper::viewDidLoad()
{
    TableViewController::viewDidLoad();
    TableView* table = tableView();
    // Measuring cells from an earlier load of the view are dropped.
    mHelperCellsForHeight.clear();
    View* own = view();
    own->setBackgroundColour(Colour::clear());
    own->setOpaque(false);
    if (table == nullptr)
        return;
    // No separator lines between the rows: the cells' backgrounds draw the edges.
    table->setSeparatorColour(Colour::clear());
    // With a background view, the container takes the table's place as the controller's view and
    // the table becomes its child. The frame's origin goes to zero because it now counts from the
    // container: a table at (0, 20) sized 320 by 460 moves to (0, 0) and keeps its size.
    if (Ref<View> container = getBackgroundView()) {
        mContainerView = container;
        container->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        container->setAutoresizesSubviews(true);
        Rect frame = table->frame();
        frame.origin = {0, 0};
        table->setFrame(frame);
        container->addSubview(table);
        setView(container.get());
    }
}

void VRTableControllerHelper::viewWillAppear(bool bAnimated)
{
    TableView* table = tableView();
    if (table != nullptr) {
        // A table that already has sections keeps its rows and only loses the selection left from
        // the last tap. One without sections is asked to read its data source again.
        if (table->numberOfSections() > 0) {
            if (std::optional<IndexPath> selected = table->indexPathForSelectedRow())
                table->deselectRow(*selected, bAnimated);
        } else {
            table->reloadData();
        }
    }
    // An empty name would observe every notification.
    if (shouldRefreshAfterNotification())
        if (const std::string name = getNotificationToRefreshAfter(); !name.empty()) {
            // Appearing twice without disappearing in between would otherwise overwrite the first
            // observer's id, and that observer could no longer be removed. The callback captures
            // this screen by plain pointer, so it must be gone before the screen is.
            stopObservingRefresh();
            mRefreshObserver = NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const Notification& notification) { _refreshDataIncrementally(notification); });
        }
    // A screen that waits to be told to load shows its header and a "not loaded yet" footer
    // instead. The null controller selects the standard empty page, which takes the message.
    if (!autoLoadData() && _shouldRefresh()) {
        _createAndDisplayTableHeader();
        _displayEmptyDataSetView(nullptr, getDataNotLoadedYetMessage());
    }
}

void VRTableControllerHelper::viewDidAppear(bool bAnimated)
{
    TableViewController::viewDidAppear(bAnimated);
    // With the default hooks a screen loads until it has sections, then leaves them alone on later
    // showings. A failed load sets none, so the next showing tries again, while a list that is set
    // but empty counts as loaded.
    if (autoLoadData() && _shouldRefresh())
        _refreshData();
}

void VRTableControllerHelper::viewWillDisappear(bool bAnimated)
{
    TableViewController::viewWillDisappear(bAnimated);
    VRViewHelper::resignFirstResponder(view());
    // The overlay belongs to the navigation controller, so it would otherwise stay over the next
    // screen. A request under way is not cancelled here.
    hideLoadingScreen();
    stopObservingRefresh();
}

// An id of 0 means nothing is observed, so this may be called any number of times.
void VRTableControllerHelper::stopObservingRefresh()
{
    if (mRefreshObserver != 0)
        NotificationCenter::defaultCenter().removeObserver(mRefreshObserver);
    mRefreshObserver = 0;
}

// Loading.

VRDelegate VRTableControllerHelper::getOnSuccessDelegate()
{
    return VRDelegate(this, Selector::named("_onDataLoadedWrapper:"));
}

VRDelegate VRTableControllerHelper::getOnFailureDelegate()
{
    return VRDelegate(this, Selector::named("_onDataFailedLoading"));
}

void VRTableControllerHelper::showLoadingScreen()
{
    VRViewController::showLoadingScreenOf(*this);
}

void VRTableControllerHelper::hideLoadingScreen()
{
    VRViewController::hideLoadingScreenOf(*this);
}

void VRTableControllerHelper::_refreshData()
{
    // The hooks and the request may drop the last outside reference to the screen; this one keeps
    // it alive until the method returns.
    Ref<VRTableControllerHelper> keep(this);
    // The overlay goes up before the request is sent. A request answered at once would otherwise
    // hide it first and then leave it showing.
    showLoadingScreen();
    onRefreshingData();
    doIndexActionOnSuccess(getOnSuccessDelegate(), getOnFailureDelegate());
}

// Where a full load's reply arrives. A null or an object of another class becomes an empty series,
// so the page's hook gets a series to read in either case.
void VRTableControllerHelper::_onDataLoadedWrapper(Object* result)
{
    Ref<VRPaginatedSeries> series(dynamic_cast<VRPaginatedSeries*>(result));
    if (!series)
        series = VRPaginatedSeries::paginatedSeries();
    _onDataLoadedWrapper(series.get(), false);
}

void VRTableControllerHelper::_onDataFailedLoading(Object*)
{
    hideLoadingScreen();
}

// Both full loads and notification refreshes end here. The page's _onDataLoaded must run before
// the rest, since it sets the sections that decide between rows and the empty footer.
void VRTableControllerHelper::_onDataLoadedWrapper(VRPaginatedSeries* result, bool isIncremental)
{
    Ref<VRTableControllerHelper> keep(this);
    Ref<VRPaginatedSeries> series(result);
    if (!series)
        series = VRPaginatedSeries::paginatedSeries();
    hideLoadingScreen();
    _onDataLoaded(series.get(), isIncremental);
    _createAndDisplayTableHeader();
    // Only the number of sections counts: a single section with no rows still removes the footer.
    // This branch does not reload the table, so a page that fills sections has to do that in
    // _onDataLoaded.
    if (mSections && !mSections->empty()) {
        _removeEmptyDataSetView();
    } else {
        // Both hooks are asked each time, even though the message is used only when the controller
        // is null. A page that supplies its own controller must therefore still fill
        // getNoDataFoundMessage.
        _displayEmptyDataSetView(getNoDataFoundViewController(), getNoDataFoundMessage());
        _reloadTableData();
    }
}

void VRTableControllerHelper::_refreshDataIncrementally(const Notification& notification)
{
    Ref<VRPaginatedSeries> accepted = VRPaginatedSeries::paginatedSeries();
    Object* resources = notification.userInfo() != nullptr ? notification.userInfo()->get(VRPollerNotificationKeyForResources)
                                                           : nullptr;
    // The poller's resources may come as an array or as a series, and both are filtered alike: of
    // five resources with two refused, three go on. Anything else, or no user info, gives an empty
    // series, which is still passed on as an incremental result.
    if (auto* list = dynamic_cast<Array*>(resources)) {
        for (const Ref<Object>& resource : *list)
            if (isNotificationResourceValid(resource.get()))
                accepted->addObject(resource);
    } else if (auto* series = dynamic_cast<VRPaginatedSeries*>(resources)) {
        for (const Ref<Object>& resource : *series)
            if (isNotificationResourceValid(resource.get()))
                accepted->addObject(resource);
    }
    _onDataLoadedWrapper(accepted.get(), true);
}

void VRTableControllerHelper::_reloadTableData()
{
    if (mSections) {
        const Sections sections = *mSections;  // a hook may change the list
        for (const Ref<VRTableSectionDescription>& section : sections) {
            // A name already set is kept. While the hook answers an empty string the name stays
            // empty, so the hook is asked again at the next reload.
            if (section->leadingCellName().empty()) {
                std::string name = getLeadingCellControllerNameForSection(section.get());
                if (!name.empty())
                    section->setLeadingCellName(std::move(name));
            }
            if (section->trailingCellName().empty()) {
                std::string name = getTrailingCellControllerNameForSection(section.get());
                if (!name.empty())
                    section->setTrailingCellName(std::move(name));
            }
        }
    }
    if (TableView* table = tableView())
        table->reloadData();
}

// The header and the empty-data footer.

void VRTableControllerHelper::_createAndDisplayTableHeader()
{
    TableView* table = tableView();
    if (table == nullptr)
        return;
    const std::string controllerName = getTableHeaderControllerName();
    if (!controllerName.empty()) {
        // The existing header stays in place. After releaseTableHeaderController this test fails,
        // and the next load builds a new one.
        if (mTableHeaderController)
            return;
        mTableHeaderView = nullptr;
        Ref<ViewController> header = VRControllerLoader::load(controllerName, this);
        if (!header) {
            // The member is still null here, so the next load tries the name again.
            VRLog("No table header controller named %s for %s", controllerName.c_str(), classInfo().name().c_str());
            table->setTableHeaderView(nullptr);
            return;
        }
        mTableHeaderController = header;
        // The page sets up its header, and a resizing header takes the screen's size, before the
        // table receives the view; giving it to the table causes a reload.
        onTableHeaderCreated(header.get());
        if (auto* resizing = dynamic_cast<VRTableControllerHeader*>(header.get())) {
            resizing->resizeView(ownView());
        }
        table->setTableHeaderView(Ref<View>(header->view()));
        return;
    }
    const std::string viewName = getTableHeaderViewName();
    if (!viewName.empty()) {
        if (mTableHeaderView)
            return;
        mTableHeaderController = nullptr;
        Ref<View> header = VRControllerLoader::loadView(viewName, this);
        if (!header) {
            VRLog("No table header view named %s for %s", viewName.c_str(), classInfo().name().c_str());
            table->setTableHeaderView(nullptr);
            return;
        }
        mTableHeaderView = header;
        // Null tells the page that its header is a plain view, already available through
        // tableHeaderView().
        onTableHeaderCreated(nullptr);
        table->setTableHeaderView(header);
        return;
    }
    // Setting the header reloads the table: only when there is one to take away.
    if (table->tableHeaderView() != nullptr)
        table->setTableHeaderView(nullptr);
}

void VRTableControllerHelper::_displayEmptyDataSetView(Ref<ViewController> controller, const std::string& message)
{
    TableView* table = tableView();
    if (table == nullptr)
        return;
    mEmptyTableController = controller;
    if (!mEmptyTableController) {
        // The standard page is loaded only when the caller gave no controller. If it cannot be
        // loaded either, the table keeps the footer it had.
        mEmptyTableController = VRControllerLoader::load(kEmptyDataSetName, nullptr);
        if (!mEmptyTableController) {
            VRLog("No %s page to show: %s", kEmptyDataSetName, message.c_str());
            return;
        }
        Ref<String> text = String::make(message);
        // The page is known only by name, so its message is sent by selector. A controller
        // supplied by the caller never gets the message.
        mEmptyTableController->perform("setMessage:", text.get());
    }
    // The page is used only for its view inside the table, so its appearance hook is called by
    // hand, before the view is placed.
    mEmptyTableController->viewWillAppear(false);
    View* footer = mEmptyTableController->view();
    const Rect bounds = table->bounds();
    // The footer fills the visible table: with bounds of 320 by 460 it becomes 320 by 460 at x 0,
    // keeping its own y.
    footer->setFrame({0, footer->frame().origin.y, bounds.size.width, bounds.size.height});
    table->setTableFooterView(Ref<View>(footer));
    onTableFooterCreated(mEmptyTableController.get());
    table->reloadData();
}

void VRTableControllerHelper::_removeEmptyDataSetView()
{
    if (!mEmptyTableController)
        return;
    // The local reference keeps the empty page alive while its view is compared with the table's
    // footer.
    const Ref<ViewController> empty = std::move(mEmptyTableController);
    // Only the empty page goes: a footer the page has put in its place since stays.
    if (TableView* table = tableView(); table != nullptr && empty->isViewLoaded() && table->tableFooterView() == empty->view())
        table->setTableFooterView(nullptr);
}

// Sections.

VRTableSectionDescription* VRTableControllerHelper::sectionAt(int section, const char*)
{
    // Having no sections is normal before the first data arrives, so it is answered without a
    // report. With two sections, 0 and 1 are answered, while -1 and 2 are reported. The pointer
    // returned is borrowed from the list and must not be kept across a change of sections.
    if (!mSections)
        return nullptr;
    if (section < 0 || static_cast<size_t>(section) >= mSections->size()) {
        reportProgrammingError("invalid section index " + std::to_string(section) + " in class " + classInfo().name());
        return nullptr;
    }
    return (*mSections)[static_cast<size_t>(section)].get();
}

VRTableSectionDescription* VRTableControllerHelper::getSectionForIndexPath(IndexPath indexPath)
{
    return sectionAt(indexPath.section, "getSectionForIndexPath:");
}

VRTableSectionDescription* VRTableControllerHelper::getSectionAtIndex(int section)
{
    return sectionAt(section, "getSectionAtIndex:");
}

size_t VRTableControllerHelper::getNumCellsInSection(int index)
{
    VRTableSectionDescription* section = sectionAt(index, "getNumCellsInSection:");
    if (section == nullptr)
        return 0;
    // If a page of 25 items is loaded from a set of 200, a streaming screen answers 200 and any
    // other 25.
    return hasStreamingSections() ? section->countEntireItemSet() : section->countPageItems();
}

// Counts loaded items even on a streaming screen: 25 of 200 adds 25.
size_t VRTableControllerHelper::getNumCellsInTable()
{
    size_t count = 0;
    if (mSections)
        for (const Ref<VRTableSectionDescription>& section : *mSections)
            count += section->countPageItems();
    return count;
}

// The first match wins when identifiers repeat.
VRTableSectionDescription* VRTableControllerHelper::getSectionWithIdentifier(const std::string& identifier)
{
    if (mSections)
        for (const Ref<VRTableSectionDescription>& section : *mSections)
            if (section->identifier() == identifier)
                return section.get();
    return nullptr;
}

// An index past the end appends: with three sections, index 10 becomes 3. Inserting into a screen
// without sections creates the list, after which the screen counts as loaded. The table is not
// told, so the caller must reload it.
void VRTableControllerHelper::insertSection(Ref<VRTableSectionDescription> section, size_t index)
{
    if (!mSections)
        mSections.emplace();
    index = std::min(index, mSections->size());
    mSections->insert(mSections->begin() + static_cast<std::ptrdiff_t>(index), std::move(section));
}

// Looks at the first section alone, so further sections do not add to the number.
size_t VRTableControllerHelper::_getNumItemsLoaded()
{
    if (!mSections || mSections->empty() || (*mSections)[0]->page() == nullptr)
        return 0;
    return (*mSections)[0]->page()->count();
}

size_t VRTableControllerHelper::_getLoadedBaseRowIndex()
{
    if (!mSections || mSections->empty() || (*mSections)[0]->page() == nullptr)
        return 0;
    // A page that starts at item 50 of the whole set answers 50; a page without a header is taken
    // to start at 0.
    const VRPaginatedSeriesHeader* header = (*mSections)[0]->page()->header();
    return header != nullptr ? header->m_nCurrentOffset : 0;
}

// The screen bases' share.

Object* VRTableControllerHelper::getPageContextUser() const
{
    return VRViewController::pageContextOf(*this, "currentUser");
}

Object* VRTableControllerHelper::getPageComparisonUser() const
{
    return VRViewController::pageContextOf(*this, "comparisonUser");
}

Object* VRTableControllerHelper::getPageContextGame() const
{
    return VRViewController::pageContextOf(*this, "currentGameContext");
}

void VRTableControllerHelper::setBadgeValue(const std::string& value)
{
    VRViewController::setBadgeValueOf(*this, value);
}

bool VRTableControllerHelper::isInHiddenTab() const
{
    // The cast also fails for no navigation controller or one of another class, and the screen
    // then counts as not hidden.
    auto* nav = dynamic_cast<VRNavigationController*>(navigationController());
    return nav != nullptr && nav->isInHiddenTab();
}

bool VRTableControllerHelper::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return VRViewController::isDashboardOrientation(orientation);
}

namespace {
// Registered before main: screens opened by name may derive from the class.
const bool s_bVRTableControllerHelperRegistered = (VRTableControllerHelper::staticClass(), true);
} // namespace
