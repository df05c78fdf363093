// Every codec delivers the channels of a file in one order, the engine's (front left, front
// right, centre, low frequency, rear left, rear right, side left, side right: as WAV files hold
// them): files of 6 and 8 channels, a tone of its own on each, made from one WAV file by sox
// (AIFF), flac, oggenc and FFmpeg's Vorbis encoder, opened by the engine, each channel's tone
// found again.
#include "CodecFileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace filetest;

constexpr int kRate = 48000;
// One tone a channel in the engine's order; the low-frequency channel's is low, as Vorbis
// encoders keep little else of that channel.
constexpr int kTones[8] = {440, 620, 810, 60, 1010, 1230, 1470, 1690};

// The power of `tone` Hz in channel `channel` of interleaved samples (Goertzel), over the
// second quarter of a second (the encoders' delays are long behind).
double tonePower(const std::vector<int16_t>& samples, int channels, int channel, int tone)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * tone / kRate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t frame = kRate / 4; frame < kRate / 2; ++frame) {
        const double s = samples[frame * size_t(channels) + size_t(channel)] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The file's samples as the engine loads them (16-bit, interleaved); empty when it cannot.
std::vector<int16_t> engineSamples(ZVON::System* system, const std::string& path, int* channels)
{
    ZVON::Sound* sound = nullptr;
    if (system->createSound(path.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_SAMPLE, nullptr, &sound) != ZVON_OK) {
        return {};
    }
    ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_NONE;
    unsigned int length = 0;
    sound->getFormat(nullptr, &format, channels, nullptr);
    sound->getLength(&length, ZVON_TIMEUNIT_PCM);
    std::vector<int16_t> samples;
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    if (format == ZVON_SOUND_FORMAT_PCM16 &&
        sound->lock(0, length * unsigned(*channels) * 2, &p1, &p2, &l1, &l2) == ZVON_OK) {
        samples.assign(static_cast<int16_t*>(p1), static_cast<int16_t*>(p1) + l1 / 2);
        sound->unlock(p1, p2, l1, l2);
    }
    sound->release();
    return samples;
}

TEST(CodecChannelOrder, SixAndEightChannelsComeOutInOneOrderFromEveryCodec)
{
    if (!have("sox")) {
        GTEST_SKIP() << "sox is not installed";
    }
    // A system on no output that takes sounds of up to eight channels.
    ZVON::System* system = nullptr;
    ASSERT_EQ(ZVON_System_Create(&system), ZVON_OK);
    ASSERT_EQ(system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
    ASSERT_EQ(system->setSoftwareFormat(kRate, ZVON_SOUND_FORMAT_PCM16, 2, 8, 1), ZVON_OK);
    ASSERT_EQ(system->init(4, 0, nullptr), ZVON_OK);
    for (const int channels : {6, 8}) {
        SCOPED_TRACE(channels);
        const std::string base = temp(std::to_string(channels) + "ch");
        std::string synth;
        for (int c = 0; c < channels; ++c) {
            synth += " sine " + std::to_string(kTones[c]);
        }
        const std::string wav = base + ".wav";
        ASSERT_TRUE(run("sox -R -n -r " + std::to_string(kRate) + " -c " + std::to_string(channels) + " -b 16 '" + wav +
                        "' synth 1" + synth + " gain -12"));
        // Each maker, when installed, and the file it writes.
        const struct {
            const char* sTool;
            std::string sCommand;
            std::string sFile;
        } makers[] = {
            {"sox", "true", wav},
            {"sox", "sox '" + wav + "' '" + base + ".aiff'", base + ".aiff"},
            {"flac", "flac --silent -f -o '" + base + ".flac' '" + wav + "'", base + ".flac"},
            {"oggenc", "oggenc -Q -q 4 -o '" + base + ".oggenc.ogg' '" + wav + "'", base + ".oggenc.ogg"},
            {"ffmpeg", "ffmpeg -y -v error -i '" + wav + "' -c:a libvorbis -q:a 4 '" + base + ".ffmpeg.ogg'",
             base + ".ffmpeg.ogg"},
        };
        for (const auto& maker : makers) {
            SCOPED_TRACE(maker.sFile);
            if (!have(maker.sTool)) {
                continue;
            }
            ASSERT_TRUE(run(maker.sCommand));
            int got = 0;
            const std::vector<int16_t> samples = engineSamples(system, maker.sFile, &got);
            ASSERT_EQ(got, channels);
            ASSERT_GE(samples.size(), size_t(kRate / 2) * size_t(channels));
            for (int c = 0; c < channels; ++c) {
                int loudest = 0;
                for (int t = 1; t < channels; ++t) {
                    if (tonePower(samples, channels, c, kTones[t]) > tonePower(samples, channels, c, kTones[loudest])) {
                        loudest = t;
                    }
                }
                EXPECT_EQ(kTones[loudest], kTones[c]) << "channel " << c;
            }
        }
    }
    system->release();
}

} // namespace
