// Every resource class of these services built from reply text: each element's text lands in
// its field, numbers and truth values the client's way (not a number reads as 0 or NO).
#include "Achievement/VRAchievement.h"
#include "ClientApplication/VRGameProfilePageComparisonInfo.h"
#include "Credential/VRHttpBasicCredential.h"
#include "HighScore/VRHighScore.h"
#include "Leaderboard/VRLeaderboard.h"
#include "Services/Offline/VROffline.h"
#include "Services/Offline/VROfflineService.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include <gtest/gtest.h>

namespace {

// The reply's resources with the offline service's names plus the list classes.
platform::Ref<VRPaginatedSeries> parse(const std::string& resources)
{
    // The map decides which class each element name becomes, so a name missing here would not give
    // the object that only() looks for. The offline service supplies its own names first. The
    // credential and comparison names added below are the ones the last test parses.
    VRPointer<VRResourceNameMap> map(new VRResourceNameMap);
    VROfflineService::shareKnownResources(*map);
    map->addResource("list_leaderboard", VRLeaderboard::staticClass());
    map->addResource("http_basic_credential", VRHttpBasicCredential::staticClass());
    map->addResource("game_profile_page_comparison_info", VRGameProfilePageComparisonInfo::staticClass());
    // Callers pass bare elements, often just one, and the wrapper gives them the single root that
    // an XML document must have. The elements directly under it become the entries of the returned
    // series.
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString("<resources>" + resources + "</resources>");
    EXPECT_TRUE(document);
    return VRResource::resourcesFromXml(*document, *map);
}

// The reply's one resource (an empty one, and a failure, when it is not there).
template <class T>
platform::Ref<T> only(const platform::Ref<VRPaginatedSeries>& series)
{
    // A null series, a count other than one and an object of another class all end up as null
    // here. The cast therefore also checks that the element name was mapped to the class the test
    // expects.
    T* found = series && series->count() == 1 ? dynamic_cast<T*>(series->objectAtIndex(0)) : nullptr;
    // An ASSERT cannot be used in a function that returns a value, so the failure is only recorded
    // here. The default-constructed object below then lets the caller go on reading fields without
    // dereferencing null.
    EXPECT_NE(found, nullptr);
    return found != nullptr ? platform::Ref<T>(found) : platform::makeRef<T>();
}

// Two replies are read: one with a usable text in each element, and one whose texts do not fit
// their fields. The second shows that a bad text leaves a zero, a NO or no date and does not make
// the whole resource fail.
TEST(OfflineResourceTables, Achievement)
{
    const auto a = only<VRAchievement>(parse(
        "<achievement><id>12</id><title>T</title><description>D</description><gamerscore>25</gamerscore>"
        "<icon_url>http://i</icon_url><is_secret>yes</is_secret><is_unlocked>1</is_unlocked>"
        "<is_unlocked_by_compared_to_user>no</is_unlocked_by_compared_to_user><compared_to_user_id>9</compared_to_user_id>"
        "<unlock_date>2010-03-14 09:30:00</unlock_date><end_version>0002.00.00</end_version>"
        "<start_version>0001.00.00</start_version><position>3</position></achievement>"));
    EXPECT_EQ(a->resourceId(), "12");
    EXPECT_EQ(a->m_sTitle, "T");
    EXPECT_EQ(a->m_sDescription, "D");
    EXPECT_EQ(a->m_nGamerscore, 25u);
    EXPECT_EQ(a->m_sIconUrl, "http://i");
    EXPECT_TRUE(a->m_bIsSecret);
    EXPECT_TRUE(a->m_bIsUnlocked);
    EXPECT_FALSE(a->m_bIsUnlockedByComparedToUser);
    EXPECT_EQ(a->m_sComparedToUserId, "9");
    // The text carries no zone. 2010-03-14 is day 14682 after 1970-01-01, so 14682 * 86400 + 9.5 *
    // 3600 = 1268559000; reading it as local time would shift the result by the machine's offset.
    EXPECT_EQ(a->m_unlockDate, 1268559000.0) << "19 characters read as GMT";
    EXPECT_EQ(a->m_sEndVersion, "0002.00.00");
    EXPECT_EQ(a->m_sStartVersion, "0001.00.00");
    EXPECT_EQ(a->m_nPosition, 3u);

    // The position -4 is a number but a negative one, and it must read as 0 and not wrap round to
    // a huge unsigned value. The date differs from the numbers: an unreadable one stays unset,
    // which can be told apart from a real time of 0.
    const auto odd = only<VRAchievement>(parse("<achievement><gamerscore>many</gamerscore><is_secret>maybe</is_secret>"
                                                "<unlock_date>yesterday</unlock_date><position>-4</position></achievement>"));
    EXPECT_EQ(odd->m_nGamerscore, 0u);
    EXPECT_FALSE(odd->m_bIsSecret);
    EXPECT_FALSE(odd->m_unlockDate);
    EXPECT_EQ(odd->m_nPosition, 0u);
}

TEST(OfflineResourceTables, UnlockedAchievementResults)
{
    // The last pair is a text the client does not know. It gives 0, the same code as "invalid", so
    // the two cannot be told apart afterwards.
    const std::pair<const char*, int> results[] = {
        {"invalid", 0}, {"unlocked", 1}, {"already_unlocked", 2}, {"something else", 0}};
    for (const auto& [text, result] : results) {
        const auto u = only<VRUnlockedAchievement>(parse(std::string("<unlocked_achievement><achievement_definition><id>4"
                                                                      "</id></achievement_definition><result>") +
                                                          text + "</result></unlocked_achievement>"));
        EXPECT_EQ(u->m_nResult, result) << text;
        // The definition is a nested resource held by pointer, and the next line goes through it.
        // A missing one ends the test here, so the remaining texts are then not tried.
        ASSERT_TRUE(u->m_pAchievement);
        EXPECT_EQ(u->m_pAchievement->resourceId(), "4");
    }
}

TEST(OfflineResourceTables, HighScore)
{
    const auto s = only<VRHighScore>(parse(
        "<high_score><id>3</id><score>-9000000000</score><rank>2</rank><leaderboard_id>7</leaderboard_id>"
        "<display_text></display_text><to_high_rank_text>Top</to_high_rank_text><custom_data>c</custom_data>"
        "<blob_url>http://b</blob_url><lat>1.5</lat><lng>-2.25</lng><distance>x</distance>"
        "<user><id>42</id><name>Aster</name></user><blob_upload_parameters><action>http://up</action><key>k</key>"
        "</blob_upload_parameters></high_score>"));
    // -9000000000 lies below the 32-bit minimum of -2147483648, so this fails if the score passes
    // through a 32-bit integer on its way from the text to the field.
    EXPECT_EQ(s->m_nScore, -9'000'000'000);
    EXPECT_EQ(s->m_nRank, 2);
    EXPECT_EQ(s->m_nLeaderboardId, 7u);
    EXPECT_FALSE(s->m_sDisplayText) << "an empty text clears it";
    // With no display text of its own, the score is shown as its plain decimal digits. The
    // accessor makes up the text, while the field above stays unset.
    EXPECT_EQ(s->displayText(), "-9000000000");
    EXPECT_EQ(s->toHighRankText(), "Top");
    EXPECT_EQ(s->m_sCustomData, "c");
    EXPECT_TRUE(s->hasBlob());
    // Both coordinates are exact in binary (1.5 and 2.25 are sums of powers of two), so comparing
    // for equality is sound here. A value such as 0.1 would need a tolerance.
    EXPECT_EQ(s->m_fLatitude, 1.5);
    EXPECT_EQ(s->m_fLongitude, -2.25);
    EXPECT_EQ(s->m_fDistance, 0.0);
    ASSERT_TRUE(s->m_pUser);
    EXPECT_EQ(s->m_pUser->name(), "Aster");
    ASSERT_TRUE(s->m_pBlobUploadParameters);
    EXPECT_EQ(s->m_pBlobUploadParameters->m_sKey, "k");
}

TEST(OfflineResourceTables, OfflineBlockWithBoardsAndRelations)
{
    const auto o = only<VROffline>(parse(
        "<offline><achievements><achievement><id>1</id></achievement><achievement><id>2</id></achievement></achievements>"
        "<leaderboards><leaderboard><id>7</id><name>Gold</name><active>1</active><allow_posting_lower_scores>0"
        "</allow_posting_lower_scores><descending_sort_order>t</descending_sort_order><is_aggregate>0</is_aggregate>"
        "<reached_at>2010-03-14 09:30:00 GMT</reached_at><score>123456789012</score><end_version>9</end_version>"
        "<start_version>1</start_version><visible>Y</visible><display_text>d</display_text><custom_data>c</custom_data>"
        "</leaderboard></leaderboards><leaderboard_aggregations><leaderboard_aggregation><aggregate_leaderboard_id>9"
        "</aggregate_leaderboard_id><leaderboard_pushing_changes_id>7</leaderboard_pushing_changes_id>"
        "</leaderboard_aggregation><unknown_thing/></leaderboard_aggregations></offline>"));
    ASSERT_EQ(o->m_achievements.size(), 2u);
    ASSERT_EQ(o->m_leaderboards.size(), 1u);
    // The list in the reply also holds an unknown_thing element. The size of 1 shows that an
    // unknown name is skipped without an empty entry and without losing the relation before it.
    ASSERT_EQ(o->m_leaderboardAggregations.size(), 1u);
    // The lists hold their entries through a more general type, so the concrete class has to be
    // asked for. The name leaderboard gives VRLeaderboard_Sync here, while parse() maps
    // list_leaderboard to VRLeaderboard.
    const auto* board = dynamic_cast<const VRLeaderboard_Sync*>(o->m_leaderboards[0].get());
    ASSERT_NE(board, nullptr) << "a board of the offline block is a definition";
    EXPECT_EQ(board->m_sName, "Gold");
    EXPECT_TRUE(board->m_bActive);
    EXPECT_FALSE(board->m_bAllowPostingLowerScores);
    EXPECT_TRUE(board->m_bDescendingSortOrder);
    EXPECT_FALSE(board->m_bIsAggregate);
    // This text ends in " GMT", unlike the achievement's date, and still gives the same 1268559000
    // seconds, so both forms are accepted.
    EXPECT_EQ(board->m_reachedAt, 1268559000.0);
    EXPECT_EQ(board->m_nScore, 123'456'789'012);
    EXPECT_EQ(board->m_sEndVersion, "9");
    EXPECT_EQ(board->m_sStartVersion, "1");
    EXPECT_TRUE(board->m_bVisible);
    EXPECT_EQ(board->m_sDisplayText, "d");
    EXPECT_EQ(board->m_sCustomData, "c");
    const auto* relation = dynamic_cast<const VRLeaderboardAggregation*>(o->m_leaderboardAggregations[0].get());
    EXPECT_EQ(relation->m_sAggregateLeaderboardId, "9");
    EXPECT_EQ(relation->m_sLeaderboardPushingChangesId, "7");
}

TEST(OfflineResourceTables, CredentialAndComparison)
{
    const auto c = only<VRHttpBasicCredential>(parse(
        "<http_basic_credential><id>c1</id><user_id>42</user_id><email>e</email><crypted_password>p</crypted_password>"
        "<salt>s</salt><remember_token>true</remember_token><verified>0</verified><remember_token_expires_at>x"
        "</remember_token_expires_at><created_at>a</created_at><updated_at>b</updated_at><last_login_at>l</last_login_at>"
        "</http_basic_credential>"));
    EXPECT_EQ(c->m_sUserId, "42");
    EXPECT_TRUE(c->m_bRememberToken);
    EXPECT_FALSE(c->m_bVerified);
    EXPECT_EQ(c->m_sLastLoginAt, "l");
    // The flag is read from "true" but written as "1", so writing a resource back does not
    // reproduce the reply's own spelling.
    EXPECT_EQ(c->toResourceArrayXml().find("<remember_token>1</remember_token>") != std::string::npos, true);

    const auto p = only<VRGameProfilePageComparisonInfo>(parse(
        "<game_profile_page_comparison_info><game_profile_page_info><id>5</id><name>G</name></game_profile_page_info>"
        "<local_user_achievements_score>1</local_user_achievements_score><compared_users_achievements_score>2"
        "</compared_users_achievements_score><local_users_challenges_score>3</local_users_challenges_score>"
        "<compared_users_challenges_score>4</compared_users_challenges_score><local_users_leaderboards_score>5"
        "</local_users_leaderboards_score><compared_users_leaderboards_score>six</compared_users_leaderboards_score>"
        "</game_profile_page_comparison_info>"));
    ASSERT_TRUE(p->m_pGameProfilePageInfo);
    EXPECT_EQ(p->m_pGameProfilePageInfo->m_sName, "G");
    // The scores run from 1 to 5, each different, so two fields swapped in the class's table would
    // show up. The sixth is the word "six" and must read as 0.
    EXPECT_EQ(p->m_nLocalUsersAchievementsScore, 1);
    EXPECT_EQ(p->m_nComparedUsersAchievementsScore, 2);
    EXPECT_EQ(p->m_nLocalUsersChallengesScore, 3);
    EXPECT_EQ(p->m_nComparedUsersChallengesScore, 4);
    EXPECT_EQ(p->m_nLocalUsersLeaderboardsScore, 5);
    EXPECT_EQ(p->m_nComparedUsersLeaderboardsScore, 0);
}

} // namespace
