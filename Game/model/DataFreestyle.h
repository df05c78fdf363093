// The state of a freestyle game: the seed of its generated waves and which enemies it may use.
#pragma once

class BXBuffer;
class BXSystem;
class DataProfile;

struct DataFreestyle {
    enum { TYPE_COUNT = 40 };
    static constexpr int RECORD_BYTES = 6 * 4 + TYPE_COUNT * 4;

    // Draws a new game for the map from the platform's random numbers; the profile's stars and
    // unlocked units decide which bosses and allies may come. m_nWaveCount is left as it is.
    void startNewFreestyle(int nMap, const DataProfile& profile, BXSystem& system);
    // Six ints in field order, then the 40 flags. Reading checks the values and changes nothing
    // when they are out of range.
    bool persistData(BXBuffer& buffer, bool bReading);
    bool isValid() const;

    int m_nSeed = 0;       // 0..65535
    int m_nChampion = 4;   // final boss: enemy type 4, 1, 6 or 11
    int m_nHorde = 0;      // 0..3
    int m_nMidBoss = 15;   // enemy type 15, 25, 27, 31 or 34
    int m_nAllyGuild = -1; // unit type 11, 4, 21 or 15; -1 none
    int m_nWaveCount = 0;  // 5 selects 20 to 30 waves, any other value 30 to 40
    bool m_bEnabled[TYPE_COUNT] = {}; // per enemy type: the generator may use it
};
