// Alignment of mixer buffers: raw blocks are allocated 16 bytes larger and used from the next
// 16-byte boundary, as the vector kernels need.
#pragma once

#include <cstdint>

namespace ZVON {

inline float* dspAlign16(void* block)
{
    return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(block) + 15u) & ~uintptr_t(15));
}

} // namespace ZVON
