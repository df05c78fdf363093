// Reverb sends of software voices through the public API: a 2D voice's send into the global
// reverb, 3D voices feeding the 3D master instead while 3D reverb is active, 3D reverbs' gains
// by distance and through walls, virtual 3D reverbs blended into the master, sends taken away
// when a voice stops, and every unit and connection given back when the system closes.
#include "EffectTestSupport.h"
#include "PlaybackTestSupport.h"
#include "ReverbTestSupport.h"

#include "DSPConnectionI.h"
#include "DSPGraph.h"
#include "MemPool.h"
#include "SystemI.h"
#include "reverb/ReverbI.h"

#include <algorithm>
#include <cmath>

namespace {

using zvontest::Renderer;
using ZVON::ReverbI;

// The tests set up voices and reverbs through the public API, then look behind it at the
// connections from channels to reverb units and compare their mix levels with gains worked out by
// hand. Most follow one path: a channel is started paused, given its group, position and levels,
// released, and mixed for a few blocks before sendOf reads its connection. Starting paused
// matters, since the first mixed block then already has the final settings. The last two tests
// look at pool memory and at the rendered sound instead.
constexpr int kSendsRate = 24000;

// A 440 Hz sine with a peak of 12000, well below full scale. The half second used for looping
// sounds holds exactly 220 cycles, so the loop has no jump at its seam.
std::vector<int16_t> tone(int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        out[size_t(i)] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / kSendsRate)));
    }
    return out;
}

// The cast is unchecked and relies on the renderer's system being a SystemI.
ZVON::SystemI& systemOf(Renderer& r) { return *static_cast<ZVON::SystemI*>(r.system()); }

int channelIndex(ZVON::Channel* channel)
{
    int index = -1;
    EXPECT_EQ(channel->getIndex(&index), ZVON_OK);
    return index;
}

// The send of a channel into a reverb instance; null when there is none.
ZVON::DSPConnectionI* sendOf(ReverbI& reverb, int instance, ZVON::Channel* channel)
{
    // The result of the call below is not checked, so null is also what a failed query gives.
    // Callers that need the send must test it before using it.
    ZVON::DSPConnectionI* connection = nullptr;
    reverb.getChanProperties(instance, channelIndex(channel), nullptr, &connection);
    return connection;
}

ZVON_REVERB_PROPERTIES environment(int instance, int room)
{
    // Starting from the instance's defaults leaves just the environment and the room level to the
    // tests; the other parameters are the same in each of them.
    ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties(instance);
    p.environment = 0;
    p.room = room;
    return p;
}

// A 3D reverb of that mode at `at` with its distance range; null (a failure recorded) if refused.
ZVON::Reverb* reverbAt(Renderer& r, ZVON_REVERB_MODE mode, ZVON_VECTOR at, float minDistance, float maxDistance)
{
    // Functions that return a value can't use ASSERT, so a refusal is recorded with EXPECT and
    // shows up as a null result that the caller has to check.
    ZVON::Reverb* reverb = nullptr;
    EXPECT_EQ(r->createReverb(&reverb, mode), ZVON_OK);
    if (reverb) {
        EXPECT_EQ(reverb->set3DAttributes(&at, minDistance, maxDistance), ZVON_OK);
    }
    return reverb;
}

// A looping sound playing paused on a free channel, `mode` added to its creation mode.
ZVON::Channel* play(Renderer& r, ZVON_MODE mode)
{
    ZVON::Sound* sound = r.sound(tone(kSendsRate / 2), 1, kSendsRate, ZVON_MODE_LOOP_NORMAL | mode);
    ZVON::Channel* channel = nullptr;
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    return channel;
}

// A looping 3D sound playing paused at `at` on a free channel.
void play3DAt(Renderer& r, ZVON_VECTOR at, ZVON::Channel** channel)
{
    *channel = play(r, ZVON_MODE_3D);
    // ASSERT leaves only this helper, not the test that called it. That is why the channel comes
    // back through a pointer and why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(*channel, nullptr);
    ASSERT_EQ((*channel)->set3DAttributes(&at, nullptr), ZVON_OK);
}

// A physical 3D reverb of the plain environment at (15, 0, 0), reaching from 10 to 20 units.
void physicalReverb(Renderer& r, ZVON::Reverb** handle)
{
    *handle = reverbAt(r, ZVON_REVERB_MODE_PHYSICAL, {15.0f, 0.0f, 0.0f}, 10.0f, 20.0f);
    ASSERT_NE(*handle, nullptr);
    // With the room at 0 mB the reverb adds no level of its own, so the gains read later come from
    // distance, walls and presence alone.
    const ZVON_REVERB_PROPERTIES p = environment(0, 0);
    ASSERT_EQ((*handle)->setProperties(&p), ZVON_OK);
}

// The flags are set before the query because they choose the instance whose record is read. Only
// the room level is then changed and written back, so the record's other values survive.
void setRoom(ZVON::Channel* channel, int room, uint32_t flags = ZVON_REVERB_CHANNELFLAGS_INSTANCE0)
{
    ZVON_REVERB_CHANNELPROPERTIES p = {};
    p.flags = flags;
    ASSERT_EQ(channel->getReverbProperties(&p), ZVON_OK);
    p.room = room;
    ASSERT_EQ(channel->setReverbProperties(&p), ZVON_OK);
}

TEST(ReverbSends, A2DVoiceSendsItsRoomLevelTimesGroupVolumeAndVolume)
{
    Renderer r("send2d", kSendsRate, 2);
    const ZVON_REVERB_PROPERTIES p = environment(0, -1000);
    ASSERT_EQ(r->setReverbProperties(&p), ZVON_OK);
    ZVON::ChannelGroup* group = nullptr;
    ASSERT_EQ(r->createChannelGroup("effects", &group), ZVON_OK);
    ASSERT_EQ(group->setVolume(0.5f), ZVON_OK);
    ZVON::Channel* channel = play(r, 0);
    ASSERT_EQ(channel->setChannelGroup(group), ZVON_OK);
    ASSERT_EQ(channel->setVolume(0.8f), ZVON_OK);
    setRoom(channel, -600);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(2);
    ZVON::DSPConnectionI* send = sendOf(systemOf(r).getGlobalReverb(), 0, channel);
    ASSERT_NE(send, nullptr);
    // The send is the product of three gains: 10^(-600/2000) = 0.501 for the room, 0.5 for the
    // group and 0.8 for the channel, about 0.2005 in all. The reverb's own room of -1000 mB must
    // not show up here.
    EXPECT_NEAR(send->getMix(), std::pow(10.0f, -600.0f / 2000.0f) * 0.5f * 0.8f, 1e-6f);
    // The mix hears it: the reverb's unit has the voice as input and the output carries a tail.
    int inputs = 0;
    ASSERT_EQ(systemOf(r).getGlobalReverb().getDSP(0)->getNumInputs(&inputs, true), ZVON_OK);
    EXPECT_EQ(inputs, 1);
    // A room of -10,000 mB is silence; the direct level lowers the direct sound only.
    setRoom(channel, -10000);
    // No block is mixed between the change and this check, so the new level has to reach the
    // existing connection at once. The expected value is 0.00001 times 0.4, tiny but not zero,
    // hence the narrower tolerance.
    EXPECT_NEAR(send->getMix(), 1e-5f * 0.4f, 1e-8f);
}

TEST(ReverbSends, A3DVoiceFeedsTheMasterNotTheGlobalReverbWhile3DReverbIsActive)
{
    Renderer r("send3d", kSendsRate, 2);
    const ZVON_REVERB_PROPERTIES global = environment(0, 0);
    ASSERT_EQ(r->setReverbProperties(&global), ZVON_OK);
    ZVON::Channel* flat = play(r, 0);
    ZVON::Channel* placed = nullptr;
    ASSERT_NO_FATAL_FAILURE(play3DAt(r, {0.0f, 0.0f, 0.5f}, &placed));
    for (ZVON::Channel* c : {flat, placed}) {
        ASSERT_EQ(c->setPaused(false), ZVON_OK);
    }
    r.update(2);
    ReverbI& globalReverb = systemOf(r).getGlobalReverb();
    // 3D reverb off: the 3D voice sends to the global reverb as to the master.
    ASSERT_NE(sendOf(globalReverb, 0, placed), nullptr);
    EXPECT_NEAR(sendOf(globalReverb, 0, placed)->getMix(), 1.0f, 1e-6f);
    EXPECT_NEAR(sendOf(globalReverb, 0, flat)->getMix(), 1.0f, 1e-6f);

    const ZVON_REVERB_PROPERTIES ambient = environment(0, -500);
    ASSERT_EQ(r->setReverbAmbientProperties(&ambient), ZVON_OK);
    r.update(2);
    // The connection to the global reverb stays in place and only its mix drops to zero, so a null
    // send would be as wrong here as a loud one.
    EXPECT_EQ(sendOf(globalReverb, 0, placed)->getMix(), 0.0f);
    EXPECT_NEAR(sendOf(globalReverb, 0, flat)->getMix(), 1.0f, 1e-6f);
    ReverbI& master = systemOf(r).get3DReverb();
    ASSERT_NE(master.getDSP(0), nullptr);
    ASSERT_NE(sendOf(master, 0, placed), nullptr);
    EXPECT_NEAR(sendOf(master, 0, placed)->getMix(), 1.0f, 1e-6f);
    // The 2D voice is connected to the master as well, but at zero: both voices have both sends,
    // and the mix alone decides which reverb hears them.
    EXPECT_EQ(sendOf(master, 0, flat)->getMix(), 0.0f);
    // The ambient environment is what the master plays with no 3D reverb near.
    ZVON_REVERB_PROPERTIES now = {};
    ASSERT_EQ(systemOf(r).get3DReverbProperties(&now), ZVON_OK);
    // The master's room level is the outcome of a blend, so it is allowed to be 1 mB off.
    EXPECT_NEAR(now.room, -500, 1);
}

TEST(ReverbSends, A3DReverbHeardFromFifteenOfTenToTwentyGetsTenToTheMinusOnePointFive)
{
    Renderer r("object", kSendsRate, 2);
    ZVON::Reverb* handle = nullptr;
    ASSERT_NO_FATAL_FAILURE(physicalReverb(r, &handle));
    ZVON::Channel* channel = nullptr;
    // The channel sits at the listener's own position, 15 units from the reverb. Both gains are
    // therefore taken halfway through the range from 10 to 20 and come to the same 0.0316, or -30
    // dB.
    ASSERT_NO_FATAL_FAILURE(play3DAt(r, {0.0f, 0.0f, 0.0f}, &channel));
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(2);
    auto& reverb = *static_cast<ReverbI*>(handle);
    EXPECT_NEAR(reverb.getListenerGain(), std::pow(10.0f, -1.5f), 1e-6f);
    ASSERT_NE(sendOf(reverb, 0, channel), nullptr);
    EXPECT_NEAR(sendOf(reverb, 0, channel)->getMix(), std::pow(10.0f, -1.5f), 1e-6f);
    // Closer, the channel reaches it fully; the listener's gain stays.
    const ZVON_VECTOR inside = {14.0f, 0.0f, 0.0f};
    // The channel is about to move 14 units away from the listener. A minimum distance of 100
    // keeps its own distance attenuation out of the result, so the send shows the presence in the
    // reverb alone.
    ASSERT_EQ(channel->set3DMinMaxDistance(100.0f, 1000.0f), ZVON_OK);
    ASSERT_EQ(channel->set3DAttributes(&inside, nullptr), ZVON_OK);
    r.update(1);
    float presence = 0.0f;
    ASSERT_EQ(reverb.getPresenceGain(0, channelIndex(channel), &presence), ZVON_OK);
    // At x = 14 the channel is 1 unit from the reverb's centre, inside the minimum distance of 10,
    // so the gain is exactly 1 and needs no tolerance.
    EXPECT_EQ(presence, 1.0f);
    EXPECT_NEAR(sendOf(reverb, 0, channel)->getMix(), 1.0f, 1e-6f);
    // Inactive, it is not heard at the listener (it is still one of the system's 3D reverbs).
    ASSERT_EQ(handle->setActive(false), ZVON_OK);
    r.update(1);
    EXPECT_EQ(reverb.getListenerGain(), 0.0f);
    int physical = 0;
    ASSERT_EQ(systemOf(r).count3DPhysicalReverbs(&physical), ZVON_OK);
    EXPECT_EQ(physical, 1);
    EXPECT_EQ(handle->release(), ZVON_OK);
    // A second release must be recognised by the handle alone. The reference taken above must not
    // be used any more once the first release has succeeded.
    EXPECT_EQ(handle->release(), ZVON_ERR_INVALID_HANDLE);
}

TEST(ReverbSends, AGroupsOcclusionFactorsScaleItsChannelsDirectAndReverbPaths)
{
    // The flag lets a channel that has become silent give up its voice; the last case of the table
    // depends on it.
    Renderer r("groupocclusion", kSendsRate, 2, 100, 64, ZVON_INIT_VOL0_BECOMES_VIRTUAL);
    // An ambient environment switches 3D reverb on: 3D voices feed the master.
    const ZVON_REVERB_PROPERTIES ambient = environment(0, 0);
    ASSERT_EQ(r->setReverbAmbientProperties(&ambient), ZVON_OK);
    ZVON::ChannelGroup* group = nullptr;
    ASSERT_EQ(r->createChannelGroup("behind glass", &group), ZVON_OK);
    float direct = -1.0f, reverb = -1.0f;
    ASSERT_EQ(group->getOcclusionFactors(&direct, &reverb), ZVON_OK);
    EXPECT_EQ(direct, 1.0f);
    EXPECT_EQ(reverb, 1.0f);
    ZVON::Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(play3DAt(r, {0.0f, 0.0f, 0.5f}, &channel));
    ASSERT_EQ(channel->setChannelGroup(group), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(2);
    ReverbI& master = systemOf(r).get3DReverb();
    ZVON::DSPConnectionI* send = sendOf(master, 0, channel);
    ASSERT_NE(send, nullptr);
    EXPECT_NEAR(send->getMix(), 1.0f, 1e-6f);
    // Audibility with both factors at 1 is the baseline. The table then states ratios, so whatever
    // else goes into the audibility cancels out.
    float open = 0.0f;
    ASSERT_EQ(channel->getAudibility(&open), ZVON_OK);
    ASSERT_GT(open, 0.0f);

    auto isVirtual = [&]() {
        bool v = false;
        EXPECT_EQ(channel->isVirtual(&v), ZVON_OK);
        return v;
    };
    const struct {
        float direct, reverb;      // given
        float wantSend;            // into the master
        float wantAudibility;      // times the open channel's
        bool wantVirtual;
    } cases[] = {
        {0.5f, 0.25f, 0.25f, 0.5f, false},
        {2.0f, -1.0f, 0.0f, 1.0f, false},   // limited to 1 and 0
        {0.0f, 0.5f, 0.5f, 0.0f, false},    // silent directly, heard through the reverb: real
        {0.0f, 0.0f, 0.0f, 0.0f, true},     // both paths closed: virtual
    };
    for (const auto& c : cases) {
        // No update follows within the loop, so the factors have to act at once on the send, on
        // the audibility and on the virtual state.
        ASSERT_EQ(group->setOcclusionFactors(c.direct, c.reverb), ZVON_OK);
        ASSERT_EQ(group->getOcclusionFactors(&direct, &reverb), ZVON_OK);
        EXPECT_EQ(direct, std::clamp(c.direct, 0.0f, 1.0f));
        EXPECT_EQ(reverb, std::clamp(c.reverb, 0.0f, 1.0f));
        EXPECT_EQ(isVirtual(), c.wantVirtual) << c.direct << ", " << c.reverb;
        // A virtual channel has no voice whose send could be read. This case also has to stay last
        // in the table, because a voice comes back only with the update after the loop.
        if (c.wantVirtual) {
            continue;
        }
        send = sendOf(master, 0, channel);
        ASSERT_NE(send, nullptr);
        EXPECT_NEAR(send->getMix(), c.wantSend, 1e-6f) << c.direct << ", " << c.reverb;
        float a = -1.0f;
        ASSERT_EQ(channel->getAudibility(&a), ZVON_OK);
        EXPECT_NEAR(a, open * c.wantAudibility, 1e-6f) << c.direct << ", " << c.reverb;
    }
    // NaN would slip through a clamp, since every comparison with it is false, so it has to be
    // refused outright.
    EXPECT_EQ(group->setOcclusionFactors(NAN, 1.0f), ZVON_ERR_INVALID_PARAM);

    // Opened again, the channel gets a voice back; leaving the group leaves its factors behind.
    ASSERT_EQ(group->setOcclusionFactors(1.0f, 0.25f), ZVON_OK);
    r.update(2);
    ASSERT_FALSE(isVirtual());
    send = sendOf(master, 0, channel);
    ASSERT_NE(send, nullptr);
    EXPECT_NEAR(send->getMix(), 0.25f, 1e-6f);
    ZVON::ChannelGroup* masterGroup = nullptr;
    ASSERT_EQ(r->getMasterChannelGroup(&masterGroup), ZVON_OK);
    ASSERT_EQ(channel->setChannelGroup(masterGroup), ZVON_OK);
    // The same connection is read again without an update: the change of group alone must lift its
    // mix from 0.25 to 1.
    EXPECT_NEAR(send->getMix(), 1.0f, 1e-6f);
}

TEST(ReverbSends, AWallBetweenListenerAndReverbLowersItsGain)
{
    Renderer r("wall", kSendsRate, 2);
    ZVON::Reverb* handle = nullptr;
    ASSERT_NO_FATAL_FAILURE(physicalReverb(r, &handle));
    // A 3D channel beside the listener: its own way to the reverb crosses the wall too.
    ZVON::Channel* channel = nullptr;
    // The wall stands at x = 5. The line from this channel to the reverb at (15, 0, 0) meets it at
    // y = 0.67, well inside the square, and the listener's line meets it at y = 0.
    ASSERT_NO_FATAL_FAILURE(play3DAt(r, {0.0f, 1.0f, 0.0f}, &channel));
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(1);
    auto& reverb = *static_cast<ReverbI*>(handle);
    const float open = reverb.getListenerGain();
    // A gain of zero would also satisfy the comparison with a quarter of itself, so the open gain
    // has to be above zero for the test to mean anything.
    ASSERT_GT(open, 0.0f);
    float presenceOpen = 0.0f;
    ASSERT_EQ(reverb.getPresenceGain(0, channelIndex(channel), &presenceOpen), ZVON_OK);
    ASSERT_GT(presenceOpen, 0.0f);
    ZVON::Geometry* wall = nullptr;
    ASSERT_EQ(r->createGeometry(1, 4, &wall), ZVON_OK);
    const ZVON_VECTOR square[4] = {{5, -10, -10}, {5, 10, -10}, {5, 10, 10}, {5, -10, 10}};
    // The two occlusion values differ on purpose for the check: 0.75 leaves the expected quarter,
    // while using the 0.9 by mistake would leave a tenth.
    ASSERT_EQ(wall->addPolygon(0.9f, 0.75f, true, 4, square, nullptr), ZVON_OK);
    r.update(1);
    EXPECT_NEAR(reverb.getListenerGain(), open * 0.25f, 1e-6f);
    float presence = 0.0f;
    ASSERT_EQ(reverb.getPresenceGain(0, channelIndex(channel), &presence), ZVON_OK);
    EXPECT_NEAR(presence, presenceOpen * 0.25f, 1e-6f);
    ASSERT_EQ(wall->release(), ZVON_OK);
}

TEST(ReverbSends, TwoVirtualReverbsBlendIntoTheMasterByTheirWeights)
{
    Renderer r("blend", kSendsRate, 2);
    // The listener is at the origin, within this reverb's minimum distance. The other one is heard
    // from 15 in a range of 0 to 30, so (30 - 15) / 30 = 0.5.
    ZVON::Reverb* near = reverbAt(r, ZVON_REVERB_MODE_VIRTUAL, {0.0f, 0.0f, 0.0f}, 10.0f, 20.0f);  // weight 1
    ZVON::Reverb* far = reverbAt(r, ZVON_REVERB_MODE_VIRTUAL, {0.0f, 0.0f, 15.0f}, 0.0f, 30.0f);   // weight 0.5
    ASSERT_TRUE(near && far);
    ZVON_REVERB_PROPERTIES a = environment(0, -1000);
    a.decayTime = 2.0f;
    a.reverbDelay = 0.02f;
    ZVON_REVERB_PROPERTIES b = environment(0, -2000);
    b.decayTime = 5.0f;
    b.reverbDelay = 0.05f;
    ASSERT_EQ(near->setProperties(&a), ZVON_OK);
    ASSERT_EQ(far->setProperties(&b), ZVON_OK);
    r.update(1);
    bool active = false;
    ASSERT_EQ(systemOf(r).get3DReverbActive(&active), ZVON_OK);
    EXPECT_TRUE(active);
    ZVON_REVERB_PROPERTIES master = {};
    ASSERT_EQ(systemOf(r).get3DReverbProperties(&master), ZVON_OK);
    // Room levels are averaged as exp(mB / 500), not as plain numbers: -1000 becomes exp(-2) and
    // -2000 becomes exp(-4). The weighted mean is 0.0963, which turns back into about -1170 mB,
    // where a plain average would give -1333.
    const double room = 500.0 * std::log((std::exp(-2.0) + 0.5 * std::exp(-4.0)) / 1.5);
    EXPECT_NEAR(master.room, room, 1.0);
    // Times are averaged linearly: (2.0 + 2.5) / 1.5 = 3.0 s here, and 0.045 / 1.5 = 0.03 s for
    // the delay below.
    EXPECT_NEAR(master.decayTime, (2.0 + 0.5 * 5.0) / 1.5, 1e-5);
    EXPECT_NEAR(master.reverbDelay, (0.02 + 0.5 * 0.05) / 1.5, 1e-6);
    // With only the far one (weight 0.5), the rest of the weight is the ambient silence.
    ASSERT_EQ(near->release(), ZVON_OK);
    r.update(1);
    ASSERT_EQ(systemOf(r).get3DReverbProperties(&master), ZVON_OK);
    // The missing half of the weight is filled with -10,000 mB, which is exp(-20) and adds next to
    // nothing. The result is about -2347 mB, and as the weights now sum to 1 there is no division.
    EXPECT_NEAR(master.room, 500.0 * std::log(0.5 * std::exp(-4.0) + 0.5 * std::exp(-20.0)), 1.0);
    EXPECT_NEAR(master.decayTime, 2.5f, 1e-5);
    int virtuals = 0;
    ASSERT_EQ(systemOf(r).count3DVirtualReverbs(&virtuals), ZVON_OK);
    EXPECT_EQ(virtuals, 1);
    // The last one gone, 3D reverb is off.
    ASSERT_EQ(far->release(), ZVON_OK);
    // There is no update after the release, so the release itself has to switch 3D reverb off.
    ASSERT_EQ(systemOf(r).get3DReverbActive(&active), ZVON_OK);
    EXPECT_FALSE(active);
}

TEST(ReverbSends, StoppingAVoiceTakesItsSendsAway)
{
    Renderer r("stop", kSendsRate, 2);
    const ZVON_REVERB_PROPERTIES p0 = environment(0, 0);
    const ZVON_REVERB_PROPERTIES p3 = environment(3, 0);
    ASSERT_EQ(r->setReverbProperties(&p0), ZVON_OK);
    ASSERT_EQ(r->setReverbProperties(&p3), ZVON_OK);
    ZVON::Channel* channel = play(r, 0);
    // Only instance 3 gets a level of its own, so a mix of 10^(-200/2000) = 0.794 shows that the
    // send uses the record of its own instance.
    setRoom(channel, -200, ZVON_REVERB_CHANNELFLAGS_INSTANCE3);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(1);
    ReverbI& global = systemOf(r).getGlobalReverb();
    // The index is fetched while the channel still plays, so the checks after the stop don't have
    // to ask the handle for it.
    const int index = channelIndex(channel);
    ASSERT_NE(sendOf(global, 0, channel), nullptr);
    ASSERT_NE(sendOf(global, 3, channel), nullptr);
    EXPECT_NEAR(sendOf(global, 3, channel)->getMix(), std::pow(10.0f, -0.1f), 1e-6f);
    ASSERT_EQ(channel->stop(), ZVON_OK);
    for (int instance : {0, 3}) {
        ZVON::DSPConnectionI* connection = nullptr;
        ASSERT_EQ(global.getChanProperties(instance, index, nullptr, &connection), ZVON_OK);
        EXPECT_EQ(connection, nullptr) << instance;
        // The reverb's record and the unit's inputs are checked separately: a cleared pointer
        // alone would not prove that the connection has left the graph.
        int inputs = -1;
        ASSERT_EQ(global.getDSP(instance)->getNumInputs(&inputs, true), ZVON_OK);
        EXPECT_EQ(inputs, 0) << instance;
    }
    // One more block is mixed so that the graph also runs once after the sends were taken out.
    r.update(1);
}

TEST(ReverbSends, AStreamSendsThroughItsVoices)
{
    Renderer r("stream", kSendsRate, 2);
    const ZVON_REVERB_PROPERTIES p = environment(0, 0);
    ASSERT_EQ(r->setReverbProperties(&p), ZVON_OK);
    const std::vector<uint8_t> file = zvontest::makeWav16(tone(kSendsRate), 1, kSendsRate);
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    // With the sound opened from memory, the first argument of createStream is the data itself and
    // not a name, so its length in bytes has to be given here.
    info.length = unsigned(file.size());
    ZVON::Sound* stream = nullptr;
    ASSERT_EQ(r->createStream(reinterpret_cast<const char*>(file.data()),
                              ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL, &info, &stream),
              ZVON_OK);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, stream, true, &channel), ZVON_OK);
    setRoom(channel, -400);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(2);
    ZVON::DSPConnectionI* send = sendOf(systemOf(r).getGlobalReverb(), 0, channel);
    ASSERT_NE(send, nullptr);
    // The level was set while the stream was paused and must reach its voice: 10^(-400/2000) =
    // 0.631.
    EXPECT_NEAR(send->getMix(), std::pow(10.0f, -0.2f), 1e-6f);
    ZVON_REVERB_CHANNELPROPERTIES now = {};
    ASSERT_EQ(channel->getReverbProperties(&now), ZVON_OK);
    EXPECT_EQ(now.room, -400);
    const int index = channelIndex(channel);
    ASSERT_EQ(channel->stop(), ZVON_OK);
    ZVON::DSPConnectionI* left = nullptr;
    ASSERT_EQ(systemOf(r).getGlobalReverb().getChanProperties(0, index, nullptr, &left), ZVON_OK);
    EXPECT_EQ(left, nullptr);
    ASSERT_EQ(stream->release(), ZVON_OK);
}

TEST(ReverbSends, ANewPlayStartsFromTheDefaultRecord)
{
    Renderer r("replay", kSendsRate, 2);
    const ZVON_REVERB_PROPERTIES p = environment(0, 0);
    ASSERT_EQ(r->setReverbProperties(&p), ZVON_OK);
    ZVON::Sound* sound = r.sound(tone(kSendsRate / 2), 1, kSendsRate, ZVON_MODE_LOOP_NORMAL);
    ZVON::Channel* channel = nullptr;
    // Both plays name channel 0, so the second one is sure to meet the record that the first one
    // changed; a free channel might be another one.
    ASSERT_EQ(r->playSound(ZVON_CHANNELINDEX(0), sound, true, &channel), ZVON_OK);
    setRoom(channel, -3000);
    ASSERT_EQ(channel->stop(), ZVON_OK);
    ASSERT_EQ(r->playSound(ZVON_CHANNELINDEX(0), sound, true, &channel), ZVON_OK);
    ZVON_REVERB_CHANNELPROPERTIES now = {};
    now.flags = ZVON_REVERB_CHANNELFLAGS_INSTANCE0;
    ASSERT_EQ(channel->getReverbProperties(&now), ZVON_OK);
    EXPECT_EQ(now.room, 0);
    // The channel is still paused and nothing has been mixed, yet its send has to exist already.
    ASSERT_NE(sendOf(systemOf(r).getGlobalReverb(), 0, channel), nullptr);
}

TEST(ReverbSends, ClosingGivesBackEveryUnitAndConnection)
{
    auto poolBytes = [] {
        int64_t current = 0;
        ZVON_Memory_GetStats(&current, nullptr);
        return current;
    };
    auto lifeCycle = [&] {
        // The renderer lives only as long as one call of this lambda. A failed ASSERT inside also
        // ends just that call, not the whole test.
        Renderer r("close", kSendsRate, 2);
        for (int instance = 0; instance < 4; ++instance) {
            const ZVON_REVERB_PROPERTIES p = environment(instance, -100 * instance);
            ASSERT_EQ(r->setReverbProperties(&p), ZVON_OK);
        }
        ZVON::Reverb* physical = nullptr;
        ZVON::Reverb* virtualOne = nullptr;
        ASSERT_EQ(r->createReverb(&physical, ZVON_REVERB_MODE_PHYSICAL), ZVON_OK);
        ASSERT_EQ(r->createReverb(&virtualOne), ZVON_OK);
        const ZVON_REVERB_PROPERTIES p = environment(0, 0);
        ASSERT_EQ(physical->setProperties(&p), ZVON_OK);
        ASSERT_EQ(virtualOne->setProperties(&p), ZVON_OK);
        // One 2D and one 3D voice are played, so sends into the global reverb and into the 3D
        // reverbs both exist when the system closes.
        for (ZVON_MODE mode : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_3D)}) {
            ZVON::Channel* c = play(r, mode);
            setRoom(c, 0, 0xF0);
            ASSERT_EQ(c->setPaused(false), ZVON_OK);
        }
        r.update(4);
        r.finish();  // sounds and the system released with channels, reverbs and units playing
    };
    // The first cycle is a warm-up: memory that is allocated once and then kept would otherwise
    // look like a leak. Only the second cycle is measured, and it has to end at exactly the same
    // number of bytes.
    lifeCycle();
    const int64_t before = poolBytes();
    lifeCycle();
    EXPECT_EQ(poolBytes(), before);
}

TEST(ReverbSends, OnlyTheReverbLeavesSoundAfterTheClick)
{
    auto tail = [](bool reverb) {
        const std::vector<float> h =
            zvontest::globalReverbImpulse(reverb ? "wet" : "dry", kSendsRate, 0.5, [reverb](ZVON_REVERB_PROPERTIES& p) {
                p.decayTime = 1.0f;
                if (!reverb) {
                    p.environment = -1;  // no unit: nothing but the (silenced) direct sound
                }
            });
        // The click is 64 samples long, under 3 ms at this rate, while the 2400 samples given here
        // are a tenth of a second, far beyond it.
        return zvontest::rms(h, size_t(kSendsRate / 10));
    };
    EXPECT_GT(tail(true), 1e-3);
    // Exact zero can be asked for because the mix is 16-bit: a click lowered by 100 dB is about a
    // third of one step and leaves nothing in the output.
    EXPECT_EQ(tail(false), 0.0);
}

} // namespace
