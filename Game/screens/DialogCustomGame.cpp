// DialogCustomGame: four lockable mode buttons on the boxes' look and animation.
#include "screens/DialogCustomGame.h"

#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"

namespace {

// Offers four game modes as buttons, each with a padlock picture that shows while the mode is
// locked. onInit creates the padlocks, so it must run before setUnlock, which moves them. onShow
// builds the tooltips from the buttons' enabled state, so the unlock flags need to be set before
// the dialog is shown for the lock lines to match.
DialogMenuBox::Layout customGameLayout()
{
    DialogMenuBox::Layout l = {0, 0, DialogCustomGame::BUTTON_COUNT, {35, 73, 111, 149}, true, false};
    l.bReportBack = false;
    return l;
}

constexpr int RES_CUSTOM_PADLOCK = 388;
constexpr int CUSTOM_PADLOCK_X = 279; // over the button's right end
// Indexed by button number; the unlocked array in setUnlock and the build calls in onShow follow
// the same order.
constexpr const char* MODE_LABELS[DialogCustomGame::BUTTON_COUNT] = {"Freestyle (Random)", "Extended", "Classic",
                                                                "Classic Extended"};

} // namespace

DialogCustomGame::DialogCustomGame(const BXRect& rect) : DialogMenuBox(rect, customGameLayout())
{
    setTitle("Custom Game");
}

void DialogCustomGame::onInit()
{
    DialogMenuBox::onInit();
    Game* pGame = Game::getInstance();
    m_pBodyFont = pGame->getFont("BookAntiqua19");
    for (int i = 0; i < BUTTON_COUNT; i++)
        setButton(i, MODE_LABELS[i]);
    // Kept in a member so that setUnlock can bring a padlock back after moving it away.
    m_nPadlockHomeX = m_nX0 + CUSTOM_PADLOCK_X;
    for (int i = 0; i < BUTTON_COUNT; i++)
        m_pPadlocks[i] = new BXUIImage(this, m_nPadlockHomeX, m_nY0 + m_Layout.nButtonTop[i] - 5,
                                       pGame->m_pImages[Game::IMAGE_EXTRA], &pGame->m_pRes->getRect(RES_CUSTOM_PADLOCK));
}

void DialogCustomGame::setUnlock(bool bFreestyle, bool bExtended, bool bClassic)
{
    // Both classic modes hang on the one bClassic flag.
    const bool unlocked[BUTTON_COUNT] = {bFreestyle, bExtended, bClassic, bClassic};
    for (int i = 0; i < BUTTON_COUNT; i++) {
        m_pButtons[i]->setEnable(unlocked[i]);
        const BXRect& r = m_pPadlocks[i]->getRect();
        // A padlock is hidden by moving it to PADLOCK_OFF_X; its height on the screen and its size
        // stay as they were.
        m_pPadlocks[i]->setRect(BXRect(unlocked[i] ? PADLOCK_OFF_X : m_nPadlockHomeX, r.m_nY, r.m_nWidth, r.m_nHeight));
    }
}

void DialogCustomGame::onShow()
{
    DialogMenuBox::onShow();
    const Data* pData = Game::getInstance()->m_pData;
    // With no data model the first hero is assumed. This picks only the wording of the classic
    // lock line; the lock itself comes from setUnlock.
    const bool bFirstHero = pData == nullptr || pData->m_Profile.m_nActiveHero == 0;
    const char* pQuestLock = "[LOCKED] Complete a quest to unlock.";
    const char* pClassicLock = bFirstHero ? pQuestLock : "[LOCKED] For General only.";
    const auto build = [this](int i, const char* pLock, std::initializer_list<const char*> lines) {
        BXUIButton* pButton = m_pButtons[i];
        // onShow can run many times, so the old lines go first or they would pile up.
        pButton->clearToolTip();
        pButton->addToolTip(MODE_LABELS[i], TOOLTIP_COLOUR, m_pFont, 0);
        // The lock reason lands between the mode's name and its description.
        if (!pButton->isEnabled())
            pButton->addToolTip(pLock, TOOLTIP_COLOUR, m_pBodyFont, 0);
        for (const char* pLine : lines)
            pButton->addToolTip(pLine, TOOLTIP_COLOUR, m_pBodyFont, 0);
    };
    build(0, pQuestLock, {"Play against randomly generated enemy waves.", "Use your hero and artifacts."});
    build(1, pQuestLock, {"Survive as long as you can.", "Use your hero and artifacts."});
    build(2, pClassicLock,
          {"Play the game as how it was designed.", "Use STANDARD hero.", "(Doesn't use your hero and artifacts)"});
    build(3, pClassicLock, {"Play the game as how it was designed.", "Survive as long as you can.", "Use STANDARD hero.",
                            "(Doesn't use your hero and artifacts)"});
}
