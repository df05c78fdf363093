// A resampler whose source is the mix of its own inputs: a branch of the graph running at
// another rate than the output.
#pragma once

#include "DSPResampler.h"

namespace ZVON {

class DSPResamplerMultiInput : public DSPResampler {
public:
    // The record a multi-input resampler is created from (category 7).
    static const ZVON_DSP_DESCRIPTION_EX* getDescriptionEx();

    ZVON_RESULT alloc(const ZVON_DSP_DESCRIPTION_EX* description) override;
    ZVON_RESULT execute(float* in, float** out, unsigned int* length, int channels, int* outchannels,
                        ZVON_SPEAKERMODE speakermode, unsigned int tick) override;
    using DSPResampler::execute;
    // Queued like any input; the ring starts again empty.
    ZVON_RESULT addInput(DSPI* input, DSPConnectionI** connection) override;
    // The ring's frames hold at most this many channels (at most what it was made for): a
    // branch of a known width, such as a mono unit, keeps its width instead of being read as
    // the parent's. 0 lifts the limit.
    void limitChannels(int channels);

protected:
    ZVON_RESULT fillBlock(uint8_t* at, unsigned int tick) override;

private:
    int m_nRequestedChannels = 2;     // what the parent asked for this tick
    int m_nWidest = 2;                // channels the ring's frames may hold now
    int m_nCapacity = 2;              // channels the ring was sized for
    int m_nEntryScratch = 0;          // the graph's scratch index when this tick's execute began
    ZVON_SPEAKERMODE m_eSpeakerMode = ZVON_SPEAKERMODE_STEREO;
};

} // namespace ZVON
