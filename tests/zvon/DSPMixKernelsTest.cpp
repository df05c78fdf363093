// The vector mixing kernels against the plain per-sample arithmetic.
#include "DSPMixKernels.h"
#include "VectorLevelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Kernel = void (*)(const float*, float*, int, float, float);

struct KernelCase {
    const char* name;
    Kernel fast;
    Kernel plain;
    // Sizes the source: 64 frames take 64 floats for a mono kernel and 128 for a stereo one, while
    // the destination is stereo in both.
    int srcChannels;
};

class MixKernels : public ::testing::TestWithParam<KernelCase> {};

// Every frame count around the four- and eight-frame steps and every destination alignment
// must give bit-identical results at every vector level: the kernels only reorder independent
// lanes.
TEST_P(MixKernels, MatchPlainArithmeticBitForBit)
{
    const KernelCase& kc = GetParam();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> dist(-1.5f, 1.5f);
    for (int frames : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 64, 1023}) {
        for (int offset : {0, 1, 2, 3}) { // in floats: 0 is 16-byte aligned below
            // The extra float keeps the vector non-empty, so the zero-frame case still passes a
            // pointer to real storage.
            std::vector<float> src(size_t(frames * kc.srcChannels) + 1);
            for (float& s : src)
                s = dist(rng);
            // 2200 floats cover the largest case, 2 * 1023 + 4 = 2050. With the base 16-byte
            // aligned, offsets 1, 2 and 3 start the output 4, 8 and 12 bytes past a boundary.
            alignas(16) static float fastBuf[2 * 1100];
            alignas(16) static float plainBuf[2 * 1100];
            float initial[2 * 1100]; // the destination before mixing
            // The four floats beyond the output leave room for the largest offset, 3, and at least
            // one untouched float after the last frame.
            for (int i = 0; i < 2 * frames + 4; ++i)
                initial[i] = plainBuf[i] = dist(rng);
            const float left = dist(rng), right = dist(rng);
            kc.plain(src.data(), plainBuf + offset, frames, left, right);
            zvontest::forEachVectorLevel([&](ZVON::ZVON_VECTOR_LEVEL) {
                // The kernels add into the destination, so each vector level must start from the
                // same contents the plain kernel started from.
                std::copy_n(initial, 2 * frames + 4, fastBuf);
                kc.fast(src.data(), fastBuf + offset, frames, left, right);
                // Compares from index 0, not from offset, so a stray write just before or after
                // the output also fails.
                for (int i = 0; i < 2 * frames + 4; ++i)
                    ASSERT_EQ(fastBuf[i], plainBuf[i]) << "frames " << frames << " offset " << offset << " at " << i;
            });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, MixKernels,
    ::testing::Values(
        KernelCase{"MonoToStereo", ZVON::ZVON_DSP_Connection_MixMonoToStereo_SIMD, ZVON::ZVON_DSP_Connection_MixMonoToStereo_Plain, 1},
        KernelCase{"StereoToStereo", ZVON::ZVON_DSP_Connection_MixStereoToStereo_SIMD, ZVON::ZVON_DSP_Connection_MixStereoToStereo_Plain, 2}),
    [](const ::testing::TestParamInfo<KernelCase>& p) { return std::string(p.param.name); });

TEST(MixKernelsPlain, AddsLevelTimesSourceIntoEachSide)
{
    const float mono[3] = {1.0f, -0.5f, 0.25f};
    float dest[6] = {1, 1, 1, 1, 1, 1};
    ZVON::ZVON_DSP_Connection_MixMonoToStereo_Plain(mono, dest, 3, 0.5f, 2.0f);
    // The destination starts at 1 to show that the kernel adds rather than overwrites: the second
    // frame gives 1 - 0.5 * 0.5 = 0.75 on the left and 1 - 0.5 * 2 = 0 on the right.
    const float want[6] = {1.5f, 3.0f, 0.75f, 0.0f, 1.125f, 1.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(dest[i], want[i]) << i;

    const float stereo[4] = {1.0f, 2.0f, -1.0f, -2.0f};
    float dest2[4] = {};
    // Each side takes its own source channel: the first frame gives 1 * 0.5 on the left and 2 *
    // 0.25 on the right.
    ZVON::ZVON_DSP_Connection_MixStereoToStereo_Plain(stereo, dest2, 2, 0.5f, 0.25f);
    const float want2[4] = {0.5f, 0.5f, -0.5f, -0.5f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(dest2[i], want2[i]) << i;
}

} // namespace
