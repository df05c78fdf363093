// The hub's pages walked in one session: the requests the service receives, in order.
#include "HubTestSupport.h"

#include "PageControllers/GameLists/VRAchievementListController.h"
#include "PageControllers/GameLists/VRLeaderboardController.h"
#include "PageControllers/Profile/VRFindUserController.h"
#include "PageControllers/Profile/VRFriendsController.h"
#include "PageControllers/Profile/VRImportFriendsController.h"
#include "PageControllers/Profile/VRMyVarodController.h"
#include "PageControllers/Profile/VRProfileController.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "Common/VRShowMessageAndReturnController.h"
#include "ControllerLoader/VRControllerLoader.h"

#include <gmock/gmock.h>

namespace {

using namespace platform;
using namespace platform::ui;
using namespace vrtest;

// A request as "METHOD /path key=value..." with the parameters that tell the lists apart.
std::string described(const ServiceFixture::Request& request)
{
    std::string line = request.m_sMethod + " " + request.m_sPath;
    // Only these keys are kept, so other parameters can change without touching the expected
    // lines. They appear in the order m_params holds them, as in "page=1 scope=followers".
    for (const auto& [key, value] : request.m_params)
        if (key == "scope" || key == "name" || key == "compared_user_id" || key == "page" || key == "follower")
            line += " " + key + "=" + value;
    return line;
}

// Each stage waits for its own answers before the next begins; without that, requests of two pages
// could mix and the order would mean nothing.
TEST_F(HubTest, TheWalkThroughTheHubSendsTheRequestsInOrder)
{
    // The std::string in the middle is needed because two string literals cannot be joined with +.
    world("\"friends\": {\"42\": [\"102\"], \"101\": [\"42\"]}, " + std::string("\"achievements\": [{\"id\": \"1\", \"title\": \"Deed\"}], ") +
          "\"leaderboards\": [{\"id\": \"5\", \"name\": \"Campaign\"}]");
    // Requests sent before this point belong to the setup and are left out of the comparison.
    const size_t start = m_server.requests().size();
    // The hub first: its visit is told once the first page is up.
    auto* hub = dynamic_cast<VRMyVarodController*>(show("MyVarod"));
    ASSERT_NE(hub, nullptr);
    waitForRequests("/profiles/viewed_own");
    // Taken when the visit has arrived and before another page opens, so the last check can show
    // that the hub sends this one request and no more.
    const size_t afterHub = m_server.requests().size();

    // Ann's profile, following her and unfollowing her again.
    const Ref<VRUser> ann = user("101", "Ann", false, true);
    VRProfileController::showProfileForUser(ann.get());
    settle();
    auto* profile = dynamic_cast<VRProfileController*>(top());
    ASSERT_NE(profile, nullptr);
    runUntil([&] { return profile->friendsInfo() != nullptr && !isLoading(); });
    // The same action is called twice: the first follows with a POST, the second unfollows with a
    // DELETE. The waits between them let the flag change first, and as both use one path the count
    // goes from 1 to 2.
    profile->onToggleFollowing();
    runUntil([&] { return requestsTo("/users/101/following.xml").size() == 1 && !isLoading(); });
    profile->onToggleFollowing();
    runUntil([&] { return requestsTo("/users/101/following.xml").size() == 2 && !isLoading(); });
    m_pNav->popViewControllerAnimated(false);
    settle();

    // The friends list, its pending requests, then the search.
    hub->onMyFriends();
    settle();
    auto* friends = dynamic_cast<VRFriendsController*>(top());
    ASSERT_NE(friends, nullptr);
    // The friends page, its followers and the search all ask /users.xml, and requestsTo() counts
    // over the whole session. This load is the first, hence the 2 and 3 waited for below.
    runUntil([&] { return friends->hasSections() && !isLoading(); });
    friends->onFollowersSelected();
    runUntil([&] { return requestsTo("/users.xml").size() == 2 && !isLoading(); });
    friends->findFriendsPressed();
    settle();
    auto* import = dynamic_cast<VRImportFriendsController*>(top());
    ASSERT_NE(import, nullptr);
    import->onFindByName();
    settle();
    auto* search = dynamic_cast<VRFindUserController*>(top());
    ASSERT_NE(search, nullptr);
    // The search bar belongs to the controller of the table's header and not to the page itself.
    auto* header = dynamic_cast<VRFindUserHeaderController*>(search->tableHeaderController());
    ASSERT_NE(header, nullptr);
    header->searchBar()->setText("Bo");
    header->searchBar()->pressSearchButton();
    runUntil([&] { return requestsTo("/users.xml").size() == 3 && !isLoading(); });
    // Only the search is popped. The import page under it stays on the stack, so its pointer can
    // still be used.
    m_pNav->popViewControllerAnimated(false);
    settle();

    // The import from Facebook.
    import->onImportFromFacebook();
    // The import takes two requests, the credentials and then the import itself. The message page
    // comes at the end, so waiting for it covers both.
    runUntil([&] { return dynamic_cast<VRShowMessageAndReturnController*>(top()) != nullptr && !isLoading(); });
    m_pNav->popToRootViewControllerAnimated(false);
    settle();

    // The game's leaderboards compared with Ann, then its achievements.
    Ref<VRGameProfilePageInfo> game = makeRef<VRGameProfilePageInfo>();
    game->setResourceId("77");
    game->m_sName = "Ravelmoor";
    Ref<ViewController> boards = VRControllerLoader::load("Leaderboard", nullptr);
    // The game is set before the push, so that the page knows whose leaderboards to ask for when
    // it loads.
    boards->perform("setGameProfileInfo:", game.get());
    // Pushing in comparison with Ann is what adds compared_user_id=101 to the request.
    m_pNav->pushViewControllerInContextOfLocalUserComparedTo(boards.get(), false, ann.get());
    settle();
    waitForRequests("/client_applications/77/leaderboards.xml");
    runUntil([&] { return !isLoading(); });
    Ref<ViewController> deeds = VRControllerLoader::load("AchievementList", nullptr);
    deeds->perform("setApplicationId:", String::make("77").get());
    // A plain push, without a player to compare with, so the last expected line has no
    // compared_user_id.
    m_pNav->pushViewController(deeds.get(), false);
    settle();
    waitForRequests("/client_applications/@me/achievement_definitions.xml");

    std::vector<std::string> sent;
    const std::vector<ServiceFixture::Request> all = m_server.requests();
    for (size_t i = start; i < all.size(); ++i)
        sent.push_back(described(all[i]));
    // ElementsAre checks order and number alike: one extra, missing or repeated request among
    // these eleven fails the walk.
    EXPECT_THAT(sent, ::testing::ElementsAre("GET /profiles/viewed_own", "GET /profiles/101/",
                                             "POST /users/101/following.xml", "DELETE /users/101/following.xml",
                                             "GET /users.xml scope=people-of-interest",
                                             "GET /users.xml page=1 scope=followers", "GET /users.xml name=Bo page=1",
                                             "GET /users_credentials", "GET /users_credentials/import_friends",
                                             "GET /client_applications/77/leaderboards.xml compared_user_id=101",
                                             "GET /client_applications/@me/achievement_definitions.xml page=1"));
    EXPECT_EQ(afterHub, start + 1);
}

} // namespace
