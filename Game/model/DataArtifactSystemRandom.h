// The random source of item creation and skill resets in the game: the system object's generator.
#pragma once

#include "BXAssert.h"
#include "BXSystem.h"
#include "model/DataArtifact.h"

class DataArtifactSystemRandom : public DataArtifact::Random {
public:
    int rand(int n) override
    {
        BX_ASSERT(BXSystem::m_pInstance != nullptr && n > 0);
        return BXSystem::m_pInstance->rand(n);
    }
};
