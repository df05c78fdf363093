// The item catalogue: 117 base items, the 146-entry enhancement chain, the 16 purchasable items and texts.
#include "model/DataArtifactCatalogue.h"

#include <array>
#include <cassert>
#include <vector>

namespace DataArtifactCatalogue {

namespace {

// Holds the fixed tables that items are made from and the functions that look them up: base items,
// enhancement words, purchasable items and their texts. Base items and enhancements are found by
// draw number through two indexes that are built on first use and constant from then on.
// Enhancements are written as families and single entries, then laid out in a separate chain
// order, so a draw number is first turned into a chain position. Lookups answer null or -1 for a
// number without an entry, except tokenPackDescription, which has a text for every number.
constexpr int N = -1;   // no target
// N and H equal TARGET_NONE and TARGET_HERO in DataArtifact. Any other target in these tables is a
// unit type (4, 5, 11, 12, 15 or 21) and must stay below UNIT_TYPE_COUNT, 25, or
// DataArtifact::isValid turns the item down.
constexpr int H = -2;   // the hero

// A row's group, not its place in the table, settles where it may turn up: groupShop gives the
// shop and groupAllowsTier the tiers. Iron Helm is General, so it belongs to shop 0 at any tier;
// Tahl Asel is in Potions, so it belongs to shop 1 at tier 0.
constexpr Group GEN = Group::General;
constexpr Group ADV = Group::Advanced;
constexpr Group MAG = Group::Mage;
constexpr Group POT = Group::Potions;

// Ordered by draw number; numbers 45-49, 59, 89 and 124-149 name no item.
const BaseItem kBaseItems[] = {
    // General stock: helmets, weapons, armour, extras.
    {0, "Cap", 0, 2, 2, 15, 599, GEN, nullptr, {{2016, H, 1}}},
    {1, "Studded Cap", 0, 2, 4, 15, 649, GEN, nullptr, {{2016, H, 2}}},
    {2, "Bronze Helm", 0, 0, 6, 15, 699, GEN, nullptr, {{2016, H, 3}}},
    {3, "Iron Helm", 0, 0, 9, 15, 749, GEN, nullptr, {{2016, H, 4}}},
    {4, "Steel Helm", 0, 1, 14, 15, 799, GEN, nullptr, {{2016, H, 6}}},
    {5, "Silver Helm", 0, 1, 22, 15, 879, GEN, nullptr, {{2016, H, 9}}},
    {6, "Imperial Helm", 0, 1, 35, 15, 929, GEN, nullptr, {{2016, H, 13}}},
    {7, "Crown", 0, 3, 40, 15, 949, GEN, nullptr, {{1007, H, 5}, {1008, H, 5}, {1010, H, 5}}},
    {8, "Dagger", 1, 4, 1, 15, 299, GEN, nullptr, {{2013, H, 3}}},
    {9, "Elven Dagger", 1, 4, 6, 15, 749, GEN, nullptr, {{2013, H, 10}}},
    {10, "Iron Shortsword", 1, 6, 2, 3, 299, GEN, nullptr, {{2013, H, 5}}},
    {11, "Steel Shortsword", 1, 6, 6, 3, 599, GEN, nullptr, {{2013, H, 12}}},
    {12, "Silver Shortsword", 1, 6, 14, 3, 849, GEN, nullptr, {{2013, H, 22}}},
    {13, "Iron Mace", 1, 7, 4, 3, 499, GEN, nullptr, {{2013, H, 9}}},
    {14, "Steel Mace", 1, 7, 9, 3, 699, GEN, nullptr, {{2013, H, 17}}},
    {15, "Barbarian Mace", 1, 7, 16, 3, 899, GEN, nullptr, {{2013, H, 28}}},
    {16, "Silver Mace", 1, 7, 20, 3, 899, GEN, nullptr, {{2013, H, 32}}},
    {17, "Iron Axe", 1, 5, 7, 1, 599, GEN, nullptr, {{2013, H, 25}, {2019, H, -1}}},
    {18, "Steel Axe", 1, 5, 15, 1, 799, GEN, nullptr, {{2013, H, 42}, {2019, H, -1}}},
    {19, "War Axe", 1, 5, 30, 1, 949, GEN, nullptr, {{2013, H, 70}, {2019, H, -1}, {1004, H, 2}, {1006, H, 2}}},
    {20, "Silver Axe", 1, 5, 26, 1, 929, GEN, nullptr, {{2013, H, 60}, {2019, H, -1}}},
    {21, "Leatherskin", 2, 12, 5, 15, 399, GEN, nullptr, {{2016, H, 7}}},
    {22, "Bronze Breastplate", 2, 9, 10, 3, 599, GEN, nullptr, {{2016, H, 10}}},
    {23, "Iron Breastplate", 2, 9, 16, 3, 699, GEN, nullptr, {{2016, H, 14}}},
    {24, "Steel Breastplate", 2, 10, 26, 3, 799, GEN, nullptr, {{2016, H, 19}}},
    {25, "Orc Breastplate", 2, 10, 34, 3, 899, GEN, nullptr, {{2016, H, 24}}},
    {26, "Silver Breastplate", 2, 11, 44, 3, 929, GEN, nullptr, {{2016, H, 28}}},
    {27, "Imperial Breastplate", 2, 11, 60, 3, 959, GEN, nullptr, {{2016, H, 33}}},
    {28, "Adamantium Breastplate", 2, 8, 80, 3, 989, GEN, nullptr, {{2016, H, 40}}},
    {29, "Iron Ring", 3, 14, 1, 15, 299, GEN, nullptr, {}},
    {30, "Steel Ring", 3, 14, 2, 15, 499, GEN, nullptr, {}},
    {31, "Silver Ring", 3, 15, 4, 15, 699, GEN, nullptr, {}},
    {32, "Imperial Ring", 3, 15, 7, 15, 849, GEN, nullptr, {}},
    {33, "Adamantium Ring", 3, 16, 10, 15, 929, GEN, nullptr, {}},
    {34, "Amulet", 3, 17, 2, 15, 499, GEN, nullptr, {}},
    {35, "Necklace", 3, 17, 3, 15, 599, GEN, nullptr, {}},
    {36, "Endless Purse of Gold", 3, 18, 17, 15, 949, GEN, nullptr, {{2, N, 10}}},
    {37, "Cloak of Invisibility", 2, 19, 5, 15, 949, GEN, "Invisibility", {{3025, N, 0}}},
    {38, "Cloak of Invisibility", 2, 19, 1, 15, 989, GEN, "Invisibility", {{3025, H, 0}}},
    {39, "Vahn's Amulet", 3, 20, 33, 15, 989, GEN, "Vahn's Amulet", {{2015, H, 1000}}},
    {40, "Juleck's Amulet", 3, 22, 22, 15, 989, GEN, "Juleck's Amulet", {{2015, H, 600}}},
    // Potions and relics.
    {41, "Elixir of Forgetfulness", 3, 28, 50, 15, 899, POT, "Elixir of Forgetfulness", {{3027, N, 0}}},
    {42, "Elixir of Humility", 3, 27, 60, 15, 969, POT, "Elixir of Humility", {{3028, N, 0}}},
    {43, "Healing Potion", 3, 24, 5, 15, 499, POT, nullptr, {{3029, N, 0}}},
    {44, "Tahl Asel", 1, 29, 140, 1, 989, POT, "Tahl Asel", {{2013, H, 120}, {3026, H, 0}}},
    // General stock continued.
    {50, "Leather Cap", 0, 2, 3, 15, 649, GEN, nullptr, {{2016, H, 2}}},
    {51, "Bronze Cap", 0, 2, 5, 15, 699, GEN, nullptr, {{2016, H, 3}}},
    {52, "Captain's Cap", 0, 30, 8, 11, 989, GEN, nullptr, {{2016, H, 4}, {1004, H, 1}}},
    {53, "Military Helm", 0, 31, 12, 3, 949, GEN, nullptr, {{2016, H, 5}, {1003, H, 1}}},
    {54, "Rider's Helm", 0, 31, 16, 3, 969, GEN, nullptr, {{2016, H, 5}, {2019, H, 1}}},
    // Advanced stock.
    {55, "Horned Helm", 0, 31, 40, 1, 949, ADV, nullptr, {{2016, H, 18}}},
    {56, "Devil's Helm", 0, 33, 666, 3, 995, ADV, nullptr,
     {{2016, H, 66}, {2013, H, 66}, {1003, H, 16}, {1004, H, -6}, {1006, H, 16}, {3021, H, 0}, {3023, H, 0}, {3022, H, 0}}},
    {57, "Full Helm", 0, 32, 60, 3, 959, ADV, nullptr, {{2016, H, 25}}},
    {58, "Adamantium Helm", 0, 32, 120, 3, 979, ADV, nullptr, {{2016, H, 40}}},
    {60, "Overlord's Helm", 0, 32, 750, 3, 996, ADV, nullptr,
     {{2016, H, 80}, {1003, H, 10}, {1004, H, 10}, {1007, H, 10}, {1008, H, 10}, {1010, H, 10}}},
    {61, "Overlord's Helm", 0, 32, 600, 3, 997, ADV, nullptr,
     {{2016, H, 80}, {1003, H, 10}, {1004, H, 10}, {1007, H, 10}, {1008, H, 10}, {1010, H, 10}}},
    {62, "Bronze Platemail", 2, 39, 30, 3, 899, ADV, nullptr, {{2016, H, 30}}},
    {63, "Iron Platemail", 2, 39, 45, 3, 929, ADV, nullptr, {{2016, H, 38}}},
    {64, "Steel Platemail", 2, 40, 70, 3, 959, ADV, nullptr, {{2016, H, 48}}},
    {65, "Silver Platemail", 2, 40, 100, 3, 979, ADV, nullptr, {{2016, H, 58}}},
    {66, "Iron Sabre", 1, 34, 20, 3, 899, ADV, nullptr, {{2013, H, 40}}},
    {67, "Steel Sabre", 1, 34, 35, 3, 929, ADV, nullptr, {{2013, H, 55}}},
    {68, "Silver Sabre", 1, 34, 55, 3, 959, ADV, nullptr, {{2013, H, 75}}},
    {69, "Iron Longsword", 1, 35, 30, 3, 909, ADV, nullptr, {{2013, H, 50}}},
    {70, "Steel Longsword", 1, 35, 50, 3, 939, ADV, nullptr, {{2013, H, 70}}},
    {71, "Elven Sword", 1, 36, 70, 3, 969, ADV, nullptr, {{2013, H, 85}}},
    {72, "Silver Longsword", 1, 35, 80, 3, 969, ADV, nullptr, {{2013, H, 95}}},
    {73, "Iron Greatsword", 1, 37, 45, 1, 919, ADV, nullptr, {{2013, H, 75}, {2019, H, -1}}},
    {74, "Steel Greatsword", 1, 37, 75, 1, 949, ADV, nullptr, {{2013, H, 100}, {2019, H, -1}}},
    {75, "Slayer Sword", 1, 38, 130, 1, 989, ADV, nullptr, {{2013, H, 120}, {2019, H, -1}}},
    {76, "Silver Greatsword", 1, 37, 110, 1, 979, ADV, nullptr, {{2013, H, 115}, {2019, H, -1}}},
    {77, "Adamantium Greatsword", 1, 38, 160, 1, 995, ADV, nullptr, {{2013, H, 130}, {2019, H, -2}}},
    {78, "Jewel Ring", 3, 16, 15, 15, 929, ADV, nullptr, {}},
    // Mage stock (extras).
    {79, "Orb of Healing", 3, 42, 10, 4, 799, MAG, nullptr, {{3032, N, 100}, {2022, H, 10}}},
    {80, "Charm", 3, 17, 12, 15, 899, ADV, nullptr, {}},
    {81, "Leather Bracer", 3, 41, 8, 15, 899, ADV, nullptr, {}},
    {82, "Iron Bracer", 3, 41, 12, 15, 919, ADV, nullptr, {}},
    {83, "Steel Bracer", 3, 41, 18, 15, 939, ADV, nullptr, {}},
    {84, "Silver Bracer", 3, 41, 26, 15, 959, ADV, nullptr, {}},
    {85, "Talisman of Healing", 3, 46, 12, 4, 829, MAG, nullptr, {{3032, N, 100}, {2021, H, 20}}},
    {86, "Bracelet", 3, 16, 14, 15, 919, ADV, nullptr, {}},
    {87, "Cape", 3, 19, 10, 15, 899, ADV, nullptr, {}},
    {88, "Tiara", 0, 49, 10, 4, 699, MAG, nullptr, {{2021, H, 30}}},
    {90, "Coronet", 0, 50, 16, 4, 749, MAG, nullptr, {{2021, H, 45}}},
    {91, "Lightning Wand", 1, 55, 24, 4, 599, MAG, nullptr, {{3030, N, 0}, {2013, H, 55}}},
    {92, "Major Lightning Wand", 1, 55, 50, 4, 799, MAG, nullptr, {{3030, N, 0}, {2013, H, 90}}},
    {93, "Ancient Lightning Wand", 1, 56, 90, 4, 899, MAG, nullptr, {{3030, N, 0}, {2013, H, 130}}},
    {94, "Relic Lightning Wand", 1, 56, 150, 4, 969, MAG, nullptr, {{3030, N, 0}, {2013, H, 180}}},
    {95, "Ice Wand", 1, 54, 18, 4, 599, MAG, nullptr, {{3031, N, 0}, {2013, H, 30}}},
    {96, "Runic Ice Wand", 1, 54, 36, 4, 749, MAG, nullptr, {{3031, N, 0}, {2013, H, 50}}},
    {97, "Major Ice Wand", 1, 53, 60, 4, 849, MAG, nullptr, {{3031, N, 0}, {2013, H, 75}}},
    {98, "Relic Ice Wand", 1, 53, 110, 4, 949, MAG, nullptr, {{3031, N, 0}, {2013, H, 110}}},
    {99, "Iron Greaves", 3, 41, 12, 15, 919, ADV, nullptr, {}},
    {100, "Steel Greaves", 3, 41, 18, 15, 939, ADV, nullptr, {}},
    {101, "Silver Greaves", 3, 41, 26, 15, 959, ADV, nullptr, {}},
    {102, "Leather Robe", 2, 59, 3, 4, 499, MAG, nullptr, {{2022, H, 4}}},
    {103, "Leather Cloak", 2, 60, 3, 4, 499, MAG, nullptr, {{2022, H, 5}}},
    {104, "Leather Mantle", 2, 61, 4, 4, 499, MAG, nullptr, {{2022, H, 6}}},
    {105, "Major Tiara", 0, 49, 30, 4, 849, MAG, nullptr, {{2021, H, 70}}},
    {106, "Relic Tiara", 0, 49, 60, 4, 929, MAG, nullptr, {{2021, H, 110}}},
    {107, "Tiara of Enlightenment", 0, 51, 150, 4, 979, MAG, nullptr, {{2021, H, 160}, {1012, H, 5}}},
    {108, "Major Coronet", 0, 50, 45, 4, 899, MAG, nullptr, {{2021, H, 90}}},
    {109, "Relic Coronet", 0, 50, 90, 4, 949, MAG, nullptr, {{2021, H, 130}}},
    {110, "Coronet of the Supreme Magi", 0, 52, 680, 4, 996, MAG, nullptr,
     {{2021, H, 280}, {1012, H, 10}, {1013, H, 10}, {1007, H, 10}, {1008, H, 10}, {1010, H, 10}}},
    {111, "Cotton Mantle", 2, 61, 8, 4, 699, MAG, nullptr, {{2022, H, 10}}},
    {112, "Silk Mantle", 2, 61, 16, 4, 849, MAG, nullptr, {{2022, H, 16}}},
    {113, "Cotton Cloak", 2, 60, 7, 4, 649, MAG, nullptr, {{2022, H, 9}}},
    {114, "Silk Cloak", 2, 60, 14, 4, 799, MAG, nullptr, {{2022, H, 14}}},
    {115, "Cotton Robe", 2, 59, 6, 4, 599, MAG, nullptr, {{2022, H, 8}}},
    {116, "Silk Robe", 2, 59, 12, 4, 749, MAG, nullptr, {{2022, H, 12}}},
    {117, "Dragon Hide Mantle", 2, 61, 4, 4, 899, MAG, nullptr, {{2022, H, 6}, {2013, H, 20}}},
    {118, "Vampire's Cowl", 2, 58, 40, 4, 949, MAG, nullptr, {{2022, H, 20}, {2024, H, 10}}},
    {119, "Sorceress Robe", 2, 59, 80, 4, 979, MAG, nullptr, {{2022, H, 30}, {2021, H, 40}}},
    {120, "Orb of Meteor Shower", 3, 42, 30, 4, 939, MAG, nullptr, {{3037, N, 20}, {2022, H, 10}}},
    {121, "Orb of Armageddon", 3, 42, 40, 4, 959, MAG, nullptr, {{3034, N, 80}, {2022, H, 10}}},
    {122, "Talisman of Meteor Shower", 3, 46, 30, 4, 919, MAG, nullptr, {{3037, N, 20}, {2021, H, 20}}},
    {123, "Talisman of Armageddon", 3, 46, 40, 4, 899, MAG, nullptr, {{3034, N, 80}, {2021, H, 20}}},
};

// Size of the draw number index. The highest number in the table is 123, and a row numbered 150 or
// more needs a larger range here.
constexpr int BASE_DRAW_RANGE = 150;

// Gives an array with the draw number as position and the matching row as content, null at the
// gaps, so that a lookup needs no search.
const std::array<const BaseItem*, BASE_DRAW_RANGE>& baseItemIndex()
{
    // Built on the first call and shared afterwards; C++ runs this initialiser once even when
    // several threads make the first call together. The rows are constant static data, so the
    // stored pointers stay valid for the whole run.
    static const std::array<const BaseItem*, BASE_DRAW_RANGE> index = [] {
        std::array<const BaseItem*, BASE_DRAW_RANGE> a{};
        for (const BaseItem& item : kBaseItems) {
            // Guards edits to the table: a number outside the range would write past the array,
            // and a repeated one would replace the earlier row. assert does nothing when NDEBUG is
            // defined, so run a debug build after changing rows.
            assert(item.nDraw >= 0 && item.nDraw < BASE_DRAW_RANGE && !a[item.nDraw]);
            a[item.nDraw] = &item;
        }
        return a;
    }();
    return index;
}

// A family of five enhancements sharing one effect: prefix, weak prefix, suffix, strong suffix and
// an advanced suffix for extras that only tier 1 and above may receive.
struct Family {
    int nCode;
    int nTarget;
    // One value per role. The weak prefix is the plain prefix negated, so a weak prefix of -1 and
    // a plain suffix of 1, added to one item through addEffect, sum to 0 and leave a cancelled
    // entry.
    int nValues[5];
    int nUsers[5];              // limitUsageTo mask per role, 0 for none
    const char* sWords[5];
    // Each number must be below ENHANCEMENT_DRAW_RANGE and used once across all families and
    // single entries.
    int nDraws[5];
    EnhancementEffect advanced; // the advanced suffix's effect when it differs from the family's
};

// G and D are bit 0 and bit 2 of DataArtifact::m_nUsers. They share no bit, so words limited to G
// and to D cannot meet on one item: once limitUsageTo has set the users to 1, mask 4 finds nothing
// in common and is refused.
constexpr int G = 1;   // the General
constexpr int D = 4;   // Didora

// Code 2013 has two families, told apart by their users: G in steps of 10 and D in steps of 15.
// Roles within a family can differ too: for 2015 and 2016 the first three are open to all users
// and the last two need G.
const Family kFamilies[] = {
    {1, N, {1, -1, 1, 2, 3}, {0, 0, 0, 0, 0}, {"Defender", "Clumsy", "Protection", "Guardian", "the Archangel"}, {0, 1, 2, 3, 100}, {}},
    {1003, H, {1, -1, 1, 2, 3}, {G, G, G, G, G}, {"Might", "Feeble", "the Conqueror", "Titan", "the Dragon"}, {4, 5, 6, 7, 102}, {}},
    {1004, H, {1, -1, 1, 2, 3}, {G, G, G, G, G}, {"Brave", "Coward", "the Hero", "Courage", "the Griffon"}, {8, 9, 10, 11, 103}, {}},
    {1006, H, {1, -1, 1, 2, 3}, {G, G, G, G, G}, {"Witty", "Dull", "the Diplomat", "Devious", "the Harpy"}, {16, 17, 18, 19, 105}, {}},
    {1011, H, {1, -1, 1, 2, 3}, {D, D, D, D, D}, {"Enchanted", "Wooden", "the Witch", "Genie", "the Phoenix"}, {120, 121, 122, 123, 124}, {}},
    {1012, H, {1, -1, 1, 2, 3}, {D, D, D, D, D}, {"Clever", "Foolish", "the Scholar", "Great Owl", "the Wizard"}, {125, 126, 127, 128, 129}, {}},
    {1013, H, {1, -1, 1, 2, 3}, {D, D, D, D, D}, {"Supreme", "Pathetic", "the Alchemist", "the Elders", "the Warlock"}, {130, 131, 132, 133, 134}, {}},
    {1007, H, {1, -1, 1, 2, 3}, {0, 0, 0, 0, 0}, {"Glorious", "Loser", "the Gladiator", "Paladin", "the Cyclops"}, {20, 21, 22, 23, 106}, {}},
    {1008, H, {1, -1, 1, 2, 3}, {0, 0, 0, 0, 0}, {"Noble", "Commoner", "the Marksman", "Sharpshooter", "the Roc"}, {24, 25, 26, 27, 107}, {}},
    {1010, H, {1, -1, 1, 2, 3}, {0, 0, 0, 0, 0}, {"Mystic", "Muggle", "the Sage", "Archmage", "the Pegasus"}, {32, 33, 34, 35, 109}, {}},
    {2013, H, {10, -10, 10, 20, 30}, {G, G, G, G, G}, {"Savage", "Puny", "the Bear", "the Centaur", "the Minotaur"}, {40, 41, 42, 43, 110}, {}},
    {2015, H, {25, -25, 25, 50, 75}, {0, 0, 0, G, G}, {"Life", "Death", "the Mammoth", "the Collossus", "the Hydra"}, {44, 45, 46, 47, 111}, {}},
    {2016, H, {5, -5, 5, 10, 15}, {0, 0, 0, G, G}, {"Blessed", "Cursed", "Fortitude", "the Sentinel", "the Basilisk"}, {48, 49, 50, 51, 112}, {}},
    {2013, H, {15, -15, 15, 30, 45}, {D, D, D, D, D}, {"Imbued", "Brittle", "Element", "the Medusa", "the Gorgon"}, {135, 136, 137, 138, 139}, {}},
    // The advanced suffix of the resist family gives armour rating, not resist rating.
    {2024, H, {5, -5, 5, 10, 0}, {D, D, D, D, D}, {"Warding", "Dire", "Barrier", "the Force", "the Serpent"}, {165, 166, 167, 168, 169},
     {EffectOp::Add, 2016, H, 15}},
    {2021, H, {10, -10, 10, 20, 30}, {D, D, D, D, D}, {"Radiant", "Murky", "Energy", "the Manticore", "the Wyvern"}, {140, 141, 142, 143, 144}, {}},
    {2022, H, {5, -5, 5, 10, 15}, {D, D, D, D, D}, {"Chatty", "Perplexing", "Knowledge", "the Imp", "the Unicorn"}, {145, 146, 147, 148, 149}, {}},
    {2014, H, {2, -2, 2, 5, 10}, {D, D, D, D, D}, {"Keen", "Hazy", "Far Sight", "the Seer", "the Oracle"}, {152, 153, 154, 155, 156}, {}},
};

// Role layout shared by every family: position, value change, slot mask, tier guard.
struct Role {
    bool bPrefix;
    int nValueDelta;
    // One bit per slot kind, bit n for slot n: 15 allows every kind, 8 just the extras (slot 3),
    // and 6 weapons and armour (slots 1 and 2).
    int nSlotMask;
    bool bTierGuard;
};
// Indexed by role, so the rows must keep the order of the five-element arrays in Family. Swapping
// the first two, for example, would give the weak words a rise in value and the plain prefixes a
// fall.
constexpr Role kRoles[5] = {
    {true, 5, 15, false},
    {true, -5, 6, false},
    {false, 7, 15, false},
    {false, 15, 15, false},
    {false, 25, 8, true},
};

// Builds one enhancement from its parts. The effects come as a list because their number varies:
// Cheap has none, Knight's has one and King's has three.
Enhancement make(int draw, const char* word, bool prefix, int delta, int mask, int users, bool guard,
                 std::initializer_list<EnhancementEffect> effects)
{
    // The braces fill the members by position, so this order must follow the declaration of
    // Enhancement. The 0 is the effect count, which the loop below raises as it stores each
    // effect.
    Enhancement e{draw, word, prefix, delta, mask, users, guard, 0, {}};
    // The effects array must have room for the whole list. The longest now has three effects
    // (King's and Grandmaster's), so check the array size before giving a word more.
    for (const EnhancementEffect& effect : effects)
        e.effects[e.nEffectCount++] = effect;
    return e;
}

EnhancementEffect add(int code, int target, int value) { return {EffectOp::Add, code, target, value}; }
// A special effect has no amount; its value is 0, the same mark that DataArtifact::addSpecial
// stores.
EnhancementEffect special(int code, int target) { return {EffectOp::Special, code, target, 0}; }

constexpr bool P = true;
constexpr bool S = false;

// Every enhancement that is not part of a family, by draw number.
std::vector<Enhancement> singleEnhancements()
{
    // The columns are draw number, word, prefix or suffix, value change, slot mask, users, tier
    // guard and effects. King's is a prefix that adds 24 to the value, fits weapons alone (mask
    // 2), is limited to G and gives 1 each of 1003, 1004 and 1006. The price words 160 to 163 have
    // no value change and no effect here, because applyNamePrice works from the words in the
    // finished name.
    return {
        make(101, "the Leprechaun", S, 25, 8, 0, true, {add(2, N, 2)}),
        make(37, "Knight's", P, 8, 2, G, false, {add(1003, H, 1)}),
        make(38, "Lord's", P, 16, 2, G, false, {add(1003, H, 1), add(1004, H, 1)}),
        make(39, "King's", P, 24, 2, G, false, {add(1003, H, 1), add(1004, H, 1), add(1006, H, 1)}),
        make(157, "Apprentice's", P, 8, 2, D, false, {add(1011, H, 1)}),
        make(158, "Master's", P, 16, 2, D, false, {add(1011, H, 1), add(1012, H, 1)}),
        make(159, "Grandmaster's", P, 24, 2, D, false, {add(1011, H, 1), add(1012, H, 1), add(1013, H, 1)}),
        make(150, "Charging", P, 5, 8, D, false, {add(2023, H, 5)}),
        make(151, "Willpower", S, 7, 7, D, false, {add(2023, H, 5)}),
        make(52, "Bulky", P, -5, 7, 0, false, {add(2019, H, -1)}),
        make(53, "Wind", S, 7, 15, 0, false, {add(2019, H, 1)}),
        make(54, "Brutal", P, 5, 3, G, false, {special(3021, H)}),
        make(55, "Rage", S, 7, 3, G, false, {special(3021, H)}),
        make(56, "Greedy", P, 5, 9, G, false, {special(3022, H)}),
        make(57, "Avarice", S, 7, 9, G, false, {special(3022, H)}),
        make(58, "Acidic", P, 5, 10, G, false, {special(3023, H)}),
        make(59, "Venom", S, 7, 10, G, false, {special(3023, H)}),
        make(60, "Lizard's", P, 5, 12, G, false, {special(3024, H)}),
        make(61, "Antidote", S, 7, 12, G, false, {special(3024, H)}),
        make(160, "Cheap", P, 0, 15, G, false, {}),
        make(161, "Expensive", P, 0, 15, G, false, {}),
        make(162, "Unfashionable", P, 0, 15, D, false, {}),
        make(163, "Designer", P, 0, 15, D, false, {}),
        make(62, "the Champion", S, 15, 15, 0, false, {add(2013, 4, 10)}),
        make(63, "the Wolf", S, 15, 15, 0, false, {add(2015, 4, 40)}),
        make(64, "Ironskin", S, 15, 15, 0, false, {add(2016, 4, 5)}),
        make(65, "the Wanderer", S, 15, 15, 0, false, {add(2019, 4, 1)}),
        make(66, "Bloodlust", S, 15, 15, 0, false, {special(3021, 4)}),
        make(67, "the Snake", S, 15, 15, 0, false, {special(3023, 4)}),
        make(68, "the Cure", S, 15, 15, 0, false, {special(3024, 4)}),
        make(113, "Valor", P, 15, 8, 0, true, {add(2013, 4, 3)}),
        make(69, "the Slayer", S, 25, 15, 0, false, {add(2013, 5, 20)}),
        make(70, "the Tiger", S, 25, 15, 0, false, {add(2015, 5, 80)}),
        make(71, "Steelskin", S, 25, 15, 0, false, {add(2016, 5, 10)}),
        make(72, "the Wayfarer", S, 25, 15, 0, false, {add(2019, 5, 1)}),
        make(73, "the Viper", S, 25, 15, 0, false, {special(3023, 5)}),
        make(74, "the Remedy", S, 25, 15, 0, false, {special(3024, 5)}),
        make(114, "Merciless", P, 25, 8, 0, true, {add(2013, 5, 5)}),
        make(75, "Wonder", S, 10, 15, 0, false, {add(2013, 21, 5)}),
        make(76, "the Fox", S, 10, 15, 0, false, {add(2015, 21, 25)}),
        make(77, "Stoneskin", S, 10, 15, 0, false, {add(2016, 21, 3)}),
        make(78, "the Nimble", S, 10, 15, 0, false, {add(2019, 21, 1)}),
        make(79, "Chaos", S, 10, 15, 0, false, {special(3021, 21)}),
        make(80, "Poison Ward", S, 10, 15, 0, false, {special(3024, 21)}),
        make(115, "Vigilant", P, 10, 8, 0, true, {add(2013, 21, 1)}),
        make(81, "Excellent", S, 15, 15, 0, false, {add(2013, 11, 3)}),
        make(82, "Eagle Eyes", S, 15, 15, 0, false, {add(2014, 11, 5)}),
        make(83, "the Wicked", S, 15, 15, 0, false, {special(3023, 11)}),
        make(116, "Precision", P, 15, 8, 0, true, {add(2013, 11, 1)}),
        make(84, "Perfection", S, 25, 15, 0, false, {add(2013, 12, 5)}),
        make(85, "Hawk Eyes", S, 25, 15, 0, false, {add(2014, 12, 5)}),
        make(117, "Exacto", P, 25, 8, 0, true, {add(2013, 12, 1)}),
        make(86, "the Arcane", S, 15, 15, 0, false, {add(2013, 15, 15)}),
        make(87, "Vision", S, 15, 15, 0, false, {add(2014, 15, 5)}),
        make(118, "Brilliance", P, 15, 8, 0, true, {add(2013, 15, 5)}),
        make(164, "the Troll", S, 10, 15, 0, true, {add(2015, 15, 20)}),
    };
}

// The order in which a failed entry passes on to the next one, by draw number.
constexpr int kChainOrder[] = {
    0, 1, 2, 3, 100, 101, 4, 5, 6, 7, 102, 8, 9, 10, 11, 103, 16, 17, 18, 19, 105, 120, 121, 122, 123, 124,
    125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 20, 21, 22, 23, 106, 24, 25, 26, 27, 107, 32, 33, 34, 35,
    109, 37, 38, 39, 157, 158, 159, 40, 41, 42, 43, 110, 44, 45, 46, 47, 111, 48, 49, 50, 51, 112, 135, 136,
    137, 138, 139, 165, 166, 167, 168, 169, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152,
    153, 154, 155, 156, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 160, 161, 162, 163, 62, 113, 63, 64, 65, 66,
    67, 68, 69, 114, 70, 71, 72, 73, 74, 75, 115, 76, 77, 78, 79, 80, 81, 116, 82, 83, 84, 117, 85, 86, 118,
    164, 87,
};

// Size of the arrays indexed by enhancement draw number. The highest number in use is 169; unused
// ones, such as 12 to 15, have no chain position.
constexpr int ENHANCEMENT_DRAW_RANGE = 200;

// Two views of the same data: entries is walked in chain order, and position tells where a draw
// number stands in it. The chain begins 0, 1, 2, 3, 100, 101, 4, so draw number 100 has index 4
// and draw number 4 has index 6.
struct Chain {
    std::vector<Enhancement> entries;                  // chain order
    std::array<int, ENHANCEMENT_DRAW_RANGE> position;  // draw number -> chain index or -1
};

// Works in two passes: every enhancement is first stored under its draw number, then kChainOrder
// copies them out in sequence. This lets the families be written compactly although the chain
// order follows neither the numbers nor the source tables, as with Valor (113), which stands
// between 62 and 63.
const Chain& chain()
{
    static const Chain built = [] {
        std::array<Enhancement, ENHANCEMENT_DRAW_RANGE> byDraw{};
        std::array<bool, ENHANCEMENT_DRAW_RANGE> present{};
        // Files an enhancement under its draw number. The separate present flags let the assert
        // catch a number used twice, and later a number in kChainOrder that has no entry.
        auto put = [&](const Enhancement& e) {
            assert(e.nDraw >= 0 && e.nDraw < ENHANCEMENT_DRAW_RANGE && !present[e.nDraw]);
            byDraw[e.nDraw] = e;
            present[e.nDraw] = true;
        };
        for (const Family& f : kFamilies) {
            // Joins the family's data with the shared role layout. Role 4 of the 1003 family
            // becomes draw number 102, the suffix "the Dragon", with 3 for the hero, a value
            // change of 25, extras only, users G and the tier guard set.
            for (int role = 0; role < 5; ++role) {
                const Role& r = kRoles[role];
                EnhancementEffect effect = add(f.nCode, f.nTarget, f.nValues[role]);
                // A code of 0 means the family has no separate advanced effect, so the empty
                // braces in most rows keep the family's own. For code 2024 the 0 in nValues[4] is
                // replaced here, and draw number 169 gives 2016 with 15.
                if (role == 4 && f.advanced.nCode != 0)
                    effect = f.advanced;
                put(make(f.nDraws[role], f.sWords[role], r.bPrefix, r.nValueDelta, r.nSlotMask, f.nUsers[role],
                         r.bTierGuard, {effect}));
            }
        }
        for (const Enhancement& e : singleEnhancements())
            put(e);

        Chain c;
        // Must come before the loop, which reads a negative position as "not placed yet". Numbers
        // that are never listed keep the -1.
        c.position.fill(-1);
        // The assert checks that a listed number has an entry and is listed once. The reverse is
        // not checked, so a new enhancement must also be added to kChainOrder by hand to become
        // part of the chain.
        for (int draw : kChainOrder) {
            assert(present[draw] && c.position[draw] < 0);
            // Taken before push_back, while the size still equals the index the new entry will
            // get.
            c.position[draw] = static_cast<int>(c.entries.size());
            c.entries.push_back(byDraw[draw]);
        }
        return c;
    }();
    return built;
}

// The row index is the number passed to iapItem, so the order must not change. The marks -2 and -3
// stand for purchased items and token packs, as in DataArtifact::m_nValue. The last number of the
// 4022 rows runs from 0 to 7 and indexes the pack texts; in the 4023 rows it runs from 12 to 15,
// the cases of tokenPackDescription.
const IAPItem kIAPItems[IAP_COUNT] = {
    {"General Red Pack", 62, -2, 1, {4022, N, 0}},
    {"General Blue Pack", 62, -2, 1, {4022, N, 1}},
    {"General Guardian Pack", 62, -2, 1, {4022, N, 2}},
    {"General Destroyer Pack", 62, -2, 1, {4022, N, 3}},
    {"Didora Red Pack", 62, -2, 4, {4022, N, 4}},
    {"Didora Blue Pack", 62, -2, 4, {4022, N, 5}},
    {"Didora Industrious Pack", 62, -2, 4, {4022, N, 6}},
    {"Didora Avarice Pack", 62, -2, 4, {4022, N, 7}},
    {"Book of War", 88, -2, 15, {3526, H, 0}},
    {"Golden Goose", 90, -2, 15, {3525, H, 0}},
    {"Imperial Seal", 87, -2, 15, {3523, N, 0}},
    {"Archangel Statue", 89, -2, 15, {3524, N, 0}},
    {"Token Pack Silver", 91, -3, 15, {4023, N, 12}},
    {"Token Pack Gold", 92, -3, 15, {4023, N, 13}},
    {"Token Pack Platinum", 93, -3, 15, {4023, N, 14}},
    {"Token Pack Diamond", 94, -3, 15, {4023, N, 15}},
};

// Indexed like kPacks, so entry n must describe the set of pack n: entry 2 and the third pack both
// name the warrior guild discount. These are plain texts with single percent signs and must not be
// used as format strings.
const char* const kSetBonus[] = {
    "+rage to all infantries (set)",
    "+vampiric to all infantries (set)",
    "-50% cost to build & upgrade warrior guilds (set)",
    "-33% cost to build & upgrade ranger guilds (set)",
    "+dual elements (lightning major) to hero's abilities (set)",
    "+dual elements (ice major) to hero's abilities (set)",
    "+double mini-ogre's health points (set)",
    "+greed to Archmages' abilities (set)",
};

// These are printf formats: a literal percent sign has to be doubled, and each text ends in %s for
// one string supplied by the caller. A new text needs both, and a matching line in kSetBonus.
const char* const kPacks[] = {
    "Legacy items of Argonath, the Berserker Elder.| |This pack consists of a complete set of 3 unique items.|"
    "Argonath's Blade: +alpha rage to Hero's abilities|Argonath's Full Helm: +alpha rage to Berserkers' abilities|"
    "Argonath's Breastplate: +eternal rage to hero|Set: +rage to all infantries|%s",
    "Legacy items of Branston, the Vampire Berserker.| |This pack consists of a complete set of 3 unique items.|"
    "Branston's Greatsword: +vampiric to Hero's abilities|Branston's Full Helm: +vampiric to Berserkers' abilities|"
    "Branston's Breastplate: +ethereal to Hero's abilities|Set: +vampiric to all infantries|%s",
    "Legacy items of Leandro, the Imperial Warrior.| |This pack consists of a complete set of 3 unique items.|"
    "Leandro's Long Dagger: +2 to Hero's movement speed|Leandro's Spike Helm: +2 to Warriors' movement speed|"
    "Leandro's Platemail: +blocking to Hero's abilities|Set: -50%% cost to build & upgrade warrior guilds|%s",
    "Legacy items of Hiram, the Dark Ranger.| |This pack consists of a complete set of 3 unique items.|"
    "Hiram's Scimitar: +poison attack to Hero's abilities|Hiram's Cap: +poison attack to rangers' abilities|"
    "Hiram's Platemail: +poison immunity to Hero's abilities|Set: -33%% cost to build & upgrade ranger guilds|%s",
    "Legacy items of Myrtharnith, the Sun Worshipper.| |This pack consists of a complete set of 3 unique items.|"
    "Myrtharnith's Lightning Wand:|Myrtharnith's Mask: +lightning mastery to archmage|"
    "Myrtharnith's Sun Robe: -25%% cost to cast Armageddon|Set: +dual elements (lightning major) to hero's abilities|%s",
    "Legacy items of Orleaear, the Moon Priest.| |This pack consists of a complete set of 3 unique items.|"
    "Orleaear's Ice Wand:|Orleaear's Circlet: +ice mastery to archmage|"
    "Orleaear's Moon Robe: -50%% cost to cast healing|Set: +dual elements (ice major) to hero's abilities|%s",
    "Legacy items of Tyrghymn, the Ogre Witch.| |This pack consists of a complete set of 3 unique items.|"
    "Tyrghymn's Ice Wand:|Tyrghymn's Headband: +scholar to mini-ogres' abilities|"
    "Tyrghymn's Witch Robe:|Set: +double mini-ogre's health points|%s",
    "Legacy items of Killevalsa, the Halfling Sorceror.| |This pack consists of a complete set of 3 unique items.|"
    "Killevalsa's Lightning Wand:|Killevalsa's Barrette: +bravery to halflings' abilities|"
    "Killevalsa's Sorceror Robe:|Set: +greed to archmage's abilities|%s",
};

} // namespace

const char* const IAP_NOTE =
    " |About In App Purchase (IAP):|Each IAP item has been carefully crafted to provide unique, extended gameplay "
    "experience. But they are not required to complete the game. IAP items are for fun only and are not effective "
    "on Immortal and higher difficulties. Once an IAP item has been paid, it can be purchased again for free.";

const char* const TOKEN_NOTE =
    " |About Token Packs:|Token packs are available only for starting players, which have less than 100k tokens in "
    "net worth. This limitation is enforced to keep competition fair for players who don't use IAP. Each token pack "
    "can be purchased only once for a profile. Once a token pack has been paid, it can be purchased again for free "
    "for a different profile. Re-purchasing the same token pack on the same profile won't give additional tokens.";

// General and Advanced belong to shop 0, Mage and Potions to shop 1. A group added later would
// fall into shop 1 unless it is named here.
int groupShop(Group group)
{
    return (group == Group::General || group == Group::Advanced) ? 0 : 1;
}

// Gives 1, the lowest tier that guarded enhancements accept, to Advanced and Mage, and 0 to the
// other groups. It depends on the group alone, so a General item gives 0 whatever tier was asked
// for.
int groupEnhancementTier(Group group)
{
    return (group == Group::Advanced || group == Group::Mage) ? 1 : 0;
}

// Together with groupShop this sets the stock. Shop 0 has General at every tier, joined by
// Advanced from tier 1. Shop 1 has Potions at tier 0, Mage at tier 1 and no group from tier 2 up,
// so a search there must be ready to find nothing.
bool groupAllowsTier(Group group, int tier)
{
    switch (group) {
    case Group::General: return true;
    case Group::Advanced: return tier >= 1;
    case Group::Mage: return tier == 1;
    case Group::Potions: return tier == 0;
    }
    // Reached for a value outside the four groups, which is then allowed at no tier.
    return false;
}

// The rows come in table order without gaps, so an index into the span is not a draw number:
// Leather Cap has draw number 50 but index 45.
std::span<const BaseItem> baseItems()
{
    return kBaseItems;
}

// Null has two causes, a number out of range or a gap such as 59 inside it, so a caller that draws
// at random must test each result.
const BaseItem* baseItemByDraw(int draw)
{
    if (draw < 0 || draw >= BASE_DRAW_RANGE)
        return nullptr;
    return baseItemIndex()[draw];
}

// The span views the vector inside the static chain, which does not change once built, so it stays
// valid and its indexes stay the ones chainIndexOfDraw returns.
std::span<const Enhancement> enhancementChain()
{
    return chain().entries;
}

// Draw number 87 gives 145, the last index of the chain, and 36 gives -1. Test for -1 before using
// the result as an index into enhancementChain.
int chainIndexOfDraw(int draw)
{
    if (draw < 0 || draw >= ENHANCEMENT_DRAW_RANGE)
        return -1;
    return chain().position[draw];
}

// The pointer refers to a constant table row, so the caller must not free it; numbers below 0 or
// from IAP_COUNT up give null.
const IAPItem* iapItem(int n)
{
    if (n < 0 || n >= IAP_COUNT)
        return nullptr;
    return &kIAPItems[n];
}

const char* setBonusText(int value)
{
    // The limit comes from the table itself, so an added text widens the accepted range without a
    // change here.
    if (value < 0 || value >= static_cast<int>(std::size(kSetBonus)))
        return nullptr;
    return kSetBonus[value];
}

// Unlike the result of setBonusText, this is a format: test it for null, then pass it on with one
// string argument.
const char* packDescription(int value)
{
    if (value < 0 || value >= static_cast<int>(std::size(kPacks)))
        return nullptr;
    return kPacks[value];
}

// Never null, because 15 and every number not listed share the default text. The cases follow the
// token pack rows of kIAPItems, from Silver at 12 to Diamond at 15, and each text needs one string
// for its %s.
const char* tokenPackDescription(int value)
{
    switch (value) {
    case 12: return " |Add 2,000 imperial tokens to your profile.|%s";
    case 13: return " |Add 7,000 imperial tokens to your profile.|%s";
    case 14: return " |Add 15,000 imperial tokens to your profile.|%s";
    default: return " |Add 30,000 imperial tokens to your profile.|%s";
    }
}

} // namespace DataArtifactCatalogue
