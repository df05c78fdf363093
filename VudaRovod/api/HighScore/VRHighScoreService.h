// High scores: every posted score passes the offline store's local rule first (submit only a
// better score, or any on boards that take lower ones; keep each user's 10 best per board; carry
// the change to aggregate boards), is sent only while online, and waits pending otherwise for
// one batch after the next login. A score's blob is uploaded once the server accepts the score.
#pragma once

#include "HighScore/VRHighScore.h"
#include "HighScore/VRHighScoreBatchEntry.h"
#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"
#include "Kernel/IO/VRData.h"

#include "location/Location.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VRRequestHandle;

class VRHighScoreService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRHighScoreService() = default;
    ~VRHighScoreService() override;  // finalises the store statements

    static void initializeService();
    static void shutdownService();
    static VRHighScoreService& sharedInstance();
    // VRHighScore and VRS3UploadParameters.
    void populateKnownResources(VRResourceNameMap& map) override;

    // The game's post: the local rule, then (when it says so and the client is online) the POST.
    // The caller hears at once: success when the store took the score, else failure; neither
    // sees the server's reply. A blob above kMaxBlobBytes is stored but posted as having none.
    static void setHighScore(int64_t score, const std::optional<std::string>& displayText,
                             const std::optional<std::string>& customData, const std::optional<VRData>& blob,
                             const std::string& leaderboardId, bool silently, const VRDelegate& onSuccess,
                             const VRDelegate& onFailure);
    static void setHighScore(int64_t score, const std::string& leaderboardId, bool silently, const VRDelegate& onSuccess,
                             const VRDelegate& onFailure)
    {
        setHighScore(score, std::nullopt, std::nullopt, std::nullopt, leaderboardId, silently, onSuccess, onFailure);
    }
    static void batchSetHighScores(VRHighScoreBatch& batch, bool silently, const VRDelegate& onSuccess,
                                   const VRDelegate& onFailure, const std::optional<std::string>& optionalMessage,
                                   bool fromSynch = false);
    static platform::Ref<VRRequestHandle> getPage(int page, int pageSize, const std::string& leaderboardId,
                                                  const std::optional<std::string>& comparedToUserId, bool friendsOnly,
                                                  bool silently, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getPageWithLoggedInUser(int pageSize, const std::string& leaderboardId, const VRDelegate& onSuccess,
                                        const VRDelegate& onFailure);
    static void getAllHighScoresForLoggedInUser(const VRDelegate& onSuccess, const VRDelegate& onFailure,
                                                const std::optional<std::string>& optionalMessage);
    static void getHighScoresFromLocation(const std::optional<platform::Location>& location, int radius, int pageIndex,
                                          const std::string& leaderboardId, const std::optional<std::string>& userMapMode,
                                          const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getLocalHighScores(const std::string& leaderboardId, const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getHighScoresLocal(leaderboardId, onSuccess, onFailure);
    }
    // Failure with the score when it has no blob; success with it when it holds its blob; else
    // the download (a 404 tells the server the blob is gone).
    static void downloadBlobForHighScore(VRHighScore& highScore, const VRDelegate& onSuccess, const VRDelegate& onFailure);

    // The store's part.
    static void setupOfflineSupport(bool dropTables);
    // The local rule for one score; true when the score's row was written. shouldSubmit (may be
    // null) receives whether the score is worth sending.
    struct LocalScore {
        int64_t score = 0;
        std::string leaderboardId;
        std::string userId;
        std::optional<std::string> displayText;
        std::optional<std::string> customData;
        std::optional<VRData> blob;
        std::optional<double> serverDate;  // seconds since 1970
        bool addToExisting = false;
        bool overrideExisting = true;
    };
    static bool localSetHighScore(const LocalScore& entry, bool* shouldSubmit);
    // The blob stored with a user's score on a board, or nothing.
    static std::optional<VRData> storedBlob(const std::string& userId, const std::string& leaderboardId, int64_t score);
    // The local user's best stored score on the board.
    static bool getPreviousHighScoreLocal(int64_t* score, const std::string& leaderboardId);
    static platform::Ref<VRHighScore> getHighScoreForUser(const VRUser& user, const std::string& leaderboardId,
                                                          bool descendingSortOrder);
    static void getHighScoresLocal(const std::string& leaderboardId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void sendPendingHighScores(const std::string& userId, bool silently, const VRDelegate& onSuccess,
                                      const VRDelegate& onFailure);
    static std::string buildSetHighScoreQuery(bool overrideExisting);
    static std::string buildScoreToKeepQuery(bool descending);
    static std::string buildDeleteScoresQuery(bool descending);
    static std::string buildGetHighScoresQuery(bool descending, int limit);

    // Pending blobs: at most one per board, kept in memory from the post to the reply.
    static void setPendingBlob(const VRData& blob, const std::string& leaderboardId, int64_t score);
    static std::optional<VRData> getPendingBlob(const std::string& leaderboardId, int64_t score);
    static void removePendingBlob(const std::string& leaderboardId);
    static void uploadBlob(const VRData& blob, VRHighScore& highScore);
    static void reportMissingBlobForHighScore(const VRHighScore& highScore);

    // Reply handlers.
    void _onSetHighScore(platform::Object* series, platform::Object* next);
    void onBlobUploaded(platform::Object* response);
    void onBlobUploadFailed(platform::Object* response);
    void onBlobDownloaded(platform::Object* response, platform::Object* next);
    void onBlobFailedDownloading(platform::Object* response, platform::Object* next);

    static constexpr size_t kMaxBlobBytes = 51'200;
    static constexpr const char* kScoresPath = "client_applications/@me/high_scores.xml";

private:
    std::vector<VRPendingBlob> mPendingBlobs;
};
