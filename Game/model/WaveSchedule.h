// The rules that place a wave in time: the difficulty's stretch of the schedule and the lead a
// wave's enemies need before its attack. The battle state schedules with them and the map
// checker refuses scripts whose waves they cannot place.
#pragma once

#include "model/ClampToInt.h"

namespace WaveSchedule {

// Ticks between the creation of a wave's enemies and its attack, besides each group's lead-in.
constexpr int SPAWN_MARGIN = 300;

// T x num / den - t0 / den, the stretch of a time by difficulty.
inline int stretch(int nTime, int nNum, int nDen, int nFirst)
{
    return clampToInt(static_cast<long long>(nTime) * nNum / nDen - nFirst / nDen);
}

inline int scale(int nValue, int nNum, int nDen)
{
    return clampToInt(static_cast<long long>(nValue) * nNum / nDen);
}

// The stretch of times, spacings and delays at a difficulty: 4/3 up to Casual, 5/4 at Veteran,
// none above (1/1, where stretch does not apply: its t0 term holds only for num = den + 1).
struct Stretch {
    int nNum = 1;
    int nDen = 1;
};
inline Stretch stretchOf(int nDifficulty)
{
    if (nDifficulty <= 1)
        return {4, 3};
    if (nDifficulty == 2)
        return {5, 4};
    return {};
}

// Ticks a group needs from its creation to its wave's attack: the walk through its path's
// waiting area (nWaitingLimit points) at its move speed, then its spawn delay.
inline long long groupLeadIn(int nMoveSpeed, int nWaitingLimit, int nSpawnDelay)
{
    const long long s = nMoveSpeed > 1 ? nMoveSpeed : 1;
    return (nWaitingLimit - 1 + s) / s + nSpawnDelay;
}

} // namespace WaveSchedule
