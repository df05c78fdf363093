// GameUI: the seven HUD elements, their touches and texts.
#include "battle/GameUI.h"

#include "BXApp.h"
#include "BXAssert.h"
#include "BXFont.h"
#include "BXGraphics.h"
#include "model/DataGame.h"
#include "model/Res.h"
#include "screens/FormGame.h"

#include <cstdio>

namespace {

// Larger amounts are cut to whole thousands: 12999 is shown as 12K.
constexpr int GOLD_SHORT_ABOVE = 9999;

// Sprites by type: the plain one and the one shown while the switch is on (-1 none).
constexpr int SPRITE[GameUI::TYPE_COUNT] = {0, 1, 4, 3, 51, -1, 52};
// Both tables are indexed by the TYPE_ values and must keep their order. The rows differ just for
// pause (1 and 2) and fast-forward (4 and 5).
constexpr int SPRITE_ON[GameUI::TYPE_COUNT] = {0, 2, 5, 3, 51, -1, 52};

} // namespace

GameUI::GameUI(FormGame* pForm, DataGame* pDataGame, int nType, BXImage* pImage)
    : BXObject(pForm)
    , m_pImage(pImage)
    , m_pFont(nullptr)
    , m_pDataGame(pDataGame)
    , m_nType(nType)
    , m_nValue(0)
{
    // The type indexes the sprite tables below, so it has to be in range before
    // calcDrawAndTextureRect runs.
    BX_ASSERT(nType >= 0 && nType < TYPE_COUNT);
    m_pFont = BXApp::getInstance() != nullptr ? BXApp::getInstance()->getFont("BookAntiqua19") : nullptr;
    m_strText2.set("");
    // refresh formats a number when it differs from m_nValue, which starts at 0. Without this "0",
    // a gold or lives count of 0 would show as blank.
    if (nType == TYPE_GOLD || nType == TYPE_LIVES || nType == TYPE_INFO)
        m_strText.set("0");
    else
        m_strText.set("");
    m_strStatus.set("");
    addToDrawLayer(DRAW_LAYER, true);
    // Comes last because the wave counter's rectangle takes its height from the font set above.
    calcDrawAndTextureRect();
}

FormGame* GameUI::form() const
{
    // The cast holds because the constructor accepts nothing but a FormGame as owner.
    return static_cast<FormGame*>(getOwner());
}

void GameUI::getPos(int& /*x*/, int& /*y*/)
{
    BX_ASSERT(!"NOT USED!");
}

// For the two switches m_nValue stores the state the sprite was chosen for. refresh compares it
// with the form and calls this again after a change.
void GameUI::calcDrawAndTextureRect()
{
    const FormGame* pForm = form();
    if (m_nType == TYPE_PAUSE)
        m_nValue = pForm->m_bPause ? 1 : 0;
    else if (m_nType == TYPE_FAST_FORWARD)
        m_nValue = pForm->m_bFastForward ? 1 : 0;
    const bool bOn = (m_nType == TYPE_PAUSE || m_nType == TYPE_FAST_FORWARD) && m_nValue != 0;
    const int nSprite = bOn ? SPRITE_ON[m_nType] : SPRITE[m_nType];
    if (nSprite < 0) {
        // An x of -1 marks an element without a sprite: onDraw then skips the picture and
        // onMouseDown ignores the touch.
        m_Src.set(-1, 0, 0, 0);
        m_Rect.set(365, 39, 108, m_pFont != nullptr ? m_pFont->getLineHeight() : 0);
        return;
    }
    m_Src = pForm->getRes().getRect(nSprite);
    const int w = m_Src.m_nWidth;
    const int h = m_Src.m_nHeight;
    switch (m_nType) {
    case TYPE_GOLD: m_Rect.set(6, 6, w, h); break;
    case TYPE_PAUSE: m_Rect.set(69, 6, w, h); break;
    case TYPE_FAST_FORWARD: m_Rect.set(365, 6, w, h); break;
    case TYPE_LIVES: m_Rect.set(418, 6, w, h); break;
    case TYPE_INFO: m_Rect.set(109, 6, w, h); break;
    // Reached by the options button, the one type left, since the wave counter has returned above.
    // Its bottom edge stays at y 314 whatever the sprite's height: 40 pixels high puts it at 274.
    default: m_Rect.set(6, 314 - h, w, h); break;
    }
}

void GameUI::toScreen(int& x, int& y) const
{
    form()->mapToScreen(x, y);
}

int GameUI::onMouseDown(int x, int y, bool bPress)
{
    if (!m_bVisible || m_Src.m_nX == -1)
        return -1;
    // The rectangle is in screen pixels while the touch arrives as a map point, so it must be
    // converted before the test.
    toScreen(x, y);
    if (x < m_Rect.m_nX || x >= m_Rect.m_nX + m_Rect.m_nWidth || y < m_Rect.m_nY ||
        y >= m_Rect.m_nY + m_Rect.m_nHeight)
        return -1;
    // Without bPress the call just reports that the point is on the element, and nothing is
    // switched.
    if (!bPress)
        return ANSWER;
    FormGame* pForm = form();
    switch (m_nType) {
    // A touch on the gold display toggles pause just like the pause button.
    case TYPE_GOLD:
    case TYPE_PAUSE:
        pForm->setPause(!pForm->m_bPause);
        pForm->playSound(SOUND_TOGGLE);
        break;
    case TYPE_FAST_FORWARD:
        pForm->setFastForward(!pForm->m_bFastForward);
        pForm->playSound(SOUND_TOGGLE);
        break;
    case TYPE_OPTIONS:
        pForm->playSound(SOUND_OPTIONS);
        pForm->handleOptions();
        break;
    // Lives and the info panel do nothing, yet they still answer, so the touch counts as theirs.
    default:
        break;
    }
    return ANSWER;
}

void GameUI::setInfoText(const char* pText1, const char* pText2)
{
    if (pText1 == nullptr || *pText1 == '\0') {
        // Text and value go back to 0 together, so refresh writes the score again as soon as it is
        // not 0. The old second line may stay, because onDraw reads it just while m_nValue is
        // negative.
        m_strText.set("0");
        m_nValue = 0;
        return;
    }
    m_strText.set(pText1);
    // A negative value stops refresh from writing the score over these texts.
    m_nValue = -1;
    m_strText2.set(pText2 != nullptr ? pText2 : "");
}

// One line serves three messages, in this order: pause, then the countdown, then fast-forward. It
// is rebuilt on each call, so an outdated message cannot remain.
void GameUI::refreshStatus()
{
    const FormGame* pForm = form();
    m_strStatus.set("");
    if (pForm->m_bPause) {
        m_strStatus.set("PAUSED");
        return;
    }
    const DataGame& g = *m_pDataGame;
    if (g.m_nAttackingWalkerCount == 0 && g.m_SpawnObjects.size() == 0) {
        // Rounds up to whole units of 60: a delay of 61 gives 2, 60 and 1 both give 1, and 0 gives
        // 0.
        const int n = (g.calcAllAttackDelay() + 59) / 60;
        // The text is formatted when the number changes. The second test keeps a countdown from
        // starting at 1: from 0 it needs at least 2, though a running one still goes from 2 to 1.
        if (n != m_nCountdown && !(m_nCountdown == 0 && n <= 1)) {
            m_nCountdown = n > 0 ? n : 0;
            if (m_nCountdown > 0)
                m_strText.set("Attack begins in %d", n);
        }
        if (m_nCountdown > 0) {
            // The pause element draws m_strStatus, so its m_strText is free to hold the countdown
            // text between changes.
            m_strStatus.set(m_strText);
            return;
        }
    } else {
        // Enemies are on the map or still to spawn, so the next quiet phase starts a new
        // countdown.
        m_nCountdown = 0;
    }
    if (pForm->m_bFastForward)
        m_strStatus.set("FAST FORWARDING");
}

void GameUI::refresh()
{
    const DataGame& g = *m_pDataGame;
    switch (m_nType) {
    case TYPE_GOLD:
        if (g.getGold() != m_nValue) {
            m_nValue = g.getGold();
            if (m_nValue > GOLD_SHORT_ABOVE)
                m_strText.set("%dK", m_nValue / 1000);
            else
                m_strText.set("%d", m_nValue);
        }
        break;
    case TYPE_PAUSE:
        if ((form()->m_bPause ? 1 : 0) != m_nValue)
            calcDrawAndTextureRect();
        refreshStatus();
        break;
    case TYPE_FAST_FORWARD:
        if ((form()->m_bFastForward ? 1 : 0) != m_nValue)
            calcDrawAndTextureRect();
        break;
    case TYPE_LIVES:
        if (g.getLives() != m_nValue) {
            m_nValue = g.getLives();
            m_strText.set("%d", m_nValue);
        }
        break;
    case TYPE_INFO:
        // A negative value means setInfoText has put texts here, and the score must leave them
        // alone.
        if (m_nValue >= 0 && g.m_nAttackGroup > 0 && g.getScore() != m_nValue) {
            m_nValue = g.getScore();
            m_strText.set("%d", m_nValue);
        }
        break;
    case TYPE_WAVE:
        // The empty text forces the first formatting, as the group number may equal the initial
        // value 0.
        if (g.m_nAttackGroup != m_nValue || m_strText.isEmpty()) {
            m_nValue = g.m_nAttackGroup;
            m_strText.set("Wave %d", m_nValue);
        }
        break;
    default:
        break;
    }
}

void GameUI::onDraw(BXGraphics* g, int /*x*/, int /*y*/, int /*nLayer*/)
{
    if (!m_bVisible)
        return;
    refresh();
    const BXRect& r = m_Rect;
    // Read after refresh, so it matches the text about to be drawn. The score appears without the
    // panel's picture, which is kept for the info texts.
    const bool bScore = m_nType == TYPE_INFO && m_nValue >= 0;
    if (m_Src.m_nX != -1 && m_pImage != nullptr && !bScore)
        g->drawImage(m_pImage, r.m_nX, r.m_nY, m_Src);
    if (m_pFont == nullptr)
        return;
    switch (m_nType) {
    case TYPE_GOLD:
        g->drawText(r.m_nX + 41, r.m_nY + 7, m_strText.getText(), COLOUR_TEXT, m_pFont, BXGraphics::ALIGN_CENTER);
        break;
    case TYPE_PAUSE:
        if (!m_strStatus.isEmpty())
            g->drawText(6, 39, m_strStatus.getText(), COLOUR_TEXT, m_pFont, BXGraphics::ALIGN_LEFT);
        break;
    case TYPE_LIVES:
        g->drawText(r.m_nX + 39, r.m_nY + 7, m_strText.getText(), COLOUR_TEXT, m_pFont, BXGraphics::ALIGN_CENTER);
        break;
    case TYPE_INFO:
        if (bScore) {
            // Until the first attack group has begun there is no score on screen.
            if (m_pDataGame->m_nAttackGroup > 0)
                g->drawText(r.m_nX + r.m_nWidth / 2, r.m_nY + 5, m_strText.getText(), COLOUR_TEXT, m_pFont,
                            BXGraphics::ALIGN_CENTER);
        } else if (m_strText2.isEmpty()) {
            g->drawText(r.m_nX + r.m_nWidth / 2, r.m_nY + 5, m_strText.getText(), COLOUR_TEXT, m_pFont,
                        BXGraphics::ALIGN_CENTER);
        } else {
            // Two lines are set 13 pixels apart, around the height where a single line would
            // stand.
            g->drawText(r.m_nX + r.m_nWidth / 2, r.m_nY - 2, m_strText.getText(), COLOUR_TEXT, m_pFont,
                        BXGraphics::ALIGN_CENTER);
            g->drawText(r.m_nX + r.m_nWidth / 2, r.m_nY + 11, m_strText2.getText(), COLOUR_TEXT, m_pFont,
                        BXGraphics::ALIGN_CENTER);
        }
        break;
    case TYPE_WAVE:
        g->drawText(r.m_nX + 54, r.m_nY, m_strText.getText(), COLOUR_TEXT, m_pFont, BXGraphics::ALIGN_CENTER);
        break;
    default:
        break;
    }
}
