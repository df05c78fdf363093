// Checks for values that would poison the mix: a non-finite position, velocity or direction,
// and reverb properties holding NaN (which no range limit catches).
#pragma once

#include "ZvonTypes.h"

#include <cmath>

namespace ZVON {

// True for a null vector (nothing to set) and for one whose three components are finite.
inline bool isFiniteOrNull(const ZVON_VECTOR* v)
{
    return !v || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}

inline bool hasNaN(const ZVON_REVERB_PROPERTIES& p)
{
    const float values[] = {p.envSize,        p.envDiffusion,     p.decayTime,       p.decayHFRatio,
                            p.decayLFRatio,   p.reflectionsDelay, p.reflectionsPan[0], p.reflectionsPan[1],
                            p.reflectionsPan[2], p.reverbDelay,   p.reverbPan[0],    p.reverbPan[1],
                            p.reverbPan[2],   p.echoTime,         p.echoDepth,       p.modulationTime,
                            p.modulationDepth, p.airAbsorptionHF, p.hfReference,     p.lfReference,
                            p.roomRolloffFactor, p.diffusion,     p.density};
    for (float v : values) {
        if (std::isnan(v)) {
            return true;
        }
    }
    return false;
}

} // namespace ZVON
