// "SFX Reverb": the environmental reverb driven by listener properties (levels in millibels,
// times in seconds, diffusion and density in percent, references in Hz) plus a low-frequency
// extension. Set-parameter only writes a target set and queues an update for the mixer thread,
// which applies the changed properties at the start of its next mix; get-parameter reports the
// set in use.
#pragma once

#include "effects/ASfxDsp.h"
#include "effects/DSPEffect.h"

#include <atomic>

namespace ZVON {

class DSPSfxReverb : public DSPEffectUnit<DSPSfxReverb> {
public:
    static constexpr int kType = 18;
    static constexpr int kParameters = 15;
    static ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();
    static ZVON_RESULT updateCallback(ZVON_DSP_STATE* state);

    ZVON_RESULT createInternal();
    ZVON_RESULT releaseInternal();
    ZVON_RESULT resetInternal();
    // Every line and filter silent, the input buffer kept (nothing is made on the mixer thread).
    void clearState() { m_oDsp.ClearBuffers(); }
    ZVON_RESULT readInternal(float* in, float* out, unsigned int length, int inchannels, int outchannels);
    ZVON_RESULT setParameterInternal(int index, float value);
    ZVON_RESULT getParameterInternal(int index, float* value, char* text);
    // Applies every property whose target differs from the one in use (mixer thread).
    ZVON_RESULT updateInternal();

    const ASfxDsp& getEngine() const { return m_oDsp; }
    float getDryGain() const { return m_fDryGain.load(std::memory_order_relaxed); }

private:
    unsigned int blockLength() const;
    void startSets();

    ASfxDsp m_oDsp;
    int m_nLateLinesLog2 = 3;
    _I3DL2_LISTENERPROPERTIES m_oProps = {};        // in use
    _I3DL2_LISTENERPROPERTIES m_oTargetProps = {};  // set by set-parameter
    SFX_REVERB_LFPROPS m_oLFProps = {};
    SFX_REVERB_LFPROPS m_oTargetLFProps = {};
    float m_fDryLevel = -100000.0f;  // mB
    std::atomic<float> m_fDryGain{0.0f};  // linear; set by callers, read by the mixer
    int m_nRate = 0;                 // Hz, read at creation
    unsigned short m_nLastMask = 0;  // the speaker mask of the last block
    bool m_bWasEnabled = false;      // the last block processed some channel
};

} // namespace ZVON
