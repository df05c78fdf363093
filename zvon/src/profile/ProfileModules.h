// The profile server's packet sources: CPU use, voice counts, decoding-unit use and the DSP
// graph, each publishing one packet per update.
#pragma once

#include "profile/Profile.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ZVON {

class DSPI;

// 24 bytes: DSP, stream and update CPU use, percent, as floats.
class ProfileCpu : public ProfileModule {
public:
    ZVON_RESULT update(SystemI* system, unsigned int elapsedMs) override;
    size_t getMemoryBytes() const override { return sizeof(*this); }
};

// 36 bytes: output voices in use and their pools' size, software voices in use and pool size,
// emulated voices in use, the system's logical channel count.
class ProfileChannel : public ProfileModule {
public:
    ZVON_RESULT update(SystemI* system, unsigned int elapsedMs) override;
    size_t getMemoryBytes() const override { return sizeof(*this); }
};

// 44 bytes: MPEG units in use and pool size, ADPCM units in use and pool size, four zero words.
class ProfileCodec : public ProfileModule {
public:
    ZVON_RESULT update(SystemI* system, unsigned int elapsedMs) override;
    size_t getMemoryBytes() const override { return sizeof(*this); }
};

// Version 1, 16 + 49 x units bytes: the DSP use fraction, then one entry per unit met walking
// the graph from the head unit, inputs in order. A unit met twice is listed again but its
// inputs only once.
class ProfileDsp : public ProfileModule {
public:
    static constexpr unsigned int kEntryBytes = 49;
    static constexpr size_t kFirstStack = 32;     // units the walk holds before it grows
    static constexpr size_t kFirstEntries = 300;  // entries the packet holds before it grows

    // Reserves the work stack and the packet, so that a graph of up to kFirstEntries units
    // allocates nothing in its walk.
    ZVON_RESULT init() override;
    ZVON_RESULT update(SystemI* system, unsigned int elapsedMs) override;
    size_t getMemoryBytes() const override;

private:
    // A 32-bit identifier unique within the engine for as long as the unit keeps showing up.
    uint32_t identify(DSPI* unit);

    std::vector<DSPI*> m_aStack;
    std::vector<uint8_t> m_aPacket;
    std::unordered_set<DSPI*> m_oListed;
    std::unordered_map<DSPI*, uint32_t> m_oIds;
    std::unordered_map<DSPI*, uint32_t> m_oIdsSeen;
    uint32_t m_nNextId = 1;
};

} // namespace ZVON
