// PNG decoding through libpng's simplified reader, which expands palettes, grey, low bit
// depths and transparent colours and reduces 16-bit samples, and reports damage as an error
// rather than jumping over our frames.
#include "GLPngDecoder.h"

#include <png.h>

#include <cstring>
#include <utility>

namespace {
const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
}

GLPngDecoder::Probe GLPngDecoder::probe(const uint8_t* pData, size_t nSize)
{
    const size_t nCompared = nSize < sizeof kSignature ? nSize : sizeof kSignature;
    if (nCompared > 0 && std::memcmp(pData, kSignature, nCompared) != 0)
        return Probe::Foreign;
    return nCompared < sizeof kSignature ? Probe::NeedMore : Probe::Recognised;
}

bool GLPngDecoder::decode(const uint8_t* pData, size_t nSize, GLDecodedPicture& picture, std::string* pError)
{
    auto fail = [pError](const std::string& reason) {
        if (pError)
            *pError = reason;
        return false;
    };
    if (!pData || probe(pData, nSize) != Probe::Recognised)
        return fail("not a PNG file");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, pData, nSize))
        return fail(std::string("bad PNG header: ") + image.message);
    if (image.width == 0 || image.height == 0 || image.width > GLDecodedPicture::kMaxSide
        || image.height > GLDecodedPicture::kMaxSide) {
        png_image_free(&image);
        return fail("PNG picture size out of range");
    }
    // Decoded aside and handed over whole: a damaged file leaves the caller's picture as it was.
    GLDecodedPicture decoded;
    decoded.m_nWidth = static_cast<int>(image.width);
    decoded.m_nHeight = static_cast<int>(image.height);
    decoded.m_bHasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    decoded.m_bHasColour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    // Samples as stored: no gamma conversion, 16-bit samples scaled to 8 bits.
    image.format = PNG_FORMAT_RGBA;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    decoded.m_pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, decoded.m_pixels.data(), 0, nullptr)) {
        const std::string reason = std::string("damaged PNG data: ") + image.message;
        png_image_free(&image);
        return fail(reason);
    }
    png_image_free(&image);
    picture = std::move(decoded);
    return true;
}
