// DataProfile's purchase grants: token packs, single items and three-piece hero sets into storage.
#include "model/DataProfile.h"

#include "BXAssert.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Turns a purchase number into goods: 0-7 place a three-piece set in storage, 8-11 a single item,
// and 12-15 add tokens. Constant tables describe the goods, addItemToStorage finds a slot and
// addPieceEffect writes the effects onto the new item. unlockIAP drives them after copying the
// tokens, the purchase option and the storage, so that a failed save can put all three back. An
// item's name, or a token pack's bit, keeps a repeated purchase from granting twice.
constexpr int H = DataArtifact::TARGET_HERO;
constexpr int N = DataArtifact::TARGET_NONE;

// A row may list fewer than three effects: the rest are zero-initialized, and addPieceEffect skips
// code 0.
struct PieceEffect {
    int nCode;          // 0 ends the list; MAGE_SKILL adds the three mage skills below
    int nTarget;
    int nValue;
    int nMage[3];
};
// Negative, so it cannot collide with the effect codes in the tables, which are all positive.
constexpr int MAGE_SKILL = -100;

struct SetPiece {
    const char* sName;
    int nSlot;
    // unlockIAP adds the sprite base and addItemToStorage takes it off again, so icon 63 is stored
    // as 63.
    int nIcon;          // sprite number less 204
    PieceEffect effects[3];
};

// Three pieces for each of the purchases 0-7, in the order they are granted.
const SetPiece kSets[8][3] = {
    {{"Argonath's Blade", 1, 63, {{2013, H, 450, {}}, {3323, H, 0, {}}}},
     {"Argonath's Full Helm", 0, 64, {{2016, H, 180, {}}, {3323, 5, 0, {}}}},
     {"Argonath's Breastplate", 2, 65, {{2016, H, 240, {}}, {3324, H, 0, {}}}}},
    {{"Branston's Greatsword", 1, 66, {{2013, H, 480, {}}, {3325, H, 0, {}}}},
     {"Branston's Full Helm", 0, 67, {{2016, H, 160, {}}, {3325, 5, 0, {}}}},
     {"Branston's Breastplate", 2, 68, {{2016, H, 210, {}}, {3326, H, 0, {}}}}},
    {{"Leandro's Long Dagger", 1, 69, {{2013, H, 420, {}}, {2019, H, 2, {}}}},
     {"Leandro's Spike Helm", 0, 70, {{2016, H, 200, {}}, {2019, 4, 2, {}}}},
     {"Leandro's Platemail", 2, 71, {{2016, H, 200, {}}, {3327, H, 0, {}}}}},
    {{"Hiram's Scimitar", 1, 72, {{2013, H, 500, {}}, {3023, H, 0, {}}}},
     {"Hiram's Cap", 0, 73, {{2016, H, 150, {}}, {3023, 12, 0, {}}}},
     {"Hiram's Platemail", 2, 74, {{2016, H, 270, {}}, {3024, H, 0, {}}}}},
    {{"Myrtharnith's Lightning Wand", 1, 75, {{3039, N, 0, {}}, {2013, H, 472, {}}, {MAGE_SKILL, 0, 0, {20, 0, 0}}}},
     {"Myrtharnith's Mask", 0, 76, {{3041, 16, 4, {}}, {2021, H, 540, {}}}},
     {"Myrtharnith's Sun Robe", 2, 77, {{3328, N, -40, {}}, {2022, H, 200, {}}, {MAGE_SKILL, 0, 0, {0, 0, 12}}}}},
    {{"Orleaear's Ice Wand", 1, 78, {{3040, N, 0, {}}, {2013, H, 385, {}}, {MAGE_SKILL, 0, 0, {20, 0, 0}}}},
     {"Orleaear's Circlet", 0, 79, {{3042, 16, 4, {}}, {2021, H, 480, {}}}},
     {"Orleaear's Moon Robe", 2, 80, {{3329, N, -20, {}}, {2022, H, 240, {}}, {MAGE_SKILL, 0, 0, {0, 20, 0}}}}},
    {{"Tyrghymn's Ice Wand", 1, 81, {{3040, N, 0, {}}, {2013, H, 455, {}}, {MAGE_SKILL, 0, 0, {20, 0, 0}}}},
     {"Tyrghymn's Headband", 0, 82, {{3332, 24, 0, {}}, {2021, H, 510, {}}}},
     {"Tyrghymn's Witch Robe", 2, 83, {{2022, H, 220, {}}, {2023, H, 30, {}}, {MAGE_SKILL, 0, 0, {0, 25, 0}}}}},
    {{"Killevalsa's Lightning Wand", 1, 84, {{3039, N, 0, {}}, {2013, H, 525, {}}, {MAGE_SKILL, 0, 0, {20, 0, 0}}}},
     {"Killevalsa's Barrette", 0, 85, {{3331, 21, 0, {}}, {2021, H, 570, {}}}},
     {"Killevalsa's Sorceror Robe", 2, 86, {{3330, N, -30, {}}, {2022, H, 210, {}}, {MAGE_SKILL, 0, 0, {0, 0, 10}}}}},
};

struct SingleItem {
    const char* sName;
    // A full sprite number, unlike SetPiece::nIcon: 88 + 204 = 292 for the first entry.
    int nIconSprite;
    PieceEffect effect;
};

// Purchases 8-11.
const SingleItem kSingles[4] = {
    {"Book of War", 88 + 204, {3526, H, 0, {}}},
    {"Golden Goose", 90 + 204, {3525, H, 0, {}}},
    {"Imperial Seal", 87 + 204, {3523, N, 0, {}}},
    {"Archangel Statue", 89 + 204, {3524, N, 0, {}}},
};

// Purchases 12-15: tokens and the bit of option 8 that marks the pack as granted.
const int kTokenAmounts[4] = {2000, 7000, 15000, 30000};
// One bit for each pack, so granting one pack leaves the others open.
const int kTokenBits[4] = {0x1000, 0x2000, 0x4000, 0x8000};

constexpr int PURCHASED = -2;   // the value of every granted item

void addPieceEffect(DataArtifact& item, const PieceEffect& effect)
{
    if (effect.nCode == MAGE_SKILL)
        item.addMageSkill(effect.nMage[0], effect.nMage[1], effect.nMage[2]);
    else if (effect.nCode != 0)
        item.addEffect(effect.nCode, effect.nTarget, effect.nValue);
}

} // namespace

// Fills the first empty slot among the open ones and returns a pointer into m_Storage, so the
// caller can add effects in place. Null means either that the name is already owned or that no
// open slot is free; unlockIAP checks hasArtifact beforehand, so there null means full storage.
DataArtifact* DataProfile::addItemToStorage(const char* pName, int nIconSprite, int nSlot, int nMask, int nValue)
{
    if (hasArtifact(pName))
        return nullptr;
    const int nOpen = getOpenStorageCount();
    for (int i = 0; i < nOpen; ++i) {
        DataArtifact& item = m_Storage[i];
        if (item.isEmpty()) {
            item.reset();
            item.set(nSlot, pName, nIconSprite - DataArtifact::ICON_SPRITE_BASE, nValue, nMask);
            return &item;
        }
    }
    return nullptr;
}

// Returns true when the goods are held and the save succeeded. Repeating an owned set or item
// saves again and can return true, while a token pack whose bit is set returns false at once. An
// empty fnSave counts as a successful save.
bool DataProfile::unlockIAP(int nPurchase, const std::function<bool()>& fnSave)
{
    if (nPurchase < 0 || nPurchase >= IAP_COUNT)
        return false;
    // A grant is what was saved: when the save fails, everything the grant changed in memory is
    // put back, so a retry of the same purchase starts from where it started and can succeed.
    const int nTokensBefore = m_nTokens;
    const int nPurchasesBefore = m_nOptions[OPT_PURCHASES];
    // Covers all STORAGE_COUNT slots, not just the open ones, and sits on the heap so the stack
    // holds only a pointer.
    auto pStorageBefore = std::make_unique<std::array<DataArtifact, STORAGE_COUNT>>();
    std::copy(std::begin(m_Storage), std::end(m_Storage), pStorageBefore->begin());
    // Each path that has changed something must leave through this lambda, or a refused save would
    // leave the grant in memory.
    auto save = [&] {
        if (!fnSave || fnSave())
            return true;
        m_nTokens = nTokensBefore;
        m_nOptions[OPT_PURCHASES] = nPurchasesBefore;
        std::copy(pStorageBefore->begin(), pStorageBefore->end(), std::begin(m_Storage));
        return false;
    };

    if (nPurchase >= IAP_FIRST_TOKEN_PACK) {
        const int nPack = nPurchase - IAP_FIRST_TOKEN_PACK;
        int& nBits = m_nOptions[OPT_PURCHASES];
        if (nBits & kTokenBits[nPack])
            return false;
        // Bit and tokens change together before the one save. Purchase 13 is pack 1: bit 0x2000
        // and 7000 tokens.
        nBits |= kTokenBits[nPack];
        m_nTokens += kTokenAmounts[nPack];
        return save();
    }

    if (nPurchase >= 8) {
        const SingleItem& single = kSingles[nPurchase - 8];
        if (hasArtifact(single.sName))
            return save();
        DataArtifact* pItem = addItemToStorage(single.sName, single.nIconSprite, 3, 15, PURCHASED);
        if (pItem == nullptr) {
            save();
            return false;
        }
        addPieceEffect(*pItem, single.effect);
        pItem->sortEffects();
        return save();
    }

    // The mask is 1 for sets 0-3 and 4 for sets 4-7; single items pass 15, which includes both
    // bits.
    const int nMask = nPurchase < 4 ? 1 : 4;
    for (const SetPiece& piece : kSets[nPurchase]) {
        // Lets a partly granted set be completed later. With one free slot the first call adds the
        // weapon and returns false; once two more slots are free, the next call skips the weapon
        // and adds the other two pieces.
        if (hasArtifact(piece.sName))
            continue;
        DataArtifact* pItem = addItemToStorage(piece.sName, piece.nIcon + DataArtifact::ICON_SPRITE_BASE, piece.nSlot,
                                               nMask, PURCHASED);
        if (pItem == nullptr) {
            // The pieces added so far stay; the purchase is not reported as granted.
            save();
            return false;
        }
        for (const PieceEffect& effect : piece.effects)
            addPieceEffect(*pItem, effect);
        // Each piece carries its purchase number as the value of effect 4013, so all three pieces
        // of set 5 hold 5.
        pItem->addEffect(4013, DataArtifact::TARGET_NONE, nPurchase);
        pItem->sortEffects();
    }
    return save();
}
