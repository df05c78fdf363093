// The colours of the stand-in map backgrounds that a reader can recognise: every road, tunnel,
// fall mark and faint lead-in is drawn in exactly one of these. All channels are multiples of 8, so they survive 16-bit RGBA 5551 unchanged.
#pragma once

#include <cstdint>

namespace MapPalette {

struct Colour {
    uint8_t r, g, b;
};

// Ground kinds by map.
enum Ground { GRASS, MARSH, DESERT, FOREST, SNOW };

inline constexpr Colour kRoad[5] = {{184, 144, 96}, {168, 144, 96}, {152, 104, 56}, {176, 136, 88}, {144, 152, 176}};
inline constexpr Colour kLeadIn[5] = {{144, 160, 104}, {120, 136, 96}, {224, 200, 144}, {104, 128, 80}, {192, 200, 216}};
inline constexpr Colour kTunnel = {56, 40, 32};     // tunnel road, dashed with kTunnelDash
inline constexpr Colour kTunnelDash = {96, 80, 64};
inline constexpr Colour kFall = {200, 64, 48};      // a point where enemies fall

// The road colours of a ground kind, for readers that test whether a pixel is road.
inline bool isRoad(Ground ground, uint8_t r, uint8_t g, uint8_t b)
{
    const Colour all[] = {kRoad[ground], kLeadIn[ground], kTunnel, kTunnelDash, kFall};
    for (const Colour& c : all)
        if (c.r == r && c.g == g && c.b == b)
            return true;
    return false;
}

// Ground kind of campaign map 0-8.
inline constexpr Ground kMapGround[9] = {GRASS, GRASS, MARSH, FOREST, GRASS, DESERT, FOREST, SNOW, SNOW};

} // namespace MapPalette
