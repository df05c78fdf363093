// WriteGuard: the known blocks and the keys whose reads failed.
#include "kvstore/WriteGuard.h"

namespace platform {

void WriteGuard::read(const std::string& key, const Block& block)
{
    m_Known.insert_or_assign(key, block);
    m_Failed.erase(key);
}

void WriteGuard::readFailed(const std::string& key)
{
    // Whatever was read or written before, the reader goes on without the block now: a write it
    // makes may come from what it put in the block's place.
    m_Known.erase(key);
    m_Failed.insert(key);
}

void WriteGuard::wrote(const std::string& key, const Block& block)
{
    m_Known.insert_or_assign(key, block);
    m_Failed.erase(key);
}

WriteGuard::Expectation WriteGuard::expectationOf(const std::string& key) const
{
    Expectation expectation;
    if (auto known = m_Known.find(key); known != m_Known.end()) {
        expectation.m_nKind = Expectation::Kind::KNOWN;
        expectation.m_Known = known->second;
    } else if (m_Failed.count(key) > 0) {
        expectation.m_nKind = Expectation::Kind::READ_FAILED;
    }
    return expectation;
}

} // namespace platform
