// Sound groups: the audible limit with its three behaviours (judged from the rendered mix where
// it decides what is heard), the group's volume, play counts, the master group, membership and
// the sound list shared by the loader thread and the caller's.
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ZVON;
using zvontest::constant;
using zvontest::kConstantLevel;
using zvontest::Renderer;

// Plays constant-level loops through a Renderer and checks what a sound group does to them, by
// return codes, by channel state and by the level of the rendered stereo mix. Each test builds its
// own Renderer, takes a group with a limit and a behaviour from group(), and puts a looping sound
// in it with loop(). Where loudness matters, update() renders a number of blocks between changes,
// and the mix from finish() is cut at block boundaries and measured. The last test instead has two
// threads create and release sounds of one group at the same time, sharing an atomic failure flag.
constexpr int kRate = 48000;
constexpr size_t kBlock = Renderer::kBlock;

// Averages the absolute level of one side of the interleaved stereo mix over the frames from
// `from` up to but not including `to`. Channel 0 is left and 1 is right, so frame 10 of the right
// side is mix[21]. The range must not be empty, because its length is the divisor.
double meanAbs(const std::vector<int16_t>& mix, int channel, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t f = from; f < to; ++f) {
        sum += std::fabs(double(mix[f * 2 + size_t(channel)]));
    }
    return sum / double(to - from);
}

class SoundGroupTest : public ::testing::Test {
protected:
    // A group of the renderer's system with a limit and behaviour; two loops in it.
    void SetUp() override {}

    // Uses EXPECT rather than ASSERT because a function that returns a value cannot contain an
    // ASSERT. A limit of -1 means no limit.
    SoundGroup* group(Renderer& r, int limit, ZVON_SOUNDGROUP_BEHAVIOR behavior)
    {
        SoundGroup* g = nullptr;
        EXPECT_EQ(r->createSoundGroup("effects", &g), ZVON_OK);
        EXPECT_EQ(g->setMaxAudible(limit), ZVON_OK);
        EXPECT_EQ(g->setMaxAudibleBehavior(behavior), ZVON_OK);
        return g;
    }
    // The sound loops because 4800 frames at 48 kHz last 100 ms, or 18.75 blocks, while the mute
    // test renders 34 blocks. An unlooped channel would end by itself and spoil both the counts
    // and the levels.
    Sound* loop(Renderer& r, SoundGroup* g)
    {
        Sound* s = r.sound(constant(4800), 1, kRate, ZVON_MODE_2D | ZVON_MODE_LOOP_NORMAL);
        EXPECT_EQ(s->setSoundGroup(g), ZVON_OK);
        return s;
    }
};

TEST_F(SoundGroupTest, BehaviourFailRefusesThePlayBeyondTheLimit)
{
    Renderer r("Fail", kRate, 2);
    SoundGroup* g = group(r, 2, ZVON_SOUNDGROUP_BEHAVIOR_FAIL);
    Sound* s = loop(r, g);
    Channel* a = nullptr;
    Channel* b = nullptr;
    // Starts as a non-null junk pointer, so the null check after the refused play proves that
    // playSound cleared it.
    Channel* c = reinterpret_cast<Channel*>(uintptr_t(1));
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &a), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &b), ZVON_OK);
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &c), ZVON_ERR_MAX_AUDIBLE);
    EXPECT_EQ(c, nullptr);
    int playing = 0;
    ASSERT_EQ(g->getNumPlaying(&playing), ZVON_OK);
    EXPECT_EQ(playing, 2);
    // A sound outside the group is not limited; a stopped one makes room.
    Sound* free = r.sound(constant(4800), 1, kRate, ZVON_MODE_2D | ZVON_MODE_LOOP_NORMAL);
    // The group is full at this point, so this play succeeds only because the sound is not one of
    // the group's.
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, free, false, &c), ZVON_OK);
    ASSERT_EQ(a->stop(), ZVON_OK);
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &c), ZVON_OK);
    // No limit any more.
    ASSERT_EQ(g->setMaxAudible(-1), ZVON_OK);
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &c), ZVON_OK);
    ASSERT_EQ(g->getNumPlaying(&playing), ZVON_OK);
    // The three are b, the play that replaced a, and the play after the limit was lifted. The
    // sound outside the group is playing too but is not counted.
    EXPECT_EQ(playing, 3);
}

TEST_F(SoundGroupTest, BehaviourStealTakesOverTheLeastAudible)
{
    Renderer r("Steal", kRate, 2);
    SoundGroup* g = group(r, 2, ZVON_SOUNDGROUP_BEHAVIOR_STEALLOWEST);
    Sound* s = loop(r, g);
    Channel* loud = nullptr;
    Channel* quiet = nullptr;
    Channel* third = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &quiet), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &loud), ZVON_OK);
    // Both channels start at the same volume; lowering the one played first makes it the least
    // audible, so it must be the one taken.
    ASSERT_EQ(quiet->setVolume(0.3f), ZVON_OK);
    int quietIndex = -1;
    ASSERT_EQ(quiet->getIndex(&quietIndex), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &third), ZVON_OK);
    // Preset to a different value from quietIndex, so two calls that wrote nothing could not pass
    // as equal.
    int thirdIndex = -2;
    ASSERT_EQ(third->getIndex(&thirdIndex), ZVON_OK);
    EXPECT_EQ(thirdIndex, quietIndex);
    // Preset to true: the call on the stolen handle must fail and still write false.
    bool playing = true;
    EXPECT_NE(quiet->isPlaying(&playing), ZVON_OK);
    EXPECT_FALSE(playing);
    ASSERT_EQ(loud->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
    int count = 0;
    ASSERT_EQ(g->getNumPlaying(&count), ZVON_OK);
    EXPECT_EQ(count, 2);
}

TEST_F(SoundGroupTest, BehaviourMuteFadesTheLeastImportantOverTheFadeTime)
{
    Renderer r("Mute", kRate, 2);
    SoundGroup* g = group(r, 2, ZVON_SOUNDGROUP_BEHAVIOR_MUTE);
    // The speed is in seconds: 0.1 s is 4800 frames, or 18.75 blocks of 256 frames.
    ASSERT_EQ(g->setMuteFadeSpeed(0.1f), ZVON_OK);
    Sound* s = loop(r, g);
    Channel* left = nullptr;
    Channel* right = nullptr;
    Channel* important = nullptr;
    // Started paused so that pan and priority are in place before the first block is rendered.
    // Panning puts the channel that fades alone on the right side, where its level can be read by
    // itself.
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, true, &left), ZVON_OK);
    ASSERT_EQ(left->setPan(-1.0f), ZVON_OK);
    ASSERT_EQ(left->setPaused(false), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, true, &right), ZVON_OK);
    ASSERT_EQ(right->setPan(1.0f), ZVON_OK);
    // A larger number is less important, so 200 makes this the channel that gives way when a third
    // one plays.
    ASSERT_EQ(right->setPriority(200), ZVON_OK);
    ASSERT_EQ(right->setPaused(false), ZVON_OK);
    r.update(4);
    // A third, more important play starts silent and fades in; the least important fades out.
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, true, &important), ZVON_OK);
    ASSERT_EQ(important->setPan(-1.0f), ZVON_OK);
    ASSERT_EQ(important->setPriority(0), ZVON_OK);
    ASSERT_EQ(important->setPaused(false), ZVON_OK);
    r.update(30);
    bool muted = true;
    ASSERT_EQ(right->getMute(&muted), ZVON_OK);
    EXPECT_FALSE(muted) << "the group's fade is not the caller's mute";
    const std::vector<int16_t> mix = r.finish();
    // Four blocks were rendered before the third play; blocks 1 to 3 give the full level that the
    // fade is measured against.
    const double full = meanAbs(mix, 1, 1 * kBlock, 4 * kBlock);
    ASSERT_NEAR(full, kConstantLevel, kConstantLevel * 0.01) << "hard right at full level";
    // Block by block the right side falls over 100 ms (18.75 blocks) and stays silent.
    double previous = full;
    for (size_t block = 4; block < 34; ++block) {
        const double level = meanAbs(mix, 1, block * kBlock, (block + 1) * kBlock);
        // The level may only fall; the extra 1.0 leaves room for rounding to 16 bits.
        EXPECT_LE(level, previous + 1.0) << block;
        // The fade starts at block 4, so block 8 lies 4 to 5 blocks into 18.75. An even fade would
        // stand near 0.76 there, well inside both bounds.
        if (block == 8) {
            EXPECT_GT(level, full * 0.6) << "not cut at once";
            EXPECT_LT(level, full * 0.95);
        }
        // The fade ends at about 4 + 18.75 = 22.75 blocks, so from block 25 on the channel must be
        // silent.
        if (block >= 25) {
            EXPECT_LT(level, 1.0) << block;
        }
        previous = level;
    }
    // The left side ends with both left channels at full level.
    EXPECT_NEAR(meanAbs(mix, 0, 30 * kBlock, 34 * kBlock), 2.0 * kConstantLevel, kConstantLevel * 0.02);
}

TEST_F(SoundGroupTest, TheGroupsVolumeScalesTheMixAndTheAudibility)
{
    Renderer r("Volume", kRate, 2);
    // With no limit the group refuses and mutes nothing, which leaves its volume as the only thing
    // under test.
    SoundGroup* g = group(r, -1, ZVON_SOUNDGROUP_BEHAVIOR_FAIL);
    Sound* s = loop(r, g);
    Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, true, &channel), ZVON_OK);
    ASSERT_EQ(channel->setPan(-1.0f), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(3);
    ASSERT_EQ(g->setVolume(0.5f), ZVON_OK);
    float audibility = 0.0f;
    // Read before the next update: the group's volume counts in the audibility at once, not after
    // a rendered block.
    ASSERT_EQ(channel->getAudibility(&audibility), ZVON_OK);
    EXPECT_FLOAT_EQ(audibility, 0.5f);
    float volume = 0.0f;
    ASSERT_EQ(channel->getVolume(&volume), ZVON_OK);
    EXPECT_EQ(volume, 1.0f) << "the channel's own volume is untouched";
    r.update(3);
    const std::vector<int16_t> mix = r.finish();
    // The first left sample of block 1, before the volume change, and of block 5, the third block
    // after it.
    EXPECT_NEAR(mix[1 * kBlock * 2], kConstantLevel, 2);
    EXPECT_NEAR(mix[5 * kBlock * 2], kConstantLevel / 2, 2);
}

TEST_F(SoundGroupTest, MasterGroupMembershipNamesAndRefusals)
{
    Renderer r("Master", kRate, 2);
    SoundGroup* master = nullptr;
    ASSERT_EQ(r->getMasterSoundGroup(&master), ZVON_OK);
    ASSERT_NE(master, nullptr);
    char name[64] = {};
    ASSERT_EQ(master->getName(name, sizeof(name)), ZVON_OK);
    EXPECT_STREQ(name, "ZVON master group");
    Sound* s = r.sound(constant(480), 1, kRate, ZVON_MODE_2D);
    SoundGroup* in = nullptr;
    ASSERT_EQ(s->getSoundGroup(&in), ZVON_OK);
    EXPECT_EQ(in, master);
    SoundGroup* g = group(r, 1, ZVON_SOUNDGROUP_BEHAVIOR_FAIL);
    ASSERT_EQ(s->setSoundGroup(g), ZVON_OK);
    ASSERT_EQ(s->getSoundGroup(&in), ZVON_OK);
    EXPECT_EQ(in, g);
    EXPECT_EQ(master->release(), ZVON_ERR_INVALID_PARAM);
    // -1 is the one negative limit accepted, so -2 is the nearest value to be refused.
    EXPECT_EQ(g->setMaxAudible(-2), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(g->setMaxAudibleBehavior(ZVON_SOUNDGROUP_BEHAVIOR(3)), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(g->setMuteFadeSpeed(-1.0f), ZVON_ERR_INVALID_PARAM);
    // Released, its sounds are back in the master group and the handle is refused.
    ASSERT_EQ(g->release(), ZVON_OK);
    ASSERT_EQ(s->getSoundGroup(&in), ZVON_OK);
    EXPECT_EQ(in, master);
    int count = 0;
    // The pointer is stale after the release; both calls must answer with an error instead of
    // using the group behind it.
    EXPECT_EQ(g->getNumPlaying(&count), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(s->setSoundGroup(g), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(r->createSoundGroup("x", nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST_F(SoundGroupTest, TheInitialGroupOfTheCreationRecord)
{
    Renderer r("Initial", kRate, 2);
    SoundGroup* g = group(r, 1, ZVON_SOUNDGROUP_BEHAVIOR_FAIL);
    const std::vector<uint8_t> wav = zvontest::makeWav16(constant(480), 1, kRate);
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    // A sound opened from memory has no file to take a size from, so the byte count has to be
    // given here.
    info.length = unsigned(wav.size());
    info.initialsoundgroup = g;
    Sound* s = nullptr;
    ASSERT_EQ(r->createSound(reinterpret_cast<const char*>(wav.data()), ZVON_MODE_OPEN_MEMORY | ZVON_MODE_2D, &info, &s),
              ZVON_OK);
    SoundGroup* in = nullptr;
    ASSERT_EQ(s->getSoundGroup(&in), ZVON_OK);
    EXPECT_EQ(in, g);
    Channel* c = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &c), ZVON_OK);
    // The limit of 1 is enforced without any call to setSoundGroup, so the group named at creation
    // really counts the sound's plays.
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, s, false, &c), ZVON_ERR_MAX_AUDIBLE);
    ASSERT_EQ(s->release(), ZVON_OK);
}

// The sound list and group membership are changed from the loader thread (non-blocking opens)
// and the caller's thread at once; a ThreadSanitizer build checks this test for races.
TEST_F(SoundGroupTest, SoundsCreatedAndReleasedOnTwoThreadsAtOnce)
{
    Renderer r("Threads", kRate, 2);
    SoundGroup* g = group(r, 4, ZVON_SOUNDGROUP_BEHAVIOR_FAIL);
    const std::vector<uint8_t> wav = zvontest::makeWav16(constant(2000), 1, kRate);
    // Atomic because both threads write it; it is checked once, after the join.
    std::atomic<bool> failed{false};
    auto make = [&](ZVON_MODE extra) {
        ZVON_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = unsigned(wav.size());
        info.initialsoundgroup = g;
        Sound* s = nullptr;
        if (r->createSound(reinterpret_cast<const char*>(wav.data()), ZVON_MODE_OPEN_MEMORY | ZVON_MODE_2D | extra, &info,
                           &s) != ZVON_OK) {
            failed = true;
        }
        return s;
    };
    std::thread other([&] {
        // Each sound is released right after its non-blocking open, so the release may come while
        // the loader thread is still opening it.
        for (int i = 0; i < 40; ++i) {
            Sound* s = make(ZVON_MODE_NONBLOCKING);
            if (s) {
                s->release();
            }
        }
    });
    for (int i = 0; i < 40; ++i) {
        Sound* s = make(ZVON_MODE_NONBLOCKING);
        // A blocking open alongside the non-blocking one, so that sounds join the group by both
        // routes while the other thread does the same.
        Sound* t = make(0);
        int playing = -1;
        if (g->getNumPlaying(&playing) != ZVON_OK || playing < 0) {
            failed = true;
        }
        if (s) {
            s->release();
        }
        if (t) {
            // Changes the membership once more from this thread before the release, while the
            // group is in use elsewhere.
            t->setSoundGroup(nullptr);
            t->release();
        }
    }
    // Must come before the flag is read and before the locals go, since the thread works on r, g,
    // wav and failed by reference.
    other.join();
    EXPECT_FALSE(failed);
}

} // namespace
