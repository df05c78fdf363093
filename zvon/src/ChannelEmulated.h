// The virtual voice: no sound is mixed, but the position advances with the clock so that a
// channel moved back onto a real voice resumes where it would have been.
#pragma once

#include "ChannelReal.h"
#include "DSPFilter.h"

namespace ZVON {

class ChannelEmulated : public ChannelReal {
public:
    static constexpr const char* kHeadName = "EmulatedChannel DSPHead Unit";

    ChannelEmulated() = default;
    ~ChannelEmulated() override;

    ZVON_RESULT init(int index, SystemI* system, Output* output, DSPI* target) override;
    ZVON_RESULT close() override;
    ZVON_RESULT alloc() override;
    using ChannelReal::alloc;
    // Advances the position by the channel's frequency over elapsedMs, following loops.
    ZVON_RESULT update(int elapsedMs) override;
    ZVON_RESULT stop() override;
    ZVON_RESULT setSpeakerLevels(int, const float*, int) override { return ZVON_OK; }
    ZVON_RESULT isVirtual(bool* isVirtual) override;
    ZVON_RESULT getDSPHead(DSPI** head) override;

private:
    void endAt(int64_t position);

    DSPFilter m_oHead;                  // units a caller adds below the channel stay on it
    DSPFilter* m_pHead = nullptr;       // &m_oHead once init made it, else null
};

} // namespace ZVON
