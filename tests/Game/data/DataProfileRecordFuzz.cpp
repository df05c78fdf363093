// Fuzz target over the profile record readers: raw bytes, and valid records of several versions
// edited by the input. Nothing may crash; a record that is accepted must write back and read again
// to the same bytes, and its items must describe themselves without tripping an assertion.
#include "BXBuffer.h"
#include "ProfileRecordEdits.h"
#include "model/DataProfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using gametest::editPosition;
using gametest::putInt;
using Bytes = gametest::RecordBytes;

// A version 9 record with items, events and counters, and the same profile as a version 8 record
// (its storage empty, so the last 48 storage records are dropped whole).
const Bytes& baseRecord(bool bVersion8)
{
    static const std::vector<Bytes> records = [] {
        DataProfile profile;
        profile.reset();
        profile.m_nTokens = 4321;
        profile.m_nActiveHero = 3;
        profile.m_Tracker.m_nCounters[1][47] = 1024;
        profile.m_Heroes[3].m_nStars[1] = 7;
        profile.m_Heroes[0].m_Items[0].createSpecialItem(1);
        profile.m_Heroes[0].m_Items[1].createIAPItem(4);
        profile.m_Inventory[0].createIAPItem(12);
        profile.addEventMapComplete("Cloudpass", 4, 2, 100, 5, 6, 0, false, 1);
        Bytes v9 = gametest::profileRecord(profile);
        Bytes v8 = v9;
        const size_t nEvents = 4 + 2 * (4 + 4) + std::strlen("A new quest appeared at Dariviruvo") + 2 +
                               std::strlen("Victory at Cloudpass (Veteran)") + 1 +
                               std::strlen("Token: 5   Score: 100   Exp: 6") + 1;
        const size_t nDropEnd = v8.size() - nEvents;
        v8.erase(v8.begin() + static_cast<long>(nDropEnd - 48 * 157), v8.begin() + static_cast<long>(nDropEnd));
        v8[0] = 8;
        return std::vector<Bytes>{v9, v8};
    }();
    return records[bVersion8 ? 1 : 0];
}

// Applies up to five edits of four bytes each: an operation, a position within the record, a value.
// Few edits keep many records readable, so the checks after a successful read run often.
void edit(Bytes& record, const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return;
    const size_t nEdits = pData[0] % 6;
    ++pData;
    --nSize;
    for (size_t i = 0; i / 4 < nEdits && i + 4 <= nSize && !record.empty(); i += 4) {
        size_t nAt = editPosition(pData + i + 1, record.size());
        uint8_t nValue = pData[i + 3];
        switch (pData[i] % 8) {
        case 0:
        case 1: record[nAt] ^= nValue; break;
        case 2:
        case 3:
        case 4: {
            // A small int, as counts, indices and versions are.
            int n = static_cast<int>(nValue) - 128;
            putInt(record, nAt, static_cast<unsigned>(n));
            break;
        }
        case 5: record.resize(nAt); break;
        default: record[nAt] = nValue; break;
        }
    }
}

void check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    Bytes record;
    switch (pData[0] % 4) {
    case 0: record.assign(pData + 1, pData + nSize); break;
    case 1: record = baseRecord(false); break;
    case 2: record = baseRecord(true); break;
    default:
        record = baseRecord(false);
        record[0] = static_cast<uint8_t>(pData[0] / 4 % 16);
        break;
    }
    if (pData[0] % 4 != 0)
        edit(record, pData + 1, nSize - 1);

    DataProfile profile;
    BXBuffer in = BXBuffer::copyOf(record.data(), static_cast<int>(record.size()));
    if (!profile.persistData(in, true))
        return 0;

    Bytes written = gametest::profileRecord(profile);
    DataProfile again;
    BXBuffer reread = BXBuffer::copyOf(written.data(), static_cast<int>(written.size()));
    check(again.persistData(reread, true));
    check(gametest::profileRecord(again) == written);

    DataArtifact::ToolTipContext context;
    context.pProfile = &again;
    char area[2048];
    auto describe = [&](const DataArtifact& item) {
        if (!item.isEmpty()) {
            item.getToolTip(context, true);
            item.getMarkColour();
            item.getShortName(10);
        }
    };
    for (const DataArtifact& item : again.m_Inventory)
        describe(item);
    for (const DataArtifact& item : again.m_Storage)
        describe(item);
    for (const DataHero& hero : again.m_Heroes) {
        for (const DataArtifact& item : hero.m_Items)
            describe(item);
        hero.getOwnReputationName();
        hero.canEquip(hero.m_Items[0], again.m_nActiveHero);
    }
    again.printItemDescForChallenge(area, sizeof(area), context);
    again.calcNetWorth();
    again.lowestUltimateLevel();
    again.addEventUnlockUltimate();
    return 0;
}
