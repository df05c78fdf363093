// IMA ADPCM decoding: the published step and index tables and the block layouts used in WAVE
// files (4-byte channel headers, 4-byte code groups per channel).
#include "ImaAdpcm.h"

#include <algorithm>

namespace ZVON {

namespace {

constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the whole code. The sign bit does not matter, so both halves are equal: magnitudes 0
// to 3 shrink the step by one entry, 4 to 7 grow it by 2 to 8.
constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kMaxStepIndex = 88;

// Reads a channel header; false for a step index beyond the table.
bool readHeader(const uint8_t* header, ImaAdpcmChannel& channel)
{
    // Low byte first; the int16_t cast restores the sign, so bytes FF FF give -1 and not 65535.
    channel.nPredictor = int16_t(uint16_t(header[0] | (header[1] << 8)));
    channel.nStepIndex = header[2];
    // The index comes from an unsigned byte, so only the upper bound needs a test. The channel is
    // already overwritten when this returns false.
    return channel.nStepIndex <= kMaxStepIndex;
}

} // namespace

// Expects nStepIndex within 0..88 and does not test it: readHeader checks the starting value and
// the clamp at the end keeps it there for the next code.
int IMAAdpcm_DecodeSample(unsigned int code, ImaAdpcmChannel& channel)
{
    const int step = kStepTable[channel.nStepIndex];
    // The sum approximates step * (2 * magnitude + 1) / 8, each shift dropping its fraction. With
    // step 7 and code 7 it is 0 + 7 + 3 + 1 = 11; code 15 gives the same difference, subtracted.
    int diff = step >> 3;
    if (code & 4) {
        diff += step;
    }
    if (code & 2) {
        diff += step >> 1;
    }
    if (code & 1) {
        diff += step >> 2;
    }
    int predictor = (code & 8) ? channel.nPredictor - diff : channel.nPredictor + diff;
    predictor = std::clamp(predictor, -32768, 32767);
    channel.nPredictor = predictor;
    // The index moves only after the step was used, so a code affects the step size of the next
    // sample and not its own.
    channel.nStepIndex = std::clamp(channel.nStepIndex + kIndexTable[code & 15], 0, kMaxStepIndex);
    return predictor;
}

unsigned int IMAAdpcm_MaxSamplesPerBlock(unsigned int blockBytes, int channels)
{
    // Tested before the subtraction below, which would wrap to a huge unsigned count for a block
    // shorter than its headers.
    if (channels <= 0 || blockBytes < 4u * unsigned(channels)) {
        return 0;
    }
    const unsigned int codeBytes = blockBytes - 4u * unsigned(channels);
    if (channels == 1) {
        // A 36-byte mono block has 32 code bytes, so 1 + 64 = 65 frames. With two channels the
        // same block has 28 code bytes, which make 3 whole groups per channel and 25 frames; the
        // last 4 bytes are not counted.
        return 1 + codeBytes * 2;
    }
    // Several channels take whole 4-byte groups of 8 codes in turn.
    return 1 + codeBytes / (4u * unsigned(channels)) * 8;
}

ZVON_RESULT IMAAdpcm_DecodeM16(const uint8_t* source, int16_t* dest, unsigned int blocks, unsigned int blockBytes,
                               unsigned int samplesPerBlock, int destStep)
{
    // Zero is refused because the header's sample is written for every block, whatever the count.
    if (samplesPerBlock == 0 || samplesPerBlock > IMAAdpcm_MaxSamplesPerBlock(blockBytes, 1)) {
        return ZVON_ERR_FILE_BAD;
    }
    for (unsigned int b = 0; b < blocks; ++b) {
        const uint8_t* block = source + size_t(b) * blockBytes;
        ImaAdpcmChannel channel;
        if (!readHeader(block, channel)) {
            return ZVON_ERR_FILE_BAD;
        }
        *dest = int16_t(channel.nPredictor);
        dest += destStep;
        const uint8_t* codes = block + 4;
        for (unsigned int k = 1; k < samplesPerBlock; ++k) {
            // Code k - 1 belongs to sample k, as sample 0 came from the header: k = 1 takes the
            // low nibble of byte 0, k = 2 its high nibble, k = 3 the low nibble of byte 1.
            const uint8_t byte = codes[(k - 1) >> 1];
            const unsigned int code = ((k - 1) & 1) ? (byte >> 4) : (byte & 15);
            *dest = int16_t(IMAAdpcm_DecodeSample(code, channel));
            dest += destStep;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT IMAAdpcm_DecodeS16(const uint8_t* source, int16_t* dest, unsigned int blocks, unsigned int blockBytes,
                               unsigned int samplesPerBlock)
{
    // Each block is checked as it is reached, so on an error the output of the blocks before it
    // has already been written.
    for (unsigned int b = 0; b < blocks; ++b) {
        const ZVON_RESULT result =
            IMAAdpcm_DecodeMulti(source + size_t(b) * blockBytes, dest, blockBytes, samplesPerBlock, 2);
        if (result != ZVON_OK) {
            return result;
        }
        dest += size_t(samplesPerBlock) * 2;
    }
    return ZVON_OK;
}

ZVON_RESULT IMAAdpcm_DecodeMulti(const uint8_t* source, int16_t* dest, unsigned int blockBytes,
                                 unsigned int samplesPerBlock, int channels)
{
    constexpr int kMaxChannels = 16;
    // Checked first because the state array below has a fixed size.
    if (channels > kMaxChannels) {
        return ZVON_ERR_TOO_MANY_CHANNELS;
    }
    if (channels <= 0 || samplesPerBlock == 0 ||
        samplesPerBlock > IMAAdpcm_MaxSamplesPerBlock(blockBytes, channels)) {
        return ZVON_ERR_FILE_BAD;
    }
    ImaAdpcmChannel state[kMaxChannels];
    for (int c = 0; c < channels; ++c) {
        if (!readHeader(source + 4 * c, state[c])) {
            return ZVON_ERR_FILE_BAD;
        }
        dest[c] = int16_t(state[c].nPredictor);
    }
    // Code k (k from 0) of channel c sits in group k / 8 of that channel, nibble k % 8.
    const uint8_t* codes = source + 4 * channels;
    const unsigned int codesPerChannel = samplesPerBlock - 1;
    for (unsigned int group = 0; group * 8 < codesPerChannel; ++group) {
        // The last group may be used in part: 12 samples per block need 11 codes per channel,
        // taken as 8 and then 3.
        const unsigned int count = std::min(8u, codesPerChannel - group * 8);
        for (int c = 0; c < channels; ++c) {
            // For stereo, group 1 of channel 1 starts at code byte (1 * 2 + 1) * 4 = 12.
            const uint8_t* bytes = codes + (size_t(group) * unsigned(channels) + unsigned(c)) * 4;
            // Frame 0 holds the header samples, so group g starts at frame 1 + 8 * g. Stereo group
            // 1, channel 1 starts at dest[9 * 2 + 1], which is dest[19].
            int16_t* out = dest + (size_t(1) + group * 8) * unsigned(channels) + unsigned(c);
            for (unsigned int k = 0; k < count; ++k) {
                const uint8_t byte = bytes[k >> 1];
                const unsigned int code = (k & 1) ? (byte >> 4) : (byte & 15);
                // state[c] carries over from group to group, so the groups of a channel must be
                // decoded in order.
                out[size_t(k) * unsigned(channels)] = int16_t(IMAAdpcm_DecodeSample(code, state[c]));
            }
        }
    }
    return ZVON_OK;
}

} // namespace ZVON
