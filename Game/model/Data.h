// The root of what the game remembers: the profile, the player's and the duel opponent's battle
// states, the map geometry they share, the mode, map and difficulty, the freestyle state, and the
// two stored games in progress.
#pragma once

#include "BXPoint.h"
#include "BXRect.h"
#include "BXVector.h"
#include "model/DataFreestyle.h"
#include "model/DataGame.h"
#include "model/DataProfile.h"
#include "battle/TowerPath.h"
#include "battle/UnitPath.h"

#include <memory>

class BXBuffer;
struct BXRandom;
class BXSystem;
class DataType;

// One guild slot of the current map as its script builds it.
struct TowerTemplate {
    BXPoint m_Pos;      // map pixels; (0, 0) until the script places it
    int m_nType = -1;   // -1 empty, 0-3 a hero, 4-24 a preset guild
    int m_nLevel = 0;   // the preset guild's starting level
    TowerPath m_Path;   // the walking branches of the slot's units
};

class Data {
public:
    enum { GAME_MODE_CAMPAIGN = 0, GAME_MODE_CLASSIC = 1, GAME_MODE_EXTENDED = 2, GAME_MODE_DUEL = 3,
           GAME_MODE_FREESTYLE = 4, GAME_MODE_COUNT = 5 };
    enum { DIFFICULTY_NOVICE, DIFFICULTY_CASUAL, DIFFICULTY_VETERAN, DIFFICULTY_MASTER, DIFFICULTY_HEROIC,
           DIFFICULTY_LEGEND, DIFFICULTY_ULTIMATE, DIFFICULTY_COUNT };
    enum { PATH_COUNT = 6, MAP_COUNT = 9 };
    static constexpr int GAME_VERSION = 1;
    static constexpr const char* KEY_CAMPAIGN = "game_campaign";
    static constexpr const char* KEY_CUSTOM = "game_custom";

    // The type tables and the system object (for the key-value store) are borrowed and must
    // outlive the root; without a system nothing is stored and no stored game exists.
    Data(const DataType& types, BXSystem* pSystem);
    ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    void init();
    void restart(int nMode, bool bEndless, int nMap, int nDifficulty);
    int getGameMode() const { return m_nGameMode; }
    bool useHeroProfile(int nMode = -1) const;
    void destroy() {}

    // The per-tick battle operations for the states in play.
    void tick();
    void processUserInputs();
    // True while the player's battle has waves left to start or began a special spawn now.
    bool checkForWave(int nXOffset);
    int getStarRating() const { return m_Game.getStarRating(); }

    // Map geometry.
    UnitPath* getPathPtr(int nPath) const;
    int getPath(const UnitPath* pPath) const;
    void prepare();
    TowerTemplate* addTowerTemplate();
    void setTowerTemplatePos(int nX, int nY);
    // Slot -1: the last template; -2: a random empty one drawn from pRand; else the index. A slot
    // that does not exist, or -2 with no empty template, changes nothing.
    void setTowerTemplateType(int nType, int nSlot, int nLevel, BXRandom* pRand);
    void setTowerTemplateTypeToHero();
    void setAllTowerTemplatePosDown(int nDY);
    void removeAllTowerTemplates();
    int getTowerTemplateCount() const { return m_TowerTemplates.size(); }
    TowerTemplate* getTowerTemplate(int nIndex) const { return m_TowerTemplates.at<TowerTemplate>(nIndex); }

    // Scores by difficulty.
    int calcScore(int nScore) const;
    int calcScore(int nValue, int nLevel) const;
    // The active hero's ultimate level on the current map, and the same capped for the strength
    // of the ultimate difficulty while the profile's lowest ultimate level is below 60.
    int getUltimateLevel() const;
    int getCappedUltimateLevel() const;

    // The profile in the key-value store: loading starts a new profile when nothing readable is
    // stored, and empties both games in progress when the record was of another version.
    void loadProfile();
    bool saveProfile();

    // Games in progress: campaign true is "game_campaign", false "game_custom".
    bool saveGame(bool bCampaign);
    // False without a game, and for a record that cannot be read, which is then discarded as
    // below. A store that could not be read (another program holds it) sets *pUnreadable.
    bool loadGame(bool bCampaign, bool* pUnreadable = nullptr);
    // A stored game found unusable: its bytes are kept aside by the system object as stored, and
    // the entry is emptied so that it is no longer offered.
    void discardStoredGame(bool bCampaign);
    bool gameExists(bool bCampaign, bool* pUnreadable = nullptr) const;
    // Whether a game in progress could not be read now (another program holds the store): the
    // game then starts no new one, which would be saved over it unseen. Stops at the first.
    bool isStoredGameUnreadable() const;
    void removeGame(bool bCampaign);
    // The game record body. Reading checks it whole first: a damaged record, or one whose map,
    // mode, difficulty, freestyle state or commands are out of range, returns false and changes
    // nothing.
    bool persistData(BXBuffer& buffer, bool bReading);

    const DataType& getTypes() const { return m_Types; }
    BXSystem* getSystem() const { return m_pSystem; }

    DataProfile m_Profile;
    int m_nMap = 0;           // 0-8
    int m_nDifficulty = 1;    // 0-6
    bool m_bEndless = false;
    int m_nGameMode = GAME_MODE_CAMPAIGN;
    DataGame m_Game;          // the player's battle
    DataGame m_GameOpponent;  // the duel opponent's battle
    BXRect m_ViewRect;        // the battle view; saved with a game and restored by loading it
    std::unique_ptr<UnitPath> m_pPaths[PATH_COUNT]; // the current map's enemy paths
    int m_nPow3[10] = {};     // 3^k
    int m_nPow2[10] = {};     // 2^k
    BXVector m_TowerTemplates; // TowerTemplate*, owned
    DataFreestyle m_Freestyle;
    // The view rectangle of the battle screen, copied into m_ViewRect when a game is saved;
    // the battle screen keeps it current. Null saves m_ViewRect as it is.
    const BXRect* m_pBattleView = nullptr;

private:
    static const char* keyOf(bool bCampaign) { return bCampaign ? KEY_CAMPAIGN : KEY_CUSTOM; }
    bool storeBlock(bool bCampaign, BXBuffer& buffer);
    // The stored entry positioned after its has-game flag; false when there is none or it is empty.
    bool openStoredGame(bool bCampaign, BXBuffer& buffer, bool* pUnreadable = nullptr) const;

    const DataType& m_Types;   // borrowed type tables
    BXSystem* m_pSystem;       // borrowed; the key-value store and the platform's random numbers
};
