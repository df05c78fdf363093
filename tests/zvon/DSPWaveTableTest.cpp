// Wavetable playback: exact copies at the data's rate, resampling quality, loops, clock times,
// direction and sentences. Tone files come from sox.
#include "DSPConvert.h"
#include "DSPFilter.h"
#include "DSPGraph.h"
#include "GraphTestSupport.h"
#include "DSPWaveTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ZVON;

// The 16-bit samples of a PCM WAV file (the fmt and data chunks only).
struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};

bool readWav(const std::string& path, Wav* wav)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    auto u32 = [&](size_t at) { return uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24)); };
    auto u16 = [&](size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); };
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = u32(at + 4);
        if (at + 8 + size > b.size())
            return false;
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            if (u16(at + 8) != 1 || u16(at + 22) != 16)
                return false;
            wav->channels = u16(at + 10);
            wav->rate = int(u32(at + 12));
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            wav->samples.resize(size / 2);
            std::memcpy(wav->samples.data(), &b[at + 8], wav->samples.size() * 2);
        }
        at += 8 + size + (size & 1);
    }
    return wav->rate > 0 && !wav->samples.empty();
}

// Makes a tone with sox; skips the test when sox is not installed.
Wav makeTone(const std::string& name, int rate, int channels, const char* synth)
{
    const std::string path = std::string(RAVELMOOR_BINARY_DIR) + "/" + name;
    const std::string cmd = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
        " -b 16 '" + path + "' synth " + synth + " 2>/dev/null";
    Wav wav;
    if (std::system(cmd.c_str()) != 0 || !readWav(path, &wav))
        wav.rate = 0;
    std::remove(path.c_str());
    return wav;
}

struct LoopCase {
    const char* name;
    ZVON_MODE mode;
    int loopCount;
    float frequency;
    unsigned startFrame;
    std::vector<float> expected; // frame values from the start
};

class WaveTable : public ::testing::Test {
protected:
    static constexpr unsigned kBlock = 64;

    void start(int rate, int outputChannels = 2, int resampler = 1)
    {
        DSPGraphSettings s;
        s.blockLength = kBlock;
        s.outputRate = rate;
        s.outputChannels = outputChannels;
        s.speakerMode = outputChannels == 1 ? ZVON_SPEAKERMODE_MONO : ZVON_SPEAKERMODE_STEREO;
        s.resampler = resampler;
        ASSERT_EQ(m_graph.init(s), ZVON_OK);
        zvontest::setSoundcardRoot(m_graph, m_root);
        m_wt.setGraph(&m_graph);
        ASSERT_EQ(m_wt.alloc(DSPWaveTable::getDescriptionEx()), ZVON_OK);
        m_wt.setActive(true);
    }
    // Runs the unit on its own for frames, block by block as its parent would.
    std::vector<float> play(unsigned frames)
    {
        std::vector<float> out;
        std::vector<float> buffer(kBlock * 8);
        while (frames > 0) {
            unsigned length = std::min(frames, kBlock);
            ++m_tick;
            float* result = nullptr;
            int ch = 0;
            EXPECT_EQ(m_wt.execute(buffer.data(), &result, &length, 2, &ch, ZVON_SPEAKERMODE_STEREO, m_tick), ZVON_OK);
            out.insert(out.end(), result, result + size_t(length) * size_t(ch));
            m_wt.setLastTick(m_tick);
            m_root.setLastTick(m_tick);
            m_graph.setDSPClock(m_graph.getDSPClock() + length);
            frames -= length;
        }
        return out;
    }
    // A float ramp: frame i holds i (channel c holds i + 1000 c), with four spare frames.
    void ramp(unsigned length, int channels = 1)
    {
        m_data.assign(size_t(length + 4) * size_t(channels), 0.0f);
        for (unsigned i = 0; i < length + 4; ++i)
            for (int c = 0; c < channels; ++c)
                m_data[i * unsigned(channels) + unsigned(c)] = float(i + 1000 * unsigned(c));
        m_sound.format = ZVON_SOUND_FORMAT_PCMFLOAT;
        m_sound.channels = channels;
        m_sound.length = length;
        m_sound.data = m_data.data();
        m_wt.setSound(&m_sound);
    }

    // Plays lc's voice from its start frame over a loop of the sound set up before, and expects
    // its frames.
    void expectLoopCase(const LoopCase& lc, unsigned loopStart, unsigned loopLength)
    {
        DSPPlayState& ps = m_wt.getPlayState();
        ps.mode = lc.mode;
        ps.loopStart = loopStart;
        ps.loopLength = loopLength;
        ps.loopCount = lc.loopCount;
        m_wt.setFrequency(lc.frequency);
        m_wt.setPositionInternal(lc.startFrame);
        const std::vector<float> out = play(unsigned(lc.expected.size()));
        for (size_t i = 0; i < lc.expected.size(); ++i)
            ASSERT_EQ(out[i], lc.expected[i]) << lc.name << " frame " << i;
    }

    DSPGraph m_graph;
    DSPFilter m_root;
    DSPWaveTable m_wt;
    DSPWaveData m_sound;
    std::vector<float> m_data;
    unsigned m_tick = 0;
};

TEST_F(WaveTable, SoxToneAtItsOwnRateComesBackSampleForSample)
{
    const Wav tone = makeTone("wavetable_tone_22050.wav", 22050, 1, "1 sine 1000 vol 0.5");
    if (tone.rate == 0)
        GTEST_SKIP() << "sox is not available";
    for (int resampler : {0, 1}) {
        DSPGraph graph;
        DSPGraphSettings s;
        s.blockLength = 512;
        s.outputRate = 22050;
        s.outputChannels = 1;
        s.speakerMode = ZVON_SPEAKERMODE_MONO;
        s.resampler = resampler;
        ASSERT_EQ(graph.init(s), ZVON_OK);
        DSPFilter root;
        zvontest::setSoundcardRoot(graph, root);
        std::vector<int16_t> data = tone.samples;
        data.resize(data.size() + 4, 0); // the spare frames sample buffers keep
        DSPWaveData sound;
        sound.format = ZVON_SOUND_FORMAT_PCM16;
        sound.channels = 1;
        sound.length = unsigned(tone.samples.size());
        sound.data = data.data();
        DSPWaveTable wt;
        wt.setGraph(&graph);
        wt.alloc(DSPWaveTable::getDescriptionEx());
        wt.setSound(&sound);
        wt.setFrequency(22050.0f);
        wt.setActive(true);
        root.addInput(&wt, nullptr);

        std::vector<float> mixed(tone.samples.size() + 1000);
        ASSERT_EQ(graph.mix(mixed.data(), unsigned(mixed.size())), ZVON_OK);
        std::vector<int16_t> back(mixed.size());
        ASSERT_EQ(ZVON_DSP_Convert(back.data(), mixed.data(), 2, 5, unsigned(mixed.size()), 1, 1, 1.0f), 0);
        for (size_t i = 0; i < tone.samples.size(); ++i)
            ASSERT_EQ(back[i], tone.samples[i]) << "resampler " << resampler << " frame " << i;
        for (size_t i = tone.samples.size(); i < back.size(); ++i)
            ASSERT_EQ(back[i], 0) << "after the end, frame " << i;
        bool finished = false;
        wt.getFinished(&finished);
        EXPECT_TRUE(finished);
        root.disconnectAllInternal(true, true, true);
    }
}

// In-place radix-2 FFT, for the spectrum of the resampled tone.
void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * M_PI / double(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

TEST_F(WaveTable, Tone22050ResampledTo24000KeepsItsFrequencyAndIsClean)
{
    const Wav tone = makeTone("wavetable_tone_resample.wav", 22050, 1, "1 sine 1000 vol 0.5");
    if (tone.rate == 0)
        GTEST_SKIP() << "sox is not available";
    start(24000);
    std::vector<int16_t> data = tone.samples;
    data.resize(data.size() + 4, 0);
    m_sound.format = ZVON_SOUND_FORMAT_PCM16;
    m_sound.channels = 1;
    m_sound.length = unsigned(tone.samples.size());
    m_sound.data = data.data();
    m_wt.setSound(&m_sound);
    m_wt.setFrequency(22050.0f);
    const std::vector<float> out = play(20000); // 0.83 s, well inside the tone

    const size_t n = 16384;
    std::vector<std::complex<double>> spectrum(n);
    for (size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1));
        spectrum[i] = out[i + 1000] * hann;
    }
    fft(spectrum);
    size_t peak = 1;
    for (size_t i = 1; i < n / 2; ++i)
        if (std::abs(spectrum[i]) > std::abs(spectrum[peak]))
            peak = i;
    // Parabolic interpolation between bins for the peak's frequency.
    const double a = std::abs(spectrum[peak - 1]), b = std::abs(spectrum[peak]), c = std::abs(spectrum[peak + 1]);
    const double bin = double(peak) + 0.5 * (a - c) / (a - 2 * b + c);
    EXPECT_NEAR(bin * 24000.0 / double(n), 1000.0, 0.5);

    // Signal-to-noise: least-squares fit of a 1 kHz sine, the residual is the noise.
    const double w = 2.0 * M_PI * 1000.0 / 24000.0;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    const size_t from = 100, to = out.size() - 100;
    for (size_t i = from; i < to; ++i) {
        const double s = std::sin(w * double(i)), co = std::cos(w * double(i));
        ss += s * s;
        cc += co * co;
        sc += s * co;
        ys += out[i] * s;
        yc += out[i] * co;
    }
    const double det = ss * cc - sc * sc;
    const double A = (ys * cc - yc * sc) / det, B = (yc * ss - ys * sc) / det;
    double signal = 0, noise = 0;
    for (size_t i = from; i < to; ++i) {
        const double fit = A * std::sin(w * double(i)) + B * std::cos(w * double(i));
        signal += fit * fit;
        noise += (out[i] - fit) * (out[i] - fit);
    }
    EXPECT_NEAR(std::sqrt(A * A + B * B), 0.5, 0.01);
    EXPECT_GT(10.0 * std::log10(signal / noise), 40.0);
}

TEST_F(WaveTable, OneShotEndsExactlyAtItsLengthInTheSameBlock)
{
    start(48000);
    ramp(100);
    m_wt.setFrequency(48000.0f);
    const std::vector<float> out = play(kBlock * 2);
    for (unsigned i = 0; i < 100; ++i)
        ASSERT_EQ(out[i], float(i));
    for (unsigned i = 100; i < 2 * kBlock; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_TRUE(m_wt.getFlags() & DSPI::kFlagFinished);
    EXPECT_EQ(m_wt.getPlayState().finishedTick, 2u);
    EXPECT_EQ(m_wt.getPosition(), ZVON_FIXED64(100) << 32);
}

void PrintTo(const LoopCase& c, std::ostream* out)
{
    *out << c.name;
}

class WaveTableLoops : public WaveTable, public ::testing::WithParamInterface<LoopCase> {};

// Frames 10..14 loop. The back-and-forth data holds a mirror of the frames before the loop end
// just after it, as the sample code writes it.
TEST_P(WaveTableLoops, TurnAtTheLoopPoints)
{
    const LoopCase& lc = GetParam();
    start(48000);
    ramp(20);
    if (lc.mode & ZVON_MODE_LOOP_BIDI)
        for (int k = 0; k < 4; ++k)
            m_data[size_t(15 + k)] = m_data[size_t(14 - k)];
    expectLoopCase(lc, 10, 5);
}

INSTANTIATE_TEST_SUITE_P(WaveTable, WaveTableLoops, ::testing::Values(
    LoopCase{"NormalTwice", ZVON_MODE_LOOP_NORMAL, 2, 48000.0f, 0,
             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 10, 11, 12, 13, 14, 10, 11, 12, 13, 14,
              15, 16, 17, 18, 19, 0, 0}},
    LoopCase{"NormalForever", ZVON_MODE_LOOP_NORMAL, -1, 48000.0f, 8,
             {8, 9, 10, 11, 12, 13, 14, 10, 11, 12, 13, 14, 10, 11, 12, 13, 14, 10, 11, 12, 13, 14, 10}},
    LoopCase{"LoopCountZeroPlaysThrough", ZVON_MODE_LOOP_NORMAL, 0, 48000.0f, 0,
             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0}},
    LoopCase{"BackAndForth", ZVON_MODE_LOOP_BIDI, 1, 48000.0f, 0,
             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 14, 14, 13, 12, 11, 10, 11, 12, 13, 14,
              14, 14, 13, 12, 11, 10, 11}},
    LoopCase{"BackwardsOneShot", ZVON_MODE_LOOP_OFF, 0, -48000.0f, 8,
             {8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}},
    LoopCase{"BackwardsNormalLoop", ZVON_MODE_LOOP_NORMAL, -1, -48000.0f, 8,
             {8, 7, 6, 5, 4, 3, 2, 1, 0, 14, 13, 12, 11, 10, 14, 13}},
    LoopCase{"BackwardsInsideNormalLoop", ZVON_MODE_LOOP_NORMAL, -1, -48000.0f, 12,
             {12, 11, 10, 14, 13, 12, 11, 10, 14}}),
    [](const ::testing::TestParamInfo<LoopCase>& p) { return std::string(p.param.name); });

// Frame values from inclusive runs of frames, rising or falling: {{5, 1}, {0, 3}} is 5 4 3 2 1 0 1 2 3.
std::vector<float> frameRuns(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<float> frames;
    for (const auto& [from, to] : list)
        for (int f = from;; f += from <= to ? 1 : -1) {
            frames.push_back(float(f));
            if (f == to)
                break;
        }
    return frames;
}

// A 40-frame ramp (each frame's value is its index, so what is heard is where the voice is),
// frames 20..29 looping for ever, the voice set below (5), inside (25) and above (35) its loop,
// going forwards or backwards. Worked by hand from the playing rule:
// - forwards, the boundary is the loop's end (30); a normal loop takes its length off once there
//   and while the frame is still at or past the end, so a voice above its loop comes into it at
//   once (35 - 10 = 25);
// - backwards, a normal loop plays down to and including its start (or frame 0 below the loop),
//   then adds its length while the frame is below the loop start (-1 + 10 + 10 + 10 = 29);
// - a back-and-forth loop turns at its low frame (the loop start, or frame 0 for a voice below
//   its loop; a frame run below 0 becomes 0), which it then plays once going forwards, and at
//   the loop's end, where it plays frame 30 (the first frame after the loop) and comes back; a
//   voice above its loop going forwards turns where it is and walks back into the loop.
class WaveTableSetPositions : public WaveTable, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(WaveTableSetPositions, VoicesSetBelowInsideAndAboveTheirLoopFollowThePlayingRule)
{
    const LoopCase& lc = GetParam();
    start(48000);
    ramp(40);
    expectLoopCase(lc, 20, 10);
}

INSTANTIATE_TEST_SUITE_P(WaveTable, WaveTableSetPositions, ::testing::Values(
    LoopCase{"ForwardsBelowNormalLoop", ZVON_MODE_LOOP_NORMAL, -1, 48000.0f, 5, frameRuns({{5, 29}, {20, 29}, {20, 22}})},
    LoopCase{"ForwardsInsideNormalLoop", ZVON_MODE_LOOP_NORMAL, -1, 48000.0f, 25, frameRuns({{25, 29}, {20, 29}, {20, 22}})},
    LoopCase{"ForwardsAboveNormalLoop", ZVON_MODE_LOOP_NORMAL, -1, 48000.0f, 35, frameRuns({{25, 29}, {20, 29}, {20, 22}})},
    LoopCase{"BackwardsBelowNormalLoop", ZVON_MODE_LOOP_NORMAL, -1, -48000.0f, 5, frameRuns({{5, 0}, {29, 20}, {29, 27}})},
    LoopCase{"BackwardsInsideNormalLoop", ZVON_MODE_LOOP_NORMAL, -1, -48000.0f, 25, frameRuns({{25, 20}, {29, 20}, {29, 27}})},
    LoopCase{"BackwardsAboveNormalLoop", ZVON_MODE_LOOP_NORMAL, -1, -48000.0f, 35, frameRuns({{35, 20}, {29, 20}, {29, 27}})},
    LoopCase{"ForwardsBelowBackAndForth", ZVON_MODE_LOOP_BIDI, -1, 48000.0f, 5, frameRuns({{5, 30}, {29, 20}, {21, 30}, {29, 27}})},
    LoopCase{"ForwardsInsideBackAndForth", ZVON_MODE_LOOP_BIDI, -1, 48000.0f, 25, frameRuns({{25, 30}, {29, 20}, {21, 30}, {29, 27}})},
    LoopCase{"ForwardsAboveBackAndForth", ZVON_MODE_LOOP_BIDI, -1, 48000.0f, 35, frameRuns({{35, 20}, {21, 30}, {29, 20}, {21, 23}})},
    LoopCase{"BackwardsBelowBackAndForth", ZVON_MODE_LOOP_BIDI, -1, -48000.0f, 5, frameRuns({{5, 1}, {0, 30}, {29, 20}, {21, 23}})},
    LoopCase{"BackwardsInsideBackAndForth", ZVON_MODE_LOOP_BIDI, -1, -48000.0f, 25, frameRuns({{25, 20}, {21, 30}, {29, 20}, {21, 23}})},
    LoopCase{"BackwardsAboveBackAndForth", ZVON_MODE_LOOP_BIDI, -1, -48000.0f, 35, frameRuns({{35, 20}, {21, 30}, {29, 20}, {21, 23}})},
    // At one and a half frames per output frame (interpolated, so a ramp gives the place itself):
    // 5 3.5 2 0.5 runs to -1, which becomes 0, and the voice turns.
    LoopCase{"BackwardsBelowBackAndForthRunsBelowZero", ZVON_MODE_LOOP_BIDI, -1, -72000.0f, 5,
             {5, 3.5f, 2, 0.5f, 0, 1.5f, 3, 4.5f, 6}}),
    [](const ::testing::TestParamInfo<LoopCase>& p) { return std::string(p.param.name); });

// A back-and-forth voice going backwards, set below its loop (frames 500..999 of 1,000), seen
// where it is after each block of 64 frames: down to frame 0, then up again, not to the loop's end.
TEST_F(WaveTable, BackAndForthVoiceSetBelowItsLoopTurnsAtFrameZero)
{
    start(48000);
    ramp(1000);
    DSPPlayState& ps = m_wt.getPlayState();
    ps.mode = ZVON_MODE_LOOP_BIDI;
    ps.loopStart = 500;
    ps.loopLength = 500;
    ps.loopCount = -1;
    m_wt.setFrequency(-48000.0f);
    m_wt.setPositionInternal(100);
    for (const double expected : {36.0, 28.0, 92.0, 156.0}) {
        play(kBlock);
        EXPECT_EQ(double(m_wt.getPosition()) / double(ZVON_FIXED_ONE), expected);
    }
    EXPECT_FALSE(m_wt.isBackwards());
}

TEST_F(WaveTable, StartTimeInsideTheBlockGivesSilenceFirst)
{
    start(48000);
    ramp(1000);
    m_wt.setFrequency(48000.0f);
    m_graph.setDSPClock(10000);
    m_wt.getPlayState().startTime = 10000 + 100;
    const std::vector<float> out = play(200);
    for (unsigned i = 0; i < 100; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    for (unsigned i = 100; i < 200; ++i)
        ASSERT_EQ(out[i], float(i - 100)) << i;
}

TEST_F(WaveTable, EndTimeFinishesAndPauseTimeDeactivates)
{
    start(48000);
    ramp(1000);
    m_wt.setFrequency(48000.0f);
    m_wt.getPlayState().endTime = 30;
    std::vector<float> out = play(kBlock);
    EXPECT_EQ(out[29], 29.0f);
    EXPECT_EQ(out[30], 0.0f);
    EXPECT_EQ(out[kBlock - 1], 0.0f);
    EXPECT_TRUE(m_wt.getFlags() & DSPI::kFlagFinished);

    m_wt.getPlayState().endTime = 0;
    m_wt.setFinished(false, false);
    m_wt.getPlayState().pauseTime = m_graph.getDSPClock() + 10;
    out = play(kBlock);
    EXPECT_EQ(out[9], 39.0f);
    EXPECT_EQ(out[10], 0.0f);
    EXPECT_FALSE(m_wt.isActive());
    EXPECT_EQ(m_wt.getPlayState().pauseTime, 0u);
}

TEST_F(WaveTable, FinishRequestsTakeEffectAtTheNextBlockOrAtOnce)
{
    start(48000);
    ramp(1000);
    m_wt.setFrequency(48000.0f);
    play(kBlock);
    m_wt.setFinished(true, false);
    bool finished = true;
    m_wt.getFinished(&finished);
    EXPECT_FALSE(finished);
    const std::vector<float> out = play(kBlock);
    EXPECT_EQ(out[0], 0.0f);
    play(kBlock);
    m_wt.getFinished(&finished);
    EXPECT_TRUE(finished);
    m_wt.setFinished(false, false);
    m_wt.getFinished(&finished);
    EXPECT_FALSE(finished);
}

TEST_F(WaveTable, SoundWithoutDataFinishesAtOnce)
{
    start(48000);
    m_sound.data = nullptr;
    m_sound.length = 100;
    m_wt.setSound(&m_sound);
    m_wt.setFrequency(48000.0f);
    for (float v : play(kBlock))
        ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(m_wt.getFlags() & DSPI::kFlagFinished);
}

TEST_F(WaveTable, PositionRequestsAreClampedToTheLength)
{
    start(48000);
    EXPECT_EQ(m_wt.setPositionInternal(5), ZVON_ERR_INVALID_PARAM); // no sound yet
    ramp(50);
    m_wt.setFrequency(48000.0f);
    ASSERT_EQ(m_wt.setPosition(30, false), ZVON_OK); // through the description's callback
    EXPECT_EQ(play(1)[0], 30.0f);
    m_wt.setPositionInternal(500);
    EXPECT_EQ(play(1)[0], 0.0f);
    EXPECT_TRUE(m_wt.getFlags() & DSPI::kFlagFinished);
}

TEST_F(WaveTable, HalfSpeedInterpolatesStereoFrames)
{
    start(48000);
    ramp(10, 2);
    m_wt.setFrequency(24000.0f);
    const std::vector<float> out = play(6);
    const float want[12] = {0, 1000, 0.5f, 1000.5f, 1, 1001, 1.5f, 1001.5f, 2, 1002, 2.5f, 1002.5f};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[size_t(i)], want[i]) << i;
}

TEST_F(WaveTable, BackAndForthKeepsItsDirectionWhenTheFrequencyChanges)
{
    start(48000);
    ramp(20);
    m_wt.getPlayState().mode = ZVON_MODE_LOOP_BIDI;
    m_wt.setFrequency(-48000.0f);
    EXPECT_TRUE(m_wt.isBackwards());
    m_wt.setFrequency(44100.0f);
    EXPECT_TRUE(m_wt.isBackwards());
    m_wt.getPlayState().mode = ZVON_MODE_LOOP_OFF;
    m_wt.setFrequency(44100.0f);
    EXPECT_FALSE(m_wt.isBackwards());
}

// Frames 10..14 loop back and forth, with the four mirrored frames after the loop end and
// nothing more: a voice playing several frames per output frame passes the end by more than
// the mirror holds, and must be folded back into the loop rather than read beyond the data.
TEST_F(WaveTable, BackAndForthAtManyFramesPerOutputFrameStaysInsideItsLoop)
{
    for (float speed : {3.0f, 7.0f, 11.0f, 40.0f, 1234.5f}) {
        start(48000);
        ramp(15);
        for (int k = 0; k < 4; ++k)
            m_data[size_t(15 + k)] = m_data[size_t(14 - k)];
        m_wt.setFinished(false, false);
        m_wt.setPositionInternal(0);
        DSPPlayState& ps = m_wt.getPlayState();
        ps.mode = ZVON_MODE_LOOP_BIDI;
        ps.loopStart = 10;
        ps.loopLength = 5;
        ps.loopCount = -1;
        m_wt.setFrequency(48000.0f * speed);
        const std::vector<float> out = play(kBlock * 3);
        // The first frames walk up to the loop; afterwards only the loop (and, when a turn at
        // its start passes it by a frame or two, the frames just before it) is heard.
        for (size_t i = size_t(15 / speed) + 1; i < out.size(); ++i) {
            ASSERT_LE(out[i], 14.0f) << "speed " << speed << " frame " << i;
            ASSERT_GE(out[i], 7.0f) << "speed " << speed << " frame " << i;
        }
    }
}

TEST_F(WaveTable, ZeroLengthLoopDoesNotHangTheMixer)
{
    start(48000);
    ramp(20);
    for (ZVON_MODE mode : {ZVON_MODE_LOOP_NORMAL, ZVON_MODE_LOOP_BIDI}) {
        m_wt.setFinished(false, false);
        m_wt.setPositionInternal(0);
        m_wt.getPlayState().mode = mode;
        m_wt.getPlayState().loopStart = 5;
        m_wt.getPlayState().loopLength = 0;
        m_wt.setFrequency(48000.0f);
        const std::vector<float> out = play(30);
        EXPECT_EQ(out[19], 19.0f);
        EXPECT_EQ(out[20], 0.0f);
    }
}

TEST_F(WaveTable, SentencePlaysItsEntriesBackToBack)
{
    start(48000);
    std::vector<float> a(5 + 4), b(3 + 4);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = float(100 + i);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = float(200 + i);
    DSPWaveData sa, sb;
    sa.format = sb.format = ZVON_SOUND_FORMAT_PCMFLOAT;
    sa.length = 5;
    sa.data = a.data();
    sb.length = 3;
    sb.data = b.data();
    const DSPWaveData* subs[2] = {&sa, &sb};
    const int order[3] = {1, 0, 1};
    m_sound.format = ZVON_SOUND_FORMAT_PCMFLOAT;
    m_sound.channels = 1;
    m_sound.length = 3 + 5 + 3;
    m_sound.data = a.data();
    m_sound.subsounds = subs;
    m_sound.numSubsounds = 2;
    m_sound.sentence = order;
    m_sound.sentenceLength = 3;
    m_wt.setSound(&m_sound);
    m_wt.setFrequency(48000.0f);
    const std::vector<float> out = play(13);
    const float want[13] = {200, 201, 202, 100, 101, 102, 103, 104, 200, 201, 202, 0, 0};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(out[size_t(i)], want[i]) << i;
    EXPECT_EQ(m_wt.getPlayState().sentenceIndex, 2);
}

} // namespace
