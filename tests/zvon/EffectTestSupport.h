// Test support for the effect units: a system at a chosen rate and channel count, units made by
// type and run block by block outside the graph, signals, and spectrum measurements.
#pragma once

#include "DSPI.h"
#include "SystemI.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zvontest {

constexpr double kPi = 3.14159265358979323846;

// An initialised system on the non-real-time silent output.
class EffectSystem {
public:
    // Output type and format are set before init. A rate of 0 or less skips setSoftwareFormat and
    // keeps the system's own, and maxInputChannels never goes below channels: 0 with 2 channels
    // gives 2. The checks are EXPECT because a constructor can't use gtest's ASSERT.
    explicit EffectSystem(int rate = 48000, int channels = 2, int maxInputChannels = 0)
    {
        EXPECT_EQ(ZVON_System_Create(&m_pHandle), ZVON_OK);
        m_pSystem = static_cast<ZVON::SystemI*>(m_pHandle);
        EXPECT_EQ(m_pHandle->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
        if (rate > 0) {
            EXPECT_EQ(m_pHandle->setSoftwareFormat(rate, ZVON_SOUND_FORMAT_PCMFLOAT, channels,
                                                   std::max(maxInputChannels, channels), 1),
                      ZVON_OK);
        }
        EXPECT_EQ(m_pHandle->init(16, 0, nullptr), ZVON_OK);
    }
    ~EffectSystem()
    {
        if (m_pHandle) {
            m_pHandle->release();
        }
    }
    // A copy would release the same system a second time.
    EffectSystem(const EffectSystem&) = delete;
    EffectSystem& operator=(const EffectSystem&) = delete;

    ZVON::System* handle() const { return m_pHandle; }
    ZVON::SystemI* operator->() const { return m_pSystem; }

    // A unit of the DSP type, or null (with a failure recorded).
    ZVON::DSPI* create(int type) const
    {
        ZVON::DSPI* unit = nullptr;
        EXPECT_EQ(m_pSystem->createDSPByType(type, &unit), ZVON_OK) << "type " << type;
        return unit;
    }

private:
    ZVON::System* m_pHandle = nullptr;
    ZVON::SystemI* m_pSystem = nullptr;
};

// Runs a unit over interleaved input in blocks of `block` frames; outChannels 0 means as many as
// the input has.
inline std::vector<float> runUnit(ZVON::DSPI* unit, std::vector<float> in, int channels, unsigned int block = 1024,
                                  int outChannels = 0)
{
    const int outCh = outChannels ? outChannels : channels;
    // Samples beyond the last whole frame are ignored. The input is a copy, so a unit that writes
    // into it doesn't alter the caller's data.
    const size_t frames = in.size() / size_t(channels);
    std::vector<float> out(frames * size_t(outCh));
    for (size_t at = 0; at < frames; at += block) {
        // The last block holds what is left: 2,500 frames in blocks of 1,024 run as 1,024, 1,024
        // and 452. The unit isn't reset in between or before, so a run carries on from the last
        // one.
        const unsigned int n = unsigned(std::min<size_t>(block, frames - at));
        EXPECT_EQ(unit->process(in.data() + at * size_t(channels), out.data() + at * size_t(outCh), n, channels, outCh),
                  ZVON_OK);
    }
    return out;
}

inline std::vector<float> sine(double frequency, int rate, size_t frames, double amplitude = 0.5, int channels = 1)
{
    std::vector<float> out(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(2.0 * kPi * frequency * double(i) / rate));
        for (int c = 0; c < channels; ++c) {
            out[i * size_t(channels) + size_t(c)] = v;
        }
    }
    return out;
}

// One channel of an interleaved block.
inline std::vector<float> column(const std::vector<float>& block, int channels, int channel, size_t from = 0)
{
    std::vector<float> out;
    for (size_t i = from * size_t(channels) + size_t(channel); i < block.size(); i += size_t(channels)) {
        out.push_back(block[i]);
    }
    return out;
}

inline double rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    // SIZE_MAX is cut to the length here, and an empty range gives 0.0 instead of a division by
    // zero.
    to = std::min(to, v.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        sum += double(v[i]) * double(v[i]);
    }
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Magnitudes of the first n (a power of two) samples under a Hann window.
inline std::vector<double> spectrum(const std::vector<float>& v, size_t n)
{
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n && i < v.size(); ++i) {
        a[i] = double(v[i]) * (0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(n)));
    }
    // Puts the samples in bit-reversed order for the in-place transform; j counts with its bits
    // reversed. For n = 8, i = 1, 2, 3 give j = 4, 2, 6. Swapping only where i < j moves each pair
    // once and not back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    // Joins transforms of half the length into longer ones, doubling up to n; t steps through the
    // powers of w. This is where n must be a power of two.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * kPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> t = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> x = a[i + k + len / 2] * t;
                a[i + k] = u + x;
                a[i + k + len / 2] = u - x;
                t *= w;
            }
        }
    }
    // Real input makes the upper half a mirror of the lower, so n / 2 bins are enough. They aren't
    // divided by n, so they serve for comparing with one another.
    std::vector<double> m(n / 2);
    for (size_t i = 0; i < n / 2; ++i) {
        m[i] = std::abs(a[i]);
    }
    return m;
}

// The bin of the largest magnitude (DC left out).
inline size_t peakBin(const std::vector<double>& magnitudes)
{
    return size_t(std::max_element(magnitudes.begin() + 1, magnitudes.end()) - magnitudes.begin());
}

// Gain in dB of a unit for a steady sine (RMS ratio over the second half, after settling).
inline double gainDB(ZVON::DSPI* unit, double frequency, int rate)
{
    unit->reset();
    const size_t frames = size_t(rate) / 2;
    const std::vector<float> in = sine(frequency, rate, frames, 0.5);
    const std::vector<float> out = runUnit(unit, in, 1, 512);
    // In one channel a sample index is a frame index, so frames / 2 skips the first quarter
    // second. Half the input level reads as -6.02 dB.
    return 20.0 * std::log10(rms(out, frames / 2) / rms(in, frames / 2));
}

inline bool haveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

inline std::string effectTempPath(const std::string& name)
{
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test) {
        // Names of parameterised tests contain slashes, which would be taken for directories in
        // the path.
        if (c == '/') {
            c = '_';
        }
    }
    return ::testing::TempDir() + "effect_" + test + "_" + name;
}

inline std::vector<float> readRawFloats(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra brackets keep this from being read as a function declaration. A file that can't be
    // opened gives an empty result, and bytes left over after the last whole float are dropped.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), out.size() * sizeof(float), reinterpret_cast<char*>(out.data()));
    return out;
}

inline bool writeRawFloats(const std::string& path, const std::vector<float>& samples)
{
    std::ofstream out(path, std::ios::binary);
    // Plain floats in the machine's own byte order with no header, as readRawFloats expects.
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    return bool(out);
}

} // namespace zvontest
