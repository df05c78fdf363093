// The tutorial on the first map: each step's text, box, arrow, hold and moved slots; the checks
// that advance it, including turns passed over by a many-tick update; the guild menu's
// restrictions; the hints of maps 1 and 2; and, on the headless screen, the arrow and the box.
#include "DrawTestSupport.h"
#include "HudTestSupport.h"

#include "BXFont.h"
#include "model/DataHero.h"
#include "model/DataTowerType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace battletest;

namespace {

using T = DataTowerType;

// The first map with the tutorial switched on before the battle starts. From construction on,
// every slot except 3 and 10 therefore stands 2000 pixels to the right of its place on the map,
// and the tests take that offset off again where they need a slot's real place.
struct TutorialMap : FirstMap {
    TutorialMap()
    {
        form.enableTutorial();
        start();
    }
    // The slots' x positions, to see which are moved out of the map.
    std::vector<int> xs()
    {
        std::vector<int> v;
        for (int i = 0; i < game().m_Towers.size(); ++i)
            v.push_back(slot(i).m_Pos.m_nX);
        return v;
    }
    // Opens the menu for slot n, notes the button types in button order and releases the buttons
    // again, so that one battle can be asked about several slots and steps in turn. The slot need
    // not be on the map: a slot still moved out gets its menu just the same.
    std::vector<int> menuTypes(int n)
    {
        menu().initButtons(&slot(n));
        std::vector<int> v;
        for (int i = 0; i < menu().getButtonCount(); ++i)
            v.push_back(menu().getButton(i).m_nType);
        menu().releaseButtons(&slot(n));
        return v;
    }
};

// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// not searched. An empty prefix matches any text, which is why the steps table checks for an empty
// text separately.
bool startsWith(const char* pText, const char* pPrefix)
{
    return std::string(pText).rfind(pPrefix, 0) == 0;
}

} // namespace

// A second battle without the tutorial supplies the original positions, so the map's coordinates
// need not be repeated here. A slot that stays is expected at its plain x, any other at x + 2000.
TEST(Tutorial, EnablingMovesEverySlotButSlotThreeAndTheHeroesOutOfTheMap)
{
    FirstMap plain;
    ASSERT_TRUE(plain.loaded);
    TutorialMap b;
    ASSERT_TRUE(b.loaded);
    ASSERT_EQ(b.slot(10).m_nType, 0) << "slot 10 holds the general's guild";
    for (int i = 0; i < b.game().m_Towers.size(); ++i) {
        const bool bStays = i == 3 || i == 10;
        EXPECT_EQ(b.slot(i).m_Pos.m_nX, plain.slot(i).m_Pos.m_nX + (bStays ? 0 : 2000)) << i;
    }
}

// Each row is entered directly with setTutorial on a battle of its own, so it shows what that step
// alone does and owes nothing to the steps before it. That is why step 9 brings back no slot
// although its arrow belongs to slot 2, which step 6 returns in the normal course.
TEST(Tutorial, StepsTable)
{
    struct Step {
        int nStep;
        const char* pText; // the text's beginning; "" empty
        int nBox;          // -1 unchanged
        int nArrowSlot;    // -1 none; -2 the point below
        int ax, ay;
        int nHold;         // 1 on, 0 off, -1 unchanged
        std::vector<int> back; // slots back on the map after the step
    };
    const Step steps[] = {
        {1, "Welcome to Ravelmoor!|Let's explore the playing field...", 1, -2, 440, 650, 1, {}},
        {2, "Good! This is how you move about the playing field.", 8, -2, 440, 650, -1, {}},
        {3, "Perfect! Building an archer guild costs 20 gold.", 1, -2, 0, 900, 0, {}},
        {4, "The objective of the game is to defeat the enemies", 1, -1, 0, 0, -1, {}},
        {5, "", -1, -1, 0, 0, -1, {}},
        {6, "Watch out! An orc brute is about to attack!|", 8, 2, 0, 0, 1, {2}},
        {7, "Excellent! Building a warrior guild also costs 20 gold.|", 8, 1, 0, 0, 1, {1}},
        {8, "", -1, -1, 0, 0, 0, {}},
        {9, "Two orc brutes are attacking!", 8, 2, 0, 0, 1, {}},
        {10, "Good! We still have enough gold to upgrade the warrior to level 3.", 8, 2, 0, 0, 1, {}},
        {11, "", -1, -1, 0, 0, 0, {}},
        {12, "Goblins are coming! Goblins move very fast.", 8, 3, 0, 0, 1, {}},
        {13, "Excellent! Let's spend more gold to upgrade the archer one more time.|This concludes the tutorial. "
             "The game features  8  types of soldiers.",
         8, 3, 0, 0, 1, {}},
        {15, "Berserker is available as an upgrade option for warrior lv. 5", 8, -1, 0, 0, 0, {}},
        {16, "Ranger is available as an upgrade option for archer lv. 5", 8, -1, 0, 0, 0, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.nStep);
        TutorialMap b;
        ASSERT_TRUE(b.loaded);
        // Taken after the tutorial was enabled, so the moved slots already include their 2000
        // pixels.
        const std::vector<int> before = b.xs();
        // No row sets box position 5, so finding a 5 afterwards means that the step left the box
        // alone.
        b.form.m_nTutorialBoxPos = 5;
        b.form.m_bTutorialHold = s.nHold == 1 ? false : true; // so that "unchanged" is seen
        b.form.m_strTutorial.set("previous");
        b.form.setTutorial(s.nStep);
        EXPECT_EQ(b.form.m_nTutorialStep, s.nStep);
        EXPECT_TRUE(startsWith(b.form.m_strTutorial.getText(), s.pText)) << b.form.m_strTutorial.getText();
        // The prefix check passes for any text when the prefix is empty. Only this comparison
        // shows that the step replaced "previous" with an empty text.
        if (*s.pText == '\0') {
            EXPECT_STREQ(b.form.m_strTutorial.getText(), "");
        }
        EXPECT_EQ(b.form.m_nTutorialBoxPos, s.nBox == -1 ? 5 : s.nBox);
        if (s.nArrowSlot == -1) {
            EXPECT_EQ(b.form.m_TutorialArrow.m_nX, -1);
            EXPECT_EQ(b.form.m_TutorialArrow.m_nY, -1);
        } else if (s.nArrowSlot == -2) {
            EXPECT_EQ(b.form.m_TutorialArrow.m_nX, s.ax);
            EXPECT_EQ(b.form.m_TutorialArrow.m_nY, s.ay);
        } else {
            // The arrow's target is 20 pixels above the slot's current position. In steps 9 to 13
            // it is compared with wherever the slot stands in this fresh battle, even if that is
            // still outside the map.
            EXPECT_EQ(b.form.m_TutorialArrow.m_nX, b.slot(s.nArrowSlot).m_Pos.m_nX);
            EXPECT_EQ(b.form.m_TutorialArrow.m_nY, b.slot(s.nArrowSlot).m_Pos.m_nY - 20);
        }
        // A row with 1 began with the hold off, and one with 0 or -1 began with it on. So 1 and 0
        // both need a real change, while -1 must find the hold still on.
        EXPECT_EQ(b.form.m_bTutorialHold, s.nHold == -1 ? true : s.nHold == 1);
        std::vector<int> want = before;
        // Only the slots named by the row lose the 2000 pixels. Comparing the whole list also
        // catches a step that moves some other slot.
        for (int k : s.back)
            want[k] -= 2000;
        EXPECT_EQ(b.xs(), want);
    }
    // The closing text's third paragraph names no web address.
    TutorialMap b;
    b.form.setTutorial(13);
    const std::string closing = b.form.m_strTutorial.getText();
    // Two separators make three paragraphs.
    EXPECT_EQ(std::count(closing.begin(), closing.end(), '|'), 2);
    EXPECT_EQ(closing.find("http"), std::string::npos);
    EXPECT_EQ(closing.find("www"), std::string::npos);
}

// Steps 6 and 7 have already returned slots 2 and 1 when step 14 runs, so it may move back only
// what is still outside. Taking 2000 off slot 2 a second time would leave it at 249 - 2000 = -1751
// instead of 249.
TEST(Tutorial, StepFourteenBringsTheSlotsBackAndEndsTheTutorial)
{
    FirstMap plain;
    TutorialMap b;
    ASSERT_TRUE(b.loaded);
    b.form.setTutorial(6);
    b.form.setTutorial(7);
    b.form.setTutorial(13);
    b.form.setTutorial(14);
    EXPECT_EQ(b.form.m_nTutorialStep, 0);
    EXPECT_FALSE(b.form.m_bTutorialHold);
    for (int i = 0; i < b.game().m_Towers.size(); ++i)
        EXPECT_EQ(b.slot(i).m_Pos.m_nX, plain.slot(i).m_Pos.m_nX) << i;
}

// These steps wait for a turn, and one update may run many ticks. The check must therefore accept
// a turn that has been passed as well as one that is hit exactly, or a fast-forwarded battle would
// stay in the step for good.
TEST(Tutorial, TurnStepsAdvanceEvenWhenOneUpdatePassesTheirTurn)
{
    // Difficulty 1: the normalized turn is three quarters of the turn.
    struct Case {
        int nStep;
        int nNormalized; // the step's turn
        int nNext;
    };
    for (const Case& c : {Case{5, 1365, 6}, Case{8, 2750, 9}, Case{11, 4160, 12}}) {
        SCOPED_TRACE(c.nStep);
        TutorialMap b;
        ASSERT_TRUE(b.loaded);
        b.form.setTutorial(c.nStep);
        // A held battle does not count turns, and step 5 leaves the hold as it finds it, so it is
        // cleared here.
        b.form.m_bTutorialHold = false;
        // Converts the normalized turn back to the raw counter and starts 20 turns short of it.
        // For step 5 that is 1365 * 4 / 3 - 20 = 1800, normalized 1350, so the first update must
        // not advance the step.
        b.game().m_nTurnCounter = c.nNormalized * 4 / 3 - 20;
        b.steps(1);
        EXPECT_EQ(b.form.m_nTutorialStep, c.nStep);
        // One update of 40 ticks jumps over the exact turn.
        b.form.setFastForward(40);
        b.steps(1);
        // Makes sure that the jump really went over the turn: for step 5 the raw counter goes from
        // about 1800 to about 1840, which is 1380 normalized and beyond 1365. The next step is
        // expected only after one further update.
        EXPECT_GT(b.game().getNormalizedTurnCounter(), c.nNormalized);
        b.steps(1);
        EXPECT_EQ(b.form.m_nTutorialStep, c.nNext);
    }
    // The other checks, each from its step to the next.
    TutorialMap b;
    ASSERT_TRUE(b.loaded);
    b.form.setTutorial(3);
    // From here on checkTutorial is called directly and the counter is set by hand, so no ticks
    // run in between. Step 3 stays at 299 and ends at 300; step 4 ends at 600.
    b.game().m_nTurnCounter = 299;
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 3);
    b.game().m_nTurnCounter = 300;
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 4);
    b.game().m_nTurnCounter = 600;
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 5);
    b.form.setTutorial(6);
    // Enough gold for all the building and upgrading below, so that a lack of gold cannot keep a
    // step from being completed.
    b.game().m_nGold = 1000;
    b.actor(2).buildTower(T::WARRIOR, false);
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 7);
    b.actor(1).buildTower(T::WARRIOR, false);
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 8);
    // Step 9 is met by the first upgrade of the warrior in slot 2 and step 10 by the second. The
    // warrior built there for step 6 is reused, so these blocks depend on their order.
    b.form.setTutorial(9);
    b.actor(2).upgradeTower(false);
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 10);
    b.actor(2).upgradeTower(false);
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 11);
    // Building the archer is not enough to leave step 12: it waits for the first upgrade in slot
    // 3, and step 13 for the second.
    b.form.setTutorial(12);
    b.actor(3).buildTower(T::ARCHER, false);
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 12);
    b.actor(3).upgradeTower(false);
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 13);
    b.actor(3).upgradeTower(false);
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 0) << "step 14 ends the tutorial at once";
}

// Reads the menus of an empty slot and of three built ones under each step. While a step waits for
// one action, only that action's button is left and selling is not offered; in steps 15 and 16 the
// full menus appear.
TEST(Tutorial, TheMenuIsRestrictedStepByStep)
{
    TutorialMap b;
    ASSERT_TRUE(b.loaded);
    // All three types are made available, so that a type absent from an empty slot's menu was
    // removed by the tutorial and not by the map.
    for (int t : {T::WARRIOR, T::ARCHER, T::MAGE})
        b.game().m_TowerTypes[t].m_bAvailable = true;
    b.game().m_nGold = 1000;
    b.actor(2).buildTower(T::WARRIOR, false); // the slot at (249, 734)
    b.actor(1).buildTower(T::WARRIOR, false);
    b.actor(3).buildTower(T::ARCHER, false);
    // Slot 2 is still outside the map here. Steps 6 and 7 then return slots 2 and 1 to their
    // places before any menu is read.
    ASSERT_EQ(b.slot(2).m_Pos.m_nX - 2000, 249);
    b.form.setTutorial(6); // slot 2 back at (249, 734)
    b.form.setTutorial(7);
    struct Case {
        int nStep;
        // The expected buttons for slot 0 (empty), slot 2, slot 1 and slot 3. Slots 2 and 1 hold
        // the same kind of tower, so the rows for steps 9 and 10 show that the upgrade is tied to
        // the slot: slot 2 offers it and slot 1 offers nothing.
        std::vector<int> empty, warriors2, warriors1, archers3;
    };
    const int SELL = TowerUI::BUTTON_SELL;
    const Case cases[] = {
        {2, {T::ARCHER}, {}, {}, {}},
        {6, {T::WARRIOR}, {}, {}, {}},
        {7, {T::WARRIOR}, {}, {}, {}},
        {9, {}, {T::WARRIOR}, {}, {}},
        {10, {}, {T::WARRIOR}, {}, {}},
        {12, {}, {}, {}, {T::ARCHER}},
        {13, {}, {}, {}, {T::ARCHER}},
        {15, {T::WARRIOR, T::ARCHER, T::MAGE}, {T::WARRIOR, SELL}, {T::WARRIOR, SELL}, {T::ARCHER, SELL}},
        {16, {T::WARRIOR, T::ARCHER, T::MAGE}, {T::WARRIOR, SELL}, {T::WARRIOR, SELL}, {T::ARCHER, SELL}},
        {4, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nStep);
        // Set directly and not through setTutorial, so that only the step's number differs between
        // rows and no slot is moved.
        b.form.m_nTutorialStep = c.nStep;
        EXPECT_EQ(b.menuTypes(0), c.empty);
        EXPECT_EQ(b.menuTypes(2), c.warriors2);
        EXPECT_EQ(b.menuTypes(1), c.warriors1);
        EXPECT_EQ(b.menuTypes(3), c.archers3);
    }
}

// With slots 0 and 1 only, a step that needs slot 2 or 3 could not be completed and would leave
// the player stuck. Entering it leads on to the next step, which is examined in the same way, so
// several can be passed over in one call.
TEST(Tutorial, AStepNamingASlotTheMapLacksIsPassedOver)
{
    ScreenBattle b;
    b.buildMap(); // two slots
    b.form.setTutorial(6);
    EXPECT_EQ(b.form.m_nTutorialStep, 7) << "slot 2 is missing; step 7 names slot 1";
    b.form.setTutorial(12);
    EXPECT_EQ(b.form.m_nTutorialStep, 0) << "12 and 13 name slot 3; 14 ends the tutorial";
    // Step 7 is one that turns the hold on, so this also shows that an end reached by passing
    // steps over lets the battle run.
    EXPECT_FALSE(b.form.m_bTutorialHold);
    b.form.setTutorial(2);
    EXPECT_EQ(b.form.m_nTutorialStep, 3) << "step 2 waits on slot 3";
}

// A hint appears at turn 0 only for the right map, difficulty and mode, and not if the map already
// has a star. The rows with step 0 each change one of these conditions. The tutorial itself is not
// enabled here.
TEST(Tutorial, TheHintsOfMapsOneAndTwo)
{
    struct Case {
        int nMap;
        int nDifficulty;
        int nMode;
        bool bStar;
        int nStep; // at turn 0
    };
    const Case cases[] = {{1, 2, Data::GAME_MODE_CAMPAIGN, false, 15}, {1, 3, Data::GAME_MODE_CAMPAIGN, false, 0},
                          {2, 0, Data::GAME_MODE_CAMPAIGN, false, 16}, {1, 2, Data::GAME_MODE_CAMPAIGN, true, 0},
                          {1, 2, Data::GAME_MODE_CLASSIC, false, 0},   {0, 2, Data::GAME_MODE_CAMPAIGN, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.nMap << " difficulty " << c.nDifficulty << " mode " << c.nMode);
        FirstMap b(c.nDifficulty, c.nMode, c.nMap);
        ASSERT_TRUE(b.loaded) << b.form.m_strLoadError;
        if (c.bStar)
            b.data.m_Profile.m_Heroes[DataHero::DIDORA].m_nStars[c.nMap] = 1;
        b.game().m_nTurnCounter = FormGame::TURN_ZOOM;
        // The introduction counts up from a negative turn to 0. The limit of 100 updates keeps a
        // counter that stands still from looping without end; the assertion after the loop then
        // reports it.
        for (int i = 0; i < 100 && b.game().m_nTurnCounter < 0; ++i)
            b.steps(1);
        ASSERT_EQ(b.game().m_nTurnCounter, 0);
        EXPECT_EQ(b.form.m_nTutorialStep, c.nStep);
        if (c.nStep == 0)
            continue;
        EXPECT_FALSE(b.form.m_bTutorialHold);
        // A hint leaves the battle running and goes away by itself: it is still there at turn 199
        // and gone at 200, at both difficulties that show one.
        b.game().m_nTurnCounter = 199;
        b.form.checkTutorial();
        EXPECT_EQ(b.form.m_nTutorialStep, c.nStep);
        b.game().m_nTurnCounter = 200;
        b.form.checkTutorial();
        EXPECT_EQ(b.form.m_nTutorialStep, 0);
    }
}

// Step 1 begins when the introduction reaches turn 0, and its hold then keeps the counter there:
// ten more updates leave it at 0.
TEST(Tutorial, TheIntroductionEndsInStepOneWhenEnabled)
{
    FirstMap b;
    ASSERT_TRUE(b.loaded);
    b.form.enableTutorial();
    b.game().m_nTurnCounter = FormGame::TURN_ZOOM;
    for (int i = 0; i < 100 && b.game().m_nTurnCounter < 0; ++i)
        b.steps(1);
    EXPECT_EQ(b.form.m_nTutorialStep, 1);
    EXPECT_TRUE(b.form.m_bTutorialHold);
    b.steps(10);
    EXPECT_EQ(b.game().m_nTurnCounter, 0) << "the battle is held";
}

// The arrow and the box on the headless screen: the interface sheet's arrow is red, the box's
// nine frame pieces green.
class TutorialDraw : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        const Res& res = b.app.m_Res;
        SpriteSheet sheet(1024, 1024);
        for (int i = 94; i <= 102; ++i)
            sheet.fill(res.getRect(i), GREEN);
        sheet.fill(res.getRect(107), RED);
        m_pSheet = sheet.make();
        // The application and the form each take a plain pointer to the same sheet, which stays
        // owned by m_pSheet.
        b.app.m_pGui = m_pSheet.get();
        b.form.m_pGuiImage = m_pSheet.get();
        b.form.m_pFont = m_pGraphics->getFont("BookAntiqua19");
        b.form.enableTutorial();
        b.start();
    }
    // Clears the screen first so that no red from an earlier draw is left. The arrow is drawn with
    // the map's view set, and the whole screen is restored before the pixels are read. Drawing
    // also updates m_bTutorialArrowSeen, on which step 1 depends.
    void draw()
    {
        m_pGraphics->clearScreen(0, 0, 0);
        m_pGraphics->setViewRect(b.form.m_ViewRect);
        b.form.drawTutorialArrow(m_pGraphics.get());
        m_pGraphics->setViewRect(0, 0, 480, 320);
        capture();
    }
    // Whether any red pixel lies within the screen rectangle.
    bool redIn(int x0, int y0, int x1, int y1) const
    {
        // The rectangle is clipped to the 480 x 320 screen, so callers may pass one that reaches
        // over its edge.
        for (int y = std::max(0, y0); y < std::min(320, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(480, x1); ++x)
                if (is(x, y, RED))
                    return true;
        return false;
    }
    // Declared before the battle, so it is destroyed after it and outlives the pointers the battle
    // holds to it.
    std::unique_ptr<GLImage> m_pSheet;
    FirstMap b;
};

// Step 1 is completed by drawing and not by a turn: the draw sets the flag and the next check
// reads it. With the view at x 360 the target is at 440 - 360 = 80, inside the 100 pixel margin;
// with the view at 300 it is at 140 and counts.
TEST_F(TutorialDraw, StepOneAdvancesOnlyOnceTheArrowWasDrawnInsideTheMargins)
{
    ASSERT_TRUE(b.loaded);
    b.form.setTutorial(1);
    // The target (440, 650) on the screen but within 100 pixels of the view's left edge.
    b.form.m_ViewRect = BXRect(360, 500, 480, 320);
    draw();
    EXPECT_FALSE(b.form.m_bTutorialArrowSeen);
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 1);
    b.form.m_ViewRect = BXRect(300, 500, 480, 320);
    draw();
    EXPECT_TRUE(b.form.m_bTutorialArrowSeen);
    EXPECT_TRUE(redIn(440 - 300 - 60, 650 - 500 - 90, 440 - 300 + 20, 650 - 500 + 10)) << "above the target";
    b.form.checkTutorial();
    EXPECT_EQ(b.form.m_nTutorialStep, 2);
}

TEST_F(TutorialDraw, TheArrowSitsAtTheViewsEdgeTowardsAnOutsideTarget)
{
    ASSERT_TRUE(b.loaded);
    b.form.setTutorial(1);
    struct Case {
        BXRect view;
        int x0, y0, x1, y1; // where the arrow must show (screen pixels)
    };
    // Target (440, 650); the arrow's pivot is 40 pixels inside the edge facing it.
    const Case cases[] = {
        {BXRect(480, 500, 480, 320), 0, 100, 100, 220},  // target to the left
        {BXRect(0, 500, 480, 320), 380, 100, 480, 220},  // to the right (x >= width - 40)
        {BXRect(200, 660, 480, 320), 180, 0, 320, 100},  // above
        {BXRect(200, 100, 480, 320), 180, 220, 320, 320}, // below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.m_nX << "," << c.view.m_nY);
        b.form.m_ViewRect = c.view;
        draw();
        EXPECT_FALSE(b.form.m_bTutorialArrowSeen);
        EXPECT_TRUE(redIn(c.x0, c.y0, c.x1, c.y1));
        EXPECT_FALSE(redIn(0, 0, 480, 320) && !redIn(c.x0, c.y0, c.x1, c.y1));
    }
}


TEST_F(TutorialDraw, ASlotPointedAtStandsAboveTheBottomBoxWithTheArrowOverIt)
{
    // Each step that points at a slot with its box at the bottom, entered while the view shows the
    // slot behind where the box comes, or shows another part of the map: the slot's building site
    // (47 x 71, its foot 5 pixels below the slot) lies clear of the box, and the arrow points down
    // at it from inside the view.
    ASSERT_TRUE(b.loaded);
    m_pGraphics->loadFonts();
    b.form.m_pFont = m_pGraphics->getFont("BookAntiqua19");
    ASSERT_NE(b.form.m_pFont, nullptr);
    struct Case {
        int nStep;
        int nSlot;
        int dx, dy; // the view's top-left from the slot, map pixels
    };
    // The rows share one battle and their order matters: steps 9 and 10 do not return slot 2
    // themselves and rely on the row of step 6. An offset of (-240, -290) puts the slot at screen
    // (240, 290), low enough for the bottom box to cover it; (200, -200) puts it 200 pixels left
    // of the screen.
    const Case cases[] = {
        {2, 3, -240, -290}, {6, 2, -240, -290}, {6, 2, -240, -400}, {7, 1, -120, -300},
        {9, 2, -240, -280}, {10, 2, 200, -200}, {12, 3, -240, -300}, {13, 3, -240, -290},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.nStep);
        const BXPoint pos = b.slot(c.nSlot).m_Pos;
        const int nSlotX = pos.m_nX >= 2000 ? pos.m_nX - 2000 : pos.m_nX; // the step brings it back
        // Set before the step is entered, because the step has to bring the slot into sight from
        // whatever view it finds.
        b.form.m_ViewRect = BXRect(nSlotX + c.dx, pos.m_nY + c.dy, 480, 320);
        b.form.setTutorial(c.nStep);
        ASSERT_EQ(b.form.m_TutorialArrow.m_nY, pos.m_nY - 20);
        m_pGraphics->clearScreen(0, 0, 0);
        m_pGraphics->setViewRect(b.form.m_ViewRect);
        b.form.drawTutorialArrow(m_pGraphics.get());
        m_pGraphics->setViewRect(0, 0, 480, 320);
        b.form.drawTextBoxCenter(m_pGraphics.get(), b.form.m_nTutorialBoxPos, b.form.m_strTutorial.getText(),
                                 b.form.m_TutorialLines);
        capture();
        // Worked out after the step and the drawing, so that it follows the view as they left it
        // and not the one set above.
        const int sx = b.screenX(nSlotX), sy = b.screenY(pos.m_nY);
        bool bBoxOverSite = false;
        // The site covers x from sx - 23 to sx + 23 and y from sy - 66 to sy + 4, which is 47 x 71
        // pixels. One green pixel in it means that the box overlaps.
        for (int y = std::max(0, sy - 66); y < std::min(320, sy + 5); ++y)
            for (int x = std::max(0, sx - 23); x < std::min(480, sx + 24); ++x)
                bBoxOverSite = bBoxOverSite || is(x, y, GREEN);
        EXPECT_TRUE(sy + 5 <= 320 && sy - 66 >= 0) << "the site at " << sx << ", " << sy << " is off the screen";
        EXPECT_FALSE(bBoxOverSite) << "the box covers the site at " << sx << ", " << sy;
        EXPECT_TRUE(b.form.m_bTutorialArrowSeen) << "the arrow does not point down at the site";
        EXPECT_TRUE(redIn(sx - 30, sy - 160, sx + 30, sy - 40)) << "no arrow above the site";
    }
}
