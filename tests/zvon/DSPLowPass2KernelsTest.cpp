// The IT low-pass's stereo kernel against the plain per-sample loop, and units reading side by
// side against each unit reading alone: bit for bit, as the songs' renders rely on.
#include "EffectTestSupport.h"

#include "effects/DSPLowPass2.h"
#include "effects/DSPLowPass2Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using ZVON::ZVON_LOWPASS_LANE;

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    // An empty vector's data() may be null, which memcmp must never be given, even for no bytes.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Any lane count (groups of eight and the partial groups filled with repeats), any frame count,
// blocks filtered in place or into other blocks: every sample and the kept state match.
TEST(LowPass2Kernels, SideBySideMatchesThePlainLoopBitForBit)
{
    std::mt19937 rng(79);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_real_distribution<float> gain(0.0f, 0.2f);
    std::uniform_real_distribution<float> feedback(0.5f, 1.9f);
    for (bool inPlace : {true, false}) {
        for (int count : {0, 1, 2, 3, 5, 7, 8, 9, 13, 16, 17}) {
            for (unsigned int frames : {0u, 1u, 2u, 3u, 64u, 1023u}) {
                const size_t n = size_t(count);
                std::vector<std::vector<float>> input(n), plainOut(n), fastOut(n);
                std::vector<ZVON_LOWPASS_LANE> plain(n), fast(n);
                for (int k = 0; k < count; ++k) {
                    input[size_t(k)].resize(2 * size_t(frames));
                    for (float& v : input[size_t(k)])
                        v = sample(rng);
                    plainOut[size_t(k)] = fastOut[size_t(k)] = inPlace ? input[size_t(k)] : std::vector<float>(2 * frames, -7.0f);
                    const float fb0 = feedback(rng);
                    ZVON_LOWPASS_LANE lane{nullptr, nullptr, gain(rng), fb0, -fb0 / 2.1f, k % 2 ? -1e-20f : 1e-20f,
                                           sample(rng), sample(rng), sample(rng), sample(rng)};
                    plain[size_t(k)] = fast[size_t(k)] = lane;
                    plain[size_t(k)].in = inPlace ? plainOut[size_t(k)].data() : input[size_t(k)].data();
                    fast[size_t(k)].in = inPlace ? fastOut[size_t(k)].data() : input[size_t(k)].data();
                    plain[size_t(k)].out = plainOut[size_t(k)].data();
                    fast[size_t(k)].out = fastOut[size_t(k)].data();
                }
                ZVON::ZVON_DSP_LowPass2_Stereo_Plain(plain.data(), count, frames);
                ZVON::ZVON_DSP_LowPass2_Stereo_SIMD(fast.data(), count, frames);
                for (int k = 0; k < count; ++k) {
                    SCOPED_TRACE(testing::Message() << "lanes " << count << " frames " << frames << " lane " << k
                                                    << (inPlace ? " in place" : ""));
                    ASSERT_TRUE(sameBits(fastOut[size_t(k)], plainOut[size_t(k)]));
                    const ZVON_LOWPASS_LANE& p = plain[size_t(k)];
                    const ZVON_LOWPASS_LANE& f = fast[size_t(k)];
                    ASSERT_TRUE(sameBits({f.dc, f.l1, f.l2, f.r1, f.r2}, {p.dc, p.l1, p.l2, p.r1, p.r2}));
                }
            }
        }
    }
}

TEST(LowPass2Kernels, PlainLoopIsTheFilterFormula)
{
    const float in[4] = {1.0f, -1.0f, 0.5f, 0.25f};
    float out[4] = {};
    ZVON_LOWPASS_LANE lane{in, out, 0.5f, 1.0f, -0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    ZVON::ZVON_DSP_LowPass2_Stereo_Plain(&lane, 1, 2);
    EXPECT_EQ(out[0], 0.5f);   // 0.5 x 1
    EXPECT_EQ(out[1], -0.5f);
    EXPECT_EQ(out[2], 0.75f);  // 0.5 x 0.5 + 1 x 0.5
    EXPECT_EQ(out[3], -0.375f); // 0.5 x 0.25 + 1 x -0.5
    EXPECT_EQ(lane.l1, 0.75f);
    EXPECT_EQ(lane.l2, 0.5f);
}

// Units of every case a read meets - stereo filtering, a filter at rest given silence, a
// cutoff that closes the filter, mono and a cleared speaker bit, parameters changed between
// blocks - read block after block through the batch and alone give the same bits.
TEST(LowPass2Kernels, UnitsReadingTogetherMatchEachReadingAlone)
{
    zvontest::EffectSystem system;
    constexpr int kUnits = 11;
    constexpr unsigned int kFrames = 300;
    const int channels[kUnits] = {2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2};
    const float cutoffs[kUnits] = {500.0f, 2000.0f, 8000.0f, 1200.0f, 1.0f, 12000.0f, 15000.0f, 700.0f, 4000.0f, 90.0f, 6000.0f};
    std::vector<ZVON::DSPI*> alone, together;
    for (int k = 0; k < kUnits; ++k) {
        for (auto* list : {&alone, &together}) {
            ZVON::DSPI* unit = system.create(ZVON::DSPLowPass2::kType);
            ASSERT_NE(unit, nullptr);
            ASSERT_EQ(unit->setParameter(0, cutoffs[k]), ZVON_OK);
            ASSERT_EQ(unit->setParameter(1, float(k * 11)), ZVON_OK);
            if (k == 7)
                unit->setSpeakerMask(0x1);
            list->push_back(unit);
        }
    }
    int restingBlocks = 0;
    std::mt19937 rng(1500);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int block = 0; block < 6; ++block) {
        if (block == 3) {
            for (auto* list : {&alone, &together})
                ASSERT_EQ((*list)[2]->setParameter(0, 900.0f), ZVON_OK);
        }
        std::vector<std::vector<float>> in(kUnits), expected(kUnits), blocks(kUnits);
        std::vector<float*> pointers;
        bool silence[kUnits] = {};
        for (int k = 0; k < kUnits; ++k) {
            // Unit 5 hears silence from the third block on: it rings on, comes to rest, then
            // says silence; unit 7 (a channel off) filters the silence it hears from the fifth.
            const bool silent = (k == 5 && block >= 2) || (k == 7 && block >= 4);
            in[size_t(k)].resize(size_t(kFrames) * size_t(channels[k]));
            for (float& v : in[size_t(k)])
                v = silent ? 0.0f : sample(rng);
            expected[size_t(k)].resize(in[size_t(k)].size());
            ASSERT_EQ(alone[size_t(k)]->process(in[size_t(k)].data(), expected[size_t(k)].data(), kFrames, channels[k],
                                                channels[k]),
                      ZVON_OK);
            blocks[size_t(k)] = in[size_t(k)];
            if (silent) {
                // Its voice gave nothing: the block holds nothing yet.
                silence[k] = true;
                std::fill(blocks[size_t(k)].begin(), blocks[size_t(k)].end(), std::nanf(""));
            }
        }
        for (auto& b : blocks)
            pointers.push_back(b.data());
        // In runs of eight and the rest, as the graph gives them.
        ZVON::DSPLowPass2::readBatch(together.data(), pointers.data(), channels, silence, 8, kFrames);
        ZVON::DSPLowPass2::readBatch(together.data() + 8, pointers.data() + 8, channels + 8, silence + 8, kUnits - 8,
                                     kFrames);
        for (int k = 0; k < kUnits; ++k) {
            if (silence[k]) {
                ASSERT_EQ(k, 5);
                // Silence said, the block left alone: what the unit alone wrote is zeros.
                EXPECT_TRUE(std::isnan(blocks[size_t(k)][0])) << "block " << block << " unit " << k;
                blocks[size_t(k)].assign(blocks[size_t(k)].size(), 0.0f);
                ++restingBlocks;
            }
            ASSERT_TRUE(sameBits(blocks[size_t(k)], expected[size_t(k)])) << "block " << block << " unit " << k;
        }
    }
    EXPECT_GT(restingBlocks, 0); // unit 5 came to rest within the blocks
    for (auto* list : {&alone, &together})
        for (ZVON::DSPI* unit : *list)
            unit->release(true);
}

} // namespace
