// BoxRise: the box's place at a step of its rise; the rising dialog's dimmer and steps.
#include "screens/BoxRise.h"

#include "BXRect.h"
#include "BXUI.h"
#include "BXUIImage.h"
#include "Game.h"
#include "model/Res.h"

namespace {

constexpr int RES_DIMMER = 384;

} // namespace

void BoxRise::place(BXUI* pBox, int nFullWidth, int nFullHeight, int nScreenWidth, int nScreenHeight, int c)
{
    const int nWidth = nFullWidth * c / STEPS;
    const int nHeight = nFullHeight * c / STEPS;
    // sin(9 c degrees), 65536 = 1: from the bottom edge at step 0 to the middle at step 10.
    const int nSin = Game::getInstance()->getMath().m_nSin[9 * c];
    pBox->setRect(BXRect((nScreenWidth - nWidth) / 2, nScreenHeight - ((nScreenHeight * nSin) >> 17) - nHeight / 2,
                         nWidth, nHeight));
}

BoxRiseDialog::BoxRiseDialog(const BXRect& rect) : BXDialog(rect)
{
}

void BoxRiseDialog::createDimmer()
{
    Game* pGame = Game::getInstance();
    m_pDimmer = new BXUIImage(this, BXRect(0, 0, m_Rect.m_nWidth, m_Rect.m_nHeight), pGame->m_pImages[Game::IMAGE_EXTRA],
                              &pGame->m_pRes->getRect(RES_DIMMER));
}

void BoxRiseDialog::restart()
{
    enterStep(0);
    setFocus(nullptr);
}

bool BoxRiseDialog::rise()
{
    m_nCounter++;
    if (m_nCounter > BoxRise::STEPS)
        return true;
    placeBox(m_nCounter);
    m_pDimmer->setAlpha(BoxRise::openingAlpha(m_nCounter));
    return false;
}

bool BoxRiseDialog::fall()
{
    m_nCounter++;
    if (m_nCounter > BoxRise::STEPS)
        return true;
    placeBox(BoxRise::STEPS - m_nCounter);
    m_pDimmer->setAlpha(BoxRise::closingAlpha(m_nCounter));
    return false;
}
