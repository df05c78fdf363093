// The challenges of a game ("ChallengeList"): under the "Pending" tab the records waiting for the
// player, under "History" the game's challenge types with the player's win, loss and tie counts
// (against the compared-to user when the profile has one); a type leads to its own history (a
// list without tabs), a record or a challenge to its detail page.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "Challenge/VRChallengeDefinitionStats.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "USer/VRUser.h"

#include <optional>
#include <string>

class VRChallengeListController : public VRTableSequenceControllerHelper, public VRProfileFrame {
    PLATFORM_OBJECT_CLASS()
public:
    enum ListType { kPending = 0, kTypeHistory = 1, kTypes = 2 };

    static constexpr const char* kTitle = "Challenges";

    // Titled from the start (a type's history by its type before it is pushed): a title first
    // given as the page appears is cut short by the navigation bar.
    VRChallengeListController() { setTitle(kTitle); }

    int listType() const { return mListType; }
    void setListType(int type) { mListType = type; }
    const std::optional<std::string>& clientApplicationId() const { return mClientApplicationId; }
    void setClientApplicationId(std::optional<std::string> id) { mClientApplicationId = std::move(id); }
    VRChallengeDefinitionStats* challengeDefinitionStats() const { return mChallengeDefinitionStats.get(); }
    void setChallengeDefinitionStats(VRChallengeDefinitionStats* stats) { mChallengeDefinitionStats.reset(stats); }

    // The tabs.
    void onPendingSelected();
    void onHistorySelected();

    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    std::string getTableHeaderControllerName() override;
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    bool usePlainTableSectionHeaders() override { return true; }
    platform::Ref<platform::ui::View> createPlainTableSectionHeader(int section) override;
    void onSectionsCreated(std::optional<Sections>& sections) override;
    bool supportsComparison() override { return true; }
    void profileUsersChanged(platform::Object*, platform::Object*) override { reloadDataFromServer(); }
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getNoDataFoundMessage() override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

private:
    VRUser* comparisonUser() const;
    std::optional<std::string> comparedUserId() const;
    void openDetail(const std::string& challengeId);

    int mListType = kPending;
    std::optional<std::string> mClientApplicationId;  // nothing: the running game
    platform::Ref<VRChallengeDefinitionStats> mChallengeDefinitionStats;
};
