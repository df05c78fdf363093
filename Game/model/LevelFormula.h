// The level formula of the type tables: each level adds about a quarter of the base value.
#pragma once

#include <cstdint>
#include <span>

// Level k of a value shown as v holds b + (k b + 2) / 4 with b = 10 v (tenths), the division
// truncating toward zero.
constexpr int32_t levelValue(int nValue, int nLevel)
{
    const int64_t nBase = int64_t{10} * nValue;
    return static_cast<int32_t>(nBase + (nBase * nLevel + 2) / 4);
}

inline void fillLevels(std::span<int32_t> levels, int nValue)
{
    for (size_t k = 0; k < levels.size(); k++)
        levels[k] = levelValue(nValue, static_cast<int>(k));
}

// Every level gains the same 10 v (a value shown as v, in tenths).
inline void addToLevels(std::span<int32_t> levels, int nValue)
{
    for (int32_t& n : levels)
        n += 10 * nValue;
}
