// The chorus's and the flanger's delay line.
#include "effects/DSPModulatedDelay.h"

#include "MemPool.h"

#include <cstring>

namespace ZVON {

ZVON_RESULT DSPModulatedDelay::allocate(int rate, int channels, float milliseconds)
{
    oCosine.fill();
    nRate = rate;
    nLineChannels = channels;
    const size_t frames = size_t(int(float(rate) * milliseconds)) / 1000u;
    const size_t bytes = frames * size_t(channels) * sizeof(int16_t) + 1024;
    pLine = bytes < 0x7FFFFFFF ? static_cast<int16_t*>(ZVON_Memory_Calloc(int(bytes))) : nullptr;
    if (!pLine)
        return ZVON_ERR_MEMORY;
    nLineBytes = unsigned(bytes);
    fPhase = 0.0f;
    return ZVON_OK;
}

void DSPModulatedDelay::release()
{
    ZVON_Memory_Free(pLine);
    pLine = nullptr;
    nLineBytes = 0;
}

void DSPModulatedDelay::clear()
{
    nPosition = 0;
    if (pLine)
        std::memset(pLine, 0, nLineBytes);
}

} // namespace ZVON
