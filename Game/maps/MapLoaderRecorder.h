// MapLoaderRecorder: a MapLoaderHost that keeps what the loader hands it and logs every call in
// order, for tools that build a map without a battle screen and for the loader's tests.
#pragma once

#include "maps/MapLoaderHost.h"

#include <string>
#include <vector>

class MapLoaderRecorder : public MapLoaderHost {
public:
    struct Marker {
        int nDirection;
        int nX;
        int nY;
    };
    struct Preparation {
        const DataGame* pGame;
        int nGoldBonus;
        int nLivesBonus;
        int nEndTurn;
        int nMirrorX;
        bool bDoubleLives;
    };
    static constexpr int MAP_WIDTH = 1950; // the battle screen's width, both halves of a duel

    // The data root is borrowed; its profile's HQ Graphics option decides the type check.
    explicit MapLoaderRecorder(const Data& data) : m_Data(data) {}

    void regenerateShops() override { log("regenerateShops"); }
    void resetScreenFields() override;
    void resetScreenResources() override;
    void setBackgrounds(const char* pUpper, const char* pLower) override;
    void setMapHeight(int nPixels) override;
    void setHeroicScore(int nScore) override;
    void setIntro(int nPath, bool bScrollDown) override;
    void setUnlockUnitType(int nUnitType) override;
    void addDecoration(const MapDecoration& decoration) override;
    void addMarker(int nDirection, int nX, int nY) override;
    void setSortByY(bool bSort) override;
    // 31 becomes 32 and 34 becomes 35 while the profile's HQ Graphics option is above 0.
    int checkWalkerType(int nType) override;
    void markWalkerTypeUsed(int nType) override;
    void setInGameSnow(bool bSnow) override;
    BXImage* getImageSoldiers() override;
    int getMapWidth() const override { return MAP_WIDTH; }
    void preparePlayerData(DataGame& game) override;
    // Hands back the bonuses set in m_nProfileGold, m_nProfileLives and m_bProfileDoubleLives.
    void applyProfile(DataGame& game, int& nGoldBonus, int& nLivesBonus, bool& bDoubleLives) override;
    void prepareMapData(DataGame& game, int nGoldBonus, int nLivesBonus, int nEndTurn, BXImage* pSoldiers,
                        int nMirrorX, bool bDoubleLives) override;

    // Every call, in order, as "name args".
    std::vector<std::string> m_Calls;

    // The screen's fields as the calls left them.
    std::string m_strUpper;
    std::string m_strLower;
    int m_nMapHeight = 0;
    int m_nHeroicScore = 0;
    int m_nIntroPath = 0;
    bool m_bIntroScrollDown = true;
    int m_nUnlockUnitType = -1;
    bool m_bSortByY = true;
    bool m_bSnow = false;
    bool m_bUsedWalkerTypes[40] = {};
    std::vector<Marker> m_Markers;
    std::vector<MapDecoration> m_Decorations;
    std::vector<Preparation> m_Preparations;

    // What applyProfile writes.
    int m_nProfileGold = 0;
    int m_nProfileLives = 0;
    bool m_bProfileDoubleLives = false;

private:
    void log(std::string strCall) { m_Calls.push_back(std::move(strCall)); }
    const Data& m_Data;
};
