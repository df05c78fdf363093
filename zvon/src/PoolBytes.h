// Sizes for the engine's pool taken from what a caller or a file gives.
#pragma once

#include <cstdint>

namespace ZVON {

// The pool size of `count` items of `itemBytes` bytes each and `extra` bytes more: -1, a size every
// allocation refuses, where the sum passes what an int holds, so that a count a caller or a file
// gives (or a negative one) can never wrap round to a small block.
constexpr int poolBytes(uint64_t count, uint64_t itemBytes = 1, uint64_t extra = 0)
{
    constexpr uint64_t kMax = 0x7FFFFFFF;
    if (extra > kMax || (itemBytes != 0 && count > (kMax - extra) / itemBytes)) {
        return -1;
    }
    return static_cast<int>(count * itemBytes + extra);
}

} // namespace ZVON
