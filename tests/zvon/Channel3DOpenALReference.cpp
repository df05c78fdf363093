// Our distance laws and cones against OpenAL Soft's as a loose reference: a mono tone rendered
// through its loopback device at the same positions, with its inverse-distance-clamped and
// linear-distance-clamped models, rolloff factor and cone, gives the same gain relative to the
// gain at the minimum distance as our render, within 0.5 dB. (Its listener faces -z, ours +z.)
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "../support/OpenALSource.h"

namespace {

using zvontest::Renderer;

// The tone, the loopback context and our renderer share this rate, so neither side resamples. At
// 500 Hz a cycle is 96 frames, so the 4800-frame tone holds 50 whole cycles and loops without a
// click.
constexpr int kRate = 48000;
constexpr size_t kBlock = Renderer::kBlock;

std::vector<int16_t> tone(int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        out[size_t(i)] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * 500.0 * i / kRate)));
    }
    return out;
}

// Reads the even samples of interleaved stereo. The range must lie inside the mix and must not be
// empty, because the mean divides by to - from.
double rmsLeft(const std::vector<int16_t>& mix, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t f = from; f < to; ++f) {
        sum += double(mix[f * 2]) * double(mix[f * 2]);
    }
    return std::sqrt(sum / double(to - from));
}

struct ReferenceCase {
    const char* name;
    bool linear;
    float min, max, rolloff;
    float distance;
    ZVON_VECTOR orientation;   // ours; the cone is 90 / 270 degrees with outside volume 0.2
    bool cone;
};

// OpenAL Soft's level (left channel RMS) for the tone at distance d straight ahead.
double openALLevel(const ReferenceCase& c, float distance, bool withOrientation)
{
    // The loopback functions are extensions, so they are looked up by name. A missing one yields
    // -1.0, which no RMS can be, and the test reads a negative level as a reason to skip.
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !render) {
        return -1.0;
    }
    ALCdevice* device = openLoopback(nullptr);
    // The list ends with 0. Stereo shorts match the int16_t buffer handed to the render call
    // below.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, kRate, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context) {
        if (device) {
            alcCloseDevice(device);
        }
        return -1.0;
    }
    // The al calls that follow act on the current context, so this has to come before them.
    alcMakeContextCurrent(context);
    alDistanceModel(c.linear ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
    const std::vector<int16_t> samples = tone(4800);
    ALuint buffer = 0;
    ALuint source = 0;
    makeLoopingSource(samples, kRate, &buffer, &source);
    alSourcef(source, AL_REFERENCE_DISTANCE, c.min);
    alSourcef(source, AL_MAX_DISTANCE, c.max);
    alSourcef(source, AL_ROLLOFF_FACTOR, c.rolloff);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, -distance);
    if (c.cone) {
        alSourcef(source, AL_CONE_INNER_ANGLE, 90.0f);
        alSourcef(source, AL_CONE_OUTER_ANGLE, 270.0f);
        alSourcef(source, AL_CONE_OUTER_GAIN, 0.2f);
        // Without the case's orientation the source faces its listener: z is negated on the way to
        // OpenAL, so (0, 0, -1) becomes (0, 0, 1), pointing back from (0, 0, -distance) to the
        // origin.
        const ZVON_VECTOR o = withOrientation ? c.orientation : ZVON_VECTOR{0.0f, 0.0f, -1.0f};
        alSource3f(source, AL_DIRECTION, o.x, o.y, -o.z);
    }
    alSourcePlay(source);
    std::vector<int16_t> out(8192 * 2);
    render(device, out.data(), 8192);
    // The first 4096 frames are left out, so a start-up ramp does not weigh on the level.
    const double level = rmsLeft(out, 4096, 8192);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    // The source went before the buffer it uses, as OpenAL refuses to delete a buffer still
    // attached. The context is likewise released before it is destroyed, and the device is closed
    // last.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return level;
}

class OpenALReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(OpenALReferenceTest, GainRelativeToTheMinimumDistanceMatches)
{
    const ReferenceCase& c = GetParam();
    // The near level is taken facing the listener, where the cone gain is 1, so the far to near
    // ratio carries the distance law and the cone together. Absolute levels cancel out.
    const double theirsNear = openALLevel(c, c.min, false);
    const double theirsFar = openALLevel(c, c.distance, true);
    if (theirsNear < 0.0 || theirsFar < 0.0) {
        GTEST_SKIP() << "OpenAL Soft's loopback device is not available";
    }
    ASSERT_GT(theirsNear, 100.0);

    Renderer r(c.name, kRate, 2);
    ASSERT_EQ(r->set3DSettings(1.0f, 1.0f, c.rolloff), ZVON_OK);
    ZVON::Sound* sound = r.sound(tone(4800), 1, kRate,
                                 ZVON_MODE_3D | ZVON_MODE_LOOP_NORMAL |
                                     (c.linear ? ZVON_MODE(ZVON_MODE_3D_LINEAR_ROLLOFF) : ZVON_MODE(0)));
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    ASSERT_EQ(channel->set3DMinMaxDistance(c.min, c.max), ZVON_OK);
    const ZVON_VECTOR facing = {0.0f, 0.0f, -1.0f};
    if (c.cone) {
        ASSERT_EQ(channel->set3DConeSettings(90.0f, 270.0f, 0.2f), ZVON_OK);
        ASSERT_EQ(channel->set3DConeOrientation(&facing), ZVON_OK);
    }
    const ZVON_VECTOR still = {0.0f, 0.0f, 0.0f};
    const ZVON_VECTOR near = {0.0f, 0.0f, c.min};
    ASSERT_EQ(channel->set3DAttributes(&near, &still), ZVON_OK);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(10);
    const ZVON_VECTOR far = {0.0f, 0.0f, c.distance};
    ASSERT_EQ(channel->set3DAttributes(&far, nullptr), ZVON_OK);
    if (c.cone) {
        ASSERT_EQ(channel->set3DConeOrientation(&c.orientation), ZVON_OK);
    }
    r.update(10);
    const std::vector<int16_t> mix = r.finish();
    // The move comes after block 10. Both windows skip the two blocks after a change, leaving gain
    // ramps out of the RMS.
    const double oursNear = rmsLeft(mix, 2 * kBlock, 10 * kBlock);
    const double oursFar = rmsLeft(mix, 12 * kBlock, 20 * kBlock);
    ASSERT_GT(oursNear, 100.0);
    const double theirs = 20.0 * std::log10(theirsFar / theirsNear);
    const double ours = 20.0 * std::log10(oursFar / oursNear);
    EXPECT_NEAR(ours, theirs, 0.5) << "OpenAL Soft " << theirs << " dB, ours " << ours << " dB";
}

const ZVON_VECTOR kFacing = {0.0f, 0.0f, -1.0f};

// The inverse law is min / (min + rolloff * (d - min)): InverseRolloffTwo gives 2 / (2 + 2 * 4) =
// 0.2, about -14 dB. The clamped row treats 20 as 5, giving 1/5. The linear law is 1 - rolloff *
// (d - min) / (max - min): LinearNearTheEnd gives 1 - 36/40 = 0.1, or -20 dB.
INSTANTIATE_TEST_SUITE_P(Models, OpenALReferenceTest, ::testing::Values(
    ReferenceCase{"InverseTwice", false, 1, 1000, 1, 2, kFacing, false},
    ReferenceCase{"InverseTenTimes", false, 1, 1000, 1, 10, kFacing, false},
    ReferenceCase{"InverseRolloffTwo", false, 2, 1000, 2, 6, kFacing, false},
    ReferenceCase{"InverseRolloffHalf", false, 1, 1000, 0.5f, 9, kFacing, false},
    ReferenceCase{"InverseClampedAtTheMaximum", false, 1, 5, 1, 20, kFacing, false},
    ReferenceCase{"LinearHalfway", true, 1, 11, 1, 6, kFacing, false},
    ReferenceCase{"LinearNearTheEnd", true, 2, 42, 1, 38, kFacing, false},
    ReferenceCase{"ConeSideways", false, 1, 1000, 1, 3, {1.0f, 0.0f, 0.0f}, true},
    ReferenceCase{"ConeFacingAway", false, 1, 1000, 1, 3, {0.0f, 0.0f, 1.0f}, true},
    ReferenceCase{"ConeSixtyDegreesOff", false, 1, 1000, 1, 3, {0.0f, -0.8660254f, -0.5f}, true}),
    [](const ::testing::TestParamInfo<ReferenceCase>& p) { return std::string(p.param.name); });

} // namespace
