// The walking branches of one guild slot's units: on each side a main branch leading away from the
// slot and up to three side branches continuing from its end.
#pragma once

#include <cstdint>

struct Branch {
    enum { PATH_LEN_MAX = 201 }; // points of a main branch and any one side branch together

    // Appends one point; a full branch ignores it.
    void add(int nX, int nY);
    void add(int nX0, int nY0, int nX1, int nY1);
    void addAuto(int nX, int nY);

    int16_t m_nX[PATH_LEN_MAX]; // map pixels
    int16_t m_nY[PATH_LEN_MAX]; // map pixels
    int m_nLen;                 // points in use, 0..PATH_LEN_MAX
};

struct TowerPath {
    enum { SIDE_LEFT = 0, SIDE_RIGHT = 1, SIDE_COUNT = 2 };
    // Branch 0 is the main branch; 1 ends above the junction, 3 below it, 2 runs straight on.
    enum { BRANCH_MAIN = 0, BRANCH_UP = 1, BRANCH_STRAIGHT = 2, BRANCH_DOWN = 3, BRANCH_COUNT = 4 };

    void reset();
    void moveDown(int nDY);
    // Extends branch [side][branch] to the waypoint (x, y); (towerX, towerY) is the slot. bCheck
    // asserts the directions: main branches lead away from the slot, branch 1 up, branch 3 down.
    void addPath(int nSide, int nBranch, int towerX, int towerY, int nX, int nY, bool bCheck);

    Branch m_Branch[SIDE_COUNT][BRANCH_COUNT]; // [side][branch]
};
