// The leaf unit that plays a sample held in memory at any frequency, forwards or backwards,
// with normal and back-and-forth loops, clock-based start, end and pause, and sentences.
#pragma once

#include "DSPI.h"
#include "DSPPlayState.h"
#include "DSPResamplerKernels.h"

#include <cstdint>

namespace ZVON {

// PCM data a wavetable reads. The linear kernel reads one frame past the current one, so the
// data must stay readable one frame beyond its length and beyond the loop end, and the frames
// after the loop end must continue the loop (the sample code keeps four such frames).
struct DSPWaveData {
    ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_PCM16;
    int channels = 1;
    unsigned int length = 0;     // frames
    const void* data = nullptr;  // borrowed; null plays silence and finishes at once
    // A sentence plays entries of subsounds one after another (length is then their sum).
    const DSPWaveData* const* subsounds = nullptr; // borrowed; numSubsounds entries
    int numSubsounds = 0;
    const int* sentence = nullptr;                 // borrowed; indices into subsounds
    int sentenceLength = 0;
};

class DSPWaveTable : public DSPI {
public:
    DSPWaveTable();

    // The record a wavetable unit is created from (category 6).
    static const ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT alloc(const ZVON_DSP_DESCRIPTION_EX* description) override;
    ZVON_RESULT execute(float* in, float** out, unsigned int* length, int channels, int* outchannels,
                        ZVON_SPEAKERMODE speakermode, unsigned int tick) override;
    using DSPI::execute;

    // The sound to play (borrowed) and, optionally, a play state the voice owns (null: the
    // unit's own).
    void setSound(const DSPWaveData* sound) { m_pSound = sound; }
    const DSPWaveData* getSound() const { return m_pSound; }
    void setPlayState(DSPPlayState* state) { m_pPlayState = state ? state : &m_oOwnPlayState; }
    DSPPlayState& getPlayState() { return *m_pPlayState; }

    // Hz; negative plays backwards. Speed = frequency / output rate in 32.32 fixed point.
    ZVON_RESULT setFrequency(float frequency);
    float getFrequency() const { return m_fFrequency; }
    bool isBackwards() const { return m_nDirection != 0; }
    // A new sound starts forwards, whichever way a back-and-forth loop left the last one going
    // (a negative frequency set afterwards still turns it).
    void startForwards() { m_nDirection = 0; }
    // Frame to start from at the next block (clamped to the length).
    ZVON_RESULT setPositionInternal(unsigned int frame);
    ZVON_FIXED64 getPosition() const { return m_nPosition; }
    // Frame a position set since the last block moves to, or -1.
    int32_t getPendingPosition() const { return m_nPendingPosition; }

    // The sound it reads, where and how fast, its loop and its clocks (those of the graph taken
    // as now).
    bool addState(StateSink& sink) const override;

    ZVON_RESULT getFinished(bool* finished) const;
    ZVON_RESULT setFinished(bool finished, bool immediately);

private:
    static ZVON_RESULT setPositionCallback(ZVON_DSP_STATE* state, unsigned int position);
    static ZVON_RESULT resetCallback(ZVON_DSP_STATE* state);

    ZVON_FIXED64 m_nPosition = 0;    // absolute, in frames of the whole sound
    int32_t m_nPendingPosition = -1; // frame taken over at the next execute; -1 none
    ZVON_FIXED64 m_nSpeed = 0;       // magnitude; the direction is separate
    int m_nDirection = 0;            // 0 forwards, 1 backwards
    float m_fFrequency = 0.0f;       // Hz, as last set
    const DSPWaveData* m_pSound = nullptr; // borrowed
    DSPPlayState* m_pPlayState;      // borrowed, or &m_oOwnPlayState
    DSPPlayState m_oOwnPlayState;
};

} // namespace ZVON
