// FormLoading: the start-up step machine, one step per 33 ms update.
#include "screens/FormLoading.h"

#include "BXGraphics.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "GLImage.h"
#include "GLSystem.h"
#include "Game.h"
#include "model/Res.h"

namespace {

// A picture missing from the bundle stays unloaded; the screen goes on without it.
void loadPicture(GLImage* pImage)
{
    // onShow can start the steps again, so a picture that is still in memory must not be loaded a
    // second time.
    if (!pImage->isLoaded())
        pImage->load();
}

void unloadPicture(GLImage* pImage)
{
    if (pImage->isLoaded())
        pImage->unload();
}

} // namespace

FormLoading::FormLoading(const BXRect& rect) : BXForm(rect, 1)
{
    m_pSplash = new GLImage("splash.png", 0, 0, BXImage::PF_AUTO);
    m_pPublisher = new GLImage("Quennet.png", 0, 0, BXImage::PF_AUTO);
}

FormLoading::~FormLoading()
{
    // The widgets belong to the form and go with it.
    delete m_pSplash;
    delete m_pPublisher;
}

void FormLoading::onInit()
{
    Game* pGame = Game::getInstance();
    const Res& res = *pGame->m_pRes;
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    const BXRect whole(0, 0, w, h);
    // One widget serves both pictures: it covers the whole form with the splash first and is given
    // the publisher picture once the splash has gone dark.
    m_pPicture = new BXUIImage(this, 0, 0, w, h, m_pSplash, &whole);
    m_pBackground = new BXUIImage(this, 0, 0, pGame->m_pImages[Game::IMAGE_GUI_MENU], &res.getRect(152));
    m_pLogo = new BXUIImage(this, 5, 5, 296, 157, pGame->m_pImages[Game::IMAGE_GUI_MENU], &res.getRect(116));
    const BXRect& tap = res.getRect(387);
    m_pTap = new BXUIImage(this, (w - tap.m_nWidth) / 2, h - tap.m_nHeight - 10, pGame->m_pImages[Game::IMAGE_EXTRA], &tap);
    m_pTap->setBlinking(1);
    for (BXUIImage* pWidget : {m_pPicture, m_pBackground, m_pLogo, m_pTap})
        pWidget->setVisible(false);
}

void FormLoading::onShow()
{
    m_nStep = STEP_START;
    m_nCounter = 0;
    if (GLSystem* pSystem = GLSystem::instance(); pSystem != nullptr)
        pSystem->setAutoFlipVertical(true);
}

// Runs inside the read that waitForSavedData began. If the game had to wait, that method has
// already loaded the fonts, so loadFonts must bear a second call.
void FormLoading::initializeSystem()
{
    Game* pGame = Game::getInstance();
    pGame->loadFonts();
    pGame->initializeData();
}

bool FormLoading::waitForSavedData()
{
    // The player's progress is read once, as the data model is made: read while another program
    // holds the store, it could fail, and the game would start on a new profile. The wait ends
    // when a read of the store has succeeded (not when a look finds it free, which a holder that
    // comes back makes worthless): the data model is made inside that read.
    const bool bHeld = BXSystem::m_pInstance != nullptr && !BXSystem::m_pInstance->beginReadingSavedData();
    Game* pGame = Game::getInstance();
    // The two lines are made at the first failed try and only shown or hidden afterwards. The
    // fonts are loaded here because initializeSystem, which otherwise loads them, has not run yet.
    if (bHeld && m_pWaitNote[0] == nullptr) {
        pGame->loadFonts();
        BXFont* pFont = pGame->getFont("BookAntiqua19");
        const int x = m_Rect.m_nWidth / 2;
        const int y = m_Rect.m_nHeight - 56;
        m_pWaitNote[0] = new BXUIText(this, x, y, "Waiting for your saved game...", 0x00FFFFFF, pFont, BXGraphics::ALIGN_CENTER);
        m_pWaitNote[1] = new BXUIText(this, x, y + 24, "Another program is using it.", 0x00FFFFFF, pFont,
                                      BXGraphics::ALIGN_CENTER);
    }
    // The end of a wait hides the lines again; before the first wait both entries are null.
    for (BXUIText* pLine : m_pWaitNote)
        if (pLine != nullptr)
            pLine->setVisible(bHeld);
    return !bHeld;
}

void FormLoading::onUpdate(int /*nElapsed*/)
{
    // While a battle is waiting the intro steps stand still and each update tries the store again.
    // The battle is started inside the open read, which is ended only after it.
    if (Game* pGame = Game::getInstance(); pGame->isBattleWaiting()) {
        if (waitForSavedData()) {
            pGame->startBattleFromHost();
            if (BXSystem::m_pInstance != nullptr)
                BXSystem::m_pInstance->endReadingSavedData();
        }
        return;
    }
    // The two start steps last one update and set the counter to 0 themselves, so they are not
    // counted.
    if (m_nStep != STEP_START && m_nStep != STEP_PUBLISHER_START)
        m_nCounter++;
    // The branches below test this copy, so a change to m_nCounter takes effect only at the next
    // update.
    const int c = m_nCounter;
    switch (m_nStep) {
    case STEP_START:
        loadPicture(m_pSplash);
        m_pPicture->setVisible(true);
        m_pPicture->setBrightness(0);
        m_nStep = STEP_WAIT;
        m_nCounter = 0;
        break;
    case STEP_WAIT:
        // The picture stays black for counts 1 to 4; the fifth moves on.
        if (c > 4) {
            m_nStep = STEP_SPLASH;
            m_nCounter = 0;
        }
        break;
    case STEP_SPLASH:
        if (c <= FADE) {
            m_pPicture->setBrightness(c * 255 / FADE);
        } else if (c == INIT_AT) {
            // A failed try takes the counter back from 31 to 30, so the next update arrives at 31
            // and tries again.
            if (!waitForSavedData()) {
                m_nCounter--; // the splash stays until the store is free
                break;
            }
            initializeSystem();
            if (BXSystem::m_pInstance != nullptr)
                BXSystem::m_pInstance->endReadingSavedData();
            loadPicture(m_pPublisher);
            // From 31 to 56: the next update counts 57, so the splash stays bright for three more
            // updates before the fade-out starts at 60.
            m_nCounter += INIT_JUMP;
        } else if (c >= 60 && c < 90) {
            m_pPicture->setBrightness((90 - c) * 255 / FADE);
        } else if (c >= 90) {
            // The pictures are swapped at brightness 0, so the change is not seen, and the splash
            // is unloaded only once the widget no longer uses it.
            m_pPicture->setBrightness(0);
            m_pPicture->setImage(m_pPublisher);
            unloadPicture(m_pSplash);
            m_nStep = STEP_PUBLISHER_START;
        }
        break;
    case STEP_PUBLISHER_START:
        m_nStep = STEP_PUBLISHER;
        m_nCounter = 0;
        break;
    case STEP_PUBLISHER:
        if (c <= FADE) {
            m_pPicture->setBrightness(c * 255 / FADE);
        } else if (c >= 60 && c < 90) {
            m_pPicture->setBrightness((90 - c) * 255 / FADE);
        } else if (c == 90) {
            // Hidden before the unload, so the widget does not draw a picture that is gone. The
            // screen stays black until the title is set up at count 95.
            m_pPicture->setVisible(false);
            unloadPicture(m_pPublisher);
        } else if (c > 94) {
            m_pBackground->setVisible(true);
            m_pBackground->setBrightness(0);
            m_pLogo->setVisible(true);
            m_pLogo->setAlpha(0);
            m_pTap->setVisible(true);
            m_pTap->setAlpha(0);
            m_nStep = STEP_TITLE;
            m_nCounter = 0;
        }
        break;
    case STEP_TITLE:
        if (c <= FADE) {
            m_pBackground->setBrightness(c * 255 / FADE);
            m_pLogo->setAlpha(c * 255 / FADE);
            m_pTap->setAlpha(c * 255 / FADE);
        } else if (c == TITLE_MUSIC_AT) {
            Game::getInstance()->playNewMusic(0);
        } else if (c == TITLE_READY_AT) {
            m_pTap->setBlinking(30);
            if (GLSystem* pSystem = GLSystem::instance(); pSystem != nullptr)
                pSystem->initVudarovod();
        }
        break;
    case STEP_LEAVING:
        if (c <= 15) {
            // Falls from 247 to 128, the brightness at which the menu takes up the same background
            // on its first show.
            m_pBackground->setBrightness(255 - c * 127 / 15);
        } else if (c == LEAVE_UPDATES) {
            // The step does not change afterwards; testing for exactly 16 keeps the menu from
            // being shown again should the counter run on.
            Game::getInstance()->show(Game::FORM_MENU, 0);
        }
        break;
    default:
        break;
    }
}

void FormLoading::onMouseDown(int /*x*/, int /*y*/)
{
    if (m_nStep == STEP_SPLASH || m_nStep == STEP_PUBLISHER) {
        // A tap while the picture is fully bright shortens its stay: at count 37 it jumps to 55,
        // just ahead of the fade-out at 60. Taps during the fades are ignored.
        if (m_nCounter >= 37 && m_nCounter <= 54)
            m_nCounter = 55;
    } else if (m_nStep == STEP_TITLE && m_nCounter > TITLE_READY_AT) {
        m_nStep = STEP_LEAVING;
        m_nCounter = 0;
        m_pLogo->setVisible(false);
        m_pTap->setVisible(false);
        m_pTap->setBlinking(0);
        Game::getInstance()->playSound(36);
    }
}

void FormLoading::onDrawBackground(BXGraphics* pGraphics, const BXRect* /*pRect*/, int /*x*/, int /*y*/)
{
    pGraphics->clearScreen(0, 0, 0);
}
