// A sample in the software mixer's memory. The data has four frames of room on each side; while
// the sample loops, the four frames after the loop end hold what the mixer's interpolation must
// find there (the loop's first frames, or the mirror image for back-and-forth loops), and the
// sample's own bytes wait in a save area until someone locks them.
#pragma once

#include "Sample.h"

#include <mutex>

struct ZVON_CODEC_WAVEFORMAT;

namespace ZVON {

class SampleSoftware : public Sample {
public:
    // An empty (zeroed) sample of the wave format's format, channels and length, in pool memory.
    // mode is the sound's mode (loop bits and 0x200 compressed). ZVON_ERR_MEMORY when the
    // length is unknown or too large, ZVON_ERR_FORMAT for an unknown format.
    static ZVON_RESULT create(SystemI* system, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& waveformat,
                              SampleSoftware** out);
    // The same for an existing sample without memory (a non-blocking open's placeholder).
    ZVON_RESULT allocate(SystemI* system, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& waveformat);
    // Describes the sound (format, channels, rate, length, loop, mode) without any memory for its
    // data: a sample only opened, whose data is never read into it. It holds no frames (a lock
    // fails, a voice refuses to play it).
    void describe(SystemI* system, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& waveformat);

    ZVON_RESULT lockInternal(unsigned int offset, unsigned int length, void** ptr1, void** ptr2,
                             unsigned int* len1, unsigned int* len2) override;
    ZVON_RESULT unlockInternal(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2) override;
    ZVON_RESULT setBufferData(void* data) override;
    // The same, holding `bytes` bytes of the caller's from `data` on (a sample made without
    // memory of its own, pointed at the caller's).
    ZVON_RESULT setBufferData(void* data, unsigned int bytes);
    ZVON_RESULT setMode(ZVON_MODE mode) override;
    ZVON_RESULT setLoopPoints(unsigned int start, ZVON_TIMEUNIT startUnit, unsigned int end,
                              ZVON_TIMEUNIT endUnit) override;

    // Changes the length of a sample that owns its data and does not loop yet, keeping the frames
    // that fit. Frames added are not cleared: the loader that grows a sample as it reads writes
    // them (untouched memory costs nothing until then), and cuts the sample to what it read.
    // ZVON_ERR_MEMORY (the sample is unchanged), ZVON_ERR_UNSUPPORTED for a compressed or
    // borrowed buffer.
    ZVON_RESULT resize(unsigned int frames);

    // Frame 0 of the data (what the mixer reads); the bytes of the data.
    unsigned char* getBuffer() const { return m_pBuffer; }
    unsigned int getByteLength() const { return m_nBytes; }

    // Rebuilds, or takes back, the frames after the loop end.
    void setLoopPointData();
    void restoreLoopPointData();

    // A stream's ring is written by the stream thread while the mixer plays it: from now on a
    // lock hands out a staging area, copied into the data under `writeLock` (the mixer's lock)
    // at unlock, so the mixer never reads frames half written, even when it laps a refill held
    // up by a slow source. ZVON_ERR_MEMORY.
    ZVON_RESULT stageWrites(std::recursive_mutex* writeLock);

protected:
    ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker) override;
    // The data, the loop's saved edge and the staging buffer.
    void releaseOwnParts() override;

private:
    static constexpr unsigned int kInlineSave = 64;  // bytes; four frames of up to 16 bytes

    unsigned char* m_pBuffer = nullptr;       // frame 0; borrowed from the caller after setBufferData
    void* m_pAllocation = nullptr;            // owned (pool memory): data plus reserve
    unsigned int m_nBytes = 0;                // bytes of the data
    unsigned int m_nEdgeBytes = 0;            // bytes of four frames (0: no loop-edge care)
    unsigned char* m_pSave = nullptr;         // the save area: m_anSaveInline or owned
    unsigned char m_anSaveInline[kInlineSave] = {};
    unsigned int m_nSavedAt = 0;              // byte offset whose own bytes are saved; 0 none
    // Staged writes (see stageWrites): the area, the mixer's lock, and where the locked bytes
    // go in the data (two parts when the lock wraps at the end).
    static constexpr unsigned int kStageBytes = kReadChunk;
    unsigned char* m_pStage = nullptr;        // owned (pool memory), kStageBytes; null: no staging
    std::recursive_mutex* m_pWriteLock = nullptr;  // borrowed
    unsigned char* m_apStagedTo[2] = {};
    unsigned int m_anStagedBytes[2] = {};
};

} // namespace ZVON
