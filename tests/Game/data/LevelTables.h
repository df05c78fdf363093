// The type tests' per-level tables as whole arrays, so that a test compares every level at once.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>

template <typename T, std::size_t N>
std::array<int, N> levels(const T (&values)[N])
{
    std::array<int, N> out{};
    for (std::size_t k = 0; k < N; k++)
        out[k] = values[k];
    return out;
}

// The level formula through the setters of attack, hit points, armour and the type's own fourth
// stat (`setFourth`, filling `fourth`, named `fourthName`): each table set from `value` holds
// `expected`.
template <typename Type, std::size_t N>
void expectStatLevels(Type type, int value, const std::array<int, N>& expected, void (Type::*setFourth)(int),
                      int32_t (Type::*fourth)[N], const char* fourthName)
{
    type.setAttack(value);
    type.setHP(value);
    type.setArmor(value);
    (type.*setFourth)(value);
    EXPECT_EQ(levels(type.m_nAttack), expected) << value;
    EXPECT_EQ(levels(type.m_nHP), expected) << value;
    EXPECT_EQ(levels(type.m_nArmor), expected) << value;
    EXPECT_EQ(levels(type.*fourth), expected) << value << " (" << fourthName << ")";
}
