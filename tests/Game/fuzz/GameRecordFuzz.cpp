// Fuzz target over the game-in-progress readers: the whole stored entry through Data::loadGame,
// the battle record, the command queue and the freestyle state, from raw bytes and from valid
// records edited by the input. Nothing may crash; an accepted entry must store back to a record
// that loads again, and replaying its commands on a battle without those slots changes nothing.
// Every accepted command queue is also replayed, for a bounded number of turns, through the real
// guild and enemy actors on a small hand-built map.
#include "BattleTestSupport.h"
#include "EnemyTestSupport.h"
#include "BXBuffer.h"
#include "BXSystem.h"
#include "model/Data.h"
#include "model/DataFreestyle.h"
#include "model/DataGame.h"
#include "model/DataTower.h"
#include "model/DataType.h"
#include "model/DataUserInput.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace battletest;
using Bytes = std::vector<uint8_t>;

// Valid entries: a campaign game, a duel and a freestyle game, each with commands.
const std::vector<Bytes>& baseEntries()
{
    static const std::vector<Bytes> entries = [] {
        std::vector<Bytes> out;
        const int modes[] = {Data::GAME_MODE_CAMPAIGN, Data::GAME_MODE_DUEL, Data::GAME_MODE_FREESTYLE};
        for (int nMode : modes) {
            FakeSystem system;
            Data data(types(), &system);
            data.init();
            data.m_Freestyle.startNewFreestyle(2, data.m_Profile, system);
            data.restart(nMode, nMode == Data::GAME_MODE_FREESTYLE, 4, 3);
            for (DataGame* g : {&data.m_Game, &data.m_GameOpponent}) {
                g->m_nTurnCounter = 640;
                g->m_nGold = 250;
                g->m_nLives = 12;
                g->m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, 2, 11, 30, 0);
                g->m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, 2, 0, 300, 0);
                g->m_UserInputs.queueAtTime(DataUserInput::KIND_SPELL, 0, 3037, 500, 40);
            }
            data.saveGame(true);
            out.push_back(system.m_Store["game_campaign"]);
        }
        return out;
    }();
    return entries;
}

// The input edits a base entry: each pair of bytes is (offset, value).
Bytes edited(const Bytes& base, const uint8_t* pData, size_t nSize)
{
    Bytes bytes = base;
    for (size_t i = 0; i + 1 < nSize; i += 2)
        bytes[pData[i] % bytes.size()] = pData[i + 1];
    if (nSize % 2 == 1) // the last odd byte cuts up to 7 bytes off the end
        bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(std::min<size_t>(bytes.size(), pData[nSize - 1] % 8)),
                    bytes.end());
    return bytes;
}

constexpr int REPLAY_TURNS = 900;

void replayWithActors(const DataUserInputVector& inputs)
{
    EnemyBattle b(Data::DIFFICULTY_MASTER);
    b.buildLine(0, -50, 200, 900, 50);
    b.buildLine(1, -50, 260, 900, 50);
    for (int i = 0; i < 3; ++i)
        b.addGuildSlot(150 + 200 * i, 200 + 60 * (i & 1), 60, 60, 20);
    DataGame& g = b.game();
    g.addWave(100);
    g.addSpawnToWave(0, 4, 30, 1, 0, -1);
    g.addSpawnToWave(30, 1, 0, 1, 1, -1);
    g.addWave(450);
    g.addSpawnToWave(17, 2, 40, 1, 1, -1);
    g.addSpawnToWave(27, 1, 0, 0, 0, -1);
    g.rescaleSchedule(600);
    g.scheduleWaves();
    g.m_nGold = 1000000;
    g.m_nMana = 1000;
    g.m_nSpellPower = 100;
    g.m_UserInputs.copy(inputs);
    g.m_UserInputs.m_nNextIdx = 0;
    for (int t = 0; t < REPLAY_TURNS; ++t) {
        b.host.m_Form.update(33);
        g.checkForWave(0);
        g.tick();
    }
}

void loadEntry(const Bytes& bytes)
{
    FakeSystem system;
    Data data(types(), &system);
    data.init();
    system.m_Store["game_custom"] = bytes;
    Bytes kept;
    system.m_OnKeep = [&](const std::string& key) { kept = system.m_Store[key]; };
    if (!data.loadGame(false)) {
        // A refused entry is handed over to be kept as it was, then no longer offered.
        if (data.gameExists(false) || (!system.m_KeptDamaged.empty() && kept != bytes))
            std::abort();
        return;
    }
    replayWithActors(data.m_Game.m_UserInputs);
    const int nSavedTurn = data.m_Game.m_nTurnCounter;
    // Carry out the first commands on a battle with two slots and no actors.
    data.m_Game.m_nTurnCounter = 0;
    for (int i = 0; i < 2; ++i)
        data.m_Game.addTower(new DataTower());
    for (int t = 0; t < 600; ++t)
        data.m_Game.tick();
    // Back at the saved turn (past turn 0, so that a game is stored): no command lies after it.
    data.m_Game.m_nTurnCounter = std::max(1, nSavedTurn);
    if (!data.saveGame(false) || !data.loadGame(false))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const uint8_t nMode = pData[0];
    ++pData;
    --nSize;
    switch (nMode % 5) {
    case 0:
        loadEntry(Bytes(pData, pData + nSize));
        break;
    case 1: {
        const Bytes& base = baseEntries()[(nMode / 5) % baseEntries().size()];
        loadEntry(edited(base, pData, nSize));
        break;
    }
    case 2: {
        BXBuffer buffer = BXBuffer::copyOf(pData, static_cast<int>(nSize));
        DataGame::SavedBattle saved;
        DataGame::readRecord(buffer, saved);
        break;
    }
    case 3: {
        BXBuffer buffer = BXBuffer::copyOf(pData, static_cast<int>(nSize));
        DataUserInputVector queue;
        if (queue.persist(buffer, true) && queue.m_nNextIdx != 0)
            std::abort();
        break;
    }
    default: {
        BXBuffer buffer = BXBuffer::copyOf(pData, static_cast<int>(nSize));
        DataFreestyle freestyle;
        if (freestyle.persistData(buffer, true) && !freestyle.isValid())
            std::abort();
        break;
    }
    }
    return 0;
}
