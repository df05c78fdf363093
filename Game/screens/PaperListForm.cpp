// PaperListForm: the shared states, fades, scrolling and drawing of the paper pages.
#include "screens/PaperListForm.h"
#include "screens/MenuSounds.h"

#include "BXGraphics.h"
#include "BXImage.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "Game.h"
#include "model/Res.h"

#include <algorithm>

namespace {

constexpr int PAPER_BUTTON_CLOSE = 1;

} // namespace

// Holds the title until onInit makes the widgets. After that a derived page calls open with the
// height of its list, drags move m_nScrollY, and onDrawBackground asks the page for its paper and
// rows.
PaperListForm::PaperListForm(const BXRect& rect, const char* pTitle) : CurtainForm(rect, STEP_OPEN), m_pTitle(pTitle)
{
}

void PaperListForm::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    m_pFont = game().getFont("ErinGoBragh19");
    const BXRect& close = res.getRect(130);
    // Centred across the form and within the band between the list's bottom and the form's lower
    // edge.
    m_pBtnClose = new BXUIButton(this, (m_Rect.m_nWidth - close.m_nWidth) / 2,
                                 LIST_BOTTOM + (m_Rect.m_nHeight - LIST_BOTTOM - close.m_nHeight) / 2, pMenu, &close,
                                 PAPER_BUTTON_CLOSE);
    m_pBtnClose->setHighlight(res.getRect(131).m_nX, res.getRect(131).m_nY);
    m_pBtnClose->setText("Close", m_pFont);
    const BXRect& banner = res.getRect(117);
    m_pUITitleBkg = new BXUIImage(this, (m_Rect.m_nWidth - banner.m_nWidth) / 2, 0, pMenu, &banner);
    m_pUITitle = new BXUIText(this, 240, 13, m_pTitle, 0x000000, m_pFont, BXGraphics::ALIGN_CENTER);
    addCurtain();
}

// Restarts the steps and shows the curtain again, so a page can be opened repeatedly.
void PaperListForm::open(int nListHeight, int nScrollY)
{
    restart();
    m_pCurtain->setVisible(true);
    m_nListHeight = nListHeight;
    // A list that fits the window cannot scroll. The maximum is never negative, which clamp needs,
    // and an old offset too large for a shorter list is pulled back to its end.
    m_nScrollMax = nListHeight <= LIST_BOTTOM - LIST_TOP ? 0 : nListHeight - (LIST_BOTTOM - LIST_TOP);
    m_nScrollY = std::clamp(nScrollY, 0, m_nScrollMax);
    setRedrawCount(3);
}

void PaperListForm::onUpdate(int nElapsed)
{
    // Read before the base update, which may change the step, so the update that ends a fade is
    // still redrawn.
    const bool bFading = m_nStep == STEP_FADE_IN || m_nStep == STEP_FADE_OUT;
    CurtainForm::onUpdate(nElapsed);
    if (bFading)
        setRedrawCount(3);
}

void PaperListForm::onClosed()
{
    game().show(Game::FORM_WORLD_MAP, 0);
}

// Only the first touch counts, and only while the page waits for input. A finger moving up from y
// 200 to 190 adds 10 to the offset, within 0 and m_nScrollMax.
void PaperListForm::onMouseDrag(const int* pTouches, int nCount)
{
    BXForm::onMouseDrag(pTouches, nCount);
    if (!isWaiting() || nCount < 1)
        return;
    // Each touch is x, y, previous x, previous y: the list follows the finger.
    m_nScrollY = std::clamp(m_nScrollY + pTouches[3] - pTouches[1], 0, m_nScrollMax);
    setRedrawCount(3);
}

// Clicks during a fade are dropped, so closing cannot be started twice. Any other button's click
// gets just the sound here.
void PaperListForm::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != BXUIButton::EVENT_CLICK || !isWaiting())
        return;
    game().playSound(SOUND_CLICK);
    if (pSender == m_pBtnClose)
        close();
}

// Centres the icon in the row's body: one 10 lower than ROW_BODY starts 5 below nTop.
void PaperListForm::drawRowIcon(BXGraphics* pGraphics, BXImage* pImage, int nSprite, int nTop)
{
    const BXRect& r = game().m_pRes->getRect(nSprite);
    pGraphics->drawImage(pImage, ICON_X, nTop + (ROW_BODY - r.m_nHeight) / 2, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight);
}

// The order does the clipping. Rows may spill past the list's window when partly scrolled out, and
// the paper's top and bottom bands, drawn once more from the same places in the sprite, cover the
// excess. Without a loaded paper the screen is black and no rows are drawn.
void PaperListForm::onDrawBackground(BXGraphics* pGraphics, const BXRect* /*pRect*/, int /*x*/, int /*y*/)
{
    BXImage* pPaper = paperImage();
    if (pPaper == nullptr || !pPaper->isLoaded()) {
        pGraphics->clearScreen(0, 0, 0);
        return;
    }
    const BXRect& paper = game().m_pRes->getRect(paperSprite());
    pGraphics->drawImage(pPaper, 0, 0, paper.m_nX, paper.m_nY, paper.m_nWidth, paper.m_nHeight);
    drawRows(pGraphics);
    // The bands above and below the list, again over it.
    pGraphics->drawImage(pPaper, 0, 0, paper.m_nX, paper.m_nY, paper.m_nWidth, LIST_TOP);
    pGraphics->drawImage(pPaper, 0, LIST_BOTTOM, paper.m_nX, paper.m_nY + LIST_BOTTOM, paper.m_nWidth,
                         m_Rect.m_nHeight - LIST_BOTTOM);
}
