// CurtainForm: the curtain's widget and the steps of opening and closing.
#include "screens/CurtainForm.h"

#include "BXUIImage.h"
#include "Game.h"
#include "model/Res.h"

// Runs a screen's opening and closing as a state machine that onUpdate advances, calling a virtual
// hook at each stage. m_nStep holds the screen's own numbering, so the switch subtracts
// m_nFirstStep. addCurtain must come before restart or any fade, since both use m_pCurtain
// unchecked.
CurtainForm::CurtainForm(const BXRect& rect, int nFirstStep) : BXForm(rect, 1), m_nStep(nFirstStep), m_nFirstStep(nFirstStep)
{
}

void CurtainForm::addCurtain()
{
    Game* pGame = Game::getInstance();
    m_pCurtain = new BXUIImage(this, 0, 0, m_Rect.m_nWidth, m_Rect.m_nHeight, pGame->m_pImages[Game::IMAGE_EXTRA],
                               &pGame->m_pRes->getRect(384));
}

void CurtainForm::restart()
{
    m_nStep = m_nFirstStep;
    m_nCounter = 0;
    m_pCurtain->setAlpha(255);
}

void CurtainForm::onUpdate(int /*nElapsed*/)
{
    switch (m_nStep - m_nFirstStep) {
    case OPEN:
        m_nStep = m_nFirstStep + FADE_IN;
        m_nCounter = 0;
        onOpening();
        break;
    case FADE_IN:
        m_nCounter++;
        // Past FADE the alpha is left alone, so a longer onFadingIn can keep counting. At count 5
        // the alpha is 15 * 255 / 20 = 191.
        if (m_nCounter < FADE)
            m_pCurtain->setAlpha((FADE - m_nCounter) * 255 / FADE);
        else if (m_nCounter == FADE)
            m_pCurtain->setAlpha(0);
        if (onFadingIn(m_nCounter)) {
            // Set before onOpened, so a close() made in that hook takes effect.
            m_nStep = m_nFirstStep + WAITING;
            onOpened();
        }
        break;
    case WAITING:
        onWaiting();
        break;
    case CLOSE:
        // Runs before the step changes, so a step set in onClosing is overwritten.
        onClosing();
        m_nStep = m_nFirstStep + FADE_OUT;
        m_nCounter = 0;
        break;
    case FADE_OUT:
        m_nCounter++;
        if (m_nCounter < FADE) {
            m_pCurtain->setAlpha(m_nCounter * 255 / FADE);
        } else {
            m_pCurtain->setAlpha(255);
            m_nStep = m_nFirstStep + LEAVE;
        }
        break;
    case LEAVE:
        m_nStep = m_nFirstStep + LEAVE + 1; // once; onClosed may start again
        onClosed();
        break;
    default:
        break;
    }
}
