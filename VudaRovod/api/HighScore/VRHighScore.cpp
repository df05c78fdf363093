// The high-score resource's reply table, derived texts and the score read from a store row; the
// batch entry's parameter routine.
#include "HighScore/VRHighScore.h"

#include "HighScore/VRHighScoreBatchEntry.h"
#include "HighScore/VRHighScoreService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"
#include "Kernel/IO/VRISerializer.h"
#include "Kernel/Sql/VRSqlQuery.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Fills a high score from either of two sources, a server reply or a row of the local store, and
// passes batch entries through a serializer. Replies arrive by setter names that the class
// definition and the data map share, while fromLocalRow assigns the members directly. displayText
// and toHighRankText then supply a text where none is held.
const platform::ClassInfo& VRHighScore::staticClass()
{
    using Self = VRHighScore;
    return platform::defineClassOnce<Self, VRResource>("VRHighScore", [](platform::ClassInfo& cls) {
        F::integer<&Self::m_nScore>(cls, "setScore:");
        F::integer<&Self::m_nRank>(cls, "setRank:");
        F::integer<&Self::m_nLeaderboardId>(cls, "setLeaderboardId:");
        // The last argument makes an empty text count as none, which lets displayText test for
        // presence alone.
        F::text<&Self::m_sDisplayText>(cls, "setDisplayText:", nullptr, true);
        F::text<&Self::m_sToHighRankText>(cls, "setToHighRankText:", nullptr, true);
        F::text<&Self::m_sCustomData>(cls, "setCustomData:", nullptr, true);
        F::text<&Self::m_sBlobUrl>(cls, "setBlobUrl:", nullptr, true);
        F::real<&Self::m_fLatitude>(cls, "setLatitude:");
        F::real<&Self::m_fLongitude>(cls, "setLongitude:");
        F::real<&Self::m_fDistance>(cls, "setDistance:");
        F::nested<&Self::m_pUser>(cls, "setUser:");
        F::nested<&Self::m_pBlobUploadParameters>(cls, "setBlobUploadParameters:");
    });
}

const VRResourceDataMap& VRHighScore::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("score", "setScore:", "");
        map.addField("rank", "setRank:", "");
        map.addField("leaderboard_id", "setLeaderboardId:", "");
        map.addField("display_text", "setDisplayText:", "");
        map.addField("to_high_rank_text", "setToHighRankText:", "");
        map.addField("custom_data", "setCustomData:", "");
        map.addField("blob_url", "setBlobUrl:", "");
        map.addField("lat", "setLatitude:", "");
        map.addField("lng", "setLongitude:", "");
        map.addField("distance", "setDistance:", "");
        map.addNestedResourceField("user", "setUser:", "", VRUser::staticClass());
        map.addNestedResourceField("blob_upload_parameters", "setBlobUploadParameters:", "", VRS3UploadParameters::staticClass());
    });
}

const platform::ClassInfo* VRHighScore::getService() const
{
    return &VRHighScoreService::staticClass();
}

// A score of 1500 without a text gives "1500", with no separators or unit.
std::string VRHighScore::displayText() const
{
    return m_sDisplayText ? *m_sDisplayText : std::to_string(m_nScore);
}

// The fallback is fixed and does not look at m_nRank: a score of rank 7 made by fromLocalRow,
// which sets no such text, gives it too.
std::string VRHighScore::toHighRankText() const
{
    return m_sToHighRankText ? *m_sToHighRankText : "99.999+";
}

// The rank comes from the caller, not from the row. The blob address stays unset, so hasBlob
// depends on the blob column alone, and the position and distance stay 0.0.
platform::Ref<VRHighScore> VRHighScore::fromLocalRow(const VRSqlQuery& row, platform::Ref<VRUser> user, int rank)
{
    platform::Ref<VRHighScore> score = platform::makeRef<VRHighScore>();
    score->m_pUser = std::move(user);
    score->m_nRank = rank;
    // The 64-bit column is narrowed to 32 bits, so the board id must lie between 0 and 4294967295
    // to survive unchanged.
    score->m_nLeaderboardId = static_cast<uint32_t>(row.getInt64("leaderboard_id"));
    score->m_nScore = row.getInt64("score");
    score->m_sDisplayText = row.getText("display_text");
    score->m_sCustomData = row.getText("custom_data");
    score->m_blob = row.getBlobData("blob");
    // Scores made from rows all get this same id, so it cannot tell one local score from another.
    score->setResourceId("1");
    return score;
}

VR_IMPLEMENT_RTTI(VRHighScoreBatchEntry, VRSmartObject)

void VRHighScoreBatchEntry::serialize(VRISerializer* serializer)
{
    serializer->io("leaderboard_id", leaderboardId);
    // int64_t is a plain long on some platforms, so a long long copy goes through the serializer.
    // Copying it back afterwards keeps a value that was read rather than written.
    long long value = score;
    serializer->io("score", value);
    score = value;
    if (displayText)
        serializer->io("display_text", *displayText);
    if (customData)
        serializer->io("custom_data", *customData);
    // Only this flag passes through the serializer here, not the blob's bytes.
    int hasBlob = blob ? 1 : 0;
    serializer->io("has_blob", hasBlob);
}
