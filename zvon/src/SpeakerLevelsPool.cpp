// Speaker level arrays handed to channels for their level matrices.
#include "SpeakerLevelsPool.h"

#include "MemPool.h"
#include "Global.h"

#include <algorithm>

namespace ZVON {

// Lends out equally sized, zeroed float arrays and keeps returned ones, so memory grows only to
// the peak number in use at once. init fixes the dimensions without allocating, alloc creates
// table and arrays on demand, and free merely clears a mark. Until init sets an entry count, alloc
// has nothing to give.
void SpeakerLevelsPool::init(int channels, int outputChannels, int maxInputChannels, ZVON_SPEAKERMODE speakermode)
{
    // Must precede the new count: release walks the old table by the old m_nEntries.
    release();
    m_nEntries = std::max(channels, 0);
    m_nRows = speakermode == ZVON_SPEAKERMODE_MATRIX ? 6 : std::max(outputChannels, 1);
    m_nColumns = std::max(maxInputChannels, 1);
}

ZVON_RESULT SpeakerLevelsPool::alloc(float** levels)
{
    if (!levels)
        return ZVON_ERR_INVALID_PARAM;
    if (!m_pEntries) {
        m_pEntries = static_cast<Entry*>(ZVON_Memory_Calloc(int(sizeof(Entry) * size_t(std::max(m_nEntries, 1)))));
        if (!m_pEntries)
            return ZVON_ERR_MEMORY;
    }
    // 6 rows by 2 columns make 12 floats, 48 bytes.
    const size_t count = size_t(m_nRows) * size_t(m_nColumns);
    for (int i = 0; i < m_nEntries; ++i) {
        Entry& e = m_pEntries[i];
        if (!e.m_bInUse && e.m_pLevels) {
            // A reused array still holds its last user's levels; a fresh one comes zeroed from the
            // calloc below.
            std::fill_n(e.m_pLevels, count, 0.0f);
            e.m_bInUse = true;
            *levels = e.m_pLevels;
            return ZVON_OK;
        }
    }
    // Reached only when no returned array is idle, so existing memory is used up first.
    for (int i = 0; i < m_nEntries; ++i) {
        Entry& e = m_pEntries[i];
        if (!e.m_pLevels) {
            e.m_pLevels = static_cast<float*>(ZVON_Memory_Calloc(int(count * sizeof(float))));
            if (!e.m_pLevels)
                return ZVON_ERR_MEMORY;
            e.m_bInUse = true;
            *levels = e.m_pLevels;
            return ZVON_OK;
        }
    }
    return ZVON_ERR_MEMORY; // every entry is in use: more arrays than channels
}

ZVON_RESULT SpeakerLevelsPool::free(const float* levels)
{
    for (int i = 0; m_pEntries && levels && i < m_nEntries; ++i) {
        // Matched by address alone; the array stays allocated for the next alloc.
        if (m_pEntries[i].m_pLevels == levels) {
            m_pEntries[i].m_bInUse = false;
            break;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT SpeakerLevelsPool::release()
{
    if (m_pEntries) {
        // Frees arrays still in use too, so pointers handed out earlier become invalid.
        for (int i = 0; i < m_nEntries; ++i)
            ZVON_Memory_Free(m_pEntries[i].m_pLevels);
        ZVON_Memory_FreeAndClear(m_pEntries);
    }
    return ZVON_OK;
}

size_t SpeakerLevelsPool::getMemoryUsed() const
{
    if (!m_pEntries)
        return 0;
    size_t bytes = sizeof(Entry) * size_t(m_nEntries);
    for (int i = 0; i < m_nEntries; ++i)
        if (m_pEntries[i].m_pLevels)
            bytes += size_t(m_nRows) * size_t(m_nColumns) * sizeof(float);
    return bytes;
}

} // namespace ZVON
