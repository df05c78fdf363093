// The keychain interface: small secrets stored per user, found by security domain, server and account.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Which item: the three names together are its identity.
struct KeychainItemKey {
    std::string m_sSecurityDomain;
    std::string m_sServer;
    std::string m_sAccount;

    friend bool operator<(const KeychainItemKey& a, const KeychainItemKey& b)
    {
        if (a.m_sSecurityDomain != b.m_sSecurityDomain)
            return a.m_sSecurityDomain < b.m_sSecurityDomain;
        if (a.m_sServer != b.m_sServer)
            return a.m_sServer < b.m_sServer;
        return a.m_sAccount < b.m_sAccount;
    }
};

enum class KeychainStatus {
    Ok = 0,
    NotFound,    // no such item
    Duplicate,   // add() of an item that exists; delete it first
    Failed,      // the store could not be read or written (logged)
};

class Keychain {
public:
    virtual ~Keychain() = default;
    // The item's bytes, or nothing when there is no such item or the store cannot be read.
    virtual std::optional<std::string> find(const KeychainItemKey& key) = 0;
    // Adds an item of a type code (a four-character code such as 'oaut'); an existing item is
    // left alone and Duplicate returned.
    virtual KeychainStatus add(const KeychainItemKey& key, const std::string& value, uint32_t itemType) = 0;
    virtual KeychainStatus remove(const KeychainItemKey& key) = 0;

    // The user's keychain: the installed one (a test's), else the file at FileKeychain's default
    // path, else (that file unusable, logged) one in memory, so that nothing stops working and
    // only persistence is lost.
    static Keychain& shared();
    // The keychain shared() makes once per run when none is installed: the file at FileKeychain's
    // default path, else (that file unusable, logged) a new one in memory. Never null.
    static std::unique_ptr<Keychain> openDefault();
    // Installs a keychain (borrowed) for shared(); null restores the default. Returns the previous.
    static Keychain* install(Keychain* keychain);
};

} // namespace platform
