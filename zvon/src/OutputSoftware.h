// The output of software-mixed voices: the voices the mixer graph plays sounds through.
#pragma once

#include "ChannelSoftware.h"
#include "OutputVoicePool.h"

namespace ZVON {

// Its voices are software voices: each wires a wavetable unit below its channel group's unit
// and pans in 3D.
class OutputSoftware : public OutputVoicePool<ChannelSoftware> {
public:
    static constexpr int kMaxSampleChannels = 16;

    static ZVON_OUTPUT_DESCRIPTION_EX* getDescriptionEx();

    OutputSoftware();

    // count voices mixing into the system's channel-group target unit.
    ZVON_RESULT init(int count);

private:
    static int getSampleMaxChannels(ZVON_OUTPUT_STATE* state, ZVON_MODE mode, ZVON_SOUND_FORMAT format);
};

} // namespace ZVON
