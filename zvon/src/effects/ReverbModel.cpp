// The comb and allpass reverberator.
#include "effects/ReverbModel.h"

#include <cstdint>
#include <cstring>

namespace ZVON {

// Builds a reverb from parallel combs followed by allpasses in series, one bank per side, with all
// delay lines cut from a single array inside the model. The parameter setters shown store a scaled
// value and call update, which derives the wet gains, input gain, feedback and damping and pushes
// the last two into the combs. Processing feeds both banks the same sum of the inputs and mixes
// their outputs by the wet gains. flushDenormal zeroes a value whose exponent bits are all clear,
// meaning a zero or a denormal.
void reverbline::flushDenormal(float& v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    if ((bits & 0x7F800000u) == 0)
        v = 0.0f;
}

void reverbline::setbuffer(float* b, int size)
{
    buffer = b;
    bufsize = size;
    bufidx = 0;
}

void reverbline::mute()
{
    std::memset(buffer, 0, size_t(bufsize) * sizeof(float));
}

void comb::setdamp(float value)
{
    // The two weights sum to 1, so damping shifts the balance between them without changing their
    // total.
    damp1 = value;
    damp2 = 1.0f - value;
}

reverbmodel::reverbmodel()
{
    // The lines lie end to end and own no memory. The array must hold twice each length plus one
    // kStereoSpread per pair, so changing a length or a count changes the size needed.
    float* at = buffers;
    for (int i = 0; i < kCombs; ++i) {
        combL[i].setbuffer(at, kCombLengths[i]);
        at += kCombLengths[i];
        combR[i].setbuffer(at, kCombLengths[i] + kStereoSpread);
        at += kCombLengths[i] + kStereoSpread;
    }
    for (int i = 0; i < kAllpasses; ++i) {
        allpassL[i].setbuffer(at, kAllpassLengths[i]);
        at += kAllpassLengths[i];
        allpassR[i].setbuffer(at, kAllpassLengths[i] + kStereoSpread);
        at += kAllpassLengths[i] + kStereoSpread;
        allpassL[i].setfeedback(0.5f);
        allpassR[i].setfeedback(0.5f);
    }
    setwet(1.0f / kScaleWet);
    setroomsize(0.5f);
    setdry(0.0f);
    setdamp(0.5f);
    setwidth(1.0f);
    setmode(0.0f);
    // The comb stores start clear; mute leaves them alone.
    std::memset(buffers, 0, sizeof(buffers));
    mute();
}

void reverbmodel::mute()
{
    // A frozen tail is meant to persist, so muting is ignored in freeze mode; clear works in
    // either mode and also empties the comb stores.
    if (mode < kFreezeMode)
        muteLines();
}

void reverbmodel::clear()
{
    muteLines();
    for (int i = 0; i < kCombs; ++i) {
        combL[i].clearStore();
        combR[i].clearStore();
    }
}

void reverbmodel::muteLines()
{
    for (int i = 0; i < kCombs; ++i) {
        combL[i].mute();
        combR[i].mute();
    }
    for (int i = 0; i < kAllpasses; ++i) {
        allpassL[i].mute();
        allpassR[i].mute();
    }
}

void reverbmodel::update()
{
    // wet1 weights a side's own bank and wet2 the opposite one, and together they sum to wet.
    // Width 1 gives wet and 0, width 0.5 gives 0.75 and 0.25 of wet, and width 0 gives half each,
    // which is mono.
    wet1 = wet * (width / 2.0f + 0.5f);
    wet2 = wet * ((1.0f - width) / 2.0f);
    if (mode >= kFreezeMode) {
        // Freeze recirculates the combs at full feedback without damping, and the zero gain keeps
        // new input out.
        roomsize1 = 1.0f;
        damp1 = 0.0f;
        gain = 0.0f;
    } else {
        roomsize1 = roomsize;
        damp1 = damp;
        gain = kFixedGain;
    }
    for (int i = 0; i < kCombs; ++i) {
        combL[i].setfeedback(roomsize1);
        combR[i].setfeedback(roomsize1);
        combL[i].setdamp(damp1);
        combR[i].setdamp(damp1);
    }
}

void reverbmodel::setroomsize(float value)
{
    roomsize = value * kScaleRoom + kOffsetRoom;
    update();
}

void reverbmodel::setdamp(float value)
{
    damp = value * kScaleDamp;
    update();
}

void reverbmodel::setwet(float value)
{
    wet = value * kScaleWet;
    update();
}

void reverbmodel::setwidth(float value)
{
    width = value;
    update();
}

void reverbmodel::setmode(float value)
{
    mode = value;
    update();
}

float reverbmodel::runLeft(float in)
{
    float out = 0.0f;
    for (int i = 0; i < kCombs; ++i)
        out += combL[i].process(in);
    for (int i = 0; i < kAllpasses; ++i)
        out = allpassL[i].process(out);
    return out;
}

float reverbmodel::runRight(float in)
{
    float out = 0.0f;
    for (int i = 0; i < kCombs; ++i)
        out += combR[i].process(in);
    for (int i = 0; i < kAllpasses; ++i)
        out = allpassR[i].process(out);
    return out;
}

void reverbmodel::processreplace(const float* inputL, const float* inputR, float* outputL, float* outputR,
                                 unsigned int frames, int stride, unsigned short mask)
{
    const bool left = (mask & 1u) != 0;
    const bool right = (mask & 2u) != 0;
    for (unsigned int f = 0; f < frames; ++f) {
        const size_t i = size_t(f) * size_t(stride);
        // Both inputs are read before either output is written, so a frame can be processed in
        // place.
        const float l = inputL[i];
        const float r = inputR[i];
        const float in = (l + r) * gain;
        if (left && right) {
            const float outL = runLeft(in);
            const float outR = runRight(in);
            outputL[i] = outR * wet2 + outL * wet1 + l * dry;
            outputR[i] = outL * wet2 + outR * wet1 + r * dry;
        } else if (left) {
            // The right bank is not run here, so its lines hold their contents and its wet2 share
            // is left out.
            outputL[i] = runLeft(in) * wet1 + l * dry;
        } else if (right) {
            outputR[i] = runRight(in) * wet1 + r * dry;
        }
    }
}

void reverbmodel::processmono(const float* input, float* output, unsigned int frames, int stride)
{
    // This is the average of the two stereo outputs for x on both sides. As wet1 + wet2 equals
    // wet, the factor is wet / 2 and width has no effect.
    const float wetMean = (wet1 + wet2) * 0.5f;
    for (unsigned int f = 0; f < frames; ++f) {
        const size_t i = size_t(f) * size_t(stride);
        const float x = input[i];
        const float in = (x + x) * gain;
        const float outL = runLeft(in);
        const float outR = runRight(in);
        output[i] = (outL + outR) * wetMean + x * dry;
    }
}

} // namespace ZVON
