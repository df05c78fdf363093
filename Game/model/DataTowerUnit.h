// One unit of a guild: where it stands on its slot's branches, its health, poison, rage and the
// state its guild's actor drives it through.
#pragma once

#include <cstdint>

class DataWalker;

struct DataTowerUnit {
    enum { TODO_NOT_USED = 0, TODO_INSIDE = 1, TODO_GO_INSIDE = 2, TODO_WALK_TO_POINT = 3, TODO_STAND = 5,
           TODO_ATTACK = 6 };

    int m_nSide = 0;       // side of the slot's branches, 0 left, 1 right
    int m_nBranch = 0;     // branch 0-3
    int m_nPathIdx = 0;    // point on the branch; negative inside the building, counting up to 0
    uint8_t m_bFacing = 0; // 1: faces right
    int m_nHP = 0;         // tenths
    int m_nPoison = 0;     // ticks left
    int m_nPushed = 0;     // knock-back marker, ticks
    int m_nTodo = TODO_NOT_USED;
    // The state's parameters: walking, the target (side, branch, index) in 1-3; walking home,
    // ticks walked (4) and the time until it steps out again (5). Fighting uses the targets below.
    int m_nTodoParam1 = 0;
    int m_nTodoParam2 = 0;
    int m_nTodoParam3 = 0;
    int m_nTodoParam4 = 0;
    int m_nTodoParam5 = 0;
    // Fighting: up to three target enemies, borrowed; cleared when an enemy is gone.
    DataWalker* m_pTarget[3] = {nullptr, nullptr, nullptr};
    int m_nAnim = 0;
    int m_nAnimFrame = 0;
    int m_nRage = 0;       // rage points; blows gain rage / 2500 of their attack
    int m_nHold = 0;       // ticks without looking for enemies
    int m_nKillerSerial = -1; // serial of the enemy that last killed it
};
