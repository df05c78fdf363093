// DataGame: the saved battle record and the assets put aside while a saved battle is replayed.
#include "model/DataGame.h"

#include "BXBuffer.h"

namespace {
constexpr int RECORD_VERSION = 1;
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
    // The version is written as 1 and otherwise not looked at. A battle that never passed the
    // introduction, one too long to replay, or negative assets cannot come from play.
    if (s.nTurn < TURN_PREPARED || s.nTurn > MAX_SAVED_TURN || s.nGold < 0 || s.nLives < 0 || s.nScore < 0)
        return false;
    return s.inputs.persist(buffer, true);
}

void DataGame::applyRecord(SavedBattle& saved)
{
    m_nTurnCounter = saved.nTurn;
    m_nSavedGold = saved.nGold;
    m_nSavedLives = saved.nLives;
    m_nSavedScore = saved.nScore;
    m_bSavedLifeLost = saved.bLifeLost;
    m_bSavedGuildSold = saved.bGuildSold;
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
    return buffer.writeInt(RECORD_VERSION) && buffer.writeInt(m_nTurnCounter) && buffer.writeInt(m_nGold) &&
           buffer.writeInt(m_nLives) && buffer.writeInt(m_nScore) && buffer.writeBool(m_bLifeLost) &&
           buffer.writeBool(m_bGuildSold) && m_UserInputs.persist(buffer, false);
}
