// DialogMenuWaitIAP: the purchase wait box; closing reports the caller's tag.
#include "screens/DialogMenuWaitIAP.h"

#include "Game.h"

DialogMenuWaitIAP::DialogMenuWaitIAP(const BXRect& rect) : BXDialog(rect)
{
}

void DialogMenuWaitIAP::setInfo(const char* pTitle, int nTag)
{
    m_Title.set(pTitle);
    m_nTag = nTag;
}

void DialogMenuWaitIAP::onClose()
{
    if (Game* pGame = Game::getInstance(); pGame != nullptr)
        pGame->sendDialogResult(this, m_nTag);
}
