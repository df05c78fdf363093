// ItemSlotsForm: the slot widgets, the drag events, the frame, the back and page buttons.
#include "screens/ItemSlotsForm.h"

#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIDragDrop.h"
#include "BXUIMultiImage.h"
#include "BXUIText.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"

namespace {

// The five equipment slots, then the six inventory slots, on the shop and the stronghold.
constexpr int OWNED_POINTS[ItemSlots::EQUIP_COUNT + ItemSlots::INVENTORY_COUNT][2] = {
    {364, 73}, {335, 129}, {392, 129}, {335, 186}, {392, 186}, {207, 74},
    {261, 74}, {207, 128}, {261, 128}, {207, 182}, {261, 182}};
constexpr unsigned PAGE_COLOUR = 0xC3DBEC;

} // namespace

// Creates no widgets. A derived screen builds them with the create methods, in an order that
// matters: loadFonts before the page buttons, and all slot points before createSlotWidgets.
ItemSlotsForm::ItemSlotsForm(const BXRect& rect, ItemSlots::Block eBlock, int nBlockCount, int nPage, int nPageCount)
    : BXForm(rect, 1), m_Slots(eBlock, nBlockCount), m_nPage(nPage), m_nPageCount(nPageCount)
{
}

void ItemSlotsForm::onLoadResources()
{
    ItemSlots::loadImages();
}

// The profile can change while another screen is up, so the widgets are rebuilt from it at each
// show.
void ItemSlotsForm::onShow()
{
    setFocus(nullptr);
    adjustUIs();
}

void ItemSlotsForm::loadFonts()
{
    m_pFontTitle = game().getFont("ErinGoBragh19");
    m_pFontText = game().getFont("BookAntiqua19");
}

BXUIMultiImage* ItemSlotsForm::createFrame()
{
    const Res& res = *game().m_pRes;
    auto* pFrame = new BXUIMultiImage(this, 0, 0, 480, 320, game().m_pImages[Game::IMAGE_GUI_MENU]);
    pFrame->fillDrawRect(&res.getRect(121), &res.getRect(122), &res.getRect(123), &res.getRect(124), &res.getRect(125),
                         &res.getRect(126), &res.getRect(127), &res.getRect(128), &res.getRect(129));
    return pFrame;
}

void ItemSlotsForm::addOwnedPanels(BXUIMultiImage* pFrame)
{
    const Res& res = *game().m_pRes;
    pFrame->add(195, 30, &res.getRect(157));
    pFrame->add(323, 30, &res.getRect(153));
}

// Fills only the equipment and inventory points; the block's are left to the screen. The table
// starts at the first equipment slot: with a block of 4, slot 9 is entry 5, the first inventory
// point at (207, 74).
void ItemSlotsForm::setOwnedPoints()
{
    for (int s = m_Slots.equipFirst(); s < m_Slots.count(); ++s)
        m_ptSlots[s].set(OWNED_POINTS[s - m_Slots.equipFirst()][0], OWNED_POINTS[s - m_Slots.equipFirst()][1]);
}

// Reads m_ptSlots and m_Slots.count(), so the points must be set by now. The last argument, s, is
// the user value that onEvent reads back as the source slot of a drop.
void ItemSlotsForm::createSlotWidgets()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    for (int s = 0; s < m_Slots.count(); ++s)
        m_pUIItems[s] = new BXUIDragDrop(this, m_ptSlots[s].m_nX, m_ptSlots[s].m_nY, pMenu, res.getRect(204),
                                         res.getRect(184), s);
}

void ItemSlotsForm::createBackButton(int nUserValue)
{
    const BXRect& back = game().m_pRes->getRect(148);
    m_pBtnBack = new BXUIButton(this, m_Rect.m_nWidth - 24 - back.m_nWidth, m_Rect.m_nHeight - 22 - back.m_nHeight,
                                game().m_pImages[Game::IMAGE_GUI_MENU], &back, nUserValue);
}

// The two buttons share a bottom edge at 283 and span 35 to 180, with the counter centred between
// them at 107. The text takes m_pFontTitle as it is at this moment.
void ItemSlotsForm::createPageButtons(const char* pText, int nPrevValue, int nNextValue)
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    m_pUIPage = new BXUIText(this, 107, 258, pText, PAGE_COLOUR, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    const BXRect& prev = res.getRect(189);
    m_pBtnPrev = new BXUIButton(this, 35, 283 - prev.m_nHeight, pMenu, &prev, nPrevValue);
    m_pBtnPrev->setHighlight(res.getRect(191).m_nX, res.getRect(191).m_nY);
    m_pBtnPrev->setDisableTex(res.getRect(193).m_nX, res.getRect(193).m_nY);
    const BXRect& next = res.getRect(190);
    m_pBtnNext = new BXUIButton(this, 180 - next.m_nWidth, 283 - next.m_nHeight, pMenu, &next, nNextValue);
    m_pBtnNext->setHighlight(res.getRect(192).m_nX, res.getRect(192).m_nY);
    m_pBtnNext->setDisableTex(res.getRect(194).m_nX, res.getRect(194).m_nY);
}

// m_nPage counts from 0 and the text from 1: page 0 of 3 shows "1/3", with the previous button
// disabled and the next one enabled.
void ItemSlotsForm::showPages()
{
    m_pBtnPrev->setEnable(m_nPage > 0);
    m_pBtnNext->setEnable(m_nPage + 1 < m_nPageCount);
    m_pUIPage->setText("%d/%d", m_nPage + 1, m_nPageCount);
}

// The null check comes first because on a screen without pages both buttons are null and would
// equal a null sender. The range is checked here as well as by the disabled buttons: next on page
// 2 of 3 gives 3, answered with -1. m_nPage itself is not changed.
int ItemSlotsForm::pageAsked(BXObject* pSender) const
{
    if (pSender == nullptr || (pSender != m_pBtnPrev && pSender != m_pBtnNext))
        return -1;
    const int nPage = m_nPage + (pSender == m_pBtnPrev ? -1 : 1);
    return nPage >= 0 && nPage < m_nPageCount ? nPage : -1;
}

// Needs m_pHero and every slot pointer set, as all are dereferenced. The targets are renewed for
// all slots together, since one moved item can change what the others may do, for instance by
// filling the last free inventory slot.
void ItemSlotsForm::showSlots(const DataProfile& profile, bool bSellOwned)
{
    const Res& res = *game().m_pRes;
    for (int s = 0; s < m_Slots.count(); ++s)
        ItemSlots::showItem(m_pUIItems[s], m_ptSlots[s], *m_Slots.m_pItems[s], res, m_pFontTitle, m_pFontText, &profile,
                            bSellOwned && !m_Slots.isBlock(s));
    m_Slots.applyDropTargets(m_pUIItems, m_ptSlots, *m_pHero, profile.m_nActiveHero);
}

void ItemSlotsForm::showScreen(int nSound, int nForm, int nTransition)
{
    game().playSound(nSound);
    game().show(nForm, nTransition);
    game().playSound(SOUND_SCREEN);
}

// Call it once the items are in their new slots: the profile is saved as it stands, and adjustUIs
// then shows the result.
void ItemSlotsForm::finishTransfer()
{
    game().m_pData->saveProfile();
    game().playSound(ItemSlots::SOUND_MOVE);
    adjustUIs();
}

void ItemSlotsForm::onEvent(int nCode, BXObject* pSender, int nParam)
{
    switch (nCode) {
    case BXUIDragDrop::EVENT_DRAG_BEGIN:
    case BXUIDragDrop::EVENT_RETURNED:
        game().playSound(ItemSlots::SOUND_MOVE);
        break;
    case BXUIDragDrop::EVENT_DROPPED:
        game().playSound(ItemSlots::SOUND_MOVE);
        // Both slot numbers are stored before onDropped, which takes no arguments and finds the
        // move in these two members. The cast requires that a drop event comes from a drag widget.
        m_nTransferFromIdx = static_cast<BXUIDragDrop*>(pSender)->getUserValue();
        m_nTransferToIdx = nParam;
        onDropped();
        break;
    default:
        break;
    }
}

// Empty until both the game data and the active hero are there, so it can be asked before the
// first adjustUIs.
std::vector<int> ItemSlotsForm::getDropTargets(int nSlot) const
{
    if (game().m_pData == nullptr || m_pHero == nullptr)
        return {};
    return m_Slots.dropTargets(nSlot, *m_pHero, game().m_pData->m_Profile.m_nActiveHero);
}
