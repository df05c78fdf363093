// Achievements: an unlock is recorded in the offline store first (pending), then sent; the
// server's confirmation marks it synchronised and shows its notice. Pending unlocks go in one
// batch after the next login. The list of the game's achievements comes from the server, or
// from the store while offline; the store's definitions follow each bootstrap.
#pragma once

#include "Achievement/VRAchievement.h"
#include "Services/Bases/VRService.h"
#include "VRPaginatedSeries.h"

#include "Common/VRDelegate.h"

#include <optional>
#include <string>
#include <vector>

class VRNotificationInputResponse;

class VRAchievementService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRAchievementService() = default;
    ~VRAchievementService() override;  // finalises the store statements

    static void initializeService();
    static void shutdownService();
    static VRAchievementService& sharedInstance();
    // VRAchievement and VRUnlockedAchievement.
    void populateKnownResources(VRResourceNameMap& map) override;

    // The game's call: records and sends the unlock, with empty delegates.
    static void unlockAchievement(const std::string& achievementId);
    // Nothing without a logged-in user (a positive id) or when the store already holds the
    // unlock; else the pending row, the points added to the local user (once the row is written)
    // and the POST, whose reply confirms the row and shows the notice.
    static void unlockAchievement(const std::string& achievementId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // The list online (GET, 25 a page, with the unlock information), from the store offline.
    static void getAchievementsForApplication(const std::optional<std::string>& applicationId,
                                              const std::optional<std::string>& comparedToUserId, unsigned page,
                                              bool silently, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getAchievementsForApplication(const std::optional<std::string>& applicationId,
                                              const std::optional<std::string>& comparedToUserId, unsigned page,
                                              const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getAchievementsForApplication(applicationId, comparedToUserId, page, false, onSuccess, onFailure);
    }
    // Records the unlock and shows its notice without a request; true when it was new.
    static bool queueUnlockedAchievement(const std::string& achievementId);
    // Sends the pending unlocks of the last logged-in user; the reply shows one notice.
    static void submitQueuedUnlockedAchievements(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void setAutomaticallyPromptToPostUnlocks(bool prompt);
    bool automaticallyPromptsToPostUnlocks() const { return mAutomaticallyPromptToPostUnlocks; }
    // The page "AchievementList" of this game, opened on the now-playing tab.
    static platform::Ref<VRNotificationInputResponse> createAchievementInputResponse();

    // The store's part.
    static void setupOfflineSupport(bool dropTables);
    // Stores the definitions and the user's server-side unlocks in one transaction, then stamps
    // the user's synchronisation time.
    static void synchAchievementsList(const VRPaginatedSeries::Objects& achievements, const std::string& userId);
    // Writes a confirmed unlock (both times the date's whole seconds); true when written.
    static bool synchUnlockedAchievement(const std::string& achievementId, const std::string& userId,
                                         const std::string& gamerScore, double serverDate);
    static bool alreadyUnlockedAchievement(const std::string& achievementId, const std::string& userId);
    // The pending row and, once it is written, the definition's points added to the local user,
    // as one savepoint; true when the row was written.
    static bool localUnlockAchievement(const std::string& achievementId, const std::string& userId);
    static platform::Ref<VRAchievement> getAchievement(const std::string& achievementId);
    static bool hasAchievements();
    static std::string getLastSyncDateForUserId(const std::optional<std::string>& userId);
    // The definitions in the application's version window, the user's unlocks first (newest
    // first), then by position and id; the failure delegate (with nil) when the store cannot be
    // read.
    static void getAchievementsLocal(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void sendPendingAchievements(const std::string& userId, bool syncOnly, const VRDelegate& onSuccess,
                                        const VRDelegate& onFailure);
    // One POST of every id (a notice "Submitted Unlocked Achivements").
    static void unlockAchievements(const std::vector<std::string>& achievementIds, const VRDelegate& onSuccess,
                                   const VRDelegate& onFailure);
    // The ids of the user's pending unlocks; none when the store cannot be read.
    static std::optional<std::vector<std::string>> pendingUnlocks(const std::string& userId);

    // Reply handlers (argument: the reply's series; next: the caller's delegate, chained).
    void _onAchievementUnlocked(platform::Object* series, platform::Object* next);
    void _onAchievementUnlockedFromBatch(platform::Object* series, platform::Object* next);
    void _onAchievementUnlockedDuringSync(platform::Object* series, platform::Object* next);
    void _onAchievementUnlockFailed(platform::Object* result, platform::Object* next);
    void onAchievementUnlocked(platform::Object* series, platform::Object* next, bool duringSync, bool fromBatch);

    static constexpr const char* kUnlockPath = "users/@me/unlocked_achievements.xml";
    static constexpr const char* kListPath = "client_applications/@me/achievement_definitions.xml";

private:
    bool mAutomaticallyPromptToPostUnlocks = false;
};
