// MemoryKeyValueStore: a map of blocks.
#include "kvstore/MemoryKeyValueStore.h"

#include <cstdio>

namespace platform {

bool MemoryKeyValueStore::beginReading(int /*nWaitMillis*/)
{
    if (m_bHeld)
        return false;
    // A nested call sets the same flag again; nothing counts them, so one endReading() ends them
    // all.
    m_bReading = true;
    return true;
}

std::optional<std::vector<uint8_t>> MemoryKeyValueStore::read(const std::string& key, bool& bFailed)
{
    bFailed = readFails(key);
    if (bFailed) {
        // The guard must hear of the failure, or a later write would be judged by an older read.
        m_Guard.readFailed(key);
        return std::nullopt;
    }
    WriteGuard::Block block;
    if (auto it = m_Entries.find(key); it != m_Entries.end())
        block = it->second;
    m_Guard.read(key, block);
    return block;
}

bool MemoryKeyValueStore::write(const std::string& key, WriteGuard::Block block)
{
    // Leaving before the guard is asked keeps both the map and what the guard knows unchanged.
    if (m_bFailWrites || m_bHeld)
        return false;
    // What the key holds is read first, and must be what the write may replace; a key never read
    // finds what the store holds as the write is made, here and now.
    WriteGuard::Expectation expected = m_Guard.expectationOf(key);
    WriteGuard::Block stored;
    if (auto it = m_Entries.find(key); it != m_Entries.end())
        stored = it->second;
    if (expected.m_nKind == WriteGuard::Expectation::Kind::AS_MADE) {
        expected.m_Known = stored;
        expected.m_bLearned = true;
    }
    // A held store has already returned above, so readFails() can only be true here through
    // m_FailsRead. A put or remove of such a key therefore fails too.
    if (readFails(key) || !expected.allows(stored, block)) {
        std::fprintf(stderr, "saved data: \"%s\" is not what this program last read or wrote there, or could not be "
                     "read; the save is not written over the block stored there\n", key.c_str());
        return false;
    }
    if (block)
        m_Entries.insert_or_assign(key, *block);
    else
        m_Entries.erase(key);
    // The guard learns the new block only once the map holds it, so the next write of this key is
    // judged against it.
    m_Guard.wrote(key, block);
    return true;
}

bool MemoryKeyValueStore::put(const std::string& key, const uint8_t* pBytes, size_t nSize)
{
    if (!write(key, std::vector<uint8_t>(pBytes, pBytes + nSize)))
        return false;
    m_nWrites++;
    return true;
}

bool MemoryKeyValueStore::remove(const std::string& key)
{
    return write(key, std::nullopt);
}

bool MemoryKeyValueStore::change(const std::string& key, Change change)
{
    // No expectation is asked of the guard here, because the new block is made from the stored
    // one.
    if (m_bFailWrites || m_bHeld || readFails(key)) {
        changeNotMade(key);
        return false;
    }
    WriteGuard::Block stored;
    if (auto it = m_Entries.find(key); it != m_Entries.end())
        stored = it->second;
    // The function runs before the map is touched, so an exception from it leaves the entry as it
    // was.
    WriteGuard::Block block = change(stored);
    if (block)
        m_Entries.insert_or_assign(key, *block);
    else
        m_Entries.erase(key);
    m_Guard.wrote(key, block);
    // A change that removes the key counts as well, while remove() does not.
    m_nWrites++;
    return true;
}

std::vector<std::string> MemoryKeyValueStore::keys()
{
    std::vector<std::string> result;
    // A std::map iterates in key order, which gives the sorted result without a sort.
    for (const auto& entry : m_Entries)
        result.push_back(entry.first);
    return result;
}

} // namespace platform
