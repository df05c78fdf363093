// The IMA ADPCM decoding unit: blocks of the sample's own block size, each decoded on its own
// straight from the compressed bytes in memory.
#pragma once

#include "decode/DSPCodec.h"

namespace ZVON {

class DSPCodecADPCM : public DSPCodec {
public:
    // The frames a unit plays of a sample `check` would take: its whole blocks' (0 for any
    // other sample).
    static uint64_t framesIn(const SampleSoftware* sample);

protected:
    ZVON_RESULT check(const SampleSoftware* sample, unsigned int* blockFrames) const override;
    unsigned int pointAt(const SampleSoftware* sample) override;
    void decodeBlock(int64_t block, bool next) override;

private:
    const uint8_t* m_pData = nullptr;   // borrowed; the sample's compressed bytes
    unsigned int m_nBlockBytes = 0;     // bytes per ADPCM block
};

} // namespace ZVON
