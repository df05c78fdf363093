// The list page: one request returns resources, or ready-made sections of resources, and each
// resource becomes a row whose cell is named by the resource's class (the page's resource map).
// A paged result gets a trailing load-more row that asks for the next page; a streaming list
// shows a window of a very long set, asking for the window under the visible rows 0.1 s after
// scrolling stops showing new ones; later results (poller notifications, pages) are merged in.
#pragma once

#include "ControllerHelpers/VRTableControllerHelper.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "runloop/RunLoop.h"
#include "ui/AlertView.h"

#include <optional>
#include <string>

class VRResource;

class VRTableSequenceControllerHelper : public VRTableControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kLoadMoreCellName = "TableSequenceControllerLoadMore";
    static constexpr const char* kPlainSectionHeaderName = "PlainTableSectionHeader";
    static constexpr int kPlainSectionHeaderTitleTag = 1;
    static constexpr int64_t kStreamingDelayMicros = 100'000;  // after the last row shown
    static constexpr size_t kStreamingRowsAbove = 5;           // a window starts this far above the first visible row
    static constexpr size_t kInsertRowsAbove = 15;             // objects past which merged rows are inserted, not reloaded
    static constexpr double kTitledHeaderHeight = 38.0;        // points, a titled section without a header view

    VRTableSequenceControllerHelper();
    ~VRTableSequenceControllerHelper() override;

    // Overridables, in order, with their defaults; the last four must be filled by the page.
    virtual void populateSectionHeaderFooterResourceMap(VRResourceControllerMap&) {}
    // With each result before it becomes sections, and after the table showed it.
    virtual void onBeforeResourcesProcessed(VRPaginatedSeries*) {}
    virtual void onResourcesDownloaded(VRPaginatedSeries*) {}
    // The new sections (none when the result gave none) before they are used; the page may change them.
    virtual void onSectionsCreated(std::optional<Sections>&) {}
    // Sets the page counter to 1.
    void onRefreshingData() override;
    // Paged results get the load-more row.
    virtual bool allowPagination() { return true; }
    // The first resource of a section is the page's header resource.
    virtual bool usesHeaderResource() { return false; }
    virtual int getHeaderResourceSectionIndex() { return -1; }
    virtual void onHeaderResourceDownloaded(platform::Object*) {}
    // The service's index request.
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    virtual bool usePlainTableSectionHeaders() { return isAlphabeticalList(); }
    // Page N (from 1) of the same list.
    virtual void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // The cell of a streaming row whose item is not loaded.
    virtual std::string getCellControllerNameForStreamingCells();
    // The window of a streaming list that starts at the offset.
    virtual void doIndexActionWithOffset(size_t offset, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // One addResource per resource class the page can receive, with its short cell name.
    virtual void populateResourceMap(VRResourceControllerMap& map);
    // The load-more row keeps its own look; every other cell gets the table's backgrounds.
    void configureCell(platform::ui::TableViewCell* cell, bool asLeading, bool asTrailing, bool asOdd) override;

    // A row's cell name: the map's name for its resource's class (for a streaming row not loaded
    // yet, the streaming cell's).
    std::string getCellControllerNameFromSection(const Objects& objects, size_t row) override;
    // A row's resource; a streaming list's item index is checked against the loaded window.
    platform::Ref<platform::Object> getResourceFromSection(const Objects& objects, size_t row) override;
    platform::Object* getResourceAtIndexPath(IndexPath indexPath);
    // The row showing the first object with the same resource id, or none.
    std::optional<IndexPath> getFirstIndexPathForResource(const VRResource& resource);
    // The last result's table metadata objects of the class, in order.
    Objects getMetaDataOfType(const platform::ClassInfo& cls) const;
    // Loads the next page of the last section, as a tap on its load-more row, chaining the delegates.
    void doLoadMoreOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    platform::ui::View* getHeaderForSection(int section);
    platform::ui::View* getFooterForSection(int section);
    // The plain header "PlainTableSectionHeader" with the section's title at tag 1; null for a
    // section past the count or without a title.
    virtual platform::Ref<platform::ui::View> createPlainTableSectionHeader(int section);

    void onTrailingCellWasClickedForSection(VRTableSectionDescription* section) override;
    void onTrailingCellWasClickedForSection(VRTableSectionDescription* section, const VRDelegate& onSuccess,
                                            const VRDelegate& onFailure);

    // The apply and reload steps.
    void _onDataLoaded(VRPaginatedSeries* result, bool isIncremental) override;
    void _reloadTableData() override;
    std::optional<Sections> _sectionsFromResources(VRPaginatedSeries* result);
    bool _isDataPaginated();
    void _createAndDisplayPaginationControls();
    // Inserts the rows of the section's newest n objects (in front, or at the end), animated.
    void _appendNumItems(size_t count, int sectionIndex, bool bAtFront = true);
    void _setPaginationCellIsLoading(bool bLoading);
    void _paginationRequestSucceeded(platform::Object* result, platform::Object* chained);
    void _paginationRequestFailed(platform::Object* failure, platform::Object* chained);
    void _downloadCurrentStreamingPage();
    void _streamingPaginationSucceeded(platform::Object* result);

    // State, for pages and tests.
    unsigned numLoadedPages() const { return mNumLoadedPages; }
    bool isLoadingNextPage() const { return mIsLoadingNextPage; }
    bool isStreamingRequestScheduled() const { return mCountdownToStreamingRequest != 0; }
    const VRResourceControllerMap* resourceMap() const { return mResourceMap.get(); }
    // A new map, filled by populateResourceMap (a page whose cells depend on its state).
    void rebuildResourceMap();
    // The last "unable to load more" alert.
    platform::ui::AlertView* lastPaginationAlert() const { return mPaginationAlert.get(); }

    void viewDidLoad() override;
    platform::Ref<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& table, int section) override;
    double heightForHeaderInSection(platform::ui::TableView& table, int section) override;
    platform::Ref<platform::ui::View> viewForFooterInSection(platform::ui::TableView& table, int section) override;
    double heightForFooterInSection(platform::ui::TableView& table, int section) override;
    void willDisplayCell(platform::ui::TableView& table, platform::ui::TableViewCell& cell, IndexPath indexPath) override;

private:
    platform::ui::View* headerViewFor(platform::ui::TableView& table, int section);
    std::optional<IndexPath> loadMoreRow();
    void cancelStreamingCountdown();
    void refillVisibleStreamingRows();

    VRPointer<VRResourceControllerMap> mResourceMap;  // filled once when the view loads
    bool mIsLoadingNextPage = false;                   // a load-more request is outstanding
    unsigned mNumLoadedPages = 0;                      // the last page asked for
    Objects mMetaDataObjects;                          // of the last result applied
    platform::RunLoop* mStreamingLoop = nullptr;       // borrowed; the loop of the countdown
    platform::RunLoop::TimerId mCountdownToStreamingRequest = 0;
    platform::Ref<platform::ui::AlertView> mPaginationAlert;
};
