// The offline tests' client and store helpers.
#include "OfflineTestSupport.h"

#include "Common/VRTransactionalSaveFile.h"
#include "USer/VRUser.h"

#include "CommandOutput.h"

#include "objects/ClassDefinition.h"

#include <algorithm>
#include <fstream>

namespace vrtest {

// The two callbacks are registered under selector names, colon included, so that they can be
// called by name. The names and the members must stay matched here.
const platform::ClassInfo& Answer::staticClass()
{
    return platform::defineClassOnce<Answer, platform::Object>("TestOfflineAnswer", [](platform::ClassInfo& cls) {
        cls.action<&Answer::succeeded>("succeeded:")
            .action<&Answer::failed>("failed:");
    });
}

// Both callbacks write the same m_pResult, so it holds the latest answer of either kind, while the
// counts go on adding up over all the calls that share this object.
void Answer::succeeded(platform::Object* result)
{
    ++m_nSuccesses;
    m_pResult = platform::Ref<platform::Object>(result);
}

void Answer::failed(platform::Object* result)
{
    ++m_nFailures;
    m_pResult = platform::Ref<platform::Object>(result);
}

void OfflineTest::SetUp()
{
    SessionTest::SetUp();
}

void OfflineTest::startOffline(const std::optional<std::string>& userId)
{
    start();
    // Passing no id leaves the local user as the start set it, for tests that want to do without
    // one.
    if (userId) {
        platform::Ref<VRUser> user = platform::makeRef<VRUser>();
        user->setResourceId(*userId);
        user->setName(std::string("Aster"));
        VudaRovod::setLocalUser(user.get());
    }
}

void OfflineTest::startOnline()
{
    approve();
    scriptBootstrap(plainBootstrap());
    start();
    runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
    // A failed ASSERT here leaves only this helper, not the test that called it, so the test goes
    // on and may report further failures.
    ASSERT_TRUE(VudaRovod::isOnline());
}

void OfflineTest::startUnreachable()
{
    approve();
    scriptBootstrap(plainBootstrap());
    // The service has to be down before start(), or the first bootstrap would get through.
    m_server.down(true);
    start();
    // The notice is the sign that the bootstrap has failed. Only after that is the user set, and a
    // test that counts notices must clear this one first.
    runUntil([&] { return !m_pGame->m_notices.empty(); });
    platform::Ref<VRUser> user = platform::makeRef<VRUser>();
    user->setResourceId("42");
    user->setName(std::string("Aster"));
    VudaRovod::setLocalUser(user.get());
    ASSERT_FALSE(VudaRovod::isOnline());
}

void OfflineTest::comeOnline()
{
    m_server.down(false);
    // Bringing the service back does nothing by itself, so a new bootstrap is asked for, with
    // empty delegates because isOnline() shows the outcome.
    VudaRovod::doBootstrap(VRDelegate(), VRDelegate());
    runUntil([] { return VudaRovod::isOnline(); });
    ASSERT_TRUE(VudaRovod::isOnline());
}

size_t OfflineTest::noticesOf(const std::string& text) const
{
    return static_cast<size_t>(std::count(m_pGame->m_notices.begin(), m_pGame->m_notices.end(), text));
}

std::string OfflineTest::storePath() const
{
    return (m_dir / "data" / "Documents" / VudaRovod::kOfflineDatabaseName).string();
}

std::string OfflineTest::sqlite(const std::string& sql) const
{
    const std::string script = (m_dir / "query.sql").string();
    // The SQL goes through a file so that its quotes need no escaping in the shell. The unnamed
    // stream is closed at the end of this statement, which puts the text on disk before the tool
    // reads it.
    std::ofstream(script) << sql << "\n";
    // Error messages are merged into the output, so a failed query shows up as a mismatch in the
    // test and not as an empty result.
    return capture("sqlite3 -batch '" + storePath() + "' < '" + script + "' 2>&1");
}

void OfflineTest::writeStore(const std::string& script) const
{
    // Since errors come back as output, an empty string means the script ran through. The script
    // must therefore print nothing, so a SELECT in it would fail the check.
    const std::string output = sqlite(script);
    ASSERT_EQ(output, "") << "the sqlite3 tool refused the old store";
}

void OfflineTest::runUntilRequests(const std::string& path, size_t n)
{
    // It waits for at least n requests, so a test that needs an exact number checks the count
    // afterwards.
    runUntil([&] { return requestsTo(path).size() >= n; });
}

// Boards 7, 8 and 9 and the link from 7 to 9 agree with the rows that the high-score tests insert
// themselves, so the service and the store describe the same boards. Change them together.
std::string OfflineTest::worldJson(const std::string& extraMembers)
{
    std::string json = R"({"achievements": [
        {"id": "1", "title": "First Blood", "description": "Win once", "gamerscore": "10", "is_secret": "0",
         "icon_url": "http://icons/1.png", "position": "2", "start_version": "0001.00.00", "end_version": "0009.00.00"},
        {"id": "2", "title": "Second", "description": "Win twice", "gamerscore": "20", "is_secret": "1",
         "icon_url": "http://icons/2.png", "position": "1", "start_version": "0001.00.00", "end_version": "0009.00.00"},
        {"id": "3", "title": "Third", "description": "Thrice", "gamerscore": "30", "is_secret": "0",
         "icon_url": "http://icons/3.png", "position": "1", "start_version": "0001.00.00", "end_version": "0009.00.00"}],
      "leaderboards": [
        {"id": "7", "name": "Gold", "descending_sort_order": "1", "active": "1", "visible": "1", "is_aggregate": "0",
         "allow_posting_lower_scores": "0", "start_version": "0001.00.00", "end_version": "0009.00.00"},
        {"id": "8", "name": "Time", "descending_sort_order": "0", "active": "1", "visible": "1", "is_aggregate": "0",
         "allow_posting_lower_scores": "0", "start_version": "0001.00.00", "end_version": "0009.00.00"},
        {"id": "9", "name": "Total", "descending_sort_order": "1", "active": "1", "visible": "1", "is_aggregate": "1",
         "allow_posting_lower_scores": "0", "start_version": "0001.00.00", "end_version": "0009.00.00"}],
      "aggregations": [{"aggregate_leaderboard_id": "9", "leaderboard_pushing_changes_id": "7"}])";
    // The extra text is put in as raw JSON members, without a leading comma or outer braces. An
    // empty string must add nothing, as a comma before the closing brace is not valid JSON.
    if (!extraMembers.empty())
        json += ", " + extraMembers;
    return json + "}";
}

} // namespace vrtest
