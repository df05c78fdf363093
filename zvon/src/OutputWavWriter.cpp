// Real-time WAV writer: one block is mixed into the buffer and written out per played block.
#include "OutputWavWriter.h"

#include "MemPool.h"

namespace ZVON {

// Writes the mix to a WAV file at wall-clock pace. When clockPosition shows that a block has been
// played, the mixer thread gets the buffer from lock, mixes into it, and unlock appends the result
// to the file. The file is open from init until close or destruction, whether or not the thread
// runs.
OutputWavWriter::~OutputWavWriter()
{
    // The thread uses both the file and the buffer through lock and unlock, so it has to end
    // before either goes away.
    OutputPolled::stop();
    m_oFile.close();
    ZVON_Memory_Free(m_pBuffer);
}

ZVON_OUTPUT_DESCRIPTION_EX* OutputWavWriter::getDescriptionEx()
{
    static ZVON_OUTPUT_DESCRIPTION_EX description = [] {
        ZVON_OUTPUT_DESCRIPTION_EX d =
            describe("ZVON WavWriter Output", ZVON_OUTPUTTYPE_WAVWRITER, int(sizeof(OutputWavWriter)));
        d.polling = 1;
        d.getdrivername = &OutputWavWriter::getDriverName;
        d.init = &OutputWavWriter::init;
        d.close = &OutputWavWriter::close;
        d.gethandle = &OutputWavWriter::getHandle;
        d.getposition = &OutputPolled::clockPosition;
        d.lock = &OutputWavWriter::lock;
        // Unlike the silent output, this one needs unlock: it is the step that moves a mixed block
        // into the file.
        d.unlock = &OutputWavWriter::unlock;
        return d;
    }();
    return &description;
}

ZVON_RESULT OutputWavWriter::getDriverName(ZVON_OUTPUT_STATE*, int, char* name, int length)
{
    copyDriverName(name, length, WavFile::kDefaultName);
    return ZVON_OK;
}

ZVON_RESULT OutputWavWriter::init(ZVON_OUTPUT_STATE* state, int, ZVON_INITFLAGS flags, int* rate, int channels,
                                  ZVON_SOUND_FORMAT* format, int blockLength, int, void* extra)
{
    OutputWavWriter* out = self<OutputWavWriter>(state);
    const ZVON_SOUND_FORMAT f = format ? *format : ZVON_SOUND_FORMAT_PCM16;
    // One block is enough, whatever the block count, because unlock writes each block out before
    // the next is locked. Allocating first also means that a failure here leaves no file opened.
    ZVON_RESULT r = reallocFrames(&out->m_pBuffer, unsigned(blockLength), channels, f, &out->m_nBufferBytes);
    if (r != ZVON_OK) {
        return r;
    }
    r = out->m_oFile.setUpForInit(extra, flags, f, channels, rate ? *rate : 0);
    return r != ZVON_OK ? r : out->m_oFile.open();
}

ZVON_RESULT OutputWavWriter::close(ZVON_OUTPUT_STATE* state)
{
    OutputWavWriter* out = self<OutputWavWriter>(state);
    // The file's result is held back so that the buffer is freed even when closing the file fails.
    const ZVON_RESULT r = out->m_oFile.close();
    ZVON_Memory_FreeAndClear(out->m_pBuffer);
    out->m_nBufferBytes = 0;
    return r;
}

ZVON_RESULT OutputWavWriter::getHandle(ZVON_OUTPUT_STATE* state, void** handle)
{
    if (!handle) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *handle = const_cast<int*>(self<OutputWavWriter>(state)->m_oFile.getHandle());
    return ZVON_OK;
}

ZVON_RESULT OutputWavWriter::lock(ZVON_OUTPUT_STATE* state, unsigned int offset, unsigned int length, void** ptr1,
                                  void** ptr2, unsigned int* len1, unsigned int* len2)
{
    OutputWavWriter* out = self<OutputWavWriter>(state);
    return lockRing(out->m_pBuffer, out->m_nBufferBytes, offset, length, ptr1, ptr2, len1, len2);
}

ZVON_RESULT OutputWavWriter::unlock(ZVON_OUTPUT_STATE* state, void* ptr1, void* ptr2, unsigned int len1,
                                    unsigned int len2)
{
    OutputWavWriter* out = self<OutputWavWriter>(state);
    ZVON_RESULT r = ZVON_OK;
    // The parts go out in ring order, and a failed first part stops the second, so no later data
    // follows a gap. The error makes threadFunc end its pass without advancing to the next block.
    if (ptr1 && len1) {
        r = out->m_oFile.write(ptr1, len1);
    }
    if (r == ZVON_OK && ptr2 && len2) {
        r = out->m_oFile.write(ptr2, len2);
    }
    return r;
}

} // namespace ZVON
