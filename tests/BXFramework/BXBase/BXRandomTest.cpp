// BXRandom: the known sequences and an independent model of the 16-bit recurrence.
#include "BXRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// A second, deliberately plain model of the generator: a ring indexed modulo 624 and one word
// regenerated at a time, so that a slip in the block-wise regeneration shows up.
class ReferenceTwister16 {
public:
    // Each state word takes the upper 16 bits of a 32-bit linear congruential step, and a second
    // step is made without being stored. Seed 0 gives s = 1 and a first word of 0, then s = 69070.
    // The 64-bit type keeps the product exact before the remainder is taken.
    explicit ReferenceTwister16(uint32_t nSeed)
    {
        uint64_t s = nSeed;
        for (int i = 0; i < 624; i++) {
            s = (s * 69069 + 1) % 4294967296ull;
            m_state[i] = static_cast<uint16_t>(s / 65536);
            s = (s * 69069 + 1) % 4294967296ull;
        }
    }
    int next()
    {
        // The position starts at 624, so the first call already regenerates the state and the
        // seeded words are never handed out directly.
        if (m_nPos == 624) {
            for (int i = 0; i < 624; i++) {
                unsigned y = m_state[(i + 1) % 624];
                unsigned mag = (y % 2 == 1) ? 0xB0DFu : 0u;
                // The update works in place, and later words depend on earlier new ones: from i =
                // 227 on, (i + 397) % 624 points at words already replaced in this pass.
                m_state[i] = static_cast<uint16_t>((y / 2) ^ m_state[(i + 397) % 624] ^ mag);
            }
            m_nPos = 0;
        }
        unsigned y = m_state[m_nPos++];
        y ^= y / 2048;
        y ^= (y * 128) & 0x5680u;
        return static_cast<int>(y & 0xFFFFu);
    }

private:
    std::array<uint16_t, 624> m_state{};
    int m_nPos = 624;
};

// The generator is taken by reference, so a second call goes on where the first one stopped.
std::vector<int> draw(BXRandom& random, int nCount)
{
    std::vector<int> values;
    for (int i = 0; i < nCount; i++)
        values.push_back(random.generate());
    return values;
}

TEST(BXRandomTest, UnseededGeneratorGivesTheDefaultSeedSequence)
{
    BXRandom random;
    EXPECT_EQ(draw(random, 8), (std::vector<int>{35098, 11573, 8178, 27875, 27170, 20311, 6554, 15247}));

    BXRandom seeded;
    seeded.seed(4357);
    BXRandom unseeded;
    EXPECT_EQ(draw(seeded, 2000), draw(unseeded, 2000));
}

TEST(BXRandomTest, SeedOneGivesItsKnownSequence)
{
    BXRandom random;
    random.seed(1);
    EXPECT_EQ(draw(random, 5), (std::vector<int>{53736, 37837, 50026, 2547, 43919}));
}

TEST(BXRandomTest, ReseedingRestartsTheSequence)
{
    BXRandom random;
    random.seed(99);
    // 700 draws go past the first block of 624, so reseeding has to reset the read position as
    // well as the state.
    std::vector<int> first = draw(random, 700);
    random.seed(99);
    EXPECT_EQ(draw(random, 700), first);
}

TEST(BXRandomTest, MatchesAnIndependentModelAcrossManyRegenerations)
{
    for (uint32_t nSeed : {0u, 1u, 4357u, 123456789u, 0xFFFFFFFFu}) {
        BXRandom random;
        random.seed(nSeed);
        ReferenceTwister16 reference(nSeed);
        // 3137 draws use up five whole blocks and enter a sixth.
        for (int i = 0; i < 624 * 5 + 17; i++)
            ASSERT_EQ(random.generate(), reference.next()) << "seed " << nSeed << " draw " << i;
    }
}

TEST(BXRandomTest, RangesStayInsideTheirBounds)
{
    BXRandom random;
    random.seed(7);
    bool bSawLow = false, bSawHigh = false;
    for (int i = 0; i < 5000; i++) {
        // The two-argument form includes both ends, so equal bounds leave one possible value. The
        // one-argument form further down excludes its limit.
        EXPECT_EQ(random.generate(3, 3), 3);
        int n = random.generate(0, 1);
        ASSERT_TRUE(n == 0 || n == 1);
        bSawLow |= n == 0;
        bSawHigh |= n == 1;
        int r = random.generate(10, 20);
        ASSERT_GE(r, 10);
        ASSERT_LE(r, 20);
        ASSERT_LT(random.generate(6), 6);
        ASSERT_EQ(random.generateBit(0x0F) & ~0x0F, 0);
        // This range has 65536 values, a width that would become 0 if it were held in 16 bits.
        int full = random.generate(0, 65535);
        ASSERT_GE(full, 0);
        ASSERT_LE(full, 65535);
    }
    EXPECT_TRUE(bSawLow && bSawHigh);
}

TEST(BXRandomTest, DerivedDrawsAreReductionsOfThePlainDraw)
{
    BXRandom a, b;
    a.seed(31337);
    b.seed(31337);
    for (int i = 0; i < 1000; i++) {
        // Both generators share a seed and stay in step only if each derived draw uses up exactly
        // one plain draw.
        int nRaw = b.generate();
        switch (i % 3) {
        case 0: ASSERT_EQ(a.generate(1000), nRaw % 1000); break;
        case 1: ASSERT_EQ(a.generateBit(0x3F0), nRaw & 0x3F0); break;
        // 100 to 299 is 200 values, so a plain draw of 450 gives 100 + 50 = 150.
        default: ASSERT_EQ(a.generate(100, 299), 100 + nRaw % 200); break;
        }
    }
}

} // namespace
