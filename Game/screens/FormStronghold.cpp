// FormStronghold: the storage pages, the storage's own drop rule and the moves.
#include "screens/FormStronghold.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIDragDrop.h"
#include "BXUIMultiImage.h"
#include "BXUIText.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"

namespace {

// Shows six storage records at a time beside the active hero's own items and carries out the moves
// between them. onInit lays out the widgets, setStoragePage points the first six slots at records
// of the profile, and adjustUIs binds and shows everything again after a page or hero change. A
// finished drag reaches doTransfer through onDropped, where the storage block's part in the move
// decides which ItemSlots call does the work.
enum { STRONGHOLD_BUTTON_BACK = 1, BUTTON_SWITCH, STRONGHOLD_BUTTON_PREV, STRONGHOLD_BUTTON_NEXT };

constexpr int STORAGE_POINTS[6][2] = {{33, 116}, {84, 116}, {135, 116}, {33, 185}, {84, 185}, {135, 185}};

} // namespace

FormStronghold::FormStronghold(const BXRect& rect) : ItemSlotsForm(rect, ItemSlots::Block::STORAGE, STORAGE_SLOTS, 0, 4)
{
}

void FormStronghold::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    loadFonts();
    m_pUIBkg = createFrame();
    m_pUIBkg->add(27, 30, &res.getRect(200));
    addOwnedPanels(m_pUIBkg);
    // The slot picture starts 2 pixels left of and above the item's point: slot 0's item is at
    // (33, 116), its picture at (31, 114).
    for (const auto& p : STORAGE_POINTS)
        m_pUIBkg->add(p[0] - 2, p[1] - 2, &res.getRect(202));
    for (int s = 0; s < STORAGE_SLOTS; ++s)
        m_ptSlots[s].set(STORAGE_POINTS[s][0], STORAGE_POINTS[s][1]);
    setOwnedPoints();
    createSlotWidgets();
    m_pBtnSwitchHero = new BXUIButton(this, 217, 250, pMenu, &res.getRect(195), BUTTON_SWITCH);
    m_pBtnSwitchHero->setHighlight(res.getRect(196).m_nX, res.getRect(196).m_nY);
    createBackButton(STRONGHOLD_BUTTON_BACK);
    createPageButtons("1/2", STRONGHOLD_BUTTON_PREV, STRONGHOLD_BUTTON_NEXT);
    if (game().m_pData != nullptr)
        m_pHero = &game().m_pData->m_Profile.getActiveHero();
    // Provisional: adjustUIs puts the profile's own count here before it shows the page widgets.
    m_nPageCount = 4;
    setStoragePage(0);
}

// Moves only the slots' pointers, so page 2 gives records 12 to 17. No widget changes here, which
// is why onEvent follows it with adjustUIs.
void FormStronghold::setStoragePage(int nPage)
{
    m_nPage = nPage;
    if (game().m_pData == nullptr)
        return;
    DataProfile& profile = game().m_pData->m_Profile;
    for (int s = 0; s < STORAGE_SLOTS; ++s) {
        const int nRecord = STORAGE_SLOTS * nPage + s;
        BX_ASSERT(nRecord >= 0 && nRecord < DataProfile::STORAGE_COUNT);
        m_Slots.m_pItems[s] = &profile.m_Storage[nRecord];
    }
}

// Puts the six drop points back at their fixed places. The item widgets follow only when asked,
// and slots without a widget are passed over.
void FormStronghold::initDropPos(bool bMoveWidgets)
{
    for (int s = 0; s < STORAGE_SLOTS; ++s) {
        m_ptSlots[s].set(STORAGE_POINTS[s][0], STORAGE_POINTS[s][1]);
        if (bMoveWidgets && m_pUIItems[s] != nullptr)
            m_pUIItems[s]->setXY(m_ptSlots[s].m_nX, m_ptSlots[s].m_nY);
    }
}

void FormStronghold::adjustUIs()
{
    if (!isInitialised() || game().m_pData == nullptr)
        return;
    DataProfile& profile = game().m_pData->m_Profile;
    m_nPageCount = profile.getStoragePageCount();
    // A page beyond the current count falls back to the first: with 8 pages, page 7 stays and page
    // 9 becomes 0.
    setStoragePage(m_nPage < m_nPageCount ? m_nPage : 0);
    m_pHero = &profile.getActiveHero();
    m_Slots.bind(profile);
    initDropPos(true);
    showSlots(profile, false);
    showPages();
}

// Sorts the move by its two ends, which must differ. Into storage goes to moveOver, out of storage
// to placeInto, and a move among the hero's own slots to moveOwned. Slot 2 to slot 12 takes an
// item out of storage; slot 8 to slot 3 stores one and needs slot 3 empty.
void FormStronghold::doTransfer()
{
    BX_ASSERT(m_nTransferFromIdx != m_nTransferToIdx);
    const int a = m_nTransferFromIdx;
    const int b = m_nTransferToIdx;
    DataProfile& profile = game().m_pData->m_Profile;
    if (m_Slots.isBlock(b)) {
        // Storage slots take drops only while empty.
        BX_ASSERT(m_Slots.isBlock(a) || m_Slots.m_pItems[b]->isEmpty());
        m_Slots.moveOver(a, b);
    } else if (m_Slots.isBlock(a)) {
        m_Slots.placeInto(*m_Slots.m_pItems[a], b, profile);
    } else {
        m_Slots.moveOwned(a, b, profile);
    }
    finishTransfer();
}

void FormStronghold::onEvent(int nCode, BXObject* pSender, int nParam)
{
    // The base form gets every event except clicks, so a click must be fully handled below.
    if (nCode != BXUIButton::EVENT_CLICK) {
        ItemSlotsForm::onEvent(nCode, pSender, nParam);
    } else if (pSender == m_pBtnBack) {
        showScreen(SOUND_BACK, Game::FORM_WORLD_MAP, 2);
    } else if (pSender == m_pBtnSwitchHero) {
        showScreen(SOUND_CLICK, Game::FORM_SWITCH_HERO, 1);
    } else if (const int nPage = pageAsked(pSender); nPage >= 0) {
        game().playSound(SOUND_CLICK);
        // The page must be set first, because adjustUIs fills the slots again from m_nPage.
        setStoragePage(nPage);
        adjustUIs();
    }
}
