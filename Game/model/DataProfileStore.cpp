// DataProfileStore: the profile's record in the key-value store.
#include "model/DataProfileStore.h"

#include "BXBuffer.h"
#include "BXSystem.h"
#include "model/DataProfile.h"

#include <string>

DataProfileStore::Result DataProfileStore::load(DataProfile& profile)
{
    int nSize = 0;
    std::unique_ptr<uint8_t[]> pBytes = m_System.loadData(KEY, nSize, true);
    if (pBytes == nullptr) {
        profile.reset();
        return Result::Fresh;
    }
    if (nSize < 0)
        nSize = 0;
    BXBuffer buffer(std::move(pBytes), nSize);
    if (!profile.persistData(buffer, true)) {
        m_System.log("profile: the stored record cannot be read; starting a new profile");
        keepAside(buffer.getData(), buffer.getSize());
        profile.reset();
        return Result::Unreadable;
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

void DataProfileStore::keepAside(const unsigned char* pBytes, int nSize)
{
    for (int i = 1; i <= KEPT_ASIDE_SLOTS; ++i) {
        std::string key = KEPT_ASIDE_PREFIX + std::to_string(i);
        int nStored = 0;
        if (m_System.loadData(key.c_str(), nStored, true) != nullptr)
            continue;
        if (m_System.saveData(key.c_str(), pBytes, nSize, true))
            return;
        break;
    }
    m_System.log("profile: no room to keep the unreadable record aside");
}
