// The MPEG decoding unit: the sample holds the MPEG frames as they were in the file; the unit
// decodes one frame per block with its own decoder, frame by frame while playing goes straight
// on, and after a jump (a seek or a loop) from a few frames earlier, so the decoder's carried
// state (bit reservoir, overlap, synthesis history) is rebuilt before the wanted frame.
#pragma once

#include "codecs/MpegDecoder.h"
#include "decode/DSPCodec.h"

namespace ZVON {

class DSPCodecMPEG : public DSPCodec {
public:
    static constexpr int kPreRollFrames = 9;

protected:
    // The sample must come from the MPEG codec's compressed open or be a sound bank's MPEG
    // subsound kept compressed; the frame table stays with the sample's codec (borrowed while
    // playing).
    ZVON_RESULT check(const SampleSoftware* sample, unsigned int* blockFrames) const override;
    unsigned int pointAt(const SampleSoftware* sample) override;
    void decodeBlock(int64_t block, bool next) override;

private:
    struct FrameTable {
        const uint32_t* pOffsets = nullptr;  // borrowed; byte offset of each frame
        unsigned int nFrames = 0;
        unsigned int nFrameSamples = 0;      // frames of audio per MPEG frame
        unsigned int nLeadIn = 0;            // decoded frames before the audio (encoder's delay)
        uint64_t nAudioEnd = ~uint64_t(0);   // decoded frame where the audio ends (encoder's padding)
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
    bool m_bBank = false;                    // frames of a sound bank: no layer II rate checks
    uint8_t m_aFrame[MpegDecoder::kMaxFrameBytes + 8] = {};
    int16_t m_aDiscard[MpegDecoder::kMaxSamplesPerFrame * kMaxChannels] = {};
};

} // namespace ZVON
