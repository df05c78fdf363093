// WriteGuard: the known blocks and the unread keys.
#include "kvstore/WriteGuard.h"

namespace platform {

void WriteGuard::read(const std::string& key, const Block& block)
{
    m_Known.insert_or_assign(key, block);
    m_Unread.erase(key);
}

void WriteGuard::readFailed(const std::string& key)
{
    m_Unread.insert(key);
}

void WriteGuard::wrote(const std::string& key, const Block& block)
{
    m_Known.insert_or_assign(key, block);
    m_Unread.erase(key);
}

std::optional<WriteGuard::Expectation> WriteGuard::expectationOf(const std::string& key) const
{
    if (m_Unread.count(key) == 0)
        return std::nullopt;
    Expectation expectation;
    if (auto known = m_Known.find(key); known != m_Known.end()) {
        expectation.m_bKnown = true;
        expectation.m_Known = known->second;
    }
    return expectation;
}

} // namespace platform
