// The unit that pulls blocks from its description's read callback into a ring buffer and plays
// them at any rate: streams use it directly, the decoding units derive from it.
#pragma once

#include "DSPFilter.h"
#include "DSPResamplerKernels.h"
#include "DSPWaveTable.h"

#include <cstddef>
#include <cstdint>

namespace ZVON {

class DSPResampler : public DSPFilter {
public:
    static constexpr unsigned int kHistoryFrames = 4; // kept before the ring; twice this is copied past its end

    DSPResampler();
    ~DSPResampler() override;

    ZVON_RESULT alloc(const ZVON_DSP_DESCRIPTION_EX* description) override;
    ZVON_RESULT execute(float* in, float** out, unsigned int* length, int channels, int* outchannels,
                        ZVON_SPEAKERMODE speakermode, unsigned int tick) override;
    using DSPFilter::execute;
    // Empties the ring and starts the source again from frame position.
    ZVON_RESULT setPosition(unsigned int position, bool recurse) override;
    ZVON_RESULT release(bool freeThis) override;
    using DSPFilter::release;
    // A resampler reads its own source and takes no inputs.
    ZVON_RESULT addInput(DSPI* input, DSPConnectionI** connection) override;

    // Hz; negative counts the source position backwards.
    ZVON_RESULT setFrequency(float frequency);
    ZVON_RESULT getFinished(bool* finished) const;
    ZVON_RESULT setFinished(bool finished, bool immediately);

    void setPlayState(DSPPlayState* state) { m_pPlayState = state ? state : &m_oOwnPlayState; }
    DSPPlayState& getPlayState() { return *m_pPlayState; }
    // Frames of the source; -1 while unknown (an endless stream).
    void setSourceLength(int64_t frames) { m_nSourceLength = frames; }
    ZVON_FIXED64 getSourcePosition() const { return m_nSourcePosition; }
    unsigned int getBlockLength() const { return m_nBlockLength; }
    unsigned int getRingLength() const { return m_nRingLength; }

protected:
    // Refills the ring's blocks that are due; a non-zero result of the fill marks the end.
    void fillRing(unsigned int tick);
    // Fills block frames at the write position; the multi-input unit mixes its inputs there.
    virtual ZVON_RESULT fillBlock(uint8_t* at, unsigned int tick);
    // Plays frames from the ring into dest from offset to endFrame; true when the end came.
    bool playRing(float* dest, unsigned int offset, unsigned int endFrame, unsigned int tick);
    void trackSourcePosition(unsigned int frames);
    ZVON_RESULT resetRing();
    size_t frameBytes() const { return size_t(m_nRingChannels) * size_t(m_nSampleBytes); }
    uint8_t* ringFrame(int64_t frame) const { return m_pRingStart + frame * int64_t(frameBytes()); }

    ZVON_FIXED64 m_nSourcePosition = 0; // frames of the source, for position reports
    ZVON_FIXED64 m_nSpeed = 0;          // magnitude
    float m_fFrequency = 0.0f;          // Hz
    int m_nOutputRate = 0;              // Hz
    ZVON_FIXED64 m_nReadPosition = 0;   // frames of the ring
    void* m_pRingRaw = nullptr;         // owned (pool memory)
    uint8_t* m_pRingStart = nullptr;    // 16-byte aligned, kHistoryFrames frames after m_pRingRaw's start
    unsigned int m_nBlockLength = 0;    // frames per ring block
    unsigned int m_nRingLength = 0;     // frames, two blocks
    unsigned int m_nWritePosition = 0;  // frames
    int64_t m_nEndPosition = -1;        // ring frame where the source ended; -1 not yet
    int m_nBlocksToFill = 2;
    int m_nDirection = 0;               // 0 forwards, 1 backwards
    int64_t m_nSourceLength = -1;       // frames; -1 unknown
    int m_nRingChannels = 1;            // channels of the ring's frames
    int m_nSampleBytes = 4;             // bytes per sample of the ring's format
    ZVON_SOUND_FORMAT m_eRingFormat = ZVON_SOUND_FORMAT_PCMFLOAT;
    DSPPlayState* m_pPlayState;         // borrowed, or &m_oOwnPlayState
    DSPPlayState m_oOwnPlayState;
};

} // namespace ZVON
