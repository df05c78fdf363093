// What the hero and profile record tests share: Didora as a new profile starts her.
#pragma once

#include "model/DataHero.h"

#include <gtest/gtest.h>

// Level 0, no skill points, 100 experience, and only her two starting skills: 3 in skill 6 and
// 1 in skill 7.
inline void expectStartingDidora(const DataHero& didora)
{
    EXPECT_EQ(didora.m_nLevel, 0);
    EXPECT_EQ(didora.m_nSkillPoints, 0);
    EXPECT_EQ(didora.m_nExp, 100);
    const int kSkills[DataHero::SKILL_COUNT] = {0, 0, 0, 0, 0, 0, 3, 1, 0};
    for (int k = 0; k < DataHero::SKILL_COUNT; ++k)
        EXPECT_EQ(didora.m_nSkills[k], kSkills[k]) << "skill " << k;
}
