// The search for players by name: nothing is asked until the player presses the search key in
// the search bar above the list; each search lists the players whose name holds the text.
// Loaded as "FindUser"; its header "FindUserHeader" holds the search bar.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

#include "ui/SearchBar.h"

#include <optional>
#include <string>

class VRFindUserHeaderController : public platform::ui::ViewController, public VRTableControllerHeader {
    PLATFORM_OBJECT_CLASS()
public:
    VRFindUserHeaderController() = default;
    ~VRFindUserHeaderController() override;
    platform::ui::SearchBar* searchBar() const { return mSearchBar.get(); }
    void setSearchBar(platform::ui::SearchBar* bar) { mSearchBar.reset(bar); }
    // As wide as the page, as high as the bar's bottom edge.
    void resizeView(platform::ui::View* view) override;

private:
    platform::Ref<platform::ui::SearchBar> mSearchBar;
};

class VRFindUserController : public VRTableSequenceControllerHelper, public platform::ui::SearchBarDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kBeforeSearch = "Search for friends by their VudaRovod name.";
    static constexpr const char* kNobodyFound = "No user with that name was found.";

    VRFindUserController() = default;
    ~VRFindUserController() override;

    const std::optional<std::string>& currentName() const { return mCurrentName; }

    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    bool autoLoadData() override { return false; }
    std::string getDataNotLoadedYetMessage() override { return kBeforeSearch; }
    std::string getNoDataFoundMessage() override { return kNobodyFound; }
    std::string getTableHeaderControllerName() override { return "FindUserHeader"; }
    // The header's search bar reports to this page.
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

    // The search key: the loading screen, the keyboard away, the text searched.
    void searchBarSearchButtonClicked(platform::ui::SearchBar& bar) override;

private:
    std::optional<std::string> mCurrentName;
    platform::Ref<platform::ui::SearchBar> mSearchBar;  // the header's, while this page reports for it
};
