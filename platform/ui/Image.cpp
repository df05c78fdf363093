// Pictures for views: PNG through libpng, JPEG through libjpeg, kept as Cairo image surfaces.
#include "ui/Image.h"

#include "device/DeviceInfo.h"
#include "files/WholeFile.h"
#include "objects/ClassDefinition.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>

extern "C" {
#include <jpeglib.h>
}

namespace platform::ui {

const ClassInfo& Image::staticClass()
{
    return platform::defineClassOnce<Image, Object>("Image");
}

Image::~Image()
{
    if (m_pSurface != nullptr)
        cairo_surface_destroy(m_pSurface);
}

namespace {

bool sizeAllowed(int64_t w, int64_t h)
{
    return w > 0 && h > 0 && w <= Image::MAX_SIDE && h <= Image::MAX_SIDE && w * h <= Image::MAX_PIXELS;
}

// Stores straight RGBA into a premultiplied ARGB32 surface.
void storeRgba(cairo_surface_t* surface, const uint8_t* pRgba, int w, int h)
{
    cairo_surface_flush(surface);
    uint8_t* pData = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pData + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = pRgba + (static_cast<size_t>(y) * w + x) * 4;
            const uint32_t a = p[3];
            const uint32_t r = (p[0] * a + 127) / 255;
            const uint32_t g = (p[1] * a + 127) / 255;
            const uint32_t b = (p[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
}

// The least whole factor that takes a picture of w x h to at most maxPixels (0: no limit).
int reduction(int64_t w, int64_t h, int64_t maxPixels)
{
    int factor = 1;
    while (maxPixels > 0 && ((w + factor - 1) / factor) * ((h + factor - 1) / factor) > maxPixels)
        ++factor;
    return factor;
}

// Straight RGBA of w x h reduced by the factor in both directions (a block at the right or bottom
// edge may be smaller): each pixel the mean of its block, colours weighted by their alpha.
std::vector<uint8_t> reduced(const uint8_t* pRgba, int w, int h, int factor, int& outW, int& outH)
{
    outW = (w + factor - 1) / factor;
    outH = (h + factor - 1) / factor;
    std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * 4);
    std::vector<uint64_t> sums(static_cast<size_t>(outW) * 4);
    std::vector<uint32_t> counts(static_cast<size_t>(outW));
    for (int oy = 0; oy < outH; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int y = oy * factor; y < std::min(h, (oy + 1) * factor); ++y) {
            const uint8_t* p = pRgba + static_cast<size_t>(y) * w * 4;
            for (int x = 0, ox = 0, left = factor; x < w; ++x, p += 4) {
                const uint64_t a = p[3];
                uint64_t* sum = &sums[static_cast<size_t>(ox) * 4];
                sum[0] += p[0] * a;
                sum[1] += p[1] * a;
                sum[2] += p[2] * a;
                sum[3] += a;
                ++counts[static_cast<size_t>(ox)];
                if (--left == 0) {
                    left = factor;
                    ++ox;
                }
            }
        }
        uint8_t* q = &out[static_cast<size_t>(oy) * outW * 4];
        for (int ox = 0; ox < outW; ++ox, q += 4) {
            const uint64_t* sum = &sums[static_cast<size_t>(ox) * 4];
            const uint64_t n = std::max<uint32_t>(1, counts[static_cast<size_t>(ox)]);
            q[3] = static_cast<uint8_t>((sum[3] + n / 2) / n);
            for (int i = 0; i < 3; ++i)
                q[i] = sum[3] == 0 ? 0 : static_cast<uint8_t>((sum[i] + sum[3] / 2) / sum[3]);
        }
    }
    return out;
}

bool isTextChunk(std::string_view type)
{
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

uint32_t bigEndian32(std::string_view bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The most compressed pixel data a PNG of that header (IHDR's 13 bytes) may need: its rows with
// their filter bytes (and those of each pass, interlaced) stored as they are, with the stored
// blocks' few bytes and some to spare.
uint64_t mostPixelData(std::string_view header)
{
    const uint64_t w = bigEndian32(header, 0);
    const uint64_t h = bigEndian32(header, 4);
    if (w > static_cast<uint64_t>(Image::MAX_SIDE) || h > static_cast<uint64_t>(Image::MAX_SIDE))
        return 0;  // refused as too large: none
    const uint64_t depth = static_cast<unsigned char>(header[8]);
    const unsigned type = static_cast<unsigned char>(header[9]);
    const uint64_t channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    const uint64_t rows = h * ((w * channels * depth + 7) / 8 + 8);
    return rows + rows / 256 + 4096;
}

// The PNG as the library is to read it, in kept when it differs: without its text chunks (a picture
// shows none of them, and the library inflates every compressed one, up to megabytes each: a file
// of 8 MB held 990 of 8 MB each, 43 s to read a picture of one pixel); nullopt when its pixel data
// is larger than its size can need (the library inflates all of it, past the rows it needs: 3 MB
// after a picture of one pixel inflated to 3 GB, 8 s). The chunks are walked by their lengths;
// from one whose length runs past the end, the rest is left as it is, for the library to refuse.
std::optional<std::string_view> readablePng(std::string_view png, std::string& kept)
{
    size_t at = 8;
    bool bText = false;
    uint64_t most = 0;
    uint64_t pixelData = 0;
    while (at + 12 <= png.size()) {
        const uint32_t length = bigEndian32(png, at);
        if (length > png.size() - at - 12)
            break;
        const size_t next = at + 12 + length;
        const std::string_view type = png.substr(at + 4, 4);
        if (type == "IHDR" && length == 13 && most == 0)
            most = mostPixelData(png.substr(at + 8, 13));
        if (type == "IDAT" && (pixelData += length) > most)
            return std::nullopt;
        if (isTextChunk(type)) {
            if (!bText)
                kept.assign(png.substr(0, at));
            bText = true;
        } else if (bText) {
            kept.append(png.substr(at, next - at));
        }
        at = next;
    }
    if (!bText)
        return png;
    kept.append(png.substr(at));
    return std::string_view(kept);
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Looked at by the library as it goes (each row of blocks it reads or writes): a file of more
// scans than a picture needs, or a picture no longer wanted, is given up there.
struct JpegProgress {
    jpeg_progress_mgr manager;
    const std::atomic<bool>* stop;  // borrowed; null when the picture is always wanted
};

void jpegProgress(j_common_ptr info)
{
    const auto* progress = reinterpret_cast<const JpegProgress*>(info->progress);
    const int scans = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    if (scans > Image::MAX_JPEG_SCANS || (progress->stop != nullptr && progress->stop->load(std::memory_order_relaxed)))
        std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings are counted, not printed: a picture whose data ran out is refused by the count.
void jpegQuiet(j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings;
}

} // namespace

Ref<Image> Image::wrap(cairo_surface_t* surface)
{
    auto image = makeRef<Image>();
    image->m_pSurface = surface;
    image->m_nWidth = cairo_image_surface_get_width(surface);
    image->m_nHeight = cairo_image_surface_get_height(surface);
    return image;
}

Ref<Image> Image::fromRgba(int nWidth, int nHeight, const uint8_t* pRgba)
{
    if (!sizeAllowed(nWidth, nHeight) || pRgba == nullptr)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nWidth, nHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    storeRgba(surface, pRgba, nWidth, nHeight);
    return wrap(surface);
}

Ref<Image> Image::fromPng(std::string_view bytes, int64_t maxPixels)
{
    std::string kept;
    const std::optional<std::string_view> readable = readablePng(bytes, kept);
    if (!readable)
        return nullptr;
    bytes = *readable;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return nullptr;
    if (!sizeAllowed(image.width, image.height)) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    // Not cleared first: the reader writes every byte (clearing 64 MB took as long as reading).
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[PNG_IMAGE_SIZE(image)]);
    if (pixels == nullptr || !png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    const int factor = reduction(w, h, maxPixels);
    if (factor == 1)
        return fromRgba(w, h, pixels.get());
    int outW = 0;
    int outH = 0;
    std::vector<uint8_t> smaller = reduced(pixels.get(), w, h, factor, outW, outH);
    pixels.reset();  // the whole goes before the smaller is stored
    return fromRgba(outW, outH, smaller.data());
}

Ref<Image> Image::fromJpeg(std::string_view bytes, int64_t maxPixels, const std::atomic<bool>* stop)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegQuiet;
    JpegProgress progress{};
    progress.manager.progress_monitor = jpegProgress;
    progress.stop = stop;
    // Everything that must be freed after a jump lives outside this frame's locals or is plain data.
    std::vector<uint8_t> rgba;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress.manager;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !sizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_EXT_RGBA;
    // The library decodes at an eighth, a quarter or a half of the size far faster than whole.
    const int factor = reduction(info.image_width, info.image_height, maxPixels);
    for (unsigned denom = 8; denom > 1; denom /= 2)
        if (static_cast<unsigned>(factor) >= denom) {
            info.scale_num = 1;
            info.scale_denom = denom;
            break;
        }
    jpeg_start_decompress(&info);
    const int w = static_cast<int>(info.output_width);
    const int h = static_cast<int>(info.output_height);
    rgba.resize(static_cast<size_t>(w) * h * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba.data() + static_cast<size_t>(info.output_scanline) * w * 4;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    // A cut-off file has its missing rows filled by the library with a warning; a picture
    // whose data ended early is refused.
    const bool bComplete = info.output_scanline == info.output_height && error.manager.num_warnings == 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!bComplete)
        return nullptr;
    const int rest = reduction(w, h, maxPixels);
    if (rest == 1)
        return fromRgba(w, h, rgba.data());
    int outW = 0;
    int outH = 0;
    const std::vector<uint8_t> smaller = reduced(rgba.data(), w, h, rest, outW, outH);
    return fromRgba(outW, outH, smaller.data());
}

Ref<Image> Image::fromBytes(std::string_view bytes)
{
    return fromBytes(bytes, 0);
}

Ref<Image> Image::fromBytes(std::string_view bytes, int64_t maxPixels)
{
    return fromBytes(bytes, maxPixels, nullptr);
}

Ref<Image> Image::fromBytes(std::string_view bytes, int64_t maxPixels, const std::atomic<bool>* stop)
{
    static const unsigned char s_png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (stop != nullptr && stop->load(std::memory_order_relaxed))
        return nullptr;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), s_png, 8) == 0)
        return fromPng(bytes, maxPixels);
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
        return fromJpeg(bytes, maxPixels, stop);
    return nullptr;
}

Ref<Image> Image::fromFile(const std::string& path)
{
    // A regular file only, read without waiting: a pipe among the player's pictures would hold the
    // picker for good, a device would be read without end.
    std::string bytes;
    if (!WholeFile::readRegular(path, bytes, nullptr, 256u << 20) || bytes.empty())
        return nullptr;
    return fromBytes(bytes);
}

Ref<Image> Image::named(const std::string& name)
{
    const DeviceInfo& device = DeviceInfo::current();
    const size_t dot = name.rfind('.');
    std::string path;
    if (dot != std::string::npos && dot > 0)
        path = device.pathForResource(name.substr(0, dot), name.substr(dot + 1));
    if (path.empty())
        path = device.pathForResource(name, "png");
    return path.empty() ? nullptr : fromFile(path);
}

void Image::pixel(int x, int y, uint8_t rgba[4]) const
{
    std::memset(rgba, 0, 4);
    if (m_pSurface == nullptr || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return;
    cairo_surface_flush(m_pSurface);
    const uint8_t* pData = cairo_image_surface_get_data(m_pSurface);
    const int stride = cairo_image_surface_get_stride(m_pSurface);
    const uint32_t v = reinterpret_cast<const uint32_t*>(pData + static_cast<size_t>(y) * stride)[x];
    const uint32_t a = v >> 24;
    rgba[3] = static_cast<uint8_t>(a);
    if (a == 0)
        return;
    for (int i = 0; i < 3; ++i) {
        const uint32_t c = (v >> (16 - 8 * i)) & 0xFF;
        rgba[i] = static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
    }
}

std::vector<uint8_t> Image::jpegData(double quality) const
{
    std::vector<uint8_t> out;
    if (m_pSurface == nullptr)
        return out;
    std::vector<uint8_t> rgb(static_cast<size_t>(m_nWidth) * m_nHeight * 3);
    for (int y = 0; y < m_nHeight; ++y)
        for (int x = 0; x < m_nWidth; ++x) {
            uint8_t p[4];
            pixel(x, y, p);
            std::memcpy(&rgb[(static_cast<size_t>(y) * m_nWidth + x) * 3], p, 3);
        }
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    unsigned char* pBuffer = nullptr;
    unsigned long nSize = 0;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(pBuffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &pBuffer, &nSize);
    info.image_width = static_cast<JDIMENSION>(m_nWidth);
    info.image_height = static_cast<JDIMENSION>(m_nHeight);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    const int nQuality = static_cast<int>(std::clamp(quality, 0.0, 1.0) * 100.0 + 0.5);
    jpeg_set_quality(&info, std::max(1, nQuality), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * m_nWidth * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(pBuffer, pBuffer + nSize);
    jpeg_destroy_compress(&info);
    std::free(pBuffer);
    return out;
}

Ref<Image> Image::stretchable(int leftCapWidth, int topCapHeight) const
{
    if (m_pSurface == nullptr)
        return nullptr;
    auto copy = makeRef<Image>();
    copy->m_pSurface = cairo_surface_reference(m_pSurface);
    copy->m_nWidth = m_nWidth;
    copy->m_nHeight = m_nHeight;
    copy->m_nLeftCap = std::clamp(leftCapWidth, 0, std::max(0, m_nWidth - 1));
    copy->m_nTopCap = std::clamp(topCapHeight, 0, std::max(0, m_nHeight - 1));
    return copy;
}

} // namespace platform::ui
