// Silent real-time output: a ring of all blocks, position from the wall clock.
#include "OutputNoSound.h"

#include "MemPool.h"

namespace ZVON {

// Gives the polled mixer a ring in memory to fill and the wall clock as its play position, so
// mixing keeps real-time pace without a device. init sizes the ring, the mixer thread takes one
// block at a time through lock, and close drops the ring.
OutputNoSound::~OutputNoSound()
{
    // The thread writes into m_pBuffer, so it must end before the free; the base destructor would
    // stop it too late.
    OutputPolled::stop();
    ZVON_Memory_Free(m_pBuffer);
}

ZVON_OUTPUT_DESCRIPTION_EX* OutputNoSound::getDescriptionEx()
{
    static ZVON_OUTPUT_DESCRIPTION_EX description = [] {
        ZVON_OUTPUT_DESCRIPTION_EX d =
            describe("ZVON NoSound Output", ZVON_OUTPUTTYPE_NOSOUND, int(sizeof(OutputNoSound)));
        d.polling = 1;
        d.getdrivername = &OutputNoSound::getDriverName;
        d.init = &OutputNoSound::init;
        d.close = &OutputNoSound::close;
        d.getposition = &OutputPolled::clockPosition;
        // No unlock is set, and threadFunc skips a null one: a mixed block just stays in the ring
        // until overwritten.
        d.lock = &OutputNoSound::lock;
        return d;
    }();
    return &description;
}

ZVON_RESULT OutputNoSound::getDriverName(ZVON_OUTPUT_STATE*, int, char* name, int length)
{
    copyDriverName(name, length, "NoSound Driver");
    return ZVON_OK;
}

ZVON_RESULT OutputNoSound::init(ZVON_OUTPUT_STATE* state, int, ZVON_INITFLAGS, int*, int channels,
                                ZVON_SOUND_FORMAT* format, int blockLength, int blockCount, void*)
{
    OutputNoSound* out = self<OutputNoSound>(state);
    // Sized in frames for the whole ring: 4 blocks of 1024 make 4096 frames.
    return reallocFrames(&out->m_pBuffer, unsigned(blockLength) * unsigned(blockCount), channels,
                         format ? *format : ZVON_SOUND_FORMAT_PCM16, &out->m_nBufferBytes);
}

ZVON_RESULT OutputNoSound::close(ZVON_OUTPUT_STATE* state)
{
    OutputNoSound* out = self<OutputNoSound>(state);
    ZVON_Memory_FreeAndClear(out->m_pBuffer);
    out->m_nBufferBytes = 0;
    return ZVON_OK;
}

ZVON_RESULT OutputNoSound::lock(ZVON_OUTPUT_STATE* state, unsigned int offset, unsigned int length, void** ptr1,
                                void** ptr2, unsigned int* len1, unsigned int* len2)
{
    OutputNoSound* out = self<OutputNoSound>(state);
    return lockRing(out->m_pBuffer, out->m_nBufferBytes, offset, length, ptr1, ptr2, len1, len2);
}

} // namespace ZVON
