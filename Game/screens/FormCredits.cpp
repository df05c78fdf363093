// FormCredits: the lines of the roll, its timing, dragging and leaving.
#include "screens/FormCredits.h"
#include "screens/MenuSounds.h"

#include "BXFont.h"
#include "BXGraphics.h"
#include "BXImage.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "Game.h"
#include "model/Res.h"

#include <algorithm>
#include <iterator>

namespace {

// Passed to the button as its number; onEvent recognises the button by its pointer instead.
constexpr int CREDITS_BUTTON_BACK = 1;

// Three sections parted by "~~~": two open with the name of a team, each lists roles with who
// filled them; the last ends with the testers, the thanks and the closing lines.
constexpr const char* LINES[] = {
    "The Ravelmoor Project", "",
    "~ Game Design ~", "The Ravelmoor design team", "",
    "~ Programming ~", "The Ravelmoor engine team", "ravelmoor.invalid", "",
    "~ Art ~", "Pictures drawn at build time", "from the game's own tables", "",
    "~ Sound ~", "Effects and music synthesised", "with SoX and LAME", "",
    "", "~~~", "",
    "The Free Software Community", "",
    "~ Audio Engine ~", "ZVON, our own mixer", "libogg and libvorbis", "libFLAC", "",
    "~ Social Client ~", "VudaRovod, our own client", "libcurl", "forum.ravelmoor.invalid", "",
    "~ Platform ~", "SDL2", "Mesa and EGL", "libpng", "zlib", "SQLite", "",
    "", "~~~", "",
    "~ Tools ~", "CMake and Ninja", "GCC and Clang", "ccache", "",
    "~ Quality Assurance ~", "GoogleTest", "Google Benchmark", "libFuzzer", "AddressSanitizer",
    "UndefinedBehaviorSanitizer", "ThreadSanitizer", "ImageMagick", "FFmpeg", "SoX", "Python",
    "The headless test runs", "The screenshot tour", "The continuous build", "Every bug report",
    "Valgrind", "GDB", "strace", "Xvfb", "llvmpipe", "sqlite3", "ffprobe", "lame", "twolame", "oauthlib",
    "git", "Coverage runs", "Fuzzing corpora", "Golden pictures", "",
    "", "", "",
    "~ Special Thanks ~", "Debian", "The GNU Project", "Everyone who plays", "Thank you for playing!",
    "See you in Ravelmoor.",
    "", "", "", "", "", "", "", "", "", "", "",
    "The Ravelmoor Project", "and", "The Free Software Community"};
// LINE_COUNT bounds the drawing loop and sets the scroll distances, so adding or removing a line
// means changing the constant in the header too.
static_assert(std::size(LINES) == FormCredits::LINE_COUNT, "the roll has 100 lines");

} // namespace

FormCredits::FormCredits(const BXRect& rect) : BXForm(rect, 1)
{
}

// An index outside the roll gives an empty string, so the result is never null.
const char* FormCredits::line(int i)
{
    return i >= 0 && i < LINE_COUNT ? LINES[i] : "";
}

void FormCredits::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    m_pFont = game().getFont("ErinGoBragh19");
    new BXUIImage(this, 0, 0, game().m_pImages[Game::IMAGE_GUI_MAP], &res.getRect(301));
    const BXRect& banner = res.getRect(118);
    m_pUITitleBkg = new BXUIImage(this, (m_Rect.m_nWidth - banner.m_nWidth) / 2, 0, pMenu, &banner);
    const BXRect& back = res.getRect(148);
    m_pBtnBack = new BXUIButton(this, m_Rect.m_nWidth - 24 - back.m_nWidth, m_Rect.m_nHeight - 22 - back.m_nHeight,
                                pMenu, &back, CREDITS_BUTTON_BACK);
    // The fallback of 19 must match the one in drawOnTop, or the roll would be drawn with another
    // spacing than its end was computed for.
    const int h = m_pFont != nullptr ? m_pFont->getLineHeight() : 19;
    const int nTotal = LINE_COUNT * h;
    m_nScrollEnd = 2 * (nTotal + 160) + 30;
    m_nScrollStop = 2 * (nTotal + 160) - 120;
}

// Pictures already loaded are left alone. Track 1 starts here and onUnloadResources switches to
// track 4, so the two calls belong together.
void FormCredits::onLoadResources()
{
    BXImage* pMap = game().m_pImages[Game::IMAGE_GUI_MAP];
    if (pMap != nullptr && !pMap->isLoaded())
        pMap->load();
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    if (pMenu != nullptr && !pMenu->isLoaded())
        pMenu->load();
    game().playNewMusic(1);
}

void FormCredits::onUnloadResources()
{
    game().playNewMusic(4);
}

// m_bLeft has to be cleared as well as the position; left set from an earlier showing, it would
// block the roll, dragging and the back button.
void FormCredits::onShow()
{
    setFocus(nullptr);
    m_nScrollY = 0;
    m_bLeft = false;
}

// The flag is what keeps the menu from being requested twice: onUpdate, onMouseDrag and onEvent
// all stop on it.
void FormCredits::leave()
{
    m_bLeft = true;
    game().stopMusic(true);
}

void FormCredits::onUpdate(int /*nElapsed*/)
{
    if (m_bLeft)
        return;
    // Two units are one pixel of text per update. With an end of 4150 an undisturbed roll leaves
    // at 4152, on its 2076th update.
    m_nScrollY += 2;
    if (m_nScrollY > m_nScrollEnd) {
        leave();
        game().show(Game::FORM_MENU, 2);
        game().playSound(SOUND_SCREEN);
    }
}

void FormCredits::onMouseDrag(const int* pTouches, int nCount)
{
    BXForm::onMouseDrag(pTouches, nCount);
    if (m_bLeft || nCount < 1)
        return;
    // Moving the finger up advances the roll, half a pixel of text for each pixel of travel. The
    // clamp stops at the end itself, so a drag cannot leave the form; the next onUpdate does.
    m_nScrollY = std::clamp(m_nScrollY + pTouches[3] - pTouches[1], 0, m_nScrollEnd);
}

void FormCredits::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != BXUIButton::EVENT_CLICK || pSender != m_pBtnBack || m_bLeft)
        return;
    // Past the end drawOnTop stops after the title, so the lines vanish at once while the menu is
    // on its way.
    m_nScrollY = m_nScrollEnd + 1;
    leave();
    game().playSound(SOUND_BACK);
    game().show(Game::FORM_MENU, 2);
    game().playSound(SOUND_SCREEN);
}

// Hiding the button keeps it out of the layer pass, and the later redraw puts it above lines that
// scroll through its place. A button that was already hidden stays hidden.
void FormCredits::onDraw(BXGraphics* pGraphics, int x, int y)
{
    const bool bBack = m_pBtnBack != nullptr && m_pBtnBack->isVisible();
    if (bBack)
        m_pBtnBack->setVisible(false);
    beginDraw(pGraphics, x, y);
    for (int nLayer = 0; nLayer < m_nDrawLayerCount; nLayer++)
        drawLayer(pGraphics, x, y, nLayer);
    drawOnTop(pGraphics, x, y);
    if (bBack) {
        m_pBtnBack->setVisible(true);
        m_pBtnBack->onRedraw(pGraphics, x, y);
    }
    endDraw(pGraphics);
}

void FormCredits::drawOnTop(BXGraphics* pGraphics, int /*x*/, int y)
{
    pGraphics->drawText(240, y + 13, "Credits", 0x000000, m_pFont, BXGraphics::ALIGN_CENTER);
    if (m_nScrollY >= m_nScrollEnd)
        return;
    const int h = m_pFont != nullptr ? m_pFont->getLineHeight() : 19;
    const int s = std::min(m_nScrollY, m_nScrollStop);
    for (int i = 0; i < LINE_COUNT; ++i) {
        // r is the line's place in a window 0..234, drawn 45 pixels lower. With y = 0 the first
        // line starts at 255, outside it, and enters at r = 234 once m_nScrollY reaches 42.
        const int r = y + 255 - s / 2 + i * h;
        if (LINES[i][0] != '\0' && r >= 0 && r <= 234)
            pGraphics->drawText(240, r + 45, LINES[i], 0xC3DBEC, m_pFont, BXGraphics::ALIGN_CENTER);
    }
}
