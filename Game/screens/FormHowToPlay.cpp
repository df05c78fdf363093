// FormHowToPlay: the pages, their pictures and the fades.
#include "screens/FormHowToPlay.h"
#include "screens/MenuSounds.h"

#include "BXGraphics.h"
#include "BXImage.h"
#include "BXUIButton.h"
#include "Game.h"
#include "model/Res.h"

#include <string>

namespace {

// Shows a few full-screen help pages, one at a time, between an opening and a closing fade. onInit
// creates the page pictures and buttons, onShow restarts the fade at page 0, and setPage is the
// one place that changes the page, its loaded picture and the arrows. onEvent takes clicks only
// while the form is waiting between the fades; Back starts the closing, and onClosed then leads to
// the menu.
enum { HOW_TO_PLAY_BUTTON_BACK = 1, HOW_TO_PLAY_BUTTON_PREV, HOW_TO_PLAY_BUTTON_NEXT };

} // namespace

FormHowToPlay::FormHowToPlay(const BXRect& rect) : CurtainForm(rect, STEP_OPEN)
{
}

FormHowToPlay::~FormHowToPlay() = default;

void FormHowToPlay::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    if (BXGraphics* pGraphics = game().getGraphics(); pGraphics != nullptr)
        for (int i = 0; i < PAGE_COUNT; ++i)
            m_pImagePages[i].reset(pGraphics->createImage(("howtoplay" + std::to_string(i + 1) + ".png").c_str(), 0, 0,
                                                           BXImage::PF_AUTO));
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    const BXRect& prev = res.getRect(185);
    // The two arrows keep 15 pixels either side of the centre: on a form 480 wide, previous ends
    // at 225 and next starts at 255.
    m_pBtnPrev = new BXUIButton(this, w / 2 - 15 - prev.m_nWidth, h - 10 - prev.m_nHeight, pMenu, &prev, HOW_TO_PLAY_BUTTON_PREV);
    m_pBtnPrev->setHighlight(res.getRect(187).m_nX, res.getRect(187).m_nY);
    const BXRect& next = res.getRect(186);
    m_pBtnNext = new BXUIButton(this, w / 2 + 15, h - 10 - next.m_nHeight, pMenu, &next, HOW_TO_PLAY_BUTTON_NEXT);
    m_pBtnNext->setHighlight(res.getRect(188).m_nX, res.getRect(188).m_nY);
    const BXRect& back = res.getRect(148);
    m_pBtnBack = new BXUIButton(this, w - 6 - back.m_nWidth, h - 6 - back.m_nHeight, pMenu, &back, HOW_TO_PLAY_BUTTON_BACK);
    addCurtain();
}

void FormHowToPlay::onLoadResources()
{
    // Only the shared images are loaded here; the page pictures are left to setPage, which holds
    // one at a time.
    for (int nImage : {Game::IMAGE_EXTRA, Game::IMAGE_GUI_MENU}) {
        BXImage* pImage = game().m_pImages[nImage];
        if (pImage != nullptr && !pImage->isLoaded())
            pImage->load();
    }
}

void FormHowToPlay::onUnloadResources()
{
    // Page -1 releases the picture and also makes the next setPage(0) count as a change.
    setPage(-1);
}

void FormHowToPlay::setPage(int nPage)
{
    if (nPage != m_nPage) {
        for (auto& pImage : m_pImagePages)
            if (pImage != nullptr && pImage->isLoaded())
                pImage->unload();
        m_nPage = nPage;
    }
    // This runs for an unchanged page too, so a picture that is not loaded gets another try.
    if (m_nPage >= 0 && m_nPage < PAGE_COUNT && m_pImagePages[m_nPage] != nullptr && !m_pImagePages[m_nPage]->isLoaded())
        m_pImagePages[m_nPage]->load();
    // The buttons are created together in onInit, so testing one covers both; before that there is
    // nothing to show or hide.
    if (m_pBtnPrev != nullptr) {
        m_pBtnPrev->setVisible(m_nPage > 0);
        m_pBtnNext->setVisible(m_nPage < PAGE_COUNT - 1);
    }
}

void FormHowToPlay::onShow()
{
    setFocus(nullptr);
    restart();
    setPage(0);
}

void FormHowToPlay::onClosed()
{
    game().show(Game::FORM_MENU, 0);
}

void FormHowToPlay::onDrawBackground(BXGraphics* pGraphics, const BXRect* /*pRect*/, int /*x*/, int /*y*/)
{
    // With no page set or its picture not loaded, the screen is cleared to black.
    BXImage* pPage = m_nPage >= 0 && m_nPage < PAGE_COUNT ? m_pImagePages[m_nPage].get() : nullptr;
    if (pPage == nullptr || !pPage->isLoaded()) {
        pGraphics->clearScreen(0, 0, 0);
        return;
    }
    // The pages are full-screen pictures.
    pGraphics->drawImage(pPage, 0, 0, 0, 0, m_Rect.m_nWidth, m_Rect.m_nHeight);
}

void FormHowToPlay::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != BXUIButton::EVENT_CLICK || !isWaiting())
        return;
    if (pSender == m_pBtnPrev && m_nPage > 0) {
        game().playSound(SOUND_CLICK);
        setPage(m_nPage - 1);
    } else if (pSender == m_pBtnNext && m_nPage < PAGE_COUNT - 1) {
        game().playSound(SOUND_CLICK);
        setPage(m_nPage + 1);
    } else if (pSender == m_pBtnBack) {
        game().playSound(SOUND_BACK);
        close();
    }
}
