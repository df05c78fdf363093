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
// Hands out one process-wide keychain: an installed one wins on every shared() call, otherwise a
// default is built on first need and kept.
std::atomic<Keychain*> s_pInstalled{nullptr};  // borrowed
}

Keychain& Keychain::shared()
{
    if (Keychain* installed = s_pInstalled.load())
        return *installed;
    static std::once_flag s_once;
    static std::unique_ptr<Keychain> s_pDefault;
    // Concurrent first callers wait here until openDefault() has finished, so none dereferences an
    // empty pointer.
    std::call_once(s_once, [] { s_pDefault = openDefault(); });
    return *s_pDefault;
}

std::unique_ptr<Keychain> Keychain::openDefault()
{
    if (std::unique_ptr<Keychain> file = FileKeychain::open(FileKeychain::defaultPath()))
        return file;
    std::fprintf(stderr, "Keychain: secrets are kept in memory for this run only\n");
    return std::make_unique<MemoryKeychain>();
}

Keychain* Keychain::install(Keychain* keychain)
{
    // Swaps in one atomic step; ownership of neither pointer moves.
    return s_pInstalled.exchange(keychain);
}

} // namespace platform
