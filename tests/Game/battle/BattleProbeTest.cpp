// Pixel probes of the guild menu's mana gauge and of the tutorial's text box on the headless
// screen, with sprite sheets whose cells are solid colours, and the tutorial's step 2 ended by
// the three taps a player makes.
#include "DrawTestSupport.h"
#include "HudTestSupport.h"

#include "BXFont.h"
#include "model/DataArtifact.h"
#include "model/DataHero.h"
#include "model/DataTowerType.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

using namespace battletest;

namespace {

using T = DataTowerType;

// The first rows, from the top, at which column x of the screen holds the colour, and the last;
// -1 for both when it holds it nowhere.
std::pair<int, int> rowsOf(const std::function<bool(int, int)>& is, int x)
{
    int nFirst = -1;
    int nLast = -1;
    for (int y = 0; y < 320; ++y)
        if (is(x, y)) {
            if (nFirst < 0)
                nFirst = y;
            nLast = y;
        }
    return {nFirst, nLast};
}

// The gauge's tint turns the test sheet's grey (128, 128, 128) clearly red.
bool reddish(const Colour& c)
{
    return c.r > c.g + 60 && c.r > c.b + 60;
}

} // namespace

// A spell button drawn grey: the rows of its gauge that the mana does not fill are tinted red
// from the top of the gauge (18 rows below the sprite's top) down; the rest stays grey.
class GaugeDraw : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        b.data.m_Profile.m_nActiveHero = DataHero::DIDORA;
        DataArtifact spell;
        spell.set(3, "Test spell", 0, 10, 5);
        spell.addEffect(DataGame::SPELL_METEOR_SHOWER, DataArtifact::TARGET_NONE, 20);
        b.data.m_Profile.getActiveHero().m_Items[3] = spell;
        b.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
        b.game().loadTowerData();
        ASSERT_TRUE(b.form.loadData());
        b.start();
        b.slot(10).m_nType = DataHero::DIDORA;
        SpriteSheet sheet(1024, 1024);
        sheet.fill(b.app.m_Res.getRect(19), GREY); // the spell button
        m_pSheet = sheet.make();
        b.menu().m_pImage = m_pSheet.get();
        b.menu().m_pFont = nullptr;
        b.game().m_nMaxMana = 1000;
    }
    // The button's rectangle after drawing the menu with the given mana.
    BXRect draw(int nMana)
    {
        b.game().m_nMana = nMana;
        b.menu().initButtons(&b.slot(10));
        EXPECT_EQ(b.menu().getButtonCount(), 1);
        m_pGraphics->clearScreen(0, 0, 0);
        b.menu().onDraw(m_pGraphics.get(), 0, 0, 0);
        capture();
        return b.menu().getButton(0).m_Rect;
    }
    std::unique_ptr<GLImage> m_pSheet;
    FirstMap b;
};

TEST_F(GaugeDraw, TheUnfilledRowsAreTintedFromTheTopOfTheGauge)
{
    // The meteor shower costs 100 mana here; the gauge has 54 rows.
    struct Case {
        int nMana;
        int nTinted; // rows tinted, from row 18 of the sprite
    };
    for (const Case& c : {Case{0, 54}, Case{1, 54}, Case{50, 27}, Case{99, 1}, Case{100, 0}, Case{700, 0}}) {
        SCOPED_TRACE(c.nMana);
        const BXRect r = draw(c.nMana);
        ASSERT_EQ(r.m_nHeight, 72);
        for (int x : {r.m_nX + 2, r.m_nX + r.m_nWidth / 2, r.m_nX + r.m_nWidth - 3}) {
            const auto red = rowsOf([&](int px, int py) { return reddish(at(px, py)); }, x);
            const auto white = rowsOf([&](int px, int py) { return bool(is(px, py, GREY)); }, x);
            if (c.nTinted == 0) {
                EXPECT_EQ(red.first, -1) << x;
                EXPECT_EQ(white, std::make_pair(r.m_nY, r.m_nY + 71)) << x;
            } else {
                EXPECT_EQ(red, std::make_pair(r.m_nY + 18, r.m_nY + 17 + c.nTinted)) << x;
                // White above the gauge and below its tinted rows.
                EXPECT_PIXEL(x, r.m_nY, GREY);
                EXPECT_PIXEL(x, r.m_nY + 17, GREY);
                EXPECT_EQ(white.second, c.nTinted == 54 ? r.m_nY + 17 : r.m_nY + 71) << x;
            }
        }
    }
}

TEST_F(GaugeDraw, AFreeSpellShowsNoTintedRow)
{
    for (int nCost : {0, -20}) {
        b.game().m_nMeteorShowerCost = nCost;
        const BXRect r = draw(0);
        const auto red = rowsOf([&](int px, int py) { return reddish(at(px, py)); },
                                r.m_nX + r.m_nWidth / 2);
        EXPECT_EQ(red.first, -1) << nCost;
        EXPECT_PIXEL(r.m_nX + r.m_nWidth / 2, r.m_nY + 40, GREY);
    }
}

// The tutorial's text box: nine green frame pieces of 15 x 15 pixels, tiled over 40..444, as
// many rows of 15 as the lines need (the line height plus 27 pixels of margins, rounded down to
// whole rows), at y 60, in the middle of the screen or 5 pixels above its bottom.
class TextBoxDraw : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(b.loaded);
        SpriteSheet sheet(1024, 1024);
        for (int i = 94; i <= 102; ++i)
            sheet.fill(b.app.m_Res.getRect(i), GREEN);
        m_pSheet = sheet.make();
        b.form.m_pGuiImage = m_pSheet.get();
        m_pGraphics->loadFonts();
        b.form.m_pFont = m_pGraphics->getFont("BookAntiqua19");
        ASSERT_NE(b.form.m_pFont, nullptr);
        b.start();
    }
    void TearDown() override
    {
        b.form.m_pFont->freeSplitText(b.form.m_TutorialLines);
        DrawTest::TearDown();
    }
    std::unique_ptr<GLImage> m_pSheet;
    FirstMap b;
};

TEST_F(TextBoxDraw, TheBoxGrowsWithItsLinesAtEachPosition)
{
    const int lh = b.form.m_pFont->getLineHeight();
    ASSERT_GT(lh, 10);
    struct Position {
        int nBox;
        int nTop; // -1: centred
        int nBottom; // -1: from the top
    };
    for (const Position& p : {Position{0, 60, -1}, Position{1, -1, -1}, Position{8, -1, 315}}) {
        int nPrevious = 0;
        std::string text = "Line";
        for (int nLines = 1; nLines <= 6; ++nLines, text += "|Line") {
            SCOPED_TRACE(testing::Message() << "box " << p.nBox << ", " << nLines << " lines");
            b.form.m_pFont->freeSplitText(b.form.m_TutorialLines);
            m_pGraphics->clearScreen(0, 0, 0);
            b.form.drawTextBoxCenter(m_pGraphics.get(), p.nBox, text.c_str(), b.form.m_TutorialLines);
            capture();
            ASSERT_EQ(b.form.m_TutorialLines.size(), nLines);
            const int h = (nLines * lh + 27) / 15 * 15;
            const int y = p.nTop >= 0 ? p.nTop : p.nBottom >= 0 ? p.nBottom - h : (320 - h) / 2;
            const auto green = rowsOf([&](int px, int py) { return bool(is(px, py, GREEN)); }, 440);
            EXPECT_EQ(green, std::make_pair(y, y + h - 1));
            EXPECT_GE(h - nPrevious, nPrevious == 0 ? 30 : 15) << "every line adds at least a row";
            nPrevious = h;
            // Left and right edges: x 40 to 444 (27 whole pieces).
            EXPECT_PIXEL(40, y + h / 2, GREEN);
            EXPECT_PIXEL(444, y + h / 2, GREEN);
            EXPECT_PIXEL(39, y + h / 2, BLACK);
            EXPECT_PIXEL(445, y + h / 2, BLACK);
            // Each line's text starts at x 48, 8 pixels below the box's top and lh below the last.
            for (int i = 0; i < nLines; ++i) {
                bool bInk = false;
                for (int yy = y + 8 + i * lh; yy < y + 8 + (i + 1) * lh && !bInk; ++yy)
                    for (int xx = 48; xx < 90 && !bInk; ++xx)
                        bInk = !is(xx, yy, GREEN);
                EXPECT_TRUE(bInk) << "line " << i;
            }
        }
    }
}

// Step 2 waits for archers on slot 3: a tap above the slot opens its menu, which offers the
// archers alone; a tap on the button selects it and one above the slot confirms. The build runs
// at the next update, the tutorial moves to step 3 and the battle is no longer held.
TEST(TutorialTouch, StepTwoEndsWhenArchersAreBuiltOnSlotThreeByTaps)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.form.enableTutorial();
    b.start();
    b.form.setTutorial(1);
    b.form.setTutorial(2);
    ASSERT_TRUE(b.form.m_bTutorialHold);
    // Slot 3 at map (440, 670) in the middle of the screen.
    b.form.m_ViewRect = BXRect(200, 510, 480, 320);
    const BXPoint slot = b.slot(3).m_Pos;
    // Slot 1 lies outside the map while the tutorial runs: a tap where it was opens nothing.
    b.tap(b.screenX(b.slot(1).m_Pos.m_nX - 2000), b.screenY(b.slot(1).m_Pos.m_nY) - 20);
    EXPECT_EQ(b.menu().getSlot(), nullptr);
    b.open(3);
    ASSERT_EQ(b.menu().getSlot(), &b.slot(3));
    ASSERT_EQ(b.menu().getButtonCount(), 1);
    ASSERT_EQ(b.menu().getButton(0).m_nType, T::ARCHER);
    const BXRect button = b.menu().getButton(0).m_Rect;
    b.tap(button.m_nX + button.m_nWidth / 2, button.m_nY + button.m_nHeight / 2);
    ASSERT_EQ(b.menu().getSelected(), 0);
    b.steps(3);
    EXPECT_EQ(b.form.m_nTutorialStep, 2) << "a selection alone builds nothing";
    b.tap(b.screenX(slot.m_nX), b.screenY(slot.m_nY - 50));
    EXPECT_EQ(b.menu().getSlot(), nullptr);
    const int nTurn = b.game().m_nTurnCounter;
    b.steps(2);
    EXPECT_EQ(b.slot(3).m_nType, T::ARCHER);
    EXPECT_EQ(b.form.m_nTutorialStep, 3);
    EXPECT_FALSE(b.form.m_bTutorialHold);
    b.steps(5);
    EXPECT_GT(b.game().m_nTurnCounter, nTurn) << "the battle runs again";
}
