// The type tests' per-level tables as whole arrays, so that a test compares every level at once.
#pragma once

#include <array>
#include <cstddef>

template <typename T, std::size_t N>
std::array<int, N> levels(const T (&values)[N])
{
    std::array<int, N> out{};
    for (std::size_t k = 0; k < N; k++)
        out[k] = values[k];
    return out;
}
