// DataProfileStore: the profile's record in the key-value store.
#include "model/DataProfileStore.h"

#include "BXBuffer.h"
#include "BXSystem.h"
#include "model/DataProfile.h"

#include <cstdint>
#include <cstdio>

// Moves the profile between memory and its single record in the key-value store, with a BXBuffer
// carrying the bytes both ways. Loading fetches the block, peeks at its version, then lets
// persistData parse it, and the outcome becomes a Result. Where no readable record comes out, the
// profile is reset, so a half-read one never reaches the caller. Saving runs the same persistData
// in the writing direction.
DataProfileStore::Result DataProfileStore::load(DataProfile& profile)
{
    int nSize = 0;
    bool bFailed = false;
    std::unique_ptr<uint8_t[]> pBytes = m_System.loadData(KEY, nSize, true, bFailed);
    // Tested before the null check, because a failed read must not pass for an empty store and
    // come back as Fresh.
    if (bFailed) {
        m_System.warn("profile: the saved profile could not be read; this run plays a new profile, and its "
                      "progress is not saved over the one stored");
        profile.reset();
        return Result::Unavailable;
    }
    if (pBytes == nullptr) {
        profile.reset();
        return Result::Fresh;
    }
    if (nSize < 0)
        nSize = 0;
    BXBuffer buffer(std::move(pBytes), nSize);
    // The version is the record's first int; it decides about the games in progress even when
    // the rest turns out to be unreadable.
    const bool bOtherVersion = nSize >= 4 && readVersion(buffer.getData()) != DataProfile::VERSION;
    if (!profile.persistData(buffer, true)) {
        m_System.log("profile: the stored record cannot be read; starting a new profile");
        m_System.keepDamagedData(KEY);
        profile.reset();
        return bOtherVersion ? Result::UnreadableOtherVersion : Result::Unreadable;
    }
    if (profile.getRepairCount() > 0) {
        char text[128];
        std::snprintf(text, sizeof text, "profile: %d stored values out of range were cleared; the record is kept aside",
                      profile.getRepairCount());
        m_System.log(text);
        m_System.keepDamagedData(KEY);
    }
    return profile.getReadVersion() == DataProfile::VERSION ? Result::Loaded : Result::Converted;
}

bool DataProfileStore::save(DataProfile& profile)
{
    BXBuffer buffer;
    profile.m_bNewProfile = false;
    profile.persistData(buffer, false);
    return m_System.saveData(KEY, buffer.getData(), buffer.getSize(), true);
}

// Bytes 09 00 00 00 give 9. The top byte is widened to unsigned before its shift, since 0x80 << 24
// does not fit a signed int.
int DataProfileStore::readVersion(const unsigned char* pBytes)
{
    // BXBuffer's int: 4 bytes little-endian two's complement.
    const uint32_t n = pBytes[0] | (pBytes[1] << 8) | (pBytes[2] << 16) | (static_cast<uint32_t>(pBytes[3]) << 24);
    return static_cast<int32_t>(n);
}
