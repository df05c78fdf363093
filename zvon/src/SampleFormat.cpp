// Sizes of the sample formats and the byte/frame conversions.
#include "SampleFormat.h"

#include <cstdint>

namespace ZVON {

namespace {

// Bytes per block and frames per block of the block-compressed formats (0, 0 otherwise).
struct BlockShape {
    // Size of one channel's block; a zero here is how the conversions recognise a format without
    // fixed blocks.
    unsigned int nBytes;
    unsigned int nFrames;
};

BlockShape blockShape(ZVON_SOUND_FORMAT format)
{
    switch (format) {
    case ZVON_SOUND_FORMAT_BLOCK14: return {8, 14};
    case ZVON_SOUND_FORMAT_IMAADPCM: return {36, 64};
    case ZVON_SOUND_FORMAT_BLOCK28: return {16, 28};
    default: return {0, 0};
    }
}

// Clamps instead of cutting off the high bits: 0x100000010 would otherwise become 0x10, a far too
// small size.
unsigned int saturate(uint64_t value)
{
    return value > UINT32_MAX ? UINT32_MAX : static_cast<unsigned int>(value);
}

} // namespace

// Zero bits means either no format or a compressed one, so the conversions below look at the
// format again to tell these apart.
ZVON_RESULT SampleFormat::getBitsFromFormat(ZVON_SOUND_FORMAT format, int* bits)
{
    if (!bits) {
        return ZVON_ERR_INVALID_PARAM;
    }
    switch (format) {
    case ZVON_SOUND_FORMAT_NONE: *bits = 0; return ZVON_OK;
    case ZVON_SOUND_FORMAT_PCM8: *bits = 8; return ZVON_OK;
    case ZVON_SOUND_FORMAT_PCM16: *bits = 16; return ZVON_OK;
    case ZVON_SOUND_FORMAT_PCM24: *bits = 24; return ZVON_OK;
    case ZVON_SOUND_FORMAT_PCM32:
    case ZVON_SOUND_FORMAT_PCMFLOAT: *bits = 32; return ZVON_OK;
    case ZVON_SOUND_FORMAT_BLOCK14:
    case ZVON_SOUND_FORMAT_IMAADPCM:
    case ZVON_SOUND_FORMAT_BLOCK28:
    case ZVON_SOUND_FORMAT_FRAMED:
    case ZVON_SOUND_FORMAT_MPEG: *bits = 0; return ZVON_OK;
    }
    // Reached only by a value that is none of the cases above; bits is then left unwritten.
    return ZVON_ERR_FORMAT;
}

// 32 bits gives the integer format, never the float one. The format pointer is written without a
// check, so it must not be null.
ZVON_RESULT SampleFormat::getIntegerFormatFromBits(int bits, ZVON_SOUND_FORMAT* format)
{
    switch (bits) {
    case 8: *format = ZVON_SOUND_FORMAT_PCM8; return ZVON_OK;
    case 16: *format = ZVON_SOUND_FORMAT_PCM16; return ZVON_OK;
    case 24: *format = ZVON_SOUND_FORMAT_PCM24; return ZVON_OK;
    case 32: *format = ZVON_SOUND_FORMAT_PCM32; return ZVON_OK;
    default: return ZVON_ERR_FORMAT;
    }
}

ZVON_RESULT SampleFormat::getSamplesFromBytes(unsigned int bytes, unsigned int* frames, int channels,
                                              ZVON_SOUND_FORMAT format)
{
    if (!frames) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Guards the divisions by the channel count below.
    if (channels <= 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int bits = 0;
    if (ZVON_RESULT r = getBitsFromFormat(format, &bits); r != ZVON_OK) {
        return r;
    }
    // 1000 bytes of 16-bit stereo give 8000 / 16 / 2 = 250 frames. The product is formed in 64
    // bits, since eight times the byte count can pass 32.
    if (bits > 0) {
        *frames = static_cast<unsigned int>(uint64_t(bytes) * 8 / unsigned(bits) / unsigned(channels));
        return ZVON_OK;
    }
    BlockShape shape = blockShape(format);
    // 72 bytes of IMAADPCM in stereo give 72 * 64 / 36 / 2 = 64 frames. Frames can outnumber bytes
    // here, hence the clamp.
    if (shape.nBytes) {
        *frames = saturate(uint64_t(bytes) * shape.nFrames / shape.nBytes / unsigned(channels));
    } else if (format == ZVON_SOUND_FORMAT_NONE) {
        *frames = 0;
    } else {
        *frames = bytes;  // frame-compressed: the count passes through
    }
    return ZVON_OK;
}

ZVON_RESULT SampleFormat::getBytesFromSamples(unsigned int frames, unsigned int* bytes, int channels,
                                              ZVON_SOUND_FORMAT format)
{
    if (!bytes) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int bits = 0;
    if (ZVON_RESULT r = getBitsFromFormat(format, &bits); r != ZVON_OK) {
        return r;
    }
    // Unlike the opposite conversion, no channels is not an error: PCM and block formats then need
    // 0 bytes.
    uint64_t ch = channels > 0 ? unsigned(channels) : 0;
    if (bits > 0) {
        *bytes = saturate(uint64_t(frames) * unsigned(bits) / 8 * ch);
        return ZVON_OK;
    }
    BlockShape shape = blockShape(format);
    if (shape.nBytes) {
        // Rounds up, as a partly filled block still takes its full size: 65 IMAADPCM frames need 2
        // blocks, 72 bytes for each channel. The sum is made in 64 bits so that a count near the
        // 32-bit limit cannot wrap.
        uint64_t blocks = (uint64_t(frames) + shape.nFrames - 1) / shape.nFrames;
        *bytes = saturate(blocks * shape.nBytes * ch);
    } else if (format == ZVON_SOUND_FORMAT_NONE) {
        *bytes = 0;
    } else {
        *bytes = frames;
    }
    return ZVON_OK;
}

} // namespace ZVON
