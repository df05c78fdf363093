// The item catalogue, as printed by ravelmoor-tables: base items, the enhancement chain and the
// purchasable items, effects written as code:target:value separated by blanks.
#include "model/DataArtifact.h"
#include "model/DataArtifactCatalogue.h"
#include "TableSection.h"

#include <string>

namespace {

namespace cat = DataArtifactCatalogue;

// Prints three CSV tables of the item catalogue, each by its own function. A printer writes a
// header and then one row per entry, adding the fields in the header's order, since only position
// ties a value to its column. Effects share a single cell and are built by effectText, which gets
// the target's name from targetName. The registrations at the end hand the printers to the section
// list before main runs.
const char* groupName(cat::Group group)
{
    switch (group) {
    case cat::Group::General: return "general";
    case cat::Group::Advanced: return "advanced";
    case cat::Group::Mage: return "mage";
    case cat::Group::Potions: return "potions";
    }
    // Reached by a value outside the enumerators above; with no default case, a compiler can warn
    // when a new group is not handled.
    return "?";
}

std::string targetName(int nTarget)
{
    if (nTarget == DataArtifact::TARGET_HERO)
        return "hero";
    if (nTarget == DataArtifact::TARGET_NONE)
        return "none";
    return std::to_string(nTarget);
}

// Code 12 with value 5 on the hero gives "12:hero:5".
std::string effectText(int nCode, int nTarget, int nValue)
{
    return std::to_string(nCode) + ":" + targetName(nTarget) + ":" + std::to_string(nValue);
}

void printItems(CsvWriter& out)
{
    out.header({"draw", "name", "group", "slot", "icon", "value", "users", "threshold", "unique", "effects"});
    for (const cat::BaseItem& item : cat::baseItems()) {
        std::string effects;
        for (const cat::Effect& effect : item.effects) {
            // Code 0 ends the list, so whatever follows it in the array is not printed.
            if (effect.nCode == 0)
                break;
            effects += (effects.empty() ? "" : " ") + effectText(effect.nCode, effect.nTarget, effect.nValue);
        }
        out.number(item.nDraw).text(item.sName).text(groupName(item.eGroup)).number(item.nSlot).number(item.nIcon);
        // sUnique may be null, which text() can't take, so it becomes an empty cell.
        out.number(item.nValue).number(item.nUsers).number(item.nThreshold).text(item.sUnique ? item.sUnique : "");
        out.text(effects.c_str());
        out.endRow();
    }
}

void printEnhancements(CsvWriter& out)
{
    out.header({"chain", "draw", "word", "position", "value", "slots", "users", "tier guard", "effects"});
    // The place in the chain, counted here and separate from the entry's own draw number.
    int nPos = 0;
    for (const cat::Enhancement& e : cat::enhancementChain()) {
        std::string effects;
        // Here a count sets the length of the list, not a closing code 0 as in printItems.
        for (int i = 0; i < e.nEffectCount; ++i) {
            const cat::EnhancementEffect& effect = e.effects[i];
            // A special effect gets the word in front and drops its value: code 3 with no target
            // gives "special 3:none".
            std::string one = effect.eOp == cat::EffectOp::Special ? "special " + std::to_string(effect.nCode) + ":" +
                                                                         targetName(effect.nTarget)
                                                                   : effectText(effect.nCode, effect.nTarget, effect.nValue);
            effects += (effects.empty() ? "" : " ") + one;
        }
        out.number(nPos++).number(e.nDraw).text(e.sWord).text(e.bPrefix ? "prefix" : "suffix").number(e.nValueDelta);
        out.number(e.nSlotMask).number(e.nUsers).flag(e.bTierGuard).text(effects.c_str());
        out.endRow();
    }
}

void printPurchasable(CsvWriter& out)
{
    out.header({"n", "name", "icon", "value", "users", "effect"});
    for (int n = 0; n < cat::IAP_COUNT; ++n) {
        // Dereferenced at once, so iapItem must give an item for each n below IAP_COUNT.
        const cat::IAPItem* pItem = cat::iapItem(n);
        out.number(n).text(pItem->sName).number(pItem->nIcon).number(pItem->nValue).number(pItem->nUsers);
        // The temporary string lives until the end of the statement, long enough for text() to
        // write it.
        out.text(effectText(pItem->effect.nCode, pItem->effect.nTarget, pItem->effect.nValue).c_str());
        out.endRow();
    }
}

} // namespace

RAVELMOOR_TABLE_SECTION(items, "items", printItems);
RAVELMOOR_TABLE_SECTION(enhancements, "enhancements", printEnhancements);
RAVELMOOR_TABLE_SECTION(purchasable, "purchasable-items", printPurchasable);
