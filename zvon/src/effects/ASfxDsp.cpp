// The environmental reverb engine.
#include "effects/ASfxDsp.h"

#include "MathConstants.h"
#include "ZvonAssert.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

namespace {
constexpr float kQuarterPower = 0.35355338f;  // 1 / sqrt(8): eight lines summed
constexpr float kAntiDenormal = 1e-15f;
// The longest layout: density 100, 0.3 s reflections delay, 0.1 s reverb delay.
constexpr float kLateStart = 0.061f, kLateRatio = 1.32f;
// Each late line is also heard through a second, shorter tap, and these times do not scale with
// density.
constexpr float kLateTapStart = 0.0015f, kLateTapRatio = 1.47f;
// The first late input reads at the start time, the next ones at start + spacing x ratio^k, so the
// last lies at 0.06 + 0.0187 x 1.29^6, about 0.146 s.
constexpr float kLateInputStart = 0.06f, kLateInputSpacing = 0.0187f, kLateInputRatio = 1.29f;
constexpr float kEarlyStart = 0.005f, kEarlyRatio = 1.59f;
constexpr float kAllpassTimes[2] = {0.0059f, 0.0077f};
constexpr float kLongestDelays = 0.4f;  // reflections delay 0.3 s + reverb delay 0.1 s

// Hundredths of a decibel to an amplitude factor: -2000 gives 0.1, and 0 gives 1.
float millibels(float mB) { return std::pow(10.0f, mB / 2000.0f); }
} // namespace

// Gives a power of two above n, as the line masks need: 1000 gives 1024, and 1 gives 2. Values
// below 1 count as 1, which keeps the logarithm defined.
int ASfxDsp::NextPowerOf2(int n)
{
    const float bits = std::log(float(std::max(n, 1))) / std::log(2.0f);
    return 1 << (int(bits) + 1);
}

// Finds a for the one-pole filter y = (1 - a) x + a y' so that its gain at frequency f is g.
// Setting the squared gain to g^2 gives d a^2 + q a + d = 0. For g = 0.5 at a quarter of the rate,
// w is 0, d is -0.75 and q is 2, so a is about 0.45.
float ASfxDsp::Calculate1stOrderLowpassCoeff(float g, float f, float rate)
{
    ZVON_ASSERT(rate != 0.0f && "sampleRate");
    // A gain of 1 or more cannot come from a low-pass, and g = 1 would make d zero below; 0 means
    // no filtering.
    if (g >= 1.0f)
        return 0.0f;
    const float w = std::cos(2.0f * kPi * f / rate);
    const float d = g * g - 1.0f;
    const float q = 2.0f * (1.0f - g * g * w);
    // The two roots multiply to 1, and this is the smaller one, which keeps the filter stable. The
    // max guards the square root against a slightly negative rounding result.
    const float a = (std::sqrt(std::max(0.0f, q * q - 4.0f * d * d)) - q) / (2.0f * d);
    return std::clamp(a, 0.0f, 0.99f);
}

// The size must be a power of two, since positions wrap with size - 1 as the mask. The caller's
// own error code comes back on failure, so init reports which line could not be made.
int ASfxDsp::allocLine(Line& line, int size, int error)
{
    freeLine(line);
    if (line.allocate(size_t(size) * sizeof(float), kAlignment) != ZVON_OK)
        return error;
    line.nLength = unsigned(size);
    line.mask = unsigned(size) - 1u;
    return 0;
}

void ASfxDsp::freeLine(Line& line)
{
    line.release();
    line.mask = 0;
}

// Both structures are borrowed and may be null. While bound, they receive each value as the
// setters clamp it, and some setters recompute from them instead of from their argument.
void ASfxDsp::bindCurrent(_I3DL2_LISTENERPROPERTIES* current, SFX_REVERB_LFPROPS* currentLF)
{
    m_pCurrent = current;
    m_pCurrentLF = currentLF;
}

// Sets the longest layout first and sizes the lines from it, so later parameter changes need no
// allocation. SetLateDelays must come before the late lines are made, because their sizes come
// from m_aLateTime.
int ASfxDsp::init(float rate)
{
    close();
    m_fRate = rate;
    m_oReflectionsTap.length = m_oReflectionsTap.used = std::max(1, int(0.04f * rate));
    SetLate_EarlyLateDelayTaps(kLateInputStart, kLateInputSpacing, kLateInputRatio, rate);
    SetEarlyDelay(kEarlyStart, kEarlyRatio, rate);
    SetAllpassDelays(rate);
    SetLateDelays(kLateStart, kLateRatio, kLateTapStart, kLateTapRatio, rate);

    for (int a = 0; a < 2; ++a) {
        const int r = allocLine(m_aAllpass[a], NextPowerOf2(int(rate * kAllpassTimes[a] + 1.0f)), kErrAllpass);
        if (r)
            return r;
    }
    // The parameters can replace the 0.06 s start by up to 0.4 s, so the line covers the last
    // tap's distance from the first plus 0.4 s: about 0.486 s, or 32,768 samples at 48 kHz.
    const float firstTap = kLateInputStart;
    const float lastTap = kLateInputStart + kLateInputSpacing * std::pow(kLateInputRatio, 6.0f);
    int r = allocLine(m_oPreDelay, NextPowerOf2(int((lastTap + kLongestDelays - firstTap) * rate + 1.0f)), kErrPreDelay);
    if (r)
        return r;
    r = allocLine(m_oEarly, NextPowerOf2(int(rate * kEarlyStart * std::pow(kEarlyRatio, 6.0f) + 1.0f)), kErrEarly);
    if (r)
        return r;
    for (int k = 0; k < kLateLines; ++k) {
        r = allocLine(m_aLate[k].line, NextPowerOf2(int(rate * m_aLateTime[k] + 1.0f)), kErrLate);
        if (r)
            return r;
    }
    // Value and used are set alike, so these coefficients do not fade in on the first block.
    for (int k = 0; k < kLateLines; ++k) {
        m_aFade[kDecay0 + k].value = m_aFade[kDecay0 + k].used = 0.32f;
        m_aFade[kDamp0 + k].value = m_aFade[kDamp0 + k].used = 0.4f;
    }
    m_aFade[kTan] = {1.0f, 1.0f};
    m_aFade[kCos3] = {0.25f, 0.25f};
    m_aFade[kReflGain] = {0.0f, 0.0f};
    m_aFade[kReverbGain] = {0.0f, 0.0f};
    m_aFade[kInputHF] = {0.98f, 0.98f};
    // b0 = 1 with the rest 0 lets the signal through the shelf unchanged.
    m_aFade[kB0] = {1.0f, 1.0f};
    m_aFade[kB1] = m_aFade[kB2] = m_aFade[kA1] = m_aFade[kA2] = {0.0f, 0.0f};
    m_fRoomLFdB = 0.0f;
    ClearBuffers();
    return 0;
}

// Keeps the mono input buffer at the block length and allocates only when that changes. Its
// contents need no clearing, as BlockProcessInput fills them before run reads them.
int ASfxDsp::UpdateBufferSize(unsigned int length)
{
    if (length == m_oInput.nLength && m_oInput.pLine)
        return 0;
    m_oInput.release();
    if (m_oInput.allocate(size_t(length) * sizeof(float), kAlignment) != ZVON_OK)
        return kErrInput;
    m_oInput.nLength = length;
    return 0;
}

void ASfxDsp::ClearInBuff()
{
    m_oInput.silence();
}

// The filter memories are cleared with the lines, since either would let the old tail sound on.
// Gains and delay lengths stay as set.
void ASfxDsp::ClearReverbInternalBuffers()
{
    m_oPreDelay.silence();
    m_aAllpass[0].silence();
    m_aAllpass[1].silence();
    m_oEarly.silence();
    for (LateLine& late : m_aLate) {
        late.line.silence();
        late.damped = 0.0f;
    }
    m_fLowPass1 = m_fLowPass2 = 0.0f;
    m_fShelf1 = m_fShelf2 = 0.0f;
}

void ASfxDsp::ClearBuffers()
{
    ClearInBuff();
    ClearReverbInternalBuffers();
}

void ASfxDsp::close()
{
    m_oInput.release();
    freeLine(m_oPreDelay);
    freeLine(m_aAllpass[0]);
    freeLine(m_aAllpass[1]);
    freeLine(m_oEarly);
    for (LateLine& late : m_aLate)
        freeLine(late.line);
}

// Moves the late lines only. Each line keeps its own position, so they need not agree with the
// others.
void ASfxDsp::ZeroWritePointers()
{
    for (LateLine& late : m_aLate)
        late.line.nPosition = 0;
}

void ASfxDsp::SetLate_EarlyLateDelayTaps(float start, float spacing, float ratio, float rate)
{
    m_aLateInputTap[0].length = std::max(1, int(start * rate));
    float step = spacing;
    // The step grows after each tap, so from a start of 0.06 s the taps lie at 0.06, 0.0787 and
    // about 0.0841 s, and so on.
    for (int k = 0; k < kLateLines - 1; ++k) {
        m_aLateInputTap[k + 1].length = std::max(1, int((start + step) * rate));
        step *= ratio;
    }
}

// These taps are bare lengths without a used value, so a change would jump instead of
// cross-fading.
void ASfxDsp::SetEarlyDelay(float first, float ratio, float rate)
{
    float t = first;
    for (int k = 0; k < kEarlyTaps; ++k) {
        m_aEarlyTap[k] = std::max(1, int(t * rate));
        t *= ratio;
    }
}

void ASfxDsp::SetAllpassDelays(float rate)
{
    for (int a = 0; a < 2; ++a)
        m_aAllpassLength[a] = std::max(1, int(kAllpassTimes[a] * rate));
}

// Sets each late line's feedback length and output tap. The times in seconds are kept too, because
// SetDecayTime derives the gains from them and has to run again after a change here.
void ASfxDsp::SetLateDelays(float first, float ratio, float tapFirst, float tapRatio, float rate)
{
    float t = first;
    float tap = tapFirst * rate;
    for (int k = 0; k < kLateLines; ++k) {
        LateLine& late = m_aLate[k];
        m_aLateTime[k] = t;
        // Late lines are read before the current sample is written to them, so a delay of at least
        // one sample is needed.
        int length = std::max(1, int(t * rate + 0.5f));
        int outTap = std::max(1, int(tap + 0.5f));
        if (late.line.nLength > 0) {
            // Lines were sized for the longest layout; nothing reads past them.
            length = std::min(length, int(late.line.nLength));
            outTap = std::min(outTap, int(late.line.nLength));
        }
        late.length.length = length;
        late.outTap.length = outTap;
        t *= ratio;
        tap *= tapRatio;
    }
}

void ASfxDsp::setShelf(float b0, float b1, float b2, float a1, float a2)
{
    setFaded(kB0, b0);
    setFaded(kB1, b1);
    setFaded(kB2, b2);
    setFaded(kA1, a1);
    setFaded(kA2, a2);
}

// The room level is part of both the reflections and the reverb gain, so both are worked out
// again. The setters read several fields of p, so it must hold a full set of values and not just
// the changed one.
void ASfxDsp::SetRoom(_I3DL2_LISTENERPROPERTIES* p)
{
    p->lRoom = std::clamp(p->lRoom, -10000, 0);
    if (m_pCurrent)
        m_pCurrent->lRoom = p->lRoom;
    SetReflectionsLevel(p);
    SetReverbLevel(p);
}

void ASfxDsp::SetReflectionsLevel(_I3DL2_LISTENERPROPERTIES* p)
{
    p->lReflections = std::clamp(p->lReflections, -10000, 1000);
    if (m_pCurrent)
        m_pCurrent->lReflections = p->lReflections;
    // Levels add in millibels: -1000 for the room and -1000 for the reflections make -2000, a
    // factor of 0.1, and about 0.035 after the scaling for eight lines.
    setFaded(kReflGain, millibels(float(p->lRoom + p->lReflections)) * kQuarterPower);
}

// Depends on the decay gains already stored in m_aFade, so it has to follow any change to them.
void ASfxDsp::SetReverbLevel(_I3DL2_LISTENERPROPERTIES* p)
{
    p->lReverb = std::clamp(p->lReverb, -10000, 2000);
    if (m_pCurrent)
        m_pCurrent->lReverb = p->lReverb;
    float gain = millibels(float(p->lRoom + p->lReverb));
    float m = 0.0f;
    for (int k = 0; k < kLateLines; ++k)
        m += m_aFade[kDecay0 + k].value * m_aFade[kDecay0 + k].value;
    m /= float(kLateLines);
    // The network's own gain for white input is about sqrt(1 / (1 - m)).
    if (m < 1.0f)
        gain /= std::sqrt(1.0f / (1.0f - m));
    setFaded(kReverbGain, gain * kQuarterPower);
}

void ASfxDsp::SetDecayTime(_I3DL2_LISTENERPROPERTIES* p)
{
    p->flDecayTime = std::clamp(p->flDecayTime, 0.1f, 10000.0f);
    if (m_pCurrent)
        m_pCurrent->flDecayTime = p->flDecayTime;
    for (int k = 0; k < kLateLines; ++k) {
        const float t = m_aLateTime[k];
        // The loss in decibels for one pass, such that 60 dB are gone after the decay time: a 0.1
        // s line with a 2 s decay loses 3 dB, a gain of about 0.708.
        const float c = -60.0f * t / p->flDecayTime;
        setFaded(kDecay0 + k, std::pow(10.0f, c / 20.0f));
        // What the high frequencies lose beyond that: at a ratio of 0.5 the same line loses 6 dB
        // there, so the filter supplies the other 3. A ratio above 1 gives h above 1, and so no
        // damping.
        const float h = std::pow(10.0f, (-60.0f * t / (p->flDecayHFRatio * p->flDecayTime) - c) / 20.0f);
        const float a = Calculate1stOrderLowpassCoeff(h, p->flHFReference, m_fRate);
        setFaded(kDamp0 + k, 1.0f - a);
    }
    // The mean decay gain has changed, and the reverb level compensates for it.
    SetReverbLevel(m_pCurrent ? m_pCurrent : p);
}

void ASfxDsp::SetDecayHFRatio(_I3DL2_LISTENERPROPERTIES* p)
{
    p->flDecayHFRatio = std::clamp(p->flDecayHFRatio, 0.1f, 2.0f);
    if (m_pCurrent)
        m_pCurrent->flDecayHFRatio = p->flDecayHFRatio;
    SetDecayTime(p);
}

void ASfxDsp::SetRoomHF(_I3DL2_LISTENERPROPERTIES* p)
{
    p->lRoomHF = std::clamp(p->lRoomHF, -10000, 0);
    if (m_pCurrent)
        m_pCurrent->lRoomHF = p->lRoomHF;
    // Half the attenuation per stage: the input low-pass has two.
    const float g = std::pow(10.0f, float(p->lRoomHF) / 100.0f * 0.5f / 20.0f);
    setFaded(kInputHF, 1.0f - Calculate1stOrderLowpassCoeff(g, p->flHFReference, m_fRate));
}

// The reference frequency shapes both the input low-pass and the damping in the late lines, so
// both are recomputed.
void ASfxDsp::SetHFReference(_I3DL2_LISTENERPROPERTIES* p)
{
    p->flHFReference = std::clamp(p->flHFReference, 20.0f, 20000.0f);
    if (m_pCurrent)
        m_pCurrent->flHFReference = p->flHFReference;
    _I3DL2_LISTENERPROPERTIES* current = m_pCurrent ? m_pCurrent : p;
    SetRoomHF(current);
    SetDecayTime(current);
}

void ASfxDsp::SetRoomLF(SFX_REVERB_LFPROPS* p)
{
    p->lRoomLF = std::clamp(p->lRoomLF, -10000, 0);
    if (m_pCurrentLF)
        m_pCurrentLF->lRoomLF = p->lRoomLF;
    // run skips the shelf while this is exactly 0; unlike the coefficients it is not faded.
    m_fRoomLFdB = float(p->lRoomLF) / 100.0f;
    const float k = std::tan(kPi * p->flLFReference / m_fRate);
    // The constant is ln(10) / 40. The shelf's gain at 0 Hz is (k / a)^2, which is 10^(dB / 20):
    // at -600 millibels about 0.5, while the top of the band keeps a gain of 1.
    const float a = k / std::exp(m_fRoomLFdB * 0.057564627f);
    const float n = 1.0f / (1.0f + (a + kSqrt2) * a);
    // The last two coefficients are negated because run adds the feedback terms.
    setShelf((1.0f + k * (k + kSqrt2)) * n, 2.0f * (k * k - 1.0f) * n, (1.0f + k * (k - kSqrt2)) * n,
             -2.0f * (a * a - 1.0f) * n, -(1.0f + (a - kSqrt2) * a) * n);
}

void ASfxDsp::SetLFReference(SFX_REVERB_LFPROPS* p)
{
    p->flLFReference = std::clamp(p->flLFReference, 20.0f, 1000.0f);
    if (m_pCurrentLF)
        m_pCurrentLF->flLFReference = p->flLFReference;
    SetRoomLF(p);
}

// Diffusion turns into a rotation angle of 0 to 45 degrees. At 0 the lines do not mix; at 100 the
// tangent is 1 and every line feeds all eight equally strongly.
void ASfxDsp::SetDiffusion(_I3DL2_LISTENERPROPERTIES* p)
{
    p->flDiffusion = std::clamp(p->flDiffusion, 0.0f, 100.0f);
    if (m_pCurrent)
        m_pCurrent->flDiffusion = p->flDiffusion;
    const float theta = p->flDiffusion * 0.01f * kPi / 4.0f;
    const float c = std::cos(theta);
    setFaded(kTan, std::tan(theta));
    setFaded(kCos3, c * c * c);
}

void ASfxDsp::SetDensity(_I3DL2_LISTENERPROPERTIES* p)
{
    p->flDensity = std::clamp(p->flDensity, 0.0f, 100.0f);
    if (m_pCurrent)
        m_pCurrent->flDensity = p->flDensity;
    const float d = p->flDensity / 100.0f;
    // The cube keeps lines short over much of the range: density 50 gives 0.1 + 0.9 x 0.125 =
    // 0.2125. The scale stays at 1 or below, within the sizes init allocated.
    const float scale = std::clamp(0.1f + 0.9f * d * d * d, 0.1f, 1.0f);
    SetLateDelays(scale * kLateStart, kLateRatio, kLateTapStart, kLateTapRatio, m_fRate);
    SetDecayTime(p);
}

void ASfxDsp::SetReflectionsDelay(_I3DL2_LISTENERPROPERTIES* p)
{
    p->flReflectionsDelay = std::clamp(p->flReflectionsDelay, 0.0f, 0.3f);
    if (m_pCurrent)
        m_pCurrent->flReflectionsDelay = p->flReflectionsDelay;
    m_oReflectionsTap.length = std::max(1, int(m_fRate * p->flReflectionsDelay));
    // The late inputs start after the sum of both delays, so they move along with the reflections.
    SetReverbDelay(p);
}

void ASfxDsp::SetReverbDelay(_I3DL2_LISTENERPROPERTIES* p)
{
    p->flReverbDelay = std::clamp(p->flReverbDelay, 0.0f, 0.1f);
    if (m_pCurrent)
        m_pCurrent->flReverbDelay = p->flReverbDelay;
    SetLate_EarlyLateDelayTaps(p->flReflectionsDelay + p->flReverbDelay, kLateInputSpacing, kLateInputRatio, m_fRate);
}

// Folds the interleaved channels into one by summing, without dividing by their number.
void ASfxDsp::BlockProcessInput(unsigned int length, int channels, const float* block)
{
    const float offset = kAntiDenormal * float(channels);
    for (unsigned int f = 0; f < length; ++f) {
        const float* frame = block + size_t(f) * size_t(channels);
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += frame[c];
        // A tiny signal of alternating sign keeps the lines out of denormal range.
        m_oInput.pLine[f] = sum + ((f & 1u) ? -offset : offset);
    }
}

// A change of parameters is spread over exactly one block: run goes from the used values to the
// new ones, and these become the used ones afterwards. Without an input buffer or pre-delay line,
// out is left unwritten.
void ASfxDsp::DoDSPProcessing(const float* in, float* out, int channels, unsigned int length, float, float dry,
                              unsigned short mask)
{
    if (!m_oInput.pLine || !m_oPreDelay.pLine || length == 0 || channels <= 0)
        return;
    // Frames beyond the input buffer are not rendered, so UpdateBufferSize must have been called
    // with the full block length.
    length = std::min(length, m_oInput.nLength);
    BlockProcessInput(length, channels, in);
    bool fading = false;
    for (const Fade& f : m_aFade)
        fading = fading || f.value != f.used;
    auto tapChanged = [](const Tap& t) { return t.length != t.used; };
    fading = fading || tapChanged(m_oReflectionsTap);
    for (int k = 0; k < kLateLines; ++k)
        fading = fading || tapChanged(m_aLateInputTap[k]) || tapChanged(m_aLate[k].length) ||
            tapChanged(m_aLate[k].outTap);
    if (fading)
        run<true>(in, out, channels, length, dry, mask);
    else
        run<false>(in, out, channels, length, dry, mask);
    for (Fade& f : m_aFade)
        f.used = f.value;
    m_oReflectionsTap.used = m_oReflectionsTap.length;
    for (int k = 0; k < kLateLines; ++k) {
        m_aLateInputTap[k].used = m_aLateInputTap[k].length;
        m_aLate[k].length.used = m_aLate[k].length.length;
        m_aLate[k].outTap.used = m_aLate[k].outTap.length;
    }
}

// Renders one block sample by sample: input filters, early reflections, late feedback network,
// output mix. The Fading = false version leaves out the interpolation, for blocks in which nothing
// changed.
template <bool Fading>
void ASfxDsp::run(const float* in, float* out, int channels, unsigned int length, float dry, unsigned short mask)
{
    const float n = float(length);
    float from[kFadedCount];
    float step[kFadedCount];
    for (int i = 0; i < kFadedCount; ++i) {
        from[i] = Fading ? m_aFade[i].used : m_aFade[i].value;
        step[i] = Fading ? (m_aFade[i].value - m_aFade[i].used) / n : 0.0f;
    }
    const bool shelf = m_fRoomLFdB != 0.0f;
    // The eight lines are shared out among the channels: 4 each for stereo, 1 each for six
    // channels. With more than eight channels none is left, and the effect adds nothing.
    const int perChannel = channels <= kLateLines ? kLateLines / channels : 0;
    float early[kLateLines];
    float lateOut[kLateLines];
    float* u = m_aDamped;
    float* w = m_aRotation;

    for (unsigned int i = 0; i < length; ++i) {
        const float fi = float(i);
        auto value = [&](int which) { return Fading ? from[which] + step[which] * fi : from[which]; };
        // A tap read at its new length, cross-faded from the old one when it changed.
        auto tap = [&](const Line& line, const Tap& t) {
            const float now = read(line, t.length);
            if (!Fading || t.length == t.used)
                return now;
            return (fi * now + (n - fi) * read(line, t.used)) / n;
        };

        const float x = m_oInput.pLine[i];
        const float chf = value(kInputHF);
        m_fLowPass1 = chf * x + (1.0f - chf) * m_fLowPass1;
        m_fLowPass2 = (1.0f - chf) * m_fLowPass2 + chf * m_fLowPass1;
        float y = m_fLowPass2;
        if (shelf) {
            const float o = m_fShelf1 + value(kB0) * y;
            // The first state takes the second's old value, so the second must be updated after
            // it.
            m_fShelf1 = m_fShelf2 + value(kB1) * y + value(kA1) * o;
            m_fShelf2 = value(kA2) * o + value(kB2) * y;
            y = o;
        }

        m_oPreDelay.pLine[m_oPreDelay.nPosition] = y;
        float r = value(kReflGain) * tap(m_oPreDelay, m_oReflectionsTap);
        for (int a = 0; a < 2; ++a) {
            Line& ap = m_aAllpass[a];
            // An all-pass stage: it smears the reflections in time and leaves the level of each
            // frequency alone. The line stores the input plus the fed-back output.
            const float v = read(ap, m_aAllpassLength[a]) - kAllpassCoefficient * r;
            ap.pLine[ap.nPosition] = r + kAllpassCoefficient * v;
            r = v;
        }
        m_oEarly.pLine[m_oEarly.nPosition] = r;
        early[0] = r;
        for (int k = 0; k < kEarlyTaps; ++k)
            early[k + 1] = read(m_oEarly, m_aEarlyTap[k]);

        const float reverbGain = value(kReverbGain);
        const float cos3 = value(kCos3);
        // All lines are read here before any is written below, so each sees the others' state of
        // the same sample.
        for (int k = 0; k < kLateLines; ++k) {
            LateLine& late = m_aLate[k];
            const float input = tap(m_oPreDelay, m_aLateInputTap[k]);
            const float d = value(kDecay0 + k) * tap(late.line, late.length);
            const float f = (input * reverbGain + d) * cos3;
            const float ck = value(kDamp0 + k);
            late.damped = late.damped * (1.0f - ck) + f * ck;
            u[k] = late.damped;
            lateOut[k] = tap(late.line, late.outTap);
        }

        // Three stages of plane rotations (scaled by cos^3 above).
        const float t = value(kTan);
        // The new b needs the old a, so a is overwritten last. Leaving out the cosine makes each
        // rotation louder by 1 / cos, and three stages of that are what cos3 has already taken
        // out.
        auto rotate = [t](float& a, float& b) {
            const float first = a + t * b;
            b = b - t * a;
            a = first;
        };
        std::copy_n(u, kLateLines, w);
        // The pairs lie 1, 2 and then 4 apart, so after three stages every line has reached all
        // eight.
        rotate(w[0], w[1]);
        rotate(w[2], w[3]);
        rotate(w[4], w[5]);
        rotate(w[6], w[7]);
        rotate(w[0], w[2]);
        rotate(w[1], w[3]);
        rotate(w[4], w[6]);
        rotate(w[5], w[7]);
        rotate(w[0], w[4]);
        rotate(w[1], w[5]);
        rotate(w[2], w[6]);
        rotate(w[3], w[7]);
        for (int k = 0; k < kLateLines; ++k) {
            Line& line = m_aLate[k].line;
            line.pLine[line.nPosition] = w[(k + 1) & (kLateLines - 1)];
            // Positions run downwards; at 0 the unsigned subtraction wraps and the mask turns it
            // into the last index, 1,023 in a line of 1,024.
            line.nPosition = (line.nPosition - 1u) & line.mask;
        }
        m_oPreDelay.nPosition = (m_oPreDelay.nPosition - 1u) & m_oPreDelay.mask;
        for (Line& ap : m_aAllpass)
            ap.nPosition = (ap.nPosition - 1u) & ap.mask;
        m_oEarly.nPosition = (m_oEarly.nPosition - 1u) & m_oEarly.mask;

        const size_t base = size_t(i) * size_t(channels);
        for (int c = 0; c < channels; ++c) {
            // Read before out is written, and the mono input was made beforehand, so in and out
            // may be the same buffer.
            const float dryIn = in[base + size_t(c)];
            // Channels the mask leaves out, and those from 16 on, which it has no bit for, pass
            // through at full level whatever dry is.
            if (c >= 16 || !(mask >> c & 1u)) {
                out[base + size_t(c)] = dryIn;
                continue;
            }
            float sum = 0.0f;
            for (int j = 0; j < perChannel; ++j)
                sum += early[c + j * channels] + lateOut[c + j * channels];
            if (dry != 0.0f)
                sum += dry * dryIn;
            out[base + size_t(c)] = sum;
        }
    }
}

} // namespace ZVON
