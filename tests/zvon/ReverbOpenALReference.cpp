// Our environmental reverb against OpenAL Soft's EFX reverb as a loose reference: a click sent
// only into the reverb (no direct sound) through its loopback device and through our global
// reverb, with the same decay time, room and reflection levels, decays with reverb times
// (Schroeder, -5 to -35 dB) within 20 % of each other.
#include "ReverbTestSupport.h"

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Each Case is rendered twice, once by openALImpulse and once by the shared test support, and both
// impulse responses go through the same decay measurement, with OpenAL Soft's result as the
// yardstick for the tolerance. An empty response from openALImpulse means the reference can't be
// had on this machine, and the test is then skipped, not failed. Both sides render at this one
// rate, so a sample index stands for the same moment in either response.
constexpr int kReverbRate = 48000;

struct Case {
    float decay;       // s
    int room;          // mB
    int reflections;   // mB
};

// The left channel of OpenAL Soft's rendering of the click through its reverb; empty when the
// loopback device or the effect extension is missing.
std::vector<float> openALImpulse(const Case& c, double seconds)
{
    // Both functions are looked up with a null device, since no device exists until the first of
    // them has opened one.
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !render) {
        return {};
    }
    ALCdevice* device = openLoopback(nullptr);
    // A failed opening and a missing extension share this branch, so the device is closed only if
    // there is one.
    if (!device || !alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
        if (device) {
            alcCloseDevice(device);
        }
        return {};
    }
    // A loopback device has no hardware format to fall back on, so the context has to name
    // channels, sample type and rate. They must match the interleaved float pairs that the
    // rendering below writes.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kReverbRate, ALC_MAX_AUXILIARY_SENDS, 1, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return {};
    }
    // The lookups and al calls below work on the current context, so this has to come first.
    alcMakeContextCurrent(context);
#define EFX_FUNCTION(type, name) auto name = reinterpret_cast<type>(alGetProcAddress(#name))
    EFX_FUNCTION(LPALGENEFFECTS, alGenEffects);
    EFX_FUNCTION(LPALDELETEEFFECTS, alDeleteEffects);
    EFX_FUNCTION(LPALEFFECTI, alEffecti);
    EFX_FUNCTION(LPALEFFECTF, alEffectf);
    EFX_FUNCTION(LPALGENAUXILIARYEFFECTSLOTS, alGenAuxiliaryEffectSlots);
    EFX_FUNCTION(LPALDELETEAUXILIARYEFFECTSLOTS, alDeleteAuxiliaryEffectSlots);
    EFX_FUNCTION(LPALAUXILIARYEFFECTSLOTI, alAuxiliaryEffectSloti);
    EFX_FUNCTION(LPALGENFILTERS, alGenFilters);
    EFX_FUNCTION(LPALDELETEFILTERS, alDeleteFilters);
    EFX_FUNCTION(LPALFILTERI, alFilteri);
    EFX_FUNCTION(LPALFILTERF, alFilterf);
#undef EFX_FUNCTION
    ALuint effect = 0, slot = 0, mute = 0;
    alGenEffects(1, &effect);
    alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    alEffectf(effect, AL_REVERB_DENSITY, 1.0f);
    alEffectf(effect, AL_REVERB_DIFFUSION, 1.0f);
    // Levels in mB are hundredths of a decibel, so the linear gain is 10^(mB/2000): -1000 mB gives
    // 0.316 and 0 mB gives 1.
    alEffectf(effect, AL_REVERB_GAIN, std::pow(10.0f, float(c.room) / 2000.0f));
    alEffectf(effect, AL_REVERB_GAINHF, 1.0f);
    alEffectf(effect, AL_REVERB_DECAY_TIME, c.decay);
    // With a ratio of 1 the high frequencies decay as long as the rest, so one decay time
    // describes the whole response.
    alEffectf(effect, AL_REVERB_DECAY_HFRATIO, 1.0f);
    alEffectf(effect, AL_REVERB_REFLECTIONS_GAIN, std::pow(10.0f, float(c.reflections) / 2000.0f));
    alEffectf(effect, AL_REVERB_REFLECTIONS_DELAY, 0.007f);
    alEffectf(effect, AL_REVERB_LATE_REVERB_GAIN, 1.0f);
    alEffectf(effect, AL_REVERB_LATE_REVERB_DELAY, 0.011f);
    alEffectf(effect, AL_REVERB_AIR_ABSORPTION_GAINHF, 1.0f);
    alEffecti(effect, AL_REVERB_DECAY_HFLIMIT, AL_FALSE);
    alGenAuxiliaryEffectSlots(1, &slot);
    // The slot takes over the effect's parameters at this moment; a parameter set on the effect
    // afterwards would not be heard unless it were attached again.
    alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, ALint(effect));
    alGenFilters(1, &mute);
    alFilteri(mute, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    // A gain of 0 shuts the whole band, not just the highs. Used as the source's direct filter, it
    // leaves the send as the only way to the output.
    alFilterf(mute, AL_LOWPASS_GAIN, 0.0f);

    std::vector<int16_t> click(64, 0);
    click[0] = 32767;
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, click.data(), ALsizei(click.size() * 2), kReverbRate);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(source, AL_DIRECT_FILTER, ALint(mute));
    alSource3i(source, AL_AUXILIARY_SEND_FILTER, ALint(slot), 0, AL_FILTER_NULL);
    alSourcePlay(source);
    const size_t frames = size_t(seconds * kReverbRate);
    std::vector<float> out(frames * 2);
    // A loopback device mixes only when asked, so nothing is lost between starting the source and
    // this call, and the response begins with the click.
    render(device, out.data(), ALCsizei(frames));
    std::vector<float> left(frames);
    for (size_t i = 0; i < frames; ++i) {
        left[i] = out[i * 2];
    }
    // The source goes first because it holds the buffer and the slot, and neither can be deleted
    // while in use. Likewise the context goes before its device.
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    alDeleteAuxiliaryEffectSlots(1, &slot);
    alDeleteEffects(1, &effect);
    alDeleteFilters(1, &mute);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return left;
}

class ReverbOpenALReference : public ::testing::TestWithParam<Case> {};

TEST_P(ReverbOpenALReference, ReverbTimesAgreeWithinTwentyPercent)
{
    const Case& c = GetParam();
    // An ideal decay falls 60 dB in one decay time, so 0.85 of it covers 51 dB, well past the -35
    // dB the measurement needs.
    const double seconds = 0.85 * c.decay + 0.3;
    const std::vector<float> theirs = openALImpulse(c, seconds);
    if (theirs.empty()) {
        GTEST_SKIP() << "OpenAL Soft's loopback device or its effect extension is not available";
    }
    const std::vector<float> ours = zvontest::globalReverbImpulse("openal", kReverbRate, seconds, [&](ZVON_REVERB_PROPERTIES& p) {
        p.decayTime = c.decay;
        p.room = c.room;
        p.reflections = c.reflections;
    });
    const double rtTheirs = zvontest::schroederRT60(theirs, kReverbRate, -5.0, -35.0);
    const double rtOurs = zvontest::schroederRT60(ours, kReverbRate, -5.0, -35.0);
    // The measurement returns 0 when the curve never falls to -35 dB, so a zero here is a failed
    // measurement and not a short reverb.
    ASSERT_GT(rtTheirs, 0.0);
    ASSERT_GT(rtOurs, 0.0);
    std::printf("decay %.1f s: OpenAL Soft RT60 %.3f s, ours %.3f s\n", double(c.decay), rtTheirs, rtOurs);
    EXPECT_NEAR(rtOurs, rtTheirs, 0.2 * rtTheirs) << "OpenAL Soft " << rtTheirs << " s, ours " << rtOurs << " s";
}

INSTANTIATE_TEST_SUITE_P(Rooms, ReverbOpenALReference,
                         ::testing::Values(Case{0.8f, 0, -10000}, Case{1.5f, -1000, -1000}, Case{3.0f, -500, -2000}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             // Test names can't hold a decimal point, so 1.5 s becomes
                             // decay15tenths.
                             return "decay" + std::to_string(int(p.param.decay * 10.0f)) + "tenths";
                         });

} // namespace
