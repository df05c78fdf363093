// DataTracker: event counters per hero and the achievements they unlock.
#include "model/DataTracker.h"

#include "BXAssert.h"
#include "BXBuffer.h"
#include "model/ClampToInt.h"
#include "model/DataProfile.h"

#include <algorithm>

// Keeps a separate count per hero and event, and turns kill and healing-cast counts into
// achievement unlocks. Counting passes through step, which picks the active hero's row and returns
// the new count, or nothing when it could not count; the unlock code acts only on a returned
// count. Resetting clears the flag and the counts but leaves the enabled state, profile and sink
// as they were.
void DataTracker::reset()
{
    m_bFlag = false;
    for (auto& hero : m_nCounters)
        std::fill(std::begin(hero), std::end(hero), 0);
}

std::optional<int> DataTracker::step(int n, int nDelta)
{
    BX_ASSERT(n >= 0 && n < COUNTER_COUNT);
    if (!m_bEnabled || m_pProfile == nullptr)
        return std::nullopt;
    int nHero = m_pProfile->m_nActiveHero;
    if (nHero < 0 || nHero >= HERO_COUNT)
        return std::nullopt;
    int& nCount = m_nCounters[nHero][n];
    // The sum is formed in long long because INT_MAX + 1 would overflow int before the clamp could
    // act.
    nCount = clampToInt(static_cast<long long>(nCount) + nDelta);
    return nCount;
}

void DataTracker::track(int n)
{
    step(n, 1);
}

void DataTracker::trackDec(int n)
{
    step(n, -1);
}

int DataTracker::getTotal(int n) const
{
    BX_ASSERT(n >= 0 && n < COUNTER_COUNT);
    long long nTotal = 0;
    for (const auto& hero : m_nCounters)
        nTotal += hero[n];
    return clampToInt(nTotal);
}

int DataTracker::getCount(int nHero, int n) const
{
    BX_ASSERT(nHero >= 0 && nHero < HERO_COUNT && n >= 0 && n < COUNTER_COUNT);
    return m_nCounters[nHero][n];
}

void DataTracker::trackKill(int n)
{
    static const char* const kUnlocks[][3] = {
        {"19343", "19353", "19363"}, {"19373", "19383", "19393"}, {"19403", "19413", "19423"},
        {"19433", "19443", "19453"}, {"19463", "19473", "19483"}, {"19523", "19533", "19543"},
    };
    const std::optional<int> counted = step(n, 1);
    if (!counted)
        return;
    const int nCount = *counted;
    // Testing only multiples of 256 makes the three unlocks first fire at 1024, 10240 and 100096;
    // later multiples report them again.
    if (nCount % 256 != 0 || nCount <= 999 || n < KILLS_FIRST || n > KILLS_LAST || m_pSink == nullptr)
        return;
    const char* const* pIds = kUnlocks[n - KILLS_FIRST];
    m_pSink->unlockAchievement(pIds[0]);
    if (nCount > 9999)
        m_pSink->unlockAchievement(pIds[1]);
    if (nCount > 99999)
        m_pSink->unlockAchievement(pIds[2]);
}

void DataTracker::trackCast(int n)
{
    const std::optional<int> counted = step(n, 1);
    if (!counted)
        return;
    const int nCount = *counted;
    // With steps of 8 the unlocks first come at 16, 104 and 1000 casts.
    if (nCount % 8 != 0 || nCount <= 9 || n != HEALING_CASTS || m_pSink == nullptr)
        return;
    m_pSink->unlockAchievement("19493");
    if (nCount > 99)
        m_pSink->unlockAchievement("19503");
    if (nCount > 999)
        m_pSink->unlockAchievement("19513");
}

bool DataTracker::persistData(BXBuffer& buffer, bool bReading)
{
    buffer.persist(m_bFlag, bReading);
    for (auto& hero : m_nCounters)
        for (int& nCount : hero)
            buffer.persist(nCount, bReading);
    // A failed read returns false, but counters already overwritten are not restored.
    return !bReading || !buffer.isFailed();
}
