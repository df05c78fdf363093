// Descrambling and loading saved blocks over arbitrary bytes: never a crash, and every block
// that descrambles is a record that scrambles back to itself.
#include "GLSystem.h"

#include "kvstore/MemoryKeyValueStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

class NoApp : public BXApp {};

// Keeping a damaged block aside reports it on stderr, once for every input here: thousands of
// lines that would drown the log. Standard error points at /dev/null only while that call runs,
// so a finding's report (the fuzzer's, a sanitizer's, this harness's own) still reaches it.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        m_nSaved = dup(STDERR_FILENO);
        const int nNull = m_nSaved >= 0 ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
        if (nNull >= 0) {
            dup2(nNull, STDERR_FILENO);
            close(nNull);
        }
    }
    ~QuietStderr()
    {
        std::fflush(stderr);
        if (m_nSaved >= 0) {
            dup2(m_nSaved, STDERR_FILENO);
            close(m_nSaved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_nSaved = -1;
};

[[noreturn]] void fail(const char* pWhat, size_t nSize)
{
    std::fprintf(stderr, "saved data fuzz: %s (input of %zu bytes)\n", pWhat, nSize);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (1u << 20))
        return 0;
    const int n = static_cast<int>(nSize);

    // The bytes as a stored block, straight and through the system object's load.
    int nRecord = 0;
    std::unique_ptr<uint8_t[]> pRecord = BXSystem::decryptData(pData, n, nRecord);
    if (pRecord && (nRecord < 1 || nRecord != (n - 8) / 4))
        fail("a descrambled record's length does not follow from its block's", nSize);

    static platform::MemoryKeyValueStore s_store;
    static GLSystem s_system(std::make_unique<NoApp>(), GLSystem::MODE_LANDSCAPE, [] {
        GLSystemServices services;
        services.m_pStore = &s_store;
        services.m_nSeed = 1;
        return services;
    }());
    s_store.put("profile", pData, nSize);
    int nLoaded = 0;
    bool bFailed = false;
    std::unique_ptr<uint8_t[]> pLoaded = s_system.loadData("profile", nLoaded, true, bFailed);
    // A block that descrambles gives its record; any other comes back as stored.
    const uint8_t* pExpected = pRecord != nullptr ? pRecord.get() : pData;
    const int nExpected = pRecord != nullptr ? nRecord : n;
    // An empty input may come with no bytes at all, which memcmp must not be handed.
    if (pLoaded == nullptr || nLoaded != nExpected ||
        (nExpected > 0 && std::memcmp(pLoaded.get(), pExpected, size_t(nExpected)) != 0))
        fail("the system object loaded other bytes than the block holds", nSize);
    {
        QuietStderr quiet;
        s_system.keepDamagedData("profile");
    }
    s_store.remove("profile.damaged");

    // The bytes as a record: scrambled with a seed from the input, it must come back intact;
    // one flipped byte of the block must never crash the reader.
    if (nSize >= 2 && nSize <= 4096) {
        int nBlock = 0;
        std::unique_ptr<uint8_t[]> pBlock = BXSystem::encryptData(pData, n, nBlock, pData[0] | (pData[1] << 8));
        std::unique_ptr<uint8_t[]> pBack = BXSystem::decryptData(pBlock.get(), nBlock, nRecord);
        if (!pBack || nRecord != n || std::memcmp(pBack.get(), pData, nSize) != 0)
            fail("a scrambled record did not descramble to itself", nSize);
        pBlock[pData[nSize - 1] % nBlock] ^= static_cast<uint8_t>(pData[0] | 1);
        BXSystem::decryptData(pBlock.get(), nBlock, nRecord);
    }
    return 0;
}
