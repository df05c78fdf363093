// DialogMenuBox: the boxes' widgets, their step machine and the answer.
#include "screens/DialogMenuBox.h"
#include "screens/MenuSounds.h"

#include "BXFont.h"
#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "BXUITiledImage.h"
#include "Game.h"
#include "model/Res.h"

namespace {

// Builds a message or choice box from a Layout and drives it from opening to answer. onShow hides
// the widgets, onUpdate raises the panel and reveals the rest, and a click in the waiting step
// stores the result and starts a short pause. The closing animation follows, and only then does
// the form get the answer. Derived boxes hook in through onOpened, isButtonShown, onWaitingClick,
// resultOf and onClosed.
constexpr int RES_PANEL_TILES = 121; // nine 50 x 50 tiles, row by row
// The middle of the default 353 pixel panel, as the lines are drawn centred; a panel of another
// width would need another value.
constexpr int LINE_X = 176;

} // namespace

// Centres the panel: in a 480 x 320 rectangle the default 353 x 203 panel gets x0 63 and y0 58.
DialogMenuBox::DialogMenuBox(const BXRect& rect, const Layout& layout) : BoxRiseDialog(rect), m_Layout(layout)
{
    m_nX0 = (rect.m_nWidth - layout.nPanelWidth) / 2;
    m_nY0 = (rect.m_nHeight - layout.nPanelHeight) / 2;
}

void DialogMenuBox::onInit()
{
    Game* pGame = Game::getInstance();
    const Res& res = *pGame->m_pRes;
    // The panel, banner and button entries of the layout are all cut from this one image, so they
    // must be chosen to match bInGameImage.
    BXImage* pMenu = pGame->m_pImages[m_Layout.bInGameImage ? Game::IMAGE_INGAME_GUI : Game::IMAGE_GUI_MENU];
    m_pFont = pGame->getFont("ErinGoBragh19");
    const int nLineHeight = m_pFont != nullptr ? m_pFont->getLineHeight() : 19;
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;

    createDimmer();
    const BXRect panel(m_nX0, m_nY0, m_Layout.nPanelWidth, m_Layout.nPanelHeight);
    if (m_Layout.nPanelRes >= 0) {
        m_pPanel = new BXUIImage(this, panel, pMenu, &res.getRect(m_Layout.nPanelRes));
    } else {
        auto* pTiles = new BXUITiledImage(this, panel.m_nX, panel.m_nY, panel.m_nWidth, panel.m_nHeight, pMenu);
        pTiles->setTile(&res.getRect(RES_PANEL_TILES), &res.getRect(RES_PANEL_TILES + 1), &res.getRect(RES_PANEL_TILES + 2),
                        &res.getRect(RES_PANEL_TILES + 3), &res.getRect(RES_PANEL_TILES + 4),
                        &res.getRect(RES_PANEL_TILES + 5), &res.getRect(RES_PANEL_TILES + 6),
                        &res.getRect(RES_PANEL_TILES + 7), &res.getRect(RES_PANEL_TILES + 8));
        m_pPanel = pTiles;
    }
    if (m_Layout.bBanner) {
        const BXRect& banner = res.getRect(m_Layout.nBannerRes);
        m_pBanner = new BXUIImage(this, m_nX0 + (m_Layout.nPanelWidth - banner.m_nWidth) / 2, m_nY0 - 11, pMenu, &banner);
    }
    for (int i = 0; i < m_Layout.nLines; i++)
        m_pLines[i] = new BXUIText(this, m_nX0 + LINE_X, m_nY0 + m_Layout.nLineTop + i * nLineHeight, "", 0, m_pFont,
                                   BXGraphics::ALIGN_CENTER);
    const BXRect& pressed = res.getRect(m_Layout.nButtonPressedRes);
    for (int i = 0; i < m_Layout.nButtons; i++) {
        m_pButtons[i] = new BXUIButton(this, m_nX0 + m_Layout.nButtonX, m_nY0 + m_Layout.nButtonTop[i], pMenu,
                                       &res.getRect(m_Layout.nButtonRes), i);
        m_pButtons[i]->setHighlight(pressed.m_nX, pressed.m_nY);
        m_pButtons[i]->setText(m_Layout.bChoice ? "" : "Close", m_pFont);
    }
    // Placed from the dialog's bottom right corner, not the panel's. This is also where placeBox
    // leaves it at the last step.
    if (m_Layout.bChoice)
        m_pBack = new BXUIButton(this, w - BACK_MARGIN - BACK_SIZE, h - BACK_MARGIN - BACK_SIZE, pMenu,
                                 &res.getRect(m_Layout.nBackRes), -1);
}

// Text set before onInit is dropped, because the widget is not there yet; null clears the line.
void DialogMenuBox::setLine(int i, const char* pText)
{
    if (i < m_Layout.nLines && m_pLines[i] != nullptr)
        m_pLines[i]->setText(pText != nullptr ? pText : "");
}

void DialogMenuBox::setButton(int i, const char* pLabel)
{
    if (i < m_Layout.nButtons && m_pButtons[i] != nullptr)
        m_pButtons[i]->setText(pLabel != nullptr ? pLabel : "", nullptr);
}

bool DialogMenuBox::isButtonShown(int /*i*/) const
{
    return true;
}

// Handles each child as a BXUI, so a derived box may add only such widgets. Those are hidden here
// too and return when the opening ends.
void DialogMenuBox::onShow()
{
    restart();
    for (int i = 0; i < m_Objects.size(); i++) {
        auto* pWidget = m_Objects.at<BXUI>(i);
        if (pWidget != m_pDimmer)
            pWidget->setVisible(false);
    }
    m_pDimmer->setVisible(true);
    m_pDimmer->setAlpha(0);
}

// The back button slides in from the right edge: it stands at w for c = 0, w - 27 for c = 5 and w
// - 54 for c = 10. Multiplying before dividing keeps the steps even.
void DialogMenuBox::placeBox(int c)
{
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    BoxRise::place(m_pPanel, m_Layout.nPanelWidth, m_Layout.nPanelHeight, w, h, c);
    if (m_pBack != nullptr) {
        const BXRect& back = m_pBack->getRect();
        m_pBack->setRect(BXRect(w - (BACK_SIZE + BACK_MARGIN) * c / ANIMATION_UPDATES, back.m_nY, back.m_nWidth, back.m_nHeight));
    }
}

void DialogMenuBox::onUpdate(int /*nElapsed*/)
{
    switch (m_nStep) {
    case STEP_STARTING:
        m_pPanel->setVisible(true);
        m_pPanel->setRect(BXRect(0, m_Rect.m_nHeight, m_pPanel->getRect().m_nWidth, m_pPanel->getRect().m_nHeight));
        if (m_pBack != nullptr) {
            const BXRect& back = m_pBack->getRect();
            m_pBack->setRect(BXRect(m_Rect.m_nWidth, back.m_nY, back.m_nWidth, back.m_nHeight));
            m_pBack->setVisible(true);
        }
        enterStep(STEP_OPENING);
        break;
    case STEP_OPENING:
        if (rise()) {
            for (int i = 0; i < m_Objects.size(); i++)
                m_Objects.at<BXUI>(i)->setVisible(true);
            // Runs after everything has been made visible, so that buttons can be hidden again;
            // onOpened comes last and has the final say.
            for (int i = 0; i < m_Layout.nButtons; i++)
                m_pButtons[i]->setVisible(isButtonShown(i));
            onOpened();
            enterStep(STEP_WAITING);
        }
        break;
    case STEP_PAUSING:
        if (++m_nCounter > PAUSE_UPDATES) {
            // Only the panel, the dimmer and the back button stay for the closing.
            for (int i = 0; i < m_Objects.size(); i++) {
                auto* pWidget = m_Objects.at<BXUI>(i);
                if (pWidget != m_pPanel && pWidget != m_pDimmer && pWidget != m_pBack)
                    pWidget->setVisible(false);
            }
            enterStep(STEP_CLOSING);
        }
        break;
    case STEP_CLOSING:
        if (fall()) {
            // An information box sends the caller's tag. A choice box sends its result, except
            // that -1 is held back unless bReportBack is set.
            m_nStep = STEP_CLOSED;
            close();
            onClosed();
            // After the close, so that the form may open another box from its handler.
            if (!m_Layout.bChoice)
                Game::getInstance()->sendDialogResult(this, m_nTag);
            else if (m_nResult != -1 || m_Layout.bReportBack)
                Game::getInstance()->sendDialogResult(this, m_nResult);
        }
        break;
    default:
        break;
    }
}

// Clicks outside the waiting step are ignored, so a second click during the pause cannot change
// the answer. onWaitingClick is asked only once the other tests have passed.
void DialogMenuBox::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != 0 || m_nStep != STEP_WAITING || onWaitingClick(pSender))
        return;
    if (m_Layout.bChoice) {
        if (pSender == m_pBack) {
            m_nResult = -1;
            Game::getInstance()->playSound(SOUND_BACK);
        } else {
            // Stays 0 when the sender is none of the answer buttons, so a derived box must take
            // clicks on its own widgets in onWaitingClick.
            m_nResult = 0;
            for (int i = 0; i < m_Layout.nButtons; i++)
                if (pSender == m_pButtons[i])
                    m_nResult = resultOf(i);
            Game::getInstance()->playSound(SOUND_CLICK);
        }
    } else {
        Game::getInstance()->playSound(SOUND_CLICK);
    }
    enterStep(STEP_PAUSING);
}

// For derived boxes that answer without a button click. It plays no sound, and a result of -1
// follows the back button's rule.
void DialogMenuBox::answer(int nResult)
{
    m_nResult = nResult;
    enterStep(STEP_PAUSING);
}

void DialogMenuBox::onDrawOnTop(BXGraphics* pGraphics, int x, int y)
{
    if (m_nStep != STEP_WAITING || m_pFont == nullptr || pGraphics == nullptr || m_pBanner == nullptr)
        return;
    const BXRect& banner = m_pBanner->getRect();
    const int nX = x + banner.m_nX + banner.m_nWidth / 2;
    const int nY = y + banner.m_nY + 13;
    const int nLimit = banner.m_nWidth - 40;
    // Leaves 20 pixels free on each side of the banner. A title that reaches the limit is split
    // and only its first line drawn; the pieces are freed after drawing, even if there were none
    // to draw.
    if (m_Layout.bFirstTitleLineOnly && m_pFont->stringWidth(m_Title.getText()) >= nLimit) {
        BXVector lines(5, 5);
        m_pFont->splitText(m_Title.getText(), lines, nLimit);
        if (lines.size() > 0)
            pGraphics->drawText(nX, nY, static_cast<const char*>(lines.get(0)), 0, m_pFont, BXGraphics::ALIGN_CENTER);
        m_pFont->freeSplitText(lines);
        return;
    }
    pGraphics->drawText(nX, nY, m_Title.getText(), 0, m_pFont, BXGraphics::ALIGN_CENTER);
}
