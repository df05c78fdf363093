// FormLogBook: the event rows, the reputation achievements and the jingle.
#include "screens/FormLogBook.h"

#include "BXFont.h"
#include "BXGraphics.h"
#include "BXImage.h"
#include "GLSystem.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"

#include <algorithm>

namespace {

// The entry at index i belongs to reputation level i + 1; achievementIds relies on both columns
// having seven entries.
constexpr const char* WARRIOR_IDS[7] = {"19043", "19053", "19063", "19073", "19083", "19093", "19103"};
constexpr const char* MAGE_IDS[7] = {"19113", "19123", "19133", "19143", "19153", "19163", "19173"};

} // namespace

FormLogBook::FormLogBook(const BXRect& rect) : PaperListForm(rect, "Log Book")
{
}

FormLogBook::~FormLogBook() = default;

void FormLogBook::onInit()
{
    PaperListForm::onInit();
    // Without a renderer both images stay null, which drawRows and onUnloadResources allow for.
    if (BXGraphics* pGraphics = game().getGraphics(); pGraphics != nullptr) {
        m_pImageEvents.reset(pGraphics->createImage("gui_event.png", 0, 0, BXImage::PF_AUTO));
        m_pImagePaper.reset(pGraphics->createImage("gui_paper_bkg.pvr", 0, 0, BXImage::PF_AUTO));
    }
}

void FormLogBook::onLoadResources()
{
    // The battle images go first, so the two sets are not held in memory together.
    game().unloadBattleImages();
    Game::loadImages({game().m_pImages[Game::IMAGE_EXTRA], game().m_pImages[Game::IMAGE_GUI_MENU], m_pImageEvents.get(),
                      m_pImagePaper.get()});
}

void FormLogBook::onUnloadResources()
{
    // Only the form's own two images are dropped; the main menu draws from the shared ones as
    // well.
    for (BXImage* pImage : {m_pImageEvents.get(), m_pImagePaper.get()})
        if (pImage != nullptr && pImage->isLoaded())
            pImage->unload();
}

void FormLogBook::onShow()
{
    const int n = game().m_pData != nullptr ? game().m_pData->m_Profile.getEventCount() : 0;
    // The gap after the last row is left out: one event gives ROW_BODY, two give ROW_HEIGHT +
    // ROW_BODY, none gives 0.
    const int nHeight = n > 0 ? ROW_HEIGHT * n - (ROW_HEIGHT - ROW_BODY) : 0;
    // Opens at the newest (last) events.
    open(nHeight, nHeight);
}

int FormLogBook::achievementIds(int nHero, int nReputation, const char* pIds[7])
{
    const char* const* pColumn = nHero == 0 ? WARRIOR_IDS : nHero == 3 ? MAGE_IDS : nullptr;
    if (pColumn == nullptr)
        return 0;
    // Clamped so that no value can run past the table or pIds: -2 gives no entries, 3 the first
    // three, 12 all seven.
    const int n = std::min(std::max(nReputation, 0), 7);
    for (int i = 0; i < n; ++i)
        pIds[i] = pColumn[i];
    return n;
}

// Each call queues the identifiers again from level 1 up, not just the newest one.
void FormLogBook::unlockAchievements()
{
    if (game().m_pData == nullptr)
        return;
    const DataProfile& profile = game().m_pData->m_Profile;
    const char* ids[7] = {};
    const int n = achievementIds(profile.m_nActiveHero, profile.getActiveHero().getReputation(), ids);
    auto* pSystem = static_cast<GLSystem*>(BXSystem::m_pInstance);
    for (int i = 0; i < n; ++i)
        pSystem->unlockAchievement(ids[i]);
}

void FormLogBook::onOpened()
{
    if (m_bPlayJingle) {
        // Cleared before playing, so later openings stay silent until the flag is set again.
        m_bPlayJingle = false;
        game().playSound(SOUND_JINGLE);
    }
}

void FormLogBook::drawRows(BXGraphics* pGraphics)
{
    if (game().m_pData == nullptr)
        return;
    const DataProfile& profile = game().m_pData->m_Profile;
    const int h = m_pFont != nullptr ? m_pFont->getLineHeight() : 19;
    for (int i = 0; i < profile.getEventCount(); ++i) {
        const int y = rowTop(i);
        // Rows wholly above or below the list are skipped; a row cut by an edge is still drawn.
        if (y + ROW_BODY < LIST_TOP || y > LIST_BOTTOM)
            continue;
        const DataEvent& event = profile.getEvent(i);
        // A damaged profile may hold a type without an icon: the row is listed without one.
        if (event.m_nType >= 0 && event.m_nType < EVENT_ICON_COUNT && m_pImageEvents != nullptr && m_pImageEvents->isLoaded())
            drawRowIcon(pGraphics, m_pImageEvents.get(), EVENT_ICON_FIRST + event.m_nType, y);
        if (event.m_Text2.getLength() == 0) {
            pGraphics->drawText(TEXT_X, y + (ROW_BODY - h) / 2, event.m_Text.getText(), 0x000000, m_pFont,
                                BXGraphics::ALIGN_LEFT);
        } else {
            // The first line ends where the second starts, 20 below the row's top: with a line
            // height of 19 they are drawn at y + 1 and y + 20.
            pGraphics->drawText(TEXT_X, y - h + 20, event.m_Text.getText(), 0x000000, m_pFont, BXGraphics::ALIGN_LEFT);
            pGraphics->drawText(TEXT_X, y + 20, event.m_Text2.getText(), 0x000000, m_pFont, BXGraphics::ALIGN_LEFT);
        }
    }
}
