// A system's decoding units of one kind, made once and lent to voices that play compressed
// samples: starting such a sample takes a unit and allocates nothing.
#pragma once

#include "ZvonTypes.h"
#include "DSPDescription.h"

#include <mutex>

namespace ZVON {

class DSPCodec;
class SampleSoftware;
class SystemI;

class DSPCodecPool {
public:
    static constexpr int kMaxUnits = 255;

    DSPCodecPool() = default;
    ~DSPCodecPool() { close(); }
    DSPCodecPool(const DSPCodecPool&) = delete;
    DSPCodecPool& operator=(const DSPCodecPool&) = delete;

    // Makes count units of the kind (MPEG, IMA ADPCM or raw PCM; raw units decode blocks of
    // 256 frames whatever blockFrames says). ZVON_ERR_NEEDS_SOFTWARE without a software mixer,
    // ZVON_ERR_INVALID_PARAM for more than 255 units, ZVON_ERR_FORMAT for a kind without a
    // decoder; a pool that already has units: ZVON_OK for the same count, ZVON_ERR_INTERNAL
    // for another (the pool stays as it is).
    ZVON_RESULT init(SystemI* system, ZVON_DSP_CATEGORY category, unsigned int blockFrames, int count);
    // ZVON_OK when a unit is free (and finished), ZVON_ERR_VOICE_POOL_INDEX otherwise.
    ZVON_RESULT areAnyFree() const;
    // Lends the first free unit; ZVON_ERR_VOICE_POOL_INDEX when none is.
    ZVON_RESULT alloc(DSPCodec** out);
    // Takes a lent unit back (the voice has stopped it).
    void free(DSPCodec* unit);
    ZVON_RESULT close();

    // The frames a unit of the kind for the sample's format plays of a sample kept compressed:
    // what its blocks or frames decode to (0 for data no kind decodes).
    static uint64_t framesIn(const SampleSoftware* sample);

    int getCount() const { return m_nCount; }
    int getInUse() const;

private:
    SystemI* m_pSystem = nullptr;       // borrowed
    DSPCodec** m_apUnits = nullptr;     // owned array of owned units
    bool* m_abInUse = nullptr;          // owned; one per unit
    int m_nCount = 0;
    mutable std::mutex m_oLock;         // lending and giving back
};

} // namespace ZVON
