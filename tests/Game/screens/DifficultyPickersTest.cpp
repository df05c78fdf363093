// The three difficulty pickers and the custom-game box on the real game, headless: their layouts,
// enabled buttons and padlocks per lock state, the tooltip lines against literal texts, the
// Ultimate rank labels and progress texts, a locked button that shows its tooltip but sends
// nothing, the values the buttons answer, the back button answering nothing, and the chosen city
// drawn 20 pixels higher when golden.
#include "CellPicture.h"
#include "GameHarness.h"
#include "ResultForm.h"

#include "BXFont.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUITiledImage.h"
#include "screens/DialogCustomGame.h"
#include "screens/DialogSelectDifficulty.h"
#include "screens/DialogSelectDifficultyLegend.h"
#include "screens/DialogSelectDifficultyUltimate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gametest::GameHarness;
using Lines = std::vector<std::string>;

namespace {

// Shared ground for the picker and custom-game tests. A ResultForm lies under the dialog and
// records the events it is sent, so a test reads a box's answer from m_pForm->m_Events. The usual
// order in a test is box(), then the box's own setMapType or setUnlock, then open(), and after
// that rectangles, touches and events.
class PickerTest : public gametest::GameHarnessTest {
protected:
    // Puts a new ResultForm on show before a box is opened, so its event list begins empty.
    void prepare() override
    {
        m_pHarness->initializeData();
        m_pForm = new gametest::ResultForm;
        m_pHarness->showForm(game().add(m_pForm));
    }
    // Fetches the form by index, shows it as the dialog and loads its resources. The cast is
    // unchecked, so Box must be the class registered under nIndex or one of its bases; the test of
    // the answers passes the base DialogDifficultyBox.
    template <typename Box>
    Box* box(int nIndex)
    {
        auto* pBox = static_cast<Box*>(game().getForm(nIndex));
        game().showDialog(pBox);
        pBox->loadResources();
        return pBox;
    }
    // Runs the game until the box has finished opening, because the panel moves while it opens and
    // the expected rectangles are those at rest. A failed ASSERT leaves this helper but not the
    // calling test, which carries on with its own checks.
    void open(DialogMenuBox* pBox)
    {
        ASSERT_TRUE(m_pHarness->runUntil([pBox] { return pBox->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    }
    // A press only: a held button shows its tooltip until the release.
    void pressOn(const BXUI* pWidget)
    {
        // Widgets are laid out on a 480 by 320 landscape screen, while mouseDown takes the touch
        // turned: first 319 - y, then x. The basic picker's fourth button, at (169, 236) and 148
        // by 33, has its centre at (243, 252), so the touch sent is (67, 243).
        const BXRect& r = pWidget->getRect();
        const int x = r.m_nX + r.m_nWidth / 2;
        const int y = r.m_nY + r.m_nHeight / 2;
        InterfaceCPP::mouseDown(319 - y, x);
    }
    void tapOn(const BXUI* pWidget)
    {
        // Unlike pressOn, this hands over plain landscape coordinates, because the harness's tap
        // takes x and y as the widgets use them.
        const BXRect& r = pWidget->getRect();
        m_pHarness->tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
    }
    // A widget's tooltip: its texts, and each line's font and colour checked on the way.
    Lines toolTip(const BXUI* pWidget)
    {
        // Fonts are compared by pointer below, so the check relies on getFont giving the same
        // object for the same name.
        BXFont* pTitle = game().getGraphics()->getFont("ErinGoBragh19");
        BXFont* pBody = game().getGraphics()->getFont("BookAntiqua19");
        Lines lines;
        for (int i = 0; i < pWidget->getToolTipCount(); i++) {
            const BXUIToolTipLine* pLine = pWidget->getToolTipLine(i);
            EXPECT_EQ(pLine->m_pFont, i == 0 ? pTitle : pBody) << pLine->m_sText.getText();
            EXPECT_EQ(pLine->m_nColour, 0x6496DCu);
            EXPECT_EQ(pLine->m_nMark, 0);
            lines.push_back(pLine->m_sText.getText());
        }
        return lines;
    }

    gametest::ResultForm* m_pForm = nullptr; // owned by the game
};

// Expected tooltips, title first. They are compared as whole vectors, so a missing, extra or
// reordered line fails as well as a changed word.
const Lines NOVICE = {"Novice", "Novice will introduce you to the game mechanics.", "Try Casual to test your strategy.",
                      "Achieving perfect score will earn you 3 stars."};
const Lines CASUAL = {"Casual", "Achieving perfect score will earn you 4 stars."};
const Lines MASTER_FREE = {"Master", "Achieving perfect score will earn you 5 stars."};
// The lock text takes two lines between the title and the reward, and the reward line stays.
// Heroic follows the same pattern with 4 stars in place of 2.
const Lines MASTER_LOCKED = {"Master", "[LOCKED] Complete the quest in the campaign mode",
                             "and win at least 2 stars to unlock.", "Achieving perfect score will earn you 5 stars."};
const Lines HEROIC_FREE = {"Heroic", "Achieving perfect score will earn you a golden star."};
const Lines HEROIC_LOCKED = {"Heroic", "[LOCKED] Complete the quest in the campaign mode",
                             "and win at least 4 stars to unlock.", "Achieving perfect score will earn you a golden star."};
// The locked text is wider than a tooltip's 400 pixels: the framework wraps it.
const Lines LEGEND_FREE = {"Legend", "Achieving perfect score will earn you double golden stars."};
// Here the reward line is left out while locked, unlike Master and Heroic, so the three lines are
// the title and one wrapped lock text.
const Lines LEGEND_LOCKED = {"Legend", "[LOCKED] Complete all quests in the campaign mode", "and win golden star to unlock."};

// Walks through the lock states in the order a player would open them: both locked, Master free,
// both free. The trace shows the two flags as digits, so "10" means Master free and Heroic locked.
TEST_F(PickerTest, TheBasicPickerLocksMasterAndHeroicWithPadlocksAndTooltips)
{
    struct Case {
        bool bMaster, bHeroic;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.bMaster) + std::to_string(c.bHeroic));
        // gtest has already run SetUp once before the test body; it is called again so that a case
        // does not go on with the box left open by the case before.
        SetUp();
        auto* pBox = box<DialogSelectDifficulty>(Game::DIALOG_SELECT_DIFFICULTY);
        pBox->setMapType(2, 3, c.bMaster, c.bHeroic);
        open(pBox);
        // The panel is centred: (480 - 236) / 2 = 122 and (320 - 266) / 2 = 27. The other expected
        // positions are written as offsets from these two numbers.
        EXPECT_EQ(pBox->getPanelX(), 122);
        EXPECT_EQ(pBox->getPanelY(), 27);
        EXPECT_EQ(pBox->getPanel()->getRect(), BXRect(122, 27, 236, 266));
        EXPECT_EQ(pBox->getBanner()->getRect(), BXRect(122 + 24, 27 - 11, 187, 47));
        EXPECT_EQ(pBox->getCityFrame()->getRect(), BXRect(122 + 87, 27 + 28, 69, 63));
        EXPECT_STREQ(pBox->getTitle(), "Marshwood");
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(pBox->getButton(i)->getRect(), BXRect(122 + 47, 27 + 95 + 38 * i, 148, 33)) << i;
        EXPECT_TRUE(pBox->getButton(0)->isEnabled());
        EXPECT_TRUE(pBox->getButton(1)->isEnabled());
        EXPECT_EQ(pBox->getButton(2)->isEnabled(), c.bMaster);
        EXPECT_EQ(pBox->getButton(3)->isEnabled(), c.bHeroic);
        EXPECT_EQ(pBox->getPadlockHomeX(), 122 + 172);
        // A padlock that isn't needed is parked at x 1000, beyond the 480-pixel screen, and keeps
        // its y and size. One in use stands at 122 + 172 = 294, five pixels above the top of its
        // button: Master's button is at 95 + 38 * 2 = 171 in the panel, its padlock at 166.
        EXPECT_EQ(pBox->getPadlock(0)->getRect(), BXRect(c.bMaster ? 1000 : 294, 27 + 166, 21, 32));
        EXPECT_EQ(pBox->getPadlock(1)->getRect(), BXRect(c.bHeroic ? 1000 : 294, 27 + 204, 21, 32));
        // This picker's Novice tooltip has one line more than in the Legend and Ultimate tests, so
        // the line is added to a copy and the shared constant stays as it is.
        Lines novice = NOVICE;
        novice.push_back("Beware: selling a guild will cost you score points!");
        EXPECT_EQ(toolTip(pBox->getButton(0)), novice);
        EXPECT_EQ(toolTip(pBox->getButton(1)), CASUAL);
        EXPECT_EQ(toolTip(pBox->getButton(2)), c.bMaster ? MASTER_FREE : MASTER_LOCKED);
        EXPECT_EQ(toolTip(pBox->getButton(3)), c.bHeroic ? HEROIC_FREE : HEROIC_LOCKED);
    }
}

// One flag drives the three locks together, so mixed lock states are not covered here. The fifth
// button makes the panel 304 high, which centres it at y (320 - 304) / 2 = 8.
TEST_F(PickerTest, TheLegendPickerAddsALockableLegendWithoutItsRewardWhileLocked)
{
    for (const bool bFree : {false, true}) {
        SCOPED_TRACE(bFree ? "free" : "locked");
        SetUp();
        auto* pBox = box<DialogSelectDifficultyLegend>(Game::DIALOG_SELECT_DIFFICULTY_LEGEND);
        pBox->setMapType(8, 6, bFree, bFree, bFree);
        open(pBox);
        EXPECT_EQ(pBox->getPanel()->getRect(), BXRect(122, 8, 236, 304));
        EXPECT_STREQ(pBox->getTitle(), "Siria");
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(pBox->getButton(i)->getRect(), BXRect(122 + 47, 8 + 95 + 38 * i, 148, 33)) << i;
        // Padlock i belongs to button 2 + i, since Novice and Casual have none.
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(pBox->getButton(2 + i)->isEnabled(), bFree);
            EXPECT_EQ(pBox->getPadlock(i)->getRect(), BXRect(bFree ? 1000 : 294, 8 + 166 + 38 * i, 21, 32)) << i;
        }
        EXPECT_EQ(toolTip(pBox->getButton(0)), NOVICE);
        EXPECT_EQ(toolTip(pBox->getButton(1)), CASUAL);
        EXPECT_EQ(toolTip(pBox->getButton(2)), bFree ? MASTER_FREE : MASTER_LOCKED);
        EXPECT_EQ(toolTip(pBox->getButton(3)), bFree ? HEROIC_FREE : HEROIC_LOCKED);
        EXPECT_EQ(toolTip(pBox->getButton(4)), bFree ? LEGEND_FREE : LEGEND_LOCKED);
    }
}

TEST_F(PickerTest, TheUltimatePickerOpensEverythingAndNamesTheRank)
{
    auto* pBox = box<DialogSelectDifficultyUltimate>(Game::DIALOG_SELECT_DIFFICULTY_ULTIMATE);
    // Must come before setMapType, which writes the rank's name on this button; afterwards the
    // label is "Mythic R20".
    EXPECT_STREQ(pBox->getButton(5)->getLabel(), "");
    pBox->setMapType(0, 19, 0, true);
    open(pBox);
    EXPECT_EQ(pBox->getPanel()->getRect(), BXRect(122, 8, 236, 304));
    EXPECT_EQ(pBox->getStarState(), 7);
    for (int i = 0; i < 6; i++) {
        // Six buttons stand 33 apart, exactly their height, so they touch. With the other pickers'
        // step of 38 the last would end at 95 + 38 * 5 + 33 = 318, below the 304-pixel panel; here
        // it ends at 90 + 33 * 6 = 288.
        EXPECT_EQ(pBox->getButton(i)->getRect(), BXRect(122 + 47, 8 + 90 + 33 * i, 148, 33)) << i;
        EXPECT_TRUE(pBox->getButton(i)->isEnabled());
        EXPECT_TRUE(pBox->getButton(i)->isVisible());
    }
    EXPECT_EQ(toolTip(pBox->getButton(0)), NOVICE);
    EXPECT_EQ(toolTip(pBox->getButton(1)), CASUAL);
    EXPECT_EQ(toolTip(pBox->getButton(2)), MASTER_FREE);
    EXPECT_EQ(toolTip(pBox->getButton(3)), HEROIC_FREE);
    EXPECT_EQ(toolTip(pBox->getButton(4)), LEGEND_FREE);
    EXPECT_STREQ(pBox->getButton(5)->getLabel(), "Mythic R20");
    EXPECT_EQ(toolTip(pBox->getButton(5)), (Lines{"Mythic R20", "Achieving perfect score will conclude Mythic."}));
}

// Needs no game, as formatRank is static and writes into the caller's buffers.
TEST(UltimateRank, LabelsAndProgressTextsByLevelAndLowestLevel)
{
    struct Case {
        int nLowest, nLevel;
        const char* pLabel;
        const char* pProgress;
    };
    // The lowest level picks the name, and the number counts from that name's first level: 23 - 20
    // + 1 = 4 gives "Immortal R4". The first rank shows no number. Level 19 is the twentieth and
    // last Mythic. Level 45 with lowest 20 lies past Immortal's twenty ranks, hence "R!" and
    // "[Completed]". Ultima counts from 60 even when the lowest level is 70, so 75 gives 75 - 60 +
    // 1 = 16, and it has no progress text.
    const Case cases[] = {
        {0, 0, "Mythic", "Achieving perfect score will unlock Mythic R2."},
        {0, 19, "Mythic R20", "Achieving perfect score will conclude Mythic."},
        {20, 23, "Immortal R4", "Achieving perfect score will unlock Immortal R5."},
        {20, 45, "Immortal R!", "[Completed]"},
        {40, 40, "Demigod", "Achieving perfect score will unlock Demigod R2."},
        {60, 60, "Ultima", ""},
        {70, 75, "Ultima R16", ""},
    };
    for (const Case& c : cases) {
        char szLabel[DialogSelectDifficultyUltimate::LABEL_SIZE];
        char szProgress[DialogSelectDifficultyUltimate::PROGRESS_SIZE];
        // The level goes first and the lowest level second, the reverse of the order in Case. Both
        // are plain ints, so the compiler would not notice a swap.
        DialogSelectDifficultyUltimate::formatRank(c.nLevel, c.nLowest, szLabel, szProgress);
        EXPECT_STREQ(szLabel, c.pLabel) << c.nLowest << " " << c.nLevel;
        EXPECT_STREQ(szProgress, c.pProgress) << c.nLowest << " " << c.nLevel;
    }
}

// The box is never run to its waiting step here: setMapType alone fills in the tooltip.
TEST_F(PickerTest, ARankWithoutProgressOrWithProgressOffHasOnlyItsLabel)
{
    auto* pBox = box<DialogSelectDifficultyUltimate>(Game::DIALOG_SELECT_DIFFICULTY_ULTIMATE);
    // Progress is switched on, but Ultima's progress text is empty, and an empty text must not add
    // a blank line.
    pBox->setMapType(3, 60, 60, true);
    EXPECT_EQ(toolTip(pBox->getButton(5)), (Lines{"Ultima"}));
    // A second call on the same box has to replace the tooltip, not add to it, or "Ultima" would
    // still be in the list.
    pBox->setMapType(3, 23, 20, false);
    EXPECT_EQ(toolTip(pBox->getButton(5)), (Lines{"Immortal R4"}));
}

// The pickers answer the data model's difficulty numbers (no picker offers 2); a locked button
// takes the focus, so its tooltip shows, and sends nothing; the back button sends nothing.
TEST_F(PickerTest, ButtonsAnswerTheirDifficultyAndLockedOnesAndBackSendNothing)
{
    struct Case {
        int nIndex;
        int nButton;
        int nValue; // -1: no event
    };
    // Since 2 is skipped, buttons 0 and 1 answer their own index and later ones their index plus
    // one: Master 3, Heroic 4, Legend 5, the rank button 6. A button of -1 stands for the back
    // button.
    const Case cases[] = {
        {Game::DIALOG_SELECT_DIFFICULTY, 0, 0},         {Game::DIALOG_SELECT_DIFFICULTY, 1, 1},
        {Game::DIALOG_SELECT_DIFFICULTY, 2, 3},         {Game::DIALOG_SELECT_DIFFICULTY, -1, -1},
        {Game::DIALOG_SELECT_DIFFICULTY_LEGEND, 3, 4},  {Game::DIALOG_SELECT_DIFFICULTY_LEGEND, 4, 5},
        {Game::DIALOG_SELECT_DIFFICULTY_ULTIMATE, 4, 5}, {Game::DIALOG_SELECT_DIFFICULTY_ULTIMATE, 5, 6},
        {Game::DIALOG_SELECT_DIFFICULTY_ULTIMATE, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("form " + std::to_string(c.nIndex) + " button " + std::to_string(c.nButton));
        // The event counts below are for a single case, so the recording form must not keep events
        // from the case before.
        SetUp();
        auto* pBox = box<DialogDifficultyBox>(c.nIndex);
        // setMapType takes different arguments in each picker, so the common base pointer is cast
        // back to the class that belongs to the index. The last branch takes whatever is left, so
        // a new picker in the table needs its own branch.
        if (c.nIndex == Game::DIALOG_SELECT_DIFFICULTY)
            static_cast<DialogSelectDifficulty*>(pBox)->setMapType(0, 2, true, false);
        else if (c.nIndex == Game::DIALOG_SELECT_DIFFICULTY_LEGEND)
            static_cast<DialogSelectDifficultyLegend*>(pBox)->setMapType(0, 6, true, true, true);
        else
            static_cast<DialogSelectDifficultyUltimate*>(pBox)->setMapType(0, 3, 0, false);
        open(pBox);
        if (c.nIndex == Game::DIALOG_SELECT_DIFFICULTY) {
            // Heroic is locked: the touch shows its tooltip and changes nothing else.
            pressOn(pBox->getButton(3));
            EXPECT_EQ(pBox->getFocus(), pBox->getButton(3));
            // Had this tap been answered, the box would leave STEP_WAITING, and an event sent for
            // it would also upset the count at the end of the case.
            tapOn(pBox->getButton(3));
            EXPECT_EQ(pBox->getStep(), DialogMenuBox::STEP_WAITING);
        }
        tapOn(c.nButton < 0 ? pBox->getBack() : pBox->getButton(c.nButton));
        EXPECT_EQ(pBox->getStep(), DialogMenuBox::STEP_PAUSING);
        // The back button and the choice buttons have different sounds. The state is read straight
        // after the tap, before more frames run.
        const int nSound = c.nButton < 0 ? 38 : 36;
        EXPECT_EQ(m_pHarness->zvon().getSound(nSound)->m_nState, ZvonSoundEngine::STATE_PLAYING);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return pBox->getStep() == DialogMenuBox::STEP_CLOSED; }, 30));
        // The events and the current dialog are read a few frames after the box reports that it is
        // closed, not at the moment of closing.
        m_pHarness->frames(3);
        EXPECT_EQ(game().getCurrentDialog(), nullptr);
        if (c.nValue < 0) {
            EXPECT_TRUE(m_pForm->m_Events.empty());
        } else {
            // ASSERT rather than EXPECT, because the lines below index the first event and an
            // empty vector would make that undefined.
            ASSERT_EQ(m_pForm->m_Events.size(), 1u);
            EXPECT_EQ(m_pForm->m_Events[0].nCode, Game::EVENT_DIALOG_RESULT);
            EXPECT_EQ(m_pForm->m_Events[0].nParam, c.nValue);
            EXPECT_EQ(m_pForm->m_Events[0].pFrom, pBox);
        }
    }
}

// The city drawn as the world map draws it: the marker's bottom edge at the frame's bottom - 10
// + 16, or 20 pixels higher for a golden city (marker cells in solid colours, read back).
TEST_F(PickerTest, TheCityStandsInItsFrameAndGoldenCitiesStand20PixelsHigher)
{
    using gametest::Colour;
    const Colour green{0, 255, 0}, white{255, 255, 255};
    // Replaces two marker cells with solid colours, so a pixel's colour tells which cell was
    // drawn. It is built on the current game, which is why the loop below closes its box and goes
    // on instead of calling SetUp again.
    gametest::CellPicture picture(game(), Game::IMAGE_GUI_MENU, {{167, green}, {173, white}});
    struct Case {
        int nIndex;
        int nState;
        Colour marker;
        int nBottom; // the marker's last row
    };
    // Panel top, frame offset and frame height: 27 + 28 + 63 = 118. The marker's last row is one
    // above its bottom edge, hence + 15 and not + 16: row 123 for state 5, and row 103 for the
    // golden state 7.
    const int nFrameBottom = 27 + 28 + 63;
    const Case cases[] = {{Game::DIALOG_SELECT_DIFFICULTY, 5, green, nFrameBottom - 10 + 15},
                          {Game::DIALOG_SELECT_DIFFICULTY, 7, white, nFrameBottom - 30 + 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.nState));
        auto* pBox = box<DialogSelectDifficulty>(c.nIndex);
        pBox->setMapType(1, c.nState, true, true);
        open(pBox);
        m_pHarness->frame();
        const platform::gl::Picture screen = m_pHarness->surface().readScreen();
        // The frame's middle column, 122 + 87 + 34 = 243. The marker is 40 by 40, so it spans
        // columns 223 to 262 and, for state 5, rows 84 to 123. Two opposite corners must have the
        // colour, and the rows just below and just above must not, which pins the height to the
        // pixel.
        const int x = 122 + 87 + 69 / 2;
        EXPECT_TRUE(gametest::pixelIs(screen, x - 20, c.nBottom, c.marker));
        EXPECT_TRUE(gametest::pixelIs(screen, x + 19, c.nBottom - 39, c.marker));
        EXPECT_FALSE(gametest::pixelIs(screen, x, c.nBottom + 1, c.marker));
        EXPECT_FALSE(gametest::pixelIs(screen, x, c.nBottom - 40, c.marker));
        tapOn(pBox->getBack());
        // The next pass shows the same dialog again, so this one has to be gone first.
        ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentDialog() == nullptr; }, 30));
    }
}

const char* const QUEST_LOCK = "[LOCKED] Complete a quest to unlock.";
const char* const GENERAL_LOCK = "[LOCKED] For General only.";

// Builds the expected tooltip: the label, then the lock line if there is one, then the body. A
// null pLock means the button is free. For example, button 2 with GENERAL_LOCK gives five lines:
// "Classic", the lock line and three body lines.
Lines customLines(int i, const char* pLock)
{
    static const Lines BODY[4] = {
        {"Play against randomly generated enemy waves.", "Use your hero and artifacts."},
        {"Survive as long as you can.", "Use your hero and artifacts."},
        {"Play the game as how it was designed.", "Use STANDARD hero.", "(Doesn't use your hero and artifacts)"},
        {"Play the game as how it was designed.", "Survive as long as you can.", "Use STANDARD hero.",
         "(Doesn't use your hero and artifacts)"},
    };
    static const char* const LABELS[4] = {"Freestyle (Random)", "Extended", "Classic", "Classic Extended"};
    Lines lines = {LABELS[i]};
    if (pLock != nullptr)
        lines.push_back(pLock);
    lines.insert(lines.end(), BODY[i].begin(), BODY[i].end());
    return lines;
}

// The two Classic buttons lock together; the lock line says why: no quest won, or (for the
// Classic pair with stars won) a hero other than the General is active.
TEST_F(PickerTest, TheCustomGameBoxLocksItsButtonsWithPadlocksAndSaysWhy)
{
    struct Case {
        const char* pName;
        bool bFreestyle, bExtended, bClassic;
        int nHero;
        const char* pClassicLock;
    };
    // Hero 0 is the General. With nothing won and hero 3 active, the Classic pair is expected to
    // name the General while the first two buttons still ask for a quest, so the hero decides the
    // Classic line.
    const Case cases[] = {
        {"nothing won", false, false, false, 0, QUEST_LOCK},
        {"won, another hero", true, true, false, 2, GENERAL_LOCK},
        {"won, the general", true, true, true, 0, nullptr},
        {"nothing won, another hero", false, false, false, 3, GENERAL_LOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        SetUp();
        // setUnlock is told the three locks but not the hero, so the active hero has to be in the
        // profile before the box works out its lock lines.
        m_pHarness->data().m_Profile.m_nActiveHero = c.nHero;
        auto* pBox = box<DialogCustomGame>(Game::DIALOG_CUSTOM_GAME);
        pBox->setUnlock(c.bFreestyle, c.bExtended, c.bClassic);
        open(pBox);
        // The opening's last step: 320 - 160 - 203 / 2.
        EXPECT_EQ(pBox->getPanel()->getRect(), BXRect(63, 59, 353, 203));
        // Three flags spread over four buttons, because the Classic pair shares one.
        const bool free[4] = {c.bFreestyle, c.bExtended, c.bClassic, c.bClassic};
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE("button " + std::to_string(i));
            // Buttons and padlocks are measured from y 58, which is (320 - 203) / 2 rounded down,
            // while the panel itself comes to rest at 59. The two bases differ by a pixel and
            // cannot be merged.
            EXPECT_EQ(pBox->getButton(i)->getRect(), BXRect(63 + 54, 58 + 35 + 38 * i, 248, 30));
            EXPECT_EQ(pBox->getButton(i)->isEnabled(), free[i]);
            EXPECT_EQ(pBox->getPadlock(i)->getRect(), BXRect(free[i] ? 1000 : 63 + 279, 58 + 30 + 38 * i, 21, 32));
            // The Classic reason applies from button 2 on; a locked Freestyle or Extended button
            // can only show the quest line.
            const char* pLock = free[i] ? nullptr : i >= 2 ? c.pClassicLock : QUEST_LOCK;
            EXPECT_EQ(toolTip(pBox->getButton(i)), customLines(i, pLock));
        }
        EXPECT_STREQ(pBox->getTitle(), "Custom Game");
    }
}

TEST_F(PickerTest, TheCustomGameBoxAnswersItsChoiceAndBackSendsNothing)
{
    for (const int nButton : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE("button " + std::to_string(nButton));
        SetUp();
        auto* pBox = box<DialogCustomGame>(Game::DIALOG_CUSTOM_GAME);
        // The Classic pair starts locked just for the pass that tests button 2, so that pass
        // covers both the refusal and the answer.
        pBox->setUnlock(true, true, nButton != 2);
        open(pBox);
        if (nButton == 2) {
            // Locked: only the tooltip.
            pressOn(pBox->getButton(2));
            EXPECT_EQ(pBox->getFocus(), pBox->getButton(2));
            tapOn(pBox->getButton(2));
            EXPECT_EQ(pBox->getStep(), DialogMenuBox::STEP_WAITING);
            // Unlocks the button while the box is open, so the tap below on the same button must
            // now be answered with 2.
            pBox->setUnlock(true, true, true);
        }
        tapOn(nButton < 0 ? pBox->getBack() : pBox->getButton(nButton));
        ASSERT_TRUE(m_pHarness->runUntil([&] { return pBox->getStep() == DialogMenuBox::STEP_CLOSED; }, 30));
        m_pHarness->frames(2);
        if (nButton < 0) {
            EXPECT_TRUE(m_pForm->m_Events.empty());
        } else {
            ASSERT_EQ(m_pForm->m_Events.size(), 1u);
            // This box answers with the plain button index, 0 to 3, without the gap in the
            // pickers' numbers.
            EXPECT_EQ(m_pForm->m_Events[0].nParam, nButton);
        }
    }
}

} // namespace
