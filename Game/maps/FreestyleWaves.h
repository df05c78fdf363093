// FreestyleWaves: the freestyle mode's waves, drawn from the map's pattern table with a
// BXRandom seeded by the freestyle state, so that a stored freestyle game rebuilds the same
// schedule. It is the map loader's step after the map's own part.
#pragma once

#include "maps/FreestyleTable.h"
#include "maps/MapLoaderHost.h"

#include <string>
#include <vector>

class FreestyleWaves : public FreestyleWaveSource {
public:
    // Attempts at one pattern wave before the run gives up: the tables and a state drawn by
    // startNewFreestyle need a handful; a damaged state that enables none of a map's row types
    // would otherwise draw for ever.
    static constexpr int MAX_ATTEMPTS = 10000;

    struct Wave {
        bool bBoss;  // a boss joins an earlier wave; a pattern wave adds a wave of its own
        int nTurn;   // the attack turn it was drawn for
        int nType;   // enemy type as added (after the type check or the type-12 substitution)
        int nPath;
    };
    // What the last run drew.
    struct Run {
        int nWaves = 0;     // n
        int nMid = 0;       // the mid boss's index
        int nAllySlot = -1; // the slot the allied guild took, -1 without one
        std::vector<Wave> waves;
        int nEndTurn = -1;
    };

    // The table is borrowed and must outlive the generator.
    explicit FreestyleWaves(const FreestyleTable& table) : m_Table(table) {}

    // Builds the player's schedule from Data's freestyle state and answers the end turn, or -1
    // (with failure() telling why) when the state lets no row apply.
    int generateWaves(Data& data, MapLoaderHost& host, int nMap, int nMapHeight) override;
    const std::string& failure() const override { return m_strFailure; }

    const Run& lastRun() const { return m_Run; }

private:
    const FreestyleTable& m_Table;
    Run m_Run;
    std::string m_strFailure;
};
