// BoxRise: the box's place at a step of its rise.
#include "screens/BoxRise.h"

#include "BXRect.h"
#include "BXUI.h"
#include "Game.h"

void BoxRise::place(BXUI* pBox, int nFullWidth, int nFullHeight, int nScreenWidth, int nScreenHeight, int c)
{
    const int nWidth = nFullWidth * c / STEPS;
    const int nHeight = nFullHeight * c / STEPS;
    // sin(9 c degrees), 65536 = 1: from the bottom edge at step 0 to the middle at step 10.
    const int nSin = Game::getInstance()->getMath().m_nSin[9 * c];
    pBox->setRect(BXRect((nScreenWidth - nWidth) / 2, nScreenHeight - ((nScreenHeight * nSin) >> 17) - nHeight / 2,
                         nWidth, nHeight));
}
