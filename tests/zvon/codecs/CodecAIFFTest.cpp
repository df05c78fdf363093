// Tests of the AIFF codec: files sox writes (8 to 32 bits, 1 to 6 channels, 8 to 192 kHz, AIFF
// and AIFC) decode byte for byte like sox's raw output in machine order; "sowt" files, odd
// chunks, the sound data's offset, the extended rate, short and lying files written here.
#include "CodecFileTestSupport.h"

#include "codecs/CodecAIFF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace filetest;

const ZVON::ZVON_CODEC_DESCRIPTION_EX* aiff()
{
    return ZVON::CodecAIFF::getDescriptionEx();
}

// An 80-bit extended number of a positive integer rate (0 stays all zero).
void putExtended(Bytes& b, uint64_t rate)
{
    uint8_t ext[10] = {};
    if (rate) {
        int top = 63;
        while (!(rate >> top)) {
            --top;
        }
        const int exponent = 16383 + top;
        const uint64_t mantissa = rate << (63 - top);
        ext[0] = uint8_t(exponent >> 8);
        ext[1] = uint8_t(exponent);
        for (int i = 0; i < 8; ++i) {
            ext[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
        }
    }
    b.insert(b.end(), ext, ext + 10);
}

struct AiffSpec {
    int nChannels = 2;
    int nBits = 16;
    uint64_t nRate = 44100;
    bool bAifc = false;
    const char* sCompression = "NONE";
    Bytes aData;                  // the SSND samples as stored
    Bytes aBefore;                // whole chunks before "COMM"
    int nFormSizeDelta = 0;       // added to the true form size
    int64_t nSsndSizeOverride = -1;
    uint32_t nSsndOffset = 0;     // bytes of junk between the SSND words and the samples
    uint32_t nSsndOffsetWord = 0xFFFFFFFF;  // the offset word written, when not nSsndOffset
};

Bytes makeAiff(const AiffSpec& s)
{
    Bytes body;
    putText(body, s.bAifc ? "AIFC" : "AIFF");
    body.insert(body.end(), s.aBefore.begin(), s.aBefore.end());
    putText(body, "COMM");
    Bytes comm;
    putBe16(comm, uint32_t(s.nChannels));
    const unsigned frameBytes = unsigned(s.nChannels * s.nBits / 8);
    putBe32(comm, frameBytes ? unsigned(s.aData.size()) / frameBytes : 0);
    putBe16(comm, uint32_t(s.nBits));
    putExtended(comm, s.nRate);
    if (s.bAifc) {
        putText(comm, s.sCompression);
        comm.push_back(0);  // an empty name, padded
        comm.push_back(0);
    }
    putBe32(body, unsigned(comm.size()));
    body.insert(body.end(), comm.begin(), comm.end());
    putText(body, "SSND");
    const size_t ssnd = s.nSsndOffset + s.aData.size();
    putBe32(body, s.nSsndSizeOverride >= 0 ? uint32_t(s.nSsndSizeOverride) : unsigned(ssnd + 8));
    putBe32(body, s.nSsndOffsetWord != 0xFFFFFFFF ? s.nSsndOffsetWord : s.nSsndOffset);
    putBe32(body, 0);
    body.insert(body.end(), s.nSsndOffset, 0x5A);
    body.insert(body.end(), s.aData.begin(), s.aData.end());
    if (ssnd & 1) {
        body.push_back(0);
    }
    Bytes file;
    putText(file, "FORM");
    putBe32(file, uint32_t(int64_t(body.size()) + s.nFormSizeDelta));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

Bytes counting(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = uint8_t(i * 7 + 1);
    }
    return b;
}

// --- Files sox makes ------------------------------------------------------------------------

// sMaker: the file type sox writes, "aiff" or "aifc".
const PcmFileCase kSoxCases[] = {
    {"pcm8_mono_8k", 8, 1, 8000, "aiff"},
    {"pcm16_stereo_44k", 16, 2, 44100, "aiff"},
    {"pcm24_stereo_48k", 24, 2, 48000, "aiff"},
    {"pcm32_mono_96k", 32, 1, 96000, "aiff"},
    {"pcm16_six_22k", 16, 6, 22050, "aiff"},
    {"pcm24_quad_192k", 24, 4, 192000, "aiff"},
    {"aifc_pcm16_mono_11k", 16, 1, 11025, "aifc"},
    {"aifc_pcm24_six_48k", 24, 6, 48000, "aifc"},
    {"aifc_pcm32_stereo_192k", 32, 2, 192000, "aifc"},
    {"aifc_pcm8_stereo_32k", 8, 2, 32000, "aifc"},
};

class AiffSoxTest : public PcmFileTest {
protected:
    AiffSoxTest() : PcmFileTest({"sox"}) {}
};

// A fifth of a second of a sweep and noise, different on every channel.
std::string soxFile(const PcmFileCase& c)
{
    const std::string out = temp(std::string(c.sName) + "." + c.sMaker);
    writeSoxSignal(out, {"whitenoise", 2, 1, 200, 150, 2000, 300}, c.nChannels, c.nRate,
                   "-b " + std::to_string(c.nBits) + " -e signed-integer -t " + c.sMaker, 0.2, -3);
    return out;
}

TEST_P(AiffSoxTest, DecodesLikeSoxInMachineOrder)
{
    const PcmFileCase& c = GetParam();
    const std::string file = soxFile(c);
    const std::string raw = file + ".raw";
    ASSERT_TRUE(run("sox '" + file + "' -t raw -e signed-integer '" + raw + "'"));
    const Bytes reference = readFile(raw);
    ASSERT_FALSE(reference.empty());

    OpenCodec codec(aiff(), readFile(file));
    ASSERT_EQ(codec.result(), ZVON_OK);
    expectPcmFormat(codec, c, reference);
    // Pieces that are not whole frames, so that swaps meet piece edges; seeks land on the frame
    // asked for.
    expectReadsAndSeeksLike(codec, reference, c.frameBytes(), 3 * 4 * 7 * 10,
                            {0u, 1u, 777u, codec.format().lengthpcm - 1}, 16);
}

INSTANTIATE_TEST_SUITE_P(Files, AiffSoxTest, ::testing::ValuesIn(kSoxCases), pcmFileCaseName);

TEST(AiffTest, SowtIsDeliveredAsStoredAndBigEndianSwapped)
{
    const Bytes data = counting(4 * 6 * 5);  // whole frames at every width below
    for (int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        AiffSpec little;
        little.bAifc = true;
        little.sCompression = "sowt";
        little.nBits = bits;
        little.aData = data;
        OpenCodec sowt(aiff(), makeAiff(little));
        ASSERT_EQ(sowt.result(), ZVON_OK);
        EXPECT_EQ(sowt.read(), data);

        AiffSpec big = little;
        big.sCompression = "NONE";
        OpenCodec none(aiff(), makeAiff(big));
        ASSERT_EQ(none.result(), ZVON_OK);
        Bytes swapped = data;
        const size_t w = size_t(bits / 8);
        for (size_t i = 0; i + w <= swapped.size(); i += w) {
            std::reverse(swapped.begin() + long(i), swapped.begin() + long(i + w));
        }
        EXPECT_EQ(none.read(), swapped);
    }
    // 8-bit data is already signed: delivered as stored.
    AiffSpec eight;
    eight.nBits = 8;
    eight.aData = data;
    OpenCodec codec(aiff(), makeAiff(eight));
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec.read(), data);
}

TEST(AiffTest, OddChunksArePaddedAndUnknownChunksSkipped)
{
    AiffSpec s;
    s.nChannels = 1;
    s.nBits = 8;
    s.aData = counting(13);  // odd SSND data, padded before the end of the form
    Bytes& before = s.aBefore;
    putText(before, "ANNO");
    putBe32(before, 3);
    putText(before, "abc");
    before.push_back(0);  // pad
    putText(before, "MARK");
    putBe32(before, 2);
    putBe16(before, 0);
    Bytes file = makeAiff(s);
    // An odd chunk after the data, whose pad must not be taken for a chunk start.
    putText(file, "APPL");
    putBe32(file, 1);
    file.push_back('x');
    file.push_back(0);
    file[4] = file[5] = 0;
    const uint32_t form = uint32_t(file.size() - 8);
    file[4] = uint8_t(form >> 24);
    file[5] = uint8_t(form >> 16);
    file[6] = uint8_t(form >> 8);
    file[7] = uint8_t(form);
    OpenCodec codec(aiff(), file);
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec.format().lengthpcm, 13u);
    EXPECT_EQ(codec.read(), s.aData);
}

TEST(AiffTest, SsndOffsetBytesAreSkippedAsSoxAndFfmpegSkipThem)
{
    AiffSpec s;
    s.nSsndOffset = 64;
    s.aData = counting(4 * 50);
    const Bytes file = makeAiff(s);
    Bytes expected = s.aData;
    for (size_t i = 0; i + 1 < expected.size(); i += 2) {
        std::swap(expected[i], expected[i + 1]);
    }
    // The reference tools agree where they are installed.
    const std::string path = temp("offset.aiff");
    writeFile(path, file);
    if (have("sox")) {
        ASSERT_TRUE(run("sox '" + path + "' -t raw -e signed-integer -b 16 '" + path + ".sox.raw'"));
        EXPECT_EQ(readFile(path + ".sox.raw"), expected);
    }
    if (have("ffmpeg")) {
        ASSERT_TRUE(run("ffmpeg -y -v error -i '" + path + "' -f s16le '" + path + ".ffmpeg.raw'"));
        EXPECT_EQ(readFile(path + ".ffmpeg.raw"), expected);
    }
    OpenCodec codec(aiff(), file);
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec.format().lengthpcm, 50u);
    expectReadsAndSeeksLike(codec, expected, 4, 4 * 7, {3u, 49u, 0u}, 5);

    // An offset past the chunk's end leaves nothing to play.
    AiffSpec lying = s;
    lying.nSsndOffsetWord = 0xFFFFFFF0;
    OpenCodec empty(aiff(), makeAiff(lying));
    ASSERT_EQ(empty.result(), ZVON_OK);
    EXPECT_EQ(empty.format().lengthpcm, 0u);
    EXPECT_TRUE(empty.read().empty());
}

TEST(AiffTest, ExtendedRatesConvert)
{
    const struct {
        uint64_t nRate;
        double fValue;
    } cases[] = {{44100, 44100.0}, {8000, 8000.0}, {192000, 192000.0}, {1, 1.0}, {0, 0.0}};
    for (const auto& c : cases) {
        Bytes b;
        putExtended(b, c.nRate);
        EXPECT_EQ(ZVON::CodecAIFF::ConvertFromIeeeExtended(b.data()), c.fValue) << c.nRate;
    }
    // 22050.5 Hz: a fraction in the low mantissa bits; the sign bit; an infinite exponent.
    const uint8_t fraction[10] = {0x40, 0x0D, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(ZVON::CodecAIFF::ConvertFromIeeeExtended(fraction), 22050.25);
    const uint8_t negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ZVON::CodecAIFF::ConvertFromIeeeExtended(negative), -44100.0);
    const uint8_t infinite[10] = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ZVON::CodecAIFF::ConvertFromIeeeExtended(infinite), 0.0);

    AiffSpec s;
    s.aData = counting(8);
    OpenCodec codec(aiff(), makeAiff(s));
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec.format().frequency, 44100);
}

TEST(AiffTest, TwentyFourBitRequestsAreWholeSamples)
{
    AiffSpec s;
    s.nChannels = 1;
    s.nBits = 24;
    s.aData = counting(30);
    OpenCodec codec(aiff(), makeAiff(s));
    ASSERT_EQ(codec.result(), ZVON_OK);
    uint8_t buffer[16] = {};
    unsigned int got = 0;
    ASSERT_EQ(codec->read(buffer, 10, &got), ZVON_OK);
    EXPECT_EQ(got, 9u);
    EXPECT_EQ(buffer[0], s.aData[2]);
    EXPECT_EQ(buffer[2], s.aData[0]);
    EXPECT_EQ(buffer[3], s.aData[5]);
}

TEST(AiffTest, ShortAifcAndLyingSizesStillOpen)
{
    // An AIFC whose whole file is far below the 279 bytes of a full description.
    AiffSpec shortFile;
    shortFile.bAifc = true;
    shortFile.nChannels = 1;
    shortFile.aData = counting(4);
    const Bytes small = makeAiff(shortFile);
    ASSERT_LT(small.size(), 100u);
    OpenCodec aifc(aiff(), small);
    ASSERT_EQ(aifc.result(), ZVON_OK);
    EXPECT_EQ(aifc.format().lengthpcm, 2u);

    // A form size past the end of the file: the walk ends at the file's end. An "SSND" larger
    // than the file is cut to what the file holds.
    const struct {
        const char* sName;
        int nFormSizeDelta;
        int64_t nSsndSizeOverride;
    } lies[] = {{"form size", 100000, -1}, {"SSND size", 0, 0x7FFFFFF0}};
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.sName);
        AiffSpec lying;
        lying.aData = counting(40);
        lying.nFormSizeDelta = lie.nFormSizeDelta;
        lying.nSsndSizeOverride = lie.nSsndSizeOverride;
        OpenCodec codec(aiff(), makeAiff(lying));
        ASSERT_EQ(codec.result(), ZVON_OK);
        EXPECT_EQ(codec.format().lengthpcm, 10u);
        EXPECT_EQ(codec.read().size(), lying.aData.size());
    }

    // An "SSND" smaller than its two words holds nothing.

    AiffSpec tiny;
    tiny.aData = {};
    tiny.nSsndSizeOverride = 4;
    OpenCodec empty(aiff(), makeAiff(tiny));
    ASSERT_EQ(empty.result(), ZVON_OK);
    EXPECT_EQ(empty.format().lengthpcm, 0u);
    ZVON_RESULT last = ZVON_OK;
    EXPECT_TRUE(empty.read(0, &last).empty());
    EXPECT_EQ(last, ZVON_ERR_FILE_END);
}

TEST(AiffTest, RefusalsGiveTheirResults)
{
    Bytes mp3 = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes wav;
    putText(wav, "RIFF");
    putLe32(wav, 100);
    putText(wav, "WAVEfmt ");
    const auto with = [](auto change) {
        AiffSpec s;
        s.aData = counting(8);
        change(s);
        return makeAiff(s);
    };
    Bytes noSsnd = with([](AiffSpec&) {});
    noSsnd.resize(12 + 8 + 18);
    noSsnd[7] = uint8_t(noSsnd.size() - 8);
    Bytes wrongType = with([](AiffSpec&) {});
    std::memcpy(&wrongType[8], "AIFX", 4);
    expectOpenResults(aiff(), {
        {"mp3", mp3, ZVON_ERR_FORMAT},
        {"wav", wav, ZVON_ERR_FORMAT},
        {"form type", wrongType, ZVON_ERR_FORMAT},
        {"12-bit", with([](AiffSpec& s) { s.nBits = 12; }), ZVON_ERR_FORMAT},
        {"ulaw", with([](AiffSpec& s) { s.bAifc = true; s.sCompression = "ulaw"; }), ZVON_ERR_FORMAT},
        {"rate 0", with([](AiffSpec& s) { s.nRate = 0; }), ZVON_ERR_FORMAT},
        {"rate 1 MHz", with([](AiffSpec& s) { s.nRate = 1000000; }), ZVON_ERR_FORMAT},
        {"no channels", with([](AiffSpec& s) { s.nChannels = 0; }), ZVON_ERR_FORMAT},
        {"no SSND", noSsnd, ZVON_ERR_FILE_BAD},
        {"empty", Bytes{}, ZVON_ERR_FILE_END},
    });
}

TEST(AiffTest, EveryTruncationOpensOrFailsWithAResult)
{
    AiffSpec s;
    s.bAifc = true;
    s.nChannels = 2;
    s.nBits = 24;
    s.aData = counting(6 * 20);
    const Bytes file = makeAiff(s);
    for (size_t n = 0; n <= file.size(); ++n) {
        OpenCodec codec(aiff(), Bytes(file.begin(), file.begin() + long(n)));
        if (codec.result() != ZVON_OK) {
            EXPECT_NE(codec.result(), ZVON_ERR_INTERNAL) << n;
            continue;
        }
        const Bytes got = codec.read();
        // Never more than the file holds past the 60 bytes of headers.
        EXPECT_LE(got.size(), n > 60 ? n - 60 : 0) << n;
    }
}

TEST(AiffTest, TheEngineOpensAiffFilesWithThisCodec)
{
    if (!have("sox")) {
        GTEST_SKIP() << "sox is not installed";
    }
    const std::string file = soxFile({"engine", 16, 2, 22050, "aiff"});
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(file.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
    ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
    ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_NONE;
    int channels = 0;
    sound->getFormat(&type, &format, &channels, nullptr);
    EXPECT_EQ(type, ZVON_SOUND_TYPE_AIFF);
    EXPECT_EQ(format, ZVON_SOUND_FORMAT_PCM16);
    EXPECT_EQ(channels, 2);
    unsigned int length = 0;
    sound->getLength(&length, ZVON_TIMEUNIT_PCM);
    EXPECT_EQ(length, 22050u / 5);
    sound->release();
    system->release();
}

} // namespace
