// ravelmoor-maps dump: builds one map against the recording host and prints what it built, the
// schedule as the battle state's difficulty rescaling leaves it.
#include "MapTool.h"

#include "maps/FreestyleTable.h"
#include "maps/FreestyleWaves.h"
#include "maps/MapLoader.h"
#include "maps/MapLoaderRecorder.h"
#include "model/Data.h"
#include "model/DataSpecialSpawn.h"
#include "model/DataType.h"

#include <memory>

namespace {

// Indexed directly by options.nMode when the header line is printed, so the order must follow the
// Data::GAME_MODE values and a mode has to lie from 0 to 4.
const char* const kModeNames[] = {"campaign", "classic", "extended", "duel", "freestyle"};
// Indexed by a special spawn's m_nKind: 0 prints "falling", 1 "rising", 2 "appearing". A new kind
// needs its word here, in the same position.
const char* const kSpecialKinds[] = {"falling", "rising", "appearing"};

void printPaths(const Data& data)
{
    std::printf("paths\n");
    for (int i = 0; i < Data::PATH_COUNT; ++i) {
        const UnitPath& p = *data.getPathPtr(i);
        // An empty path gets no line. The skip also guards the print below, which reads the last
        // point at m_nLen - 1 and would index -1 for a path without points.
        if (p.m_nLen == 0)
            continue;
        int nTunnel = 0, nFall = 0;
        for (int k = 0; k < p.m_nLen; ++k) {
            // Each comparison adds 0 or 1, so the two sums count the points of each type; points
            // of other types show up only in the total m_nLen.
            nTunnel += p.m_nType[k] == UnitPath::TYPE_TUNNEL;
            nFall += p.m_nType[k] == UnitPath::TYPE_FALL;
        }
        std::printf("  path %d: %d points, waiting limit %d, dest %d %d, from (%d, %d) to (%d, %d), tunnel points %d, "
                    "fall points %d\n",
                    i, p.m_nLen, p.m_nWaitingLimit, p.m_nDestType, p.m_nDestParam, p.m_nX[0], p.m_nY[0],
                    p.m_nX[p.m_nLen - 1], p.m_nY[p.m_nLen - 1], nTunnel, nFall);
    }
}

void printSlots(const Data& data)
{
    std::printf("slots\n");
    for (int i = 0; i < data.getTowerTemplateCount(); ++i) {
        const TowerTemplate& t = *data.getTowerTemplate(i);
        std::printf("  slot %d at (%d, %d) type %d:", i, t.m_Pos.m_nX, t.m_Pos.m_nY, t.m_nType);
        for (int s = 0; s < TowerPath::SIDE_COUNT; ++s) {
            // Side 0 is labelled L and the other R, each followed by its branch lengths in points.
            // With two branches of 12 and 0 points, side 0 prints " L 12 0", so unused branches
            // stay visible as zeros.
            std::printf(" %s", s == 0 ? "L" : "R");
            for (int b = 0; b < TowerPath::BRANCH_COUNT; ++b)
                std::printf(" %d", t.m_Path.m_Branch[s][b].m_nLen);
        }
        std::printf("\n");
    }
}

void printSchedule(const DataGame& game, const char* pWhose)
{
    std::printf("schedule of the %s: %d waves, %d special spawns, cycle %d\n", pWhose, game.m_Waves.size(),
                game.m_SpecialSpawns.size(), game.m_nRepeatAdvanceTime);
    for (int w = 0; w < game.m_Waves.size(); ++w) {
        const DataWave& wave = *game.getWave(w);
        std::printf("  wave %d attack %d\n", w, wave.m_nAttackTime);
        // A wave keeps its groups in parallel arrays: index g in each of them describes the same
        // group, and only the first m_nSpawnCount entries are printed.
        for (int g = 0; g < wave.m_nSpawnCount; ++g)
            std::printf("    group %d: type %d x%d spacing %d level %d path %d delay %d/%d hp %d spawnhp %d "
                        "features %d%s\n",
                        g, wave.m_nWalkerType[g], wave.m_nCount[g], wave.m_nSpacing[g], wave.m_nLevel[g],
                        wave.m_nPath[g], wave.m_nSpawnDelay[g], wave.m_nAttackDelay[g], wave.m_nHP[g],
                        wave.m_nSpawnHP[g], wave.m_nFeatures[g], wave.m_bPriority[g] ? " priority" : "");
    }
    for (int i = 0; i < game.m_SpecialSpawns.size(); ++i) {
        const DataSpecialSpawn& s = *game.getSpecialSpawn(i);
        std::printf("  special %d: turn %d %s type %d level %d path %d pos %d y %d hp %d%s\n", i, s.m_nTime,
                    kSpecialKinds[s.m_nKind], s.m_nType, s.m_nLevel, s.m_nPath, s.m_nPos, s.m_nY, s.m_nHPDelta,
                    s.m_bNewWave ? " new-wave" : "");
    }
}

} // namespace

// Returns 1 when the script, the freestyle table or the map cannot be loaded, and 0 after a full
// dump. The dump's own lines start only once the map is loaded and its schedule rescaled, so a
// failed load leaves no half-printed map.
int runDump(const DumpOptions& options)
{
    MapScript script;
    if (!readBundleScript(options.nMap, script))
        return 1;
    // Declared before the Data that is built on it, so it is destroyed after it.
    const auto pTypes = std::make_unique<DataType>();
    const auto pData = std::make_unique<Data>(*pTypes, nullptr);
    Data& data = *pData;
    data.init();
    data.restart(options.nMode, options.bEndless, options.nMap, options.nDifficulty);
    data.m_Game.loadTowerData();
    // The hero and both options are written after the restart and before the loader runs, so they
    // are the profile values in place while the map is built.
    data.m_Profile.m_nActiveHero = options.nHero;
    data.m_Profile.m_nOptions[DataProfile::OPT_HQ_GRAPHICS] = options.bHQ ? DataProfile::OPTION_ON : 0;
    data.m_Profile.m_nOptions[DataProfile::OPT_EXTRA_ANIM] = options.bExtraAnim ? DataProfile::OPTION_ON : 0;

    // A freestyle game's state as the world map would draw it, from seed 0.
    FreestyleTable table;
    if (options.nMode == Data::GAME_MODE_FREESTYLE) {
        if (!readBundleFreestyleTable(table))
            return 1;
        // Seed 0 and five waves, fixed so that repeated dumps of a map agree. It also fills the
        // profile's stars and unlocks through seasonProfile, and has to come before loadMap
        // because the generator works from this state.
        drawFreestyleState(data, options.nMap, 0, 5);
    }
    // Built in every mode; outside freestyle the table it gets was never read from the bundle. The
    // loader is handed the generator's address, so the generator has to live until loading is
    // over.
    FreestyleWaves generator(table);
    MapLoaderRecorder host(data);
    MapLoader loader(data, host);
    loader.setFreestyleSource(&generator);
    if (!loader.loadMap(options.nMap, script)) {
        std::fprintf(stderr, "%s\n", loader.error().format().c_str());
        return 1;
    }
    // Must follow loadMap, which supplies both the waves and the end turn used here. Without this
    // step the dump would show the schedule as loaded. The opponent's schedule is rescaled under
    // the same duel test that later prints it.
    data.m_Game.rescaleSchedule(loader.getEndTurn());
    if (options.nMode == Data::GAME_MODE_DUEL)
        data.m_GameOpponent.rescaleSchedule(loader.getEndTurn());

    std::printf("map %d %s (%s), mode %d %s%s, difficulty %d, hero %d, hq %d, extra-anim %d\n", options.nMap,
                MapScript::mapName(options.nMap), script.fileName().c_str(), options.nMode, kModeNames[options.nMode],
                options.bEndless ? " endless" : "", options.nDifficulty, options.nHero, options.bHQ,
                options.bExtraAnim);
    if (options.nMode == Data::GAME_MODE_FREESTYLE)
        printFreestyleState(data.m_Freestyle);
    // The separating space is printed only when there is a lower background: "a" and "b" give
    // "backgrounds a b", while "a" alone leaves no trailing space.
    std::printf("backgrounds %s%s%s\n", host.m_strUpper.c_str(), host.m_strLower.empty() ? "" : " ",
                host.m_strLower.c_str());
    std::printf("height %d\nheroic %d\nintro path %d %s\nunlock %d\nsort by y %d\nsnow %d\n", host.m_nMapHeight,
                host.m_nHeroicScore, host.m_nIntroPath, host.m_bIntroScrollDown ? "down" : "up",
                host.m_nUnlockUnitType, host.m_bSortByY, host.m_bSnow);
    std::printf("available unit types");
    for (int t = 0; t < DataTowerType::TYPE_COUNT; ++t)
        if (data.m_Game.m_TowerTypes[t].m_bAvailable)
            std::printf(" %d", t);
    std::printf("\n");
    printPaths(data);
    printSlots(data);
    std::printf("markers\n");
    for (const auto& m : host.m_Markers)
        std::printf("  marker %d at (%d, %d)\n", m.nDirection, m.nX, m.nY);
    std::printf("decorations\n");
    // The sheet number is printed as a word: 0 is "lower", any other value "extra".
    for (const MapDecoration& d : host.m_Decorations)
        std::printf("  %s (%d, %d) %dx%d step %d, %d frames at (%d, %d) period %d\n", d.nSheet ? "extra" : "lower",
                    d.nSrcX, d.nSrcY, d.nWidth, d.nHeight, d.nStep, d.nFrames, d.nX, d.nY, d.nPeriod);
    printSchedule(data.m_Game, "player");
    if (options.nMode == Data::GAME_MODE_DUEL)
        printSchedule(data.m_GameOpponent, "opponent");
    std::printf("used enemy types");
    // The bound is a literal, so it has to stay within the length of the recorder's
    // m_bUsedWalkerTypes; a type numbered 40 or more would not be listed.
    for (int t = 0; t < 40; ++t)
        if (host.m_bUsedWalkerTypes[t])
            std::printf(" %d", t);
    // The leading newline ends the list of enemy types. The turn shown is the one the rescaling
    // was given.
    std::printf("\nend turn %d\n", loader.getEndTurn());
    return 0;
}
