// BXSystem: formatted logging and the save-data scrambling of saved records.
#include "BXSystem.h"

#include "BXAssert.h"
#include "BXRandom.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns a record of n bytes into a masked block and back, and formats log lines. The block has a
// 4-byte header, one 4-byte cell per record byte in shuffled order, and a 4-byte trailer. Each
// cell carries its own position, so decryptData needs neither the seed nor the shuffle. Header and
// trailer both hold the checksum in different disguises, and decryptData compares them with each
// other and with the restored bytes. The layout must stay the same in both directions, or saved
// records stop loading.
constexpr uint16_t CHECKSUM_START = 43361; // 0xA961
constexpr uint16_t TRAILER_KEY = 0x38BC;
constexpr uint8_t MAGIC[2] = {0xB1, 0xD0};
constexpr uint8_t TRAILER[2] = {0xDC, 0x86};

// Low byte first whatever the machine's byte order, so a block reads the same everywhere; get16 is
// the counterpart.
void put16(uint8_t* p, unsigned nValue)
{
    p[0] = static_cast<uint8_t>(nValue & 0xFF);
    p[1] = static_cast<uint8_t>((nValue >> 8) & 0xFF);
}

unsigned get16(const uint8_t* p)
{
    return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
}

// Every byte at offset k is XORed with the low byte of k; its own inverse.
void maskByOffset(uint8_t* pBlock, int nSize)
{
    // The mask repeats every 256 bytes: offset 300 is XORed with 44.
    for (int k = 0; k < nSize; k++)
        pBlock[k] ^= static_cast<uint8_t>(k & 0xFF);
}

uint16_t checksumOf(const uint8_t* pBytes, int nSize)
{
    // Sums the plain bytes onto the start value and keeps 16 bits: a record of 1 and 2 gives
    // 43364.
    unsigned nSum = CHECKSUM_START;
    for (int i = 0; i < nSize; i++)
        nSum += pBytes[i];
    return static_cast<uint16_t>(nSum & 0xFFFF);
}

} // namespace

void BXSystem::log(const char* pFormat, int nValue1, int nValue2)
{
    // Checked before formatting, so a switched-off log costs no printing.
    if (!m_bLogging || pFormat == nullptr)
        return;
    char sText[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(sText, sizeof(sText), pFormat, nValue1, nValue2);
#pragma GCC diagnostic pop
    log(sText);
}

void BXSystem::warn(const char* pText)
{
    if (pText != nullptr)
        std::fprintf(stderr, "%s\n", pText);
}

std::unique_ptr<uint8_t[]> BXSystem::encryptData(const uint8_t* pBytes, int nSize, int& nOutSize)
{
    return encryptData(pBytes, nSize, nOutSize, static_cast<uint32_t>(rand(65536)));
}

std::unique_ptr<uint8_t[]> BXSystem::encryptData(const uint8_t* pBytes, int nSize, int& nOutSize, uint32_t nSeed)
{
    BX_ASSERT(nSize >= 2);
    // Positions are stored in 16 bits, and generate(n) also returns a 16-bit value.
    BX_ASSERT(nSize < 65535);
    BX_ASSERT(pBytes != nullptr);
    const int n = nSize;
    nOutSize = 4 * n + 8;
    auto pBlock = std::make_unique<uint8_t[]>(static_cast<size_t>(nOutSize));

    std::vector<uint16_t> order(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        order[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    BXRandom random;
    random.seed(nSeed);
    // Swapping keeps the order a permutation, so each record position lands in exactly one cell.
    // The number and order of draws decide the block a given seed produces.
    for (int i = 0; i < n; i++) {
        const int j = random.generate(n);
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
    }

    const uint16_t nChecksum = checksumOf(pBytes, n);
    // The selectors are drawn after the whole shuffle, one per cell in cell order.
    for (int i = 0; i < n; i++) {
        const unsigned p = order[static_cast<size_t>(i)];
        // The whole selector is the XOR key and its low two bits pick the cell layout. With s = 6,
        // byte 0x41 at position 300 is stored as 06 2C 01 47, since 6 & 3 is 2 and 0x41 ^ 6 is
        // 0x47.
        const auto s = static_cast<uint8_t>(random.generate(256));
        const auto v = static_cast<uint8_t>(pBytes[p] ^ s);
        uint8_t* pCell = pBlock.get() + 4 + 4 * i;
        pCell[0] = s;
        switch (s & 3) {
        case 0:
            pCell[1] = v;
            put16(pCell + 2, p);
            break;
        case 1:
            pCell[1] = static_cast<uint8_t>(p & 0xFF);
            pCell[2] = v;
            pCell[3] = static_cast<uint8_t>(p >> 8);
            break;
        default:
            put16(pCell + 1, p);
            pCell[3] = v;
            break;
        }
    }
    put16(pBlock.get(), nChecksum ^ static_cast<unsigned>(n));
    std::memcpy(pBlock.get() + 2, MAGIC, 2);
    std::memcpy(pBlock.get() + 4 + 4 * n, TRAILER, 2);
    put16(pBlock.get() + 6 + 4 * n, nChecksum ^ TRAILER_KEY);
    // Must come last, as the mask covers header, cells and trailer alike.
    maskByOffset(pBlock.get(), nOutSize);
    return pBlock;
}

std::unique_ptr<uint8_t[]> BXSystem::decryptData(const uint8_t* pBlock, int nSize, int& nOutSize)
{
    // Cleared first so that every refusal below reports a length of 0.
    nOutSize = 0;
    // A valid length is 4 n + 8, hence a multiple of 4; 12 is one cell.
    if (pBlock == nullptr || nSize < 12 || nSize % 4 != 0)
        return nullptr;
    const int n = (nSize - 8) / 4;
    // The header holds n only in 16 bits: a longer block could never be told from a shorter
    // one by its check, so it is refused rather than accepted on a cut length.
    if (n > 0xFFFF)
        return nullptr;
    // Unmasking works in place, so it needs a copy of the caller's const block.
    std::vector<uint8_t> block(pBlock, pBlock + nSize);
    maskByOffset(block.data(), nSize);
    const uint8_t* pTrailer = block.data() + 4 + 4 * n;
    if (std::memcmp(block.data() + 2, MAGIC, 2) != 0 || std::memcmp(pTrailer, TRAILER, 2) != 0)
        return nullptr;
    // The header keeps the checksum XOR n, the trailer the checksum XOR 0x38BC.
    const unsigned nChecksum = get16(block.data()) ^ static_cast<unsigned>(n);
    // n comes from the block's length, so a block shortened by whole cells normally fails here
    // too.
    if (nChecksum != (get16(pTrailer + 2) ^ TRAILER_KEY))
        return nullptr;

    auto pRecord = std::make_unique<uint8_t[]>(static_cast<size_t>(n));
    std::memset(pRecord.get(), 0, static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        const uint8_t* pCell = block.data() + 4 + 4 * i;
        const uint8_t s = pCell[0];
        unsigned p = 0;
        uint8_t v = 0;
        switch (s & 3) {
        case 0:
            v = pCell[1];
            p = get16(pCell + 2);
            break;
        case 1:
            p = pCell[1] | (static_cast<unsigned>(pCell[3]) << 8);
            v = pCell[2];
            break;
        default:
            p = get16(pCell + 1);
            v = pCell[3];
            break;
        }
        // The position comes from the block itself and must be checked before it is used as an
        // index.
        if (p >= static_cast<unsigned>(n))
            return nullptr;
        pRecord[p] = static_cast<uint8_t>(v ^ s);
    }
    // Catches altered cell contents, and positions named twice or not at all when they change the
    // sum.
    if (checksumOf(pRecord.get(), n) != nChecksum)
        return nullptr;
    nOutSize = n;
    return pRecord;
}
