// MapLoader: builds a map from its script. It resets the battlefield, applies the script's
// records to the data root (paths, guild slot templates), the battle states in play (waves) and,
// through MapLoaderHost, to the battle screen and the application, then prepares the battle
// states. A script is checked whole before the first call, so a bad script builds nothing.
#pragma once

#include "maps/MapLoaderHost.h"
#include "maps/MapScript.h"

#include <vector>

class Data;
class DataGame;

// What decides which records apply and how: taken from the data root at load time.
struct MapLoadContext {
    int nMode = 0;        // Data::GAME_MODE_*
    int nDifficulty = 1;  // 0-6
    bool bExtraAnim = false;
    int nActiveHero = 0;  // 0-3

    static MapLoadContext of(const Data& data);
    // Whether a record's condition holds.
    bool holds(const MapRecord& record) const;
};

class MapLoader {
public:
    // Both borrowed for the loader's life.
    MapLoader(Data& data, MapLoaderHost& host) : m_Data(data), m_Host(host) {}

    // Mode 4's waves; borrowed, may be null (a freestyle load is then refused).
    void setFreestyleSource(FreestyleWaveSource* pSource) { m_pFreestyle = pSource; }

    // Reads map nMap's script from the bundle and builds the map for the mode, difficulty,
    // profile and options in the data root. False when the map index is outside 0-8 or the
    // script is missing or malformed: no call has then been made, and error() tells why.
    bool loadMap(int nMap);
    // The same with the script already read (it must be map nMap's).
    bool loadMap(int nMap, const MapScript& script);

    const MapScriptError& error() const { return m_Error; }
    // The end turn of the last successful load (the generator's in freestyle mode).
    int getEndTurn() const { return m_nEndTurn; }
    int getMapHeight() const { return m_nMapHeight; }

    // Everything the records applied in this context would trip over, without a call: the
    // required header records, geometry within the paths' and branches' capacity, the unit
    // paths complete, waves with their groups, modifiers and special spawns in order, shower
    // ranges inside their paths, and a schedule in each battle state in play (freestyle mode
    // leaves that to its generator). Appends each problem found; true when there was none.
    static bool check(const MapScript& script, const MapLoadContext& context, std::vector<MapScriptError>& errors);
    // check over every context a script can meet (modes 0-3, difficulties 0-6, Extra Anim off
    // and on), each problem reported once.
    static bool checkAllContexts(const MapScript& script, std::vector<MapScriptError>& errors);

private:
    struct Locals {
        int nGoldBonus = 0;
        int nLivesBonus = 0;
        bool bDoubleLives = false;
        int nEndTurn = -1;
        bool bSnow = false;
        int nMapHeight = 0;
    };
    void applyHeader(const std::vector<const MapRecord*>& records, const MapLoadContext& context, Locals& locals);
    void applyPaths(const std::vector<const MapRecord*>& records);
    void applyWaves(const std::vector<const MapRecord*>& records, const MapLoadContext& context);
    void applySlots(const std::vector<const MapRecord*>& records, const MapLoadContext& context);
    void applyPreset(const MapRecord& slot, const MapLoadContext& context);
    void finish(const MapLoadContext& context, Locals& locals);
    // Leaves no trace of a map: empty paths, no waves in either state, no slot templates.
    void discardMap();
    bool fail(const std::string& strFile, int nLine, std::string strReason);

    Data& m_Data;
    MapLoaderHost& m_Host;
    FreestyleWaveSource* m_pFreestyle = nullptr;
    MapScriptError m_Error;
    int m_nEndTurn = -1;
    int m_nMapHeight = 0;
};
