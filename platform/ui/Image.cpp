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
#include <memory>
#include <new>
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

// Whether a picture is no longer wanted (its page was left): both decoders look between rows.
bool noLongerWanted(const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

std::atomic<int64_t> s_nRowsDecoded{0};

// A PNG read by the library's progressive reader, row by row, as the work of a picture is its
// rows: the pixel data is inflated only as far as the last row (what follows it in the data is
// skipped uninflated, its checksums still checked: 4 MB after the rows of a megapixel inflated to
// 4.2 GB, 12 s, when the data was inflated to its end); every chunk but those that make the pixels
// (header, palette, transparency, data, end) is skipped uninflated, as a picture shows no text nor
// colour profile (990 compressed texts of 8 MB each in a file of 8 MB took 43 s); and a picture no
// longer wanted is given up between rows.
struct PngReading {
    const std::atomic<bool>* stop = nullptr;  // borrowed; null when the picture is always wanted
    int width = 0;                            // pixels
    int height = 0;
    int lastPass = 0;                         // the pass, and the row of the picture in it, whose
    int lastRow = 0;                          // arrival completes the picture
    std::unique_ptr<uint8_t[]> pixels;        // straight RGBA, rows top to bottom
    bool bRows = false;                       // the last row came
    bool bEnd = false;                        // the end chunk came
};

// Errors leave through the jump set in fromPng, unprinted; warnings (data past the last row, a
// damaged ancillary chunk skipped) are the library's to pass over.
void pngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngQuiet(png_structp, png_const_charp)
{
}

// Once the header is read: every picture becomes 8-bit straight RGBA (a palette and its
// transparency expanded, 16 bits rounded to 8, grey made RGB, opaque alpha added); no gamma or
// colour profile is applied, as the pixels are shown as stored.
void pngHeader(png_structp png, png_infop info)
{
    auto* reading = static_cast<PngReading*>(png_get_progressive_ptr(png));
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (!sizeAllowed(w, h))
        png_error(png, "too large");
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
        png_error(png, "not RGBA");
    reading->width = static_cast<int>(w);
    reading->height = static_cast<int>(h);
    // The last pass that holds pixels of this picture (a small one leaves the last passes empty).
    int last = 0;
    for (int pass = 1; pass < passes; ++pass)
        if (PNG_PASS_ROWS(h, pass) > 0 && PNG_PASS_COLS(w, pass) > 0)
            last = pass;
    reading->lastPass = last;
    reading->lastRow = static_cast<int>(PNG_ROW_FROM_PASS_ROW(PNG_PASS_ROWS(h, last) - 1, last));
    // Not cleared first: every byte is written by the time the last row comes (clearing 64 MB
    // took as long as reading).
    reading->pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(w) * h * 4]);
    if (reading->pixels == nullptr)
        png_error(png, "out of memory");
}

void pngRow(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    auto* reading = static_cast<PngReading*>(png_get_progressive_ptr(png));
    if (noLongerWanted(reading->stop))
        png_error(png, "no longer wanted");
    // Called for every row of every pass of an interlaced picture; rows a pass leaves as they were
    // come without pixels.
    if (row == nullptr || number >= static_cast<png_uint_32>(reading->height))
        return;
    png_progressive_combine_row(png, reading->pixels.get() + static_cast<size_t>(number) * reading->width * 4, row);
    s_nRowsDecoded.fetch_add(1, std::memory_order_relaxed);
    if (pass == reading->lastPass && number == static_cast<png_uint_32>(reading->lastRow))
        reading->bRows = true;
}

void pngEnd(png_structp png, png_infop)
{
    auto* reading = static_cast<PngReading*>(png_get_progressive_ptr(png));
    reading->bEnd = true;
    // Whatever follows the end chunk is not the picture's.
    png_process_data_pause(png, 0);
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
    if (scans > Image::MAX_JPEG_SCANS || noLongerWanted(progress->stop))
        std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
    s_nRowsDecoded.fetch_add(1, std::memory_order_relaxed);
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

Ref<Image> Image::fromPng(std::string_view bytes, int64_t maxPixels, const std::atomic<bool>* stop)
{
    PngReading reading;
    reading.stop = stop;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (png == nullptr)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    // Every chunk that does not make the pixels is skipped as one the library does not know.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_progressive_read_fn(png, &reading, pngHeader, pngRow, pngEnd);
    // The reader takes the bytes as they are (it copies what it keeps).
    png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(bytes.data())), bytes.size());
    png_destroy_read_struct(&png, &info, nullptr);
    // A picture whose rows or chunks ended early is refused.
    if (!reading.bRows || !reading.bEnd)
        return nullptr;
    const int w = reading.width;
    const int h = reading.height;
    const int factor = reduction(w, h, maxPixels);
    if (factor == 1)
        return fromRgba(w, h, reading.pixels.get());
    int outW = 0;
    int outH = 0;
    std::vector<uint8_t> smaller = reduced(reading.pixels.get(), w, h, factor, outW, outH);
    reading.pixels.reset();  // the whole goes before the smaller is stored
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
    // A picture of four inks comes out as its inks, made RGB below (the library converts them to
    // nothing else).
    const bool bInks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = bInks ? JCS_CMYK : JCS_EXT_RGBA;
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
    // Inks are stored as they are, or as 255 less them where the file is marked as Adobe's (as
    // the files of every program that writes four inks are).
    const bool bInverted = info.saw_Adobe_marker != 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!bComplete)
        return nullptr;
    if (bInks)
        for (size_t at = 0; at < rgba.size(); at += 4) {
            uint8_t* p = &rgba[at];
            const uint32_t white = bInverted ? p[3] : 255u - p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<uint8_t>(((bInverted ? p[i] : 255u - p[i]) * white + 127) / 255);
            p[3] = 255;
        }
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
    if (noLongerWanted(stop))
        return nullptr;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), s_png, 8) == 0)
        return fromPng(bytes, maxPixels, stop);
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
        return fromJpeg(bytes, maxPixels, stop);
    return nullptr;
}

int64_t Image::rowsDecoded()
{
    return s_nRowsDecoded.load(std::memory_order_relaxed);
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
