// DialogGameOptions: the battle's three switches and three buttons on the boxes' animation.
#include "screens/DialogGameOptions.h"

#include "BXUIButton.h"
#include "BXUIImage.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"

namespace {

// Sprite entries of the battle's interface image.
constexpr int RES_PANEL = 60;   // 353 x 216, the labels drawn in
constexpr int RES_OPTIONS_BUTTON = 61;  // 248 x 30
constexpr int RES_OPTIONS_BUTTON_PRESSED = 62;
constexpr int RES_OPTIONS_BACK = 64;
constexpr int RES_CHECK = 65;   // 18 x 21
constexpr int RES_OPTIONS_TOUCH = 66;   // 48 x 51
constexpr int CHECK_X[DialogGameOptions::ROW_COUNT] = {85, 192, 299}; // from x0
constexpr int CHECK_Y = 53;                                           // from y0
// Centres the 48 x 51 touch area on the 18 x 21 mark: (48 - 18) / 2 and (51 - 21) / 2 are both 15.
constexpr int TOUCH_INSET = 15;  // the touch area reaches this far left of and above its mark
constexpr int BATTLE_MUSIC = 3;

// Sprite numbers left at their defaults would be looked up in the menu image's terms, so the
// button, panel and back entries are replaced together with bInGameImage.
DialogMenuBox::Layout gameOptionsLayout()
{
    DialogMenuBox::Layout l = {0, 0, 3, {88, 123, 158, 0}, true, false};
    l.nPanelHeight = 216;
    l.bReportBack = false;
    l.nButtonRes = RES_OPTIONS_BUTTON;
    l.nButtonPressedRes = RES_OPTIONS_BUTTON_PRESSED;
    l.bInGameImage = true;
    l.nPanelRes = RES_PANEL;
    l.nBackRes = RES_OPTIONS_BACK;
    l.bBanner = false;
    return l;
}

} // namespace

DialogGameOptions::DialogGameOptions(const BXRect& rect) : DialogSwitchBox(rect, gameOptionsLayout())
{
}

void DialogGameOptions::onInit()
{
    // Has to come first: it makes the answer buttons, and setButton drops a label whose button
    // does not exist yet.
    DialogMenuBox::onInit();
    Game* pGame = Game::getInstance();
    const Res& res = *pGame->m_pRes;
    BXImage* pGui = pGame->m_pImages[Game::IMAGE_INGAME_GUI];
    const BXRect& check = res.getRect(RES_CHECK);
    const BXRect& touch = res.getRect(RES_OPTIONS_TOUCH);
    // The touch areas first, so that the marks are drawn over whatever their picture shows.
    BXUIButton* pTouches[ROW_COUNT];
    for (int i = 0; i < ROW_COUNT; i++)
        pTouches[i] = new BXUIButton(this, m_nX0 + CHECK_X[i] - TOUCH_INSET, m_nY0 + CHECK_Y - TOUCH_INSET,
                                     touch.m_nWidth, touch.m_nHeight, pGui, &touch, 0);
    // A touch area is not an answer button. If its click were not taken by onWaitingClick, onEvent
    // would fall back to answer 0, which is RESULT_MUSIC_PICKER.
    for (int i = 0; i < ROW_COUNT; i++)
        setRow(i, new BXUIImage(this, m_nX0 + CHECK_X[i], m_nY0 + CHECK_Y, check.m_nWidth, check.m_nHeight, pGui, &check),
               pTouches[i]);
    // The results double as button positions, because resultOf is left returning the index;
    // reordering the buttons changes the answers.
    setButton(RESULT_MUSIC_PICKER, "iPod Music (OS 3.0)");
    setButton(RESULT_MAIN_MENU, "Return to Main Menu");
    setButton(RESULT_ABANDON, "Abandon Quest");
}

// Does nothing until the data is loaded and the marks exist. Testing the first mark is enough, as
// onInit makes them together.
void DialogGameOptions::adjustUIs()
{
    const Data* pData = Game::getInstance()->m_pData;
    if (pData == nullptr || m_pChecks[0] == nullptr)
        return;
    for (int i = 0; i < ROW_COUNT; i++)
        m_pChecks[i]->setVisible(pData->m_Profile.m_nOptions[ROW_OPTIONS[i]] != 0);
}

// The base has just made every widget visible, including the marks of options that are off, so the
// marks must be set again here.
void DialogGameOptions::onOpened()
{
    adjustUIs();
}

// Needs loaded data and a row from 0 to 2. Any nonzero value counts as on and becomes 0. The
// profile is written before the sound calls, so they run with the new setting. Switching voice or
// sound off plays nothing.
bool DialogGameOptions::toggle(int nRow)
{
    Game* pGame = Game::getInstance();
    Data* pData = pGame->m_pData;
    const int nOption = ROW_OPTIONS[nRow];
    int& nValue = pData->m_Profile.m_nOptions[nOption];
    const bool bTurningOn = nValue == 0;
    nValue = bTurningOn ? DataProfile::OPTION_ON : 0;
    switch (nOption) {
    case DataProfile::OPT_MUSIC:
        if (bTurningOn)
            pGame->playNewMusic(BATTLE_MUSIC);
        else
            pGame->stopMusic(false);
        break;
    case DataProfile::OPT_VOICE:
        if (bTurningOn)
            pGame->playSampleVoice();
        break;
    default: // sound
        if (bTurningOn)
            pGame->playSampleSound();
        break;
    }
    return true;
}
