// What a restored battle must show as the saved one did: the turn, gold, lives, score and the
// guilds built. Shared by the playthrough's restore checks and the resume test of the screens.
#pragma once

#include "model/DataGame.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"

#include <string>
#include <vector>

namespace gametest {

// A guild as the comparison sees it: its slot, type and level.
struct SnapshotGuild {
    int nSlot, nType, nLevel;
    bool operator==(const SnapshotGuild&) const = default;
};

struct BattleSnapshot {
    int nTurn = 0;
    int nGold = 0;
    int nLives = 0;
    int nScore = 0;
    std::vector<SnapshotGuild> guilds; // the built slots, in slot order
    bool operator==(const BattleSnapshot&) const = default;

    std::string text() const
    {
        std::string s = "turn " + std::to_string(nTurn) + " gold " + std::to_string(nGold) + " lives " +
                        std::to_string(nLives) + " score " + std::to_string(nScore) + " guilds";
        for (const SnapshotGuild& g : guilds)
            s += " " + std::to_string(g.nSlot) + ":" + std::to_string(g.nType) + "/" + std::to_string(g.nLevel);
        return s;
    }

    static BattleSnapshot of(const DataGame& side)
    {
        BattleSnapshot s{side.m_nTurnCounter, side.getGold(), side.getLives(), side.getScore(), {}};
        for (int i = 0; i < side.m_Towers.size(); ++i) {
            const DataTower* p = side.getTower(i);
            if (p->m_nType != DataTowerType::EMPTY)
                s.guilds.push_back({i, p->m_nType, p->m_nLevel});
        }
        return s;
    }
};

} // namespace gametest
