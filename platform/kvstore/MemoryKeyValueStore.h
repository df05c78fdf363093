// The key-value store held in memory, for tests: it can be told to fail its writes.
#pragma once

#include "kvstore/KeyValueStore.h"

#include <map>

namespace platform {

class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<std::vector<uint8_t>> get(const std::string& key) override;
    using KeyValueStore::put;
    bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) override;
    bool remove(const std::string& key) override;
    std::vector<std::string> keys() override;

    // While set, put() and remove() fail and change nothing.
    void setFailWrites(bool bFail) { m_bFailWrites = bFail; }
    int getWriteCount() const { return m_nWrites; }

private:
    std::map<std::string, std::vector<uint8_t>> m_Entries;
    bool m_bFailWrites = false;
    int m_nWrites = 0; // successful put() calls
};

} // namespace platform
