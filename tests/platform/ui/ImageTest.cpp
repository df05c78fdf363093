// Pictures from bytes: PNG through libpng and JPEG through libjpeg, checked against
// ImageMagick's reading; JPEG encoding read back by ImageMagick; truncated, garbled and absurdly
// large pictures give no image.
#include "gl/Picture.h"
#include "ui/Image.h"

#include "../../support/ChildStatus.h"
#include "../../support/CommandOutput.h"
#include "../gl/PaintedPicture.h"
#include "PictureFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::ui {
namespace {

gl::Picture testPicture(int w, int h)
{
    return gl::paintedPicture(w, h, [w, h](int x, int y) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(x * 255 / std::max(1, w - 1)),
                                      static_cast<uint8_t>(y * 255 / std::max(1, h - 1)),
                                      static_cast<uint8_t>((x * 7 + y * 13) & 0xFF),
                                      static_cast<uint8_t>(x < w / 2 ? 255 : 128)};
    });
}

TEST(Images, PngDecodesAsImageMagickReadsIt)
{
    const std::string path = tempPath("picture.png");
    ASSERT_TRUE(gl::writePng(testPicture(23, 17), path));
    const Ref<Image> image = Image::fromBytes(readFile(path));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 23);
    ASSERT_EQ(image->height(), 17);
    const std::string oracle = capture("convert '" + path + "' -depth 8 rgba:-");
    ASSERT_EQ(oracle.size(), 23u * 17u * 4u);
    int worst = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            uint8_t p[4];
            image->pixel(x, y, p);
            for (int i = 0; i < 4; ++i)
                worst = std::max(worst, std::abs(p[i] - static_cast<uint8_t>(oracle[(y * 23 + x) * 4 + i])));
        }
    // Half-transparent pixels pass through premultiplication once.
    EXPECT_LE(worst, 2);
}

TEST(Images, JpegDecodesAsImageMagickReadsIt)
{
    const std::string path = tempPath("gradient.jpg");
    capture("convert -size 40x24 gradient:red-blue -quality 90 '" + path + "'");
    const Ref<Image> image = Image::fromBytes(readFile(path));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 40);
    const std::string oracle = capture("convert '" + path + "' -depth 8 rgba:-");
    ASSERT_EQ(oracle.size(), 40u * 24u * 4u);
    int worst = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t p[4];
            image->pixel(x, y, p);
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, std::abs(p[i] - static_cast<uint8_t>(oracle[(y * 40 + x) * 4 + i])));
            EXPECT_EQ(p[3], 255);
        }
    EXPECT_LE(worst, 2);
}

TEST(Images, JpegEncodingKeepsThePictureAtTheQualityAsked)
{
    const gl::Picture source = testPicture(32, 32);
    const Ref<Image> image = Image::fromRgba(32, 32, source.pixels.data());
    ASSERT_TRUE(image);
    const std::vector<uint8_t> high = image->jpegData(0.9);
    const std::vector<uint8_t> low = image->jpegData(0.2);
    ASSERT_FALSE(high.empty());
    EXPECT_LT(low.size(), high.size());
    const std::string path = tempPath("encoded.jpg");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(high.data()), static_cast<std::streamsize>(high.size()));
    EXPECT_EQ(capture("identify -format '%w %h %Q' '" + path + "'"), "32 32 90");
    const Ref<Image> back = Image::fromBytes({reinterpret_cast<const char*>(high.data()), high.size()});
    ASSERT_TRUE(back);
    double error = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {  // the opaque half
            uint8_t p[4];
            back->pixel(x, y, p);
            for (int i = 0; i < 3; ++i)
                error += std::abs(p[i] - source.at(x, y)[i]);
        }
    EXPECT_LT(error / (32 * 16 * 3), 6.0);
}

// A picture file that is no file to read (a pipe with no writer among the player's pictures, a
// device without end) gives no image at once, while a real one beside it still loads. Each load
// runs in a child given a few seconds, so that one waiting for good fails instead of hanging.
TEST(Images, AFileThatIsNoRegularFileGivesNoImageAtOnce)
{
    const std::string pipe = tempPath("pipe.png");
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string real = tempPath("real.png");
    ASSERT_TRUE(gl::writePng(testPicture(8, 8), real));
    const std::pair<std::string, bool> cases[] = {{pipe, false}, {"/dev/zero", false}, {real, true}};
    for (const auto& [path, bLoads] : cases) {
        SCOPED_TRACE(path);
        const std::optional<int> status = testing_support::statusOfChild([&path = path] { return Image::fromFile(path) ? 0 : 1; });
        if (!status) {
            ADD_FAILURE() << "the load still waited after 10 s";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
        EXPECT_EQ(WEXITSTATUS(*status), bLoads ? 0 : 1);
    }
    std::filesystem::remove(pipe);
}

TEST(Images, TruncatedAndGarbledBytesGiveNoImage)
{
    const std::string path = tempPath("small.png");
    ASSERT_TRUE(gl::writePng(testPicture(8, 8), path));
    const std::string png = readFile(path);
    const Ref<Image> whole = Image::fromRgba(8, 8, testPicture(8, 8).pixels.data());
    const std::vector<uint8_t> jpegBytes = whole->jpegData(0.8);
    const std::string jpeg(jpegBytes.begin(), jpegBytes.end());
    for (const std::string* bytes : {&png, &jpeg}) {
        ASSERT_TRUE(Image::fromBytes(*bytes));
        // Every cut before the picture data ends fails; the trailer may go.
        int accepted = 0;
        for (size_t n = 0; n + 12 < bytes->size(); ++n)
            if (Image::fromBytes(bytes->substr(0, n))) {
                ++accepted;
                ADD_FAILURE() << (bytes == &png ? "png" : "jpeg") << " cut at " << n << " of " << bytes->size();
            }
        EXPECT_EQ(accepted, 0);
    }
    std::string garbled = png;
    for (size_t i = 40; i < garbled.size(); i += 7)
        garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
    EXPECT_FALSE(Image::fromBytes(garbled));
    EXPECT_FALSE(Image::fromBytes(""));
    EXPECT_FALSE(Image::fromBytes("GIF89a"));
}

// A progressive JPEG whose last scan is repeated 6,000 times (a scan goes over the whole picture
// and may take a few bytes: 12,000 of them in 285 KB took a minute of a layout thread to decode)
// gives no image once it is past the scans a picture may have, having cost the processor time of
// a few decodes of the file it was made from (it cost a few hundred); that file decodes, red and
// blue in its middle; and a decode no longer wanted is given up.
TEST(Images, AProgressiveJpegOfTooManyScansIsGivenUpAfterAFew)
{
    const std::string path = tempPath("progressive.jpg");
    capture("convert -size 1024x768 gradient:red-blue -interlace Plane -quality 90 '" + path + "'");
    const std::string progressive = readFile(path);
    const size_t end = progressive.rfind("\xFF\xD9");
    ASSERT_NE(end, std::string::npos);
    const size_t last = progressive.rfind("\xFF\xDA", end);
    ASSERT_NE(last, std::string::npos);
    std::string scans = progressive.substr(0, end);
    for (int i = 0; i < 6'000; ++i)
        scans += progressive.substr(last, end - last);
    scans += progressive.substr(end);

    const auto [ordinary, bOrdinary] = decodeMicros(progressive, 0);
    ASSERT_TRUE(bOrdinary);
    const Ref<Image> image = Image::fromBytes(progressive, 0);
    ASSERT_TRUE(image);
    uint8_t p[4];
    image->pixel(512, 384, p);
    EXPECT_GT(p[0], 64);
    EXPECT_GT(p[2], 64);
    const auto [many, bMany] = decodeMicros(scans, 0);
    EXPECT_FALSE(bMany);
    EXPECT_LE(many, 20 * ordinary + 20'000) << "decoding " << ordinary << " us";
    const auto [reduced, bReduced] = decodeMicros(scans, 1 << 16);
    EXPECT_FALSE(bReduced);
    EXPECT_LE(reduced, 20 * ordinary + 20'000) << "decoding " << ordinary << " us";

    const std::atomic<bool> stop{true};
    EXPECT_FALSE(Image::fromBytes(progressive, 0, &stop));
}

// A PNG of 4 x 4 pixels with 200 compressed text chunks of 8 MB each (some 8 KB each in the file)
// decodes as the same picture without them, at the processor time of a few of its decodes (the
// library inflated every one of them: 990 in a file of 8 MB took 43 s); text is never shown.
TEST(Images, APngsTextIsNotInflated)
{
    const std::string path = tempPath("small.png");
    ASSERT_TRUE(gl::writePng(testPicture(4, 4), path));
    const std::string plain = readFile(path);
    const auto [plainMicros, bPlain] = decodeMicros(plain, 0);
    ASSERT_TRUE(bPlain);
    const std::string packed = zlibPacked(std::string(8'000'000, '\0'), 9);
    std::string texts;
    appendChunk(texts, "zTXt", std::string("k\0\0", 3) + packed);
    appendChunk(texts, "iTXt", std::string("i\0\1\0\0\0", 6) + packed);
    // After the header (8 bytes of signature, 25 of IHDR): the pair of chunks, 100 times.
    std::string bomb = plain.substr(0, 33);
    for (int i = 0; i < 100; ++i)
        bomb += texts;
    bomb += plain.substr(33);
    const auto [bombMicros, bBomb] = decodeMicros(bomb, 0);
    ASSERT_TRUE(bBomb);
    EXPECT_LE(bombMicros, 20 * plainMicros + 20'000) << "decoding " << plainMicros << " us without them";
    const Ref<Image> a = Image::fromBytes(plain);
    const Ref<Image> b = Image::fromBytes(bomb);
    ASSERT_TRUE(a && b);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t p[4];
            uint8_t q[4];
            a->pixel(x, y, p);
            b->pixel(x, y, q);
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(q, q + 4)) << x << "," << y;
        }
}

// A PNG whose pixel data runs on past its rows, for 2 GB of zeros in 2 MB of blocks (the library
// inflated all of it looking for the data's end: 4 MB after a megapixel's rows, 4.2 GB, took 12 s),
// is shown from its rows alone, as the same picture without it: the same rows decoded and at most
// a few times its processor time. Pictures of one pixel, 4 x 4, a megapixel of noise, and
// interlaced.
TEST(Images, APngWhosePixelDataRunsOnIsShownFromItsRowsAlone)
{
    struct Case {
        int side;
        bool bInterlaced;
    };
    const Case cases[] = {{1, false}, {4, false}, {1024, false}, {64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + (c.bInterlaced ? " interlaced" : ""));
        PngLayout layout;
        layout.width = layout.height = c.side;
        layout.interlaced = c.bInterlaced;
        const std::string rows = pngRows(layout, PngContent::Noise, static_cast<uint32_t>(c.side));
        z_stream stream{};
        ASSERT_EQ(deflateInit(&stream, 1), Z_OK);
        std::string out(8 << 20, '\0');
        const auto deflated = [&](const std::string& in, int flush) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
            stream.avail_in = static_cast<uInt>(in.size());
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            EXPECT_NE(deflate(&stream, flush), Z_STREAM_ERROR);
            return out.substr(0, out.size() - stream.avail_out);
        };
        // Each block stands alone after a full flush, so that it may be repeated.
        const std::string data = deflated(rows, Z_FULL_FLUSH);
        const std::string block = deflated(std::string(2 << 20, '\0'), Z_FULL_FLUSH);
        const std::string end = deflated("", Z_FINISH);
        deflateEnd(&stream);
        std::string runOn = data;
        for (int i = 0; i < 1'000; ++i)
            runOn += block;
        runOn += end;
        // The same rows in a stream of their own (the run-on stream's checksum covers its zeros).
        const std::string plain = pngFile(layout, zlibPacked(rows, 1));
        const std::string running = pngFile(layout, runOn);

        const int64_t before = Image::rowsDecoded();
        const auto [plainMicros, bPlain] = decodeMicros(plain, 0);
        const int64_t plainRows = Image::rowsDecoded() - before;
        ASSERT_TRUE(bPlain);
        const auto [runningMicros, bRunning] = decodeMicros(running, 0);
        EXPECT_EQ(Image::rowsDecoded() - before - plainRows, plainRows);
        EXPECT_TRUE(bRunning);
        EXPECT_LE(runningMicros, 3 * plainMicros + 20'000) << "decoding " << plainMicros << " us without it";
        const Ref<Image> a = Image::fromBytes(plain);
        const Ref<Image> b = Image::fromBytes(running);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(samePixels(*a, *b));
    }
}

TEST(Images, AbsurdlyLargePicturesGiveNoImage)
{
    // A well-formed PNG header claiming 100,000 x 100,000 pixels.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    const std::string ihdr("\x00\x01\x86\xA0\x00\x01\x86\xA0\x08\x06\x00\x00\x00", 13);
    appendChunk(png, "IHDR", ihdr);
    appendChunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    appendChunk(png, "IEND", "");
    EXPECT_FALSE(Image::fromBytes(png));

    // A JPEG whose frame header claims 60,000 x 60,000.
    const Ref<Image> small = Image::fromRgba(8, 8, testPicture(8, 8).pixels.data());
    std::vector<uint8_t> jpeg = small->jpegData(0.8);
    bool bPatched = false;
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0xEA;  // height 60000
            jpeg[i + 6] = 0x60;
            jpeg[i + 7] = 0xEA;  // width 60000
            jpeg[i + 8] = 0x60;
            bPatched = true;
            break;
        }
    ASSERT_TRUE(bPatched);
    EXPECT_FALSE(Image::fromBytes({reinterpret_cast<const char*>(jpeg.data()), jpeg.size()}));
}

} // namespace
} // namespace platform::ui
