// DialogMenuOptions: the menu's switches on the boxes' animation.
#include "screens/DialogMenuOptions.h"

#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "GLSystem.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"

namespace {

// Builds the options box and turns its taps into profile changes. onInit makes a mark, a label and
// a touch area for each row and hands the marks and touch areas to the base class through setRow.
// A tap comes back through DialogSwitchBox::onWaitingClick to toggle, which changes the option in
// the profile and gives its feedback; a true result makes the base note the change and call
// adjustUIs to redraw the marks. The row number is the shared key: labels, positions, ROW_OPTIONS
// and the widget arrays must keep one order.
DialogMenuBox::Layout menuOptionsLayout()
{
    DialogMenuBox::Layout l = {0, 0, 2, {155, 191, 0, 0}, true, false};
    l.nPanelHeight = 267;
    l.bReportBack = false;
    return l;
}

constexpr int RES_ON = 164;
constexpr int RES_OFF = 165;
constexpr int RES_MENU_OPTIONS_TOUCH = 166;
constexpr int SOUND_LIGHT = 35;
// Entry i pairs with ROW_OPTIONS[i]: row 5, "Vibrate", switches option 3.
constexpr const char* OPTION_LABELS[DialogMenuOptions::ROW_COUNT] = {"Music", "Voice", "Sound", "Extra Anim", "HQ Graphics",
                                                               "Vibrate", "Auto Flip"};
constexpr int BOX_X[DialogMenuOptions::ROW_COUNT] = {85, 192, 299, 140, 299, 110, 299}; // from x0
constexpr int BOX_Y[DialogMenuOptions::ROW_COUNT] = {38, 38, 38, 78, 78, 118, 118};      // from y0
// Must follow "Vibrate" if the rows are reordered, since onOpened hides widgets by this index.
constexpr int ROW_VIBRATE = 5;

} // namespace

DialogMenuOptions::DialogMenuOptions(const BXRect& rect) : DialogSwitchBox(rect, menuOptionsLayout())
{
    setTitle("Options");
}

void DialogMenuOptions::onInit()
{
    DialogMenuBox::onInit();
    Game* pGame = Game::getInstance();
    const Res& res = *pGame->m_pRes;
    BXImage* pMenu = pGame->m_pImages[Game::IMAGE_GUI_MENU];
    const BXRect& on = res.getRect(RES_ON);
    BXUIImage* pChecks[ROW_COUNT];
    for (int i = 0; i < ROW_COUNT; i++)
        pChecks[i] = new BXUIImage(this, m_nX0 + BOX_X[i], m_nY0 + BOX_Y[i], on.m_nWidth, on.m_nHeight, pMenu, &on);
    for (int i = 0; i < ROW_COUNT; i++)
        m_pLabels[i] = new BXUIText(this, m_nX0 + BOX_X[i] - 6, m_nY0 + BOX_Y[i], OPTION_LABELS[i], 0, m_pFont, BXGraphics::ALIGN_RIGHT);
    m_pNote = new BXUIText(this, m_nX0 + 176, m_nY0 + 230, "*To disable VudaRovod, use Logout", 0, m_pFont, BXGraphics::ALIGN_CENTER);
    // Each touch area reaches 15 pixels past its mark on every side, hence 30 more in width and
    // height: row 0's mark at x0 + 85 gets an area from x0 + 70.
    for (int i = 0; i < ROW_COUNT; i++)
        setRow(i, pChecks[i],
               new BXUIButton(this, m_nX0 + BOX_X[i] - 15, m_nY0 + BOX_Y[i] - 15, on.m_nWidth + 30, on.m_nHeight + 30,
                              pMenu, &res.getRect(RES_MENU_OPTIONS_TOUCH), 0));
    setButton(0, "iPod Music (OS 3.0)");
    setButton(1, "Reset Profile");
}

void DialogMenuOptions::adjustUIs()
{
    Data* pData = Game::getInstance()->m_pData;
    if (pData == nullptr || m_pChecks[0] == nullptr)
        return;
    const Res& res = *Game::getInstance()->m_pRes;
    for (int i = 0; i < ROW_COUNT; i++) {
        const int nValue = pData->m_Profile.m_nOptions[ROW_OPTIONS[i]];
        // Auto flip has a third value, 1 (flipped, not following the device): shown as off.
        const bool bOn = ROW_OPTIONS[i] == DataProfile::OPT_AUTO_FLIP ? nValue == DataProfile::OPTION_ON : nValue != 0;
        const BXRect& face = res.getRect(bOn ? RES_ON : RES_OFF);
        // Only the texture corner moves; the size stays that of RES_ON, given in onInit, so both
        // faces need equal dimensions.
        m_pChecks[i]->setTexCoords(face.m_nX, face.m_nY);
    }
}

void DialogMenuOptions::onShow()
{
    DialogSwitchBox::onShow();
    adjustUIs();
}

void DialogMenuOptions::onOpened()
{
    GLSystem* pSystem = GLSystem::instance();
    // Without vibration the mark, label and touch area must go together, as a row is three
    // separate widgets.
    if (pSystem == nullptr || !pSystem->supportVibration()) {
        m_pChecks[ROW_VIBRATE]->setVisible(false);
        m_pLabels[ROW_VIBRATE]->setVisible(false);
        m_pTouches[ROW_VIBRATE]->setVisible(false);
    }
}

bool DialogMenuOptions::toggle(int nRow)
{
    Game* pGame = Game::getInstance();
    Data* pData = pGame->m_pData;
    const int nOption = ROW_OPTIONS[nRow];
    // A reference into the profile, so an assignment below changes the option at once;
    // DialogSwitchBox::onClosed saves it later.
    int& nValue = pData->m_Profile.m_nOptions[nOption];
    // Auto flip stored as 1 counts as off here, as in adjustUIs, so a tap takes it to OPTION_ON.
    const bool bTurningOn = nOption == DataProfile::OPT_AUTO_FLIP ? nValue != DataProfile::OPTION_ON : nValue == 0;
    switch (nOption) {
    case DataProfile::OPT_MUSIC:
        nValue = bTurningOn ? DataProfile::OPTION_ON : 0;
        if (bTurningOn)
            pGame->playNewMusic(0);
        else
            pGame->stopMusic(false);
        break;
    case DataProfile::OPT_VOICE:
        nValue = bTurningOn ? DataProfile::OPTION_ON : 0;
        if (bTurningOn)
            pGame->playSampleVoice();
        break;
    case DataProfile::OPT_SOUND:
        nValue = bTurningOn ? DataProfile::OPTION_ON : 0;
        if (bTurningOn)
            pGame->playSampleSound();
        break;
    case DataProfile::OPT_VIBRATE:
        nValue = bTurningOn ? DataProfile::OPTION_ON : 0;
        if (bTurningOn)
            pGame->vibrate();
        break;
    case DataProfile::OPT_HQ_GRAPHICS:
        if (bTurningOn) {
            // Not set here: the menu asks first.
            pGame->playSound(SOUND_LIGHT);
            answer(2);
            // False keeps the base from noting a change or redrawing, as the profile is still as
            // it was.
            return false;
        }
        nValue = 0;
        break;
    case DataProfile::OPT_AUTO_FLIP:
        if (bTurningOn) {
            nValue = DataProfile::OPTION_ON;
            if (GLSystem* pSystem = GLSystem::instance(); pSystem != nullptr)
                pSystem->setAutoFlipVertical(true);
        } else {
            // The system is told first, because isFlipped is read afterwards: a screen still
            // flipped stores 1, otherwise 0, and both show as off.
            GLSystem* pSystem = GLSystem::instance();
            if (pSystem != nullptr)
                pSystem->setAutoFlipVertical(false);
            nValue = pSystem != nullptr && pSystem->isFlipped() ? 1 : 0;
        }
        pGame->playSound(SOUND_LIGHT);
        break;
    default: // extra animation
        nValue = bTurningOn ? DataProfile::OPTION_ON : 0;
        pGame->playSound(SOUND_LIGHT);
        break;
    }
    return true;
}
