// Voice pools: handing out free voices in order, fixed indices, and giving back on shortage.
#include "ChannelPool.h"
#include "ChannelReal.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace ZVON;

// Checks how a pool hands out voices by giving it four real voices and reading their flags and the
// counts back. SetUp sizes the pool first and then registers each voice at its array index, so a
// pointer handed out can be compared with an element of the array. The index argument -1 asks for
// free voices, while 0 or more names one voice. The tests make voices busy directly through
// setFlags, alloc and stop, and the pool must notice.
class ChannelPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pool.init(nullptr, nullptr, int(m_voices.size())), ZVON_OK);
        for (int i = 0; i < int(m_voices.size()); ++i) {
            ASSERT_EQ(m_pool.setChannel(i, &m_voices[size_t(i)], nullptr), ZVON_OK);
        }
    }

    bool isFree(const ChannelReal& v)
    {
        // Starts as true, so a voice for which nothing is written counts as busy.
        bool playing = true;
        const_cast<ChannelReal&>(v).isPlaying(&playing, true);
        return !playing && !(v.getFlags() & (ChannelReal::kFlagAllocated | ChannelReal::kFlagInUse));
    }

    // Members are destroyed in reverse order, so the pool goes before the voices that it closes.
    std::array<ChannelReal, 4> m_voices;
    ChannelPool m_pool;
};

TEST_F(ChannelPoolTest, FreeVoicesAreTakenInArrayOrderSkippingBusyOnes)
{
    m_voices[1].setFlags(ChannelReal::kFlagStarted);  // playing
    ChannelReal* got[2] = {};
    int count = -1;
    ASSERT_EQ(m_pool.allocateChannel(got, -1, 2, &count), ZVON_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(got[0], &m_voices[0]);
    EXPECT_EQ(got[1], &m_voices[2]);
    EXPECT_TRUE(got[0]->getFlags() & ChannelReal::kFlagAllocated);
    EXPECT_TRUE(got[0]->getFlags() & ChannelReal::kFlagInUse);
    // Handed out voices count as playing until they start or stop.
    ChannelReal* next = nullptr;
    ASSERT_EQ(m_pool.allocateChannel(&next, -1, 1, &count), ZVON_OK);
    EXPECT_EQ(next, &m_voices[3]);
    // Voice 1 is playing and 0, 2 and 3 are handed out, so none is left.
    EXPECT_EQ(m_pool.allocateChannel(&next, -1, 1, &count), ZVON_ERR_VOICE_POOL_INDEX);
    EXPECT_EQ(count, 0);
}

TEST_F(ChannelPoolTest, ShortageLeavesEveryVoiceFree)
{
    ChannelReal* got[5] = {};
    int count = -1;
    EXPECT_EQ(m_pool.allocateChannel(got, -1, 5, &count), ZVON_ERR_VOICE_POOL_INDEX);
    // On shortage the count tells how many voices were found, here four of the five asked for,
    // though none stays taken.
    EXPECT_EQ(count, 4);
    for (const ChannelReal& v : m_voices) {
        EXPECT_TRUE(isFree(v));
    }
    ChannelReal* all[4] = {};
    EXPECT_EQ(m_pool.allocateChannel(all, -1, 4, &count), ZVON_OK) << "nothing stayed taken";
}

TEST_F(ChannelPoolTest, FixedIndexTakesThatVoiceWhateverItDoes)
{
    m_voices[2].setFlags(ChannelReal::kFlagStarted);
    ChannelReal* got[2] = {};
    int count = 0;
    ASSERT_EQ(m_pool.allocateChannel(got, 2, 1, &count), ZVON_OK);
    EXPECT_EQ(got[0], &m_voices[2]);
    EXPECT_EQ(count, 1);

    struct Case {
        int index;
        int count;
    };
    // A fixed index gives one voice: two from index 2 are refused although voice 3 exists, 4 is
    // one past the last, and -3 is not the -1 that asks for free voices.
    for (const Case c : {Case{2, 2}, Case{4, 1}, Case{-3, 1}}) {
        EXPECT_EQ(m_pool.allocateChannel(got, c.index, c.count, &count), ZVON_ERR_VOICE_POOL_INDEX)
            << c.index << " x" << c.count;
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(m_pool.allocateChannel(nullptr, -1, 1, &count), ZVON_ERR_INVALID_PARAM);
}

TEST_F(ChannelPoolTest, InUseCountFollowsAllocAndStopOnce)
{
    int used = -1;
    m_voices[0].alloc();
    m_voices[1].alloc();
    ASSERT_EQ(m_pool.getChannelsUsed(&used), ZVON_OK);
    EXPECT_EQ(used, 2);
    m_voices[0].stop();
    m_voices[0].stop();  // a second stop must not count again
    m_pool.getChannelsUsed(&used);
    EXPECT_EQ(used, 1);
    EXPECT_TRUE(m_voices[0].getFlags() & ChannelReal::kFlagStopped);
    int total = 0;
    EXPECT_EQ(m_pool.getNumChannels(&total), ZVON_OK);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(m_pool.getNumChannels(nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST(ChannelPoolSetUpTest, BadSizesAndIndices)
{
    ChannelReal voice;  // outlives the pool, which closes its voices when it goes
    ChannelPool pool;
    EXPECT_EQ(pool.init(nullptr, nullptr, -1), ZVON_ERR_INVALID_PARAM);
    // An empty pool is valid but has no slot, so index 0 is refused until the pool is set up again
    // with size 1.
    EXPECT_EQ(pool.init(nullptr, nullptr, 0), ZVON_OK);
    EXPECT_EQ(pool.setChannel(0, &voice, nullptr), ZVON_ERR_INVALID_PARAM);
    ASSERT_EQ(pool.init(nullptr, nullptr, 1), ZVON_OK);
    EXPECT_EQ(pool.setChannel(0, nullptr, nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(pool.setChannel(1, &voice, nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(pool.setChannel(0, &voice, nullptr), ZVON_OK);
}

} // namespace
