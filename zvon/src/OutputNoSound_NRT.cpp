// Silent non-real-time output: the system update pulls one block into a scratch buffer.
#include "OutputNoSound_NRT.h"

#include "MemPool.h"

namespace ZVON {

// Runs the mixer with neither clock nor thread: each call of the update callback pulls one block
// into a scratch buffer, where the next one overwrites it. init sizes that buffer and close frees
// it, after which update does nothing.
OutputNoSound_NRT::~OutputNoSound_NRT() { ZVON_Memory_Free(m_pBuffer); }

ZVON_OUTPUT_DESCRIPTION_EX* OutputNoSound_NRT::getDescriptionEx()
{
    static ZVON_OUTPUT_DESCRIPTION_EX description = [] {
        ZVON_OUTPUT_DESCRIPTION_EX d = describe("ZVON NoSound Output - Non real-time", ZVON_OUTPUTTYPE_NOSOUND_NRT,
                                                int(sizeof(OutputNoSound_NRT)));
        d.getdrivername = &OutputNoSound_NRT::getDriverName;
        d.init = &OutputNoSound_NRT::init;
        d.close = &OutputNoSound_NRT::close;
        // This callback alone drives mixing; no polling, getposition or lock is set, since there
        // is no ring to follow.
        d.update = &OutputNoSound_NRT::update;
        return d;
    }();
    return &description;
}

ZVON_RESULT OutputNoSound_NRT::getDriverName(ZVON_OUTPUT_STATE*, int, char* name, int length)
{
    copyDriverName(name, length, "NoSound Driver");
    return ZVON_OK;
}

ZVON_RESULT OutputNoSound_NRT::init(ZVON_OUTPUT_STATE* state, int, ZVON_INITFLAGS, int*, int channels,
                                    ZVON_SOUND_FORMAT* format, int blockLength, int, void*)
{
    OutputNoSound_NRT* out = self<OutputNoSound_NRT>(state);
    unsigned int bytes = 0;
    // Kept in frames because readfrommixer takes a frame count; the byte size is needed by nothing
    // later and is dropped.
    out->m_nBlockLength = unsigned(blockLength);
    return reallocFrames(&out->m_pBuffer, unsigned(blockLength), channels, format ? *format : ZVON_SOUND_FORMAT_PCM16,
                         &bytes);
}

ZVON_RESULT OutputNoSound_NRT::close(ZVON_OUTPUT_STATE* state)
{
    OutputNoSound_NRT* out = self<OutputNoSound_NRT>(state);
    // Clearing the pointer turns later updates into no-ops and keeps the destructor from freeing
    // the block twice.
    ZVON_Memory_FreeAndClear(out->m_pBuffer);
    return ZVON_OK;
}

ZVON_RESULT OutputNoSound_NRT::update(ZVON_OUTPUT_STATE* state)
{
    OutputNoSound_NRT* out = self<OutputNoSound_NRT>(state);
    if (out->m_pBuffer) {
        state->readfrommixer(state, out->m_pBuffer, out->m_nBlockLength);  // nobody hears a failed block
    }
    return ZVON_OK;
}

} // namespace ZVON
