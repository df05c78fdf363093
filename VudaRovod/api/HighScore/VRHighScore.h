// A score on a leaderboard as the server gives it (or the store keeps it): the number, rank,
// board, texts, the player, where it was made, and its optional attachment (a blob) with the
// parameters for uploading it.
#pragma once

#include "Services/Bases/VRResource.h"
#include "Services/CloudStorage/VRCloudStorageResources.h"
#include "USer/VRUser.h"

#include "Kernel/IO/VRData.h"

#include <cstdint>
#include <optional>
#include <string>

class VRSqlQuery;

class VRHighScore final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRHighScore() = default;

    std::string getResourceName() const override { return "high_score"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_high_score_discovered"; }

    // From a "high_scores" row: the given user and rank, board, score, texts when not NULL, the
    // blob when it has a byte; the id "1".
    static platform::Ref<VRHighScore> fromLocalRow(const VRSqlQuery& row, platform::Ref<VRUser> user, int rank);

    // The stored text, else the score in decimal.
    std::string displayText() const;
    // The stored text, else "99.999+".
    std::string toHighRankText() const;
    // A blob is held or its address is known.
    bool hasBlob() const { return m_blob.has_value() || (m_sBlobUrl && !m_sBlobUrl->empty()); }
    void _setBlob(std::optional<VRData> blob) { m_blob = std::move(blob); }

    int64_t m_nScore = 0;                                   // "score"
    int m_nRank = 0;                                        // "rank"
    uint32_t m_nLeaderboardId = 0;                          // "leaderboard_id"
    std::optional<std::string> m_sDisplayText;              // "display_text"; never empty
    std::optional<std::string> m_sToHighRankText;           // "to_high_rank_text"; never empty
    std::optional<std::string> m_sCustomData;               // "custom_data"; never empty
    std::optional<std::string> m_sBlobUrl;                  // "blob_url"; never empty
    double m_fLatitude = 0.0;                               // "lat", degrees
    double m_fLongitude = 0.0;                              // "lng", degrees
    double m_fDistance = 0.0;                               // "distance"
    platform::Ref<VRUser> m_pUser;                          // "user"
    platform::Ref<VRS3UploadParameters> m_pBlobUploadParameters;  // "blob_upload_parameters"
    std::optional<VRData> m_blob;                           // after a download or before an upload
};
