// A decoding unit: a resampling unit whose ring is filled by decoding the next block of a sample
// that stays compressed in memory, so a voice plays it at any rate without the sample ever being
// decoded whole. The kinds (DSPCodecADPCM, DSPCodecMPEG, DSPCodecRaw) decode blocks into the
// unit's cache; this base follows seeks, loops, loop counts and the sound's end. Units live in a
// pool (DSPCodecPool) and are lent to voices.
#pragma once

#include "DSPResampler.h"

#include <cstdint>

namespace ZVON {

class DSPCodecPool;
class SampleSoftware;

class DSPCodec : public DSPResampler {
public:
    static constexpr int kMaxChannels = 2;
    // Frames of one block the unit can hold decoded without allocating (an MPEG frame is at most
    // 1,152; sox and most writers use ADPCM blocks of at most 2,041 frames).
    static constexpr unsigned int kCachedFrames = 8192;

    DSPCodec() = default;
    ~DSPCodec() override;

    // The description every decoding unit is allocated from: PCM16 ring of two channels,
    // blockFrames frames per block, category = the codec kind.
    static ZVON_DSP_DESCRIPTION_EX makeDescription(ZVON_DSP_CATEGORY category, unsigned int blockFrames);

    ZVON_RESULT alloc(const ZVON_DSP_DESCRIPTION_EX* description) override;
    ZVON_RESULT release(bool freeThis) override;
    using DSPResampler::release;

    // Points the unit at a compressed sample, or at a parent sample whose sentence names
    // compressed subsounds (played one entry after another), and puts the decode at frame 0.
    // Borrowed: the sample (and the parent's sentence and subsounds) must outlive the playing.
    // ZVON_ERR_FORMAT for data this kind cannot decode. Called on the application thread while
    // the unit is idle.
    ZVON_RESULT setSample(const SampleSoftware* sample);
    // Posts a seek (frames) for the mixer: the decode moves at the next block it reads.
    void postSeek(unsigned int frame);
    // The loop count changed on the voice's side (or a new play began): the mixer takes it.
    void postLoopCount(int count);

    void setPool(DSPCodecPool* pool, int index)
    {
        m_pPool = pool;
        m_nPoolIndex = index;
    }
    DSPCodecPool* getPool() const { return m_pPool; }
    int getPoolIndex() const { return m_nPoolIndex; }
    // Frame the decode continues from (mixer's view; approximate from other threads).
    uint64_t getDecodePosition() const { return m_nDecodePosition; }

protected:
    // Whether this kind decodes `sample`; the frames of its blocks when it does.
    virtual ZVON_RESULT check(const SampleSoftware* sample, unsigned int* blockFrames) const = 0;
    // Points the decoder at a sample `check` accepted and sets m_nBlockFrames; returns the frames
    // it can decode. Allocates nothing (the mixer switches sentence entries with it).
    virtual unsigned int pointAt(const SampleSoftware* sample) = 0;
    // Decodes block `block` (of m_nBlockFrames frames) into m_pCache; a damaged block is silence.
    // `next` is true when it follows the block decoded last (the kinds that carry state between
    // blocks use it).
    virtual void decodeBlock(int64_t block, bool next) = 0;
    // Makes the cache hold at least `frames` frames (the application's thread, unit idle).
    ZVON_RESULT reserveCache(unsigned int frames);
    // The decoded frame (counted from block 0's first) that frame `position` of the sample
    // decoded now is, and in `run` how many frames after it follow on in the decoded frames:
    // the same frame and no end here; a kind whose sound leaves decoded frames out (an encoder's
    // delay and padding) says so.
    virtual uint64_t decodedAt(uint64_t position, uint64_t* run) const
    {
        *run = ~uint64_t(0);
        return position;
    }

    unsigned int m_nBlockFrames = 0;    // frames per block of the sample decoded now
    unsigned int m_nLength = 0;         // frames of the sound (of the whole sentence)
    int m_nChannels = 1;
    int64_t m_nCachedBlock = -1;        // block held decoded in m_pCache
    int16_t* m_pCache = nullptr;        // owned; m_nCacheFrames x channels samples
    unsigned int m_nCacheFrames = 0;

private:
    static ZVON_RESULT readCallback(ZVON_DSP_STATE* state, float* in, float* out, unsigned int length,
                                    int inchannels, int outchannels);
    // Decodes frames into out (PCM16, the sample's channels), following the loop and the
    // sound's end; ZVON_ERR_FILE_END once the sound has ended (the rest is silence).
    ZVON_RESULT readInternal(int16_t* out, unsigned int frames);
    // Copies frames from position on (of the sentence, when there is one), decoding as it goes.
    void decode(int16_t* out, uint64_t position, unsigned int frames);
    // Copies frames of the sample decoded now from position on, decoding blocks as it goes.
    void decodeBlocks(int16_t* out, uint64_t position, unsigned int frames);
    // The sentence entry holding frame `position` becomes the one decoded (from its block 0).
    void enterEntry(uint64_t position);
    // The subsound of sentence entry `entry` when it is one this unit can play, else null.
    const SampleSoftware* entrySample(int entry) const;
    // The common end of setSample: the sound's shape, the decode at frame 0, requests cleared.
    // Under the mix lock.
    void resetDecode(unsigned int length, int channels);

    DSPCodecPool* m_pPool = nullptr;    // borrowed; the pool that owns the unit
    int m_nPoolIndex = -1;
    bool m_bHasSample = false;
    // A sentence: the parent whose entries play in turn (borrowed), the entry decoded now, the
    // frame it starts at within the sentence, its frames and the frames it can decode.
    const SampleSoftware* m_pSentence = nullptr;
    int m_nEntry = -1;
    uint64_t m_nEntryStart = 0;
    unsigned int m_nEntryLength = 0;
    unsigned int m_nEntryDecodable = 0;
    uint64_t m_nDecodePosition = 0;     // frame the next read continues from
    int m_nLoopsLeft = -1;              // -1 for ever
    // Requests from the voice, taken by the mixer when their serial moves (under the mix lock).
    int64_t m_nSeekRequest = -1;
    unsigned int m_nSeekSerial = 0;
    unsigned int m_nSeekSeen = 0;
    int m_nLoopRequest = -1;
    unsigned int m_nLoopSerial = 0;
    unsigned int m_nLoopSeen = 0;
};

} // namespace ZVON
