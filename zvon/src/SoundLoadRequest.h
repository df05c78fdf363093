// The record of one non-blocking open: copies of everything the caller passed, run later on the
// loader thread against the placeholder sound that owns the record.
#pragma once

#include "AsyncThread.h"
#include "SoundCreator.h"

namespace ZVON {

class SoundI;

class SoundLoadRequest : public AsyncRequest {
public:
    // Copies the name (up to 256 bytes, or 256 16-bit characters), or keeps a memory block's
    // address, and the create-info with its inclusion list and texts. Null when out of memory.
    static SoundLoadRequest* create(const SoundCreator::Settings& settings, const char* nameOrData, ZVON_MODE mode,
                                    const ZVON_CREATESOUNDEXINFO* exinfo, SoundI* sound);
    // Frees the record (the loader thread must be done with it).
    void release();

    ZVON_RESULT run() override;

private:
    SoundLoadRequest() = default;
    template <class T, class... Args>
    friend T* createInPool(int, const char*, int, Args&&...);
    template <class T>
    friend void destroyInPool(T*, const char*, int);

    SoundCreator::Settings m_oSettings;
    SoundI* m_pSound = nullptr;          // borrowed; the placeholder that owns this record
    ZVON_MODE m_nMode = 0;
    const char* m_pNameOrData = nullptr; // m_acName, or the caller's memory block
    char m_acName[512] = {};             // 256 bytes or 256 16-bit characters
    ZVON_CREATESOUNDEXINFO m_oInfo{};
    bool m_bHasInfo = false;
    int* m_pInclusion = nullptr;         // owned copy
    char* m_sBankName = nullptr;         // owned copy
    char* m_sKey = nullptr;              // owned copy
};

} // namespace ZVON
