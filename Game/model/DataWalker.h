// One live enemy of a battle: its place on its path, fighting values and state.
#pragma once

class DataTower;
class WalkerActor;

class DataWalker {
public:
    enum { TODO_NOT_SPAWNED = 0, TODO_WALK_FORWARD = 1, TODO_WALK_BACK = 2, TODO_FREE = 3, TODO_FIGHT = 4, TODO_DIE = 5 };

    int m_nPath = 0;         // enemy path 0-5 of Data
    int m_nPathIdx = 0;      // point index on the path; negative = ticks until it enters the path
    int m_nType = 0;         // enemy type 0-39
    int m_nLevel = 0;        // 0-9
    int m_nArmor = 0;        // tenths
    int m_nAttack = 0;       // tenths; 0 = does not fight
    int m_nSpellPower = 0;   // tenths
    int m_nHP = 0;           // tenths, 0..m_nMaxHP
    int m_nMaxHP = 0;        // tenths, at creation
    int m_nDamageBooked = 0; // tenths: damage of projectiles on their way
    int m_nPoison = 0;       // ticks left
    int m_nGiantMark = 0;
    int m_nSlow = 0;         // ticks left
    int m_nSpeed = 0;        // path points per tick
    int m_nTodo = TODO_NOT_SPAWNED;
    int m_nTarget = 0;       // walking: the point index it walks to
    DataTower* m_pTargetTower = nullptr; // fighting: the slot whose unit m_nTargetUnit it fights; borrowed
    int m_nTargetUnit = 0;
    int m_nAnim = 0;
    int m_nAnimFrame = 0;
    int m_nMirrorX = 0;      // mirror axis of the duel opponent's side; 0 = not mirrored
    int m_nAttackGroup = 0;  // attack-group number; -1 once its group has been counted
    int m_nSpawnHP = 0;      // HP delta handed to the enemies it releases
    int m_nFeatures = 0;     // feature bits of its spawn group
    bool m_bFacing = true;   // faces right
    int m_nSerial = 0;
    int m_nAttackTimeDelay = 0; // ticks until it leaves the waiting point; counts down to 0
    WalkerActor* m_pObject = nullptr; // borrowed; owned by the battle screen
};
