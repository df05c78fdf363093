// The spectrum analyser: tones on and between bin centres through every window at every size,
// compared with numpy's FFT of the same history; the channel's spectrum and wave-data queries
// on what a voice really played.
#include "PlaybackTestSupport.h"
#include "spectrum/DSPFFT.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ZVON::DSPFFT;

bool haveNumpy()
{
    return std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") == 0;
}

struct Case {
    int nSize;
    int nWindow;
    double fBin;       // tone frequency in bins (fractional: between centres)
    double fAmplitude;
    std::vector<float> aHistory;  // the samples the analyser reads, oldest first
    std::vector<float> aOurs;     // its size / 2 magnitudes
};

TEST(DSPFFTTest, MagnitudesMatchNumpyForEveryWindowAndSize)
{
    if (!haveNumpy()) {
        GTEST_SKIP() << "python3-numpy is not installed";
    }
    std::vector<Case> cases;
    uint32_t seed = 12345;
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return double(int32_t(seed)) / 2147483648.0;
    };
    for (int size = 128; size <= DSPFFT::kMaxPoints; size *= 2) {
        for (int window = 0; window <= 6; ++window) {  // 6 is not a window: the rectangle
            for (double bin : {double(size / 16), size / 8 + 0.5, size / 4 + 0.25, 3.0}) {
                Case c;
                c.nSize = size;
                c.nWindow = window;
                c.fBin = bin;
                c.fAmplitude = window == 0 ? 0.3 : 0.9;
                // A stereo ring of one and a half times the size, read from its middle so that
                // the read wraps; the tone is in channel 1, noise in channel 0.
                const unsigned int length = unsigned(size) * 3 / 2;
                const unsigned int start = length - unsigned(size) / 3;
                std::vector<float> ring(size_t(length) * 2);
                c.aHistory.resize(size_t(size));
                for (int i = 0; i < size; ++i) {
                    const float v = float(c.fAmplitude * std::sin(2.0 * M_PI * bin * i / size + 0.3) +
                                          0.01 * noise());
                    c.aHistory[size_t(i)] = v;
                    const size_t at = (start + unsigned(i)) % length;
                    ring[at * 2 + 1] = v;
                    ring[at * 2] = float(noise());
                }
                c.aOurs.assign(size_t(size / 2), -1.0f);
                ASSERT_EQ(DSPFFT::shared().getSpectrum(ring.data(), start, length, c.aOurs.data(), size, 1, 2, window),
                          ZVON_OK);
                cases.push_back(std::move(c));
            }
        }
    }
    const std::string in = zvontest::testFilePath("zvon_fft_", "in.bin");
    const std::string out = zvontest::testFilePath("zvon_fft_", "out.bin");
    {
        std::ofstream f(in, std::ios::binary);
        for (const Case& c : cases) {
            const int32_t head[2] = {c.nSize, c.nWindow};
            f.write(reinterpret_cast<const char*>(head), sizeof head);
            f.write(reinterpret_cast<const char*>(c.aHistory.data()), std::streamsize(c.aHistory.size() * 4));
        }
    }
    const std::string script = std::string(RAVELMOOR_TEST_DIR) + "/spectrum_reference.py";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + in + "' '" + out + "'").c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t at = 0;
    for (const Case& c : cases) {
        ASSERT_LE(at + c.aOurs.size() * 4, bytes.size());
        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t k = 0; k < c.aOurs.size(); ++k) {
            float reference = 0.0f;
            std::memcpy(&reference, bytes.data() + at + k * 4, 4);
            const double d = std::fabs(double(c.aOurs[k]) - double(reference));
            if (d > worst) {
                worst = d;
                worstAt = k;
            }
        }
        at += c.aOurs.size() * 4;
        EXPECT_LE(worst, 1e-3) << "size " << c.nSize << " window " << c.nWindow << " bin " << c.fBin << " at " << worstAt;
    }
    EXPECT_EQ(at, bytes.size());
    std::remove(in.c_str());
    std::remove(out.c_str());
}

TEST(DSPFFTTest, ABinCentreToneWithTheRectanglePeaksAtItsBin)
{
    const int size = 1024;
    std::vector<float> ring(size);
    for (int i = 0; i < size; ++i) {
        ring[size_t(i)] = float(0.6 * std::cos(2.0 * M_PI * 40 * i / size));
    }
    std::vector<float> spectrum(size / 2, -1.0f);
    ASSERT_EQ(DSPFFT::shared().getSpectrum(ring.data(), 0, size, spectrum.data(), size, 0, 1, 0), ZVON_OK);
    EXPECT_NEAR(spectrum[40], 0.75f, 1e-3);  // 2.5 x 0.6 / 2
    for (int k = 0; k < size / 2; ++k) {
        if (k != 40) {
            EXPECT_LT(spectrum[size_t(k)], 1e-3) << k;
        }
    }
    // A loud tone is clamped to 1, and the last entry is written too.
    for (int i = 0; i < size; ++i) {
        ring[size_t(i)] = float(0.99 * std::cos(2.0 * M_PI * 511 * i / size));
    }
    ASSERT_EQ(DSPFFT::shared().getSpectrum(ring.data(), 0, size, spectrum.data(), size, 0, 1, 0), ZVON_OK);
    EXPECT_FLOAT_EQ(spectrum[511], 1.0f);
    // Sizes and channels out of range.
    for (int bad : {64, 100, 32768}) {
        EXPECT_EQ(DSPFFT::shared().getSpectrum(ring.data(), 0, size, spectrum.data(), bad, 0, 1, 0),
                  ZVON_ERR_INVALID_PARAM)
            << bad;
    }
    EXPECT_EQ(DSPFFT::shared().getSpectrum(ring.data(), 0, size, spectrum.data(), 512, 1, 1, 0), ZVON_ERR_INVALID_PARAM);
}

TEST(ChannelSpectrumTest, WaveDataIsTheLastFramesPlayedAndTheSpectrumFindsTheTone)
{
    const int rate = 48000;
    zvontest::Renderer r("spectrum", rate, 2);
    // A mono tone at the mixer's rate on bin 32 of a 2048-point transform, quiet enough not
    // to clamp.
    std::vector<int16_t> samples(static_cast<size_t>(rate));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * 32.0 * double(i) / 2048.0)));
    }
    ZVON::Sound* sound = r.sound(samples, 1, rate);
    ASSERT_NE(sound, nullptr);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    std::vector<float> wave(4096, 1.0f);
    // The first query starts the history: nothing has been kept yet.
    ASSERT_EQ(channel->getWaveData(wave.data(), 4096, 0), ZVON_OK);
    EXPECT_EQ(wave[4095], 0.0f);
    r.update(40);
    unsigned int hi = 0, lo = 0;
    ASSERT_EQ(r->getDSPClock(&hi, &lo), ZVON_OK);
    const uint64_t played = (uint64_t(hi) << 32) | lo;
    ASSERT_GE(played, 4096u);
    ASSERT_EQ(channel->getWaveData(wave.data(), 4096, 0), ZVON_OK);
    // The voice started on the first block: the history ends with sample played - 1.
    for (size_t i = 0; i < wave.size(); ++i) {
        ASSERT_NEAR(wave[i], float(samples[played - 4096 + i]) / 32768.0f, 1e-6f) << i;
    }
    std::vector<float> spectrum(1024, -1.0f);
    ASSERT_EQ(channel->getSpectrum(spectrum.data(), 1024, 0, 3), ZVON_OK);
    size_t peak = 0;
    for (size_t k = 1; k < spectrum.size(); ++k) {
        if (spectrum[k] > spectrum[peak]) {
            peak = k;
        }
    }
    EXPECT_EQ(peak, 32u);
    EXPECT_NEAR(spectrum[32], 2.5 * 0.5 * (12000.0 / 32768.0) / 2.0, 2e-3);  // Hann halves the peak
    EXPECT_GE(spectrum[1023], 0.0f);
    // 2 x 100 is no power of two; a channel the sound does not have; too much wave data.
    EXPECT_EQ(channel->getSpectrum(spectrum.data(), 100, 0, 0), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getSpectrum(spectrum.data(), 512, 1, 0), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getWaveData(wave.data(), 16385, 0), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getSpectrum(nullptr, 512, 0, 0), ZVON_ERR_INVALID_PARAM);
}

// A played filter takes its width from its input. Before its first mix its voice has no channel
// to query (37, not "needs a mixer"); after it, the voice holds the silence it made.
TEST(ChannelSpectrumTest, AFilterWithNothingToProcessIsQueriedAsTheSilenceItMade)
{
    zvontest::Renderer r("spectrum-filter", 48000, 2);
    ZVON::DSP* unit = nullptr;
    ASSERT_EQ(r->createDSPByType(3, &unit), ZVON_OK);  // the low-pass
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playDSP(ZVON_CHANNEL_FREE, unit, false, &channel), ZVON_OK);
    std::vector<float> wave(256, 1.0f);
    std::vector<float> spectrum(512, 1.0f);
    EXPECT_EQ(channel->getWaveData(wave.data(), 256, 0), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getSpectrum(spectrum.data(), 512, 0, 0), ZVON_ERR_INVALID_PARAM);
    r.update(40);
    ASSERT_EQ(channel->getWaveData(wave.data(), 256, 0), ZVON_OK);
    ASSERT_EQ(channel->getSpectrum(spectrum.data(), 512, 0, 0), ZVON_OK);
    for (size_t i = 0; i < wave.size(); ++i) {
        ASSERT_EQ(wave[i], 0.0f) << i;
    }
    for (size_t k = 0; k < spectrum.size(); ++k) {
        ASSERT_LT(spectrum[k], 1e-4f) << k;  // the analyser's own floor, far below any tone
    }
    EXPECT_EQ(unit->release(), ZVON_OK);
}

} // namespace
