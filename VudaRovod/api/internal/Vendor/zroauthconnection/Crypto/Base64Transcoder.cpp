// Base64 encoder with fixed 72-character lines.
#include "Base64Transcoder.h"

#include <cstdint>

namespace {

// Encodes bytes as Base64 text in a single pass into a buffer the caller owns. The encoder first
// asks the size function for the exact length and gives up before writing if the buffer is
// smaller, so the later writes need no bounds checks. Groups of three bytes become four
// characters, and a tail of one or two bytes is filled up with '='.
const char kBase64EncodeTable[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 72;            // characters per line
constexpr size_t kLineStride = kLineLength + 2; // a full line with its CR LF, in bytes

} // namespace

size_t EstimateBas64EncodedDataSize(size_t inputLength)
{
    const size_t characters = (inputLength + 2) / 3 * 4;
    // Only full lines carry a CR LF: 54 input bytes give 72 characters and 74 output bytes, 55
    // give 76 characters and 74 + 4 = 78.
    return characters / kLineLength * kLineStride + characters % kLineLength;
}

bool Base64EncodeData(const void* input, size_t inputLength, char* output, size_t* outputLength)
{
    const size_t size = EstimateBas64EncodedDataSize(inputLength);
    if (*outputLength < size)
        return false;
    *outputLength = size;

    const auto* in = static_cast<const uint8_t*>(input);
    size_t written = 0;
    auto breakLine = [&] {
        // 72 is a multiple of 4, so a check after each group meets the line end exactly; the
        // modulus 74 accounts for breaks already written.
        if (written % kLineStride == kLineLength) {
            output[written++] = '\r';
            output[written++] = '\n';
        }
    };

    size_t i = 0;
    for (; i + 3 <= inputLength; i += 3) {
        const uint32_t b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        output[written++] = kBase64EncodeTable[b0 >> 2];
        output[written++] = kBase64EncodeTable[((b0 & 3) << 4) | (b1 >> 4)];
        output[written++] = kBase64EncodeTable[((b1 & 15) << 2) | (b2 >> 6)];
        output[written++] = kBase64EncodeTable[b2 & 63];
        breakLine();
    }
    const size_t rest = inputLength - i;
    if (rest == 1) {
        const uint32_t b0 = in[i];
        output[written++] = kBase64EncodeTable[b0 >> 2];
        output[written++] = kBase64EncodeTable[(b0 & 3) << 4];
        output[written++] = '=';
        output[written++] = '=';
        breakLine();
    } else if (rest == 2) {
        const uint32_t b0 = in[i], b1 = in[i + 1];
        output[written++] = kBase64EncodeTable[b0 >> 2];
        output[written++] = kBase64EncodeTable[((b0 & 3) << 4) | (b1 >> 4)];
        output[written++] = kBase64EncodeTable[(b1 & 15) << 2];
        output[written++] = '=';
        breakLine();
    }
    return true;
}
