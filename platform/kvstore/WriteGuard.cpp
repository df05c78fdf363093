// WriteGuard: the known blocks, the keys nothing is known of, and the snapshot.
#include "kvstore/WriteGuard.h"

namespace platform {

void WriteGuard::read(const std::string& key, const Block& block)
{
    m_Known.insert_or_assign(key, block);
    m_FromSnapshot.erase(key);
    m_Failed.erase(key);
}

void WriteGuard::readFailed(const std::string& key)
{
    // A block read or written before stays the one expected: the store must still hold it for a
    // write to go in. The snapshot's was never handed to the reader, which goes on without it.
    if (m_FromSnapshot.erase(key) > 0)
        m_Known.erase(key);
    if (m_Known.count(key) == 0)
        m_Failed.insert(key);
}

void WriteGuard::wrote(const std::string& key, const Block& block)
{
    m_Known.insert_or_assign(key, block);
    m_FromSnapshot.erase(key);
    m_Failed.erase(key);
}

void WriteGuard::snapshot(const std::map<std::string, std::vector<uint8_t>>& entries)
{
    if (m_bSnapshot)
        return;
    m_bSnapshot = true;
    for (const auto& [key, block] : entries)
        if (m_Failed.count(key) == 0 && m_Known.emplace(key, block).second) // read or written: kept as it is
            m_FromSnapshot.insert(key);
}

WriteGuard::Expectation WriteGuard::expectationOf(const std::string& key) const
{
    Expectation expectation;
    if (auto known = m_Known.find(key); known != m_Known.end()) {
        expectation.m_bKnown = true;
        expectation.m_Known = known->second;
    } else if (m_Failed.count(key) == 0) {
        // Not in the snapshot: no block when it was taken. Without one, nothing is known yet.
        expectation.m_bKnown = m_bSnapshot;
        expectation.m_bUnseen = !m_bSnapshot;
    }
    return expectation;
}

} // namespace platform
