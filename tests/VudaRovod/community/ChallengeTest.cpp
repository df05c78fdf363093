// Challenges: result words and texts (hostile ones included), the compared counts, the data
// address, challenge data sent and fetched back through the plain HTTP service, records kept in
// files, and a received challenge shown as a notice or in the dashboard (after a bootstrap when
// offline).
#include "CommunityTestSupport.h"

#include "Challenge/VRChallengeDefinitionService.h"
#include "Challenge/VRChallengeDefinitionStats.h"
#include "Challenge/VRChallengeService.h"
#include "Services/CloudStorage/VRCompressableData.h"


#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace vrtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Fixes the service to VRChallengeService, so the fragment is read with the resource names that
// service knows. Challenge definition statistics belong to another service and call onlyResource
// directly.
template <class T>
platform::Ref<T> only(const std::string& resources)
{
    return onlyResource<T, VRChallengeService>(resources);
}

// Builds a user in memory, with no request to the server. The id is what a test compares with the
// local user's, and the name is what may be shown.
platform::Ref<VRUser> userNamed(const char* id, const char* name)
{
    platform::Ref<VRUser> user = platform::makeRef<VRUser>();
    user->setResourceId(id);
    user->setName(std::string(name));
    return user;
}

class ChallengeTest : public CommunityTest {};

TEST_F(ChallengeTest, ResultWordsSetOnlyTheThreeResults)
{
    // The match is exact: "Win" and "win " with a trailing space are as unknown as "draw". An
    // unknown, empty or missing word leaves the result alone instead of resetting it to 0.
    const struct {
        std::optional<std::string> word;
        int result;
    } cases[] = {{"win", 1}, {"lose", 2}, {"tie", 3}, {"Win", 2}, {"draw", 2}, {"", 2}, {std::nullopt, 2}, {"win ", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word.value_or("(none)"));
        platform::Ref<VRChallengeToUser> record = platform::makeRef<VRChallengeToUser>();
        // Starting from 2 makes an ignored word visible, because the old value is then still
        // there; "win" and "tie" have to move it to 1 and 3.
        record->setResult(2);
        // The setter is called by its selector name, with a string object or null as argument. The
        // temporary string lives until the end of the full statement, so the raw pointer stays
        // valid during the call.
        record->perform("setResultFromString:", c.word ? platform::String::make(*c.word).get() : nullptr);
        EXPECT_EQ(record->m_nResult, c.result);
    }
    const char* words[] = {"", "win", "lose", "tie", ""};
    // Results 1 to 3 have words. The loop also takes 0 and 4, one step outside on either side,
    // which must give an empty word and not read past a table.
    for (int result = 0; result <= 4; ++result)
        EXPECT_EQ(VRChallengeToUser::resultWord(result), words[result]) << result;
    EXPECT_EQ(VRChallengeToUser::getChallengeResultIconName(1), "VRChallengeIconWon.png");
    EXPECT_EQ(VRChallengeToUser::getChallengeResultIconName(3), "VRChallengeIconTied.png");
    // A record with no result yet has no icon, reported as no value and not as an empty file name.
    EXPECT_FALSE(VRChallengeToUser::getChallengeResultIconName(0));

    // From a reply: an unknown word keeps what an earlier element set, a date completes it and
    // an empty element does not.
    const auto record = only<VRChallengeToUser>(
        "<challenges_user><id>3</id><result>lose</result><result>pending</result><completed_at>2010-03-14 09:30:00"
        "</completed_at><attempts>4</attempts></challenges_user>");
    // Elements apply in document order: "lose" sets 2, then "pending" is unknown and leaves it.
    // Had an unknown word cleared the result, this would be 0.
    EXPECT_EQ(record->m_nResult, 2);
    EXPECT_TRUE(record->m_bIsCompleted);
    EXPECT_EQ(record->m_nAttempts, 4u);
    EXPECT_FALSE(only<VRChallengeToUser>("<challenges_user><completed_at></completed_at></challenges_user>")->m_bIsCompleted);
}

TEST_F(ChallengeTest, AnEmptyComparedCountIsNoComparison)
{
    // The comparison flag depends on whether a compared count has text, not on its value. A losses
    // element holding 0 switches it on, while two empty elements leave it off. One filled count is
    // enough: with wins 2 and losses empty the comparison is on and the losses read as 0.
    const struct {
        const char* elements;
        bool comparison;
        int wins, losses;
    } cases[] = {
        {"", false, 0, 0},
        {"<compared_users_wins></compared_users_wins><compared_users_losses></compared_users_losses>", false, 0, 0},
        {"<compared_users_wins>5</compared_users_wins>", true, 5, 0},
        {"<compared_users_losses>0</compared_users_losses>", true, 0, 0},
        {"<compared_users_wins>2</compared_users_wins><compared_users_losses></compared_users_losses>", true, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        // The three local counts are the same in all rows, so the later checks also show that the
        // compared elements do not disturb them.
        const auto stats = onlyResource<VRChallengeDefinitionStats, VRChallengeDefinitionService>(
            std::string("<challenge_definition_stats><challenge_definition><id>7</id><name>Rush</name></challenge_definition>"
                        "<local_users_wins>3</local_users_wins><local_users_losses>1</local_users_losses>"
                        "<local_users_ties>2</local_users_ties>") +
            c.elements + "</challenge_definition_stats>");
        EXPECT_EQ(stats->m_bComparison, c.comparison);
        EXPECT_EQ(stats->m_nComparedUsersWins, c.wins);
        EXPECT_EQ(stats->m_nComparedUsersLosses, c.losses);
        EXPECT_EQ(stats->m_nLocalUsersWins, 3);
        EXPECT_EQ(stats->m_nLocalUsersTies, 2);
        // The nested definition must have been read as an object of its own before its fields are
        // looked at. Its name element ends up in the title field.
        ASSERT_TRUE(stats->m_pChallengeDefinition);
        EXPECT_EQ(stats->m_pChallengeDefinition->m_sTitle, "Rush");
    }
}

TEST_F(ChallengeTest, ResultTextsNameTheRecipientAndAreNeverAFormat)
{
    // This makes 42 the local user's id, which decides between "You" and a recipient's name in the
    // rows below.
    startOffline("42");
    useStandInPages();
    // The text is treated as data: the first %@ is replaced and everything else is copied as it
    // stands. A recipient with id 42, or none, becomes "You"; another becomes the name. In the
    // hostile row %s, %n, %d and %p come out unchanged around "Bryn". If the text were passed to a
    // printf-style call, those would read or write memory through arguments that do not exist.
    const struct {
        const char* note;
        std::optional<std::string> text;
        const char* recipientId;  // nullptr: no recipient
        std::optional<std::string> shown;
    } cases[] = {
        {"the local user", "%@ won by 3", "42", "You won by 3"},
        {"no recipient", "%@ won by 3", nullptr, "You won by 3"},
        {"another user", "%@ won by 3", "77", "Bryn won by 3"},
        {"no marker", "Everyone won", "77", "Everyone won"},
        {"only the first marker", "%@ beat %@", "77", "Bryn beat %@"},
        {"hostile", "%s%s%n%@%n%d%x%%%p", "77", "%s%s%nBryn%n%d%x%%%p"},
        {"hostile without a marker", "%s %n %*d %99999999s", "42", "%s %n %*d %99999999s"},
        {"a name with a marker", "%@ won", "78", "%@%s won"},
        {"no text", std::nullopt, "77", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        platform::Ref<VRChallengeToUser> record = platform::makeRef<VRChallengeToUser>();
        record->m_sResultDescription = c.text;
        // Recipient 78 is named "%@%s", so a marker can arrive through the name as well. "%@ won"
        // must give "%@%s won": the inserted name is not searched again, nor read as a format.
        if (c.recipientId != nullptr)
            record->m_pRecipient = userNamed(c.recipientId, std::string(c.recipientId) == "78" ? "%@%s" : "Bryn");
        EXPECT_EQ(record->formattedResultDescription(), c.shown);
    }
}

TEST_F(ChallengeTest, TheEmptyBlobAddressMeansNoData)
{
    // A challenge counts as having no data when the address is missing, empty or exactly
    // "/empty.blob". The comparison covers the whole address, so "/empty.blob?x" counts as data.
    const struct {
        std::optional<std::string> url;
        bool uses;
    } cases[] = {{"/empty.blob", false}, {"", false}, {std::nullopt, false}, {"/challenge_data/4.blob", true},
                 {"/empty.blob?x", true}};
    for (const auto& c : cases) {
        platform::Ref<VRChallenge> challenge = platform::makeRef<VRChallenge>();
        // The address goes in through its named setter, as a string object or null, so the null
        // row also checks that the setter accepts a missing argument.
        challenge->perform("setDataUrl:", c.url ? platform::String::make(*c.url).get() : nullptr);
        EXPECT_EQ(challenge->usesChallengeData(), c.uses) << c.url.value_or("(none)");
    }
}

TEST_F(ChallengeTest, DataSentWithAChallengeComesBackThroughItsAddress)
{
    startCommunity();
    // The text repeats itself after 77 pieces, since 7 and 11 share no factor, and 400 pieces hold
    // several such rounds. That makes it compress well, which the size check below depends on.
    std::string layout;
    for (int i = 0; i < 400; ++i)
        layout += "tower " + std::to_string(i % 7) + " at row " + std::to_string(i % 11) + ";";
    const VRData data(layout.begin(), layout.end());
    VRChallengeService::sendChallenge("7", "Hold", data, std::nullopt, "", {"77"}, std::nullopt, m_pAnswer->success(),
                                      m_pAnswer->failure());
    // The argument is the total number of answers so far, not the number still expected. The later
    // steps of this test therefore wait for 2 and 3.
    runUntilAnswered(1);
    auto* sent = firstOf<VRChallenge>();
    // The challenge is taken from the reply to the first request, and its address is used before
    // the next answer arrives. After the second send the test asks for the challenge again instead
    // of reusing this pointer.
    ASSERT_NE(sent, nullptr);
    ASSERT_TRUE(sent->usesChallengeData());
    // The server keeps the stored form: smaller than the layout, and not the layout itself.
    const std::string stored = m_server.upload("challenge_user_data");
    EXPECT_LT(stored.size(), layout.size());
    // Stored data begins with an eight-byte marker. This comparison holds only if the marker is
    // exactly eight characters long and matches, so it fixes the length of the header as well as
    // its text.
    EXPECT_EQ(stored.compare(0, 8, VRCompressableData::kMagic), 0);

    VRChallengeService::downloadChallengeData(*sent->m_sChallengeDataUrl, m_pAnswer->success(), m_pAnswer->failure());
    runUntilAnswered(2);
    EXPECT_EQ(m_pAnswer->m_nSuccesses, 2);
    // The download hands over a data object holding the unpacked bytes. Comparing them with the
    // original covers the whole path: packing, upload, fetch and unpacking.
    const auto* fetched = dynamic_cast<const platform::Data*>(m_pAnswer->m_pResult.get());
    ASSERT_NE(fetched, nullptr);
    EXPECT_EQ(fetched->bytes(), data);

    // A challenge without data points at the empty blob.
    VRChallengeService::sendChallenge("7", "Hold", {}, std::nullopt, "", {"77"}, std::nullopt, m_pAnswer->success(),
                                      m_pAnswer->failure());
    runUntilAnswered(3);
    // The latest answer now has to hold a challenge again, the one sent with empty data.
    ASSERT_NE(firstOf<VRChallenge>(), nullptr);
    EXPECT_EQ(firstOf<VRChallenge>()->m_sChallengeDataUrl, "/empty.blob");
    EXPECT_FALSE(firstOf<VRChallenge>()->usesChallengeData());
}

TEST_F(ChallengeTest, FailedAndDamagedDownloadsFailAndAnEmptyAddressCallsNeither)
{
    startCommunity();
    // Declares 100 bytes, holds no zlib stream.
    m_server.picture("/pictures/damaged.blob", "application/octet-stream", std::string("VRZLHDR0") + std::string("\x64\0\0\0", 4) + "junk");
    // The failure counts are running totals, because both downloads report to the same answer
    // object: 1 after the unknown address, 2 after the damaged blob. The second address does serve
    // a file, so its failure comes from unpacking and not from the request.
    const struct {
        const char* url;
        int failures;
    } cases[] = {{"/challenge_data/999.blob", 1}, {"/pictures/damaged.blob", 2}};
    for (const auto& c : cases) {
        VRChallengeService::downloadChallengeData(c.url, m_pAnswer->success(), m_pAnswer->failure());
        runUntilAnswered(c.failures);
        EXPECT_EQ(m_pAnswer->m_nFailures, c.failures) << c.url;
        // A failed unpacking must not hand over a partial or empty data object.
        EXPECT_EQ(m_pAnswer->m_pResult, nullptr);
    }
    // The request count is taken before the call so that it can be shown not to move afterwards.
    const size_t seen = m_server.requests().size();
    VRChallengeService::downloadChallengeData("", m_pAnswer->success(), m_pAnswer->failure());
    // With an empty address no callback will come, so there is no answer to wait for. Running
    // briefly gives a wrongly sent request or a late callback the time to appear.
    runBriefly();
    // The sum is still the two failures from the loop; a third answer of either kind would raise
    // it.
    EXPECT_EQ(m_pAnswer->m_nSuccesses + m_pAnswer->m_nFailures, 2);
    EXPECT_EQ(m_server.requests().size(), seen);
}

TEST_F(ChallengeTest, ARecordWrittenToAFileReadsBackEqual)
{
    // The record fills each level: result, challenge, definition and both users. The text holds an
    // ampersand and a less-than sign, which have to be escaped on writing and restored on reading,
    // next to a %@ marker that must stay as it is in the file.
    const auto record = only<VRChallengeToUser>(
        "<challenges_user><id>60</id><result_text>%@ &amp; co won &lt;3</result_text><result>win</result>"
        "<completed_at>1</completed_at><viewed>1</viewed><attempts>7</attempts>"
        "<challenge><id>50</id><description>Hold the bridge</description><hidden_text>level=3</hidden_text>"
        "<user_message>Beat this</user_message><user_data_url>/challenge_data/4.blob</user_data_url>"
        "<challenge_definition><id>7</id><name>Rush</name><client_application_id>77</client_application_id>"
        "<image_url>http://i</image_url><multi_attempt>1</multi_attempt></challenge_definition>"
        "<user><id>42</id><name>Aster</name></user></challenge>"
        "<user><id>77</id><name>Bryn</name></user></challenges_user>");
    const std::string path = (m_dir / "record.xml").string();
    ASSERT_TRUE(VRChallengeService::writeChallengeToUserToFile(path, *record));
    EXPECT_FALSE(std::filesystem::exists(path + ".new")) << "nothing is left beside it";
    const platform::Ref<VRChallengeToUser> back = VRChallengeService::readChallengeToUserFromFile(path);
    ASSERT_TRUE(back);
    // Comparing the two serialised forms catches a value that changes on the way through the file.
    EXPECT_EQ(back->toResourceArrayXml(), record->toResourceArrayXml());
    // The single fields are checked too, because a field the writer leaves out would be absent
    // from both serialised forms and those would still be equal.
    EXPECT_EQ(back->resourceId(), "60");
    EXPECT_EQ(back->m_sResultDescription, "%@ & co won <3");
    EXPECT_EQ(back->m_nResult, 1);
    // The element holds "1" and not a date: text in completed_at is enough to mark the record
    // completed.
    EXPECT_TRUE(back->m_bIsCompleted);
    EXPECT_TRUE(back->m_bHasBeenViewed);
    EXPECT_EQ(back->m_nAttempts, 7u);
    ASSERT_TRUE(back->m_pChallenge);
    EXPECT_EQ(back->m_pChallenge->m_sChallengeDataUrl, "/challenge_data/4.blob");
    ASSERT_TRUE(back->m_pChallenge->m_pChallengeDefinition);
    EXPECT_TRUE(back->m_pChallenge->m_pChallengeDefinition->m_bMultiAttempt);
    EXPECT_EQ(back->m_pChallenge->m_pChallenger->name(), "Aster");
    EXPECT_EQ(back->m_pRecipient->name(), "Bryn");

    // A second write replaces the first whole.
    record->m_nResult = 2;
    // The path already holds the first record, so this write has to replace an existing file.
    // Reading 2 back shows that the old result of 1 is gone.
    ASSERT_TRUE(VRChallengeService::writeChallengeToUserToFile(path, *record));
    EXPECT_EQ(VRChallengeService::readChallengeToUserFromFile(path)->m_nResult, 2);
    // A folder that cannot be written fails and leaves nothing.
    EXPECT_FALSE(VRChallengeService::writeChallengeToUserToFile((m_dir / "no" / "such" / "folder.xml").string(), *record));
}

TEST_F(ChallengeTest, MissingGarbageAndForeignFilesReadAsNothing)
{
    const struct {
        const char* note;
        // No value and an empty string are different cases here: the first leaves the path without
        // a file, the second creates a file of length zero.
        std::optional<std::string> content;  // none: no file
    } cases[] = {
        {"no file", std::nullopt},
        {"an empty file", ""},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0garbage", 19)},
        {"unclosed XML", "<resources><challenges_user><id>1</id>"},
        {"no resources", "<resources></resources>"},
        {"another resource", "<resources><user><id>9</id></user></resources>"},
        {"a resource name the challenge service does not know", "<resources><topic><id>1</id></topic></resources>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        const std::string path = (m_dir / "record.xml").string();
        // The rows share one path, so the file of the row before is removed first. Removing a path
        // that does not exist is no error, which the first row relies on.
        std::filesystem::remove(path);
        // The temporary stream closes at the end of its statement, so the reader below sees the
        // full content.
        if (c.content)
            std::ofstream(path, std::ios::binary) << *c.content;
        EXPECT_FALSE(VRChallengeService::readChallengeToUserFromFile(path));
    }
    // A record after another resource is still not the first one.
    std::ofstream((m_dir / "two.xml").string()) << "<resources><challenge><id>5</id></challenge><challenges_user><id>6</id>"
                                                   "</challenges_user></resources>";
    // The file is well formed and does contain a challenges_user, but the reader looks at the
    // first resource, here challenge 5, and gives up when it is of another type. It does not
    // search on for record 6.
    EXPECT_FALSE(VRChallengeService::readChallengeToUserFromFile((m_dir / "two.xml").string()));
}

TEST_F(ChallengeTest, AReceivedChallengeShowsANoticeThatOpensItsPage)
{
    startCommunity();
    // Starting the community may already have shown notices, and these would otherwise end the
    // wait below at once and spoil the exact match.
    m_pGame->m_notices.clear();
    VRChallengeService::getChallengeToUserAndShowNotification("60");
    runUntilOnly([&] { return !m_pGame->m_notices.empty(); });
    EXPECT_THAT(m_pGame->m_notices, ElementsAre("New Challenge!"));
    // The record asked for is 60, but the page is given 50, the id of the challenge inside it.
    // Passing the record's own id would open the wrong challenge.
    EXPECT_THAT(pageCalls(), ElementsAre("VRChallengeDetailController setChallengeId: 50"));

    // A failed fetch says so; an empty reply shows nothing.
    m_server.route({"GET", "/challenges_users/61.xml", 404, "gone"});
    m_server.route({"GET", "/challenges_users/62.xml", 200, "<resources></resources>"});
    m_pGame->m_notices.clear();
    pageCalls().clear();
    VRChallengeService::getChallengeToUserAndShowNotification("61");
    VRChallengeService::getChallengeToUserAndShowNotification("62");
    // The two requests run side by side, so the wait needs both signs: the request for 62 has
    // reached the server and the failure of 61 has produced its notice. Waiting for the notice
    // alone could end before 62 was even asked for.
    runUntilOnly([&] { return requestsTo("/challenges_users/62.xml").size() == 1 && !m_pGame->m_notices.empty(); });
    // A request seen by the server does not mean that its reply has been handled. This extra time
    // lets a wrong notice for 62 show itself before the exact match.
    runBriefly();
    EXPECT_THAT(m_pGame->m_notices, ElementsAre(VRChallengeService::kErrorDownloadingChallenge));
    // Neither the failed fetch nor the empty reply may open a page.
    EXPECT_TRUE(pageCalls().empty());
}

TEST_F(ChallengeTest, TheDetailViewOpensTheDashboardOnTheChallengeOnline)
{
    startCommunity();
    VRChallengeService::getChallengeToUserAndShowDetailView("60");
    // The dashboard opens after the record has been fetched, so the test waits for the screen call
    // and not for an answer object, which this method does not take.
    runUntilOnly([&] { return !m_screens.m_calls.empty(); });
    // The list comes first and the detail page second, so going back from the challenge leads to
    // the list.
    EXPECT_THAT(m_screens.m_calls,
                ElementsAre("dashboard GameProfile: VRChallengeListController, VRChallengeDetailController"));
    EXPECT_THAT(pageCalls(), ElementsAre("VRChallengeDetailController setChallengeId: 50"));
}

TEST_F(ChallengeTest, OfflineTheDetailViewWaitsForTheBootstrap)
{
    startUnreachable();
    // The recording screens are installed so that a dashboard opened too early would be noticed.
    VudaRovod::installScreens(&m_screens);
    // Starting up may already have sent requests, so the check compares with this count and not
    // with zero.
    const size_t seen = m_server.requests().size();
    VRChallengeService::getChallengeToUserAndShowDetailView("60");
    runBriefly();
    EXPECT_EQ(m_server.requests().size(), seen) << "nothing is asked while offline";
    EXPECT_TRUE(m_screens.m_calls.empty());

    // Coming online finishes the bootstrap, after which the waiting call goes on by itself; the
    // test does not ask for the detail view a second time.
    comeOnline();
    runUntilOnly([&] { return !m_screens.m_calls.empty(); });
    // Exactly one fetch: the request held back while offline is sent once, neither lost nor
    // repeated.
    EXPECT_EQ(requestsTo("/challenges_users/60.xml").size(), 1u);
    EXPECT_THAT(m_screens.m_calls,
                ElementsAre("dashboard GameProfile: VRChallengeListController, VRChallengeDetailController"));
}

// What a modal presented: the page at the root of its navigation controller, or null.
RecordingPage* presentedPage(const CommunityScreens& screens)
{
    // Exactly one modal is required, so a test that presents several must empty the list in
    // between, or this returns null.
    if (screens.m_modals.size() != 1)
        return nullptr;
    auto* navigation = dynamic_cast<platform::ui::NavigationController*>(screens.m_modals[0].get());
    if (navigation == nullptr || navigation->viewControllers().size() != 1)
        return nullptr;
    // The result is a borrowed pointer. The page is reached through the navigation controller that
    // the modal list holds, so it should not be used after that list has been cleared. A page of
    // another class gives null.
    return dynamic_cast<RecordingPage*>(navigation->viewControllers()[0].get());
}

TEST_F(ChallengeTest, TheSendModalIsThePageInANavigationControllerWithCancel)
{
    startOffline("42");
    useStandInPages();
    VudaRovod::installScreens(&m_screens);
    // No server reply is needed here: the modal is built from the arguments alone, so its calls
    // can be checked straight afterwards without waiting.
    VRChallengeService::displaySendChallengeModal("7", "Hold the bridge", {'a', 'b', 'c'});
    EXPECT_THAT(m_screens.m_calls, ElementsAre("modal VRFramedNavigationController"));
    RecordingPage* page = presentedPage(m_screens);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pageName(*page), "VRSendChallengeController");
    EXPECT_EQ(page->title(), "Challenge Friends");
    // The order is part of the check: definition, text, data, then the completed flag. The data is
    // logged by size, three bytes for a, b and c, and the flag is 0 because this challenge is
    // being sent and has not been played.
    EXPECT_THAT(pageCalls(), ElementsAre("VRSendChallengeController setChallengeDefinitionId: 7",
                                         "VRSendChallengeController setChallengeText: Hold the bridge",
                                         "VRSendChallengeController setChallengeData: <3 bytes>",
                                         "VRSendChallengeController setIsCompleted: 0"));
    platform::ui::BarButtonItem* close = page->navigationItem().rightBarButtonItem();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->systemItem(), platform::ui::BarButtonSystemItem::Cancel);
    // The setter calls are dropped first, so that whatever the button does stands alone in the
    // record.
    pageCalls().clear();
    // Activating the button goes through its target and action, which proves it is wired to the
    // presented page and not merely drawn with the Cancel symbol.
    close->activate();
    EXPECT_THAT(pageCalls(), ElementsAre("VRSendChallengeController cancel")) << "the page's own cancel";
}

TEST_F(ChallengeTest, TheCompletedModalByAttemptsAndResult)
{
    startOffline("42");
    useStandInPages();
    VudaRovod::installScreens(&m_screens);
    // A single-attempt challenge is completed whatever the result, 0 included. With several
    // attempts only a win, result 1, completes it; after 2 or 3 the player may try again. That win
    // is also the one row that leads to the send page, where the result can be passed on under the
    // title "Challenge Result"; the others show the header page without a title. Rows with an
    // empty call list do not check the calls.
    const struct {
        bool multiAttempt;
        int result;
        bool completed;
        const char* page;
        const char* title;
        std::vector<std::string> calls;
    } cases[] = {
        {false, 2, true, "VRCompletedChallengeHeaderController", "",
         {"VRCompletedChallengeHeaderController setSendChallengeController: nil",
          "VRCompletedChallengeHeaderController setUserChallenge: VRChallengeToUser#60"}},
        {false, 1, true, "VRCompletedChallengeHeaderController", "", {}},
        {false, 0, true, "VRCompletedChallengeHeaderController", "", {}},
        {true, 2, false, "VRCompletedChallengeHeaderController", "", {}},
        {true, 3, false, "VRCompletedChallengeHeaderController", "", {}},
        {true, 1, true, "VRSendChallengeController", "Challenge Result",
         {"VRSendChallengeController setChallengeDefinitionId: 7", "VRSendChallengeController setChallengeText: Beat 12",
          "VRSendChallengeController setResultData: <2 bytes>",
          "VRSendChallengeController setUserChallenge: VRChallengeToUser#60", "VRSendChallengeController setIsCompleted: 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.multiAttempt ? "multi-attempt" : "single attempt") + ", result " + std::to_string(c.result));
        // Screen calls, modals and page calls are shared between rows. The modals matter most:
        // presentedPage returns null unless it finds exactly one.
        m_screens.m_calls.clear();
        m_screens.m_modals.clear();
        pageCalls().clear();
        // The record starts as a tie, result 3, and not completed. The result passed to the modal
        // has to replace it, as in the first row, where 3 becomes 2.
        const auto record = only<VRChallengeToUser>(
            std::string("<challenges_user><id>60</id><result>tie</result><challenge><id>50</id><challenge_definition><id>7</id>"
                        "<multi_attempt>") +
            (c.multiAttempt ? "1" : "0") + "</multi_attempt></challenge_definition></challenge></challenges_user>");
        // The two texts go different ways. "%@ scored 12" is stored in the record with its marker
        // still in place, to be filled in when shown, while "Beat 12" is the challenge text given
        // to the send page. The record is changed in place, so the checks below read it directly.
        VRChallengeService::displayChallengeCompletedModal(*record, {'r', 'd'}, c.result, "%@ scored 12", "Beat 12");
        EXPECT_EQ(record->m_bIsCompleted, c.completed);
        EXPECT_EQ(record->m_nResult, c.result);
        EXPECT_EQ(record->m_sResultDescription, "%@ scored 12");
        // The pointer is valid for this row only, because the next one clears the modals.
        RecordingPage* page = presentedPage(m_screens);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(pageName(*page), c.page);
        EXPECT_EQ(page->title(), c.title);
        if (!c.calls.empty()) {
            EXPECT_EQ(pageCalls(), c.calls);
        }
        EXPECT_NE(page->navigationItem().rightBarButtonItem(), nullptr);
        if (c.result == 1 && c.multiAttempt) {
            // The call log shows just "<2 bytes>", so the content itself is compared here, in the
            // one case where the result data is passed on to the send page.
            EXPECT_EQ(dynamic_cast<platform::Data*>(page->m_pChallengeData.get())->bytes(), (VRData{'r', 'd'}));
        }
    }
}

} // namespace
} // namespace vrtest
