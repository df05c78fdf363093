// DataArtifact: the item record, its effects, random creation, prices, tooltip and saved record.
#include "DataArtifact.h"

#include "BXAssert.h"
#include "BXBuffer.h"
#include "DataArtifactCatalogue.h"
#include "DataProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

namespace cat = DataArtifactCatalogue;

// Creation loops redraw until something fits; a table that can never fit must not hang the game.
constexpr int MAX_DRAWS = 100000;

// What a drawn quality and rank do to an effect in setQuality. Scaled multiplies the stored
// number; Priced keeps the number but lets the price take the full factor; Counted keeps the
// number and moves the price by a tenth of the factor's distance from 100; None does not influence
// the price.
enum class Scaling { None, Scaled, Counted, Priced };

// Covers the same codes as abilityFormat, and the two must stay in step: a code missing here would
// count as Scaling::None, and one missing there would get no ability line in the tooltip.
bool isAbility(int code)
{
    return (code >= 3021 && code <= 3024) || (code >= 3323 && code <= 3327) || code == 3331 || code == 3332;
}

// Recruit cost (2011), movement speed (2019) and the casting bonuses 3328 to 3330 carry numbers
// too but are Counted, so quality does not enlarge them. A new code left out of these lists falls
// to None.
Scaling scalingOf(int code)
{
    switch (code) {
    case 1: case 2:
    case 1003: case 1004: case 1006: case 1007: case 1008: case 1010: case 1011: case 1012: case 1013:
    case 2013: case 2014: case 2015: case 2016: case 2021: case 2022: case 2023: case 2024:
    case 3032: case 3033: case 3034: case 3037:
        return Scaling::Scaled;
    case 3030: case 3031:
        return Scaling::Priced;
    case 2011: case 2019: case 3328: case 3329: case 3330:
    case 3025: case 3026: case 3035: case 3036: case 3039: case 3040: case 3041: case 3042:
    case 3523: case 3524: case 3525: case 3526:
        return Scaling::Counted;
    default:
        return isAbility(code) ? Scaling::Counted : Scaling::None;
    }
}

// Number-valued effects: the tooltip format; the first %s is the signed value and, for the
// hero-or-unit codes, the second %s the target's possessive name.
const char* valueFormat(int code, bool& bNamesTarget)
{
    // The flag must agree with the number of %s in the returned format: getToolTip picks printTwo
    // or printOne by it, and a format with two %s given one argument would read an argument that
    // is not there.
    bNamesTarget = true;
    switch (code) {
    case 1003: return "%s to %s combat skill";
    case 1004: return "%s to %s morale skill";
    case 1006: return "%s to %s cunning skill";
    case 1007: return "%s to %s infantry commander skill";
    case 1008: return "%s to %s bowmen commander skill";
    case 1010: return "%s to %s mage commander skill";
    case 1011: return "%s to %s sorcery skill";
    case 1012: return "%s to %s wisdom skill";
    case 1013: return "%s to %s power skill";
    case 2011: return "%s to %s recruit cost";
    case 2013: return "%s to %s attack rating";
    case 2014: return "%s to %s attack radius";
    case 2015: return "%s to %s health points";
    case 2016: return "%s to %s armor rating";
    case 2019: return "%s to %s movement speed";
    case 2021: return "%s to %s spell power";
    case 2022: return "%s to %s mana points";
    case 2023: return "%s to %s mana recovery rate";
    case 2024: return "%s to %s resist rating";
    default: break;
    }
    bNamesTarget = false;
    switch (code) {
    case 1: return "%s to gate defense";
    case 2: return "%s to initial gold";
    case 3328: return "%s to casting Armageddon spell";
    case 3329: return "%s to casting Healing spell";
    case 3330: return "%s to casting Meteor Shower spell";
    default: return nullptr;
    }
}

const char* abilityFormat(int code)
{
    switch (code) {
    case 3021: return "+rage to %s abilities";
    case 3022: return "+greed to %s abilities";
    case 3023: return "+poison attack to %s abilities";
    case 3024: return "+poison immunity to %s abilities";
    case 3323: return "+alpha rage to %s abilities";
    case 3324: return "+eternal rage to %s abilities";
    case 3325: return "+vampiric attack to %s abilities";
    case 3326: return "+spectral to %s abilities";
    case 3327: return "+blocking to %s abilities";
    case 3331: return "+bravery to %s abilities";
    case 3332: return "+magic cloning to %s abilities";
    default: return nullptr;
    }
}

// These four codes are Scaled, so quality changes the multiplier put in for %s, while the mana
// cost is part of the fixed text.
const char* spellFormat(int code)
{
    switch (code) {
    case 3032:
        return "Cost: 40 mana points. Duration: Instant.|Heal all units in the target guild for (spell power x %s) health points.";
    case 3033:
        return "Cost: 80 mana points. Duration: (spell power x %s) ms.|Grant an Archmage double attack rating and +80 attack radius.";
    case 3034:
        return "Cost: 160 mana points. Duration: Instant.|Damage all units in the battlefield for (spell power x %s) attack rating.";
    case 3037:
        return "Cost: 100 mana points. Duration: Instant.|Damage all enemies in the battlefield for (spell power x %s) attack rating.";
    default: return nullptr;
    }
}

// The target matters to 3025 and the value to 3041, 3042 and 4013; the other texts depend on the
// code alone.
const char* fixedText(int code, int target, int value)
{
    static const char* const kArchmageLightning[] = {
        "Archmage fires a bolt of lightning at a foe", "Archmage fires bolts of lightning at up to 3 targets",
        "Archmage fires bolts of lightning at up to 7 targets", "Archmage fires bolts of lightning at up to 15 targets"};
    static const char* const kArchmageIce[] = {
        "Archmage fires 4 bolts of ice at up to 4 targets", "Archmage fires 8 bolts of ice at up to 8 targets",
        "Archmage fires 12 bolts of ice at up to 12 targets", "Archmage fires 18 bolts of ice at up to 18 targets"};
    switch (code) {
    case 3025: return target == DataArtifact::TARGET_NONE ? "Is this the real one?" : "Is this the fake one?";
    case 3026: return "Triple attack rating against golems.";
    case 3027:
        return "Reset hero's skills and returns all points back to the hero.|Usage: immediate after purchase.|"
               "Side effect: hero may lose few levels.";
    case 3028:
        return "Reset hero's level to zero (and start over).|Usage: immediate after purchase.|"
               "Side effect: hero loses all skill levels and points.";
    case 3030: return "Fires a bolt of lightning at a foe, inflicting electrical damage equal to 100% attack rating.";
    case 3031:
        return "Fires 4 bolts of ice at up to 4 targets, inflicting ice damage and reducing the targets' movement "
               "speed to 50% of normal. Each bolt causes damage equal to 30% attack rating.";
    case 3035:
        return "Use by General:|+Allow infantry guild lv.6|+Double the attack rating of all infantries|Use by Didora:|"
               "+Allow spellcaster guild lv.6|+100 to resist rating of all spellcasters";
    case 3036:
        return "Insignia of lordship of one Haflings clan.|Eager to serve, once a Halflings Guild is built, more "
               "halflings will appear to occupy nearby empty build spots. The additional guilds are built for free "
               "and are at the same level as the original guild.";
    case 3039:
        return "Fires a bolt of lightning at a foe, then to the next 2 nearest foes inflicting half damage, then "
               "inflicting one-quarter damage to the next 4 foes, and then one-eighth damage to the next 8 foes for "
               "a total of up to 15 units struck. The initial bolt causes electrical damage equal to 72% of attack rating.";
    case 3040:
        return "Fires 18 bolts of ice at up to 18 targets, inflicting ice damage and reducing the targets' movement "
               "speed to 50% of normal. Each bolt causes damage equal to 12% attack rating.";
    // Values 1 to 4 map to entries 0 to 3. The range check keeps a value of 0, as addSpecial
    // stores it, from indexing at -1; such an entry shows no line.
    case 3041: return (value >= 1 && value <= 4) ? kArchmageLightning[value - 1] : nullptr;
    case 3042: return (value >= 1 && value <= 4) ? kArchmageIce[value - 1] : nullptr;
    case 3523: return "Sell items back for 90% purchase price";
    case 3524: return "Double gate defense";
    case 3525: return "Double tokens earned from victory";
    case 3526: return "Double Experience earned from battle";
    case 4013: return cat::setBonusText(value);
    default: return nullptr;
    }
}

// Indexed by m_nQuality. The words carry their own trailing space, and the empty word of the
// regular quality makes setQuality add nothing to the name.
const char* const kQualityWords[DataArtifact::QUALITY_COUNT] = {
    "Rusty ", "", "Superior ", "Elite ", "Legendary ", "Mythic ", "Demigod "};
const char* const kRankWords[DataArtifact::RANK_COUNT] = {
    "", "Defective ", "Exceptional ", "Flawless ", "Masterpiece ", "Ultimate "};
// Percentages indexed by quality, with 100 for regular. Numbers and prices grow apart: at quality
// 4 an effect reaches 400 percent and the price 1350.
constexpr int kQualityEffectFactor[DataArtifact::QUALITY_COUNT] = {50, 100, 200, 300, 400, 500, 600};
constexpr int kQualityValueFactor[DataArtifact::QUALITY_COUNT] = {50, 100, 250, 600, 1350, 2700, 4050};

// Walks the weights from index 0, subtracting each while it is not above r.
int walkWeights(const int* pWeights, int nCount, int r)
{
    // With weights 20, 88, 20 and r = 50, the first step leaves 30, which is below 88, so the
    // answer is 1. Zero weights are stepped over. An r at or above the total gives nCount, one
    // past the tables, so the weights given to setQuality must cover its draw of 128.
    int i = 0;
    while (i < nCount && pWeights[i] <= r) {
        r -= pWeights[i];
        ++i;
    }
    return i;
}

// The highest allowed index: the first non-zero weight searching down from nStart, or -1.
int capOf(const int* pWeights, int nStart)
{
    // With weights 0, 100, 28, 0 and nStart 3, index 3 is passed over and 2 returned. setQuality
    // draws again when a result lies above this cap.
    for (int i = nStart; i >= 0; --i)
        if (pWeights[i] != 0)
            return i;
    return -1;
}

std::string signedValue(int value)
{
    char s[16];
    std::snprintf(s, sizeof(s), value > 0 ? "+%d" : "%d", value);
    return s;
}

std::string printOne(const char* pFormat, const char* pArg)
{
    // The first call just measures; the second prints into a string of that length, its final zero
    // byte falling on the string's own terminator. An empty or failed print gives an empty string.
    int n = std::snprintf(nullptr, 0, pFormat, pArg);
    if (n <= 0)
        return {};
    std::string s(static_cast<size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, pFormat, pArg);
    return s;
}

std::string printTwo(const char* pFormat, const char* pArg1, const char* pArg2)
{
    int n = std::snprintf(nullptr, 0, pFormat, pArg1, pArg2);
    if (n <= 0)
        return {};
    std::string s(static_cast<size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, pFormat, pArg1, pArg2);
    return s;
}

} // namespace

DataArtifact::DataArtifact()
    : m_nSlot(-1), m_nIcon(0), m_nValue(0), m_nPrefixCount(0), m_nSuffixCount(0), m_nQuality(QUALITY_REGULAR),
      m_nRank(RANK_COMMON), m_nUsers(0), m_nEffectTypes{}, m_nEffectTargets{}, m_nEffectValues{}
{
}

// Clearing the types is enough to free the effects, since addEffect and addSpecial write target
// and value afresh when they take a place. Name, icon, value and counts stay until set replaces
// them.
void DataArtifact::reset()
{
    m_nSlot = -1;
    std::fill(std::begin(m_nEffectTypes), std::end(m_nEffectTypes), 0);
}

// Leaves the effects alone, so the create methods call reset first; otherwise an earlier item's
// effects would carry over.
void DataArtifact::set(int nSlot, const char* pName, int nIcon, int nValue, int nUsers)
{
    m_nSlot = nSlot;
    m_strName.set(pName);
    m_nIcon = nIcon;
    m_nValue = nValue;
    m_nUsers = nUsers;
    m_nPrefixCount = 0;
    m_nSuffixCount = 0;
    m_nQuality = QUALITY_REGULAR;
    m_nRank = RANK_COMMON;
}

void DataArtifact::copy(const DataArtifact& other)
{
    if (this != &other)
        *this = other;
}

void DataArtifact::swap(DataArtifact& other)
{
    DataArtifact temp;
    temp.copy(*this);
    copy(other);
    other.copy(temp);
}

bool DataArtifact::hasEffect() const
{
    return std::any_of(std::begin(m_nEffectTypes), std::end(m_nEffectTypes), [](int code) { return code != 0; });
}

// Effects merge by code and target together: +3 and then +2 of one code to one target make a
// single entry of +5, while another target takes a place of its own. False means no match and no
// free place, with nothing stored.
bool DataArtifact::addEffect(int nCode, int nTarget, int nValue)
{
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        if (m_nEffectTypes[i] == nCode && m_nEffectTargets[i] == nTarget) {
            // An entry with value 0, as addSpecial stores it, has no number to add to; it is left
            // as it is and the call still succeeds.
            if (m_nEffectValues[i] != 0) {
                m_nEffectValues[i] += nValue;
                // A sum of 0 cancels the entry: it keeps its place but shows nothing.
                if (m_nEffectValues[i] == 0)
                    m_nEffectTypes[i] = -1;
            }
            return true;
        }
    }
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        // A cancelled entry holds -1, not 0, so its place is not handed out again; a later effect
        // of the same kind goes to a free one.
        if (m_nEffectTypes[i] == 0) {
            m_nEffectTypes[i] = nCode;
            m_nEffectTargets[i] = nTarget;
            m_nEffectValues[i] = nValue;
            return true;
        }
    }
    return false;
}

// A pair of code and target is stored once, however often it is added. The value 0 keeps a later
// addEffect from summing into it.
bool DataArtifact::addSpecial(int nCode, int nTarget)
{
    for (int i = 0; i < EFFECT_COUNT; ++i)
        if (m_nEffectTypes[i] == nCode && m_nEffectTargets[i] == nTarget)
            return true;
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        if (m_nEffectTypes[i] == 0) {
            m_nEffectTypes[i] = nCode;
            m_nEffectTargets[i] = nTarget;
            m_nEffectValues[i] = 0;
            return true;
        }
    }
    return false;
}

// A zero argument adds no entry, so it neither uses up a place nor shows as a line with 0.
// addCommander and addMageSkill follow the same rule.
void DataArtifact::addSkill(int nCombat, int nMorale, int nCunning)
{
    if (nCombat != 0)
        addEffect(1003, TARGET_HERO, nCombat);
    if (nMorale != 0)
        addEffect(1004, TARGET_HERO, nMorale);
    if (nCunning != 0)
        addEffect(1006, TARGET_HERO, nCunning);
}

void DataArtifact::addCommander(int nInfantry, int nBowmen, int nMage)
{
    if (nInfantry != 0)
        addEffect(1007, TARGET_HERO, nInfantry);
    if (nBowmen != 0)
        addEffect(1008, TARGET_HERO, nBowmen);
    if (nMage != 0)
        addEffect(1010, TARGET_HERO, nMage);
}

void DataArtifact::addMageSkill(int nSorcery, int nWisdom, int nPower)
{
    if (nSorcery != 0)
        addEffect(1011, TARGET_HERO, nSorcery);
    if (nWisdom != 0)
        addEffect(1012, TARGET_HERO, nWisdom);
    if (nPower != 0)
        addEffect(1013, TARGET_HERO, nPower);
}

// Users 1 and mask 4 share no bit, so that call returns false and changes nothing;
// addRandomEnhancement then gives up its current walk.
bool DataArtifact::limitUsageTo(int nMask)
{
    if ((m_nUsers & nMask) == 0)
        return false;
    m_nUsers = nMask;
    return true;
}

// Orders the entries by code, then by target, with free places moved to the end: codes 0, 2013,
// 1003 become 1003, 2013, 0. The three arrays are swapped together, or targets and values would
// end up with the wrong code.
void DataArtifact::sortEffects()
{
    auto isSpell = [](int code) { return code >= 3030 && code <= 3042; };
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        for (int j = i + 1; j < EFFECT_COUNT; ++j) {
            int ci = m_nEffectTypes[i];
            int cj = m_nEffectTypes[j];
            // A spell code standing at i is not displaced by a smaller code behind it, so an item
            // whose first effect is 3032 keeps it first even when 1003 follows.
            if (isSpell(ci))
                continue;
            if (ci == 0 || (cj != 0 && cj < ci) || (ci == cj && m_nEffectTargets[j] < m_nEffectTargets[i])) {
                std::swap(m_nEffectTypes[i], m_nEffectTypes[j]);
                std::swap(m_nEffectTargets[i], m_nEffectTargets[j]);
                std::swap(m_nEffectValues[i], m_nEffectValues[j]);
            }
        }
    }
}

int DataArtifact::getRequiredReputation() const
{
    switch (m_nQuality) {
    case 0:
    case 1:
        // Looking for a part of the name still finds the item behind added words such as Rusty or
        // Defective.
        if (m_strName.contains("Tahl Asel"))
            return 5;
        if (m_strName.contains("Regalia of Dominion"))
            return 6;
        if (m_strName.contains("Merry Roper's Ale Bottle"))
            return 7;
        return 0;
    case 2: return 1;
    case 3: return 3;
    case 4: return 5;
    case 5: return 7;
    case 6: return 9;
    default: return 0;
    }
}

int DataArtifact::calcSellValue(const DataProfile* pProfile) const
{
    bool bSeal = pProfile != nullptr && pProfile->hasArtifact("Imperial Seal");
    // Integer division drops the fraction: a value of 130 sells for 117 with the seal and for 97
    // without. The product is formed in 64 bits because nine times a large price may not fit an
    // int. The negative values that mark quest and IAP items end as 0.
    long long nSell = bSeal ? static_cast<long long>(m_nValue) * 9 / 10 : static_cast<long long>(m_nValue) * 3 / 4;
    return nSell < 0 ? 0 : static_cast<int>(nSell);
}

// Joins the first nWidth characters of each word without blanks: at width 4, Superior Long Sword
// becomes SupeLongSwor. While the result has 23 or more characters the width shrinks by one, down
// to 2, and the name is built again. A name of twelve or more words can still come out longer.
std::string DataArtifact::getShortName(int nWidth) const
{
    const char* pName = m_strName.getText();
    auto build = [pName](int width) {
        std::string out;
        const char* p = pName;
        while (*p != '\0') {
            // Without the cast, bytes above 127 could compare as negative and be dropped as
            // blanks.
            while (*p != '\0' && static_cast<unsigned char>(*p) <= ' ')
                ++p;
            int taken = 0;
            while (*p != '\0' && static_cast<unsigned char>(*p) > ' ') {
                if (taken < width)
                    out += *p;
                ++taken;
                ++p;
            }
        }
        return out;
    };
    std::string result = build(nWidth);
    while (result.size() >= 23 && nWidth >= 3) {
        --nWidth;
        result = build(nWidth);
    }
    return result;
}

// nSprite is a sprite number, while m_nIcon is stored relative to ICON_SPRITE_BASE. Slot, quality,
// rank and users are kept.
void DataArtifact::setBroken(int nSprite, int nValue)
{
    std::fill(std::begin(m_nEffectTypes), std::end(m_nEffectTypes), 0);
    m_strName.insertSuffix("(broken)", true);
    m_nIcon = nSprite - ICON_SPRITE_BASE;
    m_nValue = nValue;
}

// The tests run from strict to loose and the first match wins. An Ultimate Elite item with two
// enhancements gets 0xA0FFFF, because the first test asks for quality 5 or 6 and Elite is 3. A
// result of 0 means that no rule applied.
int DataArtifact::getMarkColour() const
{
    int n = m_nPrefixCount + m_nSuffixCount;
    bool bUltimate = m_nRank == 5;
    bool bTopQuality = m_nQuality == 5 || m_nQuality == 6;
    bool bHighQuality = m_nQuality == 3 || m_nQuality == 4;
    if (bUltimate && n >= 2 && bTopQuality)
        return 0xFFA0FF;
    if (bUltimate)
        return 0xA0FFFF;
    if (bTopQuality)
        return 0xFFFFA0;
    if (n >= 2 && bHighQuality)
        return 0xFFC0C0;
    if (bHighQuality)
        return 0xC0FFC0;
    if (n >= 2)
        return 0xA0A0FF;
    return 0;
}

// The refusals come before the first change, so false leaves the item as it was. An item takes one
// suffix at most but may take several prefixes, and a word already found in the name is refused.
bool DataArtifact::addEnhancement(const char* pWord, int nValueDelta, int nSlotMask, bool bPrefix)
{
    if (!bPrefix && m_nSuffixCount > 0)
        return false;
    // Bit m_nSlot of the mask allows the slot: slot 2 needs the bit of value 4. Slots outside 0 to
    // 3 skip the test, which also keeps the shift in range.
    if (m_nSlot >= 0 && m_nSlot <= 3 && (nSlotMask & (1 << m_nSlot)) == 0)
        return false;
    if (m_strName.contains(pWord))
        return false;
    if (bPrefix) {
        m_strName.insertPrefix(pWord, true);
        ++m_nPrefixCount;
    } else {
        m_strName.insertSuffix("of", true);
        m_strName.insertSuffix(pWord, true);
        ++m_nSuffixCount;
    }
    // The floor of 1 keeps a price cut from reaching the negative values that stand for quest and
    // IAP items.
    m_nValue = std::max(m_nValue + nValueDelta, 1);
    return true;
}

// Adds one enhancement, or returns false after MAX_DRAWS draws. A draw picks a starting place in
// the chain, and the walk moves on through the following entries until one is accepted. A tier
// guard or a user mask that does not fit ends the walk, and a new draw follows.
bool DataArtifact::addRandomEnhancement(int nTier, Random& random)
{
    std::span<const cat::Enhancement> chain = cat::enhancementChain();
    const int nBefore = m_nPrefixCount + m_nSuffixCount;
    for (int nDraw = 0; nDraw < MAX_DRAWS; ++nDraw) {
        int nPos = cat::chainIndexOfDraw(random.rand(200));
        for (; nPos >= 0 && nPos < static_cast<int>(chain.size()); ++nPos) {
            const cat::Enhancement& e = chain[static_cast<size_t>(nPos)];
            if (e.bTierGuard && nTier <= 0)
                break;
            if (e.nUsers != 0 && !limitUsageTo(e.nUsers))
                break;
            if (addEnhancement(e.sWord, e.nValueDelta, e.nSlotMask, e.bPrefix)) {
                for (int i = 0; i < e.nEffectCount; ++i) {
                    const cat::EnhancementEffect& effect = e.effects[i];
                    if (effect.eOp == cat::EffectOp::Special)
                        addSpecial(effect.nCode, effect.nTarget);
                    else
                        addEffect(effect.nCode, effect.nTarget, effect.nValue);
                }
                break;
            }
        }
        // The counts tell success, since addEnhancement raises one of them exactly when it
        // accepts.
        if (m_nPrefixCount + m_nSuffixCount != nBefore)
            return true;
    }
    return false;
}

// Meant to run once per item, after the enhancements: it multiplies whatever effects and price are
// stored, so a second run would compound them and put more words before the name.
void DataArtifact::setQuality(int nHighTier, const int* pRankWeights, const int* pQualityWeights, Random& random)
{
    BX_ASSERT(pRankWeights != nullptr && pQualityWeights != nullptr);
    // Tier 0 starts the search at index 2 in both tables, Superior and Exceptional; other tiers
    // start at the last entry.
    const int nQualityCap = capOf(pQualityWeights, nHighTier == 0 ? 2 : 6);
    const int nRankCap = capOf(pRankWeights, nHighTier == 0 ? 2 : 5);

    // A table with no weight at or below its cap start cannot be drawn from: keep the plain item.
    m_nQuality = QUALITY_REGULAR;
    if (nQualityCap >= 0) {
        do {
            // Drawing again above the cap, rather than clamping to it, keeps the proportions among
            // the allowed qualities.
            m_nQuality = walkWeights(pQualityWeights, QUALITY_COUNT, random.rand(128));
            BX_ASSERT(m_nQuality < QUALITY_COUNT);
        } while (m_nQuality > nQualityCap);
    }

    // A Defective rank never goes with Superior or better; when only Defective is drawable then,
    // the rank stays Common rather than drawing forever.
    bool bRankDrawable = false;
    for (int i = 0; i <= nRankCap; ++i)
        if (pRankWeights[i] != 0 && !(i == 1 && m_nQuality >= 2))
            bRankDrawable = true;
    m_nRank = RANK_COMMON;
    if (bRankDrawable) {
        do {
            m_nRank = walkWeights(pRankWeights, RANK_COUNT, random.rand(128));
            BX_ASSERT(m_nRank < RANK_COUNT);
        } while (m_nRank > nRankCap || (m_nRank == 1 && m_nQuality >= 2));
    }

    // The rank goes in after the quality and so stands before it, as in Exceptional Superior.
    if (kQualityWords[m_nQuality][0] != '\0')
        m_strName.insertPrefix(kQualityWords[m_nQuality], false);
    if (kRankWords[m_nRank][0] != '\0')
        m_strName.insertPrefix(kRankWords[m_nRank], false);

    // Both are percentages. Superior with Exceptional gives f = 200 * 11 / 10 = 220 and v = 250 *
    // 5 / 4 = 312.
    int f = kQualityEffectFactor[m_nQuality];
    int v = kQualityValueFactor[m_nQuality];
    switch (m_nRank) {
    case 1: f = f * 8 / 10; v = v * 3 / 4; break;
    case 2: f = f * 11 / 10; v = v * 5 / 4; break;
    case 3: f = f * 12 / 10; v = v * 6 / 4; break;
    case 4: f = f * 13 / 10; v = v * 7 / 4; break;
    case 5: f = f * 15 / 10; v = v * 2; break;
    default: break;
    }

    bool bChanged = false;
    bool bFixed = false;
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        switch (scalingOf(m_nEffectTypes[i])) {
        case Scaling::Scaled: {
            long long value = m_nEffectValues[i];
            // The 50 rounds, and the random extra reaches a tenth of the scaled number or one
            // whole unit, whichever is more. With value 5 and f = 220, scaled is 1100 and spread
            // 110: a draw of 0 gives 1150 / 100 = 11, a draw of 110 gives 1260 / 100 = 12.
            long long scaled = value * f;
            long long spread = std::max<long long>(scaled / 10, 100);
            long long result = (scaled + 50 + random.rand(static_cast<int>(spread) + 1)) / 100;
            if (value > 0)
                result = std::max<long long>(result, 1);
            else if (value < 0)
                result = std::min<long long>(result, -1);
            // A number can come out unchanged: value 1 at f = 40 with a draw of 0 gives 90 / 100 =
            // 0, which the floor above lifts back to 1. It then counts as fixed for the price.
            if (result == value) {
                bFixed = true;
            } else {
                m_nEffectValues[i] = static_cast<int>(result);
                bChanged = true;
            }
            break;
        }
        case Scaling::Priced: bChanged = true; break;
        case Scaling::Counted: bFixed = true; break;
        case Scaling::None: break;
        }
    }

    // One changed or Priced effect is enough for the full factor: a price of 1000 at v = 312
    // becomes 3120. With fixed effects alone it becomes 1000 + 1000 * 212 / 1000 = 1212, and with
    // neither it stays.
    long long value = m_nValue;
    if (bChanged)
        value = value * v / 100;
    else if (bFixed)
        value = value + value * (v - 100) / 1000;
    // Spreads the price by up to a tenth each way, and by at least 1: for 3120, d is 312 and the
    // result lies between 2808 and 3432. The clamp then keeps it positive and within an int.
    long long d = std::max<long long>(value / 10, 1);
    value = value + random.rand(static_cast<int>(2 * d + 1)) - d;
    m_nValue = static_cast<int>(std::clamp<long long>(value, 1, 1000000000));
}

// On false the item is empty and the outputs hold tier 0 and price-limited. On success the item
// has its base effects alone; createItem adds enhancements and quality.
bool DataArtifact::createBaseItem(int nShop, int nTier, int& nEnhancementTier, bool& bPriceLimited, int nSlot,
                                  const DataProfile* pProfile, Random& random)
{
    reset();
    nEnhancementTier = 0;
    bPriceLimited = true;

    // A negative nSlot accepts every slot. An item with sUnique is refused once the profile holds
    // it; a null profile switches that check off.
    auto allowed = [&](const cat::BaseItem& item) {
        return cat::groupShop(item.eGroup) == nShop && cat::groupAllowsTier(item.eGroup, nTier) &&
               (nSlot < 0 || nSlot == item.nSlot) &&
               (item.sUnique == nullptr || pProfile == nullptr || !pProfile->hasArtifact(item.sUnique));
    };
    // Every threshold is below 1000, so an allowed item is always drawable; with none the draw
    // below could never end.
    std::span<const cat::BaseItem> items = cat::baseItems();
    if (std::none_of(items.begin(), items.end(), allowed))
        return false;

    for (;;) {
        // r runs from 1 to 1000 and must exceed the threshold, so an item with threshold 900
        // passes for 100 of the 1000 values. A draw that names no item or a disallowed one is
        // repeated.
        int r = random.rand(1000) + 1;
        const cat::BaseItem* pItem = cat::baseItemByDraw(random.rand(150));
        if (pItem == nullptr || r <= pItem->nThreshold || !allowed(*pItem))
            continue;
        set(pItem->nSlot, pItem->sName, pItem->nIcon, pItem->nValue, pItem->nUsers);
        for (const cat::Effect& effect : pItem->effects) {
            if (effect.nCode == 0)
                break;
            addEffect(effect.nCode, effect.nTarget, effect.nValue);
        }
        nEnhancementTier = cat::groupEnhancementTier(pItem->eGroup);
        bPriceLimited = std::strcmp(pItem->sName, "Tahl Asel") != 0;
        return true;
    }
}

// The order matters: enhancements come before setQuality so that its factors reach their effects
// too, and the price words come after it so that their cut or rise acts on the drawn price. An
// attempt that ends without an effect starts over with a new base item.
bool DataArtifact::createItem(int nEnhancements, int nShop, int nTier, const int* pRankWeights,
                              const int* pQualityWeights, bool& bPriceLimited, int nSlot,
                              const DataProfile* pProfile, Random& random)
{
    for (int nAttempt = 0; nAttempt < MAX_DRAWS; ++nAttempt) {
        int nEnhancementTier = 0;
        if (!createBaseItem(nShop, nTier, nEnhancementTier, bPriceLimited, nSlot, pProfile, random))
            return false;
        for (int i = 0; i < nEnhancements; ++i)
            addRandomEnhancement(nEnhancementTier, random);
        setQuality(nTier, pRankWeights, pQualityWeights, random);
        sortEffects();
        // Takes a fifth off or adds one: 55 becomes 44 or 66. The floor of 1 is needed for the
        // cut, as 1 * 8 / 10 is 0.
        if (m_strName.contains("Cheap") || m_strName.contains("Unfashionable"))
            m_nValue = std::max(m_nValue * 8 / 10, 1);
        else if (m_strName.contains("Expensive") || m_strName.contains("Designer"))
            m_nValue = m_nValue * 12 / 10;
        // Plain rings and the like only come out with an enhancement that gives them an effect.
        if (hasEffect())
            return true;
    }
    reset();
    return false;
}

// The value -1 makes getToolTip show these as quest items, and calcSellValue gives 0 for them.
// Quality stays regular, so getRequiredReputation goes by the name.
void DataArtifact::createSpecialItem(int n)
{
    reset();
    if (n == 1) {
        set(0, "Regalia of Dominion", 50, -1, 15);
        addSpecial(3035, TARGET_HERO);
    } else {
        BX_ASSERT(n == 2 && "IMPOSSIBLE PATH");
        set(3, "Merry Roper's Ale Bottle", 51, -1, 15);
        addSpecial(3036, TARGET_HERO);
    }
}

// An unknown n returns false and leaves the item empty. No quality is drawn, so effect and value
// stay as the catalogue gives them.
bool DataArtifact::createIAPItem(int n)
{
    reset();
    const cat::IAPItem* pItem = cat::iapItem(n);
    if (pItem == nullptr)
        return false;
    set(3, pItem->sName, pItem->nIcon, pItem->nValue, pItem->nUsers);
    addEffect(pItem->effect.nCode, pItem->effect.nTarget, pItem->effect.nValue);
    return true;
}

std::vector<DataArtifact::ToolTipLine> DataArtifact::getToolTip(const ToolTipContext& context, bool bShowPrice) const
{
    constexpr unsigned NAME_COLOUR = 0x6496DC;
    constexpr unsigned TEXT_COLOUR = 0xE5EFF9;
    std::vector<ToolTipLine> lines;
    auto addLine = [&lines](std::string text, bool bMarked) {
        lines.push_back({std::move(text), false, bMarked, TEXT_COLOUR});
    };
    lines.push_back({m_strName.getText(), true, false, NAME_COLOUR});

    const DataProfile* pProfile = context.pProfile;
    // Without a profile hero 0 counts as active, so the use line is judged for him.
    const int nActive = pProfile != nullptr ? pProfile->m_nActiveHero : 0;
    {
        std::string text = "Use by: ";
        bool bFirst = false;
        if (m_nUsers & 1) {
            text += pProfile != nullptr ? pProfile->m_Heroes[0].m_Name.getText() : "General";
            bFirst = true;
        }
        // Mask and hero index differ: the bit of value 1 is hero 0, the bit of value 4 is hero 3.
        if (m_nUsers & 4) {
            if (bFirst)
                text += ", ";
            text += pProfile != nullptr ? pProfile->m_Heroes[3].m_Name.getText() : "Didora";
        }
        text += ".";
        bool bUsable = (nActive == 0 && (m_nUsers & 1)) || (nActive == 3 && (m_nUsers & 4));
        addLine(std::move(text), !bUsable);
    }

    int nRequired = getRequiredReputation();
    if (nRequired > 0) {
        bool bMarked = pProfile != nullptr && pProfile->getActiveHero().getReputation() < nRequired;
        addLine(printOne("Requires Reputation of %s", DataHero::getReputationName(nRequired)), bMarked);
    }

    auto targetName = [&context](int target) -> const char* {
        if (target == TARGET_HERO)
            return "Hero's";
        const char* pName = context.fnPossessive ? context.fnPossessive(target) : nullptr;
        return pName != nullptr ? pName : "Units'";
    };

    // The format functions are tried in turn and the first that knows the code supplies the line,
    // so a code listed in two of them would show the earlier text.
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        const int code = m_nEffectTypes[i];
        const int target = m_nEffectTargets[i];
        const int value = m_nEffectValues[i];
        bool bNamesTarget = false;
        if (const char* pFormat = valueFormat(code, bNamesTarget)) {
            std::string number = signedValue(value);
            addLine(bNamesTarget ? printTwo(pFormat, number.c_str(), targetName(target))
                                 : printOne(pFormat, number.c_str()), false);
        } else if (const char* pAbility = abilityFormat(code)) {
            addLine(printOne(pAbility, targetName(target)), false);
        } else if (const char* pSpell = spellFormat(code)) {
            char text[256];
            BXString::formatPercent(text, sizeof(text), pSpell, value);
            addLine(text, false);
        } else if (code == 3029) {
            char text[160];
            std::snprintf(text, sizeof(text),
                          "Instant heal for %d health points.|Usage: deliver to a guild during quest.|Dosage: 5x", 500);
            addLine(text, false);
        } else if (code == 4022) {
            if (const char* pPack = cat::packDescription(value))
                addLine(printOne(pPack, cat::IAP_NOTE), false);
        } else if (code == 4023) {
            addLine(printOne(cat::tokenPackDescription(value), cat::TOKEN_NOTE), false);
        } else if (const char* pText = fixedText(code, target, value)) {
            addLine(pText, false);
        }
        // Any other code (free, cancelled, or one this version does not know) shows nothing.
    }

    if (bShowPrice) {
        // -2 has to be tested before the general negative case, which would otherwise call it a
        // quest item.
        if (m_nValue == -2)
            addLine("( IAP Item )", false);
        else if (m_nValue < 0)
            addLine("( Quest Item )", false);
        else
            addLine(printOne("Sell for %s token(s)", std::to_string(calcSellValue(pProfile)).c_str()), false);
    }
    return lines;
}

// Returns the place of the terminator, so the next call overwrites it and the lines join into one
// text. Text that does not fit is cut, and the newline is left out when no room remains: 5 bytes
// and the text abcd leave abcd and the terminator. pText must not be null.
char* DataArtifact::printDesc(char* pOut, size_t nOutSize, const char* pText)
{
    if (pOut == nullptr || nOutSize == 0)
        return pOut;
    size_t nLength = std::strlen(pText);
    size_t nCopy = std::min(nLength, nOutSize - 1);
    std::memcpy(pOut, pText, nCopy);
    pOut += nCopy;
    nOutSize -= nCopy;
    if (nOutSize > 1) {
        *pOut++ = '\n';
    }
    *pOut = '\0';
    return pOut;
}

char* DataArtifact::printToolTip(char* pOut, size_t nOutSize, const ToolTipContext& context, bool bShowPrice) const
{
    // The end stays fixed while pOut moves, so the room shrinks line by line. In a buffer of at
    // least one byte it does not reach 0, because pOut stops on the terminator.
    char* pEnd = pOut + nOutSize;
    std::vector<ToolTipLine> lines = getToolTip(context, bShowPrice);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string text = i == 0 ? lines[i].sText : "  " + lines[i].sText;
        pOut = printDesc(pOut, static_cast<size_t>(pEnd - pOut), text.c_str());
    }
    if (bShowPrice)
        pOut = printDesc(pOut, static_cast<size_t>(pEnd - pOut), "");
    return pOut;
}

// Checks a loaded record before its numbers serve as table indexes. Effect codes are not judged,
// since getToolTip shows nothing for one it does not know.
bool DataArtifact::isValid() const
{
    if (m_nSlot < -1 || m_nSlot > 3)
        return false;
    if (m_nSlot == -1)
        return true;   // the other fields of an empty slot are kept but never used
    if (m_nQuality < 0 || m_nQuality >= QUALITY_COUNT || m_nRank < 0 || m_nRank >= RANK_COUNT)
        return false;
    // The sprite number is m_nIcon + ICON_SPRITE_BASE, so this keeps it between 0 and SPRITE_COUNT
    // - 1.
    if (m_nIcon < -ICON_SPRITE_BASE || m_nIcon >= SPRITE_COUNT - ICON_SPRITE_BASE)
        return false;
    if (m_nPrefixCount < 0 || m_nSuffixCount < 0 || m_nSuffixCount > 1)
        return false;
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        if (m_nEffectTypes[i] == 0 || m_nEffectTypes[i] == -1)
            continue;
        int target = m_nEffectTargets[i];
        if (target != TARGET_NONE && target != TARGET_HERO && (target < 0 || target >= UNIT_TYPE_COUNT))
            return false;
    }
    return true;
}

// One routine serves both directions, so the order of the calls is the saved layout. Changing the
// order, a field or EFFECT_COUNT calls for a new VER, so that older records are refused rather
// than misread.
bool DataArtifact::persistData(BXBuffer& buffer, bool bReading)
{
    int nVer = VER;
    buffer.persist(nVer, bReading);
    // A wrong version stops before a field is overwritten. A failure further on can leave the item
    // partly read, so after false its contents must not be used.
    if (bReading && (buffer.isFailed() || nVer != VER))
        return false;
    buffer.persist(m_nSlot, bReading);
    buffer.persist(m_strName, bReading);
    buffer.persist(m_nIcon, bReading);
    buffer.persist(m_nValue, bReading);
    buffer.persist(m_nPrefixCount, bReading);
    buffer.persist(m_nSuffixCount, bReading);
    buffer.persist(m_nQuality, bReading);
    buffer.persist(m_nRank, bReading);
    buffer.persist(m_nUsers, bReading);
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        buffer.persist(m_nEffectTypes[i], bReading);
        buffer.persist(m_nEffectTargets[i], bReading);
        buffer.persist(m_nEffectValues[i], bReading);
    }
    if (!bReading)
        return true;
    return !buffer.isFailed() && isValid();
}
