// The featured games banner on the virtual clock: each game stays up for its own seconds in list
// order, wrapping to the first; a time of 0 or less is held for the minimum instead of firing at
// once again and again; leaving the page pauses the cycle and coming back resumes it with the
// time that was left; appearing twice keeps one cycle. The picture link cell under it opens a
// discovery page from a tap and nothing without a link.
#include "PageControllers/GameDiscovery/VRFeaturedGameCell.h"
#include "PageControllers/GameDiscovery/VRGameDiscoveryImageHyperlinkCell.h"

#include "ShellTestSupport.h"

#include "Common/VRFramedNavigationProtocols.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "VRPaginatedSeries.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::ShellTest;

Ref<VRGameDiscoveryImageHyperlink> link(const std::string& name, double seconds)
{
    Ref<VRGameDiscoveryImageHyperlink> made = makeRef<VRGameDiscoveryImageHyperlink>();
    made->m_sImageUrl = "http://127.0.0.1/" + name + ".png";
    made->m_fSecondsToDisplay = seconds;
    return made;
}

class FeaturedGameCellTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Ref<TableViewCell> loaded = VRControllerLoader::loadCell("FeaturedGame", nullptr);
        m_pCell.reset(dynamic_cast<VRFeaturedGameCell*>(loaded.get()));
        ASSERT_NE(m_pCell, nullptr);
    }
    void TearDown() override
    {
        m_pCell = nullptr;
        ShellTest::TearDown();
    }

    void feed(std::initializer_list<Ref<VRGameDiscoveryImageHyperlink>> links)
    {
        Ref<VRPaginatedSeries> series = VRPaginatedSeries::paginatedSeries();
        for (const Ref<VRGameDiscoveryImageHyperlink>& one : links)
            series->addObject(one);
        m_pCell->onFeaturedGamesDownloaded(series.get());
    }
    // The game on show: the cell's resource, its picture's address and the index agree.
    std::string showing() const
    {
        const auto* shown = dynamic_cast<const VRGameDiscoveryImageHyperlink*>(m_pCell->resource());
        if (shown == nullptr)
            return "nothing";
        EXPECT_EQ(m_pCell->imageView()->imageUrl(), shown->m_sImageUrl.value_or(""));
        EXPECT_EQ(m_pCell->imageHyperlinks()[m_pCell->currentHyperlinkIndex()].get(), shown);
        const std::string& url = *shown->m_sImageUrl;
        return url.substr(url.rfind('/') + 1, url.size() - url.rfind('/') - 5);
    }

    // The fake loop moves in whole 10 ms steps and drops a step lost to rounding (2.9 s would be
    // 289 steps): a millisecond more keeps the count.
    void wait(double seconds) { m_loop.run(seconds + 0.001); }

    Ref<VRFeaturedGameCell> m_pCell;
};

TEST_F(FeaturedGameCellTest, SetsUpTheBannerAndItsPictureInFront)
{
    ASSERT_NE(m_pCell->bgImageView(), nullptr);
    ASSERT_NE(m_pCell->imageView(), nullptr);
    EXPECT_EQ(m_pCell->bgImageView()->frame(), (Rect{0, 0, 320, 42}));
    EXPECT_EQ(m_pCell->imageView()->frame(), (Rect{0, 0, 320, 42}));
    EXPECT_FALSE(m_pCell->bgImageView()->isUserInteractionEnabled());
    EXPECT_EQ(m_pCell->imageView()->crossFadeDuration(), 1.0);
    EXPECT_TRUE(m_pCell->imageView()->unframed());
    EXPECT_TRUE(m_pCell->imageView()->useSharpCorners());
    EXPECT_FALSE(m_pCell->imageView()->shouldShowLoadingIndicator());
    // The picture lies above the banner, which it shows until a game arrives.
    const auto& views = m_pCell->contentView().subviews();
    const auto at = [&](const View* view) { return std::find(views.begin(), views.end(), Ref<View>(const_cast<View*>(view))) - views.begin(); };
    ASSERT_LT(at(m_pCell->imageView()), static_cast<ptrdiff_t>(views.size()));
    EXPECT_LT(at(m_pCell->bgImageView()), at(m_pCell->imageView()));
    EXPECT_EQ(m_pCell->imageView()->defaultImage(), m_pCell->bgImageView()->image());
    EXPECT_EQ(showing(), "nothing");
    EXPECT_FALSE(m_pCell->isCycling());
}

TEST_F(FeaturedGameCellTest, TheOnlineAndOfflineNoticesSwitchTheBanner)
{
    // Offline at first (no session): the offline banner, then the online one and back.
    ASSERT_NE(m_pCell->bgImageView()->image(), nullptr);
    const double offlineHeight = m_pCell->bgImageView()->image()->size().height;
    NotificationCenter::defaultCenter().post(VRNSNotificationUserOnline);
    ASSERT_NE(m_pCell->bgImageView()->image(), nullptr);
    EXPECT_EQ(m_pCell->bgImageView()->image()->size(), (Size{320, 42}));
    NotificationCenter::defaultCenter().post(VRNSNotificationUserOffline);
    EXPECT_EQ(m_pCell->bgImageView()->image()->size().height, offlineHeight);
    EXPECT_NE(offlineHeight, 42);
}

TEST_F(FeaturedGameCellTest, CyclesInListOrderByEachGamesSecondsAndWraps)
{
    feed({link("a", 3), link("b", 5), link("c", 2)});
    struct Step {
        double seconds;
        const char* shown;
    };
    const Step steps[] = {
        {0.0, "a"}, {2.9, "a"}, {0.2, "b"}, {4.8, "b"}, {0.2, "c"}, {1.7, "c"}, {0.3, "a"}, {2.8, "a"}, {0.2, "b"},
    };
    double at = 0;
    for (const Step& step : steps) {
        wait(step.seconds);
        at += step.seconds;
        SCOPED_TRACE(at);
        EXPECT_EQ(showing(), step.shown);
    }
    // A new list starts again from its first game.
    feed({link("x", 4), link("y", 4)});
    EXPECT_EQ(showing(), "x");
    wait(4.1);
    EXPECT_EQ(showing(), "y");
}

TEST_F(FeaturedGameCellTest, AGameOfNoSecondsStaysUpForTheMinimum)
{
    EXPECT_EQ(VRFeaturedGameCell::displaySeconds(0), VRFeaturedGameCell::kMinimumSecondsToDisplay);
    EXPECT_EQ(VRFeaturedGameCell::displaySeconds(-3), VRFeaturedGameCell::kMinimumSecondsToDisplay);
    EXPECT_EQ(VRFeaturedGameCell::displaySeconds(std::nan("")), VRFeaturedGameCell::kMinimumSecondsToDisplay);
    EXPECT_EQ(VRFeaturedGameCell::displaySeconds(7.5), 7.5);
    // Every game 0 seconds: one change per minimum, not a storm within one pump.
    feed({link("a", 0), link("b", -1), link("c", 0)});
    EXPECT_EQ(showing(), "a");
    wait(0.5);
    EXPECT_EQ(showing(), "a");
    wait(0.6);
    EXPECT_EQ(showing(), "b");
    wait(1.0);
    EXPECT_EQ(showing(), "c");
    // One pump at a due time runs one change.
    m_loop.clock().advanceMicros(1'000'000);
    m_loop.loop().pump();
    EXPECT_EQ(showing(), "a");
}

TEST_F(FeaturedGameCellTest, LeavingThePagePausesAndComingBackResumesWithTheTimeLeft)
{
    feed({link("a", 3), link("b", 6)});
    wait(3.1);
    ASSERT_EQ(showing(), "b");
    wait(2.0);  // 4 of b's 6 seconds left
    m_pCell->viewDidDisappear();
    EXPECT_FALSE(m_pCell->isCycling());
    EXPECT_NEAR(m_pCell->inProgressTransitionRemainingSeconds(), 3.9, 0.011);
    wait(20.0);
    EXPECT_EQ(showing(), "b");
    m_pCell->viewDidAppear();
    EXPECT_TRUE(m_pCell->isCycling());
    wait(3.8);
    EXPECT_EQ(showing(), "b");
    wait(0.2);
    EXPECT_EQ(showing(), "a");
    // The next game gets its whole time again.
    wait(2.8);
    EXPECT_EQ(showing(), "a");
    wait(0.2);
    EXPECT_EQ(showing(), "b");
}

TEST_F(FeaturedGameCellTest, AppearingAgainKeepsOneCycleWithItsTimeLeft)
{
    feed({link("a", 2), link("b", 2), link("c", 2)});
    wait(1.0);
    m_pCell->viewDidAppear();
    m_pCell->viewDidAppear();
    wait(0.9);
    EXPECT_EQ(showing(), "a");
    wait(0.2);
    EXPECT_EQ(showing(), "b");
    wait(1.8);
    EXPECT_EQ(showing(), "b");
    wait(0.2);
    EXPECT_EQ(showing(), "c");
    // Disappearing twice and appearing after no cycle at all does nothing odd.
    m_pCell->viewDidDisappear();
    m_pCell->viewDidDisappear();
    wait(5.0);
    EXPECT_EQ(showing(), "c");
    m_pCell->viewDidAppear();
    wait(2.1);
    EXPECT_EQ(showing(), "a");
}

TEST_F(FeaturedGameCellTest, WithoutGamesNothingCycles)
{
    feed({});
    m_pCell->viewDidAppear();
    EXPECT_FALSE(m_pCell->isCycling());
    wait(5.0);
    EXPECT_EQ(showing(), "nothing");
}

// A discovery page a picture link opens, found through the loader under a prefix of the test's.
class LinkTestPlayedGameController final : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    LinkTestPlayedGameController() = default;
    std::string m_sPageName;
};

const ClassInfo& LinkTestPlayedGameController::staticClass()
{
    return defineClassOnce<LinkTestPlayedGameController, ViewController>(
        "VRLinkTestPlayedGameController", [](ClassInfo& cls) {
            cls.addAction(Selector::named("setTargetDiscoveryPageName:"), [](Object& self, Object* name, Object*) {
                if (const auto* text = dynamic_cast<const String*>(name))
                    static_cast<LinkTestPlayedGameController&>(self).m_sPageName = text->value();
                return Ref<Object>();
            });
        });
}

class BannerPage final : public ViewController, public VRBannerProvider {
public:
    void onBannerClicked() override { ++m_nClicks; }
    Object* getBannerResource() override { return nullptr; }
    std::string bannerCellControllerName() override { return "GameDiscoveryImageHyperlink"; }
    bool isBannerAvailableNow() override { return true; }
    int m_nClicks = 0;
};

class ImageHyperlinkCellTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        (void)LinkTestPlayedGameController::staticClass();
        m_previousPrefix = VRControllerLoader::classNamePrefix();
        VRControllerLoader::setClassNamePrefix(std::string("VRLinkTest"));
    }
    void TearDown() override
    {
        // Later tests in this program load the real pages under the prefix they found.
        VRControllerLoader::setClassNamePrefix(m_previousPrefix);
        ShellTest::TearDown();
    }

    std::optional<std::string> m_previousPrefix;
};

TEST_F(ImageHyperlinkCellTest, ATapOnAPageLinkPushesThatDiscoveryPageAndOtherLinksNothing)
{
    Ref<BannerPage> page = makeRef<BannerPage>();
    Ref<NavigationController> stack = makeRef<NavigationController>();
    stack->pushViewController(page.get(), false);

    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("GameDiscoveryImageHyperlink", nullptr);
    auto* cell = dynamic_cast<VRGameDiscoveryImageHyperlinkCell*>(loaded.get());
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->imageView(), nullptr);
    cell->setBannerProvider(page.get());
    EXPECT_EQ(cell->stackForTaps(), stack.get());

    // No link, and a link that leads nowhere: nothing is pushed.
    cell->onCellWasClicked(stack.get());
    Ref<VRGameDiscoveryImageHyperlink> nowhere = link("plain", 3);
    cell->changeResource(nowhere.get());
    cell->onCellWasClicked(stack.get());
    EXPECT_EQ(stack->viewControllers().size(), 1u);

    // The picture is shown as it is: sharp, unframed, centred.
    EXPECT_EQ(cell->imageView()->imageUrl(), "http://127.0.0.1/plain.png");
    EXPECT_TRUE(cell->imageView()->useSharpCorners());
    EXPECT_TRUE(cell->imageView()->unframed());
    EXPECT_FALSE(cell->imageView()->shouldScaleImageToFillRect());
    EXPECT_EQ(cell->imageView()->contentMode(), ContentMode::Center);
    cell->setFrame({0, 0, 300, 50});
    cell->layoutSubviews();
    EXPECT_EQ(cell->imageView()->frame(), (Rect{0, 0, 300, 50}));

    Ref<VRGameDiscoveryImageHyperlink> category = link("category", 3);
    category->m_sTargetDiscoveryActionName = "varod_five";
    category->m_sTargetDiscoveryPageTitle = "Five Games";
    cell->changeResource(category.get());
    cell->onCellWasClicked(cell->stackForTaps());
    m_loop.run(1.0);
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    auto* pushed = dynamic_cast<LinkTestPlayedGameController*>(stack->topViewController());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->m_sPageName, "varod_five");
    EXPECT_EQ(pushed->title(), "Five Games");
    // The tap went to the link, not to the page's banner handler.
    EXPECT_EQ(page->m_nClicks, 0);
}

} // namespace
