// A keychain in memory, for tests: the same rules as the file, nothing kept.
#pragma once

#include "keychain/Keychain.h"

#include <map>
#include <mutex>

namespace platform {

class MemoryKeychain final : public Keychain {
public:
    std::optional<std::string> find(const KeychainItemKey& key) override;
    KeychainStatus add(const KeychainItemKey& key, const std::string& value, uint32_t itemType) override;
    KeychainStatus remove(const KeychainItemKey& key) override;
    size_t size() const;
    // Makes every later call fail as a broken store would.
    void setBroken(bool broken) { m_bBroken = broken; }

private:
    mutable std::mutex m_mutex;
    std::map<KeychainItemKey, std::pair<std::string, uint32_t>> m_items;  // value, type
    bool m_bBroken = false;
};

} // namespace platform
