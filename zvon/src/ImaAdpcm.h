// IMA ADPCM block decoders shared by the WAV-family codecs: mono, stereo and interleaved
// multichannel blocks to 16-bit PCM.
#pragma once

#include "ZvonResult.h"

#include <cstdint>

namespace ZVON {

// The decoder state of one channel: the last sample and the step table index (0..88).
struct ImaAdpcmChannel {
    int nPredictor = 0;
    int nStepIndex = 0;
};

// One 4-bit code against the channel's state; returns the new sample (-32768..32767).
int IMAAdpcm_DecodeSample(unsigned int code, ImaAdpcmChannel& channel);

// Frames a block of blockBytes can hold for this many channels: a 4-byte header per channel
// (its first frame), then two codes per byte. 0 when the block cannot even hold the headers.
unsigned int IMAAdpcm_MaxSamplesPerBlock(unsigned int blockBytes, int channels);

// Mono blocks: each starts with the predictor (also the first sample) and the step index, then
// codes low nibble first. Output sample k of a block goes to dest[k * destStep].
// ZVON_ERR_FILE_BAD for a step index above 88 or samplesPerBlock beyond what the block holds.
ZVON_RESULT IMAAdpcm_DecodeM16(const uint8_t* source, int16_t* dest, unsigned int blocks, unsigned int blockBytes,
                               unsigned int samplesPerBlock, int destStep);

// Stereo blocks: both headers, then 4 bytes of left codes and 4 bytes of right codes in turn
// (8 samples each); output interleaved left, right.
ZVON_RESULT IMAAdpcm_DecodeS16(const uint8_t* source, int16_t* dest, unsigned int blocks, unsigned int blockBytes,
                               unsigned int samplesPerBlock);

// Any channel count (stereo included): a header per channel, then groups of 4 bytes (8 codes)
// per channel in channel order; output interleaved.
ZVON_RESULT IMAAdpcm_DecodeMulti(const uint8_t* source, int16_t* dest, unsigned int blockBytes,
                                 unsigned int samplesPerBlock, int channels);

} // namespace ZVON
