// Picture files for the image tests, made at test time from fixed seeds: a PNG writer of our own
// (every colour type and bit depth, interlaced or not, its pixel data packed by zlib in any way),
// the decoding thread's processor time, and the decodes of FFmpeg and ImageMagick that judge ours.
#pragma once

#include "ui/Image.h"

#include "../../support/CommandOutput.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

extern "C" {
#include <jpeglib.h>
}

namespace platform::ui {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
    return bytes;
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A path in a folder of this process's own under the test's temporary folder (which goes when the
// process ends).
inline std::string tempPath(const std::string& name)
{
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("ravelmoor-ui-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

inline void appendChunk(std::string& out, const char* type, std::string_view data)
{
    const uint32_t n = static_cast<uint32_t>(data.size());
    const char length[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                            static_cast<char>(n)};
    out.append(length, 4);
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    const char c[4] = {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
                       static_cast<char>(crc)};
    out.append(c, 4);
}

// The bytes as a zlib stream at that level (0: stored as they are), with that strategy (Z_FIXED:
// the fixed codes only, as simple encoders write) and window (8..15 bits).
inline std::string zlibPacked(const std::string& bytes, int level, int strategy = Z_DEFAULT_STRATEGY, int windowBits = 15)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    std::string packed(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// The bytes as a zlib stream of one block in the fixed codes, every byte a literal, as the simplest
// encoders write (zlib itself stores a block that would come out larger): each byte of noise
// takes 8 or 9 bits there, about 6% more than the bytes stored as they are.
inline std::string fixedCodesPacked(const std::string& bytes)
{
    std::string packed("\x78\x01", 2);
    uint32_t bits = 0;  // waiting to be written, the first in the lowest bit
    int count = 0;
    const auto put = [&](uint32_t value, int n) {
        bits |= value << count;
        count += n;
        for (; count >= 8; count -= 8, bits >>= 8)
            packed += static_cast<char>(bits & 0xFF);
    };
    // A code goes out from its highest bit.
    const auto code = [&](uint32_t value, int n) {
        uint32_t reversed = 0;
        for (int i = 0; i < n; ++i)
            reversed |= ((value >> i) & 1) << (n - 1 - i);
        put(reversed, n);
    };
    put(1, 1);  // the last block
    put(1, 2);  // of fixed codes
    for (const char c : bytes) {
        const uint32_t v = static_cast<unsigned char>(c);
        if (v < 144)
            code(0x30 + v, 8);
        else
            code(0x190 + v - 144, 9);
    }
    code(0, 7);  // the block's end
    if (count > 0)
        put(0, 8 - count);
    const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                                static_cast<uInt>(bytes.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        packed += static_cast<char>(adler >> shift);
    return packed;
}

// Processor time this thread has spent, in microseconds.
inline int64_t threadMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

// The processor time of the least of three decodes of the bytes, and whether they gave an image.
inline std::pair<int64_t, bool> decodeMicros(const std::string& bytes, int64_t maxPixels)
{
    int64_t least = INT64_MAX;
    bool bImage = false;
    for (int i = 0; i < 3; ++i) {
        const int64_t start = threadMicros();
        bImage = Image::fromBytes(bytes, maxPixels) != nullptr;
        least = std::min(least, threadMicros() - start);
    }
    return {least, bImage};
}

// What a PNG holds, as its header says it.
struct PngLayout {
    int width = 1;
    int height = 1;
    int depth = 8;         // bits a sample: 1, 2, 4, 8 or 16
    int colourType = 6;    // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;

    int samples() const { return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1; }
    size_t rowBytes(int pixels) const { return (static_cast<size_t>(pixels) * samples() * depth + 7) / 8; }
    std::string header() const
    {
        const auto be = [](uint32_t v) {
            return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
        };
        return be(static_cast<uint32_t>(width)) + be(static_cast<uint32_t>(height)) +
               std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0, static_cast<char>(interlaced ? 1 : 0)};
    }
};

// How a picture's rows are made: bytes of noise behind filters of every kind, one colour, or
// unfiltered bytes of 0 and 255 only (so that a transparent colour occurs).
enum class PngContent { Noise, Flat, TwoValues };

// The rows as the pixel data holds them before packing: each pass's (one pass when not
// interlaced), each row a filter byte and its bytes. Any bytes behind any filters are pixels.
inline std::string pngRows(const PngLayout& layout, PngContent content, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string rows;
    rows.reserve((layout.rowBytes(layout.width) + 1) * static_cast<size_t>(layout.height) * (layout.interlaced ? 2 : 1));
    for (int pass = 0; pass < (layout.interlaced ? 7 : 1); ++pass) {
        const int w = layout.interlaced ? static_cast<int>(PNG_PASS_COLS(layout.width, pass)) : layout.width;
        const int h = layout.interlaced ? static_cast<int>(PNG_PASS_ROWS(layout.height, pass)) : layout.height;
        if (w == 0 || h == 0)
            continue;
        const size_t n = layout.rowBytes(w);
        for (int y = 0; y < h; ++y) {
            switch (content) {
            case PngContent::Noise:
                rows += static_cast<char>(random() % 5);
                for (size_t i = 0; i < n; i += 4) {
                    const uint32_t bits = random();
                    for (size_t k = i; k < std::min(n, i + 4); ++k)
                        rows += static_cast<char>(bits >> (8 * (k - i)));
                }
                break;
            case PngContent::Flat:
                rows += '\0';
                rows.append(n, '\x5a');
                break;
            case PngContent::TwoValues:
                rows += '\0';
                for (size_t i = 0; i < n; ++i)
                    rows += (random() & 1) != 0 ? '\xff' : '\0';
                break;
            }
        }
    }
    return rows;
}

// A whole PNG: the header, then `before` (chunks such as PLTE and tRNS), the pixel data in IDAT
// chunks of at most idatSize bytes (0: one chunk), `after`, and the end.
inline std::string pngFile(const PngLayout& layout, std::string_view pixelData, const std::string& before = {},
                           size_t idatSize = 0, const std::string& after = {})
{
    const size_t step = idatSize == 0 ? std::max<size_t>(1, pixelData.size()) : idatSize;
    std::string bytes;
    bytes.reserve(64 + before.size() + pixelData.size() + (pixelData.size() / step + 1) * 12 + after.size());
    bytes.assign("\x89PNG\r\n\x1a\n", 8);
    appendChunk(bytes, "IHDR", layout.header());
    bytes += before;
    size_t at = 0;
    do {
        appendChunk(bytes, "IDAT", pixelData.substr(at, step));
        at += step;
    } while (at < pixelData.size());
    bytes += after;
    appendChunk(bytes, "IEND", "");
    return bytes;
}

// A PLTE chunk of every index the depth allows, in colours from the seed.
inline std::string paletteChunk(int depth, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string colours;
    for (int i = 0; i < (1 << depth) * 3; ++i)
        colours += static_cast<char>(random());
    std::string chunk;
    appendChunk(chunk, "PLTE", colours);
    return chunk;
}

// The IHDR's bit depth of PNG bytes (0 when they are too short to have one).
inline int pngDepth(const std::string& png)
{
    return png.size() > 24 ? static_cast<unsigned char>(png[24]) : 0;
}

// FFmpeg's decodes of the picture files as straight 8-bit RGBA, rows top to bottom, in as few runs
// of it as may be (a run takes it half a second to start; each holds 64 files open at most); an
// empty one for each file of a run that decodes none. A 16-bit picture (bSixteen) is read at 16
// bits and each sample rounded to 8 (v * 255 / 65535): FFmpeg's own conversion to 8 bits dithers.
inline std::vector<std::string> ffmpegRgbaOfEach(const std::vector<std::pair<std::string, bool>>& files)
{
    constexpr size_t kFilesARun = 64;
    for (size_t first = 0; first < files.size(); first += kFilesARun) {
        const size_t end = std::min(files.size(), first + kFilesARun);
        std::string command = "ffmpeg -nostdin -v error -y";
        for (size_t i = first; i < end; ++i)
            command += " -threads 1 -i '" + files[i].first + "'";
        for (size_t i = first; i < end; ++i)
            command += " -map " + std::to_string(i - first) + ":v -frames:v 1 -threads 1 -f rawvideo -pix_fmt " +
                       (files[i].second ? "rgba64le" : "rgba") + " '" + files[i].first + ".rgba'";
        capture(command + " 2>/dev/null");
    }
    std::vector<std::string> decoded;
    for (const auto& [path, bSixteen] : files) {
        std::string raw = readFile(path + ".rgba");
        std::filesystem::remove(path + ".rgba");
        if (!bSixteen) {
            decoded.push_back(std::move(raw));
            continue;
        }
        std::string rgba(raw.size() / 2, '\0');
        for (size_t i = 0; i < rgba.size(); ++i) {
            const uint32_t v = static_cast<unsigned char>(raw[2 * i]) | static_cast<unsigned char>(raw[2 * i + 1]) << 8;
            rgba[i] = static_cast<char>((v * 255 + 32767) / 65535);
        }
        decoded.push_back(rgba);
    }
    return decoded;
}

inline std::string ffmpegRgba(const std::string& path, bool bSixteen)
{
    return ffmpegRgbaOfEach({{path, bSixteen}}).front();
}

// ImageMagick's decode of the picture file as straight 8-bit RGBA.
inline std::string imageMagickRgba(const std::string& path)
{
    return capture("convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
}

// Where the image differs from the straight RGBA of a decoder that judges it, comparing what is
// drawn: the image's premultiplied pixels (Cairo's) against the judge's premultiplied the same
// way, each colour c * a / 255 rounded. Empty when they are the same; else the size or the first
// pixel that differs, and how many do.
inline std::string differenceFrom(const Image& image, const std::string& rgba)
{
    const int w = image.width();
    const int h = image.height();
    if (rgba.size() != static_cast<size_t>(w) * h * 4)
        return "the judge gave " + std::to_string(rgba.size()) + " bytes for " + std::to_string(w) + " x " +
               std::to_string(h) + " pixels";
    cairo_surface_t* surface = image.surface();
    cairo_surface_flush(surface);
    const uint8_t* pData = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::ostringstream first;
    int64_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t ours = reinterpret_cast<const uint32_t*>(pData + static_cast<size_t>(y) * stride)[x];
            const auto* p = reinterpret_cast<const unsigned char*>(rgba.data()) + (static_cast<size_t>(y) * w + x) * 4;
            const uint32_t a = p[3];
            const uint32_t judged = a << 24 | (p[0] * a + 127) / 255 << 16 | (p[1] * a + 127) / 255 << 8 | (p[2] * a + 127) / 255;
            if (ours != judged && differing++ == 0)
                first << std::hex << "at " << std::dec << x << "," << y << std::hex << " ours 0x" << ours << ", judged 0x"
                      << judged << " (straight " << std::dec << +p[0] << " " << +p[1] << " " << +p[2] << " " << +p[3] << ")";
        }
    if (differing == 0)
        return {};
    return first.str() + "; " + std::to_string(differing) + " pixels differ";
}

// Whether the two images are of one size and hold the same pixels.
inline bool samePixels(const Image& a, const Image& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    for (int y = 0; y < a.height(); ++y) {
        const uint8_t* p = cairo_image_surface_get_data(a.surface()) + static_cast<size_t>(y) * cairo_image_surface_get_stride(a.surface());
        const uint8_t* q = cairo_image_surface_get_data(b.surface()) + static_cast<size_t>(y) * cairo_image_surface_get_stride(b.surface());
        if (std::memcmp(p, q, static_cast<size_t>(a.width()) * 4) != 0)
            return false;
    }
    return true;
}

// The largest difference of any colour sample, and the mean one, of the image's straight pixels
// from the judge's straight RGBA (for JPEG, whose decoders may round apart); -1 on a size mismatch.
inline std::pair<int, double> sampleDifference(const Image& image, const std::string& rgba)
{
    const int w = image.width();
    const int h = image.height();
    if (rgba.size() != static_cast<size_t>(w) * h * 4)
        return {-1, -1};
    int worst = 0;
    int64_t sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t p[4];
            image.pixel(x, y, p);
            for (int i = 0; i < 4; ++i) {
                const int d = std::abs(p[i] - static_cast<unsigned char>(rgba[(static_cast<size_t>(y) * w + x) * 4 + static_cast<size_t>(i)]));
                worst = std::max(worst, d);
                sum += d;
            }
        }
    return {worst, static_cast<double>(sum) / (static_cast<double>(w) * h * 4)};
}

// A JPEG of the straight RGB picture through the library: at that quality, with the chroma at
// half size both ways or not, and progressive in `scans` scans when more than 0 (the DC of every
// component, then each component's AC coefficients in bands, as evenly as the count allows; at
// least 4, at most 190), or by the library's own script when -1.
inline std::string libraryJpeg(const std::string& rgb, int w, int h, int quality, bool bHalfChroma, int scans)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* pBuffer = nullptr;
    unsigned long nSize = 0;
    jpeg_mem_dest(&info, &pBuffer, &nSize);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (!bHalfChroma)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    std::vector<jpeg_scan_info> script;
    if (scans < 0)
        jpeg_simple_progression(&info);
    if (scans > 0) {
        script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
        for (int c = 0; c < 3; ++c) {
            const int bands = (scans - 1) / 3 + (c < (scans - 1) % 3 ? 1 : 0);
            for (int b = 0; b < bands; ++b)
                script.push_back({1, {c, 0, 0, 0}, 1 + 63 * b / bands, 63 * (b + 1) / bands, 0, 0});
        }
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = reinterpret_cast<JSAMPROW>(const_cast<char*>(rgb.data()) + static_cast<size_t>(info.next_scanline) * w * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const std::string bytes(reinterpret_cast<const char*>(pBuffer), nSize);
    std::free(pBuffer);
    return bytes;
}

} // namespace platform::ui
