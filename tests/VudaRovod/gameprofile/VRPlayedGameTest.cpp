// The games lists: each scope's request, the tabs of the played games, the no-data texts, the
// banner taken from a discovery reply, the game rows (friends, points, the winner, the cart), the
// store address that reaches the system, the games tab's footer, and the shake that reshuffles
// "varod_five" once, on the accelerometer's scripted twin and the virtual clock.
#include "GameProfileTestSupport.h"

#include "PageControllers/GameDiscovery/VRGameDiscoveryCells.h"
#include "PageControllers/GameDiscovery/VRPlayedGameController.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "Profile/VRPlayedGame.h"
#include "Services/Bases/VRService.h"
#include "TabBar/VRTabbedPageHeaderController.h"
#include "USer/VRUser.h"
#include "VRPaginatedSeries.h"

#include "accelerometer/Accelerometer.h"
#include "launcher/RecordingLauncher.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::Ref;
using platform::makeRef;

namespace vrtest {
namespace {

using Strings = std::vector<std::string>;

// Builds the pieces the cases share: a page from the loader, a player's stat for a game, and a
// game to show. Cases clear m_sent just before the action they check, so requests sent while a
// page loads don't count.
class PlayedGameTest : public SentActionsTest {
protected:
    template <class T = VRPlayedGameController>
    static Ref<T> page(const char* name = "PlayedGame")
    {
        Ref<platform::ui::ViewController> loaded = VRControllerLoader::load(name, nullptr);
        Ref<T> made(dynamic_cast<T*>(loaded.get()));
        EXPECT_NE(made, nullptr);
        return made;
    }

    // User "42" is the local player in the cases below; another id, such as "7", is the player
    // compared with.
    static Ref<VRUserGameStat> stat(const char* user, uint32_t points, bool hasGame, bool favourite = false)
    {
        Ref<VRUserGameStat> made = makeRef<VRUserGameStat>();
        made->m_sUserId = std::string(user);
        made->m_nUserGamerScore = points;
        made->m_bUserHasGame = hasGame;
        made->m_bUserFavoritedGame = favourite;
        return made;
    }

    // The stats keep the order given, which the row cases vary. With icon false the address stays
    // unset, for cases that want no offer icon or no download.
    static Ref<VRPlayedGame> game(uint32_t friends, std::vector<Ref<VRUserGameStat>> stats, bool icon = true)
    {
        Ref<VRPlayedGame> made = makeRef<VRPlayedGame>();
        made->setResourceId("g88");
        made->m_sName = std::string("Skerry");
        made->m_sClientApplicationId = std::string("88");
        if (icon)
            made->m_sIconUrl = std::string("http://icons/s.png");
        made->m_nFriendsWithApp = friends;
        for (const Ref<VRUserGameStat>& entry : stats)
            made->m_userGameStats.push_back(entry);
        return made;
    }

};

// Loads a new page for each row, so neither a scope nor a chosen tab carries over to the next. The
// whole of m_sent is compared, so a second request would fail as well as a wrong one.
TEST_F(PlayedGameTest, EachScopeAsksForItsGames)
{
    struct Row {
        const char* what;
        int scope;
        const char* pageName;
        bool favourites;
        const char* sent;
    };
    // Scope 0 is the player's own games, 1 the friends' and 2 a named discovery page. The
    // favourites row expects the same request line as the played games: the tab doesn't change the
    // path.
    const Row rows[] = {
        {"played games", 0, nullptr, false, "GET profiles/me/list_games"},
        {"favourite games", 0, nullptr, true, "GET profiles/me/list_games"},
        {"friends' games", 1, nullptr, false, "GET apps.xml"},
        {"a discovery page", 2, "varod_five", false, "GET game_discovery_categories/varod_five.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Ref<VRPlayedGameController> shown = page();
        shown->setScope(row.scope);
        if (row.pageName != nullptr)
            shown->setTargetDiscoveryPageName(row.pageName);
        if (row.favourites)
            shown->onFavoriteGamesSelected();
        // Cleared after the scope, the name and the tab are set, so what those steps may send
        // stays out of the comparison.
        m_sent.clear();
        shown->doIndexActionOnSuccess(shown->getOnSuccessDelegate(), shown->getOnFailureDelegate());
        EXPECT_EQ(m_sent, Strings{row.sent});
    }
    Ref<VRGameDiscoveryController> root = page<VRGameDiscoveryController>("GameDiscovery");
    m_sent.clear();
    // Page 3 is asked for, yet the expected line is the bare path: the categories' request line
    // carries no page number.
    root->doIndexActionWithPage(3, root->getOnSuccessDelegate(), root->getOnFailureDelegate());
    EXPECT_EQ(m_sent, Strings{"GET game_discovery_categories"});
    EXPECT_EQ(root->getNoDataFoundMessage(), "No game categories were found. This is probably an error.");
}

TEST_F(PlayedGameTest, PlayedGamesHaveTheAllAndFavoriteTabsAndTheirNoDataTexts)
{
    Ref<VRPlayedGameController> shown = page();
    EXPECT_EQ(shown->getTableHeaderControllerName(), "TabbedPageHeader");
    Ref<platform::ui::ViewController> header = VRControllerLoader::load("TabbedPageHeader", shown.get());
    auto* tabs = dynamic_cast<VRTabbedPageHeaderController*>(header.get());
    ASSERT_NE(tabs, nullptr);
    shown->onTableHeaderCreated(tabs);
    const Strings names = tabNames(*tabs->tabBar());
    EXPECT_EQ(names, (Strings{"All Games", "Favorite Games"}));
    EXPECT_EQ(shown->getNoDataFoundMessage(), "Failed to download games list");
    tabs->didSelectTabNamed(*tabs->tabBar(), "Favorite Games");
    EXPECT_TRUE(shown->inFavoriteTab());
    EXPECT_EQ(shown->getNoDataFoundMessage(),
              "You don't have any favorite games. To favorite this game go to the game tab and press the Fan Club button.");
    // The favourites tab is still the chosen one here. The friends' text is expected all the same,
    // so the scope comes before the tab.
    shown->setScope(1);
    EXPECT_EQ(shown->getTableHeaderControllerName(), "");
    EXPECT_EQ(shown->getNoDataFoundMessage(), "You have not added any VudaRovod friends yet. Find friends on the friends tab.");
    shown->setTargetDiscoveryPageName("new");
    EXPECT_EQ(shown->scope(), 2);
    EXPECT_EQ(shown->getLeadingCellControllerNameForSection(nullptr), "");
}

// The page edits the reply in place: two sections go in, the banner's is taken out, and the
// resource it held is kept as the header's banner. The games' section moves up to index 0.
TEST_F(PlayedGameTest, TheBannerSectionLeavesTheReplyAndBecomesTheBanner)
{
    Ref<VRPlayedGameController> shown = page();
    shown->setTargetDiscoveryPageName("new");
    Ref<VRGameDiscoveryImageHyperlink> link = makeRef<VRGameDiscoveryImageHyperlink>();
    link->setResourceId("h1");
    Ref<VRTableSectionDescription> banner =
        VRTableSectionDescription::sectionWithTitle("", VRPaginatedSeries::paginatedSeriesFromArray({link}));
    banner->setIdentifier("banner_frame_content");
    Ref<VRTableSectionDescription> games =
        VRTableSectionDescription::sectionWithTitle("Games", VRPaginatedSeries::paginatedSeriesFromArray({game(0, {})}));
    Ref<VRPaginatedSeries> reply = VRPaginatedSeries::paginatedSeriesFromArray({banner, games});
    shown->onBeforeResourcesProcessed(reply.get());
    EXPECT_EQ(reply->count(), 1u);
    EXPECT_EQ(reply->objectAtIndex(0), games.get());
    EXPECT_EQ(shown->headerBannerResource(), link.get());
    EXPECT_TRUE(shown->isBannerAvailableNow());
    EXPECT_EQ(shown->bannerCellControllerName(), "GameDiscoveryImageHyperlink");
    // A reply without one leaves no banner.
    shown->onBeforeResourcesProcessed(VRPaginatedSeries::paginatedSeriesFromArray({games}).get());
    // The same page held a banner a moment ago, so the second reply must clear it and not merely
    // leave it unset.
    EXPECT_FALSE(shown->isBannerAvailableNow());
    EXPECT_EQ(VRPlayedGameController::placementFor("new", 0), "playedGameController_new_0");
}

// Follows one list through two taps. An ordinary category opens a games page and leaves the list
// as it is. The find-friends action opens the import page and marks the list, so that its next
// appearance sends the index request again and drops the mark.
TEST_F(PlayedGameTest, CategoriesOpenTheirPagesAndFindingFriendsReloadsTheListWhenItShowsAgain)
{
    Ref<VRGameDiscoveryController> root = page<VRGameDiscoveryController>("GameDiscovery");
    Ref<platform::ui::NavigationController> stack = makeRef<platform::ui::NavigationController>();
    stack->pushViewController(root.get(), false);
    Ref<VRGameDiscoveryCategory> category = makeRef<VRGameDiscoveryCategory>();
    category->setResourceId("k1");
    category->m_sTargetDiscoveryActionName = std::string("new");
    category->m_sTargetDiscoveryPageTitle = std::string("New Games");
    root->onCellWasClicked(category.get(), {0, 1});
    m_loop.run(0.5);
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    auto* opened = dynamic_cast<VRPlayedGameController*>(stack->topViewController());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->targetDiscoveryPageName(), "new");
    EXPECT_EQ(opened->scope(), 2);
    EXPECT_EQ(opened->title(), "New Games");
    EXPECT_FALSE(root->reloadWhenShownNext());
    stack->popViewControllerAnimated(false);

    // This action name is no page name: it leads to the friend import and, unlike "new" above,
    // marks the list for a reload.
    category->m_sTargetDiscoveryActionName = std::string("what_are_my_friends_playing_find_friends");
    root->onCellWasClicked(category.get(), {0, 2});
    m_loop.run(0.5);
    EXPECT_TRUE(root->reloadWhenShownNext());
    EXPECT_EQ(stack->viewControllers().size(), 2u);  // the import-friends page
    m_sent.clear();
    stack->popViewControllerAnimated(false);
    root->viewWillAppear(false);  // shown again (the stack is in no window here)
    EXPECT_FALSE(root->reloadWhenShownNext());
    EXPECT_EQ(m_sent, Strings{"GET game_discovery_categories"});
    // A banner tap has no row of its own: it is handled as row 0, and a banner that leads
    // nowhere opens nothing.
    m_sent.clear();
    root->onBannerClicked();
    EXPECT_EQ(stack->viewControllers().size(), 1u);
    EXPECT_TRUE(m_sent.empty());
}

// A single cell is given one game after another, as a table reuses its rows. Each changeResource
// must therefore undo what the game before it left: a hidden label, a cart, a winner's icon or the
// accessory.
TEST_F(PlayedGameTest, GameRowsCountFriendsAndComparePoints)
{
    Ref<platform::ui::TableViewCell> loaded = VRControllerLoader::loadCell("PlayedGame", nullptr);
    auto* row = dynamic_cast<VRPlayedGameCell*>(loaded.get());
    ASSERT_NE(row, nullptr);
    // Friends.
    row->changeResource(game(1, {}).get());
    EXPECT_EQ(row->friendsWithAppLabel()->text(), "1 friend has this game");
    EXPECT_FALSE(row->friendsWithAppLabel()->isHidden());
    row->changeResource(game(2, {}).get());
    EXPECT_EQ(row->friendsWithAppLabel()->text(), "2 friends have this game");
    row->changeResource(game(0, {}).get());
    EXPECT_TRUE(row->friendsWithAppLabel()->isHidden());
    EXPECT_EQ(row->accessoryType(), platform::ui::TableViewCellAccessory::DisclosureIndicator);

    struct Case {
        const char* what;
        std::vector<Ref<VRUserGameStat>> stats;
        bool cart, secondStats, divider;
        const char* first;
        const char* second;
        const char* firstIcon;
        const char* secondIcon;
    };
    // In a comparison the first label takes the other player's points and the second the local
    // player's, in whichever order the stats come: {42: 100, 7: 300} gives "300" and "100", {7:
    // 50, 42: 80} gives "50" and "80". A local player alone moves to the first label. Without the
    // game the first side still shows 300, but no winner's icon, as nothing is compared.
    const Case cases[] = {
        {"the local player alone", {stat("42", 120, true)}, false, false, false, "120", "", "VRTableVarodPoints.png",
         "VRTableVarodPoints.png"},
        {"compared, the other wins", {stat("42", 100, true), stat("7", 300, true)}, false, true, true, "300", "100",
         "VRTableVarodPointsWin.png", "VRTableVarodPoints.png"},
        {"compared, the local player second in the list wins", {stat("7", 50, true), stat("42", 80, true)}, false, true, true, "50",
         "80", "VRTableVarodPoints.png", "VRTableVarodPointsWin.png"},
        {"a tie has no winner", {stat("42", 90, true), stat("7", 90, true)}, false, true, true, "90", "90", "VRTableVarodPoints.png",
         "VRTableVarodPoints.png"},
        {"without the game: the cart", {stat("42", 0, false), stat("7", 300, true)}, true, false, true, "300", "0",
         "VRTableVarodPoints.png", "VRTableVarodPoints.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row->changeResource(game(0, c.stats).get());
        EXPECT_EQ(!row->shoppingCartButton()->isHidden(), c.cart);
        EXPECT_EQ(row->shoppingCartButton()->isEnabled(), c.cart);
        EXPECT_FALSE(row->firstStatView()->isHidden());
        EXPECT_EQ(!row->secondStatView()->isHidden(), c.secondStats);
        EXPECT_EQ(!row->comparisonDividerIcon()->isHidden(), c.divider);
        EXPECT_EQ(row->firstGamerScoreLabel()->text(), c.first);
        // With one stat the second side is hidden and its text is left out of the check. In the
        // cart's case it is hidden too, yet its label must still read "0".
        if (c.stats.size() > 1) {
            EXPECT_EQ(row->secondGamerScoreLabel()->text(), c.second);
        }
        // The second case leaves the winner's icon on the first side and the third leaves it on
        // the second, so the game after each must put the plain one back.
        EXPECT_EQ(row->firstIconName(), c.firstIcon);
        EXPECT_EQ(row->secondIconName(), c.secondIcon);
        EXPECT_EQ(row->accessoryType(), platform::ui::TableViewCellAccessory::None);
    }
    // No cart without an icon to show for the offer.
    row->changeResource(game(0, {stat("42", 0, false), stat("7", 300, true)}, false).get());
    EXPECT_TRUE(row->shoppingCartButton()->isHidden());
}

TEST_F(PlayedGameTest, OnlyWebStoreAddressesFromTheServerReachTheSystem)
{
    struct Row {
        const char* url;
        bool opened;
    };
    const Row rows[] = {{"http://store/r", true},       {"https://store/r", true},   {"HTTPS://store/r", true},
                        {"file:///etc/passwd", false},   {"javascript:alert(1)", false}, {"itms://store/r", false},
                        {"", false},                     {"http://", false},           {"store/http://x", false}};
    platform::RecordingLauncher launcher;
    // install hands back the launcher it replaces, which the end of the case puts back: the
    // recorder is a local of this function.
    platform::Launcher* previous = platform::Launcher::install(&launcher);
    Ref<platform::ui::TableViewCell> loaded = VRControllerLoader::loadCell("PlayedGame", nullptr);
    auto* row = dynamic_cast<VRPlayedGameCell*>(loaded.get());
    ASSERT_NE(row, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        // No icon: its download would outlive the test.
        Ref<VRPlayedGame> offered = game(0, {}, false);
        offered->m_sITunesAppStoreUrl = std::string(r.url);
        row->changeResource(offered.get());
        // The recorder keeps the addresses of earlier rows, so the growth is compared: one more
        // for an opened address, none for a refused one.
        const size_t before = launcher.getOpened().size();
        row->showAppStorePage();
        EXPECT_EQ(launcher.getOpened().size(), before + (r.opened ? 1 : 0));
    }
    platform::Launcher::install(previous);
}

// The texts of the labels under the view that show inside the window: not hidden, nor inside a
// hidden view, and within the window's bounds.
Strings textsShownIn(platform::ui::View& view, const platform::ui::Window& window)
{
    Strings texts;
    // Stops before the children are looked at, so a hidden view takes its whole subtree out.
    if (view.isHidden())
        return texts;
    if (auto* label = dynamic_cast<platform::ui::Label*>(&view)) {
        const platform::ui::Rect at = label->convertRectTo(label->bounds(), nullptr);
        // A label counts if cutting it to the window changes nothing, so one partly outside is
        // left out: in a window 480 high, a label from 470 to 490 is cut at 480 and no longer
        // equals its own rectangle.
        if (!label->text().empty() && window.bounds().intersection(at) == at)
            texts.push_back(label->text());
    }
    for (const Ref<platform::ui::View>& child : view.subviews())
        for (std::string& text : textsShownIn(*child, window))
            texts.push_back(std::move(text));
    return texts;
}

// The same page takes replies of 2, 0 and 1 categories. Going from full to empty and back shows
// that the message for an empty list goes away again and that the footer is neither lost nor added
// twice.
TEST_F(PlayedGameTest, TheGamesTabShowsTheWebSiteUnderItsCategoriesAndUnderAnEmptyListsMessage)
{
    m_pWindow->setFrame({0, 0, 320, 480});
    Ref<VRGameDiscoveryController> root = page<VRGameDiscoveryController>("GameDiscovery");
    root->showInWindow(*m_pWindow);
    const std::string site = "For more games visit www.vudarovod.com!";
    const std::string empty = "No game categories were found. This is probably an error.";
    for (const size_t categories : {size_t{2}, size_t{0}, size_t{1}}) {
        SCOPED_TRACE(categories);
        Ref<VRPaginatedSeries> reply = makeRef<VRPaginatedSeries>();
        for (size_t i = 0; i < categories; ++i) {
            Ref<VRGameDiscoveryCategory> category = makeRef<VRGameDiscoveryCategory>();
            category->setResourceId("k" + std::to_string(i));
            category->m_sName = std::string("Strategy");
            reply->addObject(category);
        }
        // Hands the reply straight to the page, past the network. The layout after it must run
        // before the texts are read, as they are picked by where their labels lie.
        root->_onDataLoadedWrapper(reply.get(), false);
        m_pWindow->layoutIfNeeded();
        const Strings texts = textsShownIn(*root->view(), *m_pWindow);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), site), 1);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), empty), categories == 0 ? 1 : 0);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Strategy"), static_cast<long>(categories));
    }
    // The window belongs to the fixture and outlives the page held here, so the page is taken out
    // of it first.
    root->removeFromWindow();
}

// The shake: the page takes the accelerometer while "varod_five" shows.
class ShakeTest : public PlayedGameTest {
protected:
    // Order matters. The twin gets a delegate and an interval of its own and is installed before
    // the page appears, so the page has something to replace and to give back. The name comes
    // before viewDidAppear, as it decides whether the page takes the accelerometer at all.
    void SetUp() override
    {
        PlayedGameTest::SetUp();
        m_twin.setDelegate(&m_shell);
        m_twin.setUpdateInterval(0.5);
        m_pPrevious = platform::Accelerometer::install(&m_twin);
        m_pPage = page();
        m_pPage->setTargetDiscoveryPageName("varod_five");
        m_pPage->viewDidAppear(false);
        m_sent.clear();
    }
    void TearDown() override
    {
        m_pPage = nullptr;
        platform::Accelerometer::install(m_pPrevious);
        PlayedGameTest::TearDown();
    }
    size_t reloads() const { return static_cast<size_t>(std::count(m_sent.begin(), m_sent.end(), "GET game_discovery_categories/varod_five.xml")); }
    void reading(double x, double y, double z) { m_twin.simulate(x, y, z); }

    // The listener from before the page came. Its count tells who gets the readings: it stays at 0
    // while the page holds the accelerometer.
    struct Shell : platform::AccelerometerDelegate {
        int m_nHeard = 0;
        void accelerometerDidAccelerate(platform::Accelerometer&, const platform::Acceleration&) override { m_nHeard++; }
    } m_shell;
    // Declared after m_shell, so it is destroyed before the delegate it points to.
    platform::ScriptedAccelerometer m_twin;
    platform::Accelerometer* m_pPrevious = nullptr;
    Ref<VRPlayedGameController> m_pPage;
};

TEST_F(ShakeTest, OneAxisBelowMinusOneThenAboveOneReshufflesOnce)
{
    EXPECT_EQ(m_twin.delegate(), m_pPage.get());
    EXPECT_DOUBLE_EQ(m_twin.updateInterval(), 0.1);
    ASSERT_NE(m_pPage->navigationItem().rightBarButtonItem(), nullptr);
    EXPECT_EQ(m_pPage->navigationItem().rightBarButtonItem()->title(), "Shuffle");
    // x goes from -1.2 over 0.2 to 1.3, and the swing is complete only with the last reading. z
    // stays at -1, which is on the edge and not below it.
    reading(-1.2, 0, -1);
    reading(0.2, 0, -1);
    EXPECT_EQ(reloads(), 0u);
    reading(1.3, 0, -1);
    EXPECT_EQ(reloads(), 1u);
    EXPECT_FALSE(m_pPage->enableShake());
    // Shaking on is ignored until a second after the reload's loading screen went away.
    for (int i = 0; i < 5; i++) {
        reading(-1.5, 0, -1);
        reading(1.5, 0, -1);
    }
    EXPECT_EQ(reloads(), 1u);
    m_pPage->hideLoadingScreen();
    // The wait counts from hideLoadingScreen: after 0.9 seconds a full swing is still ignored, and
    // the 0.2 further down bring it to 1.1.
    m_loop.run(0.9);
    reading(-1.5, 0, -1);
    reading(1.5, 0, -1);
    EXPECT_EQ(reloads(), 1u);
    m_loop.run(0.2);
    EXPECT_TRUE(m_pPage->enableShake());
    // The history was cleared by the reshuffle: one new shake counts once more.
    reading(-1.5, 0, -1);
    reading(1.5, 0, -1);
    EXPECT_EQ(reloads(), 2u);
    EXPECT_EQ(m_shell.m_nHeard, 0);
}

TEST_F(ShakeTest, ReadingsBeyondOneGOnTwoDifferentAxesNeverReshuffle)
{
    for (int i = 0; i < 20; i++) {
        // x falls below -1 but climbs no higher than 1.0, and y rises above 1 but falls no lower
        // than -1.0, while z moves from edge to edge. No axis has both halves of a swing, and
        // halves on different axes don't add up.
        reading(-1.2, 1.3, -1);
        reading(1.0, -1.0, 1.0);  // the edges themselves are no shake
    }
    reading(-1.4, 0, 0);
    reading(0, 1.4, 0);
    reading(0, 0, 1.4);
    EXPECT_EQ(reloads(), 0u);
    // A shake older than ten readings is forgotten.
    reading(-1.3, 0, 0);
    for (int i = 0; i < 9; i++)
        reading(0, 0, 0);
    // The -1.3, nine zeros and this reading make eleven, so the last ten hold no value below -1
    // any more.
    reading(1.3, 0, 0);
    EXPECT_EQ(reloads(), 0u);
    // Ten values with -1.2 first and 1.3 last are a shake, so the oldest of ten still counts; 1.0
    // at the end is just the edge.
    EXPECT_TRUE(VRPlayedGameController::checkShakeOnAxis({-1.2f, 0, 0, 0, 0, 0, 0, 0, 0, 1.3f}));
    EXPECT_FALSE(VRPlayedGameController::checkShakeOnAxis({-1.2f, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f}));
}

TEST_F(ShakeTest, TheShuffleButtonReshufflesAndLeavingGivesTheAccelerometerBack)
{
    m_pPage->navigationItem().rightBarButtonItem()->activate();
    EXPECT_EQ(reloads(), 1u);
    // Both the delegate and the interval must return to what SetUp gave the twin, and the two
    // readings below go to the earlier listener.
    m_pPage->viewDidDisappear(false);
    EXPECT_EQ(m_twin.delegate(), &m_shell);
    EXPECT_DOUBLE_EQ(m_twin.updateInterval(), 0.5);
    reading(-1.5, 0, 0);
    reading(1.5, 0, 0);
    EXPECT_EQ(reloads(), 1u);
    EXPECT_EQ(m_shell.m_nHeard, 2);
    // Another page never takes the accelerometer.
    Ref<VRPlayedGameController> other = page();
    other->setTargetDiscoveryPageName("new");
    other->viewDidAppear(false);
    EXPECT_EQ(m_twin.delegate(), &m_shell);
}

} // namespace
} // namespace vrtest
