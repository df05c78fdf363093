// Picture decoding from bytes: PNG and JPEG pictures edited and cut by the fuzzer's input must
// decode or give no image, never crash. The input's first byte picks the seed picture; the rest
// are (position, value) edits, and its last byte where to cut.
#include "ui/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A small PNG (2 x 2 red RGBA, one IDAT) written out literally, and a JPEG our encoder makes.
const std::string& pngSeed()
{
    static const std::string s_png = [] {
        static const unsigned char bytes[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D,
            0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
            0x1F, 0x84, 0x19, 0x60, 0x0C, 0x00, 0x47, 0xCA, 0x07, 0xF9, 0x67, 0x59, 0x6E, 0xB7, 0x00, 0x00,
            0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }();
    return s_png;
}

const std::string& jpegSeed()
{
    static const std::string s_jpeg = [] {
        std::vector<uint8_t> rgba(16 * 16 * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<uint8_t>(i * 37);
        const auto image = platform::ui::Image::fromRgba(16, 16, rgba.data());
        const std::vector<uint8_t> bytes = image->jpegData(0.7);
        return std::string(bytes.begin(), bytes.end());
    }();
    return s_jpeg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string bytes;
    switch (data[0] % 3) {
    case 0:
        bytes = pngSeed();
        break;
    case 1:
        bytes = jpegSeed();
        break;
    default:
        bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);  // raw input
        platform::ui::Image::fromBytes(bytes);
        return 0;
    }
    for (size_t i = 1; i + 1 < size; i += 2)
        bytes[(data[i] * 7u + i) % bytes.size()] = static_cast<char>(data[i + 1]);
    if (size % 2 == 0 && !bytes.empty())
        bytes.resize(data[size - 1] * bytes.size() / 256);
    platform::ui::Image::fromBytes(bytes);
    return 0;
}
