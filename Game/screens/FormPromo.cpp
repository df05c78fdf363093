// FormPromo: the picture sequence and the buttons.
#include "screens/FormPromo.h"
#include "screens/MenuSounds.h"

#include "BXGraphics.h"
#include "BXImage.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "GLSystem.h"
#include "Game.h"
#include "model/Res.h"

namespace {

// The alpha climbs from 0 at count FADE and would come to 255 at 2 * FADE, so this count and FADE
// have to change together if the fade is to end without a jump.
constexpr int PICTURE_SHOWN = 40;   // the first picture is whole
constexpr int SECOND_PICTURE = 100; // the second picture and the buttons appear
enum { BUTTON_STORE = 1, BUTTON_CLOSE, BUTTON_MOVIE1, BUTTON_MOVIE2 };

} // namespace

FormPromo::FormPromo(const BXRect& rect) : CurtainForm(rect, STEP_OPEN)
{
}

// Defaulted here because the header merely forward-declares BXImage, and the unique_ptr needs the
// complete type to delete the image.
FormPromo::~FormPromo() = default;

void FormPromo::onInit()
{
    const Res& res = *game().m_pRes;
    BXGraphics* pGraphics = game().getGraphics();
    if (pGraphics != nullptr) {
        m_pImage.reset(pGraphics->createImage("gui_promo.png", 0, 0, BXImage::PF_AUTO));
        m_pFont = pGraphics->getFont("ErinGoBragh19");
    }
    BXImage* pPromo = m_pImage.get();
    new BXUIImage(this, 0, 0, pPromo, &res.getRect(371));
    m_pUIPicture1 = new BXUIImage(this, 0, 82, pPromo, &res.getRect(380));
    m_pUIPicture2 = new BXUIImage(this, 0, 46, pPromo, &res.getRect(381));
    // Takes two neighbouring sprites: nSprite is the normal face and nSprite + 1 the highlighted
    // one, so the store button uses 376 and 377.
    const auto button = [&](int x, int y, int nSprite, int nValue) {
        auto* pButton = new BXUIButton(this, x, y, pPromo, &res.getRect(nSprite), nValue);
        pButton->setHighlight(res.getRect(nSprite + 1).m_nX, res.getRect(nSprite + 1).m_nY);
        return pButton;
    };
    m_pBtnStore = button(143, 152, 376, BUTTON_STORE);
    m_pBtnClose = button(143, 138, 378, BUTTON_CLOSE);
    m_pBtnMovie1 = button(115, 61, 372, BUTTON_MOVIE1);
    m_pBtnMovie2 = button(115, 100, 374, BUTTON_MOVIE2);
    addCurtain();
}

// The in-game pictures go before the page's own are loaded, so the two sets are not held together.
// The null tests matter because onInit creates no image when there is no renderer.
void FormPromo::onLoadResources()
{
    BXImage* pGui = game().m_pImages[Game::IMAGE_INGAME_GUI];
    if (pGui != nullptr && pGui->isLoaded())
        pGui->unload();
    game().unloadImageSoldiers();
    for (BXImage* pImage : {game().m_pImages[Game::IMAGE_EXTRA], m_pImage.get()})
        if (pImage != nullptr && !pImage->isLoaded())
            pImage->load();
}

void FormPromo::onUnloadResources()
{
    // Unloads the image but keeps the object, since the widgets hold its raw pointer;
    // onLoadResources loads it again.
    if (m_pImage != nullptr && m_pImage->isLoaded())
        m_pImage->unload();
}

void FormPromo::onShow()
{
    setFocus(nullptr);
    restart();
    // onOpened leaves widgets visible, so a repeated showing has to hide them before the sequence
    // starts over.
    for (BXUI* pWidget : {static_cast<BXUI*>(m_pUIPicture1), static_cast<BXUI*>(m_pUIPicture2), static_cast<BXUI*>(m_pBtnStore),
                          static_cast<BXUI*>(m_pBtnClose), static_cast<BXUI*>(m_pBtnMovie1), static_cast<BXUI*>(m_pBtnMovie2)})
        pWidget->setVisible(false);
}

// Returns true from count 100 on, which ends the opening and lets onOpened swap the pictures. The
// first picture is made visible at exactly FADE, so the counter must not step over that value.
bool FormPromo::onFadingIn(int nCounter)
{
    if (nCounter == FADE) {
        m_pUIPicture1->setVisible(true);
        m_pUIPicture1->setAlpha(0);
    } else if (nCounter > FADE && nCounter < PICTURE_SHOWN) {
        m_pUIPicture1->setAlpha((nCounter - FADE) * 255 / FADE);
    } else if (nCounter == PICTURE_SHOWN) {
        m_pUIPicture1->setAlpha(255);
    }
    return nCounter >= SECOND_PICTURE;
}

void FormPromo::onOpened()
{
    m_pUIPicture1->setVisible(false);
    for (BXUI* pWidget : {static_cast<BXUI*>(m_pUIPicture2), static_cast<BXUI*>(m_pBtnStore), static_cast<BXUI*>(m_pBtnClose),
                          static_cast<BXUI*>(m_pBtnMovie1), static_cast<BXUI*>(m_pBtnMovie2)})
        pWidget->setVisible(true);
}

void FormPromo::onClosed()
{
    game().show(Game::FORM_WORLD_MAP, 0);
}

void FormPromo::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    // Clicks count while the page is waiting, so a second click on close during the fade does
    // nothing.
    if (nCode != BXUIButton::EVENT_CLICK || !isWaiting())
        return;
    game().playSound(SOUND_CLICK);
    auto* pSystem = static_cast<GLSystem*>(BXSystem::m_pInstance);
    if (pSender == m_pBtnClose)
        close();
    else if (pSender == m_pBtnMovie1)
        pSystem->playMovie(MOVIE_1);
    else if (pSender == m_pBtnMovie2)
        pSystem->playMovie(MOVIE_2);
    // The store button has no page of ours to open.
}
