// Conversion between the mixer's float samples and the PCM sample formats.
#pragma once

namespace ZVON {

// Converts count samples from informat to outformat (1 PCM8, 2 PCM16, 3 PCM24, 4 PCM32, 5 float),
// stepping outstride samples in out and instride samples in in, and multiplying by volume.
// Float to PCM truncates towards zero and clamps to the format's range; float to float applies
// the volume only. A NaN (after the volume) comes out as 0 in every format. Returns 0, or 15
// when neither side is float (nothing is written).
int ZVON_DSP_Convert(void* out, const void* in, int outformat, int informat, unsigned count,
                     int outstride, int instride, float volume);

} // namespace ZVON
