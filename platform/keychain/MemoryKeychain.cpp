// The in-memory keychain.
#include "keychain/MemoryKeychain.h"

namespace platform {

// Keeps items in a map under one mutex, which each method here holds until it returns; find gives
// back a copy, so the result stays valid after the lock is released.
std::optional<std::string> MemoryKeychain::find(const KeychainItemKey& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(key);
    if (m_bBroken || it == m_items.end())
        return std::nullopt;
    return it->second.first;
}

KeychainStatus MemoryKeychain::add(const KeychainItemKey& key, const std::string& value, uint32_t itemType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bBroken)
        return KeychainStatus::Failed;
    // emplace leaves an existing entry untouched and returns false in second, so a duplicate keeps
    // its old value and type.
    return m_items.emplace(key, std::make_pair(value, itemType)).second ? KeychainStatus::Ok : KeychainStatus::Duplicate;
}

KeychainStatus MemoryKeychain::remove(const KeychainItemKey& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bBroken)
        return KeychainStatus::Failed;
    return m_items.erase(key) != 0 ? KeychainStatus::Ok : KeychainStatus::NotFound;
}

size_t MemoryKeychain::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_items.size();
}

} // namespace platform
