// FormComic: page locks by reputation, the opening zoom, panning and pinch zoom in integer
// arithmetic on the view rectangle.
#include "screens/FormComic.h"
#include "screens/MenuSounds.h"

#include "BXFont.h"
#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "GLImage.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Indexed by page number from 0. setPage compares an entry with the active hero's reputation, and
// an equal value unlocks: reputation 3 opens page 2 but leaves page 3 locked.
constexpr int REQUIRED_REPUTATION[FormComic::PAGE_COUNT] = {0, 0, 3, 4, 5};
constexpr int SPRITE_PREVIOUS_ARROW = 189; // of the menu image
constexpr int SPRITE_NEXT_ARROW = 190;

void loadImage(BXImage* pImage)
{
    if (pImage != nullptr && !pImage->isLoaded())
        pImage->load();
}

} // namespace

// The view starts as the middle quarter of the page, the same rectangle from which onShow and
// onFadingIn begin the opening zoom.
FormComic::FormComic(const BXRect& rect) : PageForm(rect, STEP_SHOWN), m_View(240, 160, 480, 320)
{
}

// The table is read directly, so nPage must lie in 0..PAGE_COUNT - 1.
int FormComic::requiredReputation(int nPage)
{
    return REQUIRED_REPUTATION[nPage];
}

void FormComic::onInit()
{
    Game* pGame = Game::getInstance();
    const Res& res = *pGame->m_pRes;
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    const int nFontHeight = makePage("comic1.png");
    BXImage* pExtra = pGame->m_pImages[Game::IMAGE_EXTRA];
    BXImage* pMenu = pGame->m_pImages[Game::IMAGE_GUI_MENU];
    m_pVeil = new BXUIImage(this, 0, 0, w, h, pExtra, &res.getRect(384));
    // The turning zones are full-height strips a sixth of the form wide. On a form 480 wide the
    // left one covers 0..79 and the right one starts at 400.
    m_pPrevious = new BXUIButton(this, 0, 0, w / 6, h, pMenu, &res.getRect(166), 0);
    m_pNext = new BXUIButton(this, w * 5 / 6, 0, w / 6, h, pMenu, &res.getRect(166), 0);
    // An arrow in the middle of each zone shows which way it turns.
    const BXRect& back = res.getRect(SPRITE_PREVIOUS_ARROW);
    const BXRect& next = res.getRect(SPRITE_NEXT_ARROW);
    m_pPreviousArrow = new BXUIImage(this, (w / 6 - back.m_nWidth) / 2, (h - back.m_nHeight) / 2, pMenu, &back);
    m_pNextArrow = new BXUIImage(this, w * 5 / 6 + (w / 6 - next.m_nWidth) / 2, (h - next.m_nHeight) / 2, pMenu, &next);
    m_pBack = new BXUIButton(this, 2, 2, pExtra, &res.getRect(389), 0);
    m_pLine1 = new BXUIText(this, w / 2, 1, "", 0, m_pFont, BXGraphics::ALIGN_CENTER);
    m_pLine2 = new BXUIText(this, w / 2, nFontHeight + 1, "", 0, m_pFont, BXGraphics::ALIGN_CENTER);
    addCurtain();
}

void FormComic::onLoadResources()
{
    Game* pGame = Game::getInstance();
    loadImage(pGame->m_pImages[Game::IMAGE_EXTRA]);
    loadImage(pGame->m_pImages[Game::IMAGE_GUI_MENU]);
}

// One image object serves all the pages: it is renamed and loaded again. File names count from
// one, so page 0 is comic1.png.
void FormComic::setPage(int nPage)
{
    m_nPage = nPage;
    char name[24];
    std::snprintf(name, sizeof(name), "comic%d.png", nPage + 1);
    m_pImage->setFilename(name);
    loadImage(m_pImage);
    // The ends of the comic are settled first, because the lock test below may still have to
    // switch the next zone off.
    m_pPrevious->setEnable(nPage > 0);
    m_pNext->setEnable(nPage < PAGE_COUNT - 1);
    const int nNeeded = REQUIRED_REPUTATION[nPage];
    const DataHero& hero = Game::getInstance()->m_pData->m_Profile.getActiveHero();
    if (nNeeded > hero.getReputation()) {
        m_pLine1->setVisible(true);
        m_pLine2->setVisible(true);
        m_pLine1->setText("Achieve Reputation of %s", DataHero::getRankName(nNeeded));
        m_pLine2->setText("to unlock this panel");
        // A locked page can be reached but not passed. With reputation 3 the player turns to page
        // 3, sees it veiled, and can go no further.
        m_pNext->setEnable(false);
        m_pVeil->setAlpha(240);
    } else {
        m_pLine1->setVisible(false);
        m_pLine2->setVisible(false);
        m_pVeil->setAlpha(0);
    }
    // This comes last because the arrows copy the state the zones have just been given.
    showArrows();
}

// Must run after any change to a zone's visibility or enabling, since the arrows do not follow it
// by themselves.
void FormComic::showArrows()
{
    m_pPreviousArrow->setVisible(m_pPrevious->isVisible() && m_pPrevious->isEnabled());
    m_pNextArrow->setVisible(m_pNext->isVisible() && m_pNext->isEnabled());
}

// The buttons stay hidden until onOpened. setPage has already placed the arrows from the old
// visibility, so they are worked out again after the hiding.
void FormComic::onShow()
{
    setPage(0);
    restart();
    m_View = BXRect(240, 160, 480, 320);
    for (BXUIButton* pButton : {m_pPrevious, m_pNext, m_pBack})
        pButton->setVisible(false);
    showArrows();
}

// Each step widens the view by 24 x 16 and moves its corner by half of that, so the centre stays
// at 480, 320. At c = 10 the view is 120, 80, 720, 480.
bool FormComic::onFadingIn(int nCounter)
{
    // The page zooms out from its middle as the curtain opens.
    const int c = nCounter;
    if (c < FADE)
        m_View = BXRect(240 - 12 * c, 160 - 8 * c, 480 + 24 * c, 320 + 16 * c);
    return c >= FADE;
}

// Sets the full page exactly, whatever the last zoom step left. The delay of 1 makes the page
// zones ignore clicks until onWaiting has run once.
void FormComic::onOpened()
{
    m_View = BXRect(0, 0, PAGE_WIDTH, PAGE_HEIGHT);
    for (BXUIButton* pButton : {m_pPrevious, m_pNext, m_pBack})
        pButton->setVisible(true);
    showArrows();
    m_nClickDelay = 1;
}

void FormComic::onWaiting()
{
    if (m_nClickDelay > 0)
        m_nClickDelay--;
}

void FormComic::onClosed()
{
    Game::getInstance()->show(Game::FORM_WORLD_MAP, 0);
}

// The screen is cleared first so that a picture that is not loaded leaves black. The view
// rectangle is stretched over the whole form.
void FormComic::onDrawBackground(BXGraphics* pGraphics, const BXRect* /*pRect*/, int /*x*/, int /*y*/)
{
    pGraphics->clearScreen(0, 0, 0);
    if (m_pImage->isLoaded())
        pGraphics->drawImage(m_pImage, 0, 0, m_Rect.m_nWidth, m_Rect.m_nHeight, m_View.m_nX, m_View.m_nY, m_View.m_nWidth,
                             m_View.m_nHeight);
}

// The limits depend on the view's size: a view 480 wide may start at 0..480, one 960 wide only at
// 0. Callers therefore set the size first.
void FormComic::clampView()
{
    m_View.m_nX = std::max(0, std::min(m_View.m_nX, PAGE_WIDTH - m_View.m_nWidth));
    m_View.m_nY = std::max(0, std::min(m_View.m_nY, PAGE_HEIGHT - m_View.m_nHeight));
}

void FormComic::onMouseDrag(const int* pTouches, int nCount)
{
    if (!isWaiting() || nCount < 1)
        return;
    if (nCount == 1) {
        // Previous position minus present one, so the page follows the finger: moving from x 100
        // to 110 gives -10 and shifts the view left.
        int dx = pTouches[2] - pTouches[0];
        int dy = pTouches[3] - pTouches[1];
        if (BXGraphics* pGraphics = Game::getInstance()->getGraphics(); pGraphics != nullptr)
            pGraphics->scaleViewToScr(dx, dy, m_View);
        m_View.m_nX += dx;
        m_View.m_nY += dy;
        clampView();
        return;
    }
    const int* a = pTouches;
    const int* b = pTouches + 4;
    const int nPrevX = a[2] - b[2];
    const int nPrevY = a[3] - b[3];
    const int nNowX = a[0] - b[0];
    const int nNowY = a[1] - b[1];
    // Positive when the fingers close in, which widens the view. From 100 to 80 pixels apart:
    // 10000 - 6400 = 3600, r = 60 and nChange = 28.
    const int d = (nPrevX * nPrevX + nPrevY * nPrevY) - (nNowX * nNowX + nNowY * nNowY);
    if (d >= -PINCH_DEAD_ZONE && d <= PINCH_DEAD_ZONE)
        return;
    int r = static_cast<int>(std::sqrt(static_cast<double>(d < 0 ? -d : d)));
    if (d < 0)
        r = -r;
    int nChange = (r * 480) >> 10;
    // Limits the change rather than the result, so that the corner shift below matches the width
    // really gained. At 960 wide no further widening is left.
    nChange = std::max(MIN_VIEW_WIDTH - m_View.m_nWidth, std::min(nChange, PAGE_WIDTH - m_View.m_nWidth));
    // Half the change goes to each side, which keeps the view's centre in place until clampView
    // moves it.
    m_View.m_nX -= nChange >> 1;
    m_View.m_nY -= (nChange * 320 / 480) >> 1;
    m_View.m_nWidth += nChange;
    // Derived from the new width instead of adding a rounded change, so rounding errors do not
    // pile up over a long pinch.
    m_View.m_nHeight = m_View.m_nWidth * 320 / 480;
    clampView();
}

void FormComic::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != BXUIButton::EVENT_CLICK || !isWaiting())
        return;
    Game* pGame = Game::getInstance();
    if (pSender == m_pBack) {
        close();
        pGame->playSound(SOUND_BACK);
    } else if (pSender == m_pNext || pSender == m_pPrevious) {
        // The delay holds back page turns only; the back button is handled above and answers
        // during it.
        if (m_nClickDelay > 0)
            return;
        pGame->playSound(SOUND_CLICK);
        setPage(pSender == m_pNext ? m_nPage + 1 : m_nPage - 1);
        m_nClickDelay = CLICK_DELAY;
    }
}
