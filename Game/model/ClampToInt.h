// Narrowing a wider sum or product back to int, stopping at the ends instead of wrapping.
#pragma once

#include <algorithm>
#include <climits>

inline int clampToInt(long long n)
{
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}
