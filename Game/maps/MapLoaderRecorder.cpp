// MapLoaderRecorder: the recording stand-in for the battle screen.
#include "maps/MapLoaderRecorder.h"

#include "model/Data.h"
#include "model/DataProfile.h"

namespace {
// A bool argument converts to int here, so a flag appears in the log as 1 or 0.
std::string str(int n)
{
    return std::to_string(n);
}
} // namespace

// Gives these five fields the same values the header initialises them with. Map height and snow
// stay as they were. Markers, decorations, preparations and the call log are not cleared by either
// reset, so a recorder used for two loads holds the entries of both.
void MapLoaderRecorder::resetScreenFields()
{
    log("resetScreenFields");
    m_bSortByY = true;
    m_nHeroicScore = 0;
    m_bIntroScrollDown = true;
    m_nIntroPath = 0;
    m_nUnlockUnitType = -1;
}

void MapLoaderRecorder::resetScreenResources()
{
    log("resetScreenResources");
    for (bool& b : m_bUsedWalkerTypes)
        b = false;
    m_strUpper.clear();
    m_strLower.clear();
}

// pUpper must not be null, because it is assigned to a std::string directly.
void MapLoaderRecorder::setBackgrounds(const char* pUpper, const char* pLower)
{
    m_strUpper = pUpper;
    // A null lower picture is kept as an empty string, and the log line then ends after the upper
    // name.
    m_strLower = pLower != nullptr ? pLower : "";
    log("setBackgrounds " + m_strUpper + (pLower != nullptr ? " " + m_strLower : std::string()));
}

void MapLoaderRecorder::setMapHeight(int nPixels)
{
    m_nMapHeight = nPixels;
    log("setMapHeight " + str(nPixels));
}

void MapLoaderRecorder::setHeroicScore(int nScore)
{
    m_nHeroicScore = nScore;
    log("setHeroicScore " + str(nScore));
}

void MapLoaderRecorder::setIntro(int nPath, bool bScrollDown)
{
    m_nIntroPath = nPath;
    m_bIntroScrollDown = bScrollDown;
    log("setIntro " + str(nPath) + " " + str(bScrollDown));
}

void MapLoaderRecorder::setUnlockUnitType(int nUnitType)
{
    m_nUnlockUnitType = nUnitType;
    log("setUnlockUnitType " + str(nUnitType));
}

void MapLoaderRecorder::addDecoration(const MapDecoration& d)
{
    m_Decorations.push_back(d);
    log("addDecoration " + str(d.nSheet) + " " + str(d.nSrcX) + " " + str(d.nSrcY) + " " + str(d.nWidth) + " " +
        str(d.nHeight) + " " + str(d.nStep) + " " + str(d.nFrames) + " " + str(d.nX) + " " + str(d.nY) + " " +
        str(d.nPeriod));
}

void MapLoaderRecorder::addMarker(int nDirection, int nX, int nY)
{
    m_Markers.push_back({nDirection, nX, nY});
    log("addMarker " + str(nDirection) + " " + str(nX) + " " + str(nY));
}

void MapLoaderRecorder::setSortByY(bool bSort)
{
    m_bSortByY = bSort;
    log("setSortByY " + str(bSort));
}

// Answers the replacement without marking it as used; that takes a separate markWalkerTypeUsed
// call.
int MapLoaderRecorder::checkWalkerType(int nType)
{
    log("checkWalkerType " + str(nType));
    if (m_Data.m_Profile.m_nOptions[DataProfile::OPT_HQ_GRAPHICS] > 0) {
        if (nType == 31)
            return 32;
        if (nType == 34)
            return 35;
    }
    return nType;
}

void MapLoaderRecorder::markWalkerTypeUsed(int nType)
{
    log("markWalkerTypeUsed " + str(nType));
    // The array has 40 entries, so a type outside 0-39 shows up in the log but sets no flag.
    if (nType >= 0 && nType < 40)
        m_bUsedWalkerTypes[nType] = true;
}

void MapLoaderRecorder::setInGameSnow(bool bSnow)
{
    m_bSnow = bSnow;
    log("setInGameSnow " + str(bSnow));
}

// There is no sprite sheet to lend. The null does no harm in prepareMapData below, which ignores
// its image parameter.
BXImage* MapLoaderRecorder::getImageSoldiers()
{
    log("getImageSoldiers");
    return nullptr;
}

void MapLoaderRecorder::preparePlayerData(DataGame& game)
{
    // The state is told apart by address: the data root's own m_Game is the player, and any other
    // object is logged as the opponent.
    log(std::string("preparePlayerData ") + (&game == &m_Data.m_Game ? "player" : "opponent"));
}

void MapLoaderRecorder::applyProfile(DataGame& game, int& nGoldBonus, int& nLivesBonus, bool& bDoubleLives)
{
    // All three outputs are overwritten, whatever the caller had put in them.
    nGoldBonus = m_nProfileGold;
    nLivesBonus = m_nProfileLives;
    bDoubleLives = m_bProfileDoubleLives;
    log(std::string("applyProfile ") + (&game == &m_Data.m_Game ? "player" : "opponent"));
}

void MapLoaderRecorder::prepareMapData(DataGame& game, int nGoldBonus, int nLivesBonus, int nEndTurn, BXImage*,
                                       int nMirrorX, bool bDoubleLives)
{
    // Stores the address of the battle state, not a copy, so pGame shows later changes and is
    // valid only while that object lives.
    m_Preparations.push_back({&game, nGoldBonus, nLivesBonus, nEndTurn, nMirrorX, bDoubleLives});
    log(std::string("prepareMapData ") + (&game == &m_Data.m_Game ? "player" : "opponent") + " " + str(nGoldBonus) +
        " " + str(nLivesBonus) + " " + str(nEndTurn) + " " + str(nMirrorX) + " " + str(bDoubleLives));
}
