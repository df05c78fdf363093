// The MPEG decoding unit: the sample holds the MPEG frames as they were in the file; the unit
// decodes one frame per block with its own decoder, frame by frame while playing goes straight
// on, and after a jump (a seek or a loop) from a few frames earlier, so the decoder's carried
// state (bit reservoir, overlap, synthesis history) is rebuilt before the wanted frame.
#pragma once

#include "codecs/CodecMPEG.h"
#include "codecs/MpegDecoder.h"
#include "decode/DSPCodec.h"

namespace ZVON {

class DSPCodecMPEG : public DSPCodec {
public:
    static constexpr int kPreRollFrames = 9;

    // The frames a unit plays of a sample `check` would take: what its frames decode to, as the
    // sample's codec reads them (without an encoder's delay and padding); 0 for any other sample.
    static uint64_t framesIn(const SampleSoftware* sample);

protected:
    // The sample must come from the MPEG codec's compressed open or be a sound bank's MPEG
    // subsound kept compressed; the frame table stays with the sample's codec (borrowed while
    // playing).
    ZVON_RESULT check(const SampleSoftware* sample, unsigned int* blockFrames) const override;
    unsigned int pointAt(const SampleSoftware* sample) override;
    void decodeBlock(int64_t block, bool next) override;
    uint64_t decodedAt(uint64_t position, uint64_t* run) const override;

private:
    struct FrameTable {
        const uint32_t* pOffsets = nullptr;  // borrowed; byte offset of each frame
        unsigned int nFrames = 0;
        unsigned int nFrameSamples = 0;      // frames of audio per MPEG frame
        const CodecMPEG::Fields* pFile = nullptr;  // borrowed; a file's codec (its delay and padding); null in a bank
        bool bBank = false;
    };
    // The sample's frame table; false when it has none this unit can use.
    static bool frameTable(const SampleSoftware* sample, FrameTable* table);

    // Decodes frame `index` into out (silence for a frame that is damaged or past the end).
    void decodeFrame(int64_t index, int16_t* out);

    MpegDecoder m_oDecoder;
    const uint8_t* m_pData = nullptr;        // borrowed; the sample's MPEG bytes
    unsigned int m_nDataBytes = 0;
    const uint32_t* m_pFrameOffsets = nullptr;  // borrowed; byte offset of each frame in m_pData
    unsigned int m_nFrames = 0;
    const CodecMPEG::Fields* m_pFile = nullptr;  // borrowed; the file's codec, null for a bank's frames
    bool m_bBank = false;                    // frames of a sound bank: no layer II rate checks
    uint8_t m_aFrame[MpegDecoder::kMaxFrameBytes + 8] = {};
    int16_t m_aDiscard[MpegDecoder::kMaxSamplesPerFrame * kMaxChannels] = {};
};

} // namespace ZVON
