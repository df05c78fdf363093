// MemoryKeyValueStore: a map of blocks.
#include "kvstore/MemoryKeyValueStore.h"

namespace platform {

std::optional<std::vector<uint8_t>> MemoryKeyValueStore::read(const std::string& key, bool& bFailed)
{
    bFailed = m_bFailReads;
    if (m_bFailReads)
        return std::nullopt;
    auto it = m_Entries.find(key);
    if (it == m_Entries.end())
        return std::nullopt;
    return it->second;
}

bool MemoryKeyValueStore::put(const std::string& key, const uint8_t* pBytes, size_t nSize)
{
    if (m_bFailWrites)
        return false;
    m_Entries[key].assign(pBytes, pBytes + nSize);
    m_nWrites++;
    return true;
}

bool MemoryKeyValueStore::remove(const std::string& key)
{
    if (m_bFailWrites)
        return false;
    m_Entries.erase(key);
    return true;
}

std::vector<std::string> MemoryKeyValueStore::keys()
{
    std::vector<std::string> result;
    for (const auto& entry : m_Entries)
        result.push_back(entry.first);
    return result;
}

} // namespace platform
