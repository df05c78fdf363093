// The once-per-pass rule of memory accounting: an object counts itself only the first time a
// pass with a tracker reaches it; a pass without a tracker clears the mark for the next count.
#pragma once

#include "MemoryTracker.h"
#include "ZvonResult.h"

namespace ZVON {

template <class CountFn>
ZVON_RESULT countOnce(bool& counted, MemoryTracker* tracker, CountFn&& count)
{
    if (!tracker) {
        counted = false;
        return ZVON_OK;
    }
    if (counted) {
        return ZVON_OK;
    }
    ZVON_RESULT result = count(tracker);
    counted = true;
    return result;
}

} // namespace ZVON
