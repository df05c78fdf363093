// One hero of the profile: level, experience, skills, equipped items and per-map stars.
#pragma once

#include "BXString.h"
#include "model/DataArtifact.h"

class BXBuffer;

class DataHero {
public:
    static constexpr int VER = 1;
    static constexpr int SKILL_COUNT = 9;
    static constexpr int ITEM_COUNT = 7;
    static constexpr int EQUIP_SLOTS = 5;      // slots 0-4: helmet, weapon, armour, two extras
    static constexpr int MAP_COUNT = 20;       // per map index; maps 0-8 are played
    static constexpr int PLAYED_MAPS = 9;
    static constexpr int MAX_STARS = 7;        // 6 gold, 7 double gold
    static constexpr int MAX_REPUTATION = 10;

    // The General (hero 0) and Didora (hero 3) are the only heroes ever active.
    static constexpr int GENERAL = 0;
    static constexpr int DIDORA = 3;

    DataHero();

    void resetTo(const char* pName, int s0, int s1, int s2, int s6, int s7, int s8);
    // Takes back every skill point; the hero loses one to three levels. nHero is the hero's
    // index in the profile, which decides its starting skills.
    void resetSkills(int nHero, DataArtifact::Random& random);
    // Back to level 0 with 100 experience and the starting skills.
    void resetLevel(int nHero, DataArtifact::Random& random);

    static int calcExpNeed(int nLevel);
    int calcExpNeed() const { return calcExpNeed(m_nLevel); }
    // Adds experience and returns the number of levels gained (two skill points each).
    int addExpAndGainLevel(int nExp);
    // The map's heroic score does not enter the result; it is kept for the callers' sake.
    static int calcExpGainedFromScore(int nScore, int nHeroicScore, bool bEndless);

    int countMapStars() const;
    int countUltimateLevels() const;
    int getReputationInPercent() const;
    int getReputation() const;   // 0..10
    // The rank name of a reputation 0..10, or of this hero's own reputation for -1.
    const char* getReputationName(int nReputation) const;
    const char* getOwnReputationName() const { return getReputationName(-1); }
    // The rank name of a reputation 0..10, for callers without a hero at hand.
    static const char* getRankName(int nReputation);
    // Whether the hero, as the profile's active hero nActiveHero (0 or 3), may equip the item.
    bool canEquip(const DataArtifact& item, int nActiveHero) const;

    // Version 9 form; reading rejects a damaged record, and fields out of range unless
    // pRepairs is given: then a bad value is cleared (a star count or ultimate level to 0, a
    // negative level to 0), a bad item mended, and *pRepairs counts each.
    bool persistData(BXBuffer& buffer, bool bReading, int* pRepairs = nullptr);
    // Older forms, reading only: version 5 has no ultimate levels, version 3 neither stars
    // nor skills 6-8.
    bool persistData5or6(BXBuffer& buffer, bool bReading, int* pRepairs = nullptr);
    bool persistData3(BXBuffer& buffer, bool bReading, int* pRepairs = nullptr);

    bool isValid() const;

    BXString m_Name;
    int m_nLevel;                          // from 0
    int m_nExp;                            // experience toward the next level
    int m_nSkillPoints;                    // unspent
    int m_nReserved;                       // -1 in a new hero; kept as stored
    int m_nSkills[SKILL_COUNT];
    DataArtifact m_Items[ITEM_COUNT];      // equipped; slots 0-4 count
    int m_nStars[MAP_COUNT];               // best stars per map index, 0..7
    int m_nUltimate[MAP_COUNT];            // ultimate level reached per map index, 0 or more

private:
    // Version, name, level, experience, reserved and skill points: the start of every form.
    bool persistIdentity(BXBuffer& buffer, bool bReading);
    // Items 1-8 shared by the version 9 and version 5 forms.
    bool persistHead(BXBuffer& buffer, bool bReading, int* pRepairs);
    // The end of every read: valid, or mended and counted when pRepairs is given.
    bool acceptRead(const BXBuffer& buffer, int* pRepairs);
};
