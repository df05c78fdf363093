// The IT low-pass's stereo filter over whole blocks, for several units at once: each unit's
// output depends on its previous two, so one unit runs at the speed of that chain; units side by
// side in vector lanes overlap their chains.
#pragma once

namespace ZVON {

// One unit's stereo block and state: y = fg * (x + dc) + fb0 * y1 + fb1 * y2 per channel, dc
// flipping its sign after every frame. in and out may be the same block; blocks of different
// lanes must not overlap. The history (l for left, r for right) and dc are updated in place.
struct ZVON_LOWPASS_LANE {
    const float* in;
    float* out;
    float fg, fb0, fb1;
    float dc;
    float l1, l2, r1, r2;
};

// Filters frames frames of each of count lanes. Every result equals the plain arithmetic bit for
// bit: lanes only run side by side, each sample's multiplies and adds stay in their order.
void ZVON_DSP_LowPass2_Stereo_SIMD(ZVON_LOWPASS_LANE* lanes, int count, unsigned int frames);

// The same one lane after another, a sample at a time: the reference the vector kernel matches.
void ZVON_DSP_LowPass2_Stereo_Plain(ZVON_LOWPASS_LANE* lanes, int count, unsigned int frames);

} // namespace ZVON
