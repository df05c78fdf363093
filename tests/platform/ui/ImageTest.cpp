// Pictures from bytes: PNG through libpng and JPEG through libjpeg, checked against
// ImageMagick's reading; JPEG encoding read back by ImageMagick; truncated, garbled and absurdly
// large pictures give no image.
#include "gl/Picture.h"
#include "ui/Image.h"

#include "../../support/ChildStatus.h"
#include "../../support/CommandOutput.h"
#include "../gl/PaintedPicture.h"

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

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string tempPath(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("ravelmoor-ui-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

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

void appendChunk(std::string& out, const char* type, const std::string& data)
{
    const uint32_t n = static_cast<uint32_t>(data.size());
    const char length[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                            static_cast<char>(n)};
    out.append(length, 4);
    const std::string body = std::string(type, 4) + data;
    out += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    const char c[4] = {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
                       static_cast<char>(crc)};
    out.append(c, 4);
}

// The bytes as a zlib stream at that level (0: stored as they are).
std::string zlibPacked(const std::string& bytes, int level)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), level),
              Z_OK);
    packed.resize(size);
    return packed;
}

// Processor time this thread has spent, in microseconds.
int64_t threadMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

// The processor time of the least of three decodes of the bytes, and whether they gave an image.
std::pair<int64_t, bool> decodeMicros(const std::string& bytes, int64_t maxPixels)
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

// A PNG of 4 x 4 pixels whose pixel data runs on for 2 GB of zeros past its rows, in 2 MB of blocks
// (the library inflated all of it looking for the data's end: 3 MB took 8 s), gives no image, at
// the processor time of a few decodes of a picture; data as large as a picture's size may need
// (its rows stored as they are) still decodes.
TEST(Images, APngWhosePixelDataRunsOnGivesNoImageAtOnce)
{
    constexpr int kSide = 4;
    const std::string row = std::string(1, '\0') + std::string(kSide * 4, '\x7f');  // unfiltered
    z_stream stream{};
    ASSERT_EQ(deflateInit(&stream, 9), Z_OK);
    std::string out(1 << 20, '\0');
    const auto deflated = [&](const std::string& in, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        EXPECT_NE(deflate(&stream, flush), Z_STREAM_ERROR);
        return out.substr(0, out.size() - stream.avail_out);
    };
    std::string rows;
    for (int y = 0; y < kSide; ++y)
        rows += row;
    // Each block stands alone after a full flush, so that it may be repeated.
    std::string data = deflated(rows, Z_FULL_FLUSH);
    const std::string block = deflated(std::string(1 << 20, '\0'), Z_FULL_FLUSH);
    const std::string end = deflated("", Z_FINISH);
    deflateEnd(&stream);
    const auto png = [&](const std::string& pixelData) {
        std::string bytes("\x89PNG\r\n\x1a\n", 8);
        appendChunk(bytes, "IHDR", std::string("\0\0\0\x04\0\0\0\x04\x08\x06\0\0\0", 13));
        appendChunk(bytes, "IDAT", pixelData);
        appendChunk(bytes, "IEND", "");
        return bytes;
    };
    // The rows stored as they are: the most a picture of this size needs.
    const auto [plainMicros, bPlain] = decodeMicros(png(zlibPacked(rows, 0)), 0);
    EXPECT_TRUE(bPlain);
    std::string runOn = data;
    for (int i = 0; i < 2'000; ++i)
        runOn += block;
    runOn += end;
    const auto [runOnMicros, bRunOn] = decodeMicros(png(runOn), 0);
    EXPECT_FALSE(bRunOn);
    EXPECT_LE(runOnMicros, 20 * plainMicros + 20'000) << "decoding " << plainMicros << " us without it";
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
