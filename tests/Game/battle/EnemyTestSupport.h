// The real enemy actors and engines on a form, driven tick by tick: a host that creates
// ObjectWalker actors, type tables the tests may change, and a small hand-built map.
#pragma once

#include "BattleTestSupport.h"
#include "BXForm.h"
#include "battle/ObjectTower.h"
#include "battle/ObjectWalker.h"
#include "battle/SpawnEngine.h"
#include "battle/StaticImageEngine.h"
#include "model/DataSpawn.h"
#include "model/DataStaticImage.h"

#include <memory>

namespace battletest {

// The enemy type the tests spawn where the kind does not matter.
constexpr int GNOLL = 0;

// The recording host whose enemies are the real actors, on a form it owns.
class ActorHost : public FakeHost {
public:
    WalkerActor* createWalkerActor(DataGame& game, DataWalker& walker, int nDrawLevel) override
    {
        m_DrawLevels.push_back(nDrawLevel);
        return ObjectWalker::create(&m_Form, game, walker, nDrawLevel, m_pUIImage);
    }

    BXForm m_Form{BXRect(0, 0, 480, 320), 4};
    BXImage* m_pUIImage = nullptr;   // borrowed; the drawing tests set them
    BXImage* m_pUnitImage = nullptr;
};

// A root over type tables of its own, with the actor host on both battle states and the decal
// and spawn engines on the form as the battle preparation makes them.
struct EnemyBattle {
    std::unique_ptr<DataType> pTypes = std::make_unique<DataType>();
    FakeSystem system;
    ActorHost host;
    Data data{*pTypes, &system};
    StaticImageEngine* pDecals = nullptr;
    SpawnEngine* pSpawns = nullptr;

    explicit EnemyBattle(int nDifficulty = Data::DIFFICULTY_HEROIC)
    {
        data.init();
        data.m_nDifficulty = nDifficulty;
        data.m_Game.setHost(&host);
        data.m_GameOpponent.setHost(&host);
        data.m_Profile.m_Tracker.enable();
        game().m_nLives = 20;
        game().m_nTurnCounter = 0;
        pDecals = new StaticImageEngine(&host.m_Form, &game().m_StaticImages, 2, 0);
        pSpawns = new SpawnEngine(&host.m_Form, &game(), &game().m_SpawnObjects, 2, 0);
        buildMap();
    }

    DataGame& game() { return data.m_Game; }
    DataWalkerType& type(int n) { return pTypes->m_WalkerTypes[n]; }
    UnitPath& path(int n) { return *data.getPathPtr(n); }

    // Path 0: a waiting area of 100 points from (-50, 200) to (0, 200), then 400 points to
    // (200, 200) and the gate. Path 1: the same line at y 260, walking points only so far.
    // Paths 2-5: short lines lower down (respawn and continue targets).
    void buildMap()
    {
        for (int i = 0; i < Data::PATH_COUNT; ++i)
            path(i).reset();
        for (int i = 0; i < 2; ++i) {
            UnitPath& p = path(i);
            p.addAuto(-50, 200 + 60 * i, UnitPath::TYPE_WALK);
            p.addAuto(0, 200 + 60 * i, UnitPath::TYPE_WALK);
            p.setWaitingLimit();
            p.addAuto(200, 200 + 60 * i, UnitPath::TYPE_WALK);
        }
        for (int i = 2; i < Data::PATH_COUNT; ++i) {
            UnitPath& p = path(i);
            p.addAuto(300, 100 + 50 * i, UnitPath::TYPE_WALK);
            p.addAuto(700, 100 + 50 * i, UnitPath::TYPE_WALK);
        }
    }

    // A straight path of nLen points of the given kind, one point per pixel from (x, y) to the right.
    void buildLine(int nPath, int x, int y, int nLen, int nWaitingLimit = 0)
    {
        UnitPath& p = path(nPath);
        p.reset();
        for (int i = 0; i < nLen; ++i) {
            if (i == nWaitingLimit && nWaitingLimit > 0)
                p.setWaitingLimit();
            p.add(x + i, y, UnitPath::TYPE_WALK);
        }
    }

    // An enemy created by the wave code at turn 0: it enters its path nEnter ticks later and
    // attacks nDelay ticks after entering (at least 1).
    DataWalker* spawnWaiting(int nType, int nLevel, int nPath, int nEnter, int nDelay, int nFeatures = 0)
    {
        game().spawnMonster(nType, nLevel, nPath, 0, nEnter - 1, nEnter + nDelay, 0, 0, true, false,
                            type(nType).m_nHP[nLevel], 0, 0, nFeatures);
        return game().getWalker(game().m_Walkers.size() - 1);
    }

    // An enemy walking to the gate from point nIdx.
    DataWalker* spawnAt(int nType, int nLevel, int nPath, int nIdx)
    {
        return game().spawnMonsterImmediate(nType, nLevel, nPath, nIdx, 0, 0);
    }

    // A guild slot at (x, y) with the real guild actor; its main branches run straight left and
    // right along y, one point per pixel, and branch 2 of the left side continues the left one.
    ObjectTower& addGuildSlot(int x, int y, int nLeft = 100, int nRight = 100, int nStraightLeft = 0)
    {
        TowerTemplate* t = data.addTowerTemplate();
        t->m_Pos.set(x, y);
        TowerPath& p = t->m_Path;
        p.reset();
        for (int i = 0; i < nLeft; ++i)
            p.m_Branch[0][0].add(x - i, y);
        for (int i = 0; i < nRight; ++i)
            p.m_Branch[1][0].add(x + i, y);
        for (int i = 0; i < nStraightLeft; ++i)
            p.m_Branch[0][2].add(x - (nLeft - 1) - i, y);
        auto* pSlot = new DataTower();
        pSlot->m_Pos.set(x, y);
        pSlot->m_pPath = &t->m_Path;
        game().addTower(pSlot);
        auto* pActor = new ObjectTower(&host.m_Form, &game(), pSlot, nullptr, host.m_pUIImage, host.m_pUnitImage);
        pSlot->m_pObject = pActor;
        return *pActor;
    }

    static ObjectWalker& actor(DataWalker* p) { return *static_cast<ObjectWalker*>(p->m_pObject); }

    // One battle tick as the battle screen runs it: the objects, then the state.
    void tick()
    {
        host.m_Form.update(33);
        game().tick();
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }
    bool alive(const DataWalker* p) const { return data.m_Game.m_Walkers.find(p) >= 0; }
    DataSpawn* spawnRecord(int i) { return game().m_SpawnObjects.at<DataSpawn>(i); }
};

} // namespace battletest
