// Products of 3D vectors, shared by the 3D sound code and the geometry engine.
#pragma once

#include "ZvonTypes.h"

namespace ZVON {

inline ZVON_VECTOR cross(const ZVON_VECTOR& a, const ZVON_VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float dot(const ZVON_VECTOR& a, const ZVON_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace ZVON
