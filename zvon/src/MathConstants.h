// Mathematical constants in the single precision the mixer and the effects compute in.
#pragma once

namespace ZVON {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kSqrt2 = 1.41421356f;

} // namespace ZVON
