// The leaderboard resources' reply tables, the list board's derived values and the boards read
// from store rows.
#include "Leaderboard/VRLeaderboard.h"

#include "Leaderboard/VRLeaderboardService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"
#include "Common/VRStringUtility.h"
#include "Kernel/Sql/VRSqlQuery.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;

// Describes to the resource system how three leaderboard types are filled from replies, and builds
// two of them from store rows instead. For each type, staticClass() binds setter names to members
// and getDataMap() binds reply fields to those same setter names, so a reply value travels from
// field name to setter to member. Both tables are defined once and must agree on the spelling of a
// setter. On top of the data, the list board works out who leads and what text to show, and both
// rest on one test: a score counts only if it exists and has an id.
bool isPresent(const VRHighScore* score)
{
    return score != nullptr && !score->resourceId().empty();
}

// A score object without an id gives the same "Not Ranked" as a null pointer, so the text agrees
// with what winner() treats as missing.
std::string scoreText(const VRHighScore* score)
{
    if (!isPresent(score))
        return "Not Ranked";
    const std::string text = score->displayText();
    // When the conversion yields no value, the unconverted display text is shown rather than an
    // empty string.
    return VRStringUtility::convertFromValidParameter(text).value_or(text);
}

} // namespace

const platform::ClassInfo& VRLeaderboard::staticClass()
{
    using Self = VRLeaderboard;
    return platform::defineClassOnce<Self, VRResource>("VRLeaderboard", [](platform::ClassInfo& cls) {
        F::text<&Self::m_sName>(cls, "setName:");
        F::boolean<&Self::m_bDescendingScoreOrder>(cls, "setDescendingScoreOrder:");
        // The two scores are nested resources held by reference, and either stays null when
        // nothing has set it.
        F::nested<&Self::m_pLocalUserScore>(cls, "setLocalUsersScore:");
        F::nested<&Self::m_pComparedUserScore>(cls, "setComparedToUsersScore:");
    });
}

const VRResourceDataMap& VRLeaderboard::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("name", "setName:", "");
        // The reply field and the setter differ in wording here: "descending_sort_order" goes to
        // "setDescendingScoreOrder:", which staticClass() binds to m_bDescendingScoreOrder.
        // Renaming the setter means changing both tables.
        map.addField("descending_sort_order", "setDescendingScoreOrder:", "");
        // A nested field also names the class of its content, here VRHighScore, matching the type
        // of the member behind the setter.
        map.addNestedResourceField("current_user_high_score", "setLocalUsersScore:", "", VRHighScore::staticClass());
        map.addNestedResourceField("compared_user_high_score", "setComparedToUsersScore:", "", VRHighScore::staticClass());
    });
}

const platform::ClassInfo* VRLeaderboard::getService() const
{
    return &VRLeaderboardService::staticClass();
}

// Fills the members directly, without the setters or the data map. The scores are taken by value
// and moved into the board, so a caller that passes a copy keeps its own reference.
platform::Ref<VRLeaderboard> VRLeaderboard::fromLocalRow(const VRSqlQuery& row, platform::Ref<VRHighScore> localUserScore,
                                                         platform::Ref<VRHighScore> comparedUserScore)
{
    platform::Ref<VRLeaderboard> board = platform::makeRef<VRLeaderboard>();
    board->m_sName = row.getText("name");
    board->setResourceId(row.getFormattedText("id"));
    // The store holds the flag as an integer; anything other than 0 counts as true.
    board->m_bDescendingScoreOrder = row.getInt("descending_sort_order") != 0;
    board->m_pLocalUserScore = std::move(localUserScore);
    board->m_pComparedUserScore = std::move(comparedUserScore);
    return board;
}

// Does not ask whether the score has an id, so a user can be returned even where
// comparedScoreText() says "Not Ranked". The result is null without a compared score or when that
// score has no user. The pointer is borrowed: the score keeps the reference, so don't hold it
// beyond the board's use of that score.
VRUser* VRLeaderboard::comparedToUser() const
{
    return m_pComparedUserScore ? m_pComparedUserScore->m_pUser.get() : nullptr;
}

// Presence is settled before any number is read, because a missing score must lose to a present
// one whatever the sort order. The scores are dereferenced only once both are known to exist.
int VRLeaderboard::winner() const
{
    const bool local = isPresent(m_pLocalUserScore.get());
    const bool compared = isPresent(m_pComparedUserScore.get());
    // Without a local score the compared user leads if present (2); if both are missing there is
    // nothing to compare (0).
    if (!local)
        return compared ? 2 : 0;
    if (!compared)
        return 1;
    const int64_t mine = m_pLocalUserScore->m_nScore;
    const int64_t theirs = m_pComparedUserScore->m_nScore;
    // Equal scores must leave here. Further down they would make localHigher false and hand the
    // lead to one side: the compared user on a descending board, the local user on an ascending
    // one.
    if (mine == theirs)
        return 0;
    const bool localHigher = mine > theirs;
    // The local user leads when "mine is higher" agrees with "higher is better". With 500 against
    // 300, a descending board gives true == true, so 1; an ascending board gives true == false, so
    // 2. With 40 against 55 on an ascending board, false == false gives 1.
    return localHigher == m_bDescendingScoreOrder ? 1 : 2;
}

std::string VRLeaderboard::localScoreText() const
{
    return scoreText(m_pLocalUserScore.get());
}

std::string VRLeaderboard::comparedScoreText() const
{
    return scoreText(m_pComparedUserScore.get());
}

const platform::ClassInfo& VRLeaderboard_Sync::staticClass()
{
    using Self = VRLeaderboard_Sync;
    return platform::defineClassOnce<Self, VRResource>("VRLeaderboard_Sync", [](platform::ClassInfo& cls) {
        F::text<&Self::m_sName>(cls, "setName:");
        F::boolean<&Self::m_bActive>(cls, "setActive:");
        F::boolean<&Self::m_bAllowPostingLowerScores>(cls, "setAllowPostingLowerScores:");
        F::boolean<&Self::m_bDescendingSortOrder>(cls, "setDescendingSortOrder:");
        F::boolean<&Self::m_bIsAggregate>(cls, "setIsAggregate:");
        // Stored as an optional, so a board without this date can be told from one dated at second
        // 0.
        F::date<&Self::m_reachedAt>(cls, "setReachedAt:");
        F::integer<&Self::m_nScore>(cls, "setScore:");
        F::text<&Self::m_sEndVersion>(cls, "setEndVersion:");
        F::text<&Self::m_sStartVersion>(cls, "setStartVersion:");
        F::boolean<&Self::m_bVisible>(cls, "setVisible:");
        F::text<&Self::m_sDisplayText>(cls, "setDisplayText:");
        F::text<&Self::m_sCustomData>(cls, "setCustomData:");
    });
}

const VRResourceDataMap& VRLeaderboard_Sync::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("name", "setName:", "");
        map.addField("active", "setActive:", "");
        map.addField("allow_posting_lower_scores", "setAllowPostingLowerScores:", "");
        // Here the setter keeps the field's wording, unlike VRLeaderboard's
        // "setDescendingScoreOrder:"; the two classes' tables are not interchangeable.
        map.addField("descending_sort_order", "setDescendingSortOrder:", "");
        map.addField("is_aggregate", "setIsAggregate:", "");
        map.addField("reached_at", "setReachedAt:", "");
        map.addField("score", "setScore:", "");
        map.addField("end_version", "setEndVersion:", "");
        map.addField("start_version", "setStartVersion:", "");
        map.addField("visible", "setVisible:", "");
        map.addField("display_text", "setDisplayText:", "");
        map.addField("custom_data", "setCustomData:", "");
    });
}

const platform::ClassInfo* VRLeaderboard_Sync::getService() const
{
    return &VRLeaderboardService::staticClass();
}

// Only the definition is read. Score, reached date, display text and custom data keep their
// defaults, so m_nScore is 0 on the result whatever the user has scored.
platform::Ref<VRLeaderboard_Sync> VRLeaderboard_Sync::fromLocalRow(const VRSqlQuery& row)
{
    platform::Ref<VRLeaderboard_Sync> board = platform::makeRef<VRLeaderboard_Sync>();
    board->setResourceId(row.getFormattedText("id"));
    board->m_sName = row.getFormattedText("name");
    board->m_sEndVersion = row.getFormattedText("end_version");
    board->m_sStartVersion = row.getFormattedText("start_version");
    board->m_bActive = row.getInt("active") != 0;
    board->m_bAllowPostingLowerScores = row.getInt("allow_posting_lower_scores") != 0;
    board->m_bDescendingSortOrder = row.getInt("descending_sort_order") != 0;
    board->m_bIsAggregate = row.getInt("is_aggregate") != 0;
    board->m_bVisible = row.getInt("visible") != 0;
    return board;
}

const platform::ClassInfo& VRLeaderboardAggregation::staticClass()
{
    using Self = VRLeaderboardAggregation;
    return platform::defineClassOnce<Self, VRResource>("VRLeaderboardAggregation", [](platform::ClassInfo& cls) {
        F::text<&Self::m_sAggregateLeaderboardId>(cls, "setAggregateLeaderboardId:");
        F::text<&Self::m_sLeaderboardPushingChangesId>(cls, "setLeaderboardPushingChangesId:");
    });
}

// Both ends of the relation are kept as plain id texts, not as nested boards, so a reader has to
// look the boards up by id.
const VRResourceDataMap& VRLeaderboardAggregation::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("aggregate_leaderboard_id", "setAggregateLeaderboardId:", "");
        map.addField("leaderboard_pushing_changes_id", "setLeaderboardPushingChangesId:", "");
    });
}

const platform::ClassInfo* VRLeaderboardAggregation::getService() const
{
    return &VRLeaderboardService::staticClass();
}
