// DialogDifficultyBox: the pickers' frame, padlocks, values, tooltips and city.
#include "screens/DialogDifficultyBox.h"

#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "Game.h"
#include "model/DataType.h"
#include "model/Res.h"
#include "screens/FormWorldMap.h"

namespace {

// Turns a few sizes into a DialogMenuBox layout and adds the city frame and padlocks to the
// widgets the base builds. The base then runs the animation and the answer, for which resultOf
// turns a button's position into a difficulty number. Locks have to be set before tooltips,
// because a lockable tooltip reads the enabled state that setLock leaves.
constexpr int RES_BANNER = 133;
constexpr int RES_BUTTON = 140;
constexpr int RES_BUTTON_PRESSED = 141;
constexpr int RES_CITY_FRAME = 149;
constexpr int RES_PADLOCK = 388;
constexpr int BUTTON_X = 47;
constexpr int CITY_FRAME_X = 87;
constexpr int CITY_FRAME_Y = 28;
constexpr int PADLOCK_X = 172;
// Indexed by button position. The numbers skip 2, so a position is not a difficulty: button 2
// answers 3 and button 5 answers 6.
constexpr int VALUES[DialogMenuBox::MAX_BUTTONS] = {DialogDifficultyBox::NOVICE, DialogDifficultyBox::CASUAL,
                                                    DialogDifficultyBox::MASTER, DialogDifficultyBox::HEROIC,
                                                    DialogDifficultyBox::LEGEND, DialogDifficultyBox::ULTIMATE};
constexpr const char* DIFFICULTY_LABELS[DialogMenuBox::MAX_BUTTONS] = {"Novice", "Casual", "Master", "Heroic", "Legend", ""};

// nButtons may be at most MAX_BUTTONS, the size of nButtonTop. A first top of 50 and a step of 30
// put button 2 at 110.
DialogMenuBox::Layout layout(int nPanelHeight, int nButtons, int nFirstButtonTop, int nButtonStep)
{
    DialogMenuBox::Layout l = {0, 0, nButtons, {}, true, false};
    for (int i = 0; i < nButtons; i++)
        l.nButtonTop[i] = nFirstButtonTop + i * nButtonStep;
    l.nPanelHeight = nPanelHeight;
    l.nPanelWidth = DialogDifficultyBox::PANEL_W;
    l.bReportBack = false;
    l.nBannerRes = RES_BANNER;
    l.nButtonRes = RES_BUTTON;
    l.nButtonPressedRes = RES_BUTTON_PRESSED;
    l.nButtonX = BUTTON_X;
    return l;
}

} // namespace

DialogDifficultyBox::DialogDifficultyBox(const BXRect& rect, int nPanelHeight, int nButtons, int nFirstButtonTop,
                                         int nButtonStep, int nPadlocks)
    : DialogMenuBox(rect, layout(nPanelHeight, nButtons, nFirstButtonTop, nButtonStep)), m_nPadlockCount(nPadlocks)
{
}

void DialogDifficultyBox::onInit()
{
    DialogMenuBox::onInit();
    Game* pGame = Game::getInstance();
    const Res& res = *pGame->m_pRes;
    m_pBodyFont = pGame->getFont("BookAntiqua19");
    m_pCityFrame = new BXUIImage(this, m_nX0 + CITY_FRAME_X, m_nY0 + CITY_FRAME_Y, pGame->m_pImages[Game::IMAGE_GUI_MENU],
                                 &res.getRect(RES_CITY_FRAME));
    for (int i = 0; i < m_Layout.nButtons; i++)
        setButton(i, DIFFICULTY_LABELS[i]);
    m_nPadlockHomeX = m_nX0 + PADLOCK_X;
    // Padlock i belongs to button 2 + i, so m_nPadlockCount may exceed neither MAX_PADLOCKS nor
    // the button count less two.
    for (int i = 0; i < m_nPadlockCount; i++)
        m_pPadlocks[i] = new BXUIImage(this, m_nPadlockHomeX, m_nY0 + m_Layout.nButtonTop[2 + i] - 5,
                                       pGame->m_pImages[Game::IMAGE_EXTRA], &res.getRect(RES_PADLOCK));
}

int DialogDifficultyBox::resultOf(int i) const
{
    return VALUES[i];
}

// A map outside 0 to MAP_COUNT - 1 becomes map 0, which keeps the m_MapTypes lookup in bounds;
// without loaded data the title is empty.
void DialogDifficultyBox::setMap(int nMap, int nStarState)
{
    m_nMap = nMap >= 0 && nMap < DataType::MAP_COUNT ? nMap : 0;
    m_nStarState = nStarState;
    const DataType* pTypes = Game::getInstance()->m_pDataType;
    setTitle(pTypes != nullptr ? pTypes->m_MapTypes[m_nMap].m_strName.getText() : "");
}

// A free padlock is moved away, not hidden, because the base makes every widget visible when its
// opening ends and would bring a hidden one back. The two indices differ by two: "Heroic" is
// button 3 with padlock 1.
void DialogDifficultyBox::setLock(int nButton, int nPadlock, bool bUnlocked)
{
    m_pButtons[nButton]->setEnable(bUnlocked);
    BXUIImage* pPadlock = m_pPadlocks[nPadlock];
    const BXRect& r = pPadlock->getRect();
    pPadlock->setRect(BXRect(bUnlocked ? PADLOCK_OFF_X : m_nPadlockHomeX, r.m_nY, r.m_nWidth, r.m_nHeight));
}

// Clearing first keeps lines from piling up when the tooltip is rebuilt. The heading is the
// button's current label, so set the label before calling this.
void DialogDifficultyBox::setToolTip(int nButton, std::initializer_list<const char*> lines)
{
    BXUIButton* pButton = m_pButtons[nButton];
    pButton->clearToolTip();
    pButton->addToolTip(pButton->getLabel(), TOOLTIP_COLOUR, m_pFont, 0);
    for (const char* pLine : lines) {
        if (pLine == nullptr)
            break;
        pButton->addToolTip(pLine, TOOLTIP_COLOUR, m_pBodyFont, 0);
    }
}

// Takes the lock from the button's enabled state, so setLock must run first. Buttons with other
// difficulty values keep the tooltip they have.
void DialogDifficultyBox::setLockableToolTip(int nButton)
{
    const bool bLocked = !m_pButtons[nButton]->isEnabled();
    switch (resultOf(nButton)) {
    case MASTER:
        if (bLocked)
            setToolTip(nButton, {"[LOCKED] Complete the quest in the campaign mode", "and win at least 2 stars to unlock.",
                                 "Achieving perfect score will earn you 5 stars."});
        else
            setToolTip(nButton, {"Achieving perfect score will earn you 5 stars."});
        break;
    case HEROIC:
        if (bLocked)
            setToolTip(nButton, {"[LOCKED] Complete the quest in the campaign mode", "and win at least 4 stars to unlock.",
                                 "Achieving perfect score will earn you a golden star."});
        else
            setToolTip(nButton, {"Achieving perfect score will earn you a golden star."});
        break;
    case LEGEND:
        // While locked the reward line is left out.
        if (bLocked)
            setToolTip(nButton, {"[LOCKED] Complete all quests in the campaign mode", "and win golden star to unlock."});
        else
            setToolTip(nButton, {"Achieving perfect score will earn you double golden stars."});
        break;
    default:
        break;
    }
}

// Relative to the dialog; the caller adds the dialog's own offset. A frame at 100, 60 that is 60
// wide and 80 high gives 130, 130, or 130, 110 for star states 6 and 7.
void DialogDifficultyBox::getCityPos(int& x, int& y) const
{
    const BXRect& frame = m_pCityFrame->getRect();
    x = frame.m_nX + frame.m_nWidth / 2;
    // The golden cities are taller.
    y = frame.m_nY + frame.m_nHeight - (m_nStarState > 5 ? 30 : 10);
}

// The city is limited to the waiting step because the frame it stands in is hidden during both
// animations.
void DialogDifficultyBox::onDrawOnTop(BXGraphics* pGraphics, int x, int y)
{
    if (m_nStep == STEP_WAITING && pGraphics != nullptr) {
        int nCityX = 0;
        int nCityY = 0;
        getCityPos(nCityX, nCityY);
        static_cast<FormWorldMap*>(Game::getInstance()->getForm(Game::FORM_WORLD_MAP))
            ->drawCity(pGraphics, x + nCityX, y + nCityY, m_nStarState);
    }
    DialogMenuBox::onDrawOnTop(pGraphics, x, y);
}
