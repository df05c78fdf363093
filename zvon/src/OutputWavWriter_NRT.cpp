// Non-real-time WAV writer: the file holds exactly the blocks the system updates mixed.
#include "OutputWavWriter_NRT.h"

#include "MemPool.h"

namespace ZVON {

// Writes one block to a WAV file per update, with no clock or thread, so the file's length depends
// on the number of updates and not on elapsed time. init allocates the buffer and records the
// file's settings, onStart opens the file, update mixes and appends, and onStop closes it.
OutputWavWriter_NRT::~OutputWavWriter_NRT()
{
    m_oFile.close();
    ZVON_Memory_Free(m_pBuffer);
}

ZVON_OUTPUT_DESCRIPTION_EX* OutputWavWriter_NRT::getDescriptionEx()
{
    static ZVON_OUTPUT_DESCRIPTION_EX description = [] {
        ZVON_OUTPUT_DESCRIPTION_EX d = describe("ZVON WavWriter Output - Non real-time",
                                                ZVON_OUTPUTTYPE_WAVWRITER_NRT, int(sizeof(OutputWavWriter_NRT)));
        d.getdrivername = &OutputWavWriter_NRT::getDriverName;
        d.init = &OutputWavWriter_NRT::init;
        d.close = &OutputWavWriter_NRT::close;
        d.update = &OutputWavWriter_NRT::update;
        d.gethandle = &OutputWavWriter_NRT::getHandle;
        // The file's open time is tied to start and stop; updates outside that span write nothing.
        d.start = &OutputWavWriter_NRT::onStart;
        d.stop = &OutputWavWriter_NRT::onStop;
        return d;
    }();
    return &description;
}

ZVON_RESULT OutputWavWriter_NRT::getDriverName(ZVON_OUTPUT_STATE*, int, char* name, int length)
{
    copyDriverName(name, length, WavFile::kDefaultName);
    return ZVON_OK;
}

ZVON_RESULT OutputWavWriter_NRT::init(ZVON_OUTPUT_STATE* state, int, ZVON_INITFLAGS flags, int* rate, int channels,
                                      ZVON_SOUND_FORMAT* format, int blockLength, int, void* extra)
{
    OutputWavWriter_NRT* out = self<OutputWavWriter_NRT>(state);
    const ZVON_SOUND_FORMAT f = format ? *format : ZVON_SOUND_FORMAT_PCM16;
    // The block size is kept in both units: readfrommixer counts frames, the file write counts
    // bytes. For 1024 stereo PCM16 frames that is 1024 and 4096.
    const ZVON_RESULT r = reallocFrames(&out->m_pBuffer, unsigned(blockLength), channels, f, &out->m_nBlockBytes);
    if (r != ZVON_OK) {
        return r;
    }
    out->m_nBlockLength = unsigned(blockLength);
    // Only sets the file up; onStart opens it, whereas the real-time writer opens its file in
    // init.
    return out->m_oFile.setUpForInit(extra, flags, f, channels, rate ? *rate : 0);
}

ZVON_RESULT OutputWavWriter_NRT::close(ZVON_OUTPUT_STATE* state)
{
    OutputWavWriter_NRT* out = self<OutputWavWriter_NRT>(state);
    // Can follow onStop, and the destructor closes once more, so WavFile::close has to accept a
    // file that is already closed.
    const ZVON_RESULT r = out->m_oFile.close();
    ZVON_Memory_FreeAndClear(out->m_pBuffer);
    return r;
}

ZVON_RESULT OutputWavWriter_NRT::onStart(ZVON_OUTPUT_STATE* state)
{
    return self<OutputWavWriter_NRT>(state)->m_oFile.open();
}

ZVON_RESULT OutputWavWriter_NRT::onStop(ZVON_OUTPUT_STATE* state)
{
    return self<OutputWavWriter_NRT>(state)->m_oFile.close();
}

ZVON_RESULT OutputWavWriter_NRT::update(ZVON_OUTPUT_STATE* state)
{
    OutputWavWriter_NRT* out = self<OutputWavWriter_NRT>(state);
    // Checked before mixing, so an update before start or after stop takes no audio from the mixer
    // that would then be lost.
    if (!out->m_pBuffer || !out->m_oFile.isOpen()) {
        return ZVON_OK;
    }
    if (state->readfrommixer(state, out->m_pBuffer, out->m_nBlockLength) != ZVON_OK) {
        return ZVON_OK;  // a block that failed to mix is not written
    }
    // A write error does reach the caller, unlike a mixing error, which only skips the block.
    return out->m_oFile.write(out->m_pBuffer, out->m_nBlockBytes);
}

ZVON_RESULT OutputWavWriter_NRT::getHandle(ZVON_OUTPUT_STATE* state, void** handle)
{
    if (!handle) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *handle = const_cast<int*>(self<OutputWavWriter_NRT>(state)->m_oFile.getHandle());
    return ZVON_OK;
}

} // namespace ZVON
