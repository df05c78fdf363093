// ravelmoor-maps summary: each map's figures counted from its script's records, every record
// counted whatever its condition.
#include "MapTool.h"

#include <map>

// Prints one CSV row for each map by reading its bundled script and walking the records once, in
// script order. A map whose script can't be read gets no row and turns the exit status to 1, but
// the loop goes on to the remaining maps. Height, heroic and end turn keep the last value met,
// while most other figures are counts. Waypoints are credited to the path record that came last
// before them, so the order of the records matters.
int runSummary()
{
    std::printf("map,name,script,height,heroic,markers,paths,waypoints,slots,waves,groups,special,first_attack,"
                "last_attack,end_turn\n");
    int nStatus = 0;
    for (int nMap = 0; nMap < MapScript::MAP_COUNT; ++nMap) {
        MapScript script;
        if (!readBundleScript(nMap, script)) {
            nStatus = 1;
            continue;
        }
        int nHeight = 0, nHeroic = 0, nMarkers = 0, nSlots = 0, nWaves = 0, nGroups = 0, nSpecial = 0;
        // -1 means no wave was met and is printed as such for a script without waves.
        int nFirstAttack = -1, nLastAttack = -1, nEndTurn = 0;
        // Ordered by path number, so the nth waypoint count in one column belongs to the nth path
        // in the other.
        std::map<int, int> points; // path -> waypoints
        int nPath = -1;
        for (const MapRecord& r : script.records()) {
            switch (r.nKeyword) {
            case MapRecord::KW_HEIGHT: nHeight = r.args[0]; break;
            case MapRecord::KW_HEROIC: nHeroic = r.args[0]; break;
            case MapRecord::KW_ENDTURN: nEndTurn = r.args[0]; break;
            case MapRecord::KW_MARKER: ++nMarkers; break;
            case MapRecord::KW_PATH:
                nPath = r.args[0];
                // Indexing alone creates the entry at 0, so a path without points is still listed.
                points[nPath];
                break;
            case MapRecord::KW_POINT: ++points[nPath]; break;
            case MapRecord::KW_SLOT: ++nSlots; break;
            case MapRecord::KW_WAVE:
                ++nWaves;
                if (nFirstAttack < 0)
                    nFirstAttack = r.args[0];
                nLastAttack = r.args[0];
                break;
            case MapRecord::KW_SPAWN: ++nGroups; break;
            case MapRecord::KW_FALL:
            case MapRecord::KW_FALL_SHOWER:
            case MapRecord::KW_RISE_SHOWER:
            case MapRecord::KW_RISE_SHOWER2:
            case MapRecord::KW_APPEAR_SHOWER: ++nSpecial; break;
            default: break;
            }
        }
        std::string strPaths, strPoints;
        for (const auto& [n, nCount] : points) {
            // Paths 0 and 2 with 5 and 3 points give "0 2" and "5 3".
            strPaths += (strPaths.empty() ? "" : " ") + std::to_string(n);
            strPoints += (strPoints.empty() ? "" : " ") + std::to_string(nCount);
        }
        std::string strScript = script.fileName();
        // Without a dot, rfind gives npos and the whole name stays.
        strScript = strScript.substr(0, strScript.rfind('.'));
        std::printf("%d,%s,%s,%d,%d,%d,%s,%s,%d,%d,%d,%d,%d,%d,%d\n", nMap, MapScript::mapName(nMap),
                    strScript.c_str(), nHeight, nHeroic, nMarkers, strPaths.c_str(), strPoints.c_str(), nSlots,
                    nWaves, nGroups, nSpecial, nFirstAttack, nLastAttack, nEndTurn);
    }
    return nStatus;
}
