// The polled mixer: wake periods, and a pass that mixes exactly the blocks played since the
// last one into the ring, stopping at the first failing driver call.
#include "OutputPolled.h"
#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ZVON;

TEST(OutputPolledTest, WakePeriodFollowsTheBlockLength)
{
    struct Case {
        unsigned int block;
        int rate;
        unsigned int periodMs;
    };
    // Block lengths in time decide the period: 256 frames at 48000 last 5.3 ms and expect 1, 512
    // last 10.7 ms and expect 3, 768 last 16 ms and expect 5, and the cases of 20 ms or longer
    // expect 10. A rate of 0 gives no length at all and must still yield 10.
    const Case cases[] = {{1024, 24000, 10}, {480, 24000, 10}, {256, 48000, 1}, {1024, 48000, 10}, {768, 48000, 5},
                          {512, 48000, 3}, {64, 48000, 1}, {1024, 0, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(OutputPolled::wakePeriodMs(c.block, c.rate), c.periodMs) << c.block << " at " << c.rate;
    }
}

// A driver whose play position the test sets, recording the ring regions it is asked for.
struct ScriptedDriver {
    unsigned int position = 0;
    ZVON_RESULT lockResult = ZVON_OK;
    std::vector<unsigned int> lockedOffsets;
    // Four blocks of 256 frames at 4 bytes a frame (16-bit stereo), the same shape SetUp gives the
    // system.
    std::vector<uint8_t> ring = std::vector<uint8_t>(4 * 256 * 4);
};
// The callbacks are plain functions that ignore their state argument, so they reach the current
// test's driver through this pointer; it is valid only between SetUp and TearDown.
ScriptedDriver* gDriver = nullptr;

ZVON_RESULT scriptedPosition(ZVON_OUTPUT_STATE*, unsigned int* frames)
{
    *frames = gDriver->position;
    return ZVON_OK;
}

ZVON_RESULT scriptedLock(ZVON_OUTPUT_STATE*, unsigned int offset, unsigned int length, void** p1, void** p2,
                         unsigned int* l1, unsigned int* l2)
{
    // Fails before recording the offset, so lockedOffsets lists successful locks only.
    if (gDriver->lockResult != ZVON_OK) {
        return gDriver->lockResult;
    }
    // Offsets are in bytes. The region is handed out in one piece, with the second part empty,
    // because a whole block never straddles the end of the ring.
    gDriver->lockedOffsets.push_back(offset);
    *p1 = gDriver->ring.data() + offset;
    *l1 = length;
    *p2 = nullptr;
    *l2 = 0;
    return ZVON_OK;
}

class OutputPolledPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDriver = &m_driver;
        ASSERT_EQ(m_system->setDSPBufferSize(256, 4), ZVON_OK);
        ASSERT_EQ(m_system->init(0, 0, nullptr), ZVON_OK);
        ZVON_OUTPUT_DESCRIPTION_EX d = {};
        d.name = "scripted";
        d.polling = 1;
        d.getposition = &scriptedPosition;
        d.lock = &scriptedLock;
        m_output.setDescription(d);
        // The output is wired to the system by hand, so a test can call threadFunc itself and get
        // one pass on its own thread.
        m_output.m_pSystem = &*m_system;
        zvontest::addConstantSource(*m_system, 0.5f);
    }
    void TearDown() override { gDriver = nullptr; }

    ScriptedDriver m_driver;
    zvontest::ScopedSystem m_system;
    // Declared after m_system, so it is destroyed first and its system pointer never dangles.
    OutputPolled m_output;
};

TEST_F(OutputPolledPassTest, MixesTheBlocksPlayedSinceTheLastPass)
{
    m_driver.position = 0;
    ASSERT_EQ(m_output.threadFunc(), ZVON_OK);
    EXPECT_TRUE(m_driver.lockedOffsets.empty()) << "nothing played yet";

    m_driver.position = 256 * 2 + 100;  // playing block 2: blocks 0 and 1 are free
    ASSERT_EQ(m_output.threadFunc(), ZVON_OK);
    // Block 1 starts at 256 frames * 4 bytes = 1024.
    EXPECT_EQ(m_driver.lockedOffsets, (std::vector<unsigned int>{0, 1024}));
    const int16_t first = int16_t(m_driver.ring[0] | m_driver.ring[1] << 8);
    EXPECT_EQ(first, 16384);

    // Position 1280 lies beyond the ring's 1024 frames; 1280 - 1024 = 256 is the start of block 1.
    m_driver.position = 256 * 5;  // wrapped round to block 1: blocks 2, 3 and 0
    m_driver.lockedOffsets.clear();
    ASSERT_EQ(m_output.threadFunc(), ZVON_OK);
    EXPECT_EQ(m_driver.lockedOffsets, (std::vector<unsigned int>{2048, 3072, 0}));
}

TEST_F(OutputPolledPassTest, AFailingLockEndsThePassAndTheNextRetries)
{
    m_driver.position = 256 * 2;
    m_driver.lockResult = ZVON_ERR_FILE_BAD;
    EXPECT_EQ(m_output.threadFunc(), ZVON_ERR_FILE_BAD);
    m_driver.lockResult = ZVON_OK;
    ASSERT_EQ(m_output.threadFunc(), ZVON_OK);
    // The failed pass must not advance the mixing position, or the retry would start at 1024.
    EXPECT_EQ(m_driver.lockedOffsets, (std::vector<unsigned int>{0, 1024})) << "block 0 again, nothing skipped";
}

TEST(OutputPolledSyncTest, MixerThreadRunsWithTheUpdate)
{
    zvontest::ScopedSystem system(ZVON_OUTPUTTYPE_NOSOUND);
    ASSERT_EQ(system->init(0, ZVON_INIT_SYNCMIXERWITHUPDATE, nullptr), ZVON_OK);
    auto* polled = dynamic_cast<OutputPolled*>(system->getOutput());
    ASSERT_NE(polled, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(system->update(), ZVON_OK);
        // Waiting inside the loop pairs each pass with its own update before the next one is
        // issued.
        ASSERT_EQ(polled->waitForPass(), ZVON_OK) << "each update wakes exactly one pass";
    }
}

} // namespace
