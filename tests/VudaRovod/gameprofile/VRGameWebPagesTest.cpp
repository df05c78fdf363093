// The games' web pages on the web view's twin: a game's description opened by name as the
// pages that offer a game open it (with and without the place it was offered from) and from a
// games-list row, a news item's page from its row, and the developer's featured games for the
// running game; each asks for its own signed page.
#include "GameProfileTestSupport.h"

#include "PageControllers/GameDiscovery/VRGameDiscoveryNewsItemController.h"
#include "PageControllers/GameDiscovery/VRPlayedGameController.h"
#include "PageControllers/GameProfile/VRApplicationDescriptionController.h"
#include "PageControllers/GameProfile/VRFeaturedGamesController.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "Profile/VRPlayedGame.h"
#include "Session/VRByName.h"

#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/web/FakeWebView.h"

#include <gtest/gtest.h>

using platform::Ref;
using platform::makeRef;
using platform::ui::FakeWebView;

namespace vrtest {
namespace {

// Swaps in the fake web view for the length of each test, so a page under test gets a view that
// records its requests. A test makes a page by name or by a row click, hands it to loadedUrl(),
// which makes it appear, and then looks for pieces of the returned address with has(). Only the
// path and chosen parameters are compared; of the signature just the parameter name is checked.
class GameWebPagesTest : public SentActionsTest {
protected:
    void SetUp() override
    {
        SentActionsTest::SetUp();
        FakeWebView::installFactory();
    }
    void TearDown() override
    {
        // Undoes SetUp() in reverse. The list of made views and the factory are shared statics, so
        // what one test leaves there would be seen by the next.
        FakeWebView::made().clear();
        FakeWebView::uninstallFactory();
        SentActionsTest::TearDown();
    }
    // The page's one signed request once it has appeared.
    static std::string loadedUrl(VRWebViewController& page)
    {
        page.viewWillAppear(false);
        auto* web = dynamic_cast<FakeWebView*>(page.webView());
        EXPECT_NE(web, nullptr);
        // Only a single request counts: none or two give an empty address, in which no expected
        // piece can be found. The early return also keeps a missing view from being dereferenced.
        if (web == nullptr || web->loadedRequests().size() != 1u)
            return "";
        return web->loadedRequests()[0].m_sUrl;
    }
    static bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
};

TEST_F(GameWebPagesTest, TheDescriptionOpenedByNameAsksForTheGamesPageWithThePlacementWhenThereIsOne)
{
    struct Case {
        const char* id;
        const char* placement;
        const char* path;
        const char* placementParameter;  // null: none sent
    };
    // The third id has a slash, which must come out as %2F: left as it is, a/b would split into
    // two path segments. The second case has an empty placement, for which the parameter is
    // expected to be missing altogether, not sent with an empty value.
    const Case cases[] = {
        {"88", "directDashboardLaunch", "client_applications/88/application_descriptions.iphone?",
         "app_banner_placement=directDashboardLaunch"},
        {"88", "", "client_applications/88/application_descriptions.iphone?", nullptr},
        {"a/b", "playedGameCell", "client_applications/a%2Fb/application_descriptions.iphone?", "app_banner_placement=playedGameCell"},
    };
    for (const Case& c : cases) {
        // The call goes by class and method name and returns a plain object, so the cast below
        // proves the class. made keeps the object alive while page points to it.
        Ref<platform::Object> made = VRByName::classAction("VRApplicationDescriptionController", "applicationDescriptionForId:appBannerPlacement:",
                                                           platform::String::make(c.id).get(), platform::String::make(c.placement).get());
        auto* page = dynamic_cast<VRApplicationDescriptionController*>(made.get());
        ASSERT_NE(page, nullptr) << c.id;
        EXPECT_EQ(page->resourceId(), c.id);
        EXPECT_EQ(page->appBannerPlacement(), c.placement);
        EXPECT_EQ(page->notificationString(), "Downloaded Application Description");
        const std::string url = loadedUrl(*page);
        EXPECT_EQ(page->title(), "Info");
        EXPECT_TRUE(has(url, c.path)) << url;
        EXPECT_TRUE(has(url, "oauth_signature=")) << url;
        if (c.placementParameter != nullptr)
            EXPECT_TRUE(has(url, c.placementParameter)) << url;
        else
            EXPECT_FALSE(has(url, "app_banner_placement")) << url;
    }
}

TEST_F(GameWebPagesTest, GamesListRowsOpenAnUnownedGamesDescriptionAndANewsItemsPage)
{
    Ref<platform::ui::ViewController> loaded = VRControllerLoader::load("PlayedGame", nullptr);
    Ref<VRPlayedGameController> list(dynamic_cast<VRPlayedGameController*>(loaded.get()));
    ASSERT_NE(list, nullptr);
    list->setTargetDiscoveryPageName("new");
    Ref<platform::ui::NavigationController> stack = makeRef<platform::ui::NavigationController>();
    stack->pushViewController(list.get(), false);

    Ref<VRPlayedGame> game = makeRef<VRPlayedGame>();
    // The row's own id and its application id differ, so the check for 88 below shows which of
    // them opens the description.
    game->setResourceId("g88");
    game->m_sName = std::string("Skerry");
    game->m_sClientApplicationId = std::string("88");
    game->m_sIconUrl = std::string("http://icons/s.png");
    list->onCellWasClicked(game.get(), {0, 3});
    m_loop.run(0.5);
    auto* description = dynamic_cast<VRApplicationDescriptionController*>(stack->topViewController());
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->resourceId(), "88");
    // Built from the discovery page name set above, new, and the second number of the clicked
    // position {0, 3}.
    EXPECT_EQ(description->appBannerPlacement(), "playedGameController_new_3");
    EXPECT_TRUE(has(loadedUrl(*description), "app_banner_placement=playedGameController_new_3"));
    // Puts the list back on top for the next click. description may be gone after this and is not
    // used again.
    stack->popViewControllerAnimated(false);

    Ref<VRGameDiscoveryNewsItem> item = makeRef<VRGameDiscoveryNewsItem>();
    item->setResourceId("n5");
    item->m_sTitle = std::string("Spring update");
    list->onCellWasClicked(item.get(), {0, 1});
    m_loop.run(0.5);
    auto* news = dynamic_cast<VRGameDiscoveryNewsItemController*>(stack->topViewController());
    ASSERT_NE(news, nullptr);
    // The page holds the very item that was clicked, compared by address.
    EXPECT_EQ(news->newsItem(), item.get());
    const std::string url = loadedUrl(*news);
    EXPECT_EQ(news->title(), "News");
    EXPECT_TRUE(has(url, "game_discovery_news_items/n5.iphone?")) << url;
    EXPECT_TRUE(has(url, "oauth_signature=")) << url;
}

TEST_F(GameWebPagesTest, TheFeaturedGamesPageAsksForTheRunningGamesDeveloperGames)
{
    Ref<VRGameProfilePageInfo> running = makeRef<VRGameProfilePageInfo>();
    running->setResourceId("77");
    VudaRovod::setLocalGameProfileInfo(running.get());
    Ref<platform::ui::ViewController> loaded = VRControllerLoader::load("FeaturedGames", nullptr);
    auto* page = dynamic_cast<VRFeaturedGamesController*>(loaded.get());
    ASSERT_NE(page, nullptr);
    const std::string url = loadedUrl(*page);
    // The running game is shared state, so it is cleared before the checks; url is already a copy
    // and keeps the 77.
    VudaRovod::setLocalGameProfileInfo(nullptr);
    EXPECT_EQ(page->title(), "Featured Games");
    EXPECT_TRUE(has(url, "/featured_apps_by_dev.iphone?")) << url;
    EXPECT_TRUE(has(url, "client_application_id=77")) << url;
    EXPECT_TRUE(has(url, "oauth_signature=")) << url;
}

} // namespace
} // namespace vrtest
