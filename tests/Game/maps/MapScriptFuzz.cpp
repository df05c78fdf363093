// Fuzz target: any bytes as a map script. The reader and the checks must report, never crash;
// a script that passes the checks must load without reaching an assertion.
#include "maps/MapLoader.h"
#include "maps/MapLoaderRecorder.h"
#include "model/Data.h"
#include "model/DataType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const DataType* pTypes = new DataType();
    static Data* pRoot = [] {
        auto* p = new Data(*pTypes, nullptr);
        p->init();
        return p;
    }();
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    MapScript script;
    std::vector<MapScriptError> errors;
    if (!script.parse(text, "fuzz.map", errors))
        return 0;
    // The first bytes choose the mode, difficulty and options, so the loads cover them.
    const uint8_t nPick = nSize > 0 ? pData[0] : 0;
    pRoot->restart(nPick % 4, false, 0, (nPick / 4) % 7);
    pRoot->m_Game.loadTowerData();
    pRoot->m_Profile.m_nActiveHero = (nPick & 0x80) ? 3 : 0;
    pRoot->m_Profile.m_nOptions[DataProfile::OPT_EXTRA_ANIM] = (nPick & 0x40) ? DataProfile::OPTION_ON : 0;
    pRoot->m_Profile.m_nOptions[DataProfile::OPT_HQ_GRAPHICS] = (nPick & 0x20) ? DataProfile::OPTION_ON : 0;
    MapLoaderRecorder host(*pRoot);
    MapLoader loader(*pRoot, host);
    if (loader.loadMap(0, script))
        pRoot->m_Game.rescaleSchedule(loader.getEndTurn());
    return 0;
}
