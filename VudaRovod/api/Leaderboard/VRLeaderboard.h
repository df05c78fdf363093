// Leaderboards: a board as lists show it (with the local user's and a compared user's score),
// a board's definition as the bootstrap and the offline configuration carry it (with the user's
// current score), and one aggregation relation between boards.
#pragma once

#include "HighScore/VRHighScore.h"
#include "Services/Bases/VRResource.h"

#include <cstdint>
#include <optional>
#include <string>

class VRSqlQuery;
class VRUser;

class VRLeaderboard final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRLeaderboard() = default;

    std::string getResourceName() const override { return "leaderboard"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_leaderboard_discovered"; }

    // From a "leaderboards" row: name, id, sort order, and the two scores (either may be null).
    static platform::Ref<VRLeaderboard> fromLocalRow(const VRSqlQuery& row, platform::Ref<VRHighScore> localUserScore,
                                                     platform::Ref<VRHighScore> comparedUserScore);

    bool isComparison() const { return static_cast<bool>(m_pComparedUserScore); }
    VRUser* comparedToUser() const;
    // 1 the local user leads, 2 the compared user, 0 a tie or nothing to compare. A score counts
    // as present when its id is not empty.
    int winner() const;
    // "Not Ranked" without a score, else the score's display text with its percent escapes read.
    std::string localScoreText() const;
    std::string comparedScoreText() const;

    std::optional<std::string> m_sName;              // "name"
    bool m_bDescendingScoreOrder = false;            // "descending_sort_order": higher ranks better
    platform::Ref<VRHighScore> m_pLocalUserScore;    // "current_user_high_score"
    platform::Ref<VRHighScore> m_pComparedUserScore; // "compared_user_high_score"
};

class VRLeaderboard_Sync final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRLeaderboard_Sync() = default;

    std::string getResourceName() const override { return "leaderboard"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_leaderboard_discovered"; }

    // From a "leaderboards" row: id, name, versions and the five flags; no score.
    static platform::Ref<VRLeaderboard_Sync> fromLocalRow(const VRSqlQuery& row);

    std::optional<std::string> m_sName;         // "name"
    bool m_bActive = false;                     // "active"
    bool m_bAllowPostingLowerScores = false;    // "allow_posting_lower_scores"
    bool m_bDescendingSortOrder = false;        // "descending_sort_order"
    bool m_bIsAggregate = false;                // "is_aggregate"
    std::optional<double> m_reachedAt;          // "reached_at", seconds since 1970 GMT
    int64_t m_nScore = 0;                       // "score": the user's score on the board
    std::optional<std::string> m_sEndVersion;   // "end_version"
    std::optional<std::string> m_sStartVersion; // "start_version"
    bool m_bVisible = false;                    // "visible"
    std::optional<std::string> m_sDisplayText;  // "display_text"
    std::optional<std::string> m_sCustomData;   // "custom_data"
};

class VRLeaderboardAggregation final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRLeaderboardAggregation() = default;

    std::string getResourceName() const override { return "leaderboard_aggregation"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_leaderboard_aggregations_discovered"; }

    std::optional<std::string> m_sAggregateLeaderboardId;       // "aggregate_leaderboard_id"
    std::optional<std::string> m_sLeaderboardPushingChangesId;  // "leaderboard_pushing_changes_id"
};
