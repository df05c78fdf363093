// What the map loader needs of the battle screen and the application, besides the data model it
// builds itself: the screen's fields, its markers and decorations, the enemy-type check, the
// shops, the snow switch, the soldiers' image and the battle states' preparation. The battle
// screen implements it; a recording twin stands in for it in tools and tests.
#pragma once

#include <string>

class BXImage;
class Data;
class DataGame;

// A looping background decoration: frame k of the strip is the width x height rectangle at
// (srcX + k * step, srcY) of the sheet, drawn at (x, y) for period ticks per frame.
struct MapDecoration {
    int nSheet = 0;  // MapRecord::SHEET_LOWER (the map's lower background) or SHEET_EXTRA ("extra.png")
    int nSrcX = 0;   // sheet pixels
    int nSrcY = 0;
    int nWidth = 0;
    int nHeight = 0;
    int nStep = 0;   // sheet pixels between frames
    int nFrames = 0;
    int nX = 0;      // map pixels
    int nY = 0;
    int nPeriod = 0; // ticks per frame
};

class MapLoaderHost {
public:
    virtual ~MapLoaderHost() = default;

    // The application's two weapon and armour shops regenerate their stock, each only when it
    // has been shown before; the third shop is left alone.
    virtual void regenerateShops() = 0;
    // Tutorial flags and step, Armageddon hold, sorting by y on, heroic score 0, introduction
    // from path 0 scrolling down, no unlock.
    virtual void resetScreenFields() = 0;
    // Extra ticks 0, no enemy type used, both backgrounds deleted, full-size background.
    virtual void resetScreenResources() = 0;

    // The map's pictures, loaded at once; pLower is null for a map of one picture.
    virtual void setBackgrounds(const char* pUpper, const char* pLower) = 0;
    virtual void setMapHeight(int nPixels) = 0;
    virtual void setHeroicScore(int nScore) = 0;
    virtual void setIntro(int nPath, bool bScrollDown) = 0;
    virtual void setUnlockUnitType(int nUnitType) = 0;
    // Decorations and markers belong to the player's battle state and join draw layer 0.
    virtual void addDecoration(const MapDecoration& decoration) = 0;
    // direction 1 points right, 0 left; (x, y) is the map point the marker stands above.
    virtual void addMarker(int nDirection, int nX, int nY) = 0;
    virtual void setSortByY(bool bSort) = 0;

    // The enemy type drawn for a scripted type (the HQ pictures' replacements), and marking a
    // type whose sprite sheet the loading screen must load.
    virtual int checkWalkerType(int nType) = 0;
    virtual void markWalkerTypeUsed(int nType) = 0;

    virtual void setInGameSnow(bool bSnow) = 0;
    // The sprite sheet of the active hero's soldiers; borrowed.
    virtual BXImage* getImageSoldiers() = 0;
    // The battle screen's width in map pixels; the duel opponent is mirrored about width - 1.
    virtual int getMapWidth() const = 0;

    // The battle state's preparation. applyProfile writes the gold and lives bonuses and the
    // double-lives flag from the profile; prepareMapData takes them with the end turn (the
    // schedule's cycle length) and the mirror axis (0 for the player's state).
    virtual void preparePlayerData(DataGame& game) = 0;
    virtual void applyProfile(DataGame& game, int& nGoldBonus, int& nLivesBonus, bool& bDoubleLives) = 0;
    virtual void prepareMapData(DataGame& game, int nGoldBonus, int nLivesBonus, int nEndTurn, BXImage* pSoldiers,
                                int nMirrorX, bool bDoubleLives) = 0;
};

// The freestyle mode's waves: after the map's own part is built, fills the player's battle state
// with generated waves (and may empty slots, mark enemy types used and aim the introduction) and
// answers the end turn that replaces the script's.
class FreestyleWaveSource {
public:
    virtual ~FreestyleWaveSource() = default;
    // An end turn of 0 or less means the generator failed; failure() then says why.
    virtual int generateWaves(Data& data, MapLoaderHost& host, int nMap, int nMapHeight) = 0;
    virtual const std::string& failure() const
    {
        static const std::string strNone;
        return strNone;
    }
};
