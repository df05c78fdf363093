// The base of every table screen of the dashboard: its content is an ordered list of sections
// (VRTableSectionDescription), whose rows become cells loaded by name through the controller
// loader; one index request a subclass supplies fetches the data. It runs the loading overlay,
// the table header (a controller or a view by name, made once), the empty-data footer, refreshes
// when shown and after poller notifications, row deletion with an optional confirmation sheet,
// the A-Z index, expandable rows and the rows' default backgrounds. Everything a page decides is
// asked through the overridable hooks below. Main thread only.
//
// Server data decides how many rows a section has and which class each resource is, so a row
// asked for past a section's count, a section index out of range and a loaded cell of the wrong
// class are logged and answered with nothing (or an empty cell); a hook a page forgot to fill is a
// programming error reported through the assertion handler.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "ControllerHelpers/VRTableCellHelper.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "TabBar/VRTabBarCategory.h"
#include "VRPaginatedSeries.h"
#include "notify/NotificationCenter.h"
#include "ui/ActionSheet.h"
#include "ui/TableViewController.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A table header controller that sizes its view to the screen it heads.
class VRTableControllerHeader {
public:
    virtual ~VRTableControllerHeader() = default;
    virtual void resizeView(platform::ui::View* screenView) = 0;
};

class VRTableControllerHelper : public platform::ui::TableViewController,
                                public VRCallbackable,
                                public platform::ui::ActionSheetDelegate,
                                public VRTabBarOwned {
    PLATFORM_OBJECT_CLASS()
public:
    using Sections = std::vector<platform::Ref<VRTableSectionDescription>>;
    using Objects = VRPaginatedSeries::Objects;
    using IndexPath = platform::ui::IndexPath;

    static constexpr const char* kEmptyDataSetName = "EmptyDataSet";
    static constexpr const char* kLeadingBackground = "VRLeadingCellBackground.png";
    static constexpr const char* kDefaultBackground = "VRTableCellDefaultBackground.png";
    static constexpr const char* kDefaultBackgroundSelected = "VRTableCellDefaultBackgroundSelected.png";
    static constexpr const char* kOddBackground = "VRTableCellDefaultBackgroundOdd.png";
    static constexpr const char* kOddBackgroundSelected = "VRTableCellDefaultBackgroundOddSelected.png";

    VRTableControllerHelper();
    ~VRTableControllerHelper() override;

    // Overridables, in order, with their defaults. The last eight must be filled by the page (or
    // by the sequence, single or static helper): the base reports "Controller '%s' forgot to
    // override '%s'" and answers the value in the comment.
    virtual std::string getTextToShowWhileLoading() { return "Downloading"; }
    // A controller to show instead of the "EmptyDataSet" page when a load leaves no sections.
    virtual platform::Ref<platform::ui::ViewController> getNoDataFoundViewController() { return nullptr; }
    virtual std::string getTableHeaderViewName() { return ""; }
    // Wins over the header view's name.
    virtual std::string getTableHeaderControllerName() { return ""; }
    // Once, with the header controller (null for a header view).
    virtual void onTableHeaderCreated(platform::ui::ViewController*) {}
    virtual void onTableFooterCreated(platform::ui::ViewController*) {}
    // A cell took a new object.
    virtual void onCellResourceChanged(VRTableCellHelper*, platform::Object*) {}
    virtual void onLeadingCellWasClickedForSection(VRTableSectionDescription*) {}
    virtual void onTrailingCellWasClickedForSection(VRTableSectionDescription*) {}
    // A tap on any other row, with the row's resource (or null).
    virtual void onCellWasClicked(platform::Object*, IndexPath) {}
    // At the start of every full refresh.
    virtual void onRefreshingData() {}
    virtual bool shouldAlwaysRefreshWhenShown() { return false; }
    // Rows shown in reverse order, the newest at the bottom.
    virtual bool isNewContentShownAtBottom() { return false; }
    virtual bool shouldRefreshAfterNotification() { return false; }
    // The notification observed while the screen shows.
    virtual std::string getNotificationToRefreshAfter() { return ""; }
    virtual bool isNotificationResourceValid(platform::Object*) { return true; }
    // Asked for each section without a leading (trailing) cell name before each reload.
    virtual std::string getLeadingCellControllerNameForSection(VRTableSectionDescription*) { return ""; }
    virtual std::string getTrailingCellControllerNameForSection(VRTableSectionDescription*) { return ""; }
    virtual void onLeadingCellWasLoaded(VRTableCellHelper*, VRTableSectionDescription*) {}
    virtual void onTrailingCellWasLoaded(VRTableCellHelper*, VRTableSectionDescription*) {}
    // The screen loads by itself when shown.
    virtual bool autoLoadData() { return true; }
    // The empty footer's message while a screen that does not load by itself has no data.
    virtual std::string getDataNotLoadedYetMessage() { return ""; }
    // A view that hosts the table, asked once when the view loads.
    virtual platform::Ref<platform::ui::View> getBackgroundView() { return nullptr; }
    // Rows count the whole server set, not the loaded page.
    virtual bool hasStreamingSections() { return false; }
    virtual bool isAlphabeticalList() { return false; }
    // Rows may be deleted by swiping.
    virtual bool allowEditing() { return false; }
    virtual bool shouldConfirmResourceDeletion() { return false; }
    virtual std::string getResourceDeletePromptText(platform::Object*) { return "Are you sure?"; }
    virtual std::string getResourceDeleteCancelText() { return "Cancel"; }
    virtual std::string getResourceDeleteConfirmText() { return "Confirm"; }
    virtual void onResourceWasDeleted(platform::Object*) {}
    // The default backgrounds by row (see configureCell in the source).
    virtual void configureCell(platform::ui::TableViewCell* cell, bool asLeading, bool asTrailing, bool asOdd);
    // Must be filled.
    virtual void actionPressedForTag(int tag, IndexPath indexPath);
    virtual std::string actionCellClassName();  // ""
    // The cell name and the resource of a resource row, given the section page's objects and the
    // item's index.
    virtual std::string getCellControllerNameFromSection(const Objects& objects, size_t row);  // ""
    virtual platform::Ref<platform::Object> getResourceFromSection(const Objects& objects, size_t row);  // null
    // Builds or merges the sections from a result.
    virtual void _onDataLoaded(VRPaginatedSeries* result, bool isIncremental);
    // Sends the screen's one data request with the two delegates.
    virtual void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    virtual const platform::ClassInfo* getService();  // null
    virtual std::string getNoDataFoundMessage();      // "No data results were found"

    // A full refresh.
    void reloadDataFromServer() { _refreshData(); }
    // Delegates to this screen's _onDataLoadedWrapper: and _onDataFailedLoading.
    VRDelegate getOnSuccessDelegate();
    VRDelegate getOnFailureDelegate();
    // The navigation controller's overlay; a screen that is not in one may show its own.
    virtual void showLoadingScreen();
    virtual void hideLoadingScreen();

    // The sections: none (nullopt) until the first data arrived.
    bool hasSections() const { return mSections.has_value(); }
    const std::optional<Sections>& sections() const { return mSections; }
    void setSections(std::optional<Sections> sections) { mSections = std::move(sections); }
    // The section of the path's section index; null without sections or past the count (logged).
    VRTableSectionDescription* getSectionForIndexPath(IndexPath indexPath);
    VRTableSectionDescription* getSectionAtIndex(int section);
    // Rows of a section: the entire set's when streaming, else the loaded page's; 0 without
    // sections or past the count (logged).
    size_t getNumCellsInSection(int section);
    // The loaded rows of all sections.
    size_t getNumCellsInTable();
    VRTableSectionDescription* getSectionWithIdentifier(const std::string& identifier);
    void insertSection(platform::Ref<VRTableSectionDescription> section, size_t index);
    // The resource of a row, null past the loaded objects.
    platform::Object* getCellAtIndexPath(IndexPath indexPath);
    VRTableCellType cellTypeAtIndexPath(IndexPath indexPath);
    bool isExpandedAtIndexPath(IndexPath indexPath);
    // Flips a resource row's expansion and inserts or deletes the action row under it.
    void toggleExpansionAtIndexPath(IndexPath indexPath);

    // The framed navigation's page context; null outside one.
    platform::Object* getPageContextUser() const;
    platform::Object* getPageComparisonUser() const;
    platform::Object* getPageContextGame() const;

    // The first section's loaded item count and its page's offset in the whole set.
    size_t _getNumItemsLoaded();
    size_t _getLoadedBaseRowIndex();
    bool _isScrolledToHead();
    void _scrollToTableHead(bool bAnimated);

    // To the navigation controller's tab when there is one, else to this screen's own tab.
    void setBadgeValue(const std::string& value);
    // The tab holding this screen (borrowed; the tab clears it when it lets the screen go).
    VRTabBarItem* owningTabBarItem() const override { return mOwningTabBarItem; }
    void setOwningTabBarItem(VRTabBarItem* item) override { mOwningTabBarItem = item; }
    bool isInHiddenTab() const;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) const override;
    // Replies reach the screen only while it is in a navigation controller.
    bool canReceiveCallbacksNow() const override { return navigationController() != nullptr; }

    // The steps of loading, for the helpers built on this one.
    // A page may hold its refreshes back (the send-challenge page waits after its first load).
    virtual void _refreshData();
    bool _shouldRefresh() { return !hasSections() || shouldAlwaysRefreshWhenShown(); }
    // The delegates' actions: a result (anything but a series counts as an empty one), a failure.
    void _onDataLoadedWrapper(platform::Object* result);
    virtual void _onDataFailedLoading(platform::Object* failure);
    void _onDataLoadedWrapper(VRPaginatedSeries* result, bool isIncremental);
    void _refreshDataIncrementally(const platform::Notification& notification);
    // Fills the sections' missing leading and trailing names, then reloads the table.
    virtual void _reloadTableData();
    void _createAndDisplayTableHeader();
    // Shows the footer: the given controller with its own message, or "EmptyDataSet" with this one.
    void _displayEmptyDataSetView(platform::Ref<platform::ui::ViewController> controller, const std::string& message);
    void _removeEmptyDataSetView();
    // The cell of a row, made for display or, with useHelperCell, the measuring cell of its name.
    platform::Ref<platform::ui::TableViewCell> getCellForIndex(IndexPath indexPath, platform::ui::TableView& table,
                                                               bool useHelperCell);
    // A cell by name owned by this screen, as wide as the table; null when nothing has the name.
    platform::Ref<platform::ui::TableViewCell> loadCell(const std::string& name);
    void _changeResource(platform::Object* resource, platform::ui::TableViewCell* cell, int index);
    // The row of the section (counted from its top) that shows the page object at the index.
    size_t _rowForObjectIndex(VRTableSectionDescription& section, size_t objectIndex);
    // The row the table shows for a section row (they differ with new content at the bottom).
    int _displayedRow(int section, size_t sectionRow);

    // What the screen holds, for pages and tests.
    platform::ui::ViewController* tableHeaderController() const { return mTableHeaderController.get(); }
    // Lets the header controller go, so that the next display of the data builds it anew (its
    // view stays in the table until then).
    void releaseTableHeaderController() { mTableHeaderController = nullptr; }
    platform::ui::View* tableHeaderView() const { return mTableHeaderView.get(); }
    platform::ui::ViewController* emptyTableController() const { return mEmptyTableController.get(); }
    platform::ui::View* containerView() const { return mContainerView.get(); }
    std::optional<IndexPath> deletingIndexPath() const { return mDeletingIndexPath; }
    platform::ui::ActionSheet* deletionSheet() const { return mDeletionSheet.get(); }
    const std::map<std::string, platform::Ref<platform::ui::TableViewCell>>& helperCellsForHeight() const
    {
        return mHelperCellsForHeight;
    }

    // The toolkit's controller and table hooks.
    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;
    void didReceiveMemoryWarning() override {}

    int numberOfSections(platform::ui::TableView&) override;
    int numberOfRowsInSection(platform::ui::TableView&, int section) override;
    platform::Ref<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table, IndexPath indexPath) override;
    std::string titleForHeaderInSection(platform::ui::TableView&, int section) override;
    std::vector<std::string> sectionIndexTitles(platform::ui::TableView&) override;
    int sectionForSectionIndexTitle(platform::ui::TableView&, const std::string& title, int index) override;
    bool canEditRow(platform::ui::TableView&, IndexPath indexPath) override;
    void commitEditingStyle(platform::ui::TableView&, platform::ui::TableViewCellEditingStyle, IndexPath indexPath) override;
    double heightForRow(platform::ui::TableView& table, IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView&, IndexPath indexPath) override;
    void accessoryButtonTappedForRow(platform::ui::TableView&, IndexPath indexPath) override;
    void clickedButtonAtIndex(platform::ui::ActionSheet& sheet, int index) override;

protected:
    // Reports a hook the page forgot to fill.
    void forgotToOverride(const char* hook) const;
    // The page's own view: a framed page's view is the frame's wrapper around it.
    platform::ui::View* ownView();
    // A programming error (a section or row that does not exist, a cell of the wrong class, a
    // row of no known type), reported through the platform's assertion handler.
    static void reportProgrammingError(const std::string& message);
    // What an unknown cell type raises: the exception's name and its reason.
    static constexpr const char* kCellTypeException = "NSTypeException";
    static constexpr const char* kCellTypeReason = "Unhandledn cell type";
    // The section at the index, or null (reported as a programming error) past the count; null
    // without sections.
    VRTableSectionDescription* sectionAt(int section, const char* caller);
    // A streaming section's rows: leading, then one per item of the whole set, then trailing.
    void gatherDataForRow(VRTableSectionDescription& section, size_t row, size_t& dataRow, VRTableCellType& cellType);
    // What a row of the table shows: its section, its row counted from the section's top, and
    // the layout's data index and cell type; none past the sections or the section's rows.
    struct RowData {
        VRTableSectionDescription* section = nullptr;
        size_t row = 0;
        size_t dataRow = 0;
        VRTableCellType type = VRTableCellTypeNone;
    };
    std::optional<RowData> _rowAt(IndexPath indexPath);
    void _deleteRemembered();

private:
    friend class VRTableCellHelper;
    void _tapRow(IndexPath indexPath);
    void stopObservingRefresh();
    void forgetCell(VRTableCellHelper* cell) { mCells.erase(cell); }
    void rememberCell(VRTableCellHelper* cell) { mCells.insert(cell); }

    platform::Ref<platform::ui::ViewController> mTableHeaderController;
    platform::Ref<platform::ui::View> mTableHeaderView;  // at most one of the two exists
    platform::Ref<platform::ui::ViewController> mEmptyTableController;
    // One off-screen cell per name, measuring row heights.
    std::map<std::string, platform::Ref<platform::ui::TableViewCell>> mHelperCellsForHeight;
    std::optional<Sections> mSections;
    platform::Ref<platform::ui::View> mContainerView;   // hosts the table when the page gave one
    std::optional<IndexPath> mDeletingIndexPath;        // the row whose deletion is pending
    platform::Ref<platform::ui::ActionSheet> mDeletionSheet;
    platform::NotificationCenter::ObserverId mRefreshObserver = 0;  // 0 while not observing
    std::set<VRTableCellHelper*> mCells;                // cells that name this screen their table
    VRTabBarItem* mOwningTabBarItem = nullptr;          // borrowed
};
