// The public system handle: a second init leaves a running system alone, a system without
// channels still has its master group, and every call checks its handle first.
#include "PlaybackTestSupport.h"

#include "zvon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using zvontest::Renderer;

std::vector<int16_t> constantSamples(size_t frames, int16_t value)
{
    return std::vector<int16_t>(frames, value);
}

// A refused init, of either kind, leaves the playing system exactly as it was: the sound
// started before it is still heard in the rendered file, and calls keep working.
TEST(SystemTest, ARefusedInitLeavesARunningSystemPlaying)
{
    struct Case {
        const char* pWhat;
        int nChannels;
        ZVON_RESULT expected;
    };
    const Case cases[] = {
        {"init again", 8, ZVON_ERR_ALREADY_INITIALISED},
        {"init again without channels", 0, ZVON_ERR_ALREADY_INITIALISED},
        {"a negative channel count", -1, ZVON_ERR_INVALID_PARAM},
        {"too many channels", 4096, ZVON_ERR_INVALID_PARAM},
    };
    for (const Case& c : cases) {
        Renderer r(std::string("refused_init_") + std::to_string(&c - cases), 22050, 1);
        ZVON::Sound* sound = r.sound(constantSamples(4000, 12000), 1, 22050);
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK) << c.pWhat;
        r.update(2);
        EXPECT_EQ(r->init(c.nChannels, 0, nullptr), c.expected) << c.pWhat;
        int playing = -1;
        EXPECT_EQ(r->getChannelsPlaying(&playing), ZVON_OK) << c.pWhat;
        EXPECT_EQ(playing, 1) << c.pWhat;
        bool bPlaying = false;
        EXPECT_EQ(channel->isPlaying(&bPlaying), ZVON_OK) << c.pWhat;
        EXPECT_TRUE(bPlaying) << c.pWhat;
        r.update(16);
        const std::vector<int16_t> out = r.finish();
        // Blocks of 256 frames: the sound runs on past the init through frame 3999.
        ASSERT_GE(out.size(), 4200u) << c.pWhat;
        // The level heard before the init (the mono mix's centre pan) is heard to the end.
        EXPECT_NE(out[300], 0) << c.pWhat;
        for (size_t i : {600u, 1500u, 3000u, 3990u}) {
            EXPECT_EQ(out[i], out[300]) << c.pWhat << ", frame " << i;
        }
        EXPECT_EQ(out[4100], 0) << c.pWhat;
    }
}

TEST(SystemTest, WithoutChannelsThereIsAMasterGroupAndPlaysFindNoChannel)
{
    Renderer r("no_channels", 22050, 1, 0);
    ZVON::ChannelGroup* master = nullptr;
    ASSERT_EQ(r->getMasterChannelGroup(&master), ZVON_OK);
    ASSERT_NE(master, nullptr);
    char name[64] = {};
    EXPECT_EQ(master->getName(name, sizeof name), ZVON_OK);
    EXPECT_STREQ(name, "ZVON master group");
    ZVON::Sound* sound = r.sound(constantSamples(1000, 9000), 1, 22050);
    ZVON::Channel* channel = reinterpret_cast<ZVON::Channel*>(&name);
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_ERR_VOICE_POOL_INDEX);
    EXPECT_EQ(channel, nullptr);
    EXPECT_EQ(r->playSound(0, sound, false, &channel), ZVON_ERR_INVALID_PARAM);
    int playing = -1;
    EXPECT_EQ(r->getChannelsPlaying(&playing), ZVON_OK);
    EXPECT_EQ(playing, 0);
    ZVON::ChannelGroup* group = nullptr;
    EXPECT_EQ(r->createChannelGroup("effects", &group), ZVON_OK);
    r.update(3);
    const std::vector<int16_t> out = r.finish();
    ASSERT_FALSE(out.empty());
    for (int16_t s : out) {
        ASSERT_EQ(s, 0);
    }
}

// Every public call checks its handle before anything else, the ones whose engine part is not
// built yet included.
TEST(SystemTest, EveryCallRefusesAHandleNotInTheList)
{
    ZVON::System* released = nullptr;
    ASSERT_EQ(ZVON_System_Create(&released), ZVON_OK);
    ASSERT_EQ(released->release(), ZVON_OK);
    int notASystem = 0;
    ZVON::System* bogus = reinterpret_cast<ZVON::System*>(&notASystem);
    unsigned int version = 0;
    ZVON::DSP* dsp = nullptr;
    ZVON::Channel* channel = nullptr;
    const std::pair<const char*, std::function<ZVON_RESULT(ZVON::System*)>> calls[] = {
        {"getVersion", [&](ZVON::System* s) { return s->getVersion(&version); }},
        {"getVersion(null)", [&](ZVON::System* s) { return s->getVersion(nullptr); }},
        {"setStreamBufferSize", [&](ZVON::System* s) { return s->setStreamBufferSize(16384, ZVON_TIMEUNIT_PCMBYTES); }},
        {"createDSPByType", [&](ZVON::System* s) { return s->createDSPByType(1, &dsp); }},
        {"playDSP", [&](ZVON::System* s) { return s->playDSP(ZVON_CHANNEL_FREE, nullptr, false, &channel); }},
        {"addDSP", [&](ZVON::System* s) { return s->addDSP(nullptr); }},
        {"getDSPHead", [&](ZVON::System* s) { return s->getDSPHead(&dsp); }},
        {"init", [&](ZVON::System* s) { return s->init(1, 0, nullptr); }},
    };
    for (const auto& [pWhat, call] : calls) {
        EXPECT_EQ(call(released), ZVON_ERR_INVALID_HANDLE) << pWhat;
        EXPECT_EQ(call(bogus), ZVON_ERR_INVALID_HANDLE) << pWhat;
    }
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(notASystem, 0);
}

} // namespace
