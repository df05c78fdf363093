// The common form of the built-in effect units: description filling, the static callbacks that
// turn a unit state back into its unit, default parameters applied through the engine's
// clamping set-parameter entry, and the helpers the block routines share (output format, the
// speaker mask, copying).
#pragma once

#include "DSPFilter.h"
#include "DSPFinite.h"

#include <cstdio>

namespace ZVON {

class MemoryTracker;
class SystemI;

// The parameter record of the built-in units (one per parameter, in index order).
using ZVON_DSP_PARAMETER_RECORD = ZVON_DSP_PARAMETERDESC;

class DSPEffect : public DSPFilter {
public:
    // Units of this family: version 0x00010100, category 0 (effect unit).
    static constexpr unsigned int kVersion = 0x00010100;
    // Memory category the units' own blocks are counted in.
    static constexpr int kMemoryCategory = 14;
    // Highest channel count whose per-channel state the units keep.
    static constexpr int kMaxChannels = 16;
    // Get-parameter texts hold at most this many characters with their terminator.
    static constexpr int kTextLength = 16;

    // Adds the unit's object size (as its description records it) to category 14. Shared by
    // the units whose table names the shared memory-use callback.
    static ZVON_RESULT getMemoryUsedCallback(ZVON_DSP_STATE* state, MemoryTracker* tracker);

    // Copies frames x channels floats (in and out may be the same block).
    static void copyBlock(const float* in, float* out, unsigned int frames, int channels);

protected:
    // Clears description, then fills the fields every unit sets.
    static void describe(ZVON_DSP_DESCRIPTION_EX& description, const char* name, int type, int size,
                         const ZVON_DSP_PARAMETER_RECORD* parameters, int count);

    // Applies each parameter's default in index order through DSPI::setParameter (which clamps).
    // With stopOnFailure the first failure is returned; otherwise every default is applied.
    ZVON_RESULT applyDefaults(bool stopOnFailure);

    // The mixer's output format; any pointer may be null.
    ZVON_RESULT outputFormat(int* rate, int* outputChannels, int* maxInputChannels) const;
    SystemI* system() const { return m_pSystem; }
    ZVON_RESULT lockDSP();
    ZVON_RESULT unlockDSP();

    unsigned short speakerMask() const { return m_oState.speakermask; }
    // True when at least one of the lowest `channels` mask bits (at most 16) is set.
    bool anyEnabled(int channels) const;
    // True when every one of the lowest `channels` bits is set (never for more than 16).
    bool allEnabled(int channels) const;
    bool enabled(int channel) const { return channel < kMaxChannels && (speakerMask() >> channel & 1) != 0; }

    // True when the unit is not ready for the block (its state made for fewer channels, say) or
    // no channel of the block is enabled: the block was copied through unchanged.
    bool passedThrough(const float* in, float* out, unsigned int frames, int channels, bool ready = true) const
    {
        if (ready && anyEnabled(channels))
            return false;
        copyBlock(in, out, frames, channels);
        return true;
    }
    // Copies one channel's column of an interleaved block.
    static void copyChannel(const float* in, float* out, unsigned int frames, int channels, int channel);

    // The block shape the filters share. step(channel, x) filters one sample of a channel (x
    // already carries the offset). With every channel enabled and 1, 2, 6 or 8 channels, frames
    // are filtered whole with one offset per frame (fastDC); otherwise channel by channel with
    // the offset (generalDC, through generalStep) flipping after every sample, channels whose
    // bit is clear (and channels 16 and above) copied. Offsets are kept per unit.
    template <class Step, class GeneralStep>
    void filterBlock(const float* in, float* out, unsigned int length, int channels, float& fastDC, Step step,
                     float& generalDC, GeneralStep generalStep) const
    {
        if (allEnabled(channels) && (channels == 1 || channels == 2 || channels == 6 || channels == 8)) {
            float dc = fastDC;
            for (unsigned int f = 0; f < length; ++f) {
                const size_t base = size_t(f) * size_t(channels);
                for (int c = 0; c < channels; ++c)
                    out[base + size_t(c)] = step(c, in[base + size_t(c)] + dc);
                dc = -dc;
            }
            fastDC = dc;
            return;
        }
        float dc = generalDC;
        for (int c = 0; c < channels; ++c) {
            if (!enabled(c)) {
                copyChannel(in, out, length, channels, c);
                continue;
            }
            for (unsigned int f = 0; f < length; ++f) {
                const size_t i = size_t(f) * size_t(channels) + size_t(c);
                out[i] = generalStep(c, in[i] + dc);
                dc = -dc;
            }
        }
        generalDC = dc;
    }

    // A get-parameter's answer: v into *value where asked for, and the text from format and args.
    template <class... Args>
    static void reportParameter(float* value, float v, char* text, const char* format, Args... args)
    {
        if (value)
            *value = v;
        formatText(text, format, args...);
    }

    // Writes value with format into text (at most 16 characters with the terminator).
    template <class... Args>
    static void formatText(char* text, const char* format, Args... args)
    {
        if (text)
            std::snprintf(text, kTextLength, format, args...);
    }
};

// A quarter-wave cosine table of 8192 entries, T[i] = cos(i x 1.5707964 / 8192), read with
// turns: only the fractional part of the argument matters.
struct DSPCosineTable {
    static constexpr int kSize = 8192;
    float aTable[kSize];

    void fill();
    // a = |integer part of turns x 32768| masked to 15 bits; its quadrant picks the mirrored entry.
    float cosine(float turns) const
    {
        int a = int(turns * 32768.0f);
        a = (a < 0 ? -a : a) & 0x7FFF;
        switch (a >> 13) {
        case 0: return aTable[a];
        case 1: return -aTable[16383 - a];
        case 2: return -aTable[a - 16384];
        default: return aTable[32767 - a];
        }
    }
};

// The static callbacks of unit class T: each turns the state back into the unit (a null state
// gives a null unit, answered with ZVON_ERR_INVALID_PARAM) and forwards to the member of the
// same stem.
template <class T>
class DSPEffectUnit : public DSPEffect {
public:
    // What a unit without its own does: the defaults applied on create, nothing to release or
    // reset. A unit that needs more declares its own, which these callbacks then call.
    ZVON_RESULT createInternal() { return applyDefaults(true); }
    ZVON_RESULT releaseInternal() { return ZVON_OK; }
    ZVON_RESULT resetInternal() { return ZVON_OK; }

    // Run after every block: a unit whose state went non-finite (from such input, or grown there)
    // starts again from silence, and no sample of the block's output stays NaN or infinite.
    void keepFinite(float* out, unsigned int length, int channels)
    {
        T& unit = static_cast<T&>(*this);
        const size_t samples = channels > 0 ? size_t(length) * size_t(channels) : 0;
        if (unit.stateFinite(out, samples))
            return;
        ZVON_DSP_SilenceNonFinite(out, samples);
        unit.clearState();
    }
    // Whether the state is finite after a block whose output is out. A unit's delay lines are
    // heard again within a few blocks, so by default finite output stands for finite state; a
    // unit with a few words of history checks them instead.
    bool stateFinite(const float* out, size_t samples) const { return ZVON_DSP_AllFinite(out, samples); }
    // Back to silence: what reset does, for a unit whose reset clears everything it keeps.
    void clearState() { static_cast<T&>(*this).resetInternal(); }

    static T* unitOf(ZVON_DSP_STATE* state)
    {
        return state && state->instance ? static_cast<T*>(state->instance) : nullptr;
    }
    static ZVON_RESULT createCallback(ZVON_DSP_STATE* state)
    {
        T* unit = unitOf(state);
        return unit ? unit->createInternal() : ZVON_ERR_INVALID_PARAM;
    }
    static ZVON_RESULT releaseCallback(ZVON_DSP_STATE* state)
    {
        T* unit = unitOf(state);
        return unit ? unit->releaseInternal() : ZVON_ERR_INVALID_PARAM;
    }
    static ZVON_RESULT resetCallback(ZVON_DSP_STATE* state)
    {
        T* unit = unitOf(state);
        return unit ? unit->resetInternal() : ZVON_ERR_INVALID_PARAM;
    }
    static ZVON_RESULT readCallback(ZVON_DSP_STATE* state, float* in, float* out, unsigned int length,
                                    int inchannels, int outchannels)
    {
        T* unit = unitOf(state);
        if (!unit)
            return ZVON_ERR_INVALID_PARAM;
        const ZVON_RESULT r = unit->readInternal(in, out, length, inchannels, outchannels);
        unit->keepFinite(out, length, outchannels);
        return r;
    }
    static ZVON_RESULT setParameterCallback(ZVON_DSP_STATE* state, int index, float value)
    {
        T* unit = unitOf(state);
        return unit ? unit->setParameterInternal(index, value) : ZVON_ERR_INVALID_PARAM;
    }
    static ZVON_RESULT getParameterCallback(ZVON_DSP_STATE* state, int index, float* value, char* text)
    {
        T* unit = unitOf(state);
        return unit ? unit->getParameterInternal(index, value, text) : ZVON_ERR_INVALID_PARAM;
    }

protected:
    // The callbacks a description names beside create, read and the parameters, as the unit's
    // kind needs them (memory use through T::getMemoryUsedCallback).
    static constexpr unsigned int kRelease = 1, kReset = 2, kMemoryUsed = 4;

    // A description's last touches beyond those describeUnit makes: none.
    struct NothingMore {
        void operator()(ZVON_DSP_DESCRIPTION_EX&) const {}
    };

    // The description of T (one per class, filled on the first call only: systems on other
    // threads read it meanwhile): its name, T::kType, the size of T, the parameter table, the
    // callbacks every unit has and the `callbacks` named, then what finish(description) adds.
    template <int Count, class Finish = NothingMore>
    static ZVON_DSP_DESCRIPTION_EX* describeUnit(const char* name, const ZVON_DSP_PARAMETER_RECORD (&parameters)[Count],
                                                 unsigned int callbacks, Finish finish = {})
    {
        static ZVON_DSP_DESCRIPTION_EX description = [&] {
            ZVON_DSP_DESCRIPTION_EX d;
            describe(d, name, T::kType, int(sizeof(T)), parameters, Count);
            d.create = &createCallback;
            d.read = &readCallback;
            d.setparameter = &setParameterCallback;
            d.getparameter = &getParameterCallback;
            if (callbacks & kRelease)
                d.release = &releaseCallback;
            if (callbacks & kReset)
                d.reset = &resetCallback;
            if (callbacks & kMemoryUsed)
                d.getmemoryused = &T::getMemoryUsedCallback;
            finish(d);
            return d;
        }();
        return &description;
    }
};

} // namespace ZVON
