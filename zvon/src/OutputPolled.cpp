// The polled mixer: how many blocks the device has played since the last pass, and mixing
// exactly those into the ring.
#include "OutputPolled.h"

#include "SampleFormat.h"
#include "SystemI.h"
#include "ZvonOS.h"

namespace ZVON {

// Keeps a ring filled by comparing the play position with the next block to fill. start launches
// the mixer thread, which runs threadFunc either periodically or when wakeFromUpdate wakes it; in
// the second case waitForPass blocks on a semaphore that the pass signals. Derived classes supply
// the position and the memory through the description's callbacks, and must stop the thread before
// freeing that memory.
OutputPolled::~OutputPolled() { OutputPolled::stop(); }

unsigned int OutputPolled::wakePeriodMs(unsigned int blockLength, int rate)
{
    if (rate <= 0) {
        return 10;
    }
    // The product is 64-bit so it cannot overflow. At 48000 Hz, 1024 frames give 21 ms and a
    // period of 10, 512 give 10 ms and 3, and 128 give 2 ms and, by the minimum, 1.
    const unsigned int blockMs = unsigned(uint64_t(blockLength) * 1000 / unsigned(rate));
    if (blockMs >= 20) {
        return 10;
    }
    return blockMs / 3 > 1 ? blockMs / 3 : 1;
}

ZVON_RESULT OutputPolled::clockPosition(ZVON_OUTPUT_STATE* state, unsigned int* frames)
{
    if (!frames || !state || !state->instance || !state->instance->m_pSystem) {
        return ZVON_ERR_INVALID_PARAM;
    }
    uint64_t ms = 0;
    // Milliseconds become frames: 2000 ms at 48000 Hz is frame 96000. The multiplication comes
    // before the division to keep fractions of a second.
    ZVON_OS_Time_GetMs(&ms);
    *frames = unsigned(ms * uint64_t(state->instance->m_pSystem->getMixerRate()) / 1000);
    return ZVON_OK;
}

ZVON_RESULT OutputPolled::start()
{
    if (m_oDescription.start) {
        return m_oDescription.start(prepareState());
    }
    if (!m_pSystem) {
        return ZVON_ERR_UNINITIALISED;
    }
    m_nNextBlock = 0;
    m_bWokenByUpdate = (m_pSystem->getFlags() & ZVON_INIT_SYNCMIXERWITHUPDATE) != 0;
    if (m_bWokenByUpdate) {
        // Created before the thread, because threadFunc signals it only if the pointer is set.
        ZVON_RESULT r = ZVON_OS_Semaphore_Create(&m_pPassSem);
        if (r != ZVON_OK) {
            return r;
        }
        return initThread("ZVON mixer thread", nullptr, this, ZVON_THREAD_PRIORITY_CRITICAL, nullptr, 32768, true, 0);
    }
    return initThread("ZVON mixer thread", nullptr, this, ZVON_THREAD_PRIORITY_CRITICAL, nullptr, 32768, false,
                      wakePeriodMs(m_pSystem->getDSPBlockLength(), m_pSystem->getMixerRate()));
}

ZVON_RESULT OutputPolled::stop()
{
    if (m_oDescription.stop) {
        return m_oDescription.stop(prepareState());
    }
    // The thread must be gone before the semaphore it signals is freed.
    closeThread();
    if (m_pPassSem) {
        ZVON_OS_Semaphore_Free(m_pPassSem);
        m_pPassSem = nullptr;
    }
    return ZVON_OK;
}

ZVON_RESULT OutputPolled::wakeFromUpdate()
{
    return (m_bWokenByUpdate && isRunning()) ? wakeupThread() : ZVON_OK;
}

ZVON_RESULT OutputPolled::waitForPass()
{
    return (m_pPassSem && isRunning()) ? ZVON_OS_Semaphore_Wait(m_pPassSem) : ZVON_OK;
}

ZVON_RESULT OutputPolled::threadFunc()
{
    if (!m_pSystem || !m_oDescription.getposition || !m_oDescription.lock) {
        return ZVON_ERR_UNINITIALISED;
    }
    SystemI& system = *m_pSystem;
    const unsigned int blockLength = system.getDSPBlockLength();
    const int blockCount = system.getDSPBlockCount() + m_nExtraBlocks;
    unsigned int bytesPerFrame = 0;
    ZVON_RESULT r = SampleFormat::getBytesFromSamples(1, &bytesPerFrame, system.getOutputChannels(),
                                                      system.getMixerFormat());
    if (r != ZVON_OK || bytesPerFrame == 0 || blockCount <= 0) {
        return r != ZVON_OK ? r : ZVON_ERR_FORMAT;
    }
    unsigned int position = 0;
    r = m_oDescription.getposition(prepareState(), &position);
    if (r != ZVON_OK) {
        return r;
    }
    // Index of the block now playing: with 1024-frame blocks in a ring of 4, position 2500 is
    // block 2, so a pass starting at 0 fills for steps 0 and 1.
    const int playing = int((position / blockLength) % unsigned(blockCount));
    while (m_nNextBlock != playing) {
        // Extra blocks shift the write place back, wrapping at the ring's start: with 5 blocks, 1
        // of them extra, step 0 writes block 4.
        int write = m_nNextBlock - m_nExtraBlocks;
        if (write < 0) {
            write += blockCount;
        }
        void* part1 = nullptr;
        void* part2 = nullptr;
        unsigned int length1 = 0;
        unsigned int length2 = 0;
        r = m_oDescription.lock(prepareState(), unsigned(write) * blockLength * bytesPerFrame,
                                blockLength * bytesPerFrame, &part1, &part2, &length1, &length2);
        if (r != ZVON_OK) {
            break;
        }
        if (part1 && length1 >= bytesPerFrame) {
            r = mix(part1, length1 / bytesPerFrame);
        }
        if (r == ZVON_OK && m_oDescription.unlock) {
            r = m_oDescription.unlock(prepareState(), part1, part2, length1, length2);
        }
        if (r != ZVON_OK) {
            break;  // the next pass tries this block again
        }
        m_nNextBlock = (m_nNextBlock + 1) % blockCount;
    }
    // Lock, mix and unlock errors break out of the loop instead of returning, so a waiting
    // waitForPass is still released.
    if (m_pPassSem) {
        ZVON_OS_Semaphore_Signal(m_pPassSem);
    }
    return r;
}

} // namespace ZVON
