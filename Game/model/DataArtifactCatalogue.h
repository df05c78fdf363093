// The fixed item content: base items, the enhancement chain, purchasable items and effect texts.
#pragma once

#include <span>

namespace DataArtifactCatalogue {

// One effect as the catalogue lists it; code 0 ends a list.
struct Effect {
    int nCode;
    int nTarget;   // DataArtifact::TARGET_NONE, TARGET_HERO or a unit type 0-24
    int nValue;
};

// Which stock a base item belongs to; decides the shop, the tier rule and the enhancement tier.
enum class Group { General, Advanced, Mage, Potions };

struct BaseItem {
    int nDraw;              // the value of rand(150) that names the item
    const char* sName;
    int nSlot;              // 0 helmet, 1 weapon, 2 armour, 3 extra
    int nIcon;              // sprite-table entry 204 + icon
    int nValue;             // tokens
    int nUsers;             // user mask: bit 0 General, bit 2 Didora
    int nThreshold;         // accepted only when rand(1000) + 1 is above it
    Group eGroup;
    const char* sUnique;    // not drawn while the profile owns an item whose name contains it; null if not unique
    Effect effects[8];      // in the order they are added; code 0 ends the list
};

int groupShop(Group group);
int groupEnhancementTier(Group group);
bool groupAllowsTier(Group group, int tier);

// The 117 base items, ordered by draw number.
std::span<const BaseItem> baseItems();
// The base item of a draw number 0..149, or null when the number names none.
const BaseItem* baseItemByDraw(int draw);

// How an enhancement's effect is added to the item.
enum class EffectOp { Add, Special };

struct EnhancementEffect {
    EffectOp eOp;
    int nCode;
    int nTarget;
    int nValue;   // ignored for Special
};

struct Enhancement {
    int nDraw;              // the value of rand(200) that enters the chain here
    const char* sWord;
    bool bPrefix;           // true: before the name; false: "name of word"
    int nValueDelta;        // tokens added to the item's value
    int nSlotMask;          // bit 0 helmet, 1 weapon, 2 armour, 3 extra
    int nUsers;             // 0 no restriction, else the mask passed to limitUsageTo
    bool bTierGuard;        // the attempt ends unless the tier is above 0
    int nEffectCount;
    EnhancementEffect effects[3];
};

// The 146 enhancements in chain order (a failed entry passes on to the next one).
std::span<const Enhancement> enhancementChain();
// Position in the chain of the entry with that draw number (0..199), or -1 when none.
int chainIndexOfDraw(int draw);

constexpr int IAP_COUNT = 16;

struct IAPItem {
    const char* sName;
    int nIcon;
    int nValue;   // -2 purchased item, -3 token pack
    int nUsers;
    Effect effect;
};

// The sixteen purchasable items offered by the merchant, 0..15; null for any other number.
const IAPItem* iapItem(int n);

// Tooltip texts of the described effects; null when the value is outside the text table.
const char* setBonusText(int value);        // 4013, values 0-7
const char* packDescription(int value);     // 4022, values 0-7, printf format with one %s
const char* tokenPackDescription(int value);// 4023, any value, printf format with one %s
extern const char* const IAP_NOTE;          // the text a pack description's %s receives
extern const char* const TOKEN_NOTE;        // the text a token pack description's %s receives

} // namespace DataArtifactCatalogue
