// Stand-ins for the battle-state tests: a system object with an in-memory key-value store, a host
// that records sounds and achievements and draws fixed random numbers, simple guild and enemy
// actors, and a small hand-built map.
#pragma once

#include "battle/BattleActors.h"
#include "BXAssert.h"
#include "BXSystem.h"
#include "model/Data.h"
#include "model/DataArrow.h"
#include "model/DataGame.h"
#include "model/DataTower.h"
#include "model/DataType.h"
#include "model/DataWalker.h"
#include "model/Res.h"
#include "battle/UnitPath.h"
#include "../support/MemoryStoreSystem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace battletest {

// The in-memory system object drawing its random numbers from a fixed-seed generator.
class FakeSystem : public MemoryStoreSystem {
public:
    int rand(int n) override
    {
        if (m_nFixedRand >= 0)
            return n > 0 ? std::min(m_nFixedRand, n - 1) : 0;
        return n > 0 ? static_cast<int>(next() % static_cast<unsigned>(n)) : 0;
    }
    int rand(int nLow, int nHigh) override { return nLow + rand(nHigh - nLow + 1); }
    int randBit(int nMask) override { return static_cast<int>(next()) & nMask; }
    void seed(unsigned nSeed) { m_nSeed = nSeed; }
    int m_nFixedRand = -1; // 0 or more: rand(n) answers it (at most n - 1) instead of drawing

private:
    unsigned next()
    {
        m_nSeed = m_nSeed * 1103515245u + 12345u;
        return (m_nSeed >> 8) & 0xFFFFFF;
    }
    unsigned m_nSeed = 12345;
};

// An enemy actor that stands on its path point (or a point set by the test) and takes damage
// through the battle's damage rule.
class TestWalkerActor : public WalkerActor {
public:
    TestWalkerActor(DataGame& game, DataWalker& walker) : m_Game(game), m_Walker(walker) {}

    BXPoint getPos() const override
    {
        if (m_bFixedPos)
            return m_Pos;
        const UnitPath* pPath = m_Game.getData()->getPathPtr(m_Walker.m_nPath);
        int i = m_Walker.m_nPathIdx;
        if (i < 0 || pPath->m_nLen == 0)
            i = 0;
        if (i >= pPath->m_nLen)
            i = pPath->m_nLen - 1;
        return BXPoint(pPath->m_nX[i], pPath->m_nY[i]);
    }
    int calcArrowDamageReceived(int nDamage) const override { return DataGame::calcDamage(nDamage, m_Walker.m_nArmor); }
    int calcMagicDamageReceived(int nDamage) const override { return nDamage; }
    BXPoint getDeltaTargetArrow() override { return m_ArrowDelta; }
    BXPoint getDeltaTargetMagic() override { return m_MagicDelta; }
    bool receiveMagicAttack(DataArrow& bolt, bool, int, bool) override;
    void castSpell(int nSpell, int nPower) override { m_Spells.emplace_back(nSpell, nPower); }
    void placeOnPath(int nPathIdx) override { m_nPlacedAt = nPathIdx; }
    bool isDying() const override { return m_Walker.m_nTodo == DataWalker::TODO_DIE; }
    bool isFlying() const override { return false; }
    bool isInWaitingPlace() const override { return m_Walker.m_nAttackTimeDelay > 0; }
    int distanceToGate() const override { return 0; }
    bool receiveArrowAttack(DataArrow&) override { return false; }
    bool receiveAttack(DataTower*, int, const DataTowerType&, int, int, int, int) override { return false; }
    bool receiveTrapAttack(DataTower*, int) override { return false; }
    bool notifyIntentToAttack(DataTower*, int, const DataTowerType&, int, int) override { return false; }
    void reduceHP(int nAmount) override { m_Walker.m_nHP -= nAmount; }
    bool canDoQuickUpdate() const override { return false; }
    bool quickUpdate() override { return false; }

    void setPos(int nX, int nY)
    {
        m_bFixedPos = true;
        m_Pos.set(nX, nY);
    }

    DataGame& m_Game;
    DataWalker& m_Walker;
    bool m_bFixedPos = false;
    BXPoint m_Pos;
    BXPoint m_ArrowDelta;
    BXPoint m_MagicDelta;
    int m_nPlacedAt = -1;
    std::vector<std::pair<int, int>> m_Spells;
};

// A guild actor that builds, upgrades and sells by the battle's unit types and pays with its gold.
class TestTowerActor : public TowerActor {
public:
    TestTowerActor(DataGame& game, int nSlot) : m_Game(game), m_nSlot(nSlot) {}
    DataTower& slot() const { return *m_Game.getTower(m_nSlot); }

    void buildTower(int nUnitType, bool bFree) override
    {
        if (!bFree)
            m_Game.decGold(m_Game.m_TowerTypes[nUnitType].m_nCost[0]);
        slot().m_nType = nUnitType;
        slot().m_nLevel = 0;
        m_nSellValue = bFree ? 0 : m_Game.m_TowerTypes[nUnitType].getSellValue(0);
        m_Game.calcTowerSpecial();
        m_Journal.push_back("build " + std::to_string(nUnitType) + (bFree ? " free" : ""));
    }
    void upgradeTower(bool bFree) override
    {
        const int nType = slot().m_nType;
        if (nType < 0)
            return;
        ++slot().m_nLevel;
        if (!bFree)
            m_Game.decGold(m_Game.m_TowerTypes[nType].m_nCost[slot().m_nLevel]);
        m_Game.calcTowerSpecial();
        m_Journal.push_back(std::string("upgrade") + (bFree ? " free" : ""));
    }
    void sellTower() override
    {
        m_Game.addGold(m_nSellValue);
        slot().m_nType = -1;
        slot().m_nLevel = 0;
        m_Game.calcTowerSpecial();
        m_Journal.push_back("sell");
    }
    void givePotion(int nPotion) override { m_Journal.push_back("potion " + std::to_string(nPotion)); }
    void castSpellToAll(int nSpell, int nPower) override
    {
        m_Journal.push_back("spell " + std::to_string(nSpell) + " " + std::to_string(nPower));
    }
    bool hasFocus() const override { return m_bFocus; }
    void removeFocus() override { m_bFocus = false; }
    void addToSellValue(int nGold) override { m_nSellValue += nGold; }
    void notifyWalkerIsGone(const DataWalker* pWalker) override { m_Gone.push_back(pWalker); }
    BXPoint getUnitPos(int nUnit) const override { return BXPoint(slot().m_Pos.m_nX + 10 * nUnit, slot().m_Pos.m_nY); }
    void dealSplashDamageWithPush(DataWalker*, const DataWalkerType&, int, BXPoint) override {}
    void destroyTower() override
    {
        slot().m_nType = -1;
        m_Journal.push_back("destroyed");
    }
    bool receiveAttack(DataWalker*, int nUnit, const DataWalkerType&, int, int, int& nUnitX) override
    {
        nUnitX = getUnitPos(nUnit).m_nX;
        ++m_nBlows;
        return m_bEndFight;
    }
    int getAttackClass() const override { return m_nAttackClass; }
    void addHP(int nUnit, int nHP) override { m_Healed.emplace_back(nUnit, nHP); }
    void dealMagicDamageToUnit(int nAmount, int nUnit) override { m_MagicHits.emplace_back(nUnit, nAmount); }
    void quickUpdate() override {}

    DataGame& m_Game;
    int m_nSlot;
    int m_nSellValue = 0;
    bool m_bFocus = false;
    std::vector<std::string> m_Journal;
    std::vector<const DataWalker*> m_Gone;
    int m_nBlows = 0;          // enemies' blows received
    bool m_bEndFight = false;  // what receiveAttack answers
    int m_nAttackClass = 0;
    std::vector<std::pair<int, int>> m_Healed;
    std::vector<std::pair<int, int>> m_MagicHits;
};

// The battle screen's stand-in: owns the actors, records sounds and achievements, and draws
// platform random numbers from a fixed sequence (or a fixed value when set).
class FakeHost : public BattleHost {
public:
    WalkerActor* createWalkerActor(DataGame& game, DataWalker& walker, int nDrawLevel) override
    {
        m_WalkerActors.push_back(std::make_unique<TestWalkerActor>(game, walker));
        m_DrawLevels.push_back(nDrawLevel);
        return m_WalkerActors.back().get();
    }
    void inflictArmageddon(int nPower, DataWalker*, DataTower* pTower) override
    {
        m_Armageddons.emplace_back(nPower, pTower);
    }
    void playSound(int nSound) override { m_Sounds.push_back(nSound); }
    void playSoundNoRestart(int nSound) override { m_Sounds.push_back(nSound); }
    void playSound3D(int, int, int nSound) override { m_Sounds.push_back(nSound); }
    void playSoundHitSword(int, int) override { m_Sounds.push_back(SOUND_HIT_SWORD); }
    void playDeathVoice(int nWalkerType, int, int) override { m_DeathVoices.push_back(nWalkerType); }
    void playVoice(int nUnitType, int, int, int nKind) override { m_Voices.emplace_back(nUnitType, nKind); }
    void vibrate() override { ++m_nVibrations; }
    void shakeMap() override { ++m_nQuakes; }
    const Res& getRes() const override { return m_Res; }
    void unlockAchievement(const char* pIdentifier) override { m_Achievements.push_back(pIdentifier); }
    int rand(int n) override { return n > 0 ? draw() % n : 0; }
    int rand(int nLow, int nHigh) override
    {
        if (m_nFixed >= 0)
            return nLow + (m_nFixed < nHigh - nLow + 1 ? m_nFixed : nHigh - nLow);
        return nLow + rand(nHigh - nLow + 1);
    }
    int randBit(int nMask) override { return draw() & nMask; }

    // What playSoundHitSword records: one of the three sword sounds.
    static constexpr int SOUND_HIT_SWORD = 47;

    std::vector<std::unique_ptr<TestWalkerActor>> m_WalkerActors;
    std::vector<int> m_DrawLevels;
    std::vector<std::pair<int, DataTower*>> m_Armageddons;
    std::vector<int> m_Sounds;
    std::vector<std::string> m_Achievements;
    std::vector<std::unique_ptr<TestTowerActor>> m_TowerActors;
    std::vector<int> m_DeathVoices;
    std::vector<std::pair<int, int>> m_Voices; // unit type, kind
    int m_nVibrations = 0;
    int m_nQuakes = 0;
    Res m_Res;
    int m_nFixed = -1; // when 0 or more, rand(lo, hi) answers lo + m_nFixed (clamped to hi)

private:
    int draw()
    {
        m_nSeed = m_nSeed * 1103515245u + 12345u;
        return static_cast<int>((m_nSeed >> 8) & 0x7FFFFF);
    }
    unsigned m_nSeed = 99;
};

inline bool TestWalkerActor::receiveMagicAttack(DataArrow& bolt, bool, int, bool)
{
    m_Walker.m_nHP -= bolt.m_nDamage;
    if (m_Walker.m_nHP <= 0) {
        m_Walker.m_nHP = 0;
        m_Walker.m_nTodo = DataWalker::TODO_DIE;
        return true;
    }
    return false;
}

// What the enemy actors do each tick, reduced to walking: appear, wait out the attack delay
// (counted from the appearance), walk, and at the end of the path cost a life and leave. With
// bKeep an enemy at the end starts over from the waiting point instead, so a crowd keeps its size.
inline void walkEnemies(DataGame& game, const UnitPath& path, bool bKeep)
{
    for (int i = game.m_Walkers.size() - 1; i >= 0; --i) {
        DataWalker* w = game.getWalker(i);
        if (w->m_nTodo == DataWalker::TODO_NOT_SPAWNED) {
            if (++w->m_nPathIdx >= 0)
                w->m_nTodo = DataWalker::TODO_FREE;
            continue;
        }
        if (w->m_nAttackTimeDelay > 0) {
            if (--w->m_nAttackTimeDelay == 0) {
                w->m_nTodo = DataWalker::TODO_WALK_FORWARD;
                game.incAttackingWalkerCount(w);
            }
            continue;
        }
        w->m_nPathIdx += w->m_nSpeed;
        if (w->m_nPathIdx < path.m_nLen)
            continue;
        if (bKeep) {
            w->m_nPathIdx = path.m_nWaitingLimit;
        } else {
            game.reduceLive(1);
            game.removeWalker(w);
        }
    }
}

// The type tables, built once for every test.
inline const DataType& types()
{
    static const DataType table;
    return table;
}

// A root with a fresh profile and the host attached to both battle states.
struct Battle {
    FakeSystem system;
    FakeHost host;
    Data data{types(), &system};

    Battle()
    {
        data.init();
        data.m_Game.setHost(&host);
        data.m_GameOpponent.setHost(&host);
    }

    DataGame& game() { return data.m_Game; }

    // Path 0: a waiting area of 20 pixels, then a long straight walk to the right; paths 1-5 short.
    void buildPaths(int nLength = 900)
    {
        for (int i = 0; i < Data::PATH_COUNT; ++i)
            data.getPathPtr(i)->reset();
        UnitPath* p = data.getPathPtr(0);
        p->addAuto(-40, 300, UnitPath::TYPE_WALK);
        p->addAuto(-20, 300, UnitPath::TYPE_WALK);
        p->setWaitingLimit();
        p->addAuto(nLength, 300, UnitPath::TYPE_WALK);
        for (int i = 1; i < Data::PATH_COUNT; ++i) {
            UnitPath* q = data.getPathPtr(i);
            q->addAuto(0, 100 + 40 * i, UnitPath::TYPE_WALK);
            q->addAuto(10, 100 + 40 * i, UnitPath::TYPE_WALK);
            q->setWaitingLimit();
            q->addAuto(400, 100 + 40 * i, UnitPath::TYPE_WALK);
        }
    }

    // Guild slots at the given points with actors, as the battle preparation creates them.
    void addSlots(const std::vector<BXPoint>& points, DataGame* pGame = nullptr)
    {
        DataGame& g = pGame != nullptr ? *pGame : game();
        for (const BXPoint& pt : points) {
            auto* pSlot = new DataTower();
            pSlot->m_Pos = pt;
            g.addTower(pSlot);
            host.m_TowerActors.push_back(std::make_unique<TestTowerActor>(g, g.m_Towers.size() - 1));
            pSlot->m_pObject = host.m_TowerActors.back().get();
        }
    }

    TestTowerActor& towerActor(int nSlot, DataGame* pGame = nullptr)
    {
        DataGame& g = pGame != nullptr ? *pGame : game();
        return *static_cast<TestTowerActor*>(g.getTower(nSlot)->m_pObject);
    }
};

} // namespace battletest
