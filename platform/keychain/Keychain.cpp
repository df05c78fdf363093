// Choosing the user's keychain.
#include "keychain/Keychain.h"

#include "keychain/FileKeychain.h"
#include "keychain/MemoryKeychain.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace platform {

namespace {
std::atomic<Keychain*> s_pInstalled{nullptr};  // borrowed
}

Keychain& Keychain::shared()
{
    if (Keychain* installed = s_pInstalled.load())
        return *installed;
    static std::once_flag s_once;
    static std::unique_ptr<Keychain> s_pDefault;
    std::call_once(s_once, [] {
        s_pDefault = FileKeychain::open(FileKeychain::defaultPath());
        if (!s_pDefault) {
            std::fprintf(stderr, "Keychain: secrets are kept in memory for this run only\n");
            s_pDefault = std::make_unique<MemoryKeychain>();
        }
    });
    return *s_pDefault;
}

Keychain* Keychain::install(Keychain* keychain)
{
    return s_pInstalled.exchange(keychain);
}

} // namespace platform
