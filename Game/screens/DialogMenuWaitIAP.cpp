// DialogMenuWaitIAP: the purchase wait box; closing reports the caller's tag.
#include "screens/DialogMenuWaitIAP.h"

#include "BXUIButton.h"
#include "Game.h"

namespace {

// Shows a purchase's name over a fixed waiting text and reports when it is closed. setInfo stores
// the tag, and onClose sends it to the game.
constexpr DialogMenuBox::Layout WAIT_IAP_LAYOUT = {2, 48, 1, {125, 0, 0, 0}, false, true};

} // namespace

DialogMenuWaitIAP::DialogMenuWaitIAP(const BXRect& rect) : DialogMenuBox(rect, WAIT_IAP_LAYOUT)
{
}

void DialogMenuWaitIAP::setInfo(const char* pTitle, int nTag)
{
    setTitle(pTitle);
    setLine(0, "Connecting to App Store");
    setLine(1, "...");
    m_nTag = nTag;
}

void DialogMenuWaitIAP::onOpened()
{
    m_pButtons[0]->setVisible(false);
}

void DialogMenuWaitIAP::onClose()
{
    // Goes straight to the closed step, whatever step the box was in, before the tag is sent.
    m_nStep = STEP_CLOSED;
    if (Game* pGame = Game::getInstance(); pGame != nullptr)
        pGame->sendDialogResult(this, m_nTag);
}
