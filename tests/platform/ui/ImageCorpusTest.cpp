// Every valid picture is shown as an outside decoder shows it: PNGs of every colour type and bit
// depth, with and without a transparent colour, interlaced or not, their pixel data packed every
// way zlib packs it (stored, fixed codes, Huffman only, run lengths, small windows, many small
// chunks) and as literals in the fixed codes (larger than the rows stored), noise and flat colour, 1 x 1 up to the largest a page decodes, from four producers (our
// own writer, ImageMagick, FFmpeg, Cairo), each pixel-identical to FFmpeg's decode; JPEGs baseline
// and progressive from three producers, each pixel-identical to ImageMagick's decode (the same
// library underneath) and within what FFmpeg's own transform and upsampling round apart.
// RAVELMOOR_PICTURES_EXHAUSTIVE=1 makes the writer's corpus every layout at every size and packing.
#include "ui/Image.h"

#include "PictureFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace platform::ui {
namespace {

bool exhaustivePictures()
{
    const char* value = std::getenv("RAVELMOOR_PICTURES_EXHAUSTIVE");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// A picture file of the corpus. FFmpeg leaves the transparent grey of a grey picture of 1, 2 or
// 4 bits opaque; for those the judge's decode has that grey (at 8 bits) made transparent.
struct CorpusPng {
    std::string name;
    std::string bytes;
    int transparentGrey = -1;  // 0..255; -1 when FFmpeg's decode is taken as it is
};

// Decodes each file's bytes whole and compares them with FFmpeg's decodes of the files: a failure
// names the file.
void expectEachAsFfmpeg(const std::vector<CorpusPng>& pictures)
{
    std::vector<std::pair<std::string, bool>> files;
    for (size_t i = 0; i < pictures.size(); ++i) {
        files.emplace_back(tempPath("corpus-" + std::to_string(i) + ".png"), pngDepth(pictures[i].bytes) == 16);
        writeFile(files.back().first, pictures[i].bytes);
    }
    std::vector<std::string> judged = ffmpegRgbaOfEach(files);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const CorpusPng& picture = pictures[i];
        SCOPED_TRACE(picture.name);
        std::filesystem::remove(files[i].first);
        std::string& rgba = judged[i];
        if (rgba.empty()) {
            ADD_FAILURE() << "FFmpeg decodes none of it";
            continue;
        }
        for (size_t at = 0; picture.transparentGrey >= 0 && at + 3 < rgba.size(); at += 4)
            if (static_cast<unsigned char>(rgba[at]) == picture.transparentGrey &&
                static_cast<unsigned char>(rgba[at + 1]) == picture.transparentGrey &&
                static_cast<unsigned char>(rgba[at + 2]) == picture.transparentGrey)
                rgba[at + 3] = '\0';
        const Ref<Image> image = Image::fromBytes(picture.bytes);
        if (!image) {
            ADD_FAILURE() << "not shown (" << picture.bytes.size() << " bytes)";
            continue;
        }
        EXPECT_EQ(differenceFrom(*image, rgba), "");
    }
}

// Straight RGBA noise of w x h from the seed, its alpha in a few steps (so that palettes fit it).
std::string noiseRgba(int w, int h, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string rgba(static_cast<size_t>(w) * h * 4, '\0');
    for (size_t i = 0; i < rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<char>(random());
        rgba[i + 3] = static_cast<char>((random() % 4) * 85);
    }
    return rgba;
}

struct Packing {
    const char* name;
    int level;          // -1: fixedCodesPacked, not zlib
    int strategy;
    int windowBits;
    size_t idatSize;    // 0: one chunk

    std::string packed(const std::string& rows) const
    {
        return level < 0 ? fixedCodesPacked(rows) : zlibPacked(rows, level, strategy, windowBits);
    }
};

const Packing kPackings[] = {
    {"stored", 0, Z_DEFAULT_STRATEGY, 15, 0},
    {"fixed", 6, Z_FIXED, 15, 0},
    {"default", 6, Z_DEFAULT_STRATEGY, 15, 0},
    {"huffman", 9, Z_HUFFMAN_ONLY, 15, 0},
    {"rle", 9, Z_RLE, 15, 0},
    {"window8", 9, Z_DEFAULT_STRATEGY, 9, 0},
    {"chunks", 6, Z_DEFAULT_STRATEGY, 15, 7},
    {"literals", -1, 0, 15, 0},
};

struct ColourLayout {
    int colourType;
    int depth;
};

const ColourLayout kColourLayouts[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                       {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

// The chunks before the pixel data a layout needs or may have: a palette, a transparent colour
// (every other file of a type that may have one), and chunks a picture does not show (gamma,
// chromaticities, a colour profile, texts, a private chunk).
std::string chunksBefore(const PngLayout& layout, bool bTransparent, uint32_t seed)
{
    std::string chunks;
    appendChunk(chunks, "gAMA", std::string("\0\0\xb1\x8f", 4));
    appendChunk(chunks, "tEXt", std::string("Comment\0made at test time", 25));
    if (layout.colourType == 3)
        chunks += paletteChunk(layout.depth, seed);
    if (bTransparent) {
        std::mt19937 random(seed + 1);
        if (layout.colourType == 3) {
            std::string alphas;
            for (int i = 0; i < (1 << layout.depth) / 2 + 1; ++i)
                alphas += static_cast<char>(random());
            appendChunk(chunks, "tRNS", alphas);
        } else if (layout.colourType == 0) {
            // A grey that occurs: all ones at the depth (each sample of two-valued rows).
            const uint32_t grey = (1u << layout.depth) - 1;
            appendChunk(chunks, "tRNS", std::string{static_cast<char>(grey >> 8), static_cast<char>(grey)});
        } else if (layout.colourType == 2) {
            const char v = layout.depth == 16 ? '\0' : '\xff';
            appendChunk(chunks, "tRNS", std::string{0, v, 0, 0, 0, v});
        }
    }
    appendChunk(chunks, "zTXt", std::string("Title\0\0", 7) + zlibPacked("a picture", 9));
    appendChunk(chunks, "prVt", "private");
    return chunks;
}

// Our own writer: every colour type and depth, interlaced and not, in noise with a transparent
// colour or flat, at sizes from one pixel (each pass of an interlaced picture met empty) and
// packed every way in turn; every size and packing for each with the variable set.
TEST(PngCorpus, EveryLayoutAndPackingOfOurWriterIsShownAsFfmpegShowsIt)
{
    const bool bAll = exhaustivePictures();
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 3}, {5, 3}, {9, 9}, {17, 6}, {64, 33}, {127, 129}};
    uint32_t seed = 1;
    size_t index = 0;
    std::vector<CorpusPng> pictures;
    for (const ColourLayout& colours : kColourLayouts)
        for (const bool bInterlaced : {false, true}) {
            // Of each layout that may have a transparent colour, one file has one, interlaced or not in turn.
            const bool bTransparent = (index + index / 2) % 2 == 0 &&
                                      (colours.colourType == 0 || colours.colourType == 2 || colours.colourType == 3);
            for (size_t s = 0; s < std::size(sizes); ++s)
                for (size_t p = 0; p < std::size(kPackings); ++p) {
                    // One size and one packing in turn for each layout, unless all are asked for.
                    if (!bAll && (s != index % std::size(sizes) || p != index % std::size(kPackings)))
                        continue;
                    PngLayout layout;
                    layout.width = sizes[s].first;
                    layout.height = sizes[s].second;
                    layout.colourType = colours.colourType;
                    layout.depth = colours.depth;
                    layout.interlaced = bInterlaced;
                    const PngContent content =
                        bTransparent && colours.colourType != 3 ? PngContent::TwoValues : PngContent::Noise;
                    const Packing& packing = kPackings[p];
                    const std::string data = packing.packed(pngRows(layout, content, ++seed));
                    const std::string name = "own-" + std::to_string(colours.colourType) + "-" + std::to_string(colours.depth) +
                                             (bInterlaced ? "-interlaced-" : "-") + std::to_string(layout.width) + "x" +
                                             std::to_string(layout.height) + "-" + packing.name +
                                             (bTransparent ? "-trns" : "") + ".png";
                    const int grey = bTransparent && colours.colourType == 0 && colours.depth < 8 ? 255 : -1;
                    pictures.push_back({name, pngFile(layout, data, chunksBefore(layout, bTransparent, seed), packing.idatSize), grey});
                }
            ++index;
        }
    expectEachAsFfmpeg(pictures);
}

// The pictures of the sizes that matter on a page: noise of 256 x 256 as literals in the fixed
// codes (each byte of noise takes 8 or 9 bits there: its data is larger than its rows stored as
// they are, 278,000 bytes for 262,400), a
// megapixel of noise and of flat colour, and stripes of a palette at the most a page decodes,
// 8192 x 2048.
TEST(PngCorpus, LargePicturesInEveryPackingAreShownAsFfmpegShowsThem)
{
    struct Case {
        int w;
        int h;
        int colourType;
        int depth;
        PngContent content;
        bool bInterlaced;
        Packing packing;
    };
    const Case cases[] = {
        {256, 256, 6, 8, PngContent::Noise, false, {"literals", -1, 0, 15, 0}},
        {256, 256, 2, 8, PngContent::Noise, true, {"literals", -1, 0, 15, 0}},
        {1024, 1024, 6, 8, PngContent::Noise, false, {"fast", 1, Z_DEFAULT_STRATEGY, 15, 0}},
        {1024, 1024, 6, 16, PngContent::Flat, true, {"best", 9, Z_DEFAULT_STRATEGY, 15, 0}},
        {8192, 2048, 3, 1, PngContent::Flat, false, {"best", 9, Z_DEFAULT_STRATEGY, 15, 0}},
    };
    uint32_t seed = 100;
    std::vector<CorpusPng> pictures;
    for (const Case& c : cases) {
        PngLayout layout;
        layout.width = c.w;
        layout.height = c.h;
        layout.colourType = c.colourType;
        layout.depth = c.depth;
        layout.interlaced = c.bInterlaced;
        const std::string rows = pngRows(layout, c.content, ++seed);
        const std::string data = c.packing.packed(rows);
        pictures.push_back({std::to_string(c.w) + "x" + std::to_string(c.h) + " type " + std::to_string(c.colourType) +
                                (c.bInterlaced ? " interlaced, " : ", ") + c.packing.name + ", " +
                                std::to_string(data.size()) + " bytes of data for " + std::to_string(rows.size()) +
                                " of rows",
                            pngFile(layout, data, c.colourType == 3 ? paletteChunk(c.depth, seed) : std::string())});
    }
    expectEachAsFfmpeg(pictures);
}

// ImageMagick's PNGs of one picture of noise with four levels of alpha: a palette with
// transparency, grey at every depth, RGB and RGBA at 8 and 16 bits, interlaced, unpacked.
TEST(PngCorpus, ImageMagicksPicturesAreShownAsFfmpegShowsThem)
{
    const int w = 61;
    const int h = 37;
    const std::string source = tempPath("magick-source.rgba");
    writeFile(source, noiseRgba(w, h, 7));
    const std::string kinds[] = {
        "-write PNG8:", "-write PNG24:", "-write PNG32:", "-write PNG48:", "-write PNG64:",
        "-colorspace gray -define png:bit-depth=1 -define png:color-type=0 -write PNG:",
        "-colorspace gray -define png:bit-depth=2 -define png:color-type=0 -write PNG:",
        "-colorspace gray -define png:bit-depth=4 -define png:color-type=0 -write PNG:",
        "-colorspace gray -define png:bit-depth=16 -define png:color-type=0 -write PNG:",
        "-colorspace gray -define png:color-type=4 -write PNG:",
        "-colors 16 -write PNG:",
        "-interlace PNG -write PNG32:",
        "-interlace PNG -colors 5 -write PNG:",
        "-quality 0 -write PNG32:",
        "-quality 95 -write PNG64:",
    };
    // One run of ImageMagick writes them all, each from a copy of the source with its own settings.
    std::string command = "convert -respect-parentheses -size " + std::to_string(w) + "x" + std::to_string(h) +
                          " -depth 8 rgba:'" + source + "'";
    for (size_t i = 0; i < std::size(kinds); ++i)
        command += " \\( +clone " + kinds[i] + "'" + tempPath("magick-" + std::to_string(i) + ".png") + "' +delete \\)";
    capture(command + " null: 2>/dev/null");
    std::vector<CorpusPng> pictures;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const std::string bytes = readFile(tempPath("magick-" + std::to_string(i) + ".png"));
        ASSERT_GT(bytes.size(), 26u) << kinds[i];
        pictures.push_back({"magick " + kinds[i] + " (type " + std::to_string(bytes[25]) + ", depth " +
                                std::to_string(pngDepth(bytes)) + ")",
                            bytes});
    }
    expectEachAsFfmpeg(pictures);
}

// FFmpeg's PNGs of the same kind of picture in each pixel format it writes, with each of its
// predictions.
TEST(PngCorpus, FfmpegsPicturesAreShownAsFfmpegShowsThem)
{
    const int w = 53;
    const int h = 29;
    const std::string source = tempPath("ffmpeg-source.rgba");
    writeFile(source, noiseRgba(w, h, 11));
    const char* formats[] = {"rgba", "rgb24", "gray", "gray16be", "rgb48be", "rgba64be", "ya8", "ya16be", "monob", "pal8"};
    const char* predictions[] = {"none", "sub", "up", "avg", "paeth", "mixed"};
    std::string command = "ffmpeg -nostdin -v error -y -threads 1 -f rawvideo -pix_fmt rgba -s " + std::to_string(w) + "x" +
                          std::to_string(h) + " -i '" + source + "'";
    for (size_t i = 0; i < std::size(formats); ++i)
        command += std::string(" -frames:v 1 -threads 1 -pred ") + predictions[i % std::size(predictions)] + " -pix_fmt " + formats[i] +
                   " '" + tempPath("ffmpeg-" + std::to_string(i) + ".png") + "'";
    capture(command);
    std::vector<CorpusPng> pictures;
    for (size_t i = 0; i < std::size(formats); ++i) {
        const std::string bytes = readFile(tempPath("ffmpeg-" + std::to_string(i) + ".png"));
        ASSERT_FALSE(bytes.empty()) << formats[i];
        pictures.push_back({std::string("ffmpeg ") + formats[i] + " " + predictions[i % std::size(predictions)], bytes});
    }
    expectEachAsFfmpeg(pictures);
}

// Cairo's PNGs (what this program writes of its own pictures): colour with alpha, colour, alpha
// alone and one bit of alpha.
TEST(PngCorpus, CairosPicturesAreShownAsFfmpegShowsThem)
{
    const int w = 45;
    const int h = 23;
    const std::string rgba = noiseRgba(w, h, 13);
    const cairo_format_t formats[] = {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24, CAIRO_FORMAT_A8, CAIRO_FORMAT_A1};
    std::vector<CorpusPng> pictures;
    for (const cairo_format_t format : formats) {
        cairo_surface_t* surface = cairo_image_surface_create(format, w, h);
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        const Ref<Image> source = Image::fromRgba(w, h, reinterpret_cast<const uint8_t*>(rgba.data()));
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, source->surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        const std::string path = tempPath("cairo-" + std::to_string(static_cast<int>(format)) + ".png");
        ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
        pictures.push_back({"cairo format " + std::to_string(static_cast<int>(format)), readFile(path)});
    }
    expectEachAsFfmpeg(pictures);
}

// Smooth colours with some noise over them, as photographs have, straight RGB.
std::string photoRgb(int w, int h, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string rgb(static_cast<size_t>(w) * h * 3, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<char>(x * 255 / std::max(1, w - 1) ^ static_cast<int>(random() % 24));
            p[1] = static_cast<char>(y * 255 / std::max(1, h - 1) ^ static_cast<int>(random() % 24));
            p[2] = static_cast<char>(((x + y) * 4) & 0xFF);
        }
    return rgb;
}

// JPEGs of ImageMagick (baseline at each chroma size, progressive, grey, four inks), FFmpeg (its two
// chroma sizes) and the library (baseline, progressive by its own script and in 100 scans), from
// one pixel up: each shown exactly as ImageMagick decodes it (through the same library), and as
// FFmpeg decodes it within what the two decoders round apart: at most 4 a sample where the chroma
// is whole (their inverse transforms differ), a mean of at most 6 where it is halved (their
// upsampling filters differ too, by up to 20 a sample at sharp edges) or the picture is of inks
// (FFmpeg makes them RGB another way).
TEST(JpegCorpus, PicturesOfThreeProducersAreShownAsTheirDecodersShowThem)
{
    struct Made {
        std::string name;
        std::string path;
        bool bWholeChroma;
    };
    std::vector<Made> made;
    const std::pair<int, int> sizes[] = {{1, 1}, {17, 9}, {97, 61}, {640, 480}};
    std::string ffmpegInputs;
    std::string ffmpegOutputs;
    int n = 0;
    const auto next = [&n] { return tempPath("jpeg-" + std::to_string(++n) + ".jpg"); };
    for (size_t s = 0; s < std::size(sizes); ++s) {
        const auto [w, h] = sizes[s];
        const std::string rgb = photoRgb(w, h, static_cast<uint32_t>(w));
        const std::string source = tempPath("jpeg-source-" + std::to_string(s) + ".rgb");
        writeFile(source, rgb);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const std::pair<std::string, bool> magick[] = {{"-sampling-factor 4:2:0 -quality 75", false},
                                                       {"-sampling-factor 4:2:2 -quality 92", false},
                                                       {"-sampling-factor 4:4:4 -quality 100", true},
                                                       {"-sampling-factor 4:2:0 -interlace Plane -quality 85", false},
                                                       {"-sampling-factor 4:4:4 -interlace Plane -quality 60", true},
                                                       {"-colorspace gray -quality 80", true},
                                                       {"-colorspace CMYK -quality 90", false}};
        std::string command = "convert -respect-parentheses -size " + size + " -depth 8 rgb:'" + source + "'";
        for (const auto& [options, bWhole] : magick) {
            made.push_back({"magick " + options + " " + size, next(), bWhole});
            command += " \\( +clone " + options + " -write '" + made.back().path + "' +delete \\)";
        }
        capture(command + " null: 2>/dev/null");
        // FFmpeg makes its pictures of every size in one run.
        ffmpegInputs += " -threads 1 -f rawvideo -pix_fmt rgb24 -s " + size + " -i '" + source + "'";
        const std::pair<std::string, bool> ffmpeg[] = {{"yuvj420p", false}, {"yuvj444p", true}};
        for (const auto& [format, bWhole] : ffmpeg) {
            made.push_back({"ffmpeg " + format + " " + size, next(), bWhole});
            ffmpegOutputs += " -map " + std::to_string(s) + ":v -frames:v 1 -threads 1 -q:v 3 -pix_fmt " + format + " '" + made.back().path + "'";
        }
        const std::tuple<std::string, std::string, bool> library[] = {
            {"library baseline", libraryJpeg(rgb, w, h, 90, true, 0), false},
            {"library progressive", libraryJpeg(rgb, w, h, 70, true, -1), false},
            {"library 100 scans", libraryJpeg(rgb, w, h, 80, false, Image::MAX_JPEG_SCANS), true}};
        for (const auto& [name, bytes, bWhole] : library) {
            made.push_back({name + " " + size, next(), bWhole});
            writeFile(made.back().path, bytes);
        }
    }
    capture("ffmpeg -nostdin -v error -y" + ffmpegInputs + ffmpegOutputs);
    std::vector<std::pair<std::string, bool>> judged;
    std::string paths;
    for (const Made& m : made) {
        judged.emplace_back(m.path, false);
        paths += " '" + m.path + "'";
    }
    const std::vector<std::string> byFfmpeg = ffmpegRgbaOfEach(judged);
    // ImageMagick decodes them all in one run, one after the other.
    const std::string byImageMagick = capture("convert" + paths + " -depth 8 rgba:- 2>/dev/null");
    size_t at = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        const Made& m = made[i];
        SCOPED_TRACE(m.name);
        const std::string bytes = readFile(m.path);
        ASSERT_FALSE(bytes.empty());
        const Ref<Image> image = Image::fromBytes(bytes);
        ASSERT_TRUE(image) << "not shown";
        const size_t size = static_cast<size_t>(image->width()) * image->height() * 4;
        EXPECT_EQ(differenceFrom(*image, byImageMagick.substr(std::min(at, byImageMagick.size()), size)), "");
        at += size;
        const auto [worst, mean] = sampleDifference(*image, byFfmpeg[i]);
        ASSERT_GE(worst, 0) << "FFmpeg's decode is of another size";
        if (m.bWholeChroma) {
            EXPECT_LE(worst, 4);
        }
        EXPECT_LE(mean, 6.0);
    }
}

} // namespace
} // namespace platform::ui
