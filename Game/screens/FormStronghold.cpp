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

constexpr int SOUND_CLICK = 36;
constexpr int SOUND_SCREEN = 37;
constexpr int SOUND_BACK = 38;
enum { BUTTON_BACK = 1, BUTTON_SWITCH, BUTTON_PREV, BUTTON_NEXT };

constexpr int STORAGE_POINTS[6][2] = {{33, 116}, {84, 116}, {135, 116}, {33, 185}, {84, 185}, {135, 185}};
constexpr int OWNED_POINTS[11][2] = {{364, 73},  {335, 129}, {392, 129}, {335, 186}, {392, 186}, {207, 74},
                                     {261, 74},  {207, 128}, {261, 128}, {207, 182}, {261, 182}};

Game& game()
{
    return *Game::getInstance();
}

} // namespace

FormStronghold::FormStronghold(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormStronghold::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    BXGraphics* pGraphics = game().getGraphics();
    m_pFontTitle = pGraphics != nullptr ? pGraphics->getFont("ErinGoBragh19") : nullptr;
    m_pFontText = pGraphics != nullptr ? pGraphics->getFont("BookAntiqua19") : nullptr;
    m_pUIBkg = new BXUIMultiImage(this, 0, 0, 480, 320, pMenu);
    m_pUIBkg->fillDrawRect(&res.getRect(121), &res.getRect(122), &res.getRect(123), &res.getRect(124), &res.getRect(125),
                           &res.getRect(126), &res.getRect(127), &res.getRect(128), &res.getRect(129));
    m_pUIBkg->add(27, 30, &res.getRect(200));
    m_pUIBkg->add(195, 30, &res.getRect(157));
    m_pUIBkg->add(323, 30, &res.getRect(153));
    for (const auto& p : STORAGE_POINTS)
        m_pUIBkg->add(p[0] - 2, p[1] - 2, &res.getRect(202));
    for (int s = 0; s < STORAGE_SLOTS; ++s)
        m_ptSlots[s].set(STORAGE_POINTS[s][0], STORAGE_POINTS[s][1]);
    for (int s = STORAGE_SLOTS; s < SLOT_COUNT; ++s)
        m_ptSlots[s].set(OWNED_POINTS[s - STORAGE_SLOTS][0], OWNED_POINTS[s - STORAGE_SLOTS][1]);
    for (int s = 0; s < SLOT_COUNT; ++s)
        m_pUIItems[s] = new BXUIDragDrop(this, m_ptSlots[s].m_nX, m_ptSlots[s].m_nY, pMenu, res.getRect(204),
                                         res.getRect(184), s);
    m_pBtnSwitchHero = new BXUIButton(this, 217, 250, pMenu, &res.getRect(195), BUTTON_SWITCH);
    m_pBtnSwitchHero->setHighlight(res.getRect(196).m_nX, res.getRect(196).m_nY);
    const BXRect& back = res.getRect(148);
    m_pBtnBack = new BXUIButton(this, m_Rect.m_nWidth - 24 - back.m_nWidth, m_Rect.m_nHeight - 22 - back.m_nHeight,
                                pMenu, &back, BUTTON_BACK);
    m_pUIPage = new BXUIText(this, 107, 258, "1/2", 0xC3DBEC, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    const BXRect& prev = res.getRect(189);
    m_pBtnPrev = new BXUIButton(this, 35, 283 - prev.m_nHeight, pMenu, &prev, BUTTON_PREV);
    m_pBtnPrev->setHighlight(res.getRect(191).m_nX, res.getRect(191).m_nY);
    m_pBtnPrev->setDisableTex(res.getRect(193).m_nX, res.getRect(193).m_nY);
    const BXRect& next = res.getRect(190);
    m_pBtnNext = new BXUIButton(this, 180 - next.m_nWidth, 283 - next.m_nHeight, pMenu, &next, BUTTON_NEXT);
    m_pBtnNext->setHighlight(res.getRect(192).m_nX, res.getRect(192).m_nY);
    m_pBtnNext->setDisableTex(res.getRect(194).m_nX, res.getRect(194).m_nY);
    if (game().m_pData != nullptr)
        m_pHero = &game().m_pData->m_Profile.getActiveHero();
    m_nPageCount = 4;
    setStoragePage(0);
}

void FormStronghold::onLoadResources()
{
    ItemSlots::loadImages();
}

void FormStronghold::onShow()
{
    setFocus(nullptr);
    adjustUIs();
}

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
    setStoragePage(m_nPage < m_nPageCount ? m_nPage : 0);
    m_pHero = &profile.getActiveHero();
    m_Slots.bind(profile);
    initDropPos(true);
    const Res& res = *game().m_pRes;
    for (int s = 0; s < SLOT_COUNT; ++s)
        ItemSlots::showItem(m_pUIItems[s], m_ptSlots[s], *m_Slots.m_pItems[s], res, m_pFontTitle, m_pFontText, &profile,
                            false);
    m_Slots.applyDropTargets(m_pUIItems, m_ptSlots, *m_pHero, profile.m_nActiveHero);
    m_pBtnPrev->setEnable(m_nPage > 0);
    m_pBtnNext->setEnable(m_nPage + 1 < m_nPageCount);
    m_pUIPage->setText("%d/%d", m_nPage + 1, m_nPageCount);
}

void FormStronghold::doTransfer()
{
    BX_ASSERT(m_nTransferFromIdx != m_nTransferToIdx);
    const int a = m_nTransferFromIdx;
    const int b = m_nTransferToIdx;
    DataProfile& profile = game().m_pData->m_Profile;
    DataArtifact& from = *m_Slots.m_pItems[a];
    if (m_Slots.isBlock(a) && m_Slots.isBlock(b)) {
        // Storage slots take drops only while empty.
        m_Slots.m_pItems[b]->copy(from);
        from.reset();
    } else if (m_Slots.isBlock(a)) {
        m_Slots.placeInto(from, b, profile);
    } else if (m_Slots.isBlock(b)) {
        BX_ASSERT(m_Slots.m_pItems[b]->isEmpty());
        m_Slots.m_pItems[b]->copy(from);
        from.reset();
    } else {
        m_Slots.moveOwned(a, b, profile);
    }
    game().m_pData->saveProfile();
    game().playSound(ItemSlots::SOUND_MOVE);
    adjustUIs();
}

void FormStronghold::onEvent(int nCode, BXObject* pSender, int nParam)
{
    switch (nCode) {
    case BXUIButton::EVENT_CLICK:
        if (pSender == m_pBtnBack) {
            game().playSound(SOUND_BACK);
            game().show(Game::FORM_WORLD_MAP, 2);
            game().playSound(SOUND_SCREEN);
        } else if (pSender == m_pBtnSwitchHero) {
            game().playSound(SOUND_CLICK);
            game().show(Game::FORM_SWITCH_HERO, 1);
            game().playSound(SOUND_SCREEN);
        } else if (pSender == m_pBtnPrev || pSender == m_pBtnNext) {
            const int nPage = m_nPage + (pSender == m_pBtnPrev ? -1 : 1);
            if (nPage < 0 || nPage >= m_nPageCount)
                break;
            game().playSound(SOUND_CLICK);
            setStoragePage(nPage);
            adjustUIs();
        }
        break;
    case BXUIDragDrop::EVENT_DRAG_BEGIN:
    case BXUIDragDrop::EVENT_RETURNED:
        game().playSound(ItemSlots::SOUND_MOVE);
        break;
    case BXUIDragDrop::EVENT_DROPPED:
        game().playSound(ItemSlots::SOUND_MOVE);
        m_nTransferFromIdx = static_cast<BXUIDragDrop*>(pSender)->getUserValue();
        m_nTransferToIdx = nParam;
        doTransfer();
        break;
    default:
        break;
    }
}

std::vector<int> FormStronghold::getDropTargets(int nSlot) const
{
    if (game().m_pData == nullptr || m_pHero == nullptr)
        return {};
    return m_Slots.dropTargets(nSlot, *m_pHero, game().m_pData->m_Profile.m_nActiveHero);
}
