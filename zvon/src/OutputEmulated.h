// The output of virtual voices: channels that are not heard keep their place in time here.
#pragma once

#include "ChannelEmulated.h"
#include "OutputVoicePool.h"

namespace ZVON {

class OutputEmulated : public OutputVoicePool<ChannelEmulated> {
public:
    OutputEmulated() = default;

    ZVON_RESULT init(int count) { return initVoices(count, nullptr); }
    // Virtual voices advance with their channels' updates, not here.
    ZVON_RESULT update() { return ZVON_OK; }
};

} // namespace ZVON
