// FormGame's tutorial: the steps of the first map's guided battle and the two one-line hints of
// maps 1 and 2, their texts, arrows and holds, the checks that advance them, the text box and the
// bouncing arrow.
#include "screens/FormGame.h"

#include <algorithm>

#include "BXApp.h"
#include "BXFont.h"
#include "BXGraphics.h"
#include "BXImage.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataHero.h"
#include "model/DataProfile.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/Res.h"
#include "screens/BattleApp.h"

namespace {

constexpr int OUT_OF_MAP = 2000;       // map pixels a hidden slot is moved to the right
constexpr int BOX_TOP = 0;
constexpr int BOX_CENTRE = 1;
constexpr int BOX_BOTTOM = 8;
constexpr int BOX_WRAP = 384;          // screen pixels of text per line
constexpr int RES_ARROW = 107;
// The arrow points down at its target while the target lies this far inside the view (map pixels).
constexpr int ARROW_MARGIN_X = 100;
constexpr int ARROW_MARGIN_TOP = 120;
constexpr int ARROW_MARGIN_BOTTOM = 50;
constexpr int SLOT_TO_TARGET = 20; // map pixels from a slot up to the point its arrow aims at
constexpr int SITE_FOOT = 5;       // map pixels a building site reaches below its slot
constexpr int BOX_CLEARANCE = 8;   // screen pixels kept between a pointed-at site and the box
constexpr int TUTORIAL_SCREEN_H = 320;
constexpr int STEP_NORMALIZED_5 = 1365; // normalized turns
constexpr int STEP_NORMALIZED_8 = 2750;
constexpr int STEP_NORMALIZED_11 = 4159;

const char* const TEXT_CLOSING =
    "Excellent! Let's spend more gold to upgrade the archer one more time.|"
    "This concludes the tutorial. The game features  8  types of soldiers. Understanding each soldier's unique "
    "abilities is the key to master the game. Good luck!|"
    "For more hints, open How to Play from the main menu.";

// The slot a step points at or waits on, -1 for none.
int namedSlot(int nStep)
{
    switch (nStep) {
    case 2: return 3;
    case 6: return 2;
    case 7: return 1;
    case 9:
    case 10: return 2;
    case 12:
    case 13: return 3;
    default: return -1;
    }
}

bool movedByTutorial(const DataTower& slot)
{
    return slot.m_nType == DataTowerType::EMPTY || slot.m_nType >= DataTowerType::HERO_COUNT;
}

} // namespace

void FormGame::enableTutorial()
{
    m_bTutorial = true;
    DataGame& g = game();
    for (int i = 0; i < g.m_Towers.size(); ++i) {
        DataTower* pSlot = g.getTower(i);
        if (i != 3 && movedByTutorial(*pSlot))
            pSlot->m_Pos.m_nX += OUT_OF_MAP;
    }
}

void FormGame::startTutorial()
{
    if (m_bTutorial) {
        setTutorial(1);
        return;
    }
    const Data& d = data();
    if (d.m_nGameMode != Data::GAME_MODE_CAMPAIGN || d.m_nDifficulty > Data::DIFFICULTY_VETERAN)
        return;
    if (d.m_nMap != 1 && d.m_nMap != 2)
        return;
    for (const DataHero& hero : d.m_Profile.m_Heroes)
        if (hero.m_nStars[d.m_nMap] > 0)
            return;
    setTutorial(d.m_nMap == 1 ? 15 : 16);
}

void FormGame::setTutorial(int nStep)
{
    m_nTutorialStep = nStep;
    m_TutorialArrow.set(-1, -1);
    m_bTutorialArrowSeen = false;
    if (m_pFont != nullptr)
        m_pFont->freeSplitText(m_TutorialLines);
    DataGame& g = game();
    const int nSlot = namedSlot(nStep);
    if (nSlot >= g.m_Towers.size()) {
        // A map without the slot the step needs: the step could never end, so it is passed over.
        setTutorial(nStep + 1);
        return;
    }
    auto arrowAtSlot = [&](int k) {
        const BXPoint& p = g.getTower(k)->m_Pos;
        m_TutorialArrow.set(p.m_nX, p.m_nY - SLOT_TO_TARGET);
    };
    auto moveBack = [&](int k) {
        DataTower* pSlot = g.getTower(k);
        if (pSlot->m_Pos.m_nX >= OUT_OF_MAP)
            pSlot->m_Pos.m_nX -= OUT_OF_MAP;
    };
    switch (nStep) {
    case 1:
        m_strTutorial.set("Welcome to Ravelmoor!|Let's explore the playing field... drag the screen to scroll the view "
                          "to the direction the animating arrow is pointing.");
        m_nTutorialBoxPos = BOX_CENTRE;
        m_TutorialArrow.set(440, 650);
        m_bTutorialHold = true;
        break;
    case 2:
        m_strTutorial.set("Good! This is how you move about the playing field. You can also pinch the screen to zoom.|"
                          "Let's build an archer guild. Touch the flag, select the arrow button and touch the build "
                          "button on the flag to confirm. This spot is good for archers because its radius covers "
                          "much of the enemies path.");
        m_nTutorialBoxPos = BOX_BOTTOM;
        m_TutorialArrow.set(440, 650);
        break;
    case 3:
        m_strTutorial.set("Perfect! Building an archer guild costs 20 gold. The guild will now recruit an archer. Watch "
                          "as the archer attacks incoming enemies.");
        m_nTutorialBoxPos = BOX_CENTRE;
        m_TutorialArrow.set(0, 900);
        m_bTutorialHold = false;
        break;
    case 4:
        m_strTutorial.set("The objective of the game is to defeat the enemies before they reach their destination (at "
                          "the top). By defeating enemies, you will get more gold, which you can use to build more "
                          "soldiers.");
        m_nTutorialBoxPos = BOX_CENTRE;
        break;
    case 5:
    case 8:
    case 11:
        m_strTutorial.set("");
        if (nStep != 5)
            m_bTutorialHold = false;
        break;
    case 6:
        m_strTutorial.set("Watch out! An orc brute is about to attack!|Orc brutes have high armor rating, which make "
                          "them immune to arrow attack. Let's build a warrior guild on the indicated spot to stop "
                          "them. Touch the flag, select the sword button and touch the build button to confirm.");
        m_nTutorialBoxPos = BOX_BOTTOM;
        moveBack(2);
        arrowAtSlot(2);
        m_bTutorialHold = true;
        break;
    case 7:
        m_strTutorial.set("Excellent! Building a warrior guild also costs 20 gold.|Let's build another warrior guild "
                          "on the left. It's a good strategy to build warrior guilds close to each other so the "
                          "warriors can attack in groups. Warriors are also good to slow down enemy movement.");
        m_nTutorialBoxPos = BOX_BOTTOM;
        moveBack(1);
        arrowAtSlot(1);
        m_bTutorialHold = true;
        break;
    case 9:
        m_strTutorial.set("Two orc brutes are attacking! Your warriors won't be strong enough to defeat them. It's a "
                          "good time to upgrade your warriors. Touch the warrior guild as indicated by the arrow, "
                          "select the sword button and touch the upgrade button to confirm. The first upgrade costs "
                          "10 gold.");
        m_nTutorialBoxPos = BOX_BOTTOM;
        arrowAtSlot(2);
        m_bTutorialHold = true;
        break;
    case 10:
        m_strTutorial.set("Good! We still have enough gold to upgrade the warrior to level 3. Let's upgrade your warrior "
                          "one more time. Upgrading your warrior to level 3 will train an extra warrior.");
        m_nTutorialBoxPos = BOX_BOTTOM;
        arrowAtSlot(2);
        m_bTutorialHold = true;
        break;
    case 12:
        m_strTutorial.set("Goblins are coming! Goblins move very fast. Your warriors won't be able to block them and "
                          "their attacks may miss. You have to depend on your archer. Let's upgrade your archer. "
                          "Touch the archer guild, select the arrow button and touch the upgrade button to confirm.");
        m_nTutorialBoxPos = BOX_BOTTOM;
        arrowAtSlot(3);
        m_bTutorialHold = true;
        break;
    case 13:
        m_strTutorial.set(TEXT_CLOSING);
        m_nTutorialBoxPos = BOX_BOTTOM;
        arrowAtSlot(3);
        m_bTutorialHold = true;
        break;
    case 14:
        m_bTutorialHold = false;
        for (int i = 0; i < g.m_Towers.size(); ++i)
            if (i != 1 && i != 2 && i != 3 && movedByTutorial(*g.getTower(i)))
                moveBack(i);
        m_nTutorialStep = 0;
        break;
    case 15:
    case 16:
        m_strTutorial.set(nStep == 15 ? "Berserker is available as an upgrade option for warrior lv. 5"
                                      : "Ranger is available as an upgrade option for archer lv. 5");
        m_nTutorialBoxPos = BOX_BOTTOM;
        m_bTutorialHold = false;
        break;
    case 17:
        m_bTutorialHold = false;
        m_nTutorialStep = 0;
        break;
    default:
        break;
    }
    frameTutorialTarget();
}

// A step whose box stands at the bottom of the screen points at a slot the player is to touch;
// where the view shows that slot behind the box, or not at all, the box would hide the flag the
// text speaks of and the arrow would point into the box. The view then moves so that the slot's
// site stands just above the box with the arrow over it (or, for a box too tall for both, so
// that the arrow still points down at it).
void FormGame::frameTutorialTarget()
{
    BXRect& v = m_ViewRect;
    if (m_nTutorialBoxPos != BOX_BOTTOM || m_TutorialArrow.m_nX == -1 || m_strTutorial.isEmpty() ||
        m_pFont == nullptr || v.m_nWidth <= 0 || v.m_nHeight <= 0)
        return;
    const int tx = m_TutorialArrow.m_nX;
    const int ty = m_TutorialArrow.m_nY;
    const int nFoot = ty + SLOT_TO_TARGET + SITE_FOOT;
    const BXRect box = textBoxCenterRect(m_nTutorialBoxPos, m_strTutorial.getText(), m_TutorialLines);
    const int nAboveBox = (box.m_nY - BOX_CLEARANCE) * v.m_nHeight / TUTORIAL_SCREEN_H; // map pixels
    const bool bClearX = v.m_nX + ARROW_MARGIN_X <= tx && tx <= v.m_nX + v.m_nWidth - ARROW_MARGIN_X;
    const bool bClearY = v.m_nY + ARROW_MARGIN_TOP <= ty && nFoot <= v.m_nY + nAboveBox;
    if (bClearX && bClearY)
        return;
    if (!bClearX)
        v.m_nX = tx - v.m_nWidth / 2;
    if (!bClearY)
        v.m_nY = std::min(nFoot - nAboveBox, ty - ARROW_MARGIN_TOP);
    clampView();
}

void FormGame::checkTutorial()
{
    if (m_nTutorialStep == 0)
        return;
    const DataGame& g = game();
    auto slotIs = [&g](int k, int nType) { return k < g.m_Towers.size() && g.getTower(k)->m_nType == nType; };
    auto slotAt = [&g](int k, int nLevel) { return k < g.m_Towers.size() && g.getTower(k)->m_nLevel >= nLevel; };
    const int t = g.m_nTurnCounter;
    // Steps waiting on a turn advance at the first turn at or past it: one update step may run
    // many ticks (idle skip, quick ticks, extra ticks) and pass over an exact turn.
    const int nNormalized = g.getNormalizedTurnCounter();
    bool bNext = false;
    switch (m_nTutorialStep) {
    case 1: bNext = m_bTutorialArrowSeen; break;
    case 2: bNext = slotIs(3, DataTowerType::ARCHER); break;
    case 3: bNext = t > 299; break;
    case 4: bNext = t > 599; break;
    case 5: bNext = nNormalized >= STEP_NORMALIZED_5; break;
    case 6: bNext = slotIs(2, DataTowerType::WARRIOR); break;
    case 7: bNext = slotIs(1, DataTowerType::WARRIOR); break;
    case 8: bNext = nNormalized >= STEP_NORMALIZED_8; break;
    case 9: bNext = slotAt(2, 1); break;
    case 10: bNext = slotAt(2, 2); break;
    case 11: bNext = nNormalized > STEP_NORMALIZED_11; break;
    case 12: bNext = slotAt(3, 1); break;
    case 13: bNext = slotAt(3, 2); break;
    case 15:
    case 16: bNext = t > 199; break;
    default: break;
    }
    if (!bNext)
        return;
    if (m_nTutorialStep == 15 || m_nTutorialStep == 16)
        setTutorial(17);
    else
        setTutorial(m_nTutorialStep + 1);
}

BXRect FormGame::textBoxCenterRect(int nPosition, const char* pText, BXVector& lines)
{
    if (m_pFont == nullptr)
        return BXRect(40, 0, 400, 0);
    if (lines.size() == 0)
        m_pFont->splitText(pText, lines, BOX_WRAP);
    const int nRows = (lines.size() * m_pFont->getLineHeight() + 27) / 15;
    const int h = nRows * 15;
    const int y = nPosition == BOX_BOTTOM ? 315 - h : nPosition == BOX_TOP ? 60 : (TUTORIAL_SCREEN_H - h) / 2;
    return BXRect(40, y, 400, h);
}

void FormGame::drawTextBoxCenter(BXGraphics* g, int nPosition, const char* pText, BXVector& lines)
{
    if (m_pFont == nullptr)
        return;
    const BXRect box = textBoxCenterRect(nPosition, pText, lines);
    drawTextBox(g, box.m_nX, box.m_nY, box.m_nWidth, box.m_nHeight, nullptr, 0, -1, -1);
    const int lh = m_pFont->getLineHeight();
    for (int i = 0; i < lines.size(); ++i)
        g->drawText(box.m_nX + 8, box.m_nY + 8 + i * lh, lines.at<char>(i), 0, m_pFont, BXGraphics::ALIGN_LEFT);
}

void FormGame::drawTutorialArrow(BXGraphics* g)
{
    if (m_nTutorialStep == 0 || m_TutorialArrow.m_nX == -1 || m_pGuiImage == nullptr)
        return;
    const BXRect& r = getRes().getRect(RES_ARROW);
    int b = static_cast<int>((m_pApp->getTime() / 32) % 64);
    if (b > 31)
        b = 63 - b;
    const int tx = m_TutorialArrow.m_nX;
    const int ty = m_TutorialArrow.m_nY;
    const BXRect& v = m_ViewRect;
    if (v.m_nX + ARROW_MARGIN_X <= tx && tx <= v.m_nX + v.m_nWidth - ARROW_MARGIN_X && v.m_nY + ARROW_MARGIN_TOP <= ty &&
        ty <= v.m_nY + v.m_nHeight - ARROW_MARGIN_BOTTOM) {
        g->drawImageCenter(m_pGuiImage, tx - 24, ty - 35, r.m_nWidth, r.m_nHeight, r.m_nX, r.m_nY, r.m_nWidth,
                           r.m_nHeight, -b, 0, 90);
        m_bTutorialArrowSeen = true;
        return;
    }
    int x = tx;
    if (tx < v.m_nX + 40)
        x = v.m_nX + 40;
    else if (tx >= v.m_nX + v.m_nWidth - 40)
        x = v.m_nX + v.m_nWidth - 40;
    int y = ty;
    if (ty < v.m_nY + 40)
        y = v.m_nY + 40;
    else if (ty >= v.m_nY + v.m_nHeight - 40)
        y = v.m_nY + v.m_nHeight - 40;
    const BXApp* pApp = BXApp::getInstance();
    const int nDirection =
        pApp != nullptr
            ? pApp->getMath().calcAngle(tx - v.m_nX - v.m_nWidth / 2, ty - v.m_nY - v.m_nHeight / 2)
            : 90;
    int nAngle = 180 - nDirection;
    if (nAngle < 0)
        nAngle += 360;
    g->drawImageCenter(m_pGuiImage, x, y, r.m_nWidth, r.m_nHeight, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight, 2 - b,
                       24, nAngle);
}
