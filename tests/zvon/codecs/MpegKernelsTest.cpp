// The MPEG decoder's kernels: the plain loops against the transforms' definitions, and every
// vector level against the plain loops, bit for bit (a -0 for a +0 included).
#include "../VectorLevelTestSupport.h"

#include "codecs/MpegKernels.h"
#include "codecs/MpegTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Runs the plain loops first in each round and then holds every vector level to their output. The
// transform tests also check the plain result against a cosine sum in double precision, and the
// rounding test checks it against a table of expected samples. Inputs are random but seeded, so a
// failing round comes back on the next run. The level callbacks capture the plain result as their
// reference and call mpegKernels() themselves, so the kernels are fetched anew for each level.
const double kPi = 3.14159265358979323846;

// Values as decoded spectra hold them: mostly small, some zeros of either sign, a few large.
std::vector<float> spectrum(std::mt19937& rng, size_t count)
{
    // On average one value in ten is +0, one is -0 and one reaches up to 3,000 in size; the rest
    // stay within 1. The signed zeros matter because sameBits tells them apart.
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<float> out(count);
    for (float& v : out) {
        const int k = kind(rng);
        v = k == 0 ? 0.0f : k == 1 ? -0.0f : k == 2 ? value(rng) * 3000.0f : value(rng);
    }
    return out;
}

bool sameBits(const float* a, const float* b, size_t count)
{
    // Comparing bytes makes -0 differ from +0, which == would accept, and lets a NaN match an
    // identical NaN.
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

TEST(MpegKernelsTest, LongDct4IsTheCosineSumAndEveryLevelGivesThePlainBits)
{
    const ZVON::MpegTables& t = ZVON::mpegTables();
    std::mt19937 rng(79);
    for (int round = 0; round < 200; ++round) {
        const std::vector<float> x = spectrum(rng, 18);
        alignas(32) float plain[24];
        ZVON::mpegKernelsPlain().dct4Long(x.data(), t.aDct4Long, plain);
        for (int m = 0; m < 18; ++m) {
            double sum = 0.0;
            double scale = 1.0;
            for (int k = 0; k < 18; ++k) {
                sum += double(x[size_t(k)]) * std::cos(kPi / 72 * (2 * m + 1) * (2 * k + 1));
                // The tolerance grows with the summed magnitudes, as single-precision rounding
                // error does: a lone input of 3,000 allows about 0.03.
                scale += std::fabs(x[size_t(k)]);
            }
            ASSERT_NEAR(plain[m], sum, scale * 1e-5) << "output " << m;
        }
        zvontest::forEachVectorLevel([&](ZVON::ZVON_VECTOR_LEVEL) {
            alignas(32) float fast[24];
            ZVON::mpegKernels().dct4Long(x.data(), t.aDct4Long, fast);
            ASSERT_TRUE(sameBits(fast, plain, 18)) << "round " << round;
        });
    }
}

TEST(MpegKernelsTest, SynthesisDctGivesEachSlotsMatrixedVectorAndEveryLevelThePlainBits)
{
    const ZVON::MpegTables& t = ZVON::mpegTables();
    std::mt19937 rng(80);
    for (int round = 0; round < 40; ++round) {
        // 32 subbands by 24 columns: 18 time slots and scratch the kernels may read.
        alignas(32) float in[32][24];
        // The scratch columns 18 to 23 get random values like the rest, so a result that depended
        // on them would miss the cosine sum.
        const std::vector<float> values = spectrum(rng, 32 * 24);
        std::memcpy(in, values.data(), sizeof(in));
        alignas(32) float plain[24][64];
        ZVON::mpegKernelsPlain().synthesisDct(&in[0][0], t.aDctCos, &plain[0][0]);
        for (int slot = 0; slot < 18; ++slot) {
            for (int i = 0; i < 64; ++i) {
                double sum = 0.0;
                double scale = 1.0;
                for (int k = 0; k < 32; ++k) {
                    sum += double(in[k][slot]) * std::cos((16 + i) * (2 * k + 1) * kPi / 64);
                    scale += std::fabs(in[k][slot]);
                }
                ASSERT_NEAR(plain[slot][i], sum, scale * 1e-5) << "slot " << slot << " line " << i;
            }
        }
        zvontest::forEachVectorLevel([&](ZVON::ZVON_VECTOR_LEVEL) {
            alignas(32) float fast[24][64];
            ZVON::mpegKernels().synthesisDct(&in[0][0], t.aDctCos, &fast[0][0]);
            // Slots lie 64 floats apart without gaps, so one comparison covers slots 0 to 17;
            // later rows are left out.
            ASSERT_TRUE(sameBits(&fast[0][0], &plain[0][0], 18 * 64)) << "round " << round;
        });
    }
}

// The window over a history of 1,024 floats (the newest vector also given as `fresh`).
struct Window {
    std::vector<float> aHistory = std::vector<float>(1024 + 64);
    std::vector<int16_t> run(const ZVON::MpegKernels& kernels, const float* window) const
    {
        std::vector<int16_t> pcm(32);
        // Both arguments must hold the same newest 64 floats, so the copy is taken from the
        // history here.
        std::vector<float> fresh(aHistory.begin(), aHistory.begin() + 64);
        kernels.synthesisWindow(fresh.data(), aHistory.data(), window, pcm.data());
        return pcm;
    }
};

TEST(MpegKernelsTest, SynthesisWindowRoundsHalvesAwayFromZeroAndSaturates)
{
    // One history value per output meets one window value: out[j] = history[j] window[j].
    const struct {
        // The expected samples follow from a scale of 32,767: -1 gives -32767, while -2 scales to
        // -65534 and is clamped to -32768. The huge and infinite values fit no integer, so a bare
        // cast could not handle them.
        float fValue;
        int16_t nPcm;
    } cases[] = {
        {0.0f, 0},          {1.0f, 32767},        {-1.0f, -32767},       {2.0f, 32767},
        {-2.0f, -32768},    {0.5f / 32767, 1},    {-0.5f / 32767, -1},   {0.49f / 32767, 0},
        {1.49f / 32767, 1}, {-1.51f / 32767, -2}, {1e30f, 32767},        {-1e30f, -32768},
        {std::numeric_limits<float>::infinity(), 32767}, {-std::numeric_limits<float>::infinity(), -32768},
    };
    std::vector<float> window(512, 0.0f);
    Window w;
    // Each case needs an output of its own, so the table may have at most 32 entries. A history
    // value of 1 makes the product exactly the window value.
    for (size_t j = 0; j < std::size(cases); ++j) {
        w.aHistory[j] = 1.0f;
        window[j] = cases[j].fValue;
    }
    const std::vector<int16_t> plain = w.run(ZVON::mpegKernelsPlain(), window.data());
    for (size_t j = 0; j < std::size(cases); ++j) {
        EXPECT_EQ(plain[j], cases[j].nPcm) << "value " << cases[j].fValue;
    }
    zvontest::forEachVectorLevel([&](ZVON::ZVON_VECTOR_LEVEL) {
        EXPECT_EQ(w.run(ZVON::mpegKernels(), window.data()), plain);
    });
}

TEST(MpegKernelsTest, SynthesisWindowAtEveryLevelGivesThePlainSamples)
{
    const ZVON::MpegTables& t = ZVON::mpegTables();
    std::mt19937 rng(81);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int round = 0; round < 500; ++round) {
        // Louder rounds clip; quieter ones land near halves.
        const float gain = round % 5 == 0 ? 40.0f : 1.0f;
        Window w;
        for (float& v : w.aHistory) {
            v = value(rng) * gain;
        }
        // This test uses the decoder's own window table and checks agreement with the plain loop,
        // not the sample values themselves.
        const std::vector<int16_t> plain = w.run(ZVON::mpegKernelsPlain(), t.aSynthWindow);
        zvontest::forEachVectorLevel([&](ZVON::ZVON_VECTOR_LEVEL) {
            ASSERT_EQ(w.run(ZVON::mpegKernels(), t.aSynthWindow), plain) << "round " << round;
        });
    }
}

} // namespace
