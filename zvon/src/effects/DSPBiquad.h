// What the filter units share: parameters that take effect at the next block, and the
// direct-form biquad of the high-pass and the equaliser.
#pragma once

#include "effects/DSPEffect.h"

#include <cmath>
#include <cstring>

namespace ZVON {

// A filter unit of class T with Count parameters. Set and get see the targets; the next block
// takes them over and recomputes the coefficients from the values it took (T::updateCoefficients,
// from m_aValue). Texts are "%.02f".
template <class T, int Count>
class DSPFilterUnit : public DSPEffectUnit<T> {
public:
    // The defaults applied, the unit reset and its coefficients computed from the defaults.
    ZVON_RESULT createInternal()
    {
        const ZVON_RESULT r = this->applyDefaults(true);
        if (r != ZVON_OK)
            return r;
        T& unit = static_cast<T&>(*this);
        unit.resetInternal();
        takeTargets();
        unit.updateCoefficients();
        return ZVON_OK;
    }
    ZVON_RESULT setParameterInternal(int index, float value)
    {
        if (index >= 0 && index < Count)
            m_aTarget[index] = value;
        return ZVON_OK;
    }
    ZVON_RESULT getParameterInternal(int index, float* value, char* text)
    {
        if (index < 0 || index >= Count)
            return ZVON_OK;
        this->reportParameter(value, m_aTarget[index], text, "%.02f", double(m_aTarget[index]));
        return ZVON_OK;
    }

protected:
    // True when a target differs from its value (the coefficients are then out of date).
    bool targetsChanged() const
    {
        for (int i = 0; i < Count; ++i) {
            if (m_aTarget[i] != m_aValue[i])
                return true;
        }
        return false;
    }
    void takeTargets()
    {
        for (int i = 0; i < Count; ++i)
            m_aValue[i] = m_aTarget[i];
    }
    // At the start of a block: new targets taken, the coefficients recomputed.
    void followTargets()
    {
        if (targetsChanged()) {
            takeTargets();
            static_cast<T&>(*this).updateCoefficients();
        }
    }
    // The start of a block: new targets taken. False when there is nothing to filter: no
    // buffers, or no channel enabled (the block copied through).
    bool startBlock(const float* in, float* out, unsigned int length, int channels)
    {
        if (!in || !out)
            return false;
        followTargets();
        return !this->passedThrough(in, out, length, channels);
    }
    // Sets target index to value, at most rate / 2 - margin (Hz).
    ZVON_RESULT setBelowNyquist(int index, float value, float margin)
    {
        int rate = 0;
        const ZVON_RESULT r = this->outputFormat(&rate, nullptr, nullptr);
        if (r != ZVON_OK)
            return r;
        m_aTarget[index] = std::fmin(value, float(rate) / 2.0f - margin);
        return ZVON_OK;
    }

    // Per-channel history records, each of floats only, hold no NaN or infinity.
    template <class Entry, size_t Channels>
    static bool historyFinite(const Entry (&history)[Channels])
    {
        static_assert(sizeof(Entry) % sizeof(float) == 0);
        return ZVON_DSP_AllFinite(reinterpret_cast<const float*>(history), Channels * (sizeof(Entry) / sizeof(float)));
    }

    float m_aValue[Count] = {};   // the values the coefficients were computed from
    float m_aTarget[Count] = {};  // as last set, taken at the next block
};

// y = (b1 x1 + b0 x + b2 x2 - a1 y1 - a2 y2) scaled by 1 / a0, in that order, with one history
// per channel. How the scaling rounds is the unit's (Normalise): a division by a0 and a product
// with 1 / a0 differ in the last bit.
struct DSPBiquad {
    struct History {
        float x1, x2, y1, y2;
    };
    // The scalings: y = sum / a0, or y = sum x (1 / a0) with the inverse taken once a block.
    struct DivideByA0 {
        float a0;
        explicit DivideByA0(float a) : a0(a) {}
        float operator()(float sum) const { return sum / a0; }
    };
    struct MultiplyByInverse {
        float inverse;
        explicit MultiplyByInverse(float a0) : inverse(1.0f / a0) {}
        float operator()(float sum) const { return sum * inverse; }
    };

    float fB0 = 0.0f, fB1 = 0.0f, fB2 = 0.0f, fA0 = 1.0f, fA1 = 0.0f, fA2 = 0.0f;
    History aHistory[DSPEffect::kMaxChannels] = {};

    void clear() { std::memset(aHistory, 0, sizeof(aHistory)); }
    // The step of one sample of channel c, as DSPEffect::filterBlock wants it: coefficients
    // copied for the block, the history written through.
    template <class Normalise>
    auto stepper()
    {
        const float b0 = fB0, b1 = fB1, b2 = fB2, a1 = fA1, a2 = fA2;
        const Normalise normalise(fA0);
        History* history = aHistory;
        return [=](int c, float x) {
            History& h = history[c];
            const float y = normalise(b1 * h.x1 + b0 * x + b2 * h.x2 - a1 * h.y1 - a2 * h.y2);
            h.x2 = h.x1;
            h.x1 = x;
            h.y2 = h.y1;
            h.y1 = y;
            return y;
        };
    }
};

// A filter unit of class T on one biquad (the high-pass, the equaliser): the history cleared on
// reset, and a block filtered with the scaling Normalise, the whole-frame and the channel-by-
// channel paths sharing one alternating offset.
template <class T, int Count>
class DSPBiquadUnit : public DSPFilterUnit<T, Count> {
public:
    ZVON_RESULT resetInternal()
    {
        m_oBiquad.clear();
        return ZVON_OK;
    }
    // A recursive filter's history stays non-finite once it is: it is what tells.
    bool stateFinite(const float*, size_t) const { return this->historyFinite(m_oBiquad.aHistory); }

protected:
    template <class Normalise>
    void filterBiquad(const float* in, float* out, unsigned int length, int channels)
    {
        const auto step = m_oBiquad.template stepper<Normalise>();
        this->filterBlock(in, out, length, channels, m_fDC, step, m_fDC, step);
    }

    DSPBiquad m_oBiquad;
    float m_fDC = 1e-20f;  // alternating offset keeping the history out of denormals
};

} // namespace ZVON
