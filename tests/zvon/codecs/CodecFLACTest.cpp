// Tests of the FLAC codec against `flac -d` of files that `flac` makes from sox signals at test
// time: depths of 8 to 32 bits (and 4, 12 and 20 bits, from WAV files written here), 1 to 8
// channels, blocks longer than the common 4,608 frames, exact seeks, comments, and what the probe
// sees of short and foreign files.
#include "CodecFileTestSupport.h"

#include "codecs/CodecFLAC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <random>

namespace {

using namespace filetest;

const ZVON::ZVON_CODEC_DESCRIPTION_EX* flacCodec()
{
    return ZVON::CodecFLAC::getDescriptionEx();
}

// A signal of `seconds` seconds, different on every channel, encoded by flac with `options`.
std::string flacFile(const std::string& name, int bits, int channels, int rate, const std::string& options,
                     double seconds = 0.5)
{
    return encodedSoxSignal(name, ".flac", {"whitenoise", 3, 2, 100, 170, 3000, 500}, channels, rate,
                            "-b " + std::to_string(bits), seconds, -2, "flac --silent -f --channel-map=none " + options);
}

// `flac -d` as signed little-endian raw samples of the stream's own width.
Bytes flacDecode(const std::string& file)
{
    return decodedRaw("flac -d --silent -f --force-raw-format --endian=little --sign=signed", file);
}

// sMaker: flac's options.
const PcmFileCase kFlacCases[] = {
    {"pcm8_mono", 8, 1, 22050, ""},
    {"pcm16_stereo", 16, 2, 44100, ""},
    {"pcm24_stereo", 24, 2, 48000, "-8"},
    {"pcm32_stereo", 32, 2, 44100, ""},
    {"pcm16_three", 16, 3, 32000, ""},
    {"pcm24_six", 24, 6, 48000, "-0"},
    {"pcm16_eight", 16, 8, 44100, ""},
    {"pcm16_blocks16384", 16, 2, 44100, "--lax -b 16384"},
    {"pcm24_mono_blocks16384", 24, 1, 96000, "--lax -b 16384"},
    {"pcm32_five_blocks16384", 32, 5, 48000, "--lax -b 16384"},
};

class FlacFileTest : public PcmFileTest {
protected:
    FlacFileTest() : PcmFileTest({"sox", "flac"}) {}
};

class FlacTest : public ToolTest<> {
protected:
    FlacTest() : ToolTest({"sox", "flac"}) {}
};

TEST_P(FlacFileTest, DecodesLikeFlacAndSeeksExactly)
{
    const PcmFileCase& c = GetParam();
    const std::string file = flacFile(c.sName, c.nBits, c.nChannels, c.nRate, c.sMaker);
    const Bytes reference = flacDecode(file);
    ASSERT_FALSE(reference.empty());

    OpenCodec codec(flacCodec(), readFile(file));
    ASSERT_EQ(codec.result(), ZVON_OK);
    expectPcmFormat(codec, c, reference);
    const unsigned length = codec.format().lengthpcm;
    // 16,385: one past the first of the long blocks.
    expectReadsAndSeeksLike(codec, reference, c.frameBytes(), 1000 * c.frameBytes(),
                            {length / 2, 1u, std::min(16385u, length - 200), length - 100, 0u}, 100);
}

INSTANTIATE_TEST_SUITE_P(Files, FlacFileTest, ::testing::ValuesIn(kFlacCases), pcmFileCaseName);

// A WAV file (the extensible form) of `frames` frames of `bits`-bit samples in the next container
// width of 8, 16 or 24 bits, moved up to fill it, as flac takes it to make a stream of that depth:
// a sine and seeded noise, different on every channel.
Bytes depthWav(int bits, int channels, int rate, int frames)
{
    const int width = (bits + 7) / 8 * 8;
    const unsigned frameBytes = unsigned(channels * width / 8);
    Bytes data;
    std::mt19937 random(unsigned(bits * 100 + channels));
    const double peak = double((1 << (bits - 1)) - 1);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double tone = 0.6 * std::sin(double(i) * 0.013 * double(c + 1));
            const double noise = std::uniform_real_distribution<double>(-0.3, 0.3)(random);
            const int32_t value = int32_t(std::lround((tone + noise) * peak)) * (1 << (width - bits));
            // Eight-bit WAV samples are unsigned.
            const uint32_t stored = width == 8 ? uint32_t(value + 128) : uint32_t(value);
            for (int b = 0; b < width / 8; ++b) {
                data.push_back(uint8_t(stored >> (8 * b)));
            }
        }
    }
    Bytes wav;
    putText(wav, "RIFF");
    putLe32(wav, unsigned(4 + 8 + 40 + 8 + data.size()));
    putText(wav, "WAVEfmt ");
    putLe32(wav, 40);
    putLe16(wav, 0xFFFE);
    putLe16(wav, unsigned(channels));
    putLe32(wav, unsigned(rate));
    putLe32(wav, unsigned(rate) * frameBytes);
    putLe16(wav, frameBytes);
    putLe16(wav, unsigned(width));
    putLe16(wav, 22);
    putLe16(wav, unsigned(bits));
    putLe32(wav, 0);
    const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    wav.insert(wav.end(), pcm, pcm + 16);
    putText(wav, "data");
    putLe32(wav, unsigned(data.size()));
    wav.insert(wav.end(), data.begin(), data.end());
    return wav;
}

// sMaker: flac's options.
const PcmFileCase kDepthCases[] = {
    {"pcm12_stereo", 12, 2, 44100, ""},
    {"pcm20_stereo", 20, 2, 48000, "-8"},
    {"pcm20_six", 20, 6, 48000, "-0"},
    {"pcm12_mono_blocks16384", 12, 1, 22050, "--lax -b 16384"},
    {"pcm4_mono", 4, 1, 8000, "--lax"},
};

class FlacDepthTest : public FlacFileTest {};

TEST_P(FlacDepthTest, DepthsBetweenTheWidthsDecodeExactlyInTheNextWidth)
{
    // As flac -d writes such a stream into a WAV file (and FFmpeg decodes it): the samples moved
    // up to fill the next width of 8, 16 or 24 bits.
    const PcmFileCase& c = GetParam();
    const std::string wav = temp(std::string(c.sName) + ".wav");
    const std::string file = temp(std::string(c.sName) + ".flac");
    writeFile(wav, depthWav(c.nBits, c.nChannels, c.nRate, c.nRate / 2));
    ASSERT_TRUE(run("flac --silent -f --channel-map=none " + std::string(c.sMaker) + " -o '" + file + "' '" + wav + "'"));
    const std::string decoded = temp(std::string(c.sName) + ".decoded.wav");
    ASSERT_TRUE(run("flac -d --silent -f -o '" + decoded + "' '" + file + "'"));
    Bytes reference = wavData(readFile(decoded));
    ASSERT_FALSE(reference.empty());
    const int width = (c.nBits + 7) / 8 * 8;
    if (width == 8) {
        for (uint8_t& b : reference) {
            b = uint8_t(b ^ 0x80);  // the engine's 8-bit samples are signed
        }
    }
    if (width == 16 && have("ffmpeg")) {
        const std::string raw = temp(std::string(c.sName) + ".ffmpeg.raw");
        ASSERT_TRUE(run("ffmpeg -y -v error -i '" + file + "' -f s16le '" + raw + "'"));
        EXPECT_TRUE(readFile(raw) == reference);
    }

    OpenCodec codec(flacCodec(), readFile(file));
    ASSERT_EQ(codec.result(), ZVON_OK);
    const PcmFileCase widened = {c.sName, width, c.nChannels, c.nRate, c.sMaker};
    expectPcmFormat(codec, widened, reference);
    const unsigned length = codec.format().lengthpcm;
    expectReadsAndSeeksLike(codec, reference, widened.frameBytes(), 1000 * widened.frameBytes(),
                            {length / 2, 1u, length - 100, 0u}, 100);
}

INSTANTIATE_TEST_SUITE_P(Files, FlacDepthTest, ::testing::ValuesIn(kDepthCases), pcmFileCaseName);

TEST_F(FlacTest, CommentsBecomeTagsAndOtherBlocksAreIgnored)
{
    // A picture-free file with comments, padding and a seek table around them.
    const std::string file = flacFile("tags", 16, 1, 8000, "-T ARTIST=Somebody -T TITLE=A=B -S 1s -P 512", 0.2);
    OpenCodec codec(flacCodec(), readFile(file));
    ASSERT_EQ(codec.result(), ZVON_OK);
    const std::vector<std::string> expected = {"3 ARTIST=Somebody", "3 TITLE=A=B"};
    EXPECT_EQ(tagLines(codec.get()), expected);
}

// The stream information's depth field of a file, set to `bits`.
Bytes withDepth(Bytes file, int bits)
{
    const int field = bits - 1;
    file[20] = uint8_t((file[20] & 0xFE) | (field >> 4));
    file[21] = uint8_t((file[21] & 0x0F) | ((field & 0x0F) << 4));
    return file;
}

TEST_F(FlacTest, ProbeResultsForShortForeignAndOddFiles)
{
    const Bytes good = readFile(flacFile("probe", 16, 2, 44100, "", 0.1));
    ASSERT_EQ(withDepth(good, 16), good);
    expectOpenResults(flacCodec(), {
        // The read's end of data passes on as a refusal, so the probe tries the next codec.
        {"three bytes", Bytes{'f', 'L', 'a'}, ZVON_ERR_FILE_END},
        {"four other bytes", Bytes{'R', 'I', 'F', 'F'}, ZVON_ERR_FORMAT},
        {"empty", Bytes{}, ZVON_ERR_FILE_END},
        {"3 bits", withDepth(good, 3), ZVON_ERR_FORMAT},
        {"marker only", Bytes{'f', 'L', 'a', 'C'}, ZVON_ERR_FILE_BAD},
        {"good", good, ZVON_OK},
    });
}

TEST_F(FlacTest, EveryTruncationOpensOrFailsAndReadsWhatIsThere)
{
    const std::string file = flacFile("cut", 16, 2, 22050, "-b 1152", 0.3);
    const Bytes bytes = readFile(file);
    const Bytes reference = flacDecode(file);
    for (size_t n = 0; n <= bytes.size(); n += (n < 200 ? 1 : 97)) {
        OpenCodec codec(flacCodec(), Bytes(bytes.begin(), bytes.begin() + long(n)));
        if (codec.result() != ZVON_OK) {
            continue;
        }
        const Bytes got = codec.read();
        // Whatever arrives is the start of the real decode, never more.
        ASSERT_LE(got.size(), reference.size()) << n;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin())) << n;
    }
}

TEST_F(FlacTest, TheEngineOpensFlacFilesWithThisCodec)
{
    const std::string file = flacFile("engine", 24, 2, 48000, "", 0.25);
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(file.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
    ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
    ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_NONE;
    sound->getFormat(&type, &format, nullptr, nullptr);
    EXPECT_EQ(type, ZVON_SOUND_TYPE_FLAC);
    EXPECT_EQ(format, ZVON_SOUND_FORMAT_PCM24);
    unsigned int length = 0;
    sound->getLength(&length, ZVON_TIMEUNIT_PCM);
    EXPECT_EQ(length, 12000u);
    sound->release();
    system->release();
}

} // namespace

namespace {

// A file without a total in its stream information, streamed and looped N times, is N copies of
// `flac -d`: the stream never learnt its length, so the render kept every mixed block:
// silence after the last pass, to the end of the mixer's last block.
TEST_F(FlacTest, StreamedLoopsOfAFileWithoutATotalAreThatManyCopies)
{
    const std::string file = flacFile("no_total", 16, 2, 44100, "", 0.3);
    Bytes bytes = readFile(file);
    ASSERT_GT(bytes.size(), 26u);
    // The total's 36 bits end the stream information's 18th byte (the block begins at 8).
    bytes[21] &= 0xF0;
    std::fill(bytes.begin() + 22, bytes.begin() + 26, uint8_t(0));
    const std::string untotalled = file + ".untotalled.flac";
    writeFile(untotalled, bytes);
    const Bytes once = flacDecode(file);
    ASSERT_EQ(once.size(), size_t(13230) * 4);
    for (const int loops : {1, 2, 3}) {
        SCOPED_TRACE(loops);
        const std::string wav = untotalled + "." + std::to_string(loops) + ".wav";
        const std::string raw = wav + ".raw";
        ASSERT_TRUE(run("'" + kRender + "' --stream --loop " + std::to_string(loops) + " -o '" + wav + "' '" +
                        untotalled + "'"));
        ASSERT_TRUE(run("sox '" + wav + "' -t raw -e signed-integer -b 16 '" + raw + "'"));
        const Bytes ours = readFile(raw);
        ASSERT_EQ(ours.size(), once.size() * size_t(loops));
        int worst = 0;
        for (size_t i = 0; i + 1 < ours.size(); i += 2) {
            const int a = int16_t(ours[i] | (ours[i + 1] << 8));
            const size_t j = i % once.size();
            const int b = int16_t(once[j] | (once[j + 1] << 8));
            worst = std::max(worst, std::abs(a - b));
        }
        EXPECT_LE(worst, 4);
    }
}

// A total in the stream information that the frames contradict (far above the data, or below it)
// gives way to the data, as `flac -d` decodes it: a sample holds every frame and no more (it was
// padded with silence up to a total 1,000 times the data, 50 MB for 13,230 frames, or cut at a
// total too small), a stream and a render play them all.
TEST_F(FlacTest, ATotalTheFramesContradictGivesWayToTheData)
{
    const std::string file = flacFile("lying_total", 16, 2, 44100, "", 0.3);
    const Bytes bytes = readFile(file);
    const Bytes reference = flacDecode(file);
    ASSERT_EQ(reference.size(), size_t(13230) * 4);
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    for (const uint64_t total : {uint64_t(13230) * 1000, uint64_t(13230) / 2}) {
        SCOPED_TRACE(total);
        Bytes lying = bytes;
        // The total's 36 bits end the stream information's 18th byte (the block begins at 8).
        lying[21] = uint8_t((lying[21] & 0xF0) | ((total >> 32) & 0x0F));
        for (int k = 0; k < 4; ++k) {
            lying[size_t(22 + k)] = uint8_t(total >> (24 - 8 * k));
        }
        const std::string path = file + "." + std::to_string(total) + ".flac";
        writeFile(path, lying);
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(path.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
        unsigned int length = 0;
        sound->getLength(&length, ZVON_TIMEUNIT_PCM);
        EXPECT_EQ(length, 13230u);
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned int l1 = 0;
        unsigned int l2 = 0;
        ASSERT_EQ(sound->lock(0, length * 4, &p1, &p2, &l1, &l2), ZVON_OK);
        ASSERT_EQ(l1, reference.size());
        EXPECT_EQ(std::memcmp(p1, reference.data(), l1), 0);
        sound->unlock(p1, p2, l1, l2);
        sound->release();
        for (const std::string options : {"", "--stream"}) {
            SCOPED_TRACE(options);
            const std::string wav = path + ".render.wav";
            const std::string raw = wav + ".raw";
            ASSERT_TRUE(run("'" + kRender + "' " + options + " -o '" + wav + "' '" + path + "'"));
            ASSERT_TRUE(run("sox '" + wav + "' -t raw -e signed-integer -b 16 '" + raw + "'"));
            EXPECT_EQ(readFile(raw), reference);
        }
    }
    system->release();
}

// A file of frame headers alone, one after another after its stream information, costs its open
// no more than an honest file of its size: the last frame is looked for from the end, every
// header a candidate whose frame would run to the end, and each candidate's checksum was counted
// afresh (a third of a megabyte of headers, 48 s).
TEST_F(FlacTest, AFileOfFrameHeadersAloneCostsItsOpenWhatAnHonestFileDoes)
{
    const std::string honestPath = flacFile("headers_honest", 16, 2, 44100, "", 2.0);
    const Bytes honest = readFile(honestPath);
    // The signature and the metadata blocks, each a byte of its kind (the last marked) and a
    // 24-bit length.
    size_t at = 4;
    for (bool last = false; !last && at + 4 <= honest.size();) {
        last = (honest[at] & 0x80) != 0;
        at += 4 + (size_t(honest[at + 1]) << 16 | size_t(honest[at + 2]) << 8 | honest[at + 3]);
    }
    ASSERT_LT(at, honest.size());
    // A header of a numbered frame of 4,096 frames, 44.1 kHz, two channels of 16 bits, frame 0,
    // its checksum (CRC-8) after it.
    Bytes header = {0xFF, 0xF8, 0xC9, 0x18, 0x00};
    uint8_t crc = 0;
    for (const uint8_t b : header) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80) ? uint8_t((crc << 1) ^ 0x07) : uint8_t(crc << 1);
        }
    }
    header.push_back(crc);
    Bytes headers(honest.begin(), honest.begin() + long(at));
    while (headers.size() + header.size() + 2 <= honest.size()) {
        headers.insert(headers.end(), header.begin(), header.end());
    }
    headers.resize(honest.size(), 0);
    const std::string headersPath = honestPath + ".headers.flac";
    writeFile(headersPath, headers);

    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    const auto openCost = [system](const std::string& path, ZVON_RESULT* result) {
        timespec before{};
        timespec after{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
        ZVON::Sound* sound = nullptr;
        *result = system->createStream(path.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
        if (sound != nullptr) {
            sound->release();
        }
        return double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
    };
    ZVON_RESULT honestResult = ZVON_OK;
    ZVON_RESULT headersResult = ZVON_OK;
    const double honestCost = openCost(honestPath, &honestResult);
    const double headersCost = openCost(headersPath, &headersResult);
    EXPECT_EQ(honestResult, ZVON_OK);
    EXPECT_LE(headersCost, honestCost + 0.5) << "the honest file's open took " << honestCost << " s; result " << headersResult;
    system->release();
}

} // namespace
