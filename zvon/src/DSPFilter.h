// The generic mixing unit: pulls and mixes its inputs, runs its read callback, keeps a history.
#pragma once

#include "DSPI.h"

namespace ZVON {

class DSPFilter : public DSPI {
public:
    DSPFilter() = default;
    ~DSPFilter() override;

    ZVON_RESULT execute(float* in, float** out, unsigned int* length, int channels, int* outchannels,
                        ZVON_SPEAKERMODE speakermode, unsigned int tick) override;
    using DSPI::execute;
    ZVON_RESULT release(bool freeThis) override;
    using DSPI::release;
    ZVON_RESULT stopBuffering() override;

    // Keeps the last length frames of output in a ring for spectrum and wave-data queries.
    ZVON_RESULT startBuffering(unsigned int length);
    ZVON_RESULT getHistoryBuffer(float** buffer, unsigned int* position, unsigned int* length) const;
    // The base unit's count and the history buffer.
    ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker) override;
    int getHistoryChannels() const { return m_nHistoryChannels; }
    // A unit running a caller's read callback: its output is data entering the mix, whose NaN and
    // infinite samples become silence.
    void setCallerRead(bool caller) { m_bCallerRead = caller; }

protected:
    // True when input can join a run of batched reads this tick (see DSPI::batchRead).
    bool batchable(const DSPI* input, unsigned int tick) const;
    // Where the input at node starts a run of batched units: pulls each with its read left
    // undone, runs the reads together and mixes each through mix(connection, index, contributes,
    // out, channels, zeros) in list order, index counting on (zeros: out is a block of zeros).
    // Returns the node after the run, or null (nothing done) where no run of two or more starts.
    // error takes a failed pull's result.
    template <class Mix>
    LinkedListNode* executeBatch(LinkedListNode* node, int& index, unsigned int frames, int channels,
                                 ZVON_SPEAKERMODE speakermode, unsigned int tick, unsigned int& start,
                                 unsigned int& accumulated, ZVON_RESULT& error, Mix& mix);

    float* m_pHistory = nullptr;          // owned (pool memory); length x channels floats
    unsigned int m_nHistoryPosition = 0;  // frames
    unsigned int m_nHistoryLength = 0;    // frames
    int m_nHistoryChannels = 0;           // floats per history frame
    int m_nBufferChannels = 0;            // channels of the data in the output buffer
    bool m_bDeferRead = false;            // set by the parent for one execute in a batched run
    int m_nDeferredChannels = 0;          // the channels of the read left undone; 0 none
    bool m_bDeferredSilence = false;      // and no input gave anything: its block holds nothing
    bool m_bCallerRead = false;           // the read callback is a caller's (setCallerRead)
};

} // namespace ZVON
