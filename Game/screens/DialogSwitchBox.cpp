// DialogSwitchBox: the switches' taps and the one save on closing.
#include "screens/DialogSwitchBox.h"

#include "BXUIButton.h"
#include "Game.h"
#include "model/Data.h"

// Turns taps on the rows into option changes and saves the profile once per opening at most.
// onShow clears the change flag, onWaitingClick sets it when toggle reports a change, and onClosed
// saves only if it is set.
void DialogSwitchBox::onShow()
{
    DialogMenuBox::onShow();
    m_bChanged = false;
}

void DialogSwitchBox::setRow(int nRow, BXUIImage* pCheck, BXUIButton* pTouch)
{
    m_pChecks[nRow] = pCheck;
    m_pTouches[nRow] = pTouch;
}

bool DialogSwitchBox::onWaitingClick(BXObject* pSender)
{
    for (int i = 0; i < MAX_ROWS; i++) {
        // A box with fewer than MAX_ROWS rows leaves null entries, which a null sender would
        // match.
        if (pSender != nullptr && pSender == m_pTouches[i]) {
            if (Game::getInstance()->m_pData != nullptr && toggle(i)) {
                m_bChanged = true;
                adjustUIs();
            }
            return true;
        }
    }
    return false;
}

void DialogSwitchBox::onClosed()
{
    if (m_bChanged && Game::getInstance()->m_pData != nullptr)
        Game::getInstance()->m_pData->saveProfile();
}
