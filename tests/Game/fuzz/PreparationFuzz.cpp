// Fuzz target over battle preparation: every profile the record reader accepts out of the input
// (raw bytes, or a record with items of every effect code edited by the input) prepares a battle
// on a small map. Nothing may stop, and the unit values must stay in their ranges.
#include "BattleTestSupport.h"
#include "ProfileRecordEdits.h"
#include "BXBuffer.h"
#include "model/Data.h"
#include "model/DataArtifact.h"
#include "model/DataProfile.h"
#include "model/DataTower.h"
#include "battle/TowerPath.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace battletest;
using gametest::editPosition;
using gametest::putInt;
using Bytes = gametest::RecordBytes;

// Both active heroes wear items carrying every code the preparation knows, with the odd values
// a damaged record could hold, and skills that are large.
const Bytes& baseRecord()
{
    static const Bytes record = [] {
        static const int codes[] = {1,    2,    1003, 1004, 1006, 1007, 1008, 1010, 1011, 1012, 1013, 2011, 2012,
                                    2013, 2014, 2015, 2016, 2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024, 3021,
                                    3022, 3023, 3024, 3025, 3026, 3030, 3031, 3035, 3036, 3039, 3040, 3041, 3042,
                                    3323, 3324, 3325, 3326, 3327, 3328, 3329, 3330, 3331, 3332, 4013, 3524, 3525,
                                    3526};
        static const int targets[] = {DataArtifact::TARGET_HERO, DataArtifact::TARGET_NONE, 4, 5, 12, 15, 21, 24};
        static const int values[] = {1, -60, 7, INT_MAX, INT_MIN, 2, 1000000, -3};
        DataProfile profile;
        profile.reset();
        int n = 0;
        for (int nHero : {0, 3}) {
            DataHero& hero = profile.m_Heroes[nHero];
            for (int s = 0; s < DataHero::SKILL_COUNT; ++s)
                hero.m_nSkills[s] = s * 1000;
            for (int nSlot = 0; nSlot < DataHero::EQUIP_SLOTS; ++nSlot) {
                DataArtifact& item = hero.m_Items[nSlot];
                item.set(nSlot < 4 ? nSlot : 3, "Piece", 1, 10, 15);
                for (int j = 0; j < DataArtifact::EFFECT_COUNT; ++j, ++n) {
                    item.m_nEffectTypes[j] = codes[n % std::size(codes)];
                    item.m_nEffectTargets[j] = targets[n % std::size(targets)];
                    item.m_nEffectValues[j] = values[n % std::size(values)];
                }
            }
        }
        profile.m_nActiveHero = 3;
        for (int t = 0; t < 25; ++t)
            profile.m_nUnitUnlocked[t] = t % 2;
        return gametest::profileRecord(profile);
    }();
    return record;
}

// Each group of four bytes: an operation, a position within the record and a value.
void edit(Bytes& record, const uint8_t* pData, size_t nSize)
{
    for (size_t i = 0; i + 4 <= nSize && !record.empty(); i += 4) {
        const size_t nAt = editPosition(pData + i + 1, record.size());
        const uint8_t nValue = pData[i + 3];
        switch (pData[i] % 4) {
        case 0: record[nAt] ^= nValue; break;
        case 1: {
            // An int near the ends of the range, or a small one.
            const int v = nValue < 64 ? INT_MAX - nValue : nValue < 128 ? INT_MIN + nValue : nValue - 192;
            putInt(record, nAt, static_cast<unsigned>(v));
            break;
        }
        default: record[nAt] = nValue; break;
        }
    }
}

void check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

// One root for every input (building it is the slow part): a small map with one slot.
Data& root()
{
    static FakeSystem system;
    static FakeHost host;
    static Data* pData = [] {
        auto* p = new Data(types(), &system);
        p->init();
        p->m_Game.setHost(&host);
        for (int i = 0; i < Data::PATH_COUNT; ++i) {
            UnitPath* path = p->getPathPtr(i);
            path->reset();
            path->addAuto(-40, 300, UnitPath::TYPE_WALK);
            path->addAuto(-20, 300, UnitPath::TYPE_WALK);
            path->setWaitingLimit();
            path->addAuto(400, 300, UnitPath::TYPE_WALK);
        }
        TowerTemplate* t = p->addTowerTemplate();
        t->m_Pos.set(200, 300);
        for (int i = 0; i < Branch::PATH_LEN_MAX; ++i) {
            t->m_Path.m_Branch[0][0].add(200 - i, 300);
            t->m_Path.m_Branch[1][0].add(200 + i, 300);
        }
        return p;
    }();
    return *pData;
}

void prepare(const Bytes& record)
{
    Data& data = root();
    BXBuffer in = BXBuffer::copyOf(record.data(), static_cast<int>(record.size()));
    if (!data.m_Profile.persistData(in, true))
        return;
    DataGame& game = data.m_Game;
    int nGold = 0;
    int nLives = 0;
    bool bDouble = false;
    for (int nDifficulty = 0; nDifficulty < Data::DIFFICULTY_COUNT; nDifficulty += 3) {
        data.m_nDifficulty = nDifficulty;
        game.removeAllWaves();
        game.addWave(400);
        game.addSpawnToWave(0, 5, 40, 0, 0, -1);
        game.loadTowerData();
        game.preparePlayerData();
        game.applyProfile(&data.m_Profile, nGold, nLives, bDouble);
        check(nGold >= -50 && nLives >= -8);
        for (const DataTowerType& type : game.m_TowerTypes) {
            check(type.m_nMoveSpeed >= 1 && type.m_nMoveSpeed <= 9);
            for (int k = 0; k < DataTowerType::MAX_LEVEL; ++k)
                check(type.m_nHP[k] >= 10 && type.m_nAttack[k] >= 0 && type.m_nArmor[k] >= 0 &&
                      type.m_nResist[k] >= 0 && type.m_nTotalCost[k] >= 0);
        }
        game.prepareMapData(nullptr, nGold, nLives, 2000, nullptr, nullptr, 0, bDouble);
        check(game.m_nTurnCounter == DataGame::TURN_PREPARED && game.m_Towers.size() == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const Bytes record = gametest::inputRecord(pData, nSize, baseRecord(), edit);
    prepare(record);
    return 0;
}
