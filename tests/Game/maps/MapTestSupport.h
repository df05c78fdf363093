// Shared set-up of the map tests: the type tables, the nine scripts read once from the source
// tree, a battle root built for one mode, difficulty, hero and options, and a stand-in for the
// freestyle generator.
#pragma once

#include "maps/MapLoader.h"
#include "maps/MapLoaderRecorder.h"
#include "maps/MapScript.h"
#include "model/Data.h"
#include "model/DataType.h"
#include "../support/MemoryStoreSystem.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace maptest {

inline const DataType& types()
{
    static const DataType* pTypes = new DataType();
    return *pTypes;
}

inline std::string readText(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string scriptText(int nMap)
{
    return readText(std::string(RAVELMOOR_SOURCE_DIR) + "/data/maps/" + MapScript::scriptFileName(nMap));
}

// Map nMap's script from the source tree, read and parsed once per test binary.
inline const MapScript& mapScript(int nMap)
{
    static std::vector<std::unique_ptr<MapScript>> scripts(MapScript::MAP_COUNT);
    if (scripts[nMap] == nullptr) {
        scripts[nMap] = std::make_unique<MapScript>();
        std::vector<MapScriptError> errors;
        scripts[nMap]->parse(scriptText(nMap), MapScript::scriptFileName(nMap), errors);
    }
    return *scripts[nMap];
}

inline MapScript parsed(const std::string& strText, std::vector<MapScriptError>* pErrors = nullptr)
{
    MapScript script;
    std::vector<MapScriptError> errors;
    script.parse(strText, "test.map", errors);
    if (pErrors != nullptr)
        *pErrors = errors;
    return script;
}

struct LoadSetup {
    int nMode = Data::GAME_MODE_CAMPAIGN;
    bool bEndless = false;
    int nDifficulty = 1;
    int nHero = 0;
    bool bHQ = false;
    bool bExtraAnim = false;
};

// Fills the player's state with a fixed schedule, as the freestyle generator would, and notes
// what it found when it was called.
class StandInFreestyle : public FreestyleWaveSource {
public:
    int generateWaves(Data& data, MapLoaderHost& host, int nMap, int nMapHeight) override
    {
        ++m_nCalls;
        m_nMap = nMap;
        m_nMapHeight = nMapHeight;
        m_nWavesBefore = data.m_Game.m_Waves.size();
        m_nTemplatesBefore = data.getTowerTemplateCount();
        for (int i = 0; i < m_nWaves; ++i) {
            data.m_Game.addWave(600 + 900 * i);
            const int t = host.checkWalkerType(3);
            host.markWalkerTypeUsed(t);
            data.m_Game.addSpawnToWave(t, 5, 100, 0, 0, -1);
        }
        return m_nEndTurn;
    }
    int m_nWaves = 2;
    int m_nEndTurn = 4321;
    int m_nCalls = 0;
    int m_nMap = -1;
    int m_nMapHeight = 0;
    int m_nWavesBefore = -1;
    int m_nTemplatesBefore = -1;
};

// A battle root set up as the battle screen leaves it before the map is loaded.
class Battle {
public:
    explicit Battle(const LoadSetup& setup = LoadSetup()) : m_pData(std::make_unique<Data>(types(), nullptr))
    {
        m_pData->init();
        m_pData->restart(setup.nMode, setup.bEndless, 0, setup.nDifficulty);
        m_pData->m_Game.loadTowerData();
        m_pData->m_Profile.m_nActiveHero = setup.nHero;
        m_pData->m_Profile.m_nOptions[DataProfile::OPT_HQ_GRAPHICS] = setup.bHQ ? DataProfile::OPTION_ON : 0;
        m_pData->m_Profile.m_nOptions[DataProfile::OPT_EXTRA_ANIM] = setup.bExtraAnim ? DataProfile::OPTION_ON : 0;
        m_pHost = std::make_unique<MapLoaderRecorder>(*m_pData);
        m_pLoader = std::make_unique<MapLoader>(*m_pData, *m_pHost);
        m_pLoader->setFreestyleSource(m_pFreestyle.get());
    }

    bool load(int nMap) { return load(nMap, mapScript(nMap)); }
    bool load(int nMap, const MapScript& script)
    {
        m_pData->m_nMap = nMap;
        return m_pLoader->loadMap(nMap, script);
    }

    Data& data() { return *m_pData; }
    DataGame& player() { return m_pData->m_Game; }
    DataGame& opponent() { return m_pData->m_GameOpponent; }
    MapLoaderRecorder& host() { return *m_pHost; }
    MapLoader& loader() { return *m_pLoader; }
    StandInFreestyle& freestyle() { return *m_pFreestyle; }
    const TowerTemplate& slot(int i) { return *m_pData->getTowerTemplate(i); }
    const UnitPath& path(int i) { return *m_pData->getPathPtr(i); }

private:
    std::unique_ptr<Data> m_pData;
    std::unique_ptr<MapLoaderRecorder> m_pHost;
    std::unique_ptr<MapLoader> m_pLoader;
    std::unique_ptr<StandInFreestyle> m_pFreestyle = std::make_unique<StandInFreestyle>(); // a Battle may move
};

} // namespace maptest
