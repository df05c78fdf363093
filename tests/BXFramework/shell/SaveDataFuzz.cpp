// Descrambling and loading saved blocks over arbitrary bytes: never a crash, and every block
// that descrambles is a record that scrambles back to itself.
#include "GLSystem.h"

#include "kvstore/MemoryKeyValueStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class NoApp : public BXApp {};

// Every damaged input is reported on stderr; in the replay test thousands of reports would drown
// the log, so its standard error is closed there. Under libFuzzer it stays open: the fuzzer and
// the sanitizers report crashes on it (-close_fd_mask is theirs to choose).
#ifndef RAVELMOOR_LIBFUZZER
const bool s_bQuiet = std::freopen("/dev/null", "w", stderr) != nullptr;
#else
const bool s_bQuiet = false;
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    (void)s_bQuiet;
    if (nSize > (1u << 20))
        return 0;
    const int n = static_cast<int>(nSize);

    // The bytes as a stored block, straight and through the system object's load.
    int nRecord = 0;
    std::unique_ptr<uint8_t[]> pRecord = BXSystem::decryptData(pData, n, nRecord);
    if (pRecord && (nRecord < 1 || nRecord != (n - 8) / 4))
        std::abort();

    static platform::MemoryKeyValueStore s_store;
    static GLSystem s_system(std::make_unique<NoApp>(), GLSystem::MODE_LANDSCAPE, [] {
        GLSystemServices services;
        services.m_pStore = &s_store;
        services.m_nSeed = 1;
        return services;
    }());
    s_store.put("profile", pData, nSize);
    int nLoaded = 0;
    std::unique_ptr<uint8_t[]> pLoaded = s_system.loadData("profile", nLoaded, true);
    // A block that descrambles gives its record; any other comes back as stored.
    if (pLoaded == nullptr || (pRecord != nullptr ? nLoaded != nRecord || std::memcmp(pLoaded.get(), pRecord.get(), size_t(nRecord)) != 0
                                                  : nLoaded != n || std::memcmp(pLoaded.get(), pData, nSize) != 0))
        std::abort();
    s_system.keepDamagedData("profile");
    s_store.remove("profile.damaged");

    // The bytes as a record: scrambled with a seed from the input, it must come back intact;
    // one flipped byte of the block must never crash the reader.
    if (nSize >= 2 && nSize <= 4096) {
        int nBlock = 0;
        std::unique_ptr<uint8_t[]> pBlock = BXSystem::encryptData(pData, n, nBlock, pData[0] | (pData[1] << 8));
        std::unique_ptr<uint8_t[]> pBack = BXSystem::decryptData(pBlock.get(), nBlock, nRecord);
        if (!pBack || nRecord != n || std::memcmp(pBack.get(), pData, nSize) != 0)
            std::abort();
        pBlock[pData[nSize - 1] % nBlock] ^= static_cast<uint8_t>(pData[0] | 1);
        BXSystem::decryptData(pBlock.get(), nBlock, nRecord);
    }
    return 0;
}
