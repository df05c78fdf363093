// DataArtifact's random creation: base items, enhancements from the chain, quality and rank.
#include "model/DataArtifact.h"

#include "BXAssert.h"
#include "model/DataArtifactCatalogue.h"
#include "model/DataProfile.h"

#include <algorithm>
#include <cstring>

namespace {

namespace cat = DataArtifactCatalogue;

// Creation loops redraw until something fits; a table that can never fit must not hang the game.
constexpr int MAX_DRAWS = 100000;

// How setQuality treats an effect. Scaled multiplies the effect's value; Priced leaves the value
// alone but lets the price take the full quality factor; Counted also leaves the value alone and
// moves the price by only a tenth as much; None touches neither.
enum class Scaling { None, Scaled, Counted, Priced };

// These are the same codes that abilityFormat in the tooltip file has texts for. scalingOf counts
// them as fixed effects, so a new ability code belongs in both places.
bool isAbility(int code)
{
    return (code >= 3021 && code <= 3024) || (code >= 3323 && code <= 3327) || code == 3331 || code == 3332;
}

// A code that is missing here falls through to None, so quality and rank change neither its value
// nor, through it, the price.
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

// Indexed by m_nQuality. The empty word at index 1 makes setQuality leave the name alone, and the
// other words carry their own trailing space.
const char* const kQualityWords[DataArtifact::QUALITY_COUNT] = {
    "Rusty ", "", "Superior ", "Elite ", "Legendary ", "Mythic ", "Demigod "};
const char* const kRankWords[DataArtifact::RANK_COUNT] = {
    "", "Defective ", "Exceptional ", "Flawless ", "Masterpiece ", "Ultimate "};
// Both tables are percentages indexed by quality: 100 keeps the number, so index 1 leaves effects
// and price at their base level before rank is applied.
constexpr int kQualityEffectFactor[DataArtifact::QUALITY_COUNT] = {50, 100, 200, 300, 400, 500, 600};
constexpr int kQualityValueFactor[DataArtifact::QUALITY_COUNT] = {50, 100, 250, 600, 1350, 2700, 4050};

// Walks the weights from index 0, subtracting each while it is not above r.
int walkWeights(const int* pWeights, int nCount, int r)
{
    // With weights 10, 90, 28 and r = 50, the first step leaves r = 40, which is below 90, so the
    // result is 1. A zero weight is always stepped over. If r is not below the sum of the weights,
    // the result is nCount, which callers must rule out.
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
    for (int i = nStart; i >= 0; --i)
        if (pWeights[i] != 0)
            return i;
    return -1;
}

} // namespace

// Every refusal comes before the first change, so a false result leaves name, counts and value as
// they were.
bool DataArtifact::addEnhancement(const char* pWord, int nValueDelta, int nSlotMask, bool bPrefix)
{
    // An item carries at most one "of ..." suffix, while prefixes may pile up.
    if (!bPrefix && m_nSuffixCount > 0)
        return false;
    // The range test also keeps the shift valid: an item whose slot is outside 0-3 is not held to
    // the mask.
    if (m_nSlot >= 0 && m_nSlot <= 3 && (nSlotMask & (1 << m_nSlot)) == 0)
        return false;
    // The whole name is searched, so a word already present in the base name blocks the
    // enhancement just as an earlier one does.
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
    // A negative delta must not push the price below 1, because negative values mark items that
    // are not sold for tokens. A value of 20 with a delta of -30 becomes 1.
    m_nValue = std::max(m_nValue + nValueDelta, 1);
    return true;
}

// Enters the chain at a random entry and walks forward until one is accepted. Running off the end,
// or hitting a tier or user refusal, costs one attempt and leads to a new draw.
bool DataArtifact::addRandomEnhancement(int nTier, Random& random)
{
    std::span<const cat::Enhancement> chain = cat::enhancementChain();
    // Success is recognised by this count growing, since addEnhancement raises exactly one of the
    // two counters when it accepts.
    const int nBefore = m_nPrefixCount + m_nSuffixCount;
    for (int nDraw = 0; nDraw < MAX_DRAWS; ++nDraw) {
        int nPos = cat::chainIndexOfDraw(random.rand(200));
        for (; nPos >= 0 && nPos < static_cast<int>(chain.size()); ++nPos) {
            const cat::Enhancement& e = chain[static_cast<size_t>(nPos)];
            // A failed guard ends the whole attempt; it does not pass on to the next entry the way
            // a refused name or slot does.
            if (e.bTierGuard && nTier <= 0)
                break;
            if (e.nUsers != 0 && !limitUsageTo(e.nUsers))
                break;
            // Effects are added only once the word is accepted, so the name and the effects stay
            // in step.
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
        if (m_nPrefixCount + m_nSuffixCount != nBefore)
            return true;
    }
    return false;
}

// Quality is drawn before rank because the allowed ranks depend on it. Both then settle the
// factors for the effects, and the price comes last because it depends on whether any effect
// changed.
void DataArtifact::setQuality(int nHighTier, const int* pRankWeights, const int* pQualityWeights, Random& random)
{
    BX_ASSERT(pRankWeights != nullptr && pQualityWeights != nullptr);
    // Tier 0 stops at Superior and, for the rank, at Exceptional. The cap then drops to the
    // nearest index that has a weight.
    const int nQualityCap = capOf(pQualityWeights, nHighTier == 0 ? 2 : 6);
    const int nRankCap = capOf(pRankWeights, nHighTier == 0 ? 2 : 5);

    // A table with no weight at or below its cap start cannot be drawn from: keep the plain item.
    m_nQuality = QUALITY_REGULAR;
    if (nQualityCap >= 0) {
        do {
            // The weights should add up to at least 128, otherwise a high draw walks past the last
            // entry. Draws above the cap are repeated, which keeps the proportions among the
            // allowed qualities.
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

    if (kQualityWords[m_nQuality][0] != '\0')
        m_strName.insertPrefix(kQualityWords[m_nQuality], false);
    if (kRankWords[m_nRank][0] != '\0')
        m_strName.insertPrefix(kRankWords[m_nRank], false);

    // Both factors are percentages. An Elite item with a Flawless rank gets f = 300 * 12 / 10 =
    // 360 and v = 600 * 6 / 4 = 900.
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
            long long scaled = value * f;
            // The random bonus is up to a tenth of the scaled value, but at least one whole point.
            // A value of 10 with f = 360 gives 3600, a spread of 360 and a result from 36 to 40.
            long long spread = std::max<long long>(scaled / 10, 100);
            long long result = (scaled + 50 + random.rand(static_cast<int>(spread) + 1)) / 100;
            // Rounding must not erase an effect or flip its sign: a value of 1 at f = 40 can come
            // out as 0 and is lifted back to 1.
            if (value > 0)
                result = std::max<long long>(result, 1);
            else if (value < 0)
                result = std::min<long long>(result, -1);
            // A value that ends up where it began counts as fixed, so by itself it earns only the
            // small price change.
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

    // One changed effect is enough for the full factor, even beside fixed ones. At v = 900 a price
    // of 100 becomes 900 if something changed, but 100 + 100 * 800 / 1000 = 180 if all counted
    // effects are fixed.
    long long value = m_nValue;
    if (bChanged)
        value = value * v / 100;
    else if (bFixed)
        value = value + value * (v - 100) / 1000;
    // The price then varies by about a tenth either way: 900 gives d = 90 and a result from 810 to
    // 990.
    long long d = std::max<long long>(value / 10, 1);
    value = value + random.rand(static_cast<int>(2 * d + 1)) - d;
    m_nValue = static_cast<int>(std::clamp<long long>(value, 1, 1000000000));
}

bool DataArtifact::createBaseItem(int nShop, int nTier, int& nEnhancementTier, bool& bPriceLimited, int nSlot,
                                  const DataProfile* pProfile, Random& random)
{
    reset();
    nEnhancementTier = 0;
    bPriceLimited = true;

    // A negative nSlot accepts any slot, and without a profile unique items are not filtered by
    // ownership.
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
        // The threshold sets rarity: with a threshold of 900, only the 100 values from 901 to 1000
        // accept the item.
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
        // The exact name decides this flag, so renaming that catalogue entry would change the
        // price limit.
        bPriceLimited = std::strcmp(pItem->sName, "Tahl Asel") != 0;
        return true;
    }
}

// Runs after setQuality, so it adjusts the price that quality and rank have already set. A price
// of 100 with both kinds of word goes to 80 and then to 96.
void DataArtifact::applyNamePrice()
{
    // Two separate rules: a name holding words of both kinds gets both, cheap first.
    if (m_strName.contains("Cheap") || m_strName.contains("Unfashionable"))
        m_nValue = std::max(m_nValue * 8 / 10, 1);
    if (m_strName.contains("Expensive") || m_strName.contains("Designer"))
        m_nValue = m_nValue * 12 / 10;
}

bool DataArtifact::createItem(int nEnhancements, int nShop, int nTier, const int* pRankWeights,
                              const int* pQualityWeights, bool& bPriceLimited, int nSlot,
                              const DataProfile* pProfile, Random& random)
{
    // Each attempt starts over, since createBaseItem resets the item first.
    for (int nAttempt = 0; nAttempt < MAX_DRAWS; ++nAttempt) {
        int nEnhancementTier = 0;
        // No base item fits these arguments, so another attempt would fail the same way.
        if (!createBaseItem(nShop, nTier, nEnhancementTier, bPriceLimited, nSlot, pProfile, random))
            return false;
        for (int i = 0; i < nEnhancements; ++i)
            addRandomEnhancement(nEnhancementTier, random);
        // Enhancements come first so that their effects and price changes are scaled along with
        // those of the base item.
        setQuality(nTier, pRankWeights, pQualityWeights, random);
        sortEffects();
        applyNamePrice();
        // Plain rings and the like only come out with an enhancement that gives them an effect.
        if (hasEffect())
            return true;
    }
    // Leaves an empty item instead of the last rejected one.
    reset();
    return false;
}

// The value -1 is what makes the tooltip print "( Quest Item )", and user mask 15 includes the
// bits of both heroes.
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

// An unknown number returns false after the reset, so the previous content is gone either way.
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

