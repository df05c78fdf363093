// FreestyleWaves: the draw of a freestyle schedule. The order of the draws decides the waves a
// seed gives, so it is kept exactly: n, mid, the ally's slot, then per wave the boss's path bits
// and its placement, or a pattern wave's attempts; every wave then its gap.
#include "maps/FreestyleWaves.h"

#include "BXRandom.h"
#include "model/Data.h"
#include "model/DataGame.h"

#include <algorithm>

namespace {

constexpr int FIRST_START = 600;     // attack turn of wave 0
constexpr int FIRST_STRENGTH = 50;
constexpr int NEVER_USED = -1000;    // lastUsed before a type's first wave
constexpr int MIN_SINCE = 3;         // a row type waits this many waves after it was used
constexpr int MAX_PATTERN_WAVE = 100;
constexpr int MID_BOSS_FLYING = 15;  // the mid boss that takes pair W
constexpr int MID_BOSS_ENABLES = 15; // with it enabled, type-10 rows add type 12
constexpr int ROW_TYPE_ORC = 10;
constexpr int ORC_SUBSTITUTE = 12;
constexpr int SHORT_RUN = 5;         // m_nWaveCount choosing 20-30 waves
constexpr int ORRIN_MAP = 5;         // Gardbridge: the set-up entry empties its preset guild
constexpr int ORRIN_SLOT = 17;

int choose(BXRandom& random, const int nPair[2])
{
    if (nPair[1] == -1)
        return nPair[0];
    return random.generateBit(1) ? nPair[0] : nPair[1];
}

} // namespace

int FreestyleWaves::generateWaves(Data& data, MapLoaderHost& host, int nMap, int nMapHeight)
{
    m_Run = Run();
    m_strFailure.clear();
    const FreestyleTable::Map& table = m_Table.map(nMap);
    const DataFreestyle& state = data.m_Freestyle;
    DataGame& game = data.m_Game;

    int nLastUsed[DataFreestyle::TYPE_COUNT];
    std::fill(std::begin(nLastUsed), std::end(nLastUsed), NEVER_USED);
    BXRandom random;
    random.seed(static_cast<uint32_t>(state.m_nSeed));

    const int n = state.m_nWaveCount == SHORT_RUN ? random.generate(20, 30) : random.generate(30, 40);
    const int nMid = std::min(random.generate(3 * n / 4 + 2, 3 * n / 4 + 5), n - 2);
    m_Run.nWaves = n;
    m_Run.nMid = nMid;

    if (state.m_nAllyGuild != -1) {
        std::vector<int> before;
        for (int s = 0; s < data.getTowerTemplateCount(); ++s)
            before.push_back(data.getTowerTemplate(s)->m_nType);
        data.setTowerTemplateType(state.m_nAllyGuild, -2, 2, &random);
        for (int s = 0; s < data.getTowerTemplateCount(); ++s)
            if (before[s] != data.getTowerTemplate(s)->m_nType)
                m_Run.nAllySlot = s;
    }

    int nStrength = FIRST_STRENGTH;
    int nStart = FIRST_START;
    bool bFirst = true;
    FreestyleTable::Setup paths; // taken at the first attempt
    for (int i = 0; i < n; ++i) {
        int nLength = 0;
        int nWalk = 0;
        if (i == nMid || i == n - 1) {
            int nPath = choose(random, paths.nA);
            int nType = 0;
            if (i == nMid) {
                nType = host.checkWalkerType(state.m_nMidBoss);
                nPath = choose(random, state.m_nMidBoss == MID_BOSS_FLYING ? paths.nW : paths.nB);
                host.markWalkerTypeUsed(nType);
                nStrength += game.addBossRandom(random, nStart, nType, nPath, nStrength, nLength, nWalk, -1);
            } else {
                if (random.generateBit(1) == 0)
                    nPath = choose(random, paths.nB);
                nType = state.m_nChampion;
                host.markWalkerTypeUsed(nType);
                nStrength += game.addBossRandom(random, nStart, nType, nPath, nStrength, nLength, nWalk, 0);
                host.setIntro(nPath, data.getPathPtr(nPath)->m_nY[0] >= nMapHeight / 2);
            }
            m_Run.waves.push_back({true, nStart, nType, nPath});
        } else {
            bool bApplied = false;
            for (int nAttempt = 0; nAttempt < MAX_ATTEMPTS && !bApplied; ++nAttempt) {
                const int d = bFirst ? -1 : random.generate(FreestyleTable::MAX_ROWS);
                const int r = random.generate(1000) + 1;
                if (d == -1) {
                    paths = table.setup;
                    if (nMap == ORRIN_MAP)
                        data.setTowerTemplateType(-1, ORRIN_SLOT, -1, nullptr);
                    bFirst = false;
                    continue;
                }
                bFirst = false;
                if (d >= static_cast<int>(table.rows.size()))
                    continue;
                const FreestyleTable::Row& row = table.rows[d];
                if (!(r > row.nThreshold && i <= MAX_PATTERN_WAVE && i - nLastUsed[row.nType] >= MIN_SINCE &&
                      state.m_bEnabled[row.nType]))
                    continue;
                const int u = row.nType == ROW_TYPE_ORC && state.m_bEnabled[MID_BOSS_ENABLES] ? ORC_SUBSTITUTE : row.nType;
                nLastUsed[row.nType] = i;
                host.markWalkerTypeUsed(u);
                nStrength += game.addWaveRandom(random, nStart, u, row.nPath, nStrength, nLength, nWalk);
                m_Run.waves.push_back({false, nStart, u, row.nPath});
                bApplied = true;
            }
            if (!bApplied) {
                m_strFailure = "no pattern row applies to wave " + std::to_string(i) +
                               " in " + std::to_string(MAX_ATTEMPTS) + " attempts (the state enables none of the map's row types)";
                return -1;
            }
        }
        nStart += nLength + random.generate(nWalk / 2, 3 * nWalk / 4);
    }
    m_Run.nEndTurn = nStart;
    return nStart;
}
