// The tint of a sprite: the types give colours as 0xRRGGBB, the renderer takes red in the lowest
// byte, then green, then blue.
#pragma once

inline unsigned tintColour(int nRGB)
{
    const unsigned n = static_cast<unsigned>(nRGB);
    return ((n >> 16) & 0xFFu) | (n & 0xFF00u) | ((n & 0xFFu) << 16);
}
