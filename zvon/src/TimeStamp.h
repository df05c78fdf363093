// CPU-time stamps: how much of real time a piece of work (the mix, the stream thread, update)
// takes, smoothed over successive rounds.
#pragma once

#include "ZvonResult.h"

#include <cstdint>

namespace ZVON {

class TimeStamp {
public:
    // Start of one round of work.
    void stampIn();
    // End of the round. smoothing is a percentage (the engine passes 95): the weight the
    // earlier rounds keep.
    void stampOut(int smoothing);
    // Time spent paused inside a round (waiting on something else) is not counted. Nests.
    void setPaused(bool paused);
    // Share of real time the work takes, in percent.
    ZVON_RESULT getCPUUsage(float* usage) const;

private:
    uint64_t m_nStampIn = 0;      // microseconds of the engine clock
    uint64_t m_nPauseStart = 0;
    uint64_t m_nPreviousOut = 0;
    float m_fUsage = 0.0f;        // smoothed busy time accumulator
    float m_fInterval = 0.0f;     // smoothed interval between stamp-outs, microseconds
    float m_fCPU = 0.0f;          // percent
    uint64_t m_nPausedTotal = 0;  // microseconds paused in the current round
    int m_nPauseDepth = 0;
    bool m_bInProgress = false;
};

} // namespace ZVON
