// The item slots the hero, shop and stronghold screens share: the active hero's five equipment
// slots and the profile's six inventory slots after a block of the screen's own slots (none on
// the hero screen, the four shop goods, the six storage slots of a page). Holds the drop rules
// and the moves between equipment and inventory once; each screen keeps its slot numbers and
// what its own block does.
#pragma once

#include <vector>

class BXFont;
class BXPoint;
class BXUI;
class BXUIDragDrop;
class DataArtifact;
class DataHero;
class DataProfile;
class Res;

class ItemSlots {
public:
    // What the screen's own block takes: nothing, every owned item (the shop buys and takes
    // discards), or only its empty slots (the storage).
    enum class Block { NONE, SHOP, STORAGE };
    static constexpr int EQUIP_COUNT = 5;
    static constexpr int INVENTORY_COUNT = 6;
    static constexpr int MAX_SLOTS = 6 + EQUIP_COUNT + INVENTORY_COUNT;
    static constexpr int SOUND_MOVE = 35;
    static constexpr unsigned TITLE_COLOUR = 0x6496DC;
    static constexpr unsigned TEXT_COLOUR = 0xE5EFF9;

    ItemSlots(Block eBlock, int nBlockCount);

    int count() const { return m_nBlockCount + EQUIP_COUNT + INVENTORY_COUNT; }
    int equipFirst() const { return m_nBlockCount; }
    int inventoryFirst() const { return m_nBlockCount + EQUIP_COUNT; }
    bool isBlock(int s) const { return s >= 0 && s < m_nBlockCount; }
    bool isEquip(int s) const { return s >= equipFirst() && s < inventoryFirst(); }
    bool isInventory(int s) const { return s >= inventoryFirst() && s < count(); }

    // Points the equipment slots at the active hero's items and the inventory slots at the
    // profile's; the block's pointers are the screen's to set.
    void bind(DataProfile& profile);
    bool isInventoryFree() const;
    // The slots the item in slot s may be dropped on, ascending; none for an empty slot or an
    // item of an unknown kind. hero is the active hero, nActiveHero its number (0 or 3).
    std::vector<int> dropTargets(int s, const DataHero& hero, int nActiveHero) const;
    // Replaces every drop position of each slot's widget with its targets at their points.
    void applyDropTargets(BXUIDragDrop* const* ppWidgets, const BXPoint* pPoints, const DataHero& hero,
                          int nActiveHero) const;
    // A move between two equipment or inventory slots: an equipped item dropped on an inventory
    // slot holding another kind (or nothing) pushes that item into the first empty inventory
    // slot; every other pair is swapped.
    void moveOwned(int a, int b, DataProfile& profile);
    // Puts item into slot b (equipment or inventory) and empties it: b's occupant goes to the
    // first empty inventory slot first.
    void placeInto(DataArtifact& item, int b, DataProfile& profile);
    // Slot b takes the item of slot a, which is emptied; what b held is gone (a good of the shop
    // that an item is sold over, or nothing in the storage).
    void moveOver(int a, int b);

    // Shows an item in a slot widget: hidden when empty, else at the point with the item's
    // picture, tooltip (the sell line with bSellLine) and quality mark.
    static void showItem(BXUIDragDrop* pWidget, const BXPoint& point, const DataArtifact& item, const Res& res,
                         BXFont* pTitle, BXFont* pText, const DataProfile* pProfile, bool bSellLine);
    // Loads the menu, world-map and extra pictures the item screens draw from, when not loaded.
    static void loadImages();
    // The Imperial Tokens tooltip of the token badges.
    static void setTokenToolTip(BXUI* pUI, int nTokens, BXFont* pTitle, BXFont* pText);

    DataArtifact* m_pItems[MAX_SLOTS] = {}; // borrowed from the profile or the screen

private:
    bool heroCanEquip(const DataHero& hero, int nActiveHero, const DataArtifact* pItem) const;

    Block m_eBlock;
    int m_nBlockCount; // 0..6
};
