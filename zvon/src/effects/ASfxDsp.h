// The environmental reverb engine behind "SFX Reverb": a two-stage input low-pass and a low
// shelf, a pre-delay line with a reflections tap and eight late-reverb taps, two input allpasses
// and a seven-tap early-reflection line, and a feedback network of eight late lines with
// per-line decay gain and high-frequency damping mixed through three stages of plane rotations.
// Properties come in the listener-property form (levels in millibels, times in seconds,
// diffusion and density in percent, references in Hz). Every changed gain, coefficient and
// delay length is cross-faded linearly over the next block.
//
// Delay lines are rings of a power-of-two size addressed through their mask. Write positions
// move down by one per sample; a tap of length L reads (write + L - 1) masked, the value written
// L - 1 samples earlier.
#pragma once

#include "effects/DSPDelayLine.h"

#include <cstdint>

namespace ZVON {

struct _I3DL2_LISTENERPROPERTIES {
    int32_t lRoom;               // mB
    int32_t lRoomHF;             // mB
    float flRoomRolloffFactor;
    float flDecayTime;           // s
    float flDecayHFRatio;
    int32_t lReflections;        // mB
    float flReflectionsDelay;    // s
    int32_t lReverb;             // mB
    float flReverbDelay;         // s
    float flDiffusion;           // %
    float flDensity;             // %
    float flHFReference;         // Hz
};

struct SFX_REVERB_LFPROPS {
    int32_t lRoomLF;             // mB
    float flLFReference;         // Hz
};

class ASfxDsp {
public:
    static constexpr int kLateLines = 8;
    static constexpr int kEarlyTaps = 7;
    // Allocation failures inside the engine.
    static constexpr int kErrAllpass = 4500;
    static constexpr int kErrPreDelay = 4501;
    static constexpr int kErrEarly = 4502;
    static constexpr int kErrLate = 4503;
    static constexpr int kErrInput = 4505;
    static constexpr float kAllpassCoefficient = 0.63f;

    ASfxDsp() = default;
    ~ASfxDsp() { close(); }
    ASfxDsp(const ASfxDsp&) = delete;
    ASfxDsp& operator=(const ASfxDsp&) = delete;

    // Allocates every line at its largest size for rate (Hz) and sets the starting values.
    int init(float rate);
    // Sizes the mono input buffer to length frames (nothing when it has that size already).
    int UpdateBufferSize(unsigned int length);
    void ClearBuffers();
    void ClearInBuff();
    void ClearReverbInternalBuffers();
    // Frees the input buffer and every line.
    void close();

    // The property set the setters keep in step with the sets they are given (borrowed).
    void bindCurrent(_I3DL2_LISTENERPROPERTIES* current, SFX_REVERB_LFPROPS* currentLF);
    void setRate(float rate) { m_fRate = rate; }

    // Setters: each limits its property, writes the limited value into the given set and the
    // current one, then derives the engine's values.
    void SetRoom(_I3DL2_LISTENERPROPERTIES* props);
    void SetRoomHF(_I3DL2_LISTENERPROPERTIES* props);
    void SetDecayTime(_I3DL2_LISTENERPROPERTIES* props);
    void SetDecayHFRatio(_I3DL2_LISTENERPROPERTIES* props);
    void SetReflectionsLevel(_I3DL2_LISTENERPROPERTIES* props);
    void SetReflectionsDelay(_I3DL2_LISTENERPROPERTIES* props);
    void SetReverbLevel(_I3DL2_LISTENERPROPERTIES* props);
    void SetReverbDelay(_I3DL2_LISTENERPROPERTIES* props);
    void SetDiffusion(_I3DL2_LISTENERPROPERTIES* props);
    void SetDensity(_I3DL2_LISTENERPROPERTIES* props);
    void SetHFReference(_I3DL2_LISTENERPROPERTIES* props);
    void SetRoomLF(SFX_REVERB_LFPROPS* props);
    void SetLFReference(SFX_REVERB_LFPROPS* props);

    // The layout helpers (times in seconds, rate in Hz).
    void SetLate_EarlyLateDelayTaps(float start, float spacing, float ratio, float rate);
    void SetEarlyDelay(float first, float ratio, float rate);
    void SetLateDelays(float first, float ratio, float tapFirst, float tapRatio, float rate);
    void SetAllpassDelays(float rate);
    void ZeroWritePointers();
    // 2 to the power (integer part of log2 n) + 1: always above n.
    static int NextPowerOf2(int n);
    // The coefficient a of a one-pole low-pass y = (1 - a) x + a y that has gain g at f Hz.
    static float Calculate1stOrderLowpassCoeff(float g, float f, float rate);

    // Sums the channels of each frame of block into the mono input buffer.
    void BlockProcessInput(unsigned int length, int channels, const float* block);
    // One block of at most the input buffer's length: in and out interleaved with `channels`
    // channels (they may be the same block); dry is the linear dry gain; channels whose mask bit
    // is clear pass unchanged.
    void DoDSPProcessing(const float* in, float* out, int channels, unsigned int length, float rate, float dry,
                         unsigned short mask);

    // What the setters derived (for checks).
    float getReflectionsGain() const { return m_aFade[kReflGain].value; }
    float getReverbGain() const { return m_aFade[kReverbGain].value; }
    float getTanTheta() const { return m_aFade[kTan].value; }
    float getCosCubed() const { return m_aFade[kCos3].value; }
    float getDecayGain(int line) const { return m_aFade[kDecay0 + line].value; }
    float getDamping(int line) const { return m_aFade[kDamp0 + line].value; }
    float getInputCoefficient() const { return m_aFade[kInputHF].value; }
    float getLateTime(int line) const { return m_aLateTime[line]; }
    int getLateLength(int line) const { return m_aLate[line].length.length; }
    int getLateTapLength(int line) const { return m_aLate[line].outTap.length; }
    int getReflectionsTap() const { return m_oReflectionsTap.length; }
    int getLateInputTap(int line) const { return m_aLateInputTap[line].length; }
    unsigned int getInputLength() const { return m_oInput.nLength; }

private:
    // Cross-faded values: the newest value and the one in use at the end of the last block.
    enum Faded : int {
        kInputHF = 0,
        kB0, kB1, kB2, kA1, kA2,
        kReflGain, kReverbGain, kTan, kCos3,
        kDecay0, kDamp0 = kDecay0 + kLateLines,
        kFadedCount = kDamp0 + kLateLines,
    };
    struct Fade {
        float value = 0.0f;
        float used = 0.0f;
    };
    // A tap length in samples and the one read in the last block.
    struct Tap {
        int length = 1;
        int used = 1;
    };
    static constexpr size_t kAlignment = 16;  // bytes, for the start of the lines and the input
    // nLength a power of two; nPosition the write position.
    struct Line : DSPDelayLine<float> {
        unsigned int mask = 0;    // nLength - 1
    };
    struct LateLine {
        Line line;
        Tap length;               // the feedback delay
        Tap outTap;               // where the output is read
        float damped = 0.0f;      // damping filter state
    };

    static int allocLine(Line& line, int size, int error);
    static void freeLine(Line& line);
    static float read(const Line& line, int length)
    {
        return line.pLine[(line.nPosition + unsigned(length) - 1u) & line.mask];
    }
    void setFaded(int which, float value) { m_aFade[which].value = value; }
    void setShelf(float b0, float b1, float b2, float a1, float a2);
    template <bool Fading>
    void run(const float* in, float* out, int channels, unsigned int length, float dry, unsigned short mask);

    float m_fRate = 0.0f;
    _I3DL2_LISTENERPROPERTIES* m_pCurrent = nullptr;   // borrowed
    SFX_REVERB_LFPROPS* m_pCurrentLF = nullptr;        // borrowed

    DSPDelayLine<float> m_oInput;       // the mono work buffer: nLength frames (no position)

    float m_fLowPass1 = 0.0f, m_fLowPass2 = 0.0f;  // the input low-pass states
    float m_fShelf1 = 0.0f, m_fShelf2 = 0.0f;      // the shelf states
    float m_fRoomLFdB = 0.0f;

    Line m_oPreDelay;
    Tap m_oReflectionsTap;
    Tap m_aLateInputTap[kLateLines];
    Line m_aAllpass[2];
    int m_aAllpassLength[2] = {1, 1};
    Line m_oEarly;
    int m_aEarlyTap[kEarlyTaps] = {};
    LateLine m_aLate[kLateLines];
    float m_aLateTime[kLateLines] = {};  // s

    Fade m_aFade[kFadedCount];
    alignas(16) float m_aDamped[kLateLines] = {};
    alignas(16) float m_aRotation[24] = {};
};

} // namespace ZVON
