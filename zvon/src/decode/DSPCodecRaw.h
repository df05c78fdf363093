// The raw decoding unit: headerless PCM of any of the plain sample formats (8, 16, 24 and 32-bit
// integers, 32-bit float), as the raw codec describes it, read in blocks of 256 frames straight
// from the sample's memory and converted to the units' 16-bit samples.
#pragma once

#include "decode/DSPCodec.h"

namespace ZVON {

class DSPCodecRaw : public DSPCodec {
public:
    static constexpr unsigned int kBlockFrames = 256;

protected:
    // A PCM sample of one or two channels.
    ZVON_RESULT check(const SampleSoftware* sample, unsigned int* blockFrames) const override;
    unsigned int pointAt(const SampleSoftware* sample) override;
    void decodeBlock(int64_t block, bool next) override;

private:
    const uint8_t* m_pData = nullptr;   // borrowed; the sample's bytes
    unsigned int m_nDataBytes = 0;
    int m_nFormat = 0;                  // ZVON_SOUND_FORMAT of the data
    unsigned int m_nFrameBytes = 0;     // bytes of one frame of the data
    float m_afScratch[kBlockFrames * kMaxChannels] = {};
};

} // namespace ZVON
