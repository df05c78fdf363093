// Per-channel speaker level arrays of a system, kept for reuse once a channel gives one back.
#pragma once

#include "ZvonTypes.h"

#include <cstddef>

namespace ZVON {

class SpeakerLevelsPool {
public:
    SpeakerLevelsPool() = default;
    ~SpeakerLevelsPool() { release(); }
    SpeakerLevelsPool(const SpeakerLevelsPool&) = delete;
    SpeakerLevelsPool& operator=(const SpeakerLevelsPool&) = delete;

    // channels: the system's channel count (one entry each); outputChannels and speakermode
    // give the rows (6 in the matrix-surround mode), maxInputChannels the columns.
    void init(int channels, int outputChannels, int maxInputChannels, ZVON_SPEAKERMODE speakermode);
    // A zeroed rows x columns array; ZVON_ERR_MEMORY when none can be had (nothing written).
    ZVON_RESULT alloc(float** levels);
    // Gives an array back; unknown arrays are ignored.
    ZVON_RESULT free(const float* levels);
    ZVON_RESULT release();

    int getRows() const { return m_nRows; }
    int getColumns() const { return m_nColumns; }
    size_t getMemoryUsed() const;

private:
    struct Entry {
        bool m_bInUse;
        float* m_pLevels; // owned; rows x columns floats
    };
    Entry* m_pEntries = nullptr; // owned; m_nEntries, created on first use
    int m_nEntries = 0;
    int m_nRows = 2;
    int m_nColumns = 2;
};

} // namespace ZVON
