// Reads arbitrary bytes as a saved record: the first byte chooses the sequence of items, the rest
// is the record. Any read must either succeed inside the valid bytes or fail without moving the
// cursor, and a record that reads whole must write back to the very same bytes.
#include "BXBuffer.h"
#include "BXString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1 || nSize > 1 << 16)
        return 0;
    uint8_t nPlan = pData[0];
    const int nRecord = static_cast<int>(nSize - 1);
    BXBuffer reader = BXBuffer::copyOf(pData + 1, nRecord);
    BXBuffer writer;
    bool bWhole = true;
    for (int nItem = 0; nItem < 64 && reader.getRemaining() > 0; nItem++) {
        int nBefore = reader.getReadPos();
        bool bOk = false;
        // Two bits of the plan per item, cycling.
        switch ((nPlan >> ((nItem % 4) * 2)) & 3) {
        case 0: {
            int n = 0;
            bOk = reader.persist(n, true);
            if (bOk)
                writer.persist(n, false);
            break;
        }
        case 1: {
            // Bools are not canonical (7 reads as true), so they are read but not compared.
            bool b = false;
            bOk = reader.persist(b, true);
            bWhole = false;
            break;
        }
        case 2: {
            BXRect rect;
            bOk = reader.persist(rect, true);
            if (bOk)
                writer.persist(rect, false);
            break;
        }
        default: {
            BXString text;
            bOk = reader.persist(text, true);
            if (bOk) {
                check(text.getLength() == reader.getReadPos() - nBefore - 1);
                writer.persist(text, false);
            }
            break;
        }
        }
        check(reader.getReadPos() <= reader.getSize());
        if (!bOk) {
            check(reader.getReadPos() == nBefore);
            check(reader.isFailed());
            bWhole = false;
            break;
        }
    }
    if (bWhole) {
        // Everything read so far was written back: the same bytes, in the same order.
        check(writer.getSize() == reader.getReadPos());
        check(writer.getSize() == 0 || std::memcmp(writer.getData(), pData + 1, static_cast<size_t>(writer.getSize())) == 0);
    }
    return 0;
}
