// ItemSlots: the drop rules, the moves between equipment and inventory, and the item widgets.
#include "screens/ItemSlots.h"

#include "BXAssert.h"
#include "BXPoint.h"
#include "BXString.h"
#include "BXUIDragDrop.h"
#include "Game.h"
#include "BXImage.h"
#include "model/DataArtifact.h"
#include "model/DataHero.h"
#include "model/DataProfile.h"
#include "model/Res.h"

#include <cstdio>

// Keeps one numbering over three groups of item slots, the screen's own block, then equipment,
// then inventory, and works out where each item may go and carries out the move. A screen sets its
// block pointers and calls bind before the rest, since the moves dereference the slot pointers.
// dropTargets gives the legal moves and applyDropTargets hands them to the widgets; moveOwned,
// placeInto and moveOver then rely on them and check little beyond assertions. The block may have
// at most 6 slots, because the pointer array has room for 6 + 5 + 6 = 17.
ItemSlots::ItemSlots(Block eBlock, int nBlockCount) : m_eBlock(eBlock), m_nBlockCount(nBlockCount)
{
    BX_ASSERT(nBlockCount >= 0 && nBlockCount <= 6);
}

// The slots point straight into the profile, so a move changes the profile's own items. Call it
// again when the active hero changes, or the equipment slots keep pointing at the former hero.
void ItemSlots::bind(DataProfile& profile)
{
    DataHero& hero = profile.getActiveHero();
    for (int i = 0; i < EQUIP_COUNT; ++i)
        m_pItems[equipFirst() + i] = &hero.m_Items[i];
    for (int i = 0; i < INVENTORY_COUNT; ++i)
        m_pItems[inventoryFirst() + i] = &profile.m_Inventory[i];
}

bool ItemSlots::isInventoryFree() const
{
    for (int s = inventoryFirst(); s < count(); ++s)
        if (m_pItems[s] != nullptr && m_pItems[s]->isEmpty())
            return true;
    return false;
}

// A null slot counts as equippable, so an unbound slot does not rule out a target.
bool ItemSlots::heroCanEquip(const DataHero& hero, int nActiveHero, const DataArtifact* pItem) const
{
    return pItem == nullptr || hero.canEquip(*pItem, nActiveHero);
}

// Works in slot order, block, equipment, inventory, which keeps the result ascending. An item's
// kind k, 0 to 3, is also the offset of its equipment slot.
std::vector<int> ItemSlots::dropTargets(int s, const DataHero& hero, int nActiveHero) const
{
    std::vector<int> targets;
    const DataArtifact* pItem = m_pItems[s];
    if (pItem == nullptr || pItem->isEmpty())
        return targets;
    const int k = pItem->m_nSlot;
    if (k < 0 || k > 3)
        return targets;
    // One free inventory slot decides many cases below: it is where a displaced item can go when
    // the move is not a swap.
    const bool bFree = isInventoryFree();
    const auto kindOf = [&](int t) { return m_pItems[t] != nullptr ? m_pItems[t]->m_nSlot : -1; };

    // The shop takes an owned item on any of its slots, even an occupied one, while the storage
    // takes items only on empty slots, also from another storage slot.
    for (int j = 0; j < m_nBlockCount; ++j) {
        if (m_eBlock == Block::SHOP && !isBlock(s))
            targets.push_back(j);
        else if (m_eBlock == Block::STORAGE && j != s && kindOf(j) < 0)
            targets.push_back(j);
    }

    if (heroCanEquip(hero, nActiveHero, pItem)) {
        const int e0 = equipFirst() + k;
        // Kind 3 fits two equipment slots. With a block of 4, equipment starts at 4, so a kind 3
        // item gets slots 7 and 8, and a kind 1 item only slot 5.
        const int nTargets = k == 3 ? 2 : 1;
        for (int e = e0; e < e0 + nTargets; ++e) {
            if (e == s)
                continue;
            // An occupied equipment slot needs either inventory room for its occupant or an owned
            // item of the same kind to swap with. An item from the block cannot swap, so with a
            // full inventory it needs an empty slot.
            if (bFree || kindOf(e) < 0 || (!isBlock(s) && kindOf(e) == k))
                targets.push_back(e);
        }
    }

    for (int j = inventoryFirst(); j < count(); ++j) {
        if (j == s)
            continue;
        // Inventory items may move among themselves even when the inventory is full, as that is a
        // swap. An item from the block needs a free slot.
        if (isInventory(s) || bFree) {
            // For an equipped item, the hero must also be able to equip what lies in the target
            // slot.
            if (!isEquip(s) || heroCanEquip(hero, nActiveHero, m_pItems[j]))
                targets.push_back(j);
        } else if (isEquip(s) && kindOf(j) == k && heroCanEquip(hero, nActiveHero, m_pItems[j])) {
            targets.push_back(j);
        }
    }
    return targets;
}

// Both arrays need count() entries. Old positions go first, or targets from before the last move
// would stay valid. The slot number t goes along with each point, and comes back as the drop's
// parameter in ItemSlotsForm::onEvent.
void ItemSlots::applyDropTargets(BXUIDragDrop* const* ppWidgets, const BXPoint* pPoints, const DataHero& hero,
                                 int nActiveHero) const
{
    for (int s = 0; s < count(); ++s) {
        if (ppWidgets[s] == nullptr)
            continue;
        ppWidgets[s]->removeAllDropPos();
        for (int t : dropTargets(s, hero, nActiveHero))
            ppWidgets[s]->addDropPos(pPoints[t], t);
    }
}

void ItemSlots::moveOwned(int a, int b, DataProfile& profile)
{
    BX_ASSERT(a != b);
    BX_ASSERT(!isBlock(a) && !isBlock(b));
    DataArtifact& from = *m_pItems[a];
    DataArtifact& to = *m_pItems[b];
    // A swap here would put an item of the wrong kind into the equipment slot. Instead that slot
    // ends up empty, and the occupant is added to the inventory before copy overwrites it.
    if (isEquip(a) && isInventory(b) && from.m_nSlot != to.m_nSlot) {
        if (!to.isEmpty()) {
            BX_ASSERT(isInventoryFree());
            profile.addToInventory(to);
        }
        to.copy(from);
        from.reset();
    } else {
        from.swap(to);
    }
}

// The item must not be slot b's own object, since the final reset would then empty the slot just
// filled.
void ItemSlots::placeInto(DataArtifact& item, int b, DataProfile& profile)
{
    BX_ASSERT(!isBlock(b));
    DataArtifact& to = *m_pItems[b];
    if (!to.isEmpty()) {
        BX_ASSERT(isInventoryFree());
        profile.addToInventory(to);
    }
    to.copy(item);
    item.reset();
}

void ItemSlots::moveOver(int a, int b)
{
    BX_ASSERT(a != b);
    m_pItems[b]->copy(*m_pItems[a]);
    m_pItems[a]->reset();
}

void ItemSlots::showItem(BXUIDragDrop* pWidget, const BXPoint& point, const DataArtifact& item, const Res& res,
                         BXFont* pTitle, BXFont* pText, const DataProfile* pProfile, bool bSellLine)
{
    if (pWidget == nullptr)
        return;
    if (item.isEmpty()) {
        pWidget->setVisible(false);
        return;
    }
    pWidget->setVisible(true);
    pWidget->setXY(point.m_nX, point.m_nY);
    // An icon number outside the sprite table falls back to the first icon, so getRect is not
    // asked for a sprite out of range.
    const int nSprite = DataArtifact::ICON_SPRITE_BASE + item.m_nIcon;
    const BXRect& pic = res.getRect(nSprite >= 0 && nSprite < DataArtifact::SPRITE_COUNT ? nSprite
                                                                                        : DataArtifact::ICON_SPRITE_BASE);
    pWidget->setTexCoords(pic.m_nX, pic.m_nY);
    DataArtifact::ToolTipContext context;
    context.pProfile = pProfile;
    item.setUIToolTip(pWidget, pTitle, pText, context, bSellLine);
    item.setItemBkgColor(pWidget);
}

void ItemSlots::setTokenToolTip(BXUI* pUI, int nTokens, BXFont* pTitle, BXFont* pText)
{
    if (pUI == nullptr)
        return;
    char line[64];
    // Cleared first, so that repeated calls do not pile up lines.
    pUI->clearToolTip();
    pUI->addToolTip("Imperial Tokens", TITLE_COLOUR, pTitle, 0);
    std::snprintf(line, sizeof line, "%d token(s) available", nTokens);
    pUI->addToolTip(line, TITLE_COLOUR, pText, 0);
    pUI->addToolTip("Spend Imperial Tokens to", TEXT_COLOUR, pText, 0);
    std::snprintf(line, sizeof line, "unlock %s", "Secrets");
    pUI->addToolTip(line, TEXT_COLOUR, pText, 0);
    pUI->addToolTip("at the Great Library", TEXT_COLOUR, pText, 0);
}

void ItemSlots::loadImages()
{
    Game* pGame = Game::getInstance();
    if (pGame == nullptr)
        return;
    Game::loadImages({pGame->m_pImages[Game::IMAGE_GUI_MENU], pGame->m_pImages[Game::IMAGE_GUI_MAP],
                      pGame->m_pImages[Game::IMAGE_EXTRA]});
}
