// The key-value store held in memory, for tests: it can be told to fail its reads (of every key
// or of some) or its writes, or to stand for a store another program holds. Like every store it
// writes only over a block this process knew (WriteGuard); its writes are made at once or not at
// all, so a write of a key never read finds what the store holds as it is made.
#pragma once

#include "kvstore/KeyValueStore.h"
#include "kvstore/WriteGuard.h"

#include <functional>
#include <map>

namespace platform {

class MemoryKeyValueStore final : public KeyValueStore {
public:
    using KeyValueStore::get;
    std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) override;
    using KeyValueStore::put;
    bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) override;
    bool remove(const std::string& key) override;
    bool change(const std::string& key, Change change) override;
    std::vector<std::string> keys() override;
    bool close() override { return sayChangesNotMade("the store in memory"); }
    bool isHeld(int /*nWaitMillis*/) override { return m_bHeld; }
    bool beginReading(int /*nWaitMillis*/) override;
    void endReading() override { m_bReading = false; }
    bool isReading() const { return m_bReading; }

    // While set, put() and remove() fail and change nothing.
    void setFailWrites(bool bFail) { m_bFailWrites = bFail; }
    using FailsRead = std::function<bool(const std::string& key)>;
    // While set, every read fails, as a store that cannot be read.
    void setFailReads(bool bFail) { m_FailsRead = bFail ? FailsRead([](const std::string&) { return true; }) : FailsRead(); }
    // While set, the reads of the keys it answers true for fail.
    void setFailReadsOf(FailsRead fails) { m_FailsRead = std::move(fails); }
    // While set, another program holds the store: isHeld() says so, and reads and writes fail.
    void setHeld(bool bHeld) { m_bHeld = bHeld; }
    int getWriteCount() const { return m_nWrites; }
    // Another program's write (nothing: its remove), past the failures and the guard.
    void writeFromOutside(const std::string& key, const WriteGuard::Block& block)
    {
        if (block)
            m_Entries.insert_or_assign(key, *block);
        else
            m_Entries.erase(key);
    }
    // Every block as stored, seen past the failures and the guard (for a test's oracle).
    const std::map<std::string, std::vector<uint8_t>>& entries() const { return m_Entries; }

private:
    bool readFails(const std::string& key) const { return m_bHeld || (m_FailsRead && m_FailsRead(key)); }
    // Stores or removes (no block) the key's block unless the store fails or refuses the write.
    bool write(const std::string& key, WriteGuard::Block block);

    std::map<std::string, std::vector<uint8_t>> m_Entries;
    WriteGuard m_Guard;
    FailsRead m_FailsRead;  // empty: every read succeeds
    bool m_bFailWrites = false;
    bool m_bHeld = false;
    bool m_bReading = false; // beginReading succeeded and endReading did not follow yet
    int m_nWrites = 0; // successful put() calls
};

} // namespace platform
