// Clock-based start, end and pause of the playback units.
#include "DSPPlayState.h"

#include "DSPI.h"

#include <algorithm>

namespace ZVON {

// Times a unit against the DSP clock: window() cuts a block to the frames that may play, recording
// an end or pause on the way, while setFinished() and isFinished() set and test the tick from
// which the unit is over.
DSPPlayState::Window DSPPlayState::window(uint64_t clock, unsigned int frames, unsigned int tick, DSPI& unit)
{
    Window w = {0, frames};
    // With clock 1000 and 512 frames, an end time of 1200 gives end 200; 1512 is left to the next
    // block, which then plays nothing.
    if (endTime != 0 && endTime < clock + frames) {
        w.end = endTime > clock ? unsigned(endTime - clock) : 0;
        finishedTick = tick;
        unit.setFlags(DSPI::kFlagFinished);
    }
    if (pauseTime != 0 && pauseTime < clock + frames) {
        w.end = std::min(w.end, pauseTime > clock ? unsigned(pauseTime - clock) : 0u);
        unit.clearFlags(DSPI::kFlagActive);
        pauseTime = 0;
    }
    if (startTime > clock)
        w.begin = unsigned(std::min<uint64_t>(startTime - clock, frames));
    return w;
}

bool DSPPlayState::isFinished(const DSPI& unit, const DSPI* reference) const
{
    return !reference || finishedTick < reference->getLastTick() || (unit.getFlags() & DSPI::kFlagFinished);
}

void DSPPlayState::setFinished(bool finished, bool immediately, DSPI& unit, const DSPI* reference,
                               std::recursive_mutex* mixLock)
{
    if (finished && immediately) {
        std::unique_lock<std::recursive_mutex> guard;
        if (mixLock)
            guard = std::unique_lock<std::recursive_mutex>(*mixLock);
        // No mix tick lies below 0, so the unit's next execute stops at once.
        finishedTick = 0;
    } else if (finished) {
        finishedTick = (reference ? reference->getLastTick() : 0) + 1;
    } else {
        finishedTick = 0xFFFFFFFFu;
        unit.clearFlags(DSPI::kFlagFinished);
    }
}

} // namespace ZVON
