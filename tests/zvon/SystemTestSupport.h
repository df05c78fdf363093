// Test support for the system object: a system made and released around a test, and a source
// unit that plays a constant into the mixer.
#pragma once

#include "DSPFilter.h"
#include "SystemI.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zvontest {

// A system on the chosen output, released when the holder goes.
class ScopedSystem {
public:
    explicit ScopedSystem(ZVON_OUTPUTTYPE output = ZVON_OUTPUTTYPE_NOSOUND_NRT)
    {
        EXPECT_EQ(ZVON_System_Create(&m_pHandle), ZVON_OK);
        m_pSystem = static_cast<ZVON::SystemI*>(m_pHandle);
        if (m_pSystem && output != ZVON_OUTPUTTYPE_AUTODETECT) {
            EXPECT_EQ(m_pSystem->setOutput(output), ZVON_OK);
        }
    }
    ~ScopedSystem()
    {
        if (m_pHandle) {
            m_pHandle->release();
        }
    }
    ScopedSystem(const ScopedSystem&) = delete;
    ScopedSystem& operator=(const ScopedSystem&) = delete;

    ZVON::SystemI* operator->() const { return m_pSystem; }
    ZVON::SystemI& operator*() const { return *m_pSystem; }
    ZVON::System* handle() const { return m_pHandle; }

private:
    ZVON::System* m_pHandle = nullptr;
    ZVON::SystemI* m_pSystem = nullptr;
};

// Writes `value` into every sample it is asked for.
inline ZVON_RESULT constantRead(ZVON_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels)
{
    float value = 0.0f;
    std::memcpy(&value, &state->instance->getDescription().userdata, sizeof(value));
    for (unsigned int i = 0; i < length * unsigned(outchannels); ++i) {
        out[i] = value;
    }
    return ZVON_OK;
}

// A unit under the system's channel-group target that plays value on every channel.
inline ZVON::DSPI* addConstantSource(ZVON::SystemI& system, float value)
{
    ZVON::ZVON_DSP_DESCRIPTION_EX d = {};
    std::strcpy(d.name, "constant");
    d.version = 0x10100;
    d.read = &constantRead;
    d.format = ZVON_SOUND_FORMAT_PCMFLOAT;
    std::memcpy(&d.userdata, &value, sizeof(value));
    ZVON::DSPI* unit = nullptr;
    EXPECT_EQ(system.createDSP(&d, &unit), ZVON_OK);
    if (!unit) {
        return nullptr;
    }
    unit->setActive(true);
    EXPECT_EQ(system.getGroupTarget()->addInput(unit, nullptr), ZVON_OK);
    return unit;
}

} // namespace zvontest
