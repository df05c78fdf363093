// Time per 1,024-frame stereo block at 48 kHz for each built-in effect unit, run directly on a
// block of noise; beside each kind OpenAL Soft also has (echo, chorus, flanger, distortion,
// equaliser, compressor, pitch shifter, and its reverb beside both of ours), the same block rendered by its loopback device with one
// source sent through that EFX effect, and the unit's time over OpenAL's as "zvon_over_openal".
// OpenAL's time includes mixing its one source; "OpenAL/dry" times that source alone.
#include "DSPI.h"
#include "SystemI.h"
#include "zvon.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#if RAVELMOOR_HAVE_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include "../../tests/support/OpenALSource.h"
#endif

namespace {

// Registers a benchmark for each row of one table, first the engine's units and then their OpenAL
// counterparts. The engine runs store their mean block time in a map under the kind's name; the
// OpenAL runs look that name up, publish the quotient as a counter and keep the pair for a table
// printed at exit. The ratio therefore needs the engine benchmark of a kind to have run earlier in
// the same process, and without it only the plain OpenAL time is reported.
constexpr int kRate = 48000;
constexpr unsigned int kBlock = 1024;

struct Kind {
    const char* name;
    int type;       // the unit's DSP type
    int efx;        // OpenAL's effect of the same kind, 0 where it has none
};

#if RAVELMOOR_HAVE_OPENAL
constexpr int kNoEffect = 0;
// Without OpenAL the macro drops its argument, so the table below still compiles where the AL
// constants are undeclared.
#define EFX(x) x
#else
#define EFX(x) 0
#endif

// Each name is both the benchmark's suffix and the key that pairs the two sides, so it must be
// unique.
const Kind kKinds[] = {
    {"oscillator", 2, 0},
    {"lowpass", 3, 0},
    {"it_lowpass", 4, 0},
    {"lowpass_simple", 19, 0},
    {"highpass", 5, 0},
    {"echo", 6, EFX(AL_EFFECT_ECHO)},
    {"flange", 7, EFX(AL_EFFECT_FLANGER)},
    {"distortion", 8, EFX(AL_EFFECT_DISTORTION)},
    {"normalize", 9, 0},
    {"parameq", 10, EFX(AL_EFFECT_EQUALIZER)},
    {"pitchshift", 11, EFX(AL_EFFECT_PITCH_SHIFTER)},
    {"chorus", 12, EFX(AL_EFFECT_CHORUS)},
    {"reverb", 13, EFX(AL_EFFECT_REVERB)},
    {"it_echo", 16, 0},
    {"compressor", 17, EFX(AL_EFFECT_COMPRESSOR)},
    {"sfx_reverb", 18, EFX(AL_EFFECT_EAXREVERB)},
};

std::map<std::string, double> gZvonBlockSeconds;  // mean time per block, by kind

// The last measured pair per kind, printed once when the program ends.
struct Ratios {
    // Entries are stored only when the OpenAL time is above zero, so the division in the
    // destructor has a nonzero divisor.
    std::map<std::string, std::pair<double, double>> pairs;  // engine, OpenAL seconds per block
    // Runs during static destruction, after the benchmarks are done, and prints nothing if no pair
    // was stored. Times are held in seconds, hence the factor 1e6 for microseconds.
    ~Ratios()
    {
        for (const auto& [name, times] : pairs) {
            std::fprintf(stderr, "%-12s engine %8.2f us, OpenAL Soft %8.2f us per block, ratio %.2f\n", name.c_str(),
                        times.first * 1e6, times.second * 1e6, times.first / times.second);
        }
    }
} gRatios;

// The fixed seed gives every run and both sides the same sequence.
std::vector<float> noise(size_t samples)
{
    std::vector<float> v(samples);
    uint32_t seed = 12345;
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, are centred by subtracting 8388608 and divided by
        // 16777216, giving -0.5 up to just under 0.5. For example, a shifted value of 12582912
        // becomes 0.25.
        x = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 24);
    }
    return v;
}

void BM_ZvonUnit(benchmark::State& state, Kind kind)
{
    ZVON::System* handle = nullptr;
    // Output and format are chosen before init, and the chain stops at the first step that fails.
    if (ZVON_System_Create(&handle) != ZVON_OK || handle->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT) != ZVON_OK ||
        handle->setSoftwareFormat(kRate, ZVON_SOUND_FORMAT_PCMFLOAT, 2, 2, 1) != ZVON_OK ||
        handle->init(8, 0, nullptr) != ZVON_OK) {
        state.SkipWithError("the audio system did not start");
        return;
    }
    auto* system = static_cast<ZVON::SystemI*>(handle);
    ZVON::DSPI* unit = nullptr;
    if (system->createDSPByType(kind.type, &unit) != ZVON_OK) {
        state.SkipWithError("the unit was not made");
        handle->release();
        return;
    }
    // Two interleaved channels, so 2,048 floats; every iteration feeds the unit this same block.
    const std::vector<float> in = noise(size_t(kBlock) * 2);
    std::vector<float> out(in.size());
    // A description with no positive channel count falls back to stereo output.
    const int outChannels = unit->getDescription().channels > 0 ? unit->getDescription().channels : 2;
    int64_t blocks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Calls the unit directly, so neither the engine's mixer nor its update is in the measured
        // time. The cast is needed because the input parameter is not const.
        unit->process(const_cast<float*>(in.data()), out.data(), kBlock, 2, outChannels);
        benchmark::DoNotOptimize(out.data());
        ++blocks;
    }
    if (blocks > 0) {
        // The library may call this function several times while it settles on an iteration count;
        // each call overwrites the entry, so the last run's mean remains.
        gZvonBlockSeconds[kind.name] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(blocks);
    }
    state.SetLabel("per 1024-frame stereo block");
    // The unit goes before the system that created it.
    unit->release(true);
    handle->release();
}

#if RAVELMOOR_HAVE_OPENAL
// One looping noise source on a loopback device at 48 kHz stereo float, sent to an effect slot
// holding the effect (or no slot for kNoEffect); renders blocks.
void BM_OpenALEffect(benchmark::State& state, Kind kind)
{
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
    // The null test comes first, so the extension query only sees an open device.
    if (!device || !render || !alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
        state.SkipWithError("no loopback device with effects");
        if (device) {
            alcCloseDevice(device);
        }
        return;
    }
    // Pairs of key and value ended by a zero. One auxiliary send is requested because the source
    // feeds at most one effect slot.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kRate, ALC_MAX_AUXILIARY_SENDS, 1, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        state.SkipWithError("no loopback context");
        alcCloseDevice(device);
        return;
    }
    alcMakeContextCurrent(context);
    auto genEffects = reinterpret_cast<LPALGENEFFECTS>(alGetProcAddress("alGenEffects"));
    auto deleteEffects = reinterpret_cast<LPALDELETEEFFECTS>(alGetProcAddress("alDeleteEffects"));
    auto effecti = reinterpret_cast<LPALEFFECTI>(alGetProcAddress("alEffecti"));
    auto genSlots = reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(alGetProcAddress("alGenAuxiliaryEffectSlots"));
    auto deleteSlots = reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(alGetProcAddress("alDeleteAuxiliaryEffectSlots"));
    auto slotEffect = reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(alGetProcAddress("alAuxiliaryEffectSloti"));

    const std::vector<float> samples = noise(size_t(kRate));
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Noise within half of full scale becomes about -16383 to 16383, which fits 16 bits
        // without clipping.
        pcm[i] = int16_t(samples[i] * 32767.0f);
    }
    ALuint buffer = 0;
    ALuint source = 0;
    makeLoopingSource(pcm, kRate, &buffer, &source);
    ALuint effect = 0;
    ALuint slot = 0;
    if (kind.efx != kNoEffect) {
        genEffects(1, &effect);
        // Setting the type gives the effect that type's default parameters, which are left
        // unchanged.
        effecti(effect, AL_EFFECT_TYPE, kind.efx);
        genSlots(1, &slot);
        slotEffect(slot, AL_EFFECTSLOT_EFFECT, ALint(effect));
        // Connects the source's send 0 to the slot with no filter. The direct path stays on, so
        // the dry signal is mixed as well.
        alSource3i(source, AL_AUXILIARY_SEND_FILTER, ALint(slot), 0, AL_FILTER_NULL);
    }
    alSourcePlay(source);
    std::vector<float> out(size_t(kBlock) * 2);
    int64_t blocks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        render(device, out.data(), ALCsizei(kBlock));
        benchmark::DoNotOptimize(out.data());
        ++blocks;
    }
    const double openal =
        blocks > 0 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(blocks)
                   : 0.0;
    // The "dry" run finds no entry here, since no engine benchmark has that name, and so gets no
    // ratio.
    const auto zvon = gZvonBlockSeconds.find(kind.name);
    if (openal > 0.0 && zvon != gZvonBlockSeconds.end()) {
        // Below 1 the engine is faster: 5 us against 10 us gives 0.5.
        state.counters["zvon_over_openal"] = zvon->second / openal;
        gRatios.pairs[kind.name] = {zvon->second, openal};
    }
    // Teardown follows the references: the source goes first because it uses both the slot and the
    // buffer, then the slot, the effect and the buffer. The context is made non-current before it
    // is destroyed, and the device closes last.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    if (slot) {
        deleteSlots(1, &slot);
        deleteEffects(1, &effect);
    }
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    state.SetLabel(kind.efx != kNoEffect ? "per 1024-frame stereo block" : "one dry source, per block");
}
#endif

// Initialising this constant registers everything before main runs. The engine's kinds are
// registered first, so in the default order their times exist when the OpenAL runs look them up.
const bool gRegistered = [] {
    for (const Kind& kind : kKinds) {
        benchmark::RegisterBenchmark((std::string("Zvon/") + kind.name).c_str(), BM_ZvonUnit, kind)
            ->Unit(benchmark::kMicrosecond);
    }
#if RAVELMOOR_HAVE_OPENAL
    benchmark::RegisterBenchmark("OpenAL/dry", BM_OpenALEffect, Kind{"dry", 0, kNoEffect})
        ->Unit(benchmark::kMicrosecond);
    for (const Kind& kind : kKinds) {
        if (kind.efx != 0) {
            benchmark::RegisterBenchmark((std::string("OpenAL/") + kind.name).c_str(), BM_OpenALEffect, kind)
                ->Unit(benchmark::kMicrosecond);
        }
    }
#endif
    return true;
}();

} // namespace
