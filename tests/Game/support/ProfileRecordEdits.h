// What the fuzz targets over stored profiles share: the profile as the game stores it, and the
// pieces of their byte edits (where an edit lands, an int written over the record).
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

} // namespace gametest
