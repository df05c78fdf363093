// Structure-aware fuzz target over the saved data's descrambling: the input chooses the cells of
// a block (each cell's layout, record position and value), which is then given a correct header,
// trailer and checksum and masked as stored, so that every input gets past the block's checks
// to the cell reader. The oracle is the block's own definition: a block whose positions all lie
// inside the record descrambles to exactly the record its cells spell (the last cell for a
// position wins, a position no cell names is 0), any other is refused; a block with a wrong
// checksum is refused; and every record comes back through a scrambling with a seed from the
// input.
#include "BXSystem.h"
#include "FuzzInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The stored block format, as the saved data of earlier versions holds it.
constexpr unsigned CHECKSUM_START = 0xA961;
constexpr unsigned TRAILER_KEY = 0x38BC;
constexpr uint8_t MAGIC[2] = {0xB1, 0xD0};
constexpr uint8_t TRAILER[2] = {0xDC, 0x86};

void put16(uint8_t* p, unsigned v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

unsigned checksumOf(const std::vector<uint8_t>& record)
{
    unsigned n = CHECKSUM_START;
    for (uint8_t b : record)
        n += b;
    return n & 0xFFFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzInput in(pData, nSize);
    const int n = in.integer(1, 600);
    const bool bPermutation = in.flag(); // each position once, in an order from the input
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    std::vector<uint8_t> block(static_cast<size_t>(4 * n + 8));
    std::vector<uint8_t> record(static_cast<size_t>(n), 0);
    bool bInside = true;
    for (int i = 0; i < n; ++i) {
        int p = 0;
        if (bPermutation) {
            const int j = in.integer(i, n - 1);
            std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
            p = order[static_cast<size_t>(i)];
        } else {
            p = in.oneIn(64) ? in.integer(n, 0xFFFF) : in.integer(0, n - 1);
        }
        const uint8_t s = in.byte();
        const uint8_t r = in.byte();
        const auto v = static_cast<uint8_t>(r ^ s);
        uint8_t* pCell = block.data() + 4 + 4 * i;
        pCell[0] = s;
        switch (s & 3) {
        case 0:
            pCell[1] = v;
            put16(pCell + 2, static_cast<unsigned>(p));
            break;
        case 1:
            pCell[1] = static_cast<uint8_t>(p & 0xFF);
            pCell[2] = v;
            pCell[3] = static_cast<uint8_t>(p >> 8);
            break;
        default:
            put16(pCell + 1, static_cast<unsigned>(p));
            pCell[3] = v;
            break;
        }
        if (p < n)
            record[static_cast<size_t>(p)] = r;
        else
            bInside = false;
    }
    const unsigned nChecksum = checksumOf(record);
    const bool bWrongSum = in.oneIn(8);
    const unsigned nStoredSum = bWrongSum ? (nChecksum ^ (1u + static_cast<unsigned>(in.integer(0, 0xFFFE)))) : nChecksum;
    put16(block.data(), nStoredSum ^ static_cast<unsigned>(n));
    std::memcpy(block.data() + 2, MAGIC, 2);
    std::memcpy(block.data() + 4 + 4 * n, TRAILER, 2);
    put16(block.data() + 6 + 4 * n, nStoredSum ^ TRAILER_KEY);
    for (size_t k = 0; k < block.size(); ++k)
        block[k] ^= static_cast<uint8_t>(k & 0xFF);

    int nOut = 0;
    const std::unique_ptr<uint8_t[]> pOut = BXSystem::decryptData(block.data(), static_cast<int>(block.size()), nOut);
    if (bInside && !bWrongSum) {
        if (!pOut || nOut != n || std::memcmp(pOut.get(), record.data(), record.size()) != 0)
            std::abort();
    } else if (pOut) {
        std::abort();
    }

    // The record spelt, scrambled again with a seed from the input, comes back whole.
    if (n >= 2) {
        int nBlock = 0;
        const std::unique_ptr<uint8_t[]> pAgain = BXSystem::encryptData(record.data(), n, nBlock, in.u32());
        const std::unique_ptr<uint8_t[]> pBack = BXSystem::decryptData(pAgain.get(), nBlock, nOut);
        if (!pBack || nOut != n || std::memcmp(pBack.get(), record.data(), record.size()) != 0)
            std::abort();
    }
    return 0;
}
