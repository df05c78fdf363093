// DialogGameEnd: the banner's steps, its quarter-sine growth and the stars.
#include "screens/DialogGameEnd.h"

#include "BXGraphics.h"
#include "BXUIImage.h"
#include "Game.h"
#include "model/Res.h"
#include "screens/BoxRise.h"

namespace {

// Runs the closing banner of a battle as a step machine driven by onUpdate, with no input from the
// player. setAs stores the outcome first, and that outcome picks the banner, the jingle and
// whether stars are drawn. Each step hands over to the next until the box closes and sends the
// victory flag.
constexpr int RES_VICTORY = 87;
constexpr int RES_DEFEAT = 88;
constexpr int RES_STAR = 89;
constexpr int RES_GOLDEN = 90;
constexpr int RES_DOUBLE_GOLDEN = 91;
constexpr int JINGLE_VICTORY = 36;
constexpr int JINGLE_DEFEAT = 37;

} // namespace

DialogGameEnd::DialogGameEnd(const BXRect& rect) : BoxRiseDialog(rect)
{
}

void DialogGameEnd::setAs(int nVictory, int nStars)
{
    m_nVictory = nVictory;
    m_nStars = nStars;
}

void DialogGameEnd::onInit()
{
    Game* pGame = Game::getInstance();
    const Res& res = *pGame->m_pRes;
    BXImage* pGui = pGame->m_pImages[Game::IMAGE_INGAME_GUI];
    const int h = m_Rect.m_nHeight;
    createDimmer();
    m_pDefeat = new BXUIImage(this, 0, h, pGui, &res.getRect(RES_DEFEAT));
    m_pVictory = new BXUIImage(this, 0, h, pGui, &res.getRect(RES_VICTORY));
}

// Exactly 1 selects the victory banner; any other value gives the defeat banner.
BXUIImage* DialogGameEnd::banner() const
{
    return m_nVictory == 1 ? m_pVictory : m_pDefeat;
}

// Both banners are hidden because the outcome may differ from the last showing, and onUpdate
// reveals only the one that banner() picks.
void DialogGameEnd::onShow()
{
    restart();
    m_pDefeat->setVisible(false);
    m_pVictory->setVisible(false);
    m_pDimmer->setAlpha(0);
}

// The full size comes from the texture rectangle, since the widget's own rectangle changes during
// the animation.
void DialogGameEnd::placeBox(int c)
{
    const BXRect& tex = banner()->getTexRect();
    BoxRise::place(banner(), tex.m_nWidth, tex.m_nHeight, m_Rect.m_nWidth, m_Rect.m_nHeight, c);
}

void DialogGameEnd::onUpdate(int /*nElapsed*/)
{
    Game* pGame = Game::getInstance();
    switch (m_nStep) {
    case STEP_STARTING: {
        BXUIImage* pBanner = banner();
        const BXRect& r = pBanner->getRect();
        pBanner->setVisible(true);
        pBanner->setRect(BXRect(0, m_Rect.m_nHeight, r.m_nWidth, r.m_nHeight));
        enterStep(STEP_GROWING);
        break;
    }
    case STEP_GROWING:
        if (rise()) {
            pGame->stopMusic(true);
            pGame->playSNC(m_nVictory == 1 ? JINGLE_VICTORY : JINGLE_DEFEAT);
            enterStep(STEP_SHOWING);
        }
        break;
    case STEP_SHOWING:
        if (++m_nCounter > SHOW_UPDATES - 1)
            enterStep(STEP_HOLDING);
        break;
    // Stars are drawn only in the showing step, so these few updates leave the bare banner
    // standing before it shrinks.
    case STEP_HOLDING:
        if (++m_nCounter >= HOLD_UPDATES)
            enterStep(STEP_SHRINKING);
        break;
    case STEP_SHRINKING:
        if (fall()) {
            // The step is set before the result goes out, so that a form which shows the box again
            // from its handler does not have the restarted step overwritten.
            m_nStep = STEP_CLOSED;
            close();
            pGame->sendDialogResult(this, m_nVictory);
        }
        break;
    default:
        break;
    }
}

void DialogGameEnd::onDrawOnTop(BXGraphics* pGraphics, int x, int y)
{
    if (m_nStep != STEP_SHOWING || m_nVictory != 1 || pGraphics == nullptr)
        return;
    // With the offsets in drawStar, a row of stars starts 1 pixel below the banner's top and a
    // golden star ends 22 below it.
    const BXRect& r = m_pVictory->getRect();
    drawStar(pGraphics, x + r.m_nX + r.m_nWidth / 2, y + r.m_nY + 6, m_nStars);
}

void DialogGameEnd::drawStar(BXGraphics* pGraphics, int x, int y, int nStars)
{
    Game* pGame = Game::getInstance();
    const Res& res = *pGame->m_pRes;
    BXImage* pGui = pGame->m_pImages[Game::IMAGE_INGAME_GUI];
    if (nStars == 6 || nStars == 7) {
        const BXRect& star = res.getRect(nStars == 6 ? RES_GOLDEN : RES_DOUBLE_GOLDEN);
        // Its bottom 16 pixels below y.
        pGraphics->drawImage(pGui, x - star.m_nWidth / 2, y - star.m_nHeight + 16, star);
        return;
    }
    if (nStars <= 0)
        return;
    const BXRect& star = res.getRect(RES_STAR);
    // One or two stars stand 3 pixels into each other, more stand 7 pixels in.
    const int nStep = star.m_nWidth - (nStars <= 2 ? 3 : 7);
    // Three stars 30 wide give a step of 23 and a start of x - 34. The last term spreads the
    // overlap to both sides (-7 / 2 is -3), so they stand at x - 37, x - 14 and x + 9.
    const int nStart = x - nStars * nStep / 2;
    for (int i = 0; i < nStars; i++)
        pGraphics->drawImage(pGui, nStart + i * nStep + (nStep - star.m_nWidth) / 2, y - 5, star);
}
