// Interleaved float frame buffers of the mixer's units.
#pragma once

#include <algorithm>
#include <cstddef>

namespace ZVON {

// Silences frames [from, to) of a buffer of `channels` interleaved channels; a null buffer or an
// empty range is left alone.
inline void clearFrames(float* buffer, unsigned int from, unsigned int to, int channels)
{
    if (buffer && to > from)
        std::fill(buffer + size_t(from) * size_t(channels), buffer + size_t(to) * size_t(channels), 0.0f);
}

} // namespace ZVON
