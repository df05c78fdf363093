// DataArtifact: the item record, its effects, names, prices and saved record.
#include "model/DataArtifact.h"

#include "BXAssert.h"
#include "BXBuffer.h"
#include "model/DataProfile.h"

#include <algorithm>
#include <cstring>

// Keeps one item's record and the rules that change, judge, price and store it. Effects live in
// three parallel arrays where the same index belongs together; a type of 0 marks a free entry and
// -1 a cancelled one. The grouped add methods go through addEffect, which merges into a matching
// entry before it takes the first free one. set fills the base fields but leaves the effects
// alone, so a reused object needs reset first. persistData uses one field order for both
// directions and, on reading, runs isValid and, if allowed, repair.
DataArtifact::DataArtifact()
    : m_nSlot(-1), m_nIcon(0), m_nValue(0), m_nPrefixCount(0), m_nSuffixCount(0), m_nQuality(QUALITY_REGULAR),
      m_nRank(RANK_COMMON), m_nUsers(0), m_nEffectTypes{}, m_nEffectTargets{}, m_nEffectValues{}
{
}

// Clears just the slot and the effect types; name, value, quality and word counts keep their old
// contents until set overwrites them.
void DataArtifact::reset()
{
    m_nSlot = -1;
    std::fill(std::begin(m_nEffectTypes), std::end(m_nEffectTypes), 0);
}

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

bool DataArtifact::addEffect(int nCode, int nTarget, int nValue)
{
    // nCode must not be 0 or -1, the marks for free and cancelled entries. A match needs both code
    // and target: 2013 for the hero at 25 plus 10 becomes one entry of 35, while 2013 for unit
    // type 4 takes its own entry.
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        if (m_nEffectTypes[i] == nCode && m_nEffectTargets[i] == nTarget) {
            // A stored 0 under a live code is an addSpecial entry, which has no amount to raise,
            // so it is left alone and the call still succeeds.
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
        if (m_nEffectTypes[i] == 0) {
            m_nEffectTypes[i] = nCode;
            m_nEffectTargets[i] = nTarget;
            m_nEffectValues[i] = nValue;
            return true;
        }
    }
    return false;
}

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

void DataArtifact::addSkill(int nCombat, int nMorale, int nCunning)
{
    // Zeros are left out because addEffect would store an entry of value 0, and later bonuses of
    // that code would then be ignored.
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

// The users become the mask itself, not the overlap; for a single-bit mask both are the same.
// Users 15 with mask 4 become 4, while users 3 with mask 4 share no bit and stay as they were.
bool DataArtifact::limitUsageTo(int nMask)
{
    if ((m_nUsers & nMask) == 0)
        return false;
    m_nUsers = nMask;
    return true;
}

void DataArtifact::sortEffects()
{
    auto isSpell = [](int code) { return code >= 3030 && code <= 3042; };
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        for (int j = i + 1; j < EFFECT_COUNT; ++j) {
            int ci = m_nEffectTypes[i];
            int cj = m_nEffectTypes[j];
            // A spell code already at i stays there, so {3030, 2013} keeps the spell first
            // although 2013 is lower.
            if (isSpell(ci))
                continue;
            // Free entries sink to the end, lower codes come first and equal codes go by target. A
            // cancelled -1 counts as the lowest code.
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
        // The name is searched, not compared, because enhancement words, quality and rank are
        // built into it.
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
    // The product is formed in 64 bits so a large value cannot overflow before the division, which
    // drops fractions: 35 gives 26, or 31 with the seal. Negative marks such as -2 end as 0.
    long long nSell = bSeal ? static_cast<long long>(m_nValue) * 9 / 10 : static_cast<long long>(m_nValue) * 3 / 4;
    return nSell < 0 ? 0 : static_cast<int>(nSell);
}

std::string DataArtifact::getShortName(int nWidth) const
{
    const char* pName = m_strName.getText();
    auto build = [pName](int width) {
        std::string out;
        const char* p = pName;
        while (*p != '\0') {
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
    // Each round starts again from the full name: four words of six or more letters give 24
    // characters at width 6, then 20 at width 5.
    while (result.size() >= 23 && nWidth >= 3) {
        --nWidth;
        result = build(nWidth);
    }
    return result;
}

void DataArtifact::setBroken(int nSprite, int nValue)
{
    std::fill(std::begin(m_nEffectTypes), std::end(m_nEffectTypes), 0);
    m_strName.insertSuffix("(broken)", true);
    // The icon is stored relative to the sprite base, so sprite 300 becomes icon 96.
    m_nIcon = nSprite - ICON_SPRITE_BASE;
    m_nValue = nValue;
}

int DataArtifact::getMarkColour() const
{
    int n = m_nPrefixCount + m_nSuffixCount;
    bool bUltimate = m_nRank == 5;
    bool bTopQuality = m_nQuality == 5 || m_nQuality == 6;
    bool bHighQuality = m_nQuality == 3 || m_nQuality == 4;
    // The first match wins, so each combined test must stand before its simpler form. Quality 3
    // with two words gives 0xFFC0C0, with one word 0xC0FFC0.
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

bool DataArtifact::isValid() const
{
    if (m_nSlot < -1 || m_nSlot > 3)
        return false;
    if (m_nSlot == -1)
        return true;   // the other fields of an empty slot are kept but never used
    if (m_nQuality < 0 || m_nQuality >= QUALITY_COUNT || m_nRank < 0 || m_nRank >= RANK_COUNT)
        return false;
    // Keeps base plus icon inside the sprite table: icons -204 to 185 reach entries 0 to 389.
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

bool DataArtifact::repair()
{
    if (isValid())
        return false;
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        const int target = m_nEffectTargets[i];
        if (target != TARGET_NONE && target != TARGET_HERO && (target < 0 || target >= UNIT_TYPE_COUNT)) {
            m_nEffectTypes[i] = 0;
            m_nEffectTargets[i] = TARGET_NONE;
            m_nEffectValues[i] = 0;
        }
    }
    if (!isValid())
        reset();   // a bad slot, quality, rank, icon or word count: the item cannot be trusted
    return true;
}

bool DataArtifact::persistData(BXBuffer& buffer, bool bReading, int* pRepairs)
{
    // The sequence of calls below is the record layout for both reading and writing, so a changed
    // order, field or EFFECT_COUNT needs a new VER.
    if (!buffer.persistVersion(VER, bReading))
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
    // Tested before isValid, because after a short read the fields cannot be judged or mended.
    if (buffer.isFailed())
        return false;
    if (isValid())
        return true;
    if (pRepairs == nullptr)
        return false;
    repair();
    ++*pRepairs;
    return true;
}
