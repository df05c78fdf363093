// DataGame: the player's battle abilities from the profile (hero skills, the five equipped items,
// set bonuses, the hero's marks, the unit unlocks), the commanders, and the map's preparation:
// starting gold, lives and enemy strength, the guild slots with their actors, the effect engines.
#include "model/DataGame.h"

#include "BXAssert.h"
#include "BXSystem.h"
#include "battle/BattleActors.h"
#include "battle/BowEngine.h"
#include "battle/SnowEngine.h"
#include "battle/SpawnEngine.h"
#include "battle/StaticImageEngine.h"
#include "battle/TowerPath.h"
#include "model/AbilityBits.h"
#include "model/ClampToInt.h"
#include "model/Data.h"
#include "model/DataArtifact.h"
#include "model/DataProfile.h"
#include "model/DataTower.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {
// The three lists share no type, so a unit type gets at most one commander's bonus. The infantry
// list also serves two of the set bonuses.
constexpr int INFANTRY[] = {4, 5, 6, 7, 20, 21, 23, 24};
constexpr int BOWMEN[] = {11, 12, 13, 14};
constexpr int MAGES[] = {15, 16, 17, 18, 19, 22};

// Hero skill indices.
enum { SKILL_COMBAT, SKILL_MORALE, SKILL_CUNNING, SKILL_INFANTRY, SKILL_BOWMEN, SKILL_MAGE, SKILL_SORCERY,
       SKILL_WISDOM, SKILL_POWER, SKILL_COUNT };

// Item effect codes applied here.
enum {
    EFFECT_LIVES = 1,
    EFFECT_GOLD = 2,
    EFFECT_COST = 2011,
    EFFECT_UNUSED_2012 = 2012,
    EFFECT_ATTACK = 2013,
    EFFECT_RADIUS = 2014,
    EFFECT_HP = 2015,
    EFFECT_ARMOR = 2016,
    EFFECT_UNUSED_2017 = 2017,
    EFFECT_UNUSED_2018 = 2018,
    EFFECT_WALKSPEED = 2019,
    EFFECT_UNUSED_2020 = 2020,
    EFFECT_SPELL_POWER = 2021,
    EFFECT_MANA = 2022,
    EFFECT_MANA_REGEN = 2023,
    EFFECT_RESIST = 2024,
    EFFECT_RAGE = 3021,
    EFFECT_GREED = 3022,
    EFFECT_POISON = 3023,
    EFFECT_POISON_IMMUNITY = 3024,
    EFFECT_INVISIBILITY = 3025,
    EFFECT_GOLEM_SLAYER = 3026,
    EFFECT_LIGHTNING_WAND = 3030,
    EFFECT_FROST_WAND = 3031,
    EFFECT_ULTIMATE_MARK = 3035,
    EFFECT_HALFLING_LORD = 3036,
    EFFECT_CHAIN_LIGHTNING_15 = 3039,
    EFFECT_FROST_18 = 3040,
    EFFECT_ARCHMAGE_LIGHTNING = 3041,
    EFFECT_ARCHMAGE_FROST = 3042,
    EFFECT_ALPHA_RAGE = 3323,
    EFFECT_ETERNAL_RAGE = 3324,
    EFFECT_VAMPIRIC = 3325,
    EFFECT_SPECTRAL = 3326,
    EFFECT_BLOCKING = 3327,
    EFFECT_ARMAGEDDON_COST = 3328,
    EFFECT_HEALING_COST = 3329,
    EFFECT_METEOR_SHOWER_COST = 3330,
    EFFECT_NO_COWARDICE = 3331,
    EFFECT_ONE_UNIT = 3332,
    EFFECT_SET = 4013,
    EFFECT_DOUBLE_LIVES = 3524,
    EFFECT_DOUBLE_TOKENS = 3525,
    EFFECT_DOUBLE_EXPERIENCE = 3526,
};

// A profile is outside input: its skills and item values are bounded before they scale the unit
// types' 32-bit values (and 16-bit radius, speed and cost), so that a damaged record cannot
// overflow them. No profile the game writes comes near these bounds.
constexpr int SKILL_LIMIT = 1000;
constexpr int VALUE_LIMIT = 10000;
constexpr int COST_LIMIT = 3000; // build cost; the upgrades and totals then still fit 16 bits

// The lowest starting amounts are 10 lives and 50 gold, so at these floors a battle still begins
// with 2 lives and 0 gold.
constexpr int MIN_LIVES = -8;
constexpr int MIN_GOLD = -50;

// Magic attack kinds a wand gives by its quality 0-6.
constexpr int LIGHTNING_WAND_KIND[DataArtifact::QUALITY_COUNT] = {0, 0, 1, 2, 3, 3, 3};
constexpr int FROST_WAND_KIND[DataArtifact::QUALITY_COUNT] = {4, 4, 5, 6, 7, 7, 7};

// Saturates instead of wrapping: 40000 becomes 32767, not a negative number.
int16_t toInt16(long long n)
{
    return static_cast<int16_t>(std::clamp<long long>(n, INT16_MIN, INT16_MAX));
}

// Passing a null pointer to the %s of the log lines would be undefined, so a nameless item yields
// an empty string.
const char* itemName(const DataArtifact& item)
{
    const char* p = item.m_strName.getText();
    return p != nullptr ? p : "";
}

void addAll(DataTowerType& type, uint32_t nBits)
{
    type.addSpecial(nBits, nBits, nBits, nBits, nBits);
}

void addAll2(DataTowerType& type, uint32_t nBits)
{
    type.addSpecial2(nBits, nBits, nBits, nBits, nBits);
}

// The champion or advanced mage that follows its guild's item effects, or -1.
int pairedType(int t)
{
    // The link goes one way: an effect on the mage guild reaches the archmage, but one aimed at
    // the archmage does not reach the guild.
    switch (t) {
    case DataTowerType::BERSERKER: return 6;
    case DataTowerType::RANGER: return 13;
    case DataTowerType::MAGE: return DataTowerType::ARCHMAGE;
    default: return -1;
    }
}

// Pass one gathers skill bonuses and abilities, then hero skills and commanders are applied, and
// only then come these flat values, so the skills do not scale them. With 100 hit points, 25 in
// power and an item worth 20, the mage hero gets 100 + 50 + 20 = 170.
bool isPassTwo(int nCode)
{
    switch (nCode) {
    case EFFECT_ATTACK:
    case EFFECT_RADIUS:
    case EFFECT_HP:
    case EFFECT_ARMOR:
    case EFFECT_WALKSPEED:
    case EFFECT_RESIST:
    case EFFECT_SPELL_POWER:
    case EFFECT_MANA:
    case EFFECT_MANA_REGEN:
    case EFFECT_DOUBLE_LIVES:
    case EFFECT_DOUBLE_TOKENS:
    case EFFECT_DOUBLE_EXPERIENCE:
        return true;
    default:
        return false;
    }
}

// Codes that act on the entry's unit type (the paired type too for the pass-two values).
bool needsUnitType(int nCode)
{
    // This list guards the indexing of m_TowerTypes in applyEntry: a new effect that uses the
    // target type must be added here, or an unchecked target from the profile becomes an array
    // index.
    switch (nCode) {
    case EFFECT_COST:
    case EFFECT_ATTACK:
    case EFFECT_RADIUS:
    case EFFECT_HP:
    case EFFECT_ARMOR:
    case EFFECT_WALKSPEED:
    case EFFECT_RESIST:
    case EFFECT_RAGE:
    case EFFECT_GREED:
    case EFFECT_POISON:
    case EFFECT_POISON_IMMUNITY:
    case EFFECT_INVISIBILITY:
    case EFFECT_GOLEM_SLAYER:
    case EFFECT_ULTIMATE_MARK:
    case EFFECT_HALFLING_LORD:
    case EFFECT_ALPHA_RAGE:
    case EFFECT_ETERNAL_RAGE:
    case EFFECT_VAMPIRIC:
    case EFFECT_SPECTRAL:
    case EFFECT_BLOCKING:
    case EFFECT_NO_COWARDICE:
    case EFFECT_ONE_UNIT:
    case EFFECT_DOUBLE_TOKENS:
    case EFFECT_DOUBLE_EXPERIENCE:
        return true;
    default:
        return false;
    }
}

// Codes that do nothing, silently, when the entry names no unit type.
bool allowsNoTarget(int nCode)
{
    return nCode == EFFECT_INVISIBILITY || nCode == EFFECT_GOLEM_SLAYER || nCode == EFFECT_ULTIMATE_MARK ||
           nCode == EFFECT_HALFLING_LORD;
}
} // namespace

// Items add to these values, so without the reset each further run of applyProfile would stack on
// the last. The unit types, which applyProfile also changes in place, are not restored here.
void DataGame::resetPlayerAbilities()
{
    m_nHeroMageAttack = 4;
    m_nHeroMageAttack2 = -1;
    m_nMaxMana = 0;
    m_nMana = 0;
    m_nManaRegen = 10;
    m_nManaFraction = 0;
    m_nSpellPower = 0;
    m_nArchmageAttack = 2;
    m_nArmageddonCost = 160;
    m_nMeteorShowerCost = 100;
    m_nHealingCost = 40;
}

void DataGame::preparePlayerData()
{
    resetPlayerAbilities();
    // Set here and not in resetPlayerAbilities, so that an applyProfile run just to show unit
    // values leaves the achievement flags alone.
    m_bAchievementFirstGuilds = true;
    m_bAchievementLevel6 = true;
}

// The hero makes no difference to the infantry; the parameter only keeps the three commanders
// alike.
void DataGame::applyInfantryCommander(int nPercent, bool /*bMage*/)
{
    for (int t : INFANTRY)
        m_TowerTypes[t].applyInfantrySkill(nPercent);
}

void DataGame::applyBowmenCommander(int nPercent, bool bMage)
{
    for (int t : BOWMEN)
        m_TowerTypes[t].applyBowmenSkill(nPercent, bMage);
}

void DataGame::applyMageCommander(int nPercent, bool bMage)
{
    for (int t : MAGES)
        m_TowerTypes[t].applyMageSkill(nPercent, bMage);
}

// Without a root or its system the line is dropped silently.
void DataGame::log(const char* pText) const
{
    if (m_pData != nullptr && m_pData->getSystem() != nullptr)
        m_pData->getSystem()->log(pText);
}

// The order decides the numbers: pass one of the items, the hero's own skills, the commanders,
// pass two, the set bonus, the lower limits, and last the marks that build on finished values.
// Unit types are changed in place, while gold and lives are returned as changes to add to the
// starting amounts. With no profile the outputs stay zero and the abilities keep their defaults.
void DataGame::applyProfile(const DataProfile* pProfile, int& gold, int& lives, bool& doubleLives)
{
    gold = 0;
    lives = 0;
    doubleLives = false;
    resetPlayerAbilities();
    if (pProfile == nullptr)
        return;

    // Only the warrior and the mage hero are ever active; a record naming another is refused
    // when read, so this only guards the indexing.
    const int H = pProfile->m_nActiveHero >= 0 && pProfile->m_nActiveHero < DataProfile::HERO_COUNT
                      ? pProfile->m_nActiveHero
                      : DataHero::GENERAL;
    // The hero's index is also the index of its unit type, so H addresses both arrays.
    const DataHero& hero = pProfile->m_Heroes[H];
    DataTowerType& heroType = m_TowerTypes[H];

    if (pProfile->m_nGoodies[6] == 2)
        m_TowerTypes[DataTowerType::HALFLING].addSpecial(0, 0, 0, 0, Special::PROVIDE_POISON);

    // A 64-bit working copy: item bonuses are summed here unbounded and clamped once after pass
    // one, and the profile itself is not touched.
    long long nSkills[SKILL_COUNT];
    for (int i = 0; i < SKILL_COUNT; ++i)
        nSkills[i] = hero.m_nSkills[i];

    int nSetCount = 0;
    int nSetValue = 0;
    char szLine[160];

    // One entry of an equipped item in the given pass.
    auto applyEntry = [&](const DataArtifact& item, int j, int nPass) {
        const int nCode = item.m_nEffectTypes[j];
        const int nTarget = item.m_nEffectTargets[j];
        const long long v = item.m_nEffectValues[j];
        const int nValue = static_cast<int>(std::clamp<long long>(v, -VALUE_LIMIT, VALUE_LIMIT));
        // Each entry is offered to both passes and acts in one. Returning before the checks below
        // also means a damaged entry is logged once, not twice.
        if ((isPassTwo(nCode) ? 2 : 1) != nPass)
            return;
        // Codes no item carries, and a recruit cost aimed at the hero, come only from a damaged
        // record: they are skipped.
        if (nCode == EFFECT_UNUSED_2012 || nCode == EFFECT_UNUSED_2017 || nCode == EFFECT_UNUSED_2018 ||
            nCode == EFFECT_UNUSED_2020 || (nCode == EFFECT_COST && nTarget == DataArtifact::TARGET_HERO)) {
            // The item name comes from the profile and may be long; snprintf cuts the line to the
            // buffer.
            std::snprintf(szLine, sizeof szLine, "game: item \"%s\" effect %d on target %d skipped",
                          itemName(item), nCode, nTarget);
            log(szLine);
            return;
        }
        const int t = nTarget == DataArtifact::TARGET_HERO ? H : nTarget;
        // From here on t is a valid index for every code that uses it. Codes that do not use a
        // unit type pass with any target.
        if (needsUnitType(nCode) && (t < 0 || t >= DataTowerType::TYPE_COUNT)) {
            if (!(allowsNoTarget(nCode) && nTarget == DataArtifact::TARGET_NONE)) {
                std::snprintf(szLine, sizeof szLine, "game: item \"%s\" effect %d on target %d skipped",
                              itemName(item), nCode, nTarget);
                log(szLine);
            }
            return;
        }
        // The effect on t and, for the pass-two values, on the type that follows t's guild.
        auto withPaired = [&](auto fn) {
            // Alpha rage and the vampiric ability also go through here, although they belong to
            // pass one.
            fn(m_TowerTypes[t]);
            const int nPaired = pairedType(t);
            if (nPaired >= 0)
                fn(m_TowerTypes[nPaired]);
        };
        switch (nCode) {
        case EFFECT_LIVES:
            // The floor applies after each entry, so order matters: -10 then +5 gives -8 and then
            // -3, while +5 then -10 gives -5.
            lives = std::max(MIN_LIVES, clampToInt(static_cast<long long>(lives) + v));
            break;
        case EFFECT_GOLD:
            gold = std::max(MIN_GOLD, clampToInt(static_cast<long long>(gold) + v));
            break;
        case 1003: nSkills[SKILL_COMBAT] += v; break;
        case 1004: nSkills[SKILL_MORALE] += v; break;
        case 1006: nSkills[SKILL_CUNNING] += v; break;
        case 1007: nSkills[SKILL_INFANTRY] += v; break;
        case 1008: nSkills[SKILL_BOWMEN] += v; break;
        case 1010: nSkills[SKILL_MAGE] += v; break;
        case 1011: nSkills[SKILL_SORCERY] += v; break;
        case 1012: nSkills[SKILL_WISDOM] += v; break;
        case 1013: nSkills[SKILL_POWER] += v; break;
        case EFFECT_COST: {
            DataTowerType& type = m_TowerTypes[t];
            // The new cost is built from the first level's cost and kept within 10..3000: a cost
            // of 15 with a change of -10 becomes 10, not 5.
            type.setCost(std::clamp(type.m_nCost[0] + nValue, 10, COST_LIMIT));
            break;
        }
        case EFFECT_RAGE: addAll(m_TowerTypes[t], Special::RAGE); break;
        case EFFECT_GREED: addAll(m_TowerTypes[t], Special::GREED); break;
        case EFFECT_POISON: addAll(m_TowerTypes[t], Special::POISON); break;
        case EFFECT_POISON_IMMUNITY: addAll(m_TowerTypes[t], Special::POISON_IMMUNITY); break;
        case EFFECT_INVISIBILITY: addAll(m_TowerTypes[t], Special::INVISIBILITY); break;
        case EFFECT_GOLEM_SLAYER: addAll(m_TowerTypes[t], Special::GOLEM_SLAYER); break;
        case EFFECT_LIGHTNING_WAND:
            // Wands and the fixed attack codes overwrite one another, so the last one in slot
            // order wins. The clamp keeps a damaged quality inside the table; quality 3 gives kind
            // 2.
            m_nHeroMageAttack = LIGHTNING_WAND_KIND[std::clamp(item.m_nQuality, 0, DataArtifact::QUALITY_COUNT - 1)];
            break;
        case EFFECT_FROST_WAND:
            m_nHeroMageAttack = FROST_WAND_KIND[std::clamp(item.m_nQuality, 0, DataArtifact::QUALITY_COUNT - 1)];
            break;
        case EFFECT_ULTIMATE_MARK: addAll(m_TowerTypes[t], Special::ULTIMATE); break;
        case EFFECT_HALFLING_LORD: addAll(m_TowerTypes[t], Special::HALFLING_LORD); break;
        case EFFECT_CHAIN_LIGHTNING_15: m_nHeroMageAttack = 3; break;
        case EFFECT_FROST_18: m_nHeroMageAttack = 7; break;
        // Values 1 to 4 become lightning kinds 0 to 3, and the frost code below maps them to 4 to
        // 7, the same numbering as the wand tables. Any other value leaves the current attack
        // unchanged.
        case EFFECT_ARCHMAGE_LIGHTNING:
            if (v >= 1 && v <= 4)
                m_nArchmageAttack = static_cast<int>(v) - 1;
            break;
        case EFFECT_ARCHMAGE_FROST:
            if (v >= 1 && v <= 4)
                m_nArchmageAttack = static_cast<int>(v) + 3;
            break;
        case EFFECT_ALPHA_RAGE: withPaired([](DataTowerType& type) { addAll(type, Special::ALPHA_RAGE); }); break;
        case EFFECT_ETERNAL_RAGE: addAll(m_TowerTypes[t], Special::ETERNAL_RAGE); break;
        case EFFECT_VAMPIRIC: withPaired([](DataTowerType& type) { addAll2(type, Special2::VAMPIRIC); }); break;
        case EFFECT_SPECTRAL: addAll(m_TowerTypes[t], Special::SPECTRAL); break;
        case EFFECT_BLOCKING: addAll2(m_TowerTypes[t], Special2::BLOCKING); break;
        case EFFECT_ARMAGEDDON_COST: m_nArmageddonCost = clampToInt(m_nArmageddonCost + v); break;
        case EFFECT_HEALING_COST: m_nHealingCost = clampToInt(m_nHealingCost + v); break;
        case EFFECT_METEOR_SHOWER_COST: m_nMeteorShowerCost = clampToInt(m_nMeteorShowerCost + v); break;
        case EFFECT_NO_COWARDICE:
            m_TowerTypes[t].removeSpecial(Special::COWARDICE, Special::COWARDICE, Special::COWARDICE,
                                          Special::COWARDICE, Special::COWARDICE);
            break;
        case EFFECT_ONE_UNIT: m_TowerTypes[t].setUnitCount(1, true); break;
        case EFFECT_SET:
            // Counts a run of equal set values in slot order: 2, 2, 2 ends at 3, while a different
            // value starts again at 1. Entries with other codes do not break the run. Only the
            // last run is looked at afterwards.
            nSetCount = nSetCount > 0 && nSetValue == item.m_nEffectValues[j] ? nSetCount + 1 : 1;
            nSetValue = item.m_nEffectValues[j];
            break;
        case EFFECT_ATTACK: withPaired([&](DataTowerType& type) { type.addAttack(nValue); }); break;
        case EFFECT_RADIUS:
            withPaired([&](DataTowerType& type) {
                // Radii saturate at the 16-bit range and get no further limit later, unlike the
                // walking speed, which is bounded after both passes.
                for (int16_t& r : type.m_nRadius)
                    r = toInt16(static_cast<long long>(r) + nValue);
            });
            break;
        case EFFECT_HP: withPaired([&](DataTowerType& type) { type.addMaxHP(nValue); }); break;
        case EFFECT_ARMOR: withPaired([&](DataTowerType& type) { type.addArmor(nValue); }); break;
        case EFFECT_WALKSPEED:
            withPaired([&](DataTowerType& type) {
                type.m_nMoveSpeed = toInt16(static_cast<long long>(type.m_nMoveSpeed) + nValue);
            });
            break;
        case EFFECT_RESIST: withPaired([&](DataTowerType& type) { type.addResist(nValue); }); break;
        case EFFECT_SPELL_POWER: m_nSpellPower = clampToInt(m_nSpellPower + v); break;
        case EFFECT_MANA:
            // The maximum grows and the pool is refilled to it, so the battle starts with full
            // mana whichever entry comes last.
            m_nMaxMana = clampToInt(m_nMaxMana + v);
            m_nMana = m_nMaxMana;
            break;
        case EFFECT_MANA_REGEN: m_nManaRegen = clampToInt(m_nManaRegen + v); break;
        case EFFECT_DOUBLE_LIVES: doubleLives = true; break;
        case EFFECT_DOUBLE_TOKENS: addAll2(m_TowerTypes[t], Special2::DOUBLE_TOKENS); break;
        case EFFECT_DOUBLE_EXPERIENCE: addAll2(m_TowerTypes[t], Special2::DOUBLE_EXPERIENCE); break;
        default:
            break; // spells, the potion and unknown codes act elsewhere or not at all
        }
    };
    auto applyPass = [&](int nPass) {
        for (int nSlot = 0; nSlot < DataHero::EQUIP_SLOTS; ++nSlot) {
            const DataArtifact& item = hero.m_Items[nSlot];
            if (item.isEmpty())
                continue;
            for (int j = 0; j < DataArtifact::EFFECT_COUNT; ++j)
                applyEntry(item, j, nPass);
        }
    };

    // Has to finish before the skills are clamped and used, because items can raise them.
    applyPass(1);

    // Clamping the sum, not each bonus, lets a penalty offset a bonus from another item.
    // SKILL_COUNT matches the nine entries of m_nHeroSkills.
    for (int i = 0; i < SKILL_COUNT; ++i)
        m_nHeroSkills[i] = static_cast<int>(std::clamp<long long>(nSkills[i], 0, SKILL_LIMIT));
    int* s = m_nHeroSkills;

    if (H == DataTowerType::HERO_MAGE) {
        // s points into m_nHeroSkills, so skills the active hero cannot use are also cleared for
        // the rest of the battle, including the kill-gold bonus in entry 2.
        s[SKILL_COMBAT] = s[SKILL_MORALE] = s[SKILL_CUNNING] = 0;
        heroType.applySorcerySkill(s[SKILL_SORCERY]);
        // Wisdom 25 gives 40 + 280 * 25 / 100 = 110 mana on top of what is there, and 50
        // resistance below.
        m_nMaxMana = clampToInt(m_nMaxMana + 40LL + 280LL * s[SKILL_WISDOM] / 100);
        m_nMana = m_nMaxMana;
        heroType.addResist(2 * s[SKILL_WISDOM]);
        // Power 10 gives 100 + 70 = 170 percent. In the hit points each point of power adds a
        // fiftieth, so 50 points double them.
        m_nSpellPower = clampToInt(m_nSpellPower + 100LL + 7LL * s[SKILL_POWER]);
        heroType.m_nHP[0] = clampToInt(heroType.m_nHP[0] + static_cast<long long>(heroType.m_nHP[0]) * s[SKILL_POWER] / 50);
    } else if (H == DataHero::GENERAL) {
        s[SKILL_SORCERY] = s[SKILL_WISDOM] = s[SKILL_POWER] = 0;
        heroType.applyCombatSkill(s[SKILL_COMBAT]);
        // Every two points of morale add a life, rounded down: 7 points give 3. This comes after
        // the items' floor on lives.
        lives = clampToInt(static_cast<long long>(lives) + s[SKILL_MORALE] / 2);
    }

    const bool bMage = H == DataTowerType::HERO_MAGE;
    // The commanders work for both heroes; bMage only tells the bowmen's and mages' skills which
    // hero leads.
    applyInfantryCommander(s[SKILL_INFANTRY], bMage);
    applyBowmenCommander(s[SKILL_BOWMEN], bMage);
    applyMageCommander(s[SKILL_MAGE], bMage);

    doubleLives = false;
    applyPass(2);

    // A set takes effect from three pieces on, and more pieces add nothing further.
    if (nSetCount > 2) {
        switch (nSetValue) {
        case 0:
            for (int t : INFANTRY)
                addAll(m_TowerTypes[t], Special::RAGE);
            break;
        case 1:
            for (int t : INFANTRY)
                addAll2(m_TowerTypes[t], Special2::VAMPIRIC);
            break;
        case 2: m_TowerTypes[DataTowerType::WARRIOR].setCostAsPercentage(50); break;
        case 3: m_TowerTypes[DataTowerType::RANGER].setCostAsPercentage(67); break;
        // Sets 4 and 5 fill the mage hero's second attack, which is otherwise -1.
        case 4: m_nHeroMageAttack2 = 4; break;
        case 5: m_nHeroMageAttack2 = 1; break;
        case 6:
            // Runs after pass two, so hit points added by items are doubled as well.
            for (int32_t& nHP : m_TowerTypes[DataTowerType::BABY_OGRE].m_nHP)
                nHP = clampToInt(2LL * nHP);
            break;
        case 7: addAll(m_TowerTypes[DataTowerType::ARCHMAGE], Special::GREED); break;
        default: break;
        }
    }

    // Item values can be negative, so the limits come after all additions: a speed of 2 with a
    // change of -4 ends at 1. The doubling below must follow, since it builds on a value of at
    // least 10.
    for (DataTowerType& type : m_TowerTypes) {
        type.m_nMoveSpeed = static_cast<int16_t>(std::clamp<int>(type.m_nMoveSpeed, 1, 9));
        for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k) {
            type.m_nAttack[k] = std::max(type.m_nAttack[k], 0);
            type.m_nArmor[k] = std::max(type.m_nArmor[k], 0);
            type.m_nResist[k] = std::max(type.m_nResist[k], 0);
            type.m_nHP[k] = std::max(type.m_nHP[k], 10);
        }
    }

    // Abilities were set in pass one but are tested only now, so the doubling covers skills and
    // item bonuses: 170 hit points become 340.
    if ((heroType.m_nSpecial[0] & Special::SPECTRAL) != 0)
        heroType.m_nHP[0] = clampToInt(2LL * heroType.m_nHP[0]);

    // The mark on the hero is passed on to the guilds that hero leads; the three switches differ
    // by unit type.
    if ((heroType.m_nSpecial[0] & Special::ULTIMATE) != 0) {
        if (H == DataHero::GENERAL) {
            m_TowerTypes[DataTowerType::WARRIOR].applyUltimateEffect(true, true, false);
            m_TowerTypes[DataTowerType::BERSERKER].applyUltimateEffect(true, true, false);
            m_TowerTypes[6].applyUltimateEffect(false, true, false);
            m_TowerTypes[DataTowerType::HALFLING].applyUltimateEffect(false, true, false);
            m_TowerTypes[DataTowerType::BABY_OGRE].applyUltimateEffect(false, true, false);
        } else if (H == DataTowerType::HERO_MAGE) {
            m_TowerTypes[DataTowerType::MAGE].applyUltimateEffect(true, false, true);
            m_TowerTypes[DataTowerType::ARCHMAGE].applyUltimateEffect(false, false, true);
        } else {
            log("game: the ultimate mark on a hero that is never active is skipped");
        }
    }

    // The hero carries the mark, but the halfling guild receives the ability.
    if ((heroType.m_nSpecial[0] & Special::HALFLING_LORD) != 0)
        addAll(m_TowerTypes[DataTowerType::HALFLING], Special::FREE_HALFLINGS);

    for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
        if (pProfile->m_nUnitUnlocked[t] != 0)
            m_TowerTypes[t].m_bAvailable = true;
}

// Sets only the factors that differ from normal, so prepareMapData must put all three back to 1000
// first. Gold 50 and lives 10 hold for each difficulty whose case does not change them.
void DataGame::applyDifficulty(int gold, int lives, bool bDoubleLives)
{
    const int nMap = m_pData != nullptr ? m_pData->m_nMap : 0;
    int nGold = 50;
    int nLives = 10;
    switch (difficulty()) {
    case Data::DIFFICULTY_NOVICE:
        nGold = 120;
        nLives = 50;
        // The first two maps soften enemies less, to 80 percent of their hit points, and later
        // ones to half.
        m_nEnemyHPFactor = nMap == 0 || nMap == 1 ? 800 : 500;
        break;
    case Data::DIFFICULTY_CASUAL:
        nGold = 80;
        nLives = 30;
        break;
    case Data::DIFFICULTY_VETERAN:
        nGold = 60;
        nLives = 20;
        break;
    case Data::DIFFICULTY_LEGEND:
        m_nEnemyHPFactor = 2000;
        m_nEnemyAttackFactor = m_nEnemyArmorFactor = 1500;
        break;
    case Data::DIFFICULTY_ULTIMATE: {
        // The capped level drives the strength: at level 10 the hit points reach 2000 + 200 = 2200
        // and attack and armor 1700 thousandths.
        const long long U = m_pData != nullptr ? m_pData->getCappedUltimateLevel() : 0;
        m_nEnemyHPFactor = clampToInt(2000 + 20 * U);
        m_nEnemyAttackFactor = m_nEnemyArmorFactor = clampToInt(1500 + 20 * U);
        break;
    }
    default:
        break; // Master and Heroic
    }
    m_nGold = clampToInt(static_cast<long long>(gold) + nGold);
    m_nLives = clampToInt(static_cast<long long>(lives) + nLives);
    // Doubling takes in the items' and morale's lives too: Casual with 4 extra gives (30 + 4) * 2
    // = 68.
    if (bDoubleLives)
        m_nLives = clampToInt(2LL * m_nLives);

    if (m_pData == nullptr || m_pData->m_nGameMode != Data::GAME_MODE_CAMPAIGN)
        return;
    // Two campaign maps are made easier by design.
    const int nDifficulty = difficulty();
    if (nMap == 8) {
        // These comparisons rely on the difficulty constants rising from Novice to Heroic.
        if (nDifficulty <= Data::DIFFICULTY_HEROIC) {
            m_nEnemyHPFactor /= 2;
            m_nEnemyArmorFactor /= 2;
        } else if (nDifficulty == Data::DIFFICULTY_LEGEND) {
            m_nEnemyHPFactor /= 2;
            // Legend's 1500 becomes 1125, while its hit points drop from 2000 to 1000.
            m_nEnemyArmorFactor = m_nEnemyArmorFactor * 3 / 4;
        } else if (nDifficulty == Data::DIFFICULTY_ULTIMATE && m_pData->getUltimateLevel() <= 19) {
            m_nEnemyHPFactor = clampToInt(static_cast<long long>(m_nEnemyHPFactor) * 3 / 5);
        }
    } else if (nMap == 7) {
        // Up to Veteran both hit points and armor drop to three quarters, so Novice goes from 500
        // to 375. The levels above it up to Heroic ease hit points only, and Legend and Ultimate
        // stay unchanged.
        if (nDifficulty <= Data::DIFFICULTY_VETERAN) {
            m_nEnemyHPFactor = m_nEnemyHPFactor * 3 / 4;
            m_nEnemyArmorFactor = m_nEnemyArmorFactor * 3 / 4;
        } else if (nDifficulty <= Data::DIFFICULTY_HEROIC) {
            m_nEnemyHPFactor = m_nEnemyHPFactor * 3 / 4;
        }
    }
}

void DataGame::prepareMapData(BXForm* pForm, int gold, int lives, int nEndTurn, BXImage* pInterfaceImage,
                              BXImage* pSoldiersImage, int nMirrorX, bool bDoubleLives)
{
    // The map script must already have added its waves, since the schedule is worked out from them
    // below.
    BX_ASSERT(m_Waves.size() > 0);
    const int nRepeatAdvanceTime = nEndTurn;
    BX_ASSERT(nRepeatAdvanceTime > 0);
    m_nRepeatAdvanceTime = nEndTurn;
    m_nBonusItem = -1;
    m_nAttackGroupGap = 150;
    // applyDifficulty scales these in place on some maps, so without the reset a second
    // preparation would ease the enemies twice.
    m_nEnemyHPFactor = m_nEnemyAttackFactor = m_nEnemyArmorFactor = 1000;
    m_FreeHalflingGuildToConstruct.removeAll();

    applyDifficulty(gold, lives, bDoubleLives);
    // The stretch must come before scheduleWaves, which derives the spawn times from the stretched
    // schedule.
    rescaleSchedule(nEndTurn);
    scheduleWaves();

    // The slots, rebuilt from the templates so that preparing again gives the same battle.
    removeAllTowers();
    // Without a root there are no templates, and the state ends up without slots.
    const int nTemplates = m_pData != nullptr ? m_pData->getTowerTemplateCount() : 0;
    for (int i = 0; i < nTemplates; ++i) {
        TowerTemplate* pTowerTemplate = m_pData->getTowerTemplate(i);
        BX_ASSERT(!(pTowerTemplate->m_Pos == BXPoint(0, 0)));
        for (int nSide = 0; nSide < TowerPath::SIDE_COUNT; ++nSide) {
            // On each side, the main part plus any branch in use must fill the path length
            // exactly, and a main part without branches must fill it alone. If the limit were 100,
            // a main part of 70 would need 30 in each used branch.
            const int mainLen = pTowerTemplate->m_Path.m_Branch[nSide][TowerPath::BRANCH_MAIN].m_nLen;
            bool bSideBranch = false;
            for (int nBranch = 1; nBranch < TowerPath::BRANCH_COUNT; ++nBranch) {
                const int len = pTowerTemplate->m_Path.m_Branch[nSide][nBranch].m_nLen;
                BX_ASSERT(len == 0 || mainLen + len == Branch::PATH_LEN_MAX);
                bSideBranch = bSideBranch || len != 0;
            }
            if (!bSideBranch)
                BX_ASSERT(mainLen == Branch::PATH_LEN_MAX);
        }
        auto* pSlot = new DataTower();
        pSlot->m_Pos = pTowerTemplate->m_Pos;
        pSlot->m_nType = pTowerTemplate->m_nType;
        pSlot->m_nLevel = pTowerTemplate->m_nLevel;
        // Borrowed from the template and not copied, so the templates must stay in place while the
        // slot exists.
        pSlot->m_pPath = &pTowerTemplate->m_Path;
        pSlot->m_nMirrorX = nMirrorX;
        pSlot->m_nPotionKind = 0;
        for (DataTowerUnit& unit : pSlot->m_Units)
            unit.m_nTodo = DataTowerUnit::TODO_NOT_USED;
        // Slots are added in template order, which makes the slot number equal to the template's
        // index.
        m_Towers.add(pSlot);
        // Without a host the slot keeps no actor. The nMirrorX == 0 argument marks the player's
        // own side.
        if (m_pHost != nullptr)
            pSlot->m_pObject = m_pHost->createTowerActor(pForm, *this, *pSlot, nMirrorX == 0, pInterfaceImage,
                                                         pSoldiersImage);
    }

    // Runs once the list is complete, not per slot, so that it sees all the guilds.
    calcTowerSpecial();
    initDataForNewMap();

    // The engines belong to the form's objects, not to this state.
    if (pForm == nullptr)
        return;
    // The engines get pointers to the lists themselves, so projectiles added later reach them
    // without registration, and this state must outlive the form's engines. The six lists have the
    // same type, so swapped arguments would compile unnoticed.
    new BowEngine(pForm, this, pSoldiersImage, pInterfaceImage, &m_Arrows, &m_StraightArrows, &m_Meteors,
                  &m_Lightnings, &m_Frosts, &m_Coins, 2, nMirrorX);
    new StaticImageEngine(pForm, &m_StaticImages, 2, nMirrorX);
    new SpawnEngine(pForm, this, &m_SpawnObjects, 2, nMirrorX);
    // Snow depends on the host's setting, so a state without a host has none.
    if (m_pHost != nullptr && m_pHost->isInGameSnow())
        new SnowEngine(pForm, this, pInterfaceImage, 3, nMirrorX);
}
