// Software sample memory: allocation with the loop-edge reserve, ring-style locking, and the
// frames kept after the loop end for the mixer's interpolation.
#include "SampleSoftware.h"

#include "Codec.h"
#include "MemPool.h"
#include "MemoryTracker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ZVON {

namespace {

bool isPlainFormat(ZVON_SOUND_FORMAT format)
{
    return format >= ZVON_SOUND_FORMAT_PCM8 && format <= ZVON_SOUND_FORMAT_PCMFLOAT;
}

} // namespace

ZVON_RESULT SampleSoftware::create(SystemI* system, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& wf,
                                   SampleSoftware** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    SampleSoftware* sample = ZVON_Object_Alloc(SampleSoftware);
    if (!sample) {
        return ZVON_ERR_MEMORY;
    }
    ZVON_RESULT result = sample->allocate(system, mode, wf);
    if (result != ZVON_OK) {
        sample->release(true);
        return result;
    }
    *out = sample;
    return ZVON_OK;
}

void SampleSoftware::describe(SystemI* system, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& wf)
{
    m_pSystem = system;
    setFromWaveFormat(wf);
    m_nLoopStart = 0;
    m_nLoopLength = wf.lengthpcm;
    ZVON_MODE loop = mode & ZVON_MODE_LOOP_MASK;
    m_nMode = (mode & ~ZVON_MODE_LOOP_MASK) | (loop ? loop : ZVON_MODE_LOOP_OFF);
}

ZVON_RESULT SampleSoftware::allocate(SystemI* system, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& wf)
{
    if (m_pAllocation) {
        return ZVON_ERR_INTERNAL;
    }
    if (wf.lengthpcm == kUnknownLength || wf.channels < 0 || (wf.channels == 0 && wf.lengthpcm != 0)) {
        return ZVON_ERR_MEMORY;
    }
    // No channels and no length: a sound without audio (a playlist), which holds only tags.
    bool compressed = (mode & ZVON_MODE_CREATE_COMPRESSED) != 0;
    unsigned int bytes = 0;
    unsigned int edge = 0;
    if (compressed) {
        bytes = wf.lengthbytes;
    } else {
        ZVON_RESULT result = getBytesFromSamples(wf.lengthpcm, &bytes, wf.channels, wf.format);
        if (result != ZVON_OK) {
            return result;
        }
        // Four frames of room are reserved for plain formats alone. Compressed data and other
        // formats keep edge at 0, which switches off the loop-edge work in setLoopPointData and
        // restoreLoopPointData. Stereo 16-bit gives 4 * 2 * 2 = 16 bytes.
        if (isPlainFormat(wf.format)) {
            getBytesFromSamples(4, &edge, wf.channels, wf.format);
        }
    }
    // One edge before the data, one after it, and 16 bytes of slack for moving frame 0 up to its
    // boundary: 1000 bytes with an edge of 16 take 1048. The sum is 64-bit so that a length near
    // the 32-bit limit cannot wrap to a small one.
    uint64_t total = uint64_t(bytes) + 2ull * edge + 16;
    if (total > 0x7FFFFFFFull) {
        return ZVON_ERR_MEMORY;
    }
    m_pAllocation = ZVON_Memory_Calloc(int(total));
    if (!m_pAllocation) {
        return ZVON_ERR_MEMORY;
    }
    // Frame 0 sits after the front reserve, on a 16-byte boundary.
    uintptr_t base = reinterpret_cast<uintptr_t>(m_pAllocation) + edge;
    // Rounding up moves frame 0 by at most 15 bytes, which the slack covers. A block at 0x1008
    // with an edge of 16 gives 0x1018, rounded to 0x1020.
    base = (base + 15) & ~uintptr_t(15);
    m_pBuffer = reinterpret_cast<unsigned char*>(base);
    m_nBytes = bytes;
    m_nEdgeBytes = edge;
    if (edge > kInlineSave) {
        m_pSave = static_cast<unsigned char*>(ZVON_Memory_Calloc(int(edge)));
        if (!m_pSave) {
            return ZVON_ERR_MEMORY;
        }
    } else if (edge) {
        m_pSave = m_anSaveInline;
    }
    describe(system, mode, wf);
    return ZVON_OK;
}

ZVON_RESULT SampleSoftware::resize(unsigned int frames)
{
    unsigned char* const allocated = static_cast<unsigned char*>(m_pAllocation);
    // Frame 0 lies at most m_nEdgeBytes + 15 bytes into a block made by allocate, so a pointer
    // outside that span was set through setBufferData. Staged samples are refused too, since
    // m_apStagedTo may point into the block that is about to move.
    const bool own = allocated && m_pBuffer >= allocated && size_t(m_pBuffer - allocated) <= m_nEdgeBytes + 15u;
    if (!own || m_pStage || (m_nMode & ZVON_MODE_CREATE_COMPRESSED) || !isPlainFormat(m_eFormat)) {
        return ZVON_ERR_UNSUPPORTED;
    }
    // The frames after the loop end may still be the interpolation copies; the sample's own bytes
    // must be back in place before the data is moved or cut.
    if (m_nSavedAt) {
        restoreLoopPointData();
    }
    unsigned int bytes = 0;
    ZVON_RESULT result = getBytesFromSamples(frames, &bytes, m_nChannels, m_eFormat);
    if (result != ZVON_OK) {
        return result;
    }
    const uint64_t total = uint64_t(bytes) + 2ull * m_nEdgeBytes + 16;
    if (total > 0x7FFFFFFFull) {
        return ZVON_ERR_MEMORY;
    }
    // Grown in place where the allocator can (a large block is remapped, not copied), so that a
    // sample growing to its data never holds its frames twice; the frames move only when the
    // new block's alignment puts frame 0 elsewhere.
    const size_t oldStart = size_t(m_pBuffer - allocated);
    auto* allocation = static_cast<unsigned char*>(ZVON_Memory_ReAlloc(m_pAllocation, int(total)));
    if (!allocation) {
        return ZVON_ERR_MEMORY;
    }
    uintptr_t base = reinterpret_cast<uintptr_t>(allocation) + m_nEdgeBytes;
    base = (base + 15) & ~uintptr_t(15);
    unsigned char* buffer = reinterpret_cast<unsigned char*>(base);
    if (buffer != allocation + oldStart) {
        // The old frames keep their old distance from the start of the block. Source and target
        // can overlap, hence memmove, and the smaller byte count stops a shrinking resize from
        // copying past the new data.
        std::memmove(buffer, allocation + oldStart, std::min(bytes, m_nBytes));
    }
    // The room after the data (the loop edge) starts silent, as after a fresh allocation.
    std::memset(buffer + bytes, 0, size_t(allocation + total - (buffer + bytes)));
    // Judged against the old length, before it is overwritten: a loop over the whole sample goes
    // on covering it, while a partial one is kept or cut. A loop of 400 frames from frame 100,
    // resized to 300, keeps 200; resized to 80, it drops to 0.
    const bool wholeLoop = m_nLoopStart == 0 && m_nLoopLength >= m_nLength;
    m_pAllocation = allocation;
    m_pBuffer = buffer;
    m_nBytes = bytes;
    m_nLength = frames;
    if (wholeLoop) {
        m_nLoopLength = frames;
    } else if (m_nLoopStart + m_nLoopLength > frames) {
        m_nLoopLength = frames > m_nLoopStart ? frames - m_nLoopStart : 0;
    }
    return ZVON_OK;
}

ZVON_RESULT SampleSoftware::lockInternal(unsigned int offset, unsigned int length, void** ptr1, void** ptr2,
                                         unsigned int* len1, unsigned int* len2)
{
    if (m_nSavedAt && offset >= m_nSavedAt && offset - m_nSavedAt < m_nEdgeBytes) {
        restoreLoopPointData();
    }
    // A length up to the whole buffer is accepted from any valid offset and wraps to the front.
    // With 1000 bytes, offset 900 and length 300 give 100 bytes at the end and 200 from the start.
    // An empty sample fails here for every offset.
    if (offset >= m_nBytes || length > m_nBytes) {
        *ptr1 = nullptr;
        *len1 = 0;
        if (ptr2) {
            *ptr2 = nullptr;
        }
        if (len2) {
            *len2 = 0;
        }
        return ZVON_ERR_INVALID_PARAM;
    }
    *ptr1 = m_pBuffer + offset;
    void* second = nullptr;
    unsigned int secondLength = 0;
    if (length > m_nBytes - offset) {
        *len1 = m_nBytes - offset;
        second = m_pBuffer;
        secondLength = length - *len1;
    } else {
        *len1 = length;
    }
    // A caller that passes no ptr2 or len2, or asks for more than kStageBytes, gets pointers into
    // the data itself. Otherwise the two parts lie back to back in the staging area, which is not
    // filled with the current data. The targets of one lock are remembered at a time.
    if (m_pStage && length <= kStageBytes && ptr2 && len2) {
        // Written into the staging area; unlock puts the bytes in place under the mixer's lock.
        m_apStagedTo[0] = static_cast<unsigned char*>(*ptr1);
        m_anStagedBytes[0] = *len1;
        m_apStagedTo[1] = static_cast<unsigned char*>(second);
        m_anStagedBytes[1] = secondLength;
        *ptr1 = m_pStage;
        second = secondLength ? m_pStage + *len1 : nullptr;
    }
    if (ptr2) {
        *ptr2 = second;
    }
    if (len2) {
        *len2 = secondLength;
    }
    return ZVON_OK;
}

ZVON_RESULT SampleSoftware::unlockInternal(void* ptr1, void*, unsigned int, unsigned int)
{
    // The first pointer alone tells a staged lock from a direct one; the lengths recorded at lock
    // time are used, not those passed in.
    if (m_pStage && ptr1 == m_pStage) {
        std::lock_guard<std::recursive_mutex> mix(*m_pWriteLock);
        std::memcpy(m_apStagedTo[0], m_pStage, m_anStagedBytes[0]);
        if (m_apStagedTo[1]) {
            std::memcpy(m_apStagedTo[1], m_pStage + m_anStagedBytes[0], m_anStagedBytes[1]);
        }
        m_apStagedTo[0] = m_apStagedTo[1] = nullptr;
        // Still under the mixer's lock, so the rebuilt loop edge becomes visible together with the
        // new data.
        setLoopPointData();
        return ZVON_OK;
    }
    setLoopPointData();
    return ZVON_OK;
}

ZVON_RESULT SampleSoftware::stageWrites(std::recursive_mutex* writeLock)
{
    if (!writeLock) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!m_pStage) {
        m_pStage = static_cast<unsigned char*>(ZVON_Memory_Calloc(int(kStageBytes)));
        if (!m_pStage) {
            return ZVON_ERR_MEMORY;
        }
    }
    m_pWriteLock = writeLock;
    return ZVON_OK;
}

ZVON_RESULT SampleSoftware::setBufferData(void* data)
{
    // A block from allocate stays in m_pAllocation and is still freed by releaseOwnParts; the
    // borrowed pointer is not.
    m_pBuffer = static_cast<unsigned char*>(data);
    // The caller's memory has no room after the data: leave its bytes alone.
    m_nEdgeBytes = 0;
    m_nSavedAt = 0;
    return ZVON_OK;
}

ZVON_RESULT SampleSoftware::setBufferData(void* data, unsigned int bytes)
{
    m_nBytes = bytes;
    return setBufferData(data);
}

ZVON_RESULT SampleSoftware::setMode(ZVON_MODE mode)
{
    // The edge is refreshed whatever the base call returned. When looping has been switched off,
    // setLoopPointData puts the saved bytes back and writes nothing new.
    ZVON_RESULT result = Sample::setMode(mode);
    setLoopPointData();
    return result;
}

ZVON_RESULT SampleSoftware::setLoopPoints(unsigned int start, ZVON_TIMEUNIT startUnit, unsigned int end,
                                          ZVON_TIMEUNIT endUnit)
{
    ZVON_RESULT result = Sample::setLoopPoints(start, startUnit, end, endUnit);
    if (result == ZVON_OK) {
        setLoopPointData();
    }
    return result;
}

void SampleSoftware::restoreLoopPointData()
{
    if (!m_pSave || !m_nEdgeBytes || !isPlainFormat(m_eFormat)) {
        return;
    }
    if (m_nSavedAt) {
        std::memcpy(m_pBuffer + m_nSavedAt, m_pSave, m_nEdgeBytes);
        m_nSavedAt = 0;
    }
}

void SampleSoftware::setLoopPointData()
{
    if (!m_pSave || !m_nEdgeBytes || !isPlainFormat(m_eFormat) || m_nChannels <= 0) {
        return;
    }
    unsigned int endBytes = 0;
    unsigned int startBytes = 0;
    if (getBytesFromSamples(m_nLoopStart + m_nLoopLength, &endBytes, m_nChannels, m_eFormat) != ZVON_OK ||
        getBytesFromSamples(m_nLoopStart, &startBytes, m_nChannels, m_eFormat) != ZVON_OK ||
        endBytes > m_nBytes || endBytes == 0) {
        return;
    }
    // Must come before the new save, or the copies made for the previous loop end could be saved
    // as the sample's own bytes.
    restoreLoopPointData();
    if (m_nMode & ZVON_MODE_LOOP_BIDI) {
        std::memcpy(m_pSave, m_pBuffer + endBytes, m_nEdgeBytes);
        m_nSavedAt = endBytes;
        int bits = 0;
        getBitsFromFormat(m_eFormat, &bits);
        int size = bits / 8;
        int k = m_nChannels;
        int elements = 4 * k;
        unsigned char* e = m_pBuffer + endBytes;
        // The element K + i places before the end, for the i-th element after it. The front
        // reserve keeps even a one-frame loop inside the allocation.
        for (int i = 0; i < elements; ++i) {
            // For a mono loop ending at frame 100, frames 100 to 103 take frames 99, 98, 97 and
            // 96.
            std::memcpy(e + i * size, e - (k + i) * size, size_t(size));
        }
    } else if (m_nMode & ZVON_MODE_LOOP_NORMAL) {
        std::memcpy(m_pSave, m_pBuffer + endBytes, m_nEdgeBytes);
        m_nSavedAt = endBytes;
        // A loop shorter than four frames makes source and target overlap, hence memmove.
        std::memmove(m_pBuffer + endBytes, m_pBuffer + startBytes, m_nEdgeBytes);
    }
}

void SampleSoftware::releaseOwnParts()
{
    ZVON_Memory_FreeAndClear(m_pAllocation);
    // The save area may be the array inside the object, which must not reach the pool's free.
    // m_pBuffer is merely cleared, as it points into m_pAllocation or at the caller's memory.
    if (m_pSave && m_pSave != m_anSaveInline) {
        ZVON_Memory_Free(m_pSave);
    }
    m_pSave = nullptr;
    m_pBuffer = nullptr;
    ZVON_Memory_FreeAndClear(m_pStage);
}

ZVON_RESULT SampleSoftware::getMemoryUsedImpl(MemoryTracker* tracker)
{
    // The same sum that allocate requested: data, two edges and 16 bytes. The inline save area is
    // already part of the object's size, so a save area is added just when it is a block of its
    // own.
    if (m_pAllocation && !(m_nMode & ZVON_MODE_OPEN_MEMORY_POINT)) {
        trackerAdd(tracker, MemoryTracker::kSounds, m_nBytes + 2 * m_nEdgeBytes + 16);
    }
    if (m_pSave && m_pSave != m_anSaveInline) {
        trackerAdd(tracker, MemoryTracker::kSounds, m_nEdgeBytes);
    }
    if (m_pStage) {
        trackerAdd(tracker, MemoryTracker::kSounds, kStageBytes);
    }
    trackerAdd(tracker, MemoryTracker::kSounds, sizeof(SampleSoftware) - sizeof(SoundI));
    return Sample::getMemoryUsedImpl(tracker);
}

} // namespace ZVON
