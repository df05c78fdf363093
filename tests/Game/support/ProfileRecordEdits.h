// What the fuzz targets over stored profiles share: the profile as the game stores it, the pieces
// of their byte edits (where an edit lands, an int written over the record), and the record an
// input stands for.
#pragma once

#include "BXBuffer.h"
#include "model/DataProfile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gametest {

using RecordBytes = std::vector<uint8_t>;

inline RecordBytes profileRecord(DataProfile& profile)
{
    BXBuffer out;
    profile.persistData(out, false);
    return {out.getData(), out.getData() + out.getSize()};
}

// Where an edit lands: the two bytes at pPlace (low byte first) as a fraction of the record.
inline size_t editPosition(const uint8_t* pPlace, size_t nRecordSize)
{
    return (static_cast<size_t>(pPlace[0]) | static_cast<size_t>(pPlace[1]) << 8) * nRecordSize / 65536;
}

// Writes n at nAt in little-endian order, as much of it as fits before the record's end.
inline void putInt(RecordBytes& record, size_t nAt, unsigned n)
{
    for (size_t k = 0; k < 4 && nAt + k < record.size(); ++k)
        record[nAt + k] = static_cast<uint8_t>(n >> (8 * k));
}

// The record a fuzz input of at least one byte stands for: when its first byte is a multiple of
// four, the rest of the input as it is; else the base record with the rest's edits applied.
inline RecordBytes inputRecord(const uint8_t* pData, size_t nSize, const RecordBytes& base,
                               void (*edit)(RecordBytes&, const uint8_t*, size_t))
{
    if (pData[0] % 4 == 0)
        return RecordBytes(pData + 1, pData + nSize);
    RecordBytes record = base;
    edit(record, pData + 1, nSize - 1);
    return record;
}

} // namespace gametest
