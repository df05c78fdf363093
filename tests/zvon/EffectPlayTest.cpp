// Effect units in the mix: a unit played on a channel (heard at the channel's volume and pan,
// paused, stopped, virtual and back), units added to the master group, the system and a channel,
// and the order they process in.
#include "EffectTestSupport.h"
#include "PlaybackTestSupport.h"

namespace {

using zvontest::Renderer;

// RMS of one side of a 16-bit interleaved stereo render, over frames [from, to).
double sideRMS(const std::vector<int16_t>& out, int side, size_t from, size_t to)
{
    double sum = 0.0;
    size_t n = 0;
    // The second bound stops at the end of a render that is shorter than asked for, and n counts
    // the frames really read, so the mean is taken over what exists.
    for (size_t f = from; f < to && 2 * f + 1 < out.size(); ++f, ++n)
        sum += double(out[2 * f + size_t(side)]) * double(out[2 * f + size_t(side)]);
    // Dividing by 32,767 makes full scale 1.0. An empty range gives 0.0, which reads the same as
    // silence, so the tests that look for silence after a stop assert the length of the render
    // first.
    return n ? std::sqrt(sum / double(n)) / 32767.0 : 0.0;
}

// Makes the tone unit the tests play: DSP type 2, with its frequency in Hz as parameter 1. The
// checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a value, which a
// function with a result can't do. A failed creation therefore comes back as null, after the
// failure is recorded.
ZVON::DSP* oscillator(ZVON::System* system, float frequency)
{
    ZVON::DSP* unit = nullptr;
    EXPECT_EQ(system->createDSPByType(2, &unit), ZVON_OK);
    if (unit) {
        EXPECT_EQ(unit->setParameter(1, frequency), ZVON_OK);
    }
    return unit;
}

TEST(EffectPlayTest, OscillatorOnAChannelFollowsVolumePanPauseAndStop)
{
    const int rate = 48000;
    const size_t block = Renderer::kBlock;
    Renderer r("osc", rate, 2);
    ZVON::DSP* unit = oscillator(r.system(), 1000.0f);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playDSP(ZVON_CHANNEL_FREE, unit, false, &channel), ZVON_OK);
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
    r.update(40);                                 // blocks 0-39: centre, full volume
    ASSERT_EQ(channel->setVolume(0.5f), ZVON_OK);
    ASSERT_EQ(channel->setPan(-1.0f), ZVON_OK);
    r.update(40);                                 // 40-79: half volume, hard left
    ASSERT_EQ(channel->setPaused(true), ZVON_OK);
    bool paused = false;
    ASSERT_EQ(channel->getPaused(&paused), ZVON_OK);
    EXPECT_TRUE(paused);
    r.update(20);                                 // 80-99: paused
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(20);                                 // 100-119: playing again
    ASSERT_EQ(channel->stop(), ZVON_OK);
    // A stopped channel's handle no longer answers with ZVON_OK, so the test asks for an error and
    // not for a false flag.
    EXPECT_NE(channel->isPlaying(&playing), ZVON_OK);
    r.update(20);                                 // 120-139: stopped
    const std::vector<int16_t> out = r.finish();
    ASSERT_GE(out.size(), 2 * 140 * block);

    const double sine = 1.0 / std::sqrt(2.0);     // RMS of a full-scale sine
    // Each window opens a few blocks after a change and closes a block before the next one, so the
    // transitions stay out of the RMS. At the centre both sides get 0.7071 * 0.7071 = 0.5.
    EXPECT_NEAR(sideRMS(out, 0, 4 * block, 39 * block), sine * 0.7071, 0.01);
    EXPECT_NEAR(sideRMS(out, 1, 4 * block, 39 * block), sine * 0.7071, 0.01);
    EXPECT_NEAR(sideRMS(out, 0, 42 * block, 79 * block), sine * 0.5, 0.01);
    EXPECT_LT(sideRMS(out, 1, 42 * block, 79 * block), 0.001);
    EXPECT_LT(sideRMS(out, 0, 82 * block, 99 * block), 0.001);
    EXPECT_NEAR(sideRMS(out, 0, 102 * block, 119 * block), sine * 0.5, 0.01);
    EXPECT_LT(sideRMS(out, 0, 122 * block, 139 * block), 0.001);

    // The tone is the oscillator's: 1,000 Hz at the mixer's rate.
    std::vector<float> left;
    for (size_t f = 4 * block; f < 4 * block + 8192; ++f)
        left.push_back(float(out[2 * f]) / 32767.0f);
    // A bin is 48,000 / 8,192 = 5.86 Hz wide and 1,000 Hz falls at 170.7, so the nearest bin, 171,
    // reads as about 1,002 Hz. The tolerance is one bin.
    const double peak = double(zvontest::peakBin(zvontest::spectrum(left, 8192))) * rate / 8192.0;
    EXPECT_NEAR(peak, 1000.0, double(rate) / 8192.0);
}

TEST(EffectPlayTest, TheChannelsFrequencyResamplesTheUnit)
{
    // The unit runs at the mixer's rate; a channel frequency of 1.5 times that plays it 1.5 times
    // as fast.
    const int rate = 48000;
    Renderer r("osc_frequency", rate, 2);
    ZVON::DSP* unit = oscillator(r.system(), 1000.0f);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playDSP(ZVON_CHANNEL_FREE, unit, false, &channel), ZVON_OK);
    float frequency = 0.0f;
    ASSERT_EQ(channel->getFrequency(&frequency), ZVON_OK);
    // A played unit's channel starts at the mixer's rate, which is why 1.5f * rate = 72,000 below
    // means one and a half times the speed.
    EXPECT_EQ(frequency, float(rate));
    ASSERT_EQ(channel->setFrequency(1.5f * rate), ZVON_OK);
    r.update(60);
    const std::vector<int16_t> out = r.finish();
    std::vector<float> left;
    for (size_t f = 8 * Renderer::kBlock; f < 8 * Renderer::kBlock + 8192; ++f)
        left.push_back(float(out[2 * f]) / 32767.0f);
    const double peak = double(zvontest::peakBin(zvontest::spectrum(left, 8192))) * rate / 8192.0;
    // 1,500 Hz lies exactly on bin 256 (256 * 48,000 / 8,192), while an unresampled tone would
    // peak near 1,002 Hz and miss the one-bin tolerance by far.
    EXPECT_NEAR(peak, 1500.0, double(rate) / 8192.0);
}

TEST(EffectPlayTest, PlayingAUnitGoesVirtualAndComesBackLikeASound)
{
    Renderer r("virtual_unit", 22050, 2, 10, 2);
    // The sound is all zeros, so whatever the render carries comes from the oscillator. It loops
    // because both copies must go on holding their voices until the test stops one.
    ZVON::Sound* quiet = r.sound(std::vector<int16_t>(2000, 0), 1, 22050, ZVON_MODE_LOOP_NORMAL);
    ZVON::Channel* a = nullptr;
    ZVON::Channel* b = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, quiet, false, &a), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, quiet, false, &b), ZVON_OK);
    ZVON::DSP* unit = oscillator(r.system(), 500.0f);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playDSP(ZVON_CHANNEL_FREE, unit, false, &channel), ZVON_OK);
    bool isVirtual = false;
    ASSERT_EQ(channel->isVirtual(&isVirtual), ZVON_OK);
    EXPECT_TRUE(isVirtual);
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
    r.update(20);                                 // 0-19: virtual, silent
    ASSERT_EQ(a->stop(), ZVON_OK);
    r.update(20);                                 // 20-39: on the freed voice
    ASSERT_EQ(channel->isVirtual(&isVirtual), ZVON_OK);
    EXPECT_FALSE(isVirtual);
    // A more important sound takes the voice back.
    ZVON::Channel* c = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, quiet, false, &c), ZVON_OK);
    // A lower number is a more important priority: 256 for the unit against 0 for the new sound
    // makes the unit the one to give up its voice.
    ASSERT_EQ(channel->setPriority(256), ZVON_OK);
    ASSERT_EQ(c->setPriority(0), ZVON_OK);
    r.update(20);                                 // 40-59: virtual again
    ASSERT_EQ(channel->isVirtual(&isVirtual), ZVON_OK);
    EXPECT_TRUE(isVirtual);
    const std::vector<int16_t> out = r.finish();
    const size_t block = Renderer::kBlock;
    EXPECT_LT(sideRMS(out, 0, 0, 19 * block), 0.001);
    EXPECT_GT(sideRMS(out, 0, 22 * block, 39 * block), 0.3);
    EXPECT_LT(sideRMS(out, 0, 42 * block, 59 * block), 0.001);
}

// Every unit but the oscillator takes its width from its input. Played on a channel of its own it
// has no input and makes silence: the play succeeds, the channel takes its settings, 2D and 3D,
// and a sound beside it is mixed exactly as without it.
TEST(EffectPlayTest, AUnitWithNothingToProcessPlaysSilenceBesideASound)
{
    const int rate = 22050;
    std::vector<int16_t> ramp(4000);
    // A sawtooth from -10,000 to 9,900 in steps of 100, repeating every 200 samples: 4,000 samples
    // hold 20 whole periods and no two neighbours are equal, so a shift or an added signal changes
    // the render.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(int(i % 200) * 100 - 10000);
    // Renders the same sound with a unit of the given type beside it, or alone for type 0. Both
    // ways run 4 + 16 updates, so the results can be compared whole. The unit's channel may be
    // null after a failed play, hence the guards round its calls.
    auto render = [&](int type) {
        Renderer r("silent_unit_" + std::to_string(type), rate, 2);
        ZVON::Sound* sound = r.sound(ramp, 1, rate);
        ZVON::Channel* heard = nullptr;
        EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &heard), ZVON_OK);
        EXPECT_EQ(heard->setPan(-0.5f), ZVON_OK);
        ZVON::Channel* channel = nullptr;
        if (type > 0) {
            ZVON::DSP* unit = nullptr;
            EXPECT_EQ(r->createDSPByType(type, &unit), ZVON_OK);
            EXPECT_EQ(r->playDSP(ZVON_CHANNEL_FREE, unit, false, &channel), ZVON_OK);
            bool playing = false;
            EXPECT_EQ(channel ? channel->isPlaying(&playing) : ZVON_ERR_INVALID_HANDLE, ZVON_OK);
            EXPECT_TRUE(playing);
            if (channel) {
                EXPECT_EQ(channel->setVolume(0.5f), ZVON_OK);
                EXPECT_EQ(channel->setPan(1.0f), ZVON_OK);
                float mix[8] = {1, 0, 0, 0, 0, 0, 0, 0};
                EXPECT_EQ(channel->setSpeakerMix(mix[0], mix[1], mix[2], mix[3], mix[4], mix[5], mix[6], mix[7]),
                          ZVON_OK);
                EXPECT_EQ(channel->setSpeakerLevels(ZVON_SPEAKER_FRONT_LEFT, mix, 1), ZVON_OK);
            }
        }
        r.update(4);
        if (channel) {
            EXPECT_EQ(channel->setMode(ZVON_MODE_3D), ZVON_OK);
            const ZVON_VECTOR at = {2.0f, 0.0f, 1.0f};
            EXPECT_EQ(channel->set3DAttributes(&at, nullptr), ZVON_OK);
        }
        r.update(16);
        return r.finish();
    };
    const std::vector<int16_t> alone = render(0);
    ASSERT_GE(alone.size(), 2u * 4000u);
    for (int type : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19}) {
        SCOPED_TRACE("type " + std::to_string(type));
        EXPECT_EQ(render(type), alone);
    }
}

// A played unit that has inputs of its own plays what it makes of them, at the channel's volume.
TEST(EffectPlayTest, APlayedMixerUnitPlaysItsInputs)
{
    const int rate = 48000;
    const size_t block = Renderer::kBlock;
    Renderer r("played_mixer", rate, 2);
    ZVON::DSP* tone = oscillator(r.system(), 1000.0f);
    ZVON::DSP* mixer = nullptr;
    ASSERT_EQ(r->createDSPByType(1, &mixer), ZVON_OK);
    ASSERT_EQ(mixer->addInput(tone), ZVON_OK);
    // Only the mixer is given to playDSP, so the tone, which is just its input, is made active by
    // hand.
    ASSERT_EQ(tone->setActive(true), ZVON_OK);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playDSP(ZVON_CHANNEL_FREE, mixer, false, &channel), ZVON_OK);
    r.update(20);                                 // blocks 0-19: full volume
    ASSERT_EQ(channel->setVolume(0.5f), ZVON_OK);
    r.update(20);                                 // 20-39: half volume
    ASSERT_EQ(channel->stop(), ZVON_OK);
    r.update(10);                                 // 40-49: stopped
    const std::vector<int16_t> out = r.finish();
    ASSERT_GE(out.size(), 2 * 50 * block);
    // The mono tone is spread over both sides at 0.7071 each.
    const double sine = 1.0 / std::sqrt(2.0);
    // The tone is still connected and active after the stop, so silence in the last window shows
    // that stopping the mixer's channel cuts off its inputs as well. The levels are 0.5, then
    // 0.25.
    for (int side : {0, 1}) {
        EXPECT_NEAR(sideRMS(out, side, 4 * block, 19 * block), sine * 0.7071, 0.01);
        EXPECT_NEAR(sideRMS(out, side, 22 * block, 39 * block), sine * 0.7071 * 0.5, 0.01);
        EXPECT_LT(sideRMS(out, side, 42 * block, 49 * block), 0.001);
    }
}

TEST(EffectPlayTest, ReleasingAPlayedUnitStopsItsChannel)
{
    Renderer r("release_unit", 22050, 2);
    ZVON::DSP* unit = oscillator(r.system(), 500.0f);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playDSP(ZVON_CHANNEL_FREE, unit, false, &channel), ZVON_OK);
    r.update(4);
    ASSERT_EQ(unit->release(), ZVON_OK);
    // Starts as true so that the check for false proves isPlaying wrote its result even while
    // returning an error.
    bool playing = true;
    EXPECT_NE(channel->isPlaying(&playing), ZVON_OK);
    EXPECT_FALSE(playing);
    r.update(4);
    EXPECT_EQ(r->playDSP(ZVON_CHANNEL_FREE, unit, false, &channel), ZVON_ERR_INVALID_PARAM);
}

TEST(EffectPlayTest, EchoOnTheMasterGroupRepeatsWhatEveryChannelPlays)
{
    const int rate = 8000;
    Renderer r("echo_master", rate, 2);
    std::vector<int16_t> click(200, 0);
    // One sample in 200 is non-zero, so each repeat of the echo is a single frame that can be read
    // by its index.
    click[0] = 16000;
    ZVON::Sound* sound = r.sound(click, 1, rate);
    ZVON::DSP* echo = nullptr;
    ASSERT_EQ(r->createDSPByType(6, &echo), ZVON_OK);
    ASSERT_EQ(echo->setParameter(0, 250.0f), ZVON_OK);  // 2,000 frames
    ZVON::ChannelGroup* master = nullptr;
    ASSERT_EQ(r->getMasterChannelGroup(&master), ZVON_OK);
    ASSERT_EQ(master->addDSP(echo), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, nullptr), ZVON_OK);
    r.update(40);
    const std::vector<int16_t> out = r.finish();
    ASSERT_GE(out.size(), 2u * 7000u);
    const double first = out[0];
    // Guards the checks below, which compare with this value: were it 0, a silent render would
    // pass them. Centred, the click is about 16,000 * 0.7071 = 11,314.
    ASSERT_GT(first, 1000.0);
    EXPECT_NEAR(out[2 * 2000], first, 2.0);
    // The first repeat has the click's own level and the later ones halve it each time, about
    // 5,657 and 2,828. The tolerance of 2 allows for rounding to 16 bits.
    EXPECT_NEAR(out[2 * 4000], first / 2, 2.0);
    EXPECT_NEAR(out[2 * 6000], first / 4, 2.0);
    EXPECT_EQ(out[2 * 1000], 0);
}

TEST(EffectPlayTest, UnitsAddedToAGroupProcessInTheOrderAdded)
{
    Renderer r("order", 22050, 2);
    ZVON::DSP* first = nullptr;
    ZVON::DSP* second = nullptr;
    ASSERT_EQ(r->createDSPByType(8, &first), ZVON_OK);
    ASSERT_EQ(r->createDSPByType(3, &second), ZVON_OK);
    ZVON::ChannelGroup* master = nullptr;
    ASSERT_EQ(r->getMasterChannelGroup(&master), ZVON_OK);
    ZVON::DSP* target = nullptr;
    // Read before the two units are added: this is the unit expected at the lower end of the
    // chain.
    ASSERT_EQ(master->getDSPHead(&target), ZVON_OK);
    ASSERT_EQ(master->addDSP(first), ZVON_OK);
    ASSERT_EQ(master->addDSP(second), ZVON_OK);
    // soundcard <- second <- first <- the group's unit
    ZVON::DSP* head = nullptr;
    ASSERT_EQ(r->getDSPHead(&head), ZVON_OK);
    ZVON::DSP* input = nullptr;
    ASSERT_EQ(head->getInput(0, &input), ZVON_OK);
    EXPECT_EQ(input, second);
    ASSERT_EQ(second->getInput(0, &input), ZVON_OK);
    EXPECT_EQ(input, first);
    ASSERT_EQ(first->getInput(0, &input), ZVON_OK);
    EXPECT_EQ(input, target);
    // The system's own addDSP puts a unit straight below the soundcard, above the group's.
    ZVON::DSP* third = nullptr;
    ASSERT_EQ(r->createDSPByType(17, &third), ZVON_OK);
    ASSERT_EQ(r->addDSP(third), ZVON_OK);
    ASSERT_EQ(head->getInput(0, &input), ZVON_OK);
    EXPECT_EQ(input, third);
    ASSERT_EQ(third->getInput(0, &input), ZVON_OK);
    EXPECT_EQ(input, second);
    r.update(2);
}

TEST(EffectPlayTest, AGroupRefusesMoreUnitsThanTheMixerRunsAndStaysAudible)
{
    Renderer r("deep_group", 22050, 2);
    ZVON::ChannelGroup* master = nullptr;
    ASSERT_EQ(r->getMasterChannelGroup(&master), ZVON_OK);
    ZVON_RESULT refused = ZVON_OK;
    int added = 0;
    // The count goes up only for accepted units, as the break skips the increment. The cap of 200
    // ends the loop if nothing is refused, and the check for the error code then fails.
    for (; added < 200; ++added) {
        ZVON::DSP* unit = nullptr;
        ASSERT_EQ(r->createDSPByType(1, &unit), ZVON_OK);
        refused = master->addDSP(unit);
        if (refused != ZVON_OK) {
            unit->release();
            break;
        }
    }
    EXPECT_EQ(int(refused), 14);
    EXPECT_GT(added, 100);
    EXPECT_LT(added, 127);
    // Every unit that was accepted still reaches the soundcard: a sound on the group is heard.
    ZVON::Sound* sound = r.sound(std::vector<int16_t>(4000, 4000), 1, 22050);
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, nullptr), ZVON_OK);
    r.update(8);
    const std::vector<int16_t> out = r.finish();
    ASSERT_GT(out.size(), 2000u);
    // The expected level is 0.122 * 0.7071 = 0.086, well above the tolerance, so silence would
    // fail.
    EXPECT_NEAR(out[2 * 1000] / 32767.0, 4000.0 / 32768.0 * 0.7071, 0.01);
}

TEST(EffectPlayTest, DistortionOnAChannelShapesOnlyThatChannel)
{
    Renderer r("channel_unit", 22050, 2);
    // A constant signal gives the shaper the same input in every frame, so one frame is enough to
    // check the curve.
    ZVON::Sound* sound = r.sound(std::vector<int16_t>(4000, 4000), 1, 22050);
    ZVON::Channel* shaped = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &shaped), ZVON_OK);
    ZVON::DSP* distortion = nullptr;
    ASSERT_EQ(r->createDSPByType(8, &distortion), ZVON_OK);
    ASSERT_EQ(distortion->setParameter(0, 0.9f), ZVON_OK);  // k = 18
    ASSERT_EQ(shaped->addDSP(distortion), ZVON_OK);
    // The two channels are panned to opposite sides, so left carries only the shaped sound and
    // right only the plain one.
    ASSERT_EQ(shaped->setPan(-1.0f), ZVON_OK);
    ZVON::Channel* plain = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &plain), ZVON_OK);
    ASSERT_EQ(plain->setPan(1.0f), ZVON_OK);
    r.update(8);
    const std::vector<int16_t> out = r.finish();
    const double x = 4000.0 / 32768.0;
    // With x = 0.1221 the curve (1 + k)x / (1 + kx) gives 2.319 / 3.197 = 0.725, about six times
    // the plain level.
    const double shapedLevel = x * 19.0 / (1.0 + 18.0 * x);
    EXPECT_NEAR(out[2 * 1000] / 32767.0, shapedLevel, 0.002);
    EXPECT_NEAR(out[2 * 1000 + 1] / 32767.0, x, 0.002);
}

} // namespace
