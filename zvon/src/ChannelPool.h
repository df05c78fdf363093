// A fixed set of voices an output hands out to logical channels.
#pragma once

#include "ZvonResult.h"

namespace ZVON {

class ChannelReal;
class DSPI;
class Output;
class SystemI;

class ChannelPool {
public:
    ChannelPool() = default;
    ~ChannelPool();
    ChannelPool(const ChannelPool&) = delete;
    ChannelPool& operator=(const ChannelPool&) = delete;

    // Room for count voices (none for 0). ZVON_ERR_INVALID_PARAM for a negative count or when
    // the array cannot be had.
    ZVON_RESULT init(SystemI* system, Output* output, int count);
    // Places a voice (borrowed; owned by the output that made it) and runs its init.
    ZVON_RESULT setChannel(int index, ChannelReal* voice, DSPI* target);
    ChannelReal* getChannel(int index) const;
    // Takes count voices into out: index -1 the first that are free, in array order; an index
    // names one voice, taken whatever it is doing. ZVON_ERR_VOICE_POOL_INDEX when not enough are
    // free (nothing stays taken) or when a fixed index is asked for several voices.
    ZVON_RESULT allocateChannel(ChannelReal** out, int index, int count, int* got);
    ZVON_RESULT getNumChannels(int* count) const;
    ZVON_RESULT getChannelsUsed(int* count) const;
    void addInUse(int delta) { m_nInUse += delta; }
    // Closes every voice and frees the array; the pool object itself stays with its owner.
    ZVON_RESULT release();

private:
    int m_nCount = 0;
    int m_nInUse = 0;
    SystemI* m_pSystem = nullptr;   // borrowed
    Output* m_pOutput = nullptr;    // borrowed
    ChannelReal** m_ppChannels = nullptr;  // owned array (pool memory) of borrowed voices
};

} // namespace ZVON
