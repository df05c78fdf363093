// Sample formats: bits per sample and the conversions between bytes and sample frames that the
// codecs, sounds, samples and streams share.
#pragma once

#include "ZvonTypes.h"

#include <cstdint>

namespace ZVON {

class SampleFormat {
public:
    // Bits per sample; 0 for compressed formats; ZVON_ERR_FORMAT for a number above 10.
    static ZVON_RESULT getBitsFromFormat(ZVON_SOUND_FORMAT format, int* bits);
    // The integer PCM format of 8, 16, 24 or 32-bit samples; ZVON_ERR_FORMAT (and `format` left
    // alone) for any other width.
    static ZVON_RESULT getIntegerFormatFromBits(int bits, ZVON_SOUND_FORMAT* format);
    // Whole frames held by `bytes` bytes of `channels` channels (truncating); ZVON_ERR_INVALID_PARAM
    // for 0 channels; ZVON_ERR_FORMAT for an unknown format. Results past 32 bits saturate.
    static ZVON_RESULT getSamplesFromBytes(unsigned int bytes, unsigned int* frames, int channels,
                                           ZVON_SOUND_FORMAT format);
    // Bytes needed for `frames` frames (block formats round up to whole blocks);
    // ZVON_ERR_FORMAT for an unknown format. Results past 32 bits saturate.
    static ZVON_RESULT getBytesFromSamples(unsigned int frames, unsigned int* bytes, int channels,
                                           ZVON_SOUND_FORMAT format);
};

} // namespace ZVON
