// The comb and allpass reverberator behind "ZVON Reverb": eight parallel low-pass-feedback combs
// and four series allpasses per side, the right side's lines 23 samples longer than the left's.
// Every line lives inside the model, so nothing is allocated while it runs. Lengths are fixed
// sample counts whatever the output rate.
#pragma once

namespace ZVON {

// The delay line of a comb or an allpass, inside the model's buffer: each sample reads the oldest
// value (flushed of denormals), then stores the new one in its place and moves on.
class reverbline {
public:
    void setbuffer(float* buffer, int size);
    void mute();

    // Values whose exponent bits are all zero (zero or denormal) become 0.
    static void flushDenormal(float& v);

protected:
    float oldest() const
    {
        float v = buffer[bufidx];
        flushDenormal(v);
        return v;
    }
    void store(float v)
    {
        buffer[bufidx] = v;
        if (++bufidx >= bufsize)
            bufidx = 0;
    }

private:
    float* buffer = nullptr;   // borrowed; inside the model
    int bufsize = 0;           // samples
    int bufidx = 0;
};

// One comb: a delay line whose output is fed back through a one-pole low-pass.
class comb : public reverbline {
public:
    void setdamp(float value);
    void setfeedback(float value) { feedback = value; }
    float getfeedback() const { return feedback; }
    float getdamp1() const { return damp1; }
    // The low-pass state silent (mute silences the line).
    void clearStore() { filterstore = 0.0f; }

    float process(float x)
    {
        const float y = oldest();
        filterstore = y * damp2 + filterstore * damp1;
        flushDenormal(filterstore);
        store(x + filterstore * feedback);
        return y;
    }

private:
    float feedback = 0.0f;
    float filterstore = 0.0f;  // the low-pass state
    float damp1 = 0.0f;
    float damp2 = 1.0f;        // 1 - damp1
};

class allpass : public reverbline {
public:
    void setfeedback(float value) { feedback = value; }

    float process(float x)
    {
        const float b = oldest();
        store(x + b * feedback);
        return b - x;
    }

private:
    float feedback = 0.0f;
};

class reverbmodel {
public:
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;
    static constexpr int kStereoSpread = 23;  // samples the right lines are longer
    static constexpr int kCombLengths[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllpassLengths[kAllpasses] = {556, 441, 341, 225};
    // Floats of every line together.
    static constexpr int kBufferFloats = 2 * (1116 + 1188 + 1277 + 1356 + 1422 + 1491 + 1557 + 1617) +
        2 * (556 + 441 + 341 + 225) + (kCombs + kAllpasses) * kStereoSpread;

    reverbmodel();
    reverbmodel(const reverbmodel&) = delete;
    reverbmodel& operator=(const reverbmodel&) = delete;

    // Zeroes every line unless frozen (the comb filter stores stay).
    void mute();
    // Zeroes every line and comb filter store, frozen or not: the model holds silence.
    void clear();
    // Stereo frames: inputs and outputs advance by stride floats. mask bits 0 and 1 choose the
    // sides that run; a side whose bit is clear keeps its state and its output is not written.
    void processreplace(const float* inputL, const float* inputR, float* outputL, float* outputR, unsigned int frames,
                        int stride, unsigned short mask);
    // One-channel frames: the input feeds both sides as a centred stereo signal would, and the
    // output is the mean of the two sides' wet signals plus the dry input.
    void processmono(const float* input, float* output, unsigned int frames, int stride);

    // Parameters 0..1 as the unit shows them; stored scaled.
    void setroomsize(float value);
    float getroomsize() const { return (roomsize - kOffsetRoom) / kScaleRoom; }
    void setdamp(float value);
    float getdamp() const { return damp / kScaleDamp; }
    void setwet(float value);
    float getwet() const { return wet / kScaleWet; }
    void setdry(float value) { dry = value * kScaleDry; }
    float getdry() const { return dry / kScaleDry; }
    void setwidth(float value);
    float getwidth() const { return width; }
    void setmode(float value);
    float getmode() const { return mode >= kFreezeMode ? 1.0f : 0.0f; }

    float getwet1() const { return wet1; }
    float getwet2() const { return wet2; }
    float getgain() const { return gain; }
    const comb& getcomb(int side, int index) const { return side == 0 ? combL[index] : combR[index]; }

private:
    static constexpr float kFixedGain = 0.015f;
    static constexpr float kScaleWet = 3.0f;
    static constexpr float kScaleDry = 2.0f;
    static constexpr float kScaleDamp = 0.4f;
    static constexpr float kScaleRoom = 0.28f;
    static constexpr float kOffsetRoom = 0.7f;
    static constexpr float kFreezeMode = 0.5f;

    void update();
    // Zeroes every comb and allpass line.
    void muteLines();
    float runLeft(float in);
    float runRight(float in);

    float gain = 0.0f;
    float roomsize = 0.0f, roomsize1 = 0.0f;  // stored and in use
    float damp = 0.0f, damp1 = 0.0f;          // stored and in use
    float wet = 0.0f, wet1 = 0.0f, wet2 = 0.0f;
    float dry = 0.0f;
    float width = 0.0f;
    float mode = 0.0f;
    comb combL[kCombs];
    comb combR[kCombs];
    allpass allpassL[kAllpasses];
    allpass allpassR[kAllpasses];
    // Left comb 1, right comb 1, ..., left allpass 1, right allpass 1, ...
    float buffers[kBufferFloats];
};

} // namespace ZVON
