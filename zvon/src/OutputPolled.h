// Outputs that report how far playback has gone instead of asking for data: the engine's
// "ZVON mixer thread" keeps their ring filled one buffer behind the play position.
#pragma once

#include "Output.h"
#include "Thread.h"

namespace ZVON {

class OutputPolled : public Output, public Thread {
public:
    OutputPolled() = default;
    ~OutputPolled() override;

    // The start callback if the description has one, else the mixer thread: woken by every
    // system update with ZVON_INIT_SYNCMIXERWITHUPDATE, else periodically (wakePeriodMs).
    ZVON_RESULT start() override;
    ZVON_RESULT stop() override;
    // Wakes a thread that runs with the system update (nothing otherwise).
    ZVON_RESULT wakeFromUpdate();
    // Waits for the pass a wakeFromUpdate started (only with ZVON_INIT_SYNCMIXERWITHUPDATE).
    ZVON_RESULT waitForPass();

    // Milliseconds between passes for blocks of blockLength frames at rate Hz: 10 for blocks of
    // 20 ms or more, else a third of a block, at least 1.
    static unsigned int wakePeriodMs(unsigned int blockLength, int rate);

    // One mixing pass (the thread's body; public so that a test can drive it).
    ZVON_RESULT threadFunc() override;

protected:
    // Frames the device would have played by now at the system's rate: the wall clock.
    static ZVON_RESULT clockPosition(ZVON_OUTPUT_STATE* state, unsigned int* frames);

    int m_nNextBlock = 0;              // next block of the ring to fill
    bool m_bWokenByUpdate = false;
    ZVON_OS_SEMAPHORE* m_pPassSem = nullptr;  // owned; signalled after each pass when woken by update
};

} // namespace ZVON
