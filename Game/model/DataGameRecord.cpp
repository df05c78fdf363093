// DataGame: the saved battle record and the assets put aside while a saved battle is replayed.
#include "model/DataGame.h"

#include "BXBuffer.h"

namespace {
// Version 2 adds the battle's random seed after the flags; version 1 records (and any other
// version, which was never looked at) are read without one and replay on the system's draws.
constexpr int RECORD_VERSION_SEEDED = 2;
constexpr int RECORD_VERSION_PLAIN = 1;
}

void DataGame::setAssetsTemporarily()
{
    m_nGold = 100000;
    m_nLives = 100000;
    m_nScore = 0;
    m_bGuildSold = false;
    m_bLifeLost = false;
}

void DataGame::restoreSavedAssets()
{
    m_nGold = m_nSavedGold;
    m_nLives = m_nSavedLives;
    m_nScore = m_nSavedScore;
    m_bGuildSold = m_bSavedGuildSold;
    m_bLifeLost = m_bSavedLifeLost;
}

bool DataGame::readRecord(BXBuffer& buffer, SavedBattle& out)
{
    int nVersion = 0;
    SavedBattle& s = out;
    if (!buffer.readInt(nVersion) || !buffer.readInt(s.nTurn) || !buffer.readInt(s.nGold) ||
        !buffer.readInt(s.nLives) || !buffer.readInt(s.nScore) || !buffer.readBool(s.bLifeLost) ||
        !buffer.readBool(s.bGuildSold))
        return false;
    s.bOwnRandom = nVersion == RECORD_VERSION_SEEDED;
    if (s.bOwnRandom) {
        int nSeed = 0;
        if (!buffer.readInt(nSeed))
            return false;
        s.nRandomSeed = static_cast<uint32_t>(nSeed);
    }
    // A battle that never passed the introduction, one too long to replay, or negative assets
    // cannot come from play.
    if (s.nTurn < TURN_PREPARED || s.nTurn > MAX_SAVED_TURN || s.nGold < 0 || s.nLives < 0 || s.nScore < 0)
        return false;
    if (!s.inputs.persist(buffer, true))
        return false;
    // Play stamps a command with the turn it is queued at, so none can lie past the turn the
    // battle was saved at; one that does would not replay but act later in live play, where
    // the saved gold no longer pays for it.
    for (int i = 0; i < s.inputs.size(); ++i)
        if (s.inputs.get(i)->m_nTime > s.nTurn)
            return false;
    return true;
}

void DataGame::applyRecord(SavedBattle& saved)
{
    m_nTurnCounter = saved.nTurn;
    m_nSavedGold = saved.nGold;
    m_nSavedLives = saved.nLives;
    m_nSavedScore = saved.nScore;
    m_bSavedLifeLost = saved.bLifeLost;
    m_bSavedGuildSold = saved.bGuildSold;
    m_bOwnRandom = saved.bOwnRandom;
    m_nRandomSeed = saved.nRandomSeed;
    m_UserInputs.swap(saved.inputs);
    m_UserInputs.m_nNextIdx = 0;
}

bool DataGame::persist(BXBuffer& buffer, bool bReading)
{
    if (bReading) {
        SavedBattle saved;
        if (!readRecord(buffer, saved))
            return false;
        applyRecord(saved);
        return true;
    }
    // A battle that draws on the system (restored from a plain record) is saved plain again.
    const int nVersion = m_bOwnRandom ? RECORD_VERSION_SEEDED : RECORD_VERSION_PLAIN;
    return buffer.writeInt(nVersion) && buffer.writeInt(m_nTurnCounter) && buffer.writeInt(m_nGold) &&
           buffer.writeInt(m_nLives) && buffer.writeInt(m_nScore) && buffer.writeBool(m_bLifeLost) &&
           buffer.writeBool(m_bGuildSold) &&
           (!m_bOwnRandom || buffer.writeInt(static_cast<int>(m_nRandomSeed))) && m_UserInputs.persist(buffer, false);
}
