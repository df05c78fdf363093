// The player banner's texts for the local, an online and an offline player; the leading cell's
// icons and title area; the plain table header's height; the compared player's view.
#include "Common/VRBannerCell.h"
#include "Common/VRFramedNavigationProtocols.h"
#include "Common/VRPlayerBannerCell.h"
#include "Common/VRSharedCells.h"

#include "HeadlessScreen.h"
#include "ShellTestSupport.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"
#include "ImageManagement/VRImageView.h"

#include "objects/ClassDefinition.h"
#include "ui/Font.h"
#include "ui/TextLayout.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::ShellTest;

// Adds nothing of its own; the local player and makeUser() come from ShellTest.
class BannerAndCellsTest : public ShellTest {};

TEST_F(BannerAndCellsTest, ThePlayerBannerSaysWhatThePlayerPlaysWithPointsAndOnlineMark)
{
    struct Case {
        const char* what;
        bool bLocal;
        bool bOnline;
        const char* status;
        bool bOnlineMark;
    };
    // The local player reads "Playing" whether online or not, and never gets the mark. For another
    // player the online flag decides both: online gives the mark and a lower-case "playing",
    // offline gives "Last played" and no mark.
    const Case cases[] = {
        {"the local player", true, false, "Playing Ravelmoor", false},
        {"the local player online", true, true, "Playing Ravelmoor", false},
        {"another player online", false, true, "playing Ravelmoor", true},
        {"another player offline", false, false, "Last played Ravelmoor", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The local case uses the fixture's shared player, the others a new one. What the loop
        // changes on the shared player therefore lasts into the next case.
        Ref<VRUser> user = c.bLocal ? m_pLocal : makeUser("7", "Briar");
        user->setOnline(c.bOnline);
        user->setLastPlayedGameName(std::string("Ravelmoor"));
        user->setGamerScore(1250);
        Ref<TableViewCell> loaded = VRControllerLoader::loadCell("PlayerBanner", nullptr);
        auto* banner = dynamic_cast<VRPlayerBannerCell*>(loaded.get());
        ASSERT_NE(banner, nullptr);
        // The width is set before the player is, since the points label is expected to end exactly
        // at this right edge.
        banner->setFrame({0, 0, 320, 58});
        banner->changeResource(user.get());
        EXPECT_EQ(banner->nowPlayingLabel()->text(), c.status);
        EXPECT_EQ(banner->nowPlayingLabel()->font().face(), Font::Face::BoldItalic);
        EXPECT_EQ(banner->nowPlayingLabel()->font().pointSize(), 12);
        EXPECT_EQ(banner->varodPtsLabel()->text(), "1250");
        EXPECT_EQ(banner->playerNameLabel()->text(), c.bLocal ? "Aster" : "Briar");
        // Without the mark the label does not exist at all, so the check is for null and not for a
        // hidden view.
        EXPECT_EQ(banner->onlineStatusLabel() != nullptr, c.bOnlineMark);
        if (c.bOnlineMark) {
            EXPECT_EQ(banner->onlineStatusLabel()->text(), "ONLINE");
            EXPECT_EQ(banner->onlineStatusLabel()->frame().size, (Size{55, 14}));
        }
        // The points label is as wide as its text plus 15 and ends at the right edge.
        const Rect points = banner->varodPtsLabel()->frame();
        EXPECT_EQ(points.maxX(), 320);
        // Measured with the label's own font, so the rule holds for whatever width "1250" has: a
        // text 30 wide would give a label 45 wide, starting at 275 and ending at 320.
        EXPECT_EQ(points.size.width, banner->varodPtsLabel()->font().widthOf("1250") + 15);
        EXPECT_EQ(banner->profileView()->frame(), (Rect{3, 3, 36, 36}));
        // Puts the shared local player back to offline, so the online state does not leak into
        // later cases.
        user->setOnline(false);
    }
    // No player: only the offline picture.
    Ref<TableViewCell> empty = VRControllerLoader::loadCell("PlayerBanner", nullptr);
    auto* banner = dynamic_cast<VRPlayerBannerCell*>(empty.get());
    ASSERT_NE(banner, nullptr);
    // A cell that was never given a player has a single subview, so no name, points or status
    // label is built in advance.
    EXPECT_EQ(banner->subviews().size(), 1u);
    EXPECT_EQ(banner->user(), nullptr);
}

// A name too long for the banner shortens with an ellipsis before the points' separator: the
// points box is drawn as it is beside a short name, with the largest score there is.
TEST_F(BannerAndCellsTest, ALongNameShortensBeforeThePointsBox)
{
    vrtest::HeadlessScreen screen;
    // A machine that cannot draw off screen skips the test, as the comparison of pixels would have
    // nothing to work on.
    if (!screen.isReady())
        GTEST_SKIP() << "no headless surface: " << screen.error();
    // Draws one banner in a window of its own and returns the picture. The name's frame and the
    // separator's position come back through the reference parameters, taken after layout.
    const auto drawBanner = [&](const std::string& name, Rect& nameFrame, double& separatorX) {
        Ref<VRUser> user = makeUser("7", name);
        user->setLastPlayedGameName(std::string("Ravelmoor"));
        // 4294967295 is the highest value of an unsigned 32-bit number. Its ten digits make the
        // points box as wide as a score can, which leaves the least room for the name.
        user->setGamerScore(4'294'967'295u);
        Ref<TableViewCell> loaded = VRControllerLoader::loadCell("PlayerBanner", nullptr);
        auto* banner = dynamic_cast<VRPlayerBannerCell*>(loaded.get());
        // ASSERT cannot be used here: it returns without a value, and this lambda returns a
        // picture.
        EXPECT_NE(banner, nullptr);
        Ref<Window> window = makeRef<Window>();
        Ref<View> holder = View::make<View>({0, 0, 320, 58});
        window->addSubview(holder.get());
        banner->setFrame({0, 0, 320, 58});
        holder->addSubview(banner);
        banner->changeResource(user.get());
        // No loop runs here, so layout is forced; the frames read next and the drawing both depend
        // on it.
        window->layoutIfNeeded();
        nameFrame = banner->playerNameLabel()->frame();
        separatorX = banner->separatorView()->frame().origin.x;
        return screen.draw(*window);
    };
    Rect shortName, longName;
    double separatorX = 0, longSeparatorX = 0;
    const gl::Picture plain = drawBanner("Bo", shortName, separatorX);
    const std::string sixty(60, 'W');
    const gl::Picture crowded = drawBanner(sixty, longName, longSeparatorX);
    // The separator depends on the points and not on the name. With equal positions the two
    // pictures can be compared column by column.
    EXPECT_EQ(separatorX, longSeparatorX);
    EXPECT_LE(longName.maxX(), separatorX);
    // The long name must also use the free room. A label cut down to the width of "Bo" would pass
    // the check above but fail this one.
    EXPECT_GT(longName.size.width, shortName.size.width);
    // From the separator on, both banners draw the same points box.
    int differing = 0;
    // The start is rounded down, so the column in which the separator begins is compared too. Each
    // differing pixel adds one, with a small allowance of 2 for drawing differences, over the
    // banner's full height of 58.
    for (int y = 0; y < 58; ++y)
        for (int x = static_cast<int>(separatorX); x < 320; ++x)
            differing += vrtest::isNear(crowded.at(x, y), plain.at(x, y)[0], plain.at(x, y)[1], plain.at(x, y)[2], 2) ? 0 : 1;
    EXPECT_EQ(differing, 0) << "pixels of the points box differ under a 60-character name";
    // The name as drawn ends with the ellipsis.
    const TextLayout shown = layoutText(sixty, *Font::boldSystemFont(15), longName.size.width, LineBreakMode::TailTruncation, 1);
    ASSERT_EQ(shown.lines.size(), 1u);
    // The ellipsis is one character but three bytes in UTF-8, so the last three bytes of the line
    // are compared.
    EXPECT_EQ(shown.lines[0].text.substr(shown.lines[0].text.size() - 3), "\xE2\x80\xA6");
}

// A page with a banner that counts the taps it hears.
class ProviderPage final : public VRBannerProvider {
public:
    void onBannerClicked() override { ++m_nClicks; }
    // The page offers no player; the touch test needs only the callbacks.
    Object* getBannerResource() override { return nullptr; }
    std::string bannerCellControllerName() override { return "PlayerBanner"; }
    bool isBannerAvailableNow() override { return true; }
    // The banner asks this before it passes on a picture touch. Changing m_bPicture lets one page
    // play both kinds of provider.
    bool respondsToBannerProfilePictureTouched() const override { return m_bPicture; }
    void bannerProfilePictureTouched() override { ++m_nPictureTouches; }
    int m_nClicks = 0;
    int m_nPictureTouches = 0;
    bool m_bPicture = false;
};

TEST_F(BannerAndCellsTest, APictureTouchGoesToThePagesPictureHandlerElseCountsAsABannerTap)
{
    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("PlayerBanner", nullptr);
    auto* banner = dynamic_cast<VRPlayerBannerCell*>(loaded.get());
    ASSERT_NE(banner, nullptr);
    ProviderPage page;
    banner->setBannerProvider(&page);
    banner->profilePictureTouched();
    // The answer changes after the provider was set, so the second touch works only if the banner
    // asks at each touch and does not remember the first answer.
    page.m_bPicture = true;
    banner->profilePictureTouched();
    // Two touches, one count each: the touch that reached the picture handler was not counted as a
    // banner tap as well.
    EXPECT_EQ(page.m_nClicks, 1);
    EXPECT_EQ(page.m_nPictureTouches, 1);
}

class LeadingCellTest : public BannerAndCellsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as the cell is loaded inside the shell it prepares.
        BannerAndCellsTest::SetUp();
        Ref<TableViewCell> loaded = VRControllerLoader::loadCell("DefaultLeading", nullptr);
        // The cell is kept in the fixture because the local reference ends with SetUp. If the cast
        // or one of the checks below fails, googletest does not run the test body, so tests use
        // m_pCell without checking it.
        m_pCell.reset(dynamic_cast<VRDefaultLeadingCell*>(loaded.get()));
        ASSERT_NE(m_pCell, nullptr);
        ASSERT_NE(m_pCell->headerContainerView(), nullptr);
    }
    // Reads the frame anew on each call, since every icon change may move it.
    Rect area() const { return m_pCell->headerContainerView()->frame(); }
    Ref<VRDefaultLeadingCell> m_pCell;
};

TEST_F(LeadingCellTest, ShowingIconsOnlyNarrowsTheTitleAndHidingThemOnlyWidensIt)
{
    const Rect start = area();
    // The icons' positions are taken before anything is shown, and the expected edges are worked
    // out from them: the title area ends 10 before the leftmost visible right-hand icon.
    const double rightX = m_pCell->rightIconView()->frame().origin.x;
    const double secondX = m_pCell->secondFromRightIconView()->frame().origin.x;
    m_pCell->enableRightIconView();
    EXPECT_EQ(area().maxX(), rightX - 10);
    EXPECT_EQ(area().origin.x, start.origin.x);
    m_pCell->enableSecondFromRightIconView();
    EXPECT_EQ(area().maxX(), secondX - 10);
    // The right icon alone would allow the title to reach rightX - 10, but the second icon already
    // holds it at secondX - 10. The smaller edge must win.
    m_pCell->enableRightIconView();
    EXPECT_EQ(area().maxX(), secondX - 10) << "showing never widens";
    m_pCell->disableSecondFromRightIconView();
    // Hiding an icon lets the title run up to that icon's own right edge, not back to the edge it
    // had before.
    EXPECT_EQ(area().maxX(), m_pCell->secondFromRightIconView()->frame().maxX()) << "the second icon's edge is the reference";
    m_pCell->disableRightIconView();
    EXPECT_EQ(area().maxX(), m_pCell->rightIconView()->frame().maxX());
    m_pCell->enableBothRightIconViews();
    m_pCell->disableBothRightIconViews();
    // With both icons gone the right margin equals the left one: a left margin of 10 in a cell 320
    // wide would leave a width of 300.
    EXPECT_EQ(area().size.width, m_pCell->bounds().size.width - 2 * area().origin.x) << "equal margins";
    EXPECT_TRUE(m_pCell->rightIconView()->isHidden());
    EXPECT_TRUE(m_pCell->secondFromRightIconView()->isHidden());
    m_pCell->enableLeftIconView();
    // The left icon moves only the left edge, to 10 past the icon. The width has to shrink by the
    // same amount for the right edge to stay.
    EXPECT_EQ(area().origin.x, m_pCell->leftIconView()->frame().maxX() + 10);
    EXPECT_EQ(area().maxX(), m_pCell->bounds().size.width - start.origin.x) << "the right edge stays";
}

TEST_F(LeadingCellTest, TheComparisonShowsTheLocalPlayerAloneOrSecondBesideTheComparedOne)
{
    // The defaults are read from their files each time: compared by their pixels.
    const Ref<Image> localPicture = VRImageLoader::loadImage(VRImageView::kLocalPlayerDefault);
    const Ref<Image> otherPicture = VRImageLoader::loadImage(VRImageView::kOtherPlayerDefault);
    // A missing picture or a different size counts as not the same. The sizes are compared first,
    // so the pixel loop never asks for a point outside either picture.
    auto same = [](const Image* shown, const Ref<Image>& expected) {
        if (shown == nullptr || expected == nullptr || shown->width() != expected->width() ||
            shown->height() != expected->height())
            return false;
        for (int y = 0; y < shown->height(); ++y)
            for (int x = 0; x < shown->width(); ++x) {
                uint8_t a[4], b[4];
                shown->pixel(x, y, a);
                expected->pixel(x, y, b);
                if (!std::equal(a, a + 4, b))
                    return false;
            }
        return true;
    };
    // If the two defaults looked alike, the checks below could not tell the local player's picture
    // from the other's, so the test stops here.
    ASSERT_FALSE(same(localPicture.get(), otherPicture));
    // No player and the local player both mean that there is nobody to compare with. The cast
    // gives both entries the same pointer type, which the braced list needs.
    for (VRUser* nobody : {static_cast<VRUser*>(nullptr), m_pLocal.get()}) {
        m_pCell->populateRightIconsAsComparison(nobody);
        EXPECT_FALSE(m_pCell->rightIconView()->isHidden());
        EXPECT_TRUE(m_pCell->secondFromRightIconView()->isHidden());
        EXPECT_TRUE(same(m_pCell->rightIconView()->defaultImage(), localPicture)) << "the local player's own default";
    }
    Ref<VRUser> other = makeUser("7", "Briar");
    other->setProfilePictureUrl(std::string("http://127.0.0.1/7.png"));
    // The compared player takes the right icon, where the local player stood a moment ago, and the
    // local player moves to the second one. Both are checked, as swapped pictures would otherwise
    // go unnoticed.
    m_pCell->populateRightIconsAsComparison(other.get());
    EXPECT_FALSE(m_pCell->rightIconView()->isHidden());
    EXPECT_FALSE(m_pCell->secondFromRightIconView()->isHidden());
    EXPECT_EQ(m_pCell->rightIconView()->imageUrl(), "http://127.0.0.1/7.png");
    EXPECT_TRUE(same(m_pCell->rightIconView()->defaultImage(), otherPicture));
    EXPECT_TRUE(same(m_pCell->secondFromRightIconView()->defaultImage(), localPicture)) << "the local player beside";
}

// A target whose action counts.
class Counter final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    int m_n = 0;
};

const ClassInfo& Counter::staticClass()
{
    return defineClassOnce<Counter, Object>("VRShellTestCounter", [](ClassInfo& cls) {
        // The cast relies on the action being registered for this class only. The empty reference
        // means that the action has no result.
        cls.addAction(Selector::named("count"), [](Object& self, Object*, Object*) {
            ++static_cast<Counter&>(self).m_n;
            return Ref<Object>();
        });
    });
}

TEST_F(LeadingCellTest, TheLeftIconCallsItsTargetOnlyWithASelector)
{
    Ref<Counter> counter = makeRef<Counter>();
    m_pCell->setCallbackTarget(counter.get());
    // A target alone is not enough: without a selector the tap does nothing and must not fail.
    m_pCell->onClickedLeftIcon();
    EXPECT_EQ(counter->m_n, 0);
    m_pCell->setLeftIconSelector(Selector::named("count"));
    // Now the tap is sent by action name, which also checks that the cell registers
    // "onClickedLeftIcon" for its button.
    m_pCell->perform("onClickedLeftIcon");
    EXPECT_EQ(counter->m_n, 1);
}

TEST_F(BannerAndCellsTest, ThePlainHeaderIsAlwaysSixtyHighAndAsWideAsTheTable)
{
    Ref<ViewController> loaded = VRControllerLoader::load("PlainTableHeader", nullptr);
    auto* header = dynamic_cast<VRPlainTableHeaderController*>(loaded.get());
    ASSERT_NE(header, nullptr);
    // Neither the width of 100 nor the height of 300 is the expected one, so a header left
    // untouched would fail the check below.
    header->view()->setFrame({0, 0, 100, 300});
    // The table's height of 20 differs from 60 as well, which shows that only its width is taken
    // over.
    Ref<View> table = View::make({0, 0, 480, 20});
    header->resizeView(table.get());
    EXPECT_EQ(header->view()->frame(), (Rect{0, 0, 480, 60}));
    ASSERT_NE(header->bgView(), nullptr);
    ASSERT_NE(header->bgView()->image(), nullptr);
    for (const char* name : {"PlainMessageTrailing", "TrailingViewAll"})
        EXPECT_NE(VRControllerLoader::loadCell(name, nullptr), nullptr) << name;
}

TEST_F(BannerAndCellsTest, TheComparedPlayerShowsTheirPointsWithoutTheSocialMark)
{
    Ref<View> loaded = VRControllerLoader::loadView("ProfileComparisonUser", nullptr);
    auto* view = dynamic_cast<VRProfileComparisonUser*>(loaded.get());
    ASSERT_NE(view, nullptr);
    Ref<VRUser> other = makeUser("7", "Briar");
    other->setGamerScore(340);
    view->setUser(other.get());
    EXPECT_EQ(view->score()->text(), "340");
    // The avatar's overlay is switched off in this view, even with a player set.
    EXPECT_FALSE(view->avatar()->useFacebookOverlay());
    EXPECT_EQ(view->user(), other.get());
}

} // namespace
