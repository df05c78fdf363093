// Tests of the MPEG codec against FFmpeg's decoding of files that lame and twolame make from sox
// signals at test time: a table of encodings, lengths, seeks, the header rules, framing edge
// cases, clipping and damaged input.
#include "MpegTestSupport.h"

#include "../PlaybackTestSupport.h"
#include "../VectorLevelTestSupport.h"

#include "SoundI.h"
#include "codecs/MpegBitReader.h"
#include "codecs/MpegDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

namespace {

using namespace mpegtest;
using filetest::createSilentSystem;

class MpegTest : public filetest::ToolTest<> {
protected:
    MpegTest() : ToolTest({"sox", "lame", "ffmpeg", "ffprobe"}) {}
};

// --- The table of encodings ----------------------------------------------------------------

struct Encoding {
    const char* sName;
    const char* sEncoder;   // "lame" or "twolame"
    int nRate;              // Hz the signal is resampled to
    int nChannels;          // of the signal
    const char* sOptions;
};

const Encoding kEncodings[] = {
    {"l3_mpeg1_32k_cbr128_joint", "lame", 32000, 2, "-b 128 -m j"},
    {"l3_mpeg1_44k_cbr32_mono", "lame", 44100, 1, "-b 32 -m m"},
    {"l3_mpeg1_44k_cbr128_joint", "lame", 44100, 2, "-b 128 -m j"},
    {"l3_mpeg1_44k_cbr320_stereo", "lame", 44100, 2, "-b 320 -m s"},
    {"l3_mpeg1_44k_dual", "lame", 44100, 2, "-b 192 -m d"},
    {"l3_mpeg1_48k_vbr", "lame", 48000, 2, "-V 2"},
    {"l3_mpeg1_48k_cbr64_mono", "lame", 48000, 1, "-b 64 -m m"},
    {"l3_mpeg2_16k_cbr32_mono", "lame", 16000, 1, "-b 32 -m m"},
    {"l3_mpeg2_22k_cbr64_joint", "lame", 22050, 2, "-b 64 -m j"},
    {"l3_mpeg2_22k_vbr_mono", "lame", 22050, 1, "-V 5 -m m"},
    {"l3_mpeg2_24k_cbr96_stereo", "lame", 24000, 2, "-b 96 -m s"},
    {"l3_mpeg25_8k_cbr16_mono", "lame", 8000, 1, "-b 16 -m m"},
    {"l3_mpeg25_8k_cbr32_joint", "lame", 8000, 2, "-b 32 -m j"},
    {"l3_mpeg25_11k_cbr32_stereo", "lame", 11025, 2, "-b 32 -m s"},
    {"l2_mpeg1_44k_192_stereo", "twolame", 44100, 2, "-b 192 -m s"},
    {"l2_mpeg1_48k_128_joint", "twolame", 48000, 2, "-b 128 -m j"},
    {"l2_mpeg1_32k_64_mono", "twolame", 32000, 1, "-b 64 -m m"},
    {"l2_mpeg1_44k_384_stereo", "twolame", 44100, 2, "-b 384 -m s"},
    {"l2_mpeg2_22k_96_stereo", "twolame", 22050, 2, "-b 96 -m s"},
    {"l2_mpeg2_16k_32_mono", "twolame", 16000, 1, "-b 32 -m m"},
    {"l2_mpeg2_24k_64_joint", "twolame", 24000, 2, "-b 64 -m j"},
};

// Makes the encoding's file; empty when the encoder is missing.
std::string encode(const Encoding& e)
{
    const std::string source = makeSignal(e.sName, e.nChannels);
    const std::string resampled = mpegTemp(std::string(e.sName) + "_in.wav");
    run("sox -R '" + source + "' -r " + std::to_string(e.nRate) + " '" + resampled + "'");
    const std::string out = mpegTemp(std::string(e.sName) + ".mp3");
    const std::string encoder = e.sEncoder;
    if (!run("command -v " + encoder)) {
        return "";
    }
    // lame -t: no tag frame, so that every frame of the file is audio for both decoders.
    const std::string command = encoder == "lame" ? "lame -S -t " + std::string(e.sOptions) + " '" + resampled + "' '" + out + "'"
                                                  : "twolame --quiet " + std::string(e.sOptions) + " '" + resampled + "' '" + out + "'";
    return run(command) ? out : "";
}

class MpegEncodingTest : public MpegTest, public ::testing::WithParamInterface<Encoding> {};

TEST_P(MpegEncodingTest, DecodesLikeFfmpegToTheLastSample)
{
    const Encoding& e = GetParam();
    const std::string file = encode(e);
    if (file.empty()) {
        GTEST_SKIP() << e.sEncoder << " is not installed";
    }
    const Pcm reference = ffmpegDecode(file);
    ASSERT_GT(reference.frames(), 0u);

    MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), 0);
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec.format().channels, reference.nChannels);
    EXPECT_EQ(codec.format().frequency, reference.nRate);
    EXPECT_EQ(codec.format().format, ZVON_SOUND_FORMAT_PCM16);
    ZVON_RESULT last = ZVON_OK;
    const Pcm ours = codec.read(0, &last);
    EXPECT_EQ(last, ZVON_ERR_FILE_END);
    EXPECT_EQ(ours.frames(), reference.frames());
    const Difference d = compare(ours.aSamples, reference.aSamples);
    EXPECT_LE(d.nMax, kMaxLsb);
    EXPECT_LE(d.fRms, kMaxRmsLsb);

    // The decoder's vector kernels at every level the processor has give the same samples.
    zvontest::forEachVectorLevel([&](ZVON::ZVON_VECTOR_LEVEL) {
        MpegCodec again(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), 0);
        ASSERT_EQ(again.result(), ZVON_OK);
        EXPECT_TRUE(again.read(0, &last).aSamples == ours.aSamples);
    });

    // Accurate time: the scanned length is the decoded length.
    MpegCodec accurate(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(accurate.result(), ZVON_OK);
    EXPECT_EQ(accurate.format().lengthpcm, reference.frames());
}

INSTANTIATE_TEST_SUITE_P(Encodings, MpegEncodingTest, ::testing::ValuesIn(kEncodings),
                         [](const ::testing::TestParamInfo<Encoding>& p) { return std::string(p.param.sName); });

// --- Intensity stereo ------------------------------------------------------------------------

// Sets the intensity bit of the mode extension in every joint-stereo frame header.
Bytes withIntensity(Bytes bytes)
{
    forEachFrame(bytes, [&bytes](size_t at, const ZVON::MpegDecoder::Header& h) {
        if (h.nMode == 1) {
            bytes[at + 3] |= 0x10;
        }
    });
    return bytes;
}

// Counts, over the joint-stereo frames, the granules whose right channel is coded in short
// blocks, read from the side information.
int rightShortGranules(const Bytes& bytes)
{
    int count = 0;
    forEachFrame(bytes, [&bytes, &count](size_t at, const ZVON::MpegDecoder::Header& h) {
        if (h.nMode == 1 && h.nLayer == 3) {
            ZVON::MpegBitReader bits(&bytes[at + 4], size_t(h.nFrameSize));
            bits.skip(h.nProtection ? 16 : 0);
            bits.skip(h.nLsf ? 8 + 2 : 9 + 3 + 8);  // main data pointer, private bits, selection
            for (int gr = 0; gr < (h.nLsf ? 1 : 2); ++gr) {
                for (int ch = 0; ch < 2; ++ch) {
                    bits.skip(12 + 9 + 8 + (h.nLsf ? 9 : 4));
                    int blockType = 0;
                    if (bits.get1()) {
                        blockType = bits.get(2);
                        bits.skip(1 + 10 + 9);
                    } else {
                        bits.skip(15 + 7);
                    }
                    bits.skip(h.nLsf ? 2 : 3);
                    count += ch == 1 && blockType == 2;
                }
            }
        }
    });
    return count;
}

struct IntensityCase {
    const char* sName;
    int nRate;
    const char* sOptions;
    bool bBursts;   // sharp attacks, so that short blocks occur
};

const IntensityCase kIntensityCases[] = {
    {"mpeg1_44k", 44100, "-b 128", true},
    {"mpeg1_32k", 32000, "-b 96", true},
    {"mpeg2_16k_long", 16000, "-b 32", false},
    {"mpeg2_16k", 16000, "-b 32", true},
    {"mpeg2_22k", 22050, "-b 64", true},
    {"mpeg2_24k", 24000, "-b 64 --resample 24", true},
    {"mpeg25_8k", 8000, "-b 16", true},
    {"mpeg25_11k", 11025, "-b 32 --resample 11.025", true},
};

class MpegIntensityTest : public MpegTest, public ::testing::WithParamInterface<IntensityCase> {};

// Every block type at every version. In the low sampling frequencies the right channel's scale
// factors are read with the intensity lengths, so the patched files also hold granules whose
// big values run past their bits: those lines are zero, as in FFmpeg's decoding, not the
// other channel's bits; and granules whose last quadruple fills line 575 past the bits. The
// bound is one LSB, tighter than the encoding table's, except for a handful of samples in
// 10,000 at two (the scale of 32,767 against FFmpeg's 32,768 is most of one LSB on loud
// samples, rounding the rest).
TEST_P(MpegIntensityTest, DecodesLikeFfmpeg)
{
    const IntensityCase& c = GetParam();
    const std::string source = makeSignal(c.sName, 2, 2, c.bBursts);
    const std::string resampled = mpegTemp(std::string(c.sName) + "_in.wav");
    run("sox -R '" + source + "' -r " + std::to_string(c.nRate) + " '" + resampled + "'");
    const std::string plain = mpegTemp(std::string(c.sName) + "_joint.mp3");
    ASSERT_TRUE(run("lame -S -t -m j " + std::string(c.sOptions) + " '" + resampled + "' '" + plain + "'"));
    const std::string patched = mpegTemp(std::string(c.sName) + "_intensity.mp3");
    const Bytes bytes = withIntensity(readFile(plain));
    writeFile(patched, bytes);
    if (c.bBursts) {
        EXPECT_GT(rightShortGranules(bytes), 0) << "the fixture holds no short blocks";
    }
    const Pcm reference = ffmpegDecode(patched);
    ASSERT_GT(reference.frames(), 0u);
    MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec.format().frequency, c.nRate);
    const Pcm ours = codec.read();
    EXPECT_EQ(ours.frames(), reference.frames());
    const Difference d = compare(ours.aSamples, reference.aSamples);
    EXPECT_LE(d.nMax, 2);
    size_t beyondOne = 0;
    for (size_t i = 0; i < std::min(ours.aSamples.size(), reference.aSamples.size()); ++i) {
        beyondOne += std::abs(int(ours.aSamples[i]) - int(reference.aSamples[i])) > 1;
    }
    EXPECT_LE(beyondOne * 10000, ours.aSamples.size() * 2) << beyondOne << " samples differ by more than one LSB";
}

INSTANTIATE_TEST_SUITE_P(Versions, MpegIntensityTest, ::testing::ValuesIn(kIntensityCases),
                         [](const ::testing::TestParamInfo<IntensityCase>& p) { return std::string(p.param.sName); });

// --- Header rules ----------------------------------------------------------------------------

TEST(MpegHeaderTest, RefusesWhatTheDecoderDoesNotTake)
{
    const struct {
        const char* sName;
        uint8_t aHeader[4];
        bool bValid;          // with the layer II rate checks
        bool bValidInBank;    // without them
    } cases[] = {
        {"mpeg1 layer III 128 kbit/s", {0xFF, 0xFB, 0x90, 0x64}, true, true},
        {"layer I", {0xFF, 0xFF, 0x90, 0x64}, false, false},
        {"free format", {0xFF, 0xFB, 0x00, 0x64}, false, false},
        {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x64}, false, false},
        {"sampling index 3", {0xFF, 0xFB, 0x9C, 0x64}, false, false},
        {"reserved version", {0xFF, 0xEB, 0x90, 0x64}, false, false},
        {"reserved layer", {0xFF, 0xF9, 0x90, 0x64}, false, false},
        {"no sync", {0xFF, 0x1B, 0x90, 0x64}, false, false},
        {"layer II stereo 56 kbit/s", {0xFF, 0xFD, 0x30, 0x04}, false, true},
        {"layer II mpeg2 stereo 56 kbit/s", {0xFF, 0xF5, 0x70, 0x04}, false, true},
        {"layer II mono 224 kbit/s", {0xFF, 0xFD, 0xC0, 0xC4}, false, true},
        {"layer II stereo 128 kbit/s", {0xFF, 0xFD, 0x80, 0x04}, true, true},
        {"layer II stereo with a mode extension", {0xFF, 0xFD, 0x80, 0x14}, false, false},
        {"layer II joint stereo with a mode extension", {0xFF, 0xFD, 0x80, 0x54}, true, true},
        {"mpeg2.5 layer III 8 kbit/s", {0xFF, 0xE3, 0x18, 0xC4}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        ZVON::MpegDecoder decoder;
        EXPECT_EQ(decoder.decodeHeader(c.aHeader, nullptr) == ZVON_OK, c.bValid);
        decoder.clearLayerLock();
        EXPECT_EQ(decoder.decodeHeader(c.aHeader, nullptr, true) == ZVON_OK, c.bValidInBank);
    }
}

TEST(MpegHeaderTest, TheFirstLayerLocksTheOthersOut)
{
    ZVON::MpegDecoder decoder;
    const uint8_t layer3[4] = {0xFF, 0xFB, 0x90, 0x64};
    const uint8_t layer2[4] = {0xFF, 0xFD, 0x80, 0x04};
    EXPECT_EQ(decoder.decodeHeader(layer3, nullptr), ZVON_OK);
    EXPECT_EQ(decoder.decodeHeader(layer2, nullptr), ZVON_ERR_FORMAT);
    decoder.clearLayerLock();
    EXPECT_EQ(decoder.decodeHeader(layer2, nullptr), ZVON_OK);
}

TEST(MpegHeaderTest, FrameSizesFollowBitrateAndRate)
{
    const struct {
        uint8_t aHeader[4];
        int nSize;   // bytes after the header
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, 417 - 4},     // 128 kbit/s at 44.1 kHz
        {{0xFF, 0xFB, 0x92, 0x64}, 418 - 4},     // ... padded
        {{0xFF, 0xF3, 0xC0, 0x64}, 417 - 4},     // MPEG-2 128 kbit/s at 22.05 kHz: half the samples
        {{0xFF, 0xFD, 0x80, 0x04}, 417 - 4},     // layer II 128 kbit/s at 44.1 kHz
        {{0xFF, 0xE5, 0xE8, 0x04}, 2880 - 4},    // MPEG-2.5 layer II 160 kbit/s at 8 kHz
        {{0xFF, 0xE5, 0xEA, 0x04}, 2881 - 4},    // ... padded: the largest frame there is
    };
    for (const auto& c : cases) {
        ZVON::MpegDecoder decoder;
        ZVON::MpegDecoder::Header h;
        ASSERT_EQ(decoder.decodeHeader(c.aHeader, &h), ZVON_OK);
        EXPECT_EQ(h.nFrameSize, c.nSize);
        EXPECT_LE(h.nFrameSize + 4, ZVON::MpegDecoder::kMaxFrameBytes);
    }
}

// --- Framing, length and seeking ----------------------------------------------------------------

std::string lameFile(const std::string& name, const std::string& options, int channels = 2, int seconds = 2)
{
    return encoded(name, "lame -S " + options, channels, seconds);
}

TEST_F(MpegTest, XingFrameGivesTheLengthAndIsNoAudio)
{
    // lame writes "Xing" into variable-bitrate files and the same header as "Info" into
    // constant-bitrate ones.
    const struct {
        const char* sName;
        const char* sOptions;
    } cases[] = {{"xing", "-V 4"}, {"info", "-b 128"}, {"xing_mpeg2", "-V 6 --resample 22.05"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const std::string file = lameFile(c.sName, c.sOptions);
        const Pcm reference = ffmpegDecode(file, true);
        MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), 0);
        ASSERT_EQ(codec.result(), ZVON_OK);
        EXPECT_EQ(codec.format().lengthpcm, reference.frames());
        // A count the data bears out (its byte count is the file's) is the length.
        EXPECT_TRUE(codec->m_nFlags & ZVON::Codec::kFlagLengthKnown);
        const Pcm ours = codec.read();
        EXPECT_EQ(ours.frames(), reference.frames());
        const Difference d = compare(ours.aSamples, reference.aSamples);
        EXPECT_LE(d.nMax, kMaxLsb);
    }
}

// Without a frame count, only counting the frames (which reads the whole file) tells the length,
// and only accurate time counts them: otherwise the length is the estimate the first frame's size
// gives, one frame more than the data's bytes hold at that size (rounded up to even), and it is
// told as an estimate, whatever the bitrate does. The loaded sample holds the data, a stream plays
// it to its end, and accurate time tells FFmpeg's count. Files of several producers: one bitrate,
// a variable one from the first frames on, and a variable one whose first 45 frames (two seconds
// of silence) share one bitrate.
TEST_F(MpegTest, WithoutXingTheLengthIsAnEstimateAndTheSampleHoldsTheData)
{
    const std::string silence = mpegTemp("silence.wav");
    const std::string music = makeSignal("after_silence", 2, 3);
    const std::string quietFirst = mpegTemp("silence_then_music.wav");
    ASSERT_TRUE(run("sox -R -n -r 44100 -c 2 '" + silence + "' trim 0 2"));
    ASSERT_TRUE(run("sox -R '" + silence + "' '" + music + "' '" + quietFirst + "'"));
    const struct {
        const char* sName;
        std::string sFile;
    } files[] = {
        {"one_bitrate", lameFile("estimate", "-t -b 128")},
        {"variable", lameFile("estimate_vbr", "-t -V 2")},
        {"variable_ffmpeg",
         encoded("estimate_ffmpeg",
                 "sh -c 'ffmpeg -v error -y -i \"$0\" -c:a libmp3lame -q:a 2 -write_xing 0 -id3v2_version 0 \"$1\"'")},
        {"variable_after_silence", mpegTemp("silence_then_music.mp3")},
    };
    ASSERT_TRUE(run("lame -S -t -V 2 '" + quietFirst + "' '" + files[3].sFile + "'"));
    for (const auto& f : files) {
        SCOPED_TRACE(f.sName);
        const Bytes bytes = readFile(f.sFile);
        const Pcm reference = ffmpegDecode(f.sFile);
        ASSERT_GT(reference.frames(), 0u);
        MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
        ASSERT_EQ(codec.result(), ZVON_OK);
        ZVON::MpegDecoder decoder;
        ZVON::MpegDecoder::Header h;
        ASSERT_EQ(decoder.decodeHeader(bytes.data(), &h), ZVON_OK);
        const unsigned int even = (unsigned(h.nFrameSize) + 1) & ~1u;
        const unsigned int frames = (unsigned(bytes.size()) + even - 1) / even;
        const unsigned int estimate = (frames + 1) * 1152u;
        EXPECT_EQ(codec.format().lengthpcm, estimate);
        EXPECT_FALSE(codec->m_nFlags & ZVON::Codec::kFlagLengthKnown);
        MpegCodec counted(ZVON::CodecMPEG::getDescriptionEx(), bytes, ZVON_MODE_ACCURATE_TIME);
        ASSERT_EQ(counted.result(), ZVON_OK);
        EXPECT_EQ(counted.format().lengthpcm, reference.frames());
        EXPECT_TRUE(counted->m_nFlags & ZVON::Codec::kFlagLengthKnown);

        // Through the public interface: opened only or as a stream the estimate is told; the
        // estimate is no size for the sample, which holds the decoded audio to the end of the data.
        OpeningSystem system;
        for (const ZVON_MODE mode : {ZVON_MODE(ZVON_MODE_OPEN_ONLY), ZVON_MODE(ZVON_MODE_CREATE_STREAM)}) {
            SCOPED_TRACE(mode);
            ZVON::Sound* sound = nullptr;
            ASSERT_EQ(system->createSound(f.sFile.c_str(), ZVON_MODE_SOFTWARE | mode, nullptr, &sound), ZVON_OK);
            unsigned int length = 0;
            ASSERT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
            EXPECT_EQ(length, estimate);
            sound->release();
        }
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(f.sFile.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
        unsigned int length = 0;
        ASSERT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_EQ(length, reference.frames());
        const std::vector<int16_t> data = soundSamples(sound);
        ASSERT_EQ(data.size(), reference.aSamples.size());
        const Difference d = compare(data, reference.aSamples);
        EXPECT_LE(d.nMax, kMaxLsb);
        EXPECT_LE(d.fRms, kMaxRmsLsb);
        sound->release();
        const std::vector<int16_t> streamed = rendered(f.sFile, "--stream");
        EXPECT_EQ(streamed.size(), reference.aSamples.size());
    }
}

// A loud first second and a quiet rest of `quietSeconds`, at a variable bitrate without a "Xing"
// frame: the first frame is large, so the length estimated from its size is far below the real
// one. The file's path, empty when a tool failed.
std::string loudThenQuietWithoutCount(const std::string& name, int quietSeconds)
{
    const std::string loud = mpegTemp(name + "_loud.wav");
    const std::string quiet = mpegTemp(name + "_quiet.wav");
    const std::string source = mpegTemp(name + "_source.wav");
    const std::string file = mpegTemp(name + ".mp3");
    const bool made = run("sox -R -n -r 44100 -c 2 '" + loud + "' synth 1 whitenoise pinknoise gain -6") &&
                      run("sox -R -n -r 44100 -c 2 '" + quiet + "' synth " + std::to_string(quietSeconds) +
                          " sine 440 sine 660 gain -30") &&
                      run("sox -R '" + loud + "' '" + quiet + "' '" + source + "'") &&
                      run("lame -S -t -V 2 '" + source + "' '" + file + "'");
    return made ? file : std::string();
}

TEST_F(MpegTest, VariableBitrateWithoutXingPlaysToTheEndOfItsDataAsSampleAndStream)
{
    // The estimate is under three quarters of the real length. It is told as an estimate, and
    // accurate time counts the frames; the sample and the stream hold and play the data.
    const std::string file = loudThenQuietWithoutCount("vbr_noxing", 5);
    ASSERT_FALSE(file.empty());
    const Pcm reference = ffmpegDecode(file);
    ASSERT_GT(reference.frames(), 44100u * 5);
    MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), 0);
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_LT(codec.format().lengthpcm, reference.frames() * 3 / 4);
    EXPECT_FALSE(codec->m_nFlags & ZVON::Codec::kFlagLengthKnown);
    const Pcm read = codec.read();
    EXPECT_EQ(read.frames(), reference.frames());
    MpegCodec counted(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(counted.result(), ZVON_OK);
    EXPECT_EQ(counted.format().lengthpcm, reference.frames());
    EXPECT_TRUE(counted->m_nFlags & ZVON::Codec::kFlagLengthKnown);

    {
        OpeningSystem system;
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(file.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
        const std::vector<int16_t> sample = soundSamples(sound);
        sound->release();
        ASSERT_EQ(sample.size(), reference.aSamples.size());
        const Difference d = compare(sample, reference.aSamples);
        EXPECT_LE(d.nMax, kMaxLsb);
        EXPECT_LE(d.fRms, kMaxRmsLsb);
    }

    for (const std::string options : {"", "--stream"}) {
        SCOPED_TRACE(options);
        const std::vector<int16_t> out = rendered(file, options);
        ASSERT_EQ(out.size(), reference.aSamples.size());
        const Difference d = compare(out, reference.aSamples);
        EXPECT_LE(d.nMax, kMaxLsb);
        EXPECT_LE(d.fRms, kMaxRmsLsb);
    }
}

// A stream whose length is not final seeks anywhere its data holds, as FFmpeg does: an MP3 whose
// frame count the data is still to bear out (halved, the encoder's tag's checksum made to match,
// told 65,484 frames of the 132,300 its data holds), and one without a count whose length is an
// estimate (of a quiet end after a loud start, far below the data). It plays from there to the
// data's end. A seek past the data's end is out of range (38), and the stream plays on as before
// it. The stream refused a seek past the length it told, 38 for 100,000.
TEST_F(MpegTest, AStreamSeeksPastALengthThatIsNotFinalWhereverItsDataGoes)
{
    const std::string halved = mpegTemp("seek_halved.mp3");
    {
        Bytes bytes = readFile(lameFile("seek_counted", "-V 2", 2, 3));
        const XingPlaces places = findXing(bytes);
        ASSERT_NE(places.nCountAt, 0u);
        setXingCount(bytes, places, xingCount(bytes, places) / 2, true);
        writeFile(halved, bytes);
    }
    const std::string estimated = loudThenQuietWithoutCount("seek_estimated", 3);
    ASSERT_FALSE(estimated.empty());
    for (const std::string& file : {halved, estimated}) {
        SCOPED_TRACE(file);
        const Pcm reference = ffmpegDecode(file, true);
        // What the stream tells at its open, and places past it.
        unsigned int told = 0;
        {
            OpeningSystem system;
            ZVON::Sound* sound = nullptr;
            ASSERT_EQ(system->createStream(file.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
            sound->getLength(&told, ZVON_TIMEUNIT_PCM);
            sound->release();
        }
        ASSERT_LT(told + 20000, reference.frames());
        const auto play = [&](unsigned int from, unsigned int jumpTo, ZVON_RESULT* jumped) {
            zvontest::Renderer r("seek_past", 44100, 2);
            ZVON_CREATESOUNDEXINFO info{};
            info.cbsize = sizeof(info);
            info.initialseekposition = from;
            ZVON::Sound* sound = nullptr;
            EXPECT_EQ(r->createStream(file.c_str(), ZVON_MODE_SOFTWARE, &info, &sound), ZVON_OK);
            ZVON::Channel* channel = nullptr;
            if (sound) {
                EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
            }
            bool playing = channel != nullptr;
            for (int i = 0; i < 4000 && playing; ++i) {
                if (i == 40 && jumped) {
                    *jumped = channel->setPosition(jumpTo, ZVON_TIMEUNIT_PCM);
                }
                r.update();
                channel->isPlaying(&playing);
            }
            if (sound) {
                sound->release();
            }
            return r.finish();
        };
        for (const unsigned int from : {told + 10000, unsigned(reference.frames()) - 3000}) {
            SCOPED_TRACE(from);
            const std::vector<int16_t> heard = play(from, 0, nullptr);
            const std::vector<int16_t> expected(reference.aSamples.begin() + long(from) * 2, reference.aSamples.end());
            ASSERT_GE(heard.size(), expected.size());
            const Difference d = compare(std::vector<int16_t>(heard.begin(), heard.begin() + long(expected.size())), expected);
            EXPECT_LE(d.nMax, kMaxLsb);
            EXPECT_TRUE(std::all_of(heard.begin() + long(expected.size()), heard.end(), [](int16_t v) { return v == 0; }));
        }
        ZVON_RESULT jumped = ZVON_OK;
        const std::vector<int16_t> whole = play(0, unsigned(reference.frames()) + 100000, &jumped);
        EXPECT_EQ(jumped, ZVON_ERR_INVALID_POSITION);
        ASSERT_GE(whole.size(), reference.aSamples.size());
        EXPECT_LE(compare(std::vector<int16_t>(whole.begin(), whole.begin() + long(reference.aSamples.size())),
                          reference.aSamples)
                      .nMax,
                  kMaxLsb);
    }
}

TEST_F(MpegTest, SeeksInUnpaddedConstantBitrateFilesLandOnTheirFrame)
{
    // twolame writes every frame at one size (no padding) where 44.1 kHz gives a fraction of a
    // byte a frame; lame pads. Without accurate time each seek lands on the frame it names.
    if (!run("command -v twolame")) {
        GTEST_SKIP() << "twolame is not installed";
    }
    const std::string source = makeSignal("unpadded", 2, 4);
    const struct {
        const char* sName;
        std::string sCommand;
    } files[] = {
        {"twolame_192", "twolame --quiet -b 192 '" + source + "' '" + mpegTemp("unpadded_192.mp2") + "'"},
        {"twolame_128", "twolame --quiet -b 128 '" + source + "' '" + mpegTemp("unpadded_128.mp2") + "'"},
        {"lame_padded", "lame -S -t -b 128 '" + source + "' '" + mpegTemp("padded_128.mp3") + "'"},
    };
    const std::string paths[] = {mpegTemp("unpadded_192.mp2"), mpegTemp("unpadded_128.mp2"), mpegTemp("padded_128.mp3")};
    for (size_t f = 0; f < 3; ++f) {
        SCOPED_TRACE(files[f].sName);
        ASSERT_TRUE(run(files[f].sCommand));
        const Bytes bytes = readFile(paths[f]);
        MpegCodec whole(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
        ASSERT_EQ(whole.result(), ZVON_OK);
        const Pcm all = whole.read();
        MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
        const size_t count = 1152;
        for (int i = 0; i < 21; ++i) {
            const size_t position = size_t(i) * (all.frames() - 2 * count) / 20 + size_t(i) * 37;
            SCOPED_TRACE(position);
            ASSERT_EQ(codec->setPosition(0, unsigned(position), ZVON_TIMEUNIT_PCM), ZVON_OK);
            const Pcm part = codec.read(count);
            ASSERT_EQ(part.frames(), count);
            const std::vector<int16_t> expected(all.aSamples.begin() + long(position) * 2,
                                                all.aSamples.begin() + long(position + count) * 2);
            EXPECT_TRUE(part.aSamples == expected);
        }
    }
}

TEST_F(MpegTest, SeeksGiveTheSamplesOfTheContinuousDecode)
{
    const struct {
        const char* sName;
        const char* sOptions;
        ZVON_MODE nMode;
    } cases[] = {
        {"cbr", "-t -b 128", 0},
        {"cbr_mono_mpeg2", "-t -b 32 --resample 22.05 -m m", 0},
        {"vbr_accurate", "-t -V 3", ZVON_MODE_ACCURATE_TIME},
        {"cbr_accurate", "-t -b 96", ZVON_MODE_ACCURATE_TIME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const Bytes bytes = readFile(lameFile(c.sName, c.sOptions, 2, 3));
        MpegCodec whole(ZVON::CodecMPEG::getDescriptionEx(), bytes, c.nMode);
        ASSERT_EQ(whole.result(), ZVON_OK);
        const Pcm all = whole.read();
        ASSERT_GT(all.frames(), 20000u);
        const int channels = all.nChannels;
        MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), bytes, c.nMode);
        ASSERT_EQ(codec.result(), ZVON_OK);
        const size_t count = 2000;
        for (size_t position : {size_t(0), size_t(1), size_t(575), size_t(1152), size_t(5000), size_t(12345),
                                all.frames() / 2, all.frames() - count, size_t(7)}) {
            SCOPED_TRACE(position);
            ASSERT_EQ(codec->setPosition(0, unsigned(position), ZVON_TIMEUNIT_PCM), ZVON_OK);
            const Pcm part = codec.read(count);
            ASSERT_EQ(part.frames(), count);
            const std::vector<int16_t> expected(all.aSamples.begin() + long(position) * channels,
                                                all.aSamples.begin() + long(position + count) * channels);
            EXPECT_TRUE(part.aSamples == expected);
        }
    }
}

TEST_F(MpegTest, XingSeeksLandWithinTwoFramesOfTheTarget)
{
    const Bytes bytes = readFile(lameFile("xing_seek", "-V 3", 2, 4));
    MpegCodec whole(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
    ASSERT_EQ(whole.result(), ZVON_OK);
    const Pcm all = whole.read();
    MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
    const long count = 1152;
    for (long position : {long(30000), long(80000), long(all.frames()) / 2, long(all.frames()) - 10000}) {
        SCOPED_TRACE(position);
        ASSERT_EQ(codec->setPosition(0, unsigned(position), ZVON_TIMEUNIT_PCM), ZVON_OK);
        const Pcm part = codec.read(size_t(count));
        // Where the samples read match the continuous decode, within two frames either way.
        EXPECT_LE(std::abs(landing(all, part, position, 2, kMaxLsb)), 2 * 1152)
            << "the samples read are nowhere within two frames of the target";
    }
}

TEST_F(MpegTest, OneFrameFileOpensAndDecodes)
{
    const Bytes bytes = readFile(lameFile("one", "-t -b 128"));
    ZVON::MpegDecoder decoder;
    ZVON::MpegDecoder::Header h;
    ASSERT_EQ(decoder.decodeHeader(bytes.data(), &h), ZVON_OK);
    const Bytes frame(bytes.begin(), bytes.begin() + h.nFrameSize + 4);
    MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), frame, 0);
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec.read().frames(), 1152u);
}

TEST_F(MpegTest, LowSamplingFrequencyLayerThreeFramesHold576Samples)
{
    const Bytes bytes = readFile(lameFile("lsf", "-t -b 64 --resample 22.05"));
    ZVON::MpegDecoder decoder;
    ZVON::MpegDecoder::Header h;
    ASSERT_EQ(decoder.decodeHeader(bytes.data(), &h), ZVON_OK);
    std::vector<int16_t> out(1152 * 2);
    int samples = 0;
    EXPECT_EQ(decoder.decodeFrame(bytes.data(), h.nFrameSize + 4, out.data(), 2, &samples), ZVON_OK);
    EXPECT_EQ(samples, 576);
}

TEST(MpegFramingTest, ZeroBytesAreRefusedAfterTheSearchLimit)
{
    const Bytes zeros(5000, 0);
    MpegCodec limited(ZVON::CodecMPEG::getDescriptionEx(), zeros, 0);
    EXPECT_EQ(limited.result(), ZVON_ERR_FORMAT);
    // With the whole-file search the end of the data ends it.
    MpegCodec whole(ZVON::CodecMPEG::getDescriptionEx(), zeros, ZVON_MODE_MPEG_SEARCH);
    EXPECT_EQ(whole.result(), ZVON_ERR_FILE_END);
}

TEST_F(MpegTest, AFrameFoundLateIsFoundOnlyWithTheWholeFileSearch)
{
    Bytes bytes(6000, 0);
    const Bytes audio = readFile(lameFile("late", "-t -b 128"));
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    MpegCodec limited(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
    EXPECT_EQ(limited.result(), ZVON_ERR_FORMAT);
    MpegCodec whole(ZVON::CodecMPEG::getDescriptionEx(), bytes, ZVON_MODE_MPEG_SEARCH);
    EXPECT_EQ(whole.result(), ZVON_OK);
    EXPECT_EQ(whole->m_nSrcDataOffset, 6000u);
}

// RIFF WAVE around `payload` with the given format tag.
Bytes wrap(const Bytes& payload, uint16_t tag, int channels, int rate)
{
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    auto put16 = [&b](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    b.insert(b.end(), {'f', 'm', 't', ' '});
    put32(16);
    put16(tag);
    put16(uint32_t(channels));
    put32(uint32_t(rate));
    put32(uint32_t(rate * channels * 2));
    put16(uint32_t(channels * 2));
    put16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(uint32_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    if (payload.size() & 1) {
        b.push_back(0);
    }
    b.insert(b.end(), {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'});
    const uint32_t size = uint32_t(b.size() - 8);
    b[4] = uint8_t(size);
    b[5] = uint8_t(size >> 8);
    b[6] = uint8_t(size >> 16);
    b[7] = uint8_t(size >> 24);
    return b;
}

TEST_F(MpegTest, RiffWrapperOfMpegOpensAtItsDataWhilePcmStaysWithTheWavCodec)
{
    const std::string file = lameFile("riff", "-t -b 128");
    const Bytes mp3 = readFile(file);
    const Pcm reference = ffmpegDecode(file);
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    const struct {
        uint16_t nTag;
        ZVON_SOUND_TYPE eType;
    } cases[] = {{0x55, ZVON_SOUND_TYPE_MPEG}, {0x50, ZVON_SOUND_TYPE_MPEG}, {1, ZVON_SOUND_TYPE_WAV}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nTag);
        Bytes wrapped = wrap(mp3, c.nTag, 2, 44100);
        ZVON_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(wrapped.size());
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(wrapped.data()),
                                      ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE | ZVON_MODE_ACCURATE_TIME, &info,
                                      &sound),
                  ZVON_OK);
        ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
        sound->getFormat(&type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, c.eType);
        if (c.eType == ZVON_SOUND_TYPE_MPEG) {
            unsigned int length = 0;
            const std::vector<int16_t> data = soundSamples(sound, &length);
            EXPECT_EQ(length, reference.frames());
            ASSERT_FALSE(data.empty());
            EXPECT_LE(compare(data, reference.aSamples).nMax, kMaxLsb);
        }
        sound->release();
    }
    system->release();
}

TEST_F(MpegTest, TrailingTagBlockIsSkippedAndReadingEndsAtTheData)
{
    Bytes bytes = readFile(lameFile("trailing", "-t -b 96"));
    MpegCodec plain(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
    const Pcm expected = plain.read();
    Bytes tag(128, ' ');
    std::memcpy(tag.data(), "TAG", 3);
    tag[3] = 0xFF;  // a sync-looking byte inside the block
    tag[4] = 0xFB;
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    MpegCodec tagged(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
    ASSERT_EQ(tagged.result(), ZVON_OK);
    ZVON_RESULT last = ZVON_OK;
    const Pcm ours = tagged.read(0, &last);
    EXPECT_EQ(last, ZVON_ERR_FILE_END);
    EXPECT_TRUE(ours.aSamples == expected.aSamples);
}

TEST_F(MpegTest, FullScaleClipsInsteadOfWrapping)
{
    const std::string wav = mpegTemp("loud.wav");
    run("sox -R -n -r 44100 -c 1 '" + wav + "' synth 1 square 440 gain -0.1");
    const std::string file = mpegTemp("loud.mp3");
    ASSERT_TRUE(run("lame -S -t -b 192 '" + wav + "' '" + file + "'"));
    const Pcm reference = ffmpegDecode(file);
    MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), 0);
    const Pcm ours = codec.read();
    int high = 0;
    int low = 0;
    for (int16_t s : ours.aSamples) {
        high += s == 32767;
        low += s == -32768;
    }
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
    // A wrapped sample would lie a whole range away from the reference.
    EXPECT_LE(compare(ours.aSamples, reference.aSamples).nMax, kMaxLsb);
}

// --- Damaged input -------------------------------------------------------------------------------

// Decodes whatever opens, to the end, and seeks; the point is that it returns.
void decodeAnything(const Bytes& bytes)
{
    MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
    if (codec.result() != ZVON_OK) {
        return;
    }
    codec.read();
    if (codec->setPosition(0, 3000, ZVON_TIMEUNIT_PCM) == ZVON_OK) {
        codec.read(2000);
    }
}

// An MP3 cut so early that no whole frame of audio is left (after its "Xing" frame, or a per cent
// into a 3 s file) streams as what is there, as FFmpeg decodes it: nothing, and the stream ends.
// It failed to stream as "engine error (38)": its length of none was no place to start from.
TEST_F(MpegTest, AFileCutBeforeItsFirstWholeFrameOfAudioStreamsAsNothing)
{
    const Bytes bytes = readFile(lameFile("cut_early", "-V 2", 2, 3));
    const XingPlaces places = findXing(bytes);
    ASSERT_NE(places.nCountAt, 0u);
    size_t xingEnd = 0;
    forEachFrame(bytes, [&](size_t at, const ZVON::MpegDecoder::Header& h) {
        if (xingEnd == 0) {
            xingEnd = at + size_t(h.nFrameSize) + 4;
        }
    });
    ASSERT_GT(xingEnd, 0u);
    OpeningSystem system;
    for (const size_t kept : {bytes.size() / 100, xingEnd + 100}) {
        SCOPED_TRACE(kept);
        const std::string file = mpegTemp("cut_early_" + std::to_string(kept) + ".mp3");
        writeFile(file, Bytes(bytes.begin(), bytes.begin() + long(kept)));
        ASSERT_EQ(ffmpegDecode(file, true).frames(), 0u);
        const std::string wav = file + ".wav";
        ASSERT_TRUE(run("'" + std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render' --stream -o '" + wav + "' '" +
                        file + "'"));
        EXPECT_TRUE(takeRenderedWav(wav).empty());
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createStream(file.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
        bool playing = true;
        for (int i = 0; i < 200 && playing; ++i) {
            system->update();
            channel->isPlaying(&playing);
        }
        EXPECT_FALSE(playing);
        unsigned int length = 1;
        EXPECT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_EQ(length, 0u);
        sound->release();
    }
}

TEST_F(MpegTest, EveryTruncationOpensOrFailsWithAResult)
{
    const Bytes bytes = readFile(lameFile("cut", "-b 16 --resample 8 -m m", 1, 1));
    ASSERT_GT(bytes.size(), 500u);
    for (size_t n = 0; n <= bytes.size(); ++n) {
        decodeAnything(Bytes(bytes.begin(), bytes.begin() + long(n)));
    }
}

TEST_F(MpegTest, RandomByteFlipsDecodeOrFail)
{
    const struct {
        const char* sName;
        const char* sEncoder;
    } cases[] = {{"flip3", "lame -S -b 64"}, {"flip2", "twolame --quiet -b 128"}};
    std::mt19937 random(1234);
    for (const auto& c : cases) {
        const std::string source = makeSignal(c.sName, 2, 1);
        const std::string file = mpegTemp(std::string(c.sName) + ".mp3");
        // Both encoders come with the project's setup: one missing or failing is a failure here,
        // not a half of the test quietly left out.
        ASSERT_TRUE(run(std::string(c.sEncoder) + " '" + source + "' '" + file + "'")) << c.sEncoder << " failed";
        const Bytes bytes = readFile(file);
        {
            // Undamaged, the file decodes: the flips below reach this layer's decoder.
            MpegCodec clean(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
            ASSERT_EQ(clean.result(), ZVON_OK) << c.sEncoder;
            ASSERT_GT(clean.read().frames(), 0u) << c.sEncoder;
        }
        for (int round = 0; round < 60; ++round) {
            Bytes damaged = bytes;
            for (int k = 0; k < 40; ++k) {
                damaged[random() % damaged.size()] ^= uint8_t(1u << (random() % 8));
            }
            decodeAnything(damaged);
        }
    }
}

TEST_F(MpegTest, CraftedSideInformationStaysInsideTheBuffers)
{
    const Bytes bytes = readFile(lameFile("crafted", "-t -b 128", 2, 1));
    ZVON::MpegDecoder probe;
    ZVON::MpegDecoder::Header h;
    ASSERT_EQ(probe.decodeHeader(bytes.data(), &h), ZVON_OK);
    const size_t frameBytes = size_t(h.nFrameSize) + 4;
    // Side information all ones (largest pointers, lengths, counts and tables 14 and 31),
    // alternating, or with tables 4 and 14 for every region.
    const uint8_t patterns[] = {0xFF, 0xAA, 0x55, 0x0E, 0x04};
    for (uint8_t pattern : patterns) {
        SCOPED_TRACE(int(pattern));
        Bytes damaged = bytes;
        for (size_t at = 0; at + frameBytes <= damaged.size(); at += frameBytes) {
            for (size_t k = 4; k < 4 + 32; ++k) {
                damaged[at + k] = pattern;
            }
        }
        decodeAnything(damaged);
        ZVON::MpegDecoder decoder;
        std::vector<int16_t> out(1152 * 2);
        for (size_t at = 0; at + frameBytes <= damaged.size(); at += frameBytes) {
            int samples = 0;
            decoder.decodeFrame(&damaged[at], int(frameBytes), out.data(), 2, &samples);
        }
    }
}

TEST_F(MpegTest, TwoThreadsOpenAndDecodeAtOnce)
{
    const Bytes a = readFile(lameFile("thread_a", "-t -b 128"));
    const Bytes b = readFile(lameFile("thread_b", "-t -b 64 --resample 22.05 -m m"));
    MpegCodec ra(ZVON::CodecMPEG::getDescriptionEx(), a, 0);
    MpegCodec rb(ZVON::CodecMPEG::getDescriptionEx(), b, 0);
    const Pcm expectA = ra.read();
    const Pcm expectB = rb.read();
    Pcm gotA;
    Pcm gotB;
    // The description is filled once, as the engine's registration does; then the two opens
    // and decodes run at the same time (clean under ThreadSanitizer).
    const ZVON::ZVON_CODEC_DESCRIPTION_EX description = *ZVON::CodecMPEG::getDescriptionEx();
    std::thread first([&] {
        MpegCodec codec(&description, a, 0);
        gotA = codec.read();
    });
    std::thread second([&] {
        MpegCodec codec(&description, b, 0);
        gotB = codec.read();
    });
    first.join();
    second.join();
    EXPECT_TRUE(gotA.aSamples == expectA.aSamples);
    EXPECT_TRUE(gotB.aSamples == expectB.aSamples);
}

} // namespace
