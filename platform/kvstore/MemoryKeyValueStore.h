// The key-value store held in memory, for tests: it can be told to fail its reads or writes.
#pragma once

#include "kvstore/KeyValueStore.h"

#include <map>

namespace platform {

class MemoryKeyValueStore final : public KeyValueStore {
public:
    using KeyValueStore::get;
    std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) override;
    using KeyValueStore::put;
    bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) override;
    bool remove(const std::string& key) override;
    std::vector<std::string> keys() override;

    // While set, put() and remove() fail and change nothing.
    void setFailWrites(bool bFail) { m_bFailWrites = bFail; }
    // While set, every read fails, as a store that cannot be read.
    void setFailReads(bool bFail) { m_bFailReads = bFail; }
    int getWriteCount() const { return m_nWrites; }

private:
    std::map<std::string, std::vector<uint8_t>> m_Entries;
    bool m_bFailWrites = false;
    bool m_bFailReads = false;
    int m_nWrites = 0; // successful put() calls
};

} // namespace platform
