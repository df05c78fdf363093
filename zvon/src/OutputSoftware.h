// The output of software-mixed voices: the voices the mixer graph plays sounds through.
#pragma once

#include "ChannelRealManual3D.h"
#include "OutputVoicePool.h"

namespace ZVON {

// Its voices pan in 3D; reading sample data into the graph is the software voice's, which
// takes their place as the voice class here.
class OutputSoftware : public OutputVoicePool<ChannelRealManual3D> {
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
