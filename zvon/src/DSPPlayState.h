// The play state a voice shares with its playback unit: clock times, loop settings and the
// tick from which the unit counts as finished.
#pragma once

#include "ZvonTypes.h"

#include <cstdint>
#include <mutex>

namespace ZVON {

class DSPI;

// Written by the voice on the application thread, read by the unit once per block.
struct DSPPlayState {
    uint64_t startTime = 0;     // DSP clock frames; 0 = none
    uint64_t endTime = 0;
    uint64_t pauseTime = 0;
    ZVON_MODE mode = ZVON_MODE_LOOP_OFF; // loop bits
    unsigned int loopStart = 0;  // frames
    unsigned int loopLength = 0; // frames
    int loopCount = -1;          // loops left: -1 forever, 0 none
    int sentenceIndex = 0;       // current sentence entry
    unsigned int finishedTick = 0xFFFFFFFFu; // finished from this mix tick on

    // The frames [begin, end) of a block starting at DSP clock `clock` that may play: an end
    // time inside (or before) the block cuts it and finishes the unit at this tick; a pause time
    // cuts it, deactivates the unit and is consumed; a start time later than the clock delays
    // the beginning.
    struct Window {
        unsigned int begin;
        unsigned int end;
    };
    Window window(uint64_t clock, unsigned int frames, unsigned int tick, DSPI& unit);

    // Finished: no reference unit, the finished tick passed the reference's last tick, or the
    // unit played its data out.
    bool isFinished(const DSPI& unit, const DSPI* reference) const;
    // finished and immediately: at once (between blocks, under mixLock when given); finished:
    // from the next mix; not finished: rearmed for the next sound.
    void setFinished(bool finished, bool immediately, DSPI& unit, const DSPI* reference,
                     std::recursive_mutex* mixLock);
};

} // namespace ZVON
