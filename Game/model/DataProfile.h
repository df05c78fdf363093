// The player's profile: tokens, options, heroes, units, high scores, secrets, items, log book, counters.
#pragma once

#include "BXString.h"
#include "model/DataArtifact.h"
#include "model/DataEvent.h"
#include "model/DataHero.h"
#include "model/DataTracker.h"

#include <functional>
#include <memory>
#include <vector>

class BXBuffer;

class DataProfile {
public:
    static constexpr int VERSION = 9;            // the record version written
    static constexpr int HERO_COUNT = 4;
    static constexpr int UNIT_SLOTS = 45;        // unit types 0-24 use the first 25
    static constexpr int OPTION_COUNT = 10;
    static constexpr int HIGHSCORE_COUNT = 100;  // ten top-ten tables
    static constexpr int GOODIES_COUNT = 50;
    static constexpr int GOODIES_NOT_UNLOCKED = 0;
    static constexpr int INVENTORY_COUNT = 6;
    static constexpr int STORAGE_COUNT = 96;     // 16 pages of 6
    static constexpr int STORAGE_PAGE = 6;
    static constexpr int OLD_STORAGE_COUNT = 48; // storage slots of records before version 9
    static constexpr int EVENT_LIMIT = 20;
    static constexpr int OPTION_ON = 0x10000;

    // Option indices.
    enum { OPT_MUSIC, OPT_VOICE, OPT_SOUND, OPT_VIBRATE, OPT_HQ_GRAPHICS, OPT_AUTO_FLIP, OPT_EXTRA_ANIM,
           OPT_NOTICES, OPT_PURCHASES, OPT_RESERVED };
    // Secret that opens the second eight storage pages when it holds 2.
    static constexpr int GOODIE_STORAGE = 13;

    // The sixteen purchases, by the number the application maps each product to.
    static constexpr int IAP_COUNT = 16;
    static constexpr int IAP_FIRST_TOKEN_PACK = 12;

    DataProfile();
    ~DataProfile();
    DataProfile(const DataProfile&) = delete;
    DataProfile& operator=(const DataProfile&) = delete;

    void reset();

    DataHero& getActiveHero() { return m_Heroes[m_nActiveHero]; }
    const DataHero& getActiveHero() const { return m_Heroes[m_nActiveHero]; }

    int bestMapStars(int nMap) const;
    bool isMageHeroUnlocked() const;
    bool allGoldStar() const;
    bool allDoubleGoldStar() const;
    int lowestUltimateLevel() const;
    long long calcNetWorth() const;
    bool areAllSecretsUnlocked() const;
    int getStoragePageCount() const;
    int getOpenStorageCount() const { return getStoragePageCount() * STORAGE_PAGE; }
    static int getHighscoreFirstIndex(int nMode, bool bEndless);
    // Inserts the entry (score cut to 24 bits) << 8 | map into the mode's top ten, ordered as unsigned
    // 32-bit values; returns the rank 0..9 or -1.
    int addScore(int nMode, bool bEndless, int nMap, int nScore);
    bool hasArtifact(const char* pText) const;
    bool isEquipping(const char* pText, int nValue) const;
    void addToInventory(const DataArtifact& item);
    void removeAllInventories();
    void removeAllStorage();
    // The active hero's equipment as text for a challenge; cut to fit the area, NUL-terminated.
    void printItemDescForChallenge(char* pOut, size_t nOutSize, const DataArtifact::ToolTipContext& context) const;

    // The log book: oldest first, at most EVENT_LIMIT entries; the 21st drops the oldest.
    void addEvent(int nType, const char* pText, const char* pText2);
    void removeAllEvents();
    int getEventCount() const { return static_cast<int>(m_Events.size()); }
    const DataEvent& getEvent(int nIndex) const;
    void addEventGainLevel(int nLevels);
    void addEventUnlockMap(const char* pMapName);
    void addEventUnlockMode(const char* pMapName);
    void addEventUnlockDif(const char* pMapName, int nDifficulty);
    void addEventUnlockLegend();
    void addEventUnlockUltimate();
    void addEventNewUnit(const char* pUnitName);
    void addEventUnlockHumanShop();
    void addEventUnlockHumanLibray();
    void addEventMoreSecretsAtLibrary();
    void addEventUnlockElfShop();
    void addEventUnlockElfShopLevel2();
    void addEventUnlockStronghold();
    void addEventReceiveItem(const char* pItemName);
    void addEventUnlockMageHero();
    // A battle result; nResult 1 means won. Modes: 0 campaign, 1 classic, 2 extended, 3 duel, 4 freestyle.
    void addEventMapComplete(const char* pMapName, int nStars, int nDifficulty, int nScore, int nTokens, int nExp,
                             int nMode, bool bEndless, int nResult);

    // A new item in the first free open storage slot, or null when one of that name is owned
    // or the open storage is full. The icon is given as a sprite number.
    DataArtifact* addItemToStorage(const char* pName, int nIconSprite, int nSlot, int nMask, int nValue);
    // Grants purchase 0-15 and saves through fnSave. True only when everything was granted and
    // saved; a repeated token pack is false and saves nothing. When the save fails the grant is
    // undone in memory too.
    bool unlockIAP(int nPurchase, const std::function<bool()>& fnSave);

    // Writing gives the version 9 record. Reading accepts versions 3 and up (older ones are
    // converted) and returns false, leaving the profile unusable until reset, for a damaged
    // record (cut short, an inner record of another version). A field out of range costs only
    // itself: the value is cleared or the item emptied, and getRepairCount says how many.
    bool persistData(BXBuffer& buffer, bool bReading);
    // The version of the record last read (0 before any read).
    int getReadVersion() const { return m_nReadVersion; }
    // Values and items mended by the last read (0 before any read).
    int getRepairCount() const { return m_nRepairs; }

    bool m_bNewProfile;                            // true after reset; cleared by every save
    DataTracker m_Tracker;
    int m_nTokens;
    BXString m_Text;                               // stored and read back; unused otherwise
    int m_nActiveHero;                             // 0 or 3
    DataHero m_Heroes[HERO_COUNT];                 // "General", "Elwin", "Lovell", "Didora"
    int m_nUnitUnlocked[UNIT_SLOTS];               // not 0: the unit type may be built
    int m_nOptions[OPTION_COUNT];
    int m_nHighscores[HIGHSCORE_COUNT];            // score * 256 + map, ten descending tables
    int m_nGoodies[GOODIES_COUNT];                 // library secrets
    DataArtifact m_Inventory[INVENTORY_COUNT];
    DataArtifact m_Storage[STORAGE_COUNT];

private:
    bool readVersion9(BXBuffer& buffer);
    bool persistData3(BXBuffer& buffer, bool bReading);
    bool persistData4(BXBuffer& buffer, bool bReading);
    bool persistData5or6(BXBuffer& buffer, bool bReading);
    bool persistData7or8(BXBuffer& buffer, bool bReading);
    enum class HeroForm { Version9, Version5 };
    // Tokens to events, shared by versions 4 to 9; older records hold fewer storage slots.
    bool readBody(BXBuffer& buffer, HeroForm eHeroForm, int nStorage);
    // The record from the high scores to the events, as every version from the third lays it out:
    // high scores, goodies, inventory, nStorage storage slots, events.
    bool readScoresToEvents(BXBuffer& buffer, int nStorage);
    // Versions 5 to 8: the new-profile flag and the tracker, then the body with 48 storage slots.
    bool readTrackedBody(BXBuffer& buffer, HeroForm eHeroForm);
    bool persistEvents(BXBuffer& buffer, bool bReading);
    bool isValid() const;

    std::vector<std::unique_ptr<DataEvent>> m_Events; // owned log-book entries, oldest first
    int m_nReadVersion = 0;
    int m_nRepairs = 0;
};
