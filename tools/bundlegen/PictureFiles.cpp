// PNG through libpng's simplified interface; PVR written and read field by field.
#include "PictureFiles.h"

#include "files/WholeFile.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// Turns a canvas into a PNG or a 16-bit PVR file and reads either kind back. Both writers build
// the whole file in memory before it goes to disk. The PVR writer and reader share one header
// layout, put32 and get32 being each other's reverse with the low byte first, so a change to one
// side needs the same change on the other. The reader fills a picture of its own and moves it to
// the caller's canvas at the end, so a failed read leaves that canvas alone.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Needs four readable bytes at p. The casts come before the shifts because a byte of 128 or more
// shifted by 24 would not fit a signed int.
uint32_t get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

bool endsWith(const std::string& s, const char* pSuffix)
{
    const std::string suffix(pSuffix);
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

constexpr uint32_t kPvrTag = 0x21525650;    // "PVR!"
constexpr uint32_t kPvrFlags = 0x8000 | 0x11; // has alpha; 16-bit RGBA 5551
// Pictures read are at most 4096 pixels a side (a picture stands for a texture); their files at
// most such a picture's pixels stored uncompressed, with room for a file's own structure.
constexpr int kMaxSide = 4096;
constexpr size_t kMaxPictureFileSize = size_t{kMaxSide} * kMaxSide * 4 + (1u << 20);

} // namespace

int PictureFiles::powerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

bool PictureFiles::writePng(const Canvas& canvas, const std::string& path)
{
    // Made in memory and written whole: libpng's file writer removes the file when a write fails,
    // losing the picture it replaced.
    png_image image{};
    // libpng refuses an image whose version is not set, and expects the remaining fields to start
    // as zero.
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes;
    png_alloc_size_t nSize = 0;
    // With no buffer this call only works out the size needed; the second call, into a buffer of
    // that size, writes the bytes.
    bool bMade = png_image_write_to_memory(&image, nullptr, &nSize, 0, canvas.pixels().data(), canvas.width() * 4,
                                           nullptr) != 0;
    if (bMade) {
        bytes.resize(nSize);
        bMade = png_image_write_to_memory(&image, bytes.data(), &nSize, 0, canvas.pixels().data(), canvas.width() * 4,
                                          nullptr) != 0;
    }
    if (!bMade) {
        std::fprintf(stderr, "bundlegen: cannot write %s: %s\n", path.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    std::string error;
    if (!platform::WholeFile::write(path, bytes.data(), nSize, &error)) {
        std::fprintf(stderr, "bundlegen: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool PictureFiles::writePvr(const Canvas& canvas, const std::string& path)
{
    const int nTexWidth = powerOfTwo(canvas.width());
    const int nTexHeight = powerOfTwo(canvas.height());
    // Counts the padded sides: a 100 x 60 picture is stored as 128 x 64 texels, 16384 bytes after
    // the 52 of the header.
    const uint32_t nDataSize = static_cast<uint32_t>(nTexWidth) * static_cast<uint32_t>(nTexHeight) * 2;
    std::vector<uint8_t> out;
    out.reserve(52 + nDataSize);
    // Holds the picture's real sides, not the padded ones. read() finds its fields by byte offset
    // (4, 8, 24, 28, 44), so the order here is fixed.
    const uint32_t header[13] = {52, static_cast<uint32_t>(canvas.height()), static_cast<uint32_t>(canvas.width()), 0,
                                 kPvrFlags, nDataSize, 16, 0xF800, 0x07C0, 0x003E, 0x0001, kPvrTag, 1};
    for (uint32_t v : header)
        put32(out, v);
    for (int y = 0; y < nTexHeight; ++y)
        for (int x = 0; x < nTexWidth; ++x) {
            const Rgba c = canvas.get(x, y); // transparent outside the picture
            // Each colour keeps its top five bits and alpha becomes on or off at 128: opaque (200,
            // 64, 48) packs as 25, 8, 6 and 1, which is 0xCA0D.
            const uint16_t v = static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | (c.a >= 128 ? 1 : 0));
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "bundlegen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool PictureFiles::read(const std::string& path, Canvas& canvas)
{
    const bool bPng = endsWith(path, ".png");
    if (!bPng && !endsWith(path, ".pvr"))
        return false;
    std::string file;
    if (!platform::WholeFile::readRegular(path, file, nullptr, kMaxPictureFileSize))
        return false;
    if (bPng) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
            return false;
        // Set after the header has been read, which fills in the file's own format; this asks
        // libpng to convert to the canvas's RGBA.
        image.format = PNG_FORMAT_RGBA;
        if (image.width == 0 || image.height == 0 || image.width > png_uint_32{kMaxSide} || image.height > png_uint_32{kMaxSide}) {
            // Leaving between the begin and finish calls means libpng's read state has to be
            // released here.
            png_image_free(&image);
            return false;
        }
        Canvas picture(static_cast<int>(image.width), static_cast<int>(image.height));
        if (png_image_finish_read(&image, nullptr, picture.pixels().data(), 0, nullptr) == 0)
            return false;
        canvas = std::move(picture);
        return true;
    }
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    if (bytes.size() < 52 || get32(&bytes[44]) != kPvrTag || get32(&bytes[24]) != 16 || get32(&bytes[28]) != 0xF800)
        return false;
    const int nHeight = static_cast<int>(get32(&bytes[4])), nWidth = static_cast<int>(get32(&bytes[8]));
    const int nTexWidth = powerOfTwo(nWidth);
    const size_t nOffset = get32(&bytes[0]);
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide
        || bytes.size() < nOffset + static_cast<size_t>(nTexWidth) * powerOfTwo(nHeight) * 2)
        return false;
    Canvas picture(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            // Rows are nTexWidth texels apart, not nWidth: in a picture 100 wide, pixel (3, 2)
            // lies (2 * 128 + 3) * 2 = 518 bytes into the texels.
            const uint8_t* p = &bytes[nOffset + (static_cast<size_t>(y) * nTexWidth + x) * 2];
            const int v = p[0] | p[1] << 8;
            // Repeats the top bits in the low ones so that 31 becomes 255 and 0 stays 0; 25
            // becomes 206, so a written 200 does not come back exactly.
            const auto five = [](int n) { return static_cast<uint8_t>(n << 3 | n >> 2); };
            picture.set(x, y, Rgba{five(v >> 11 & 31), five(v >> 6 & 31), five(v >> 1 & 31), static_cast<uint8_t>(v & 1 ? 255 : 0)});
        }
    canvas = std::move(picture);
    return true;
}
