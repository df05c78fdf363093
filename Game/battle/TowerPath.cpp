// TowerPath: building the units' walking branches of a guild slot.
#include "battle/TowerPath.h"

#include "BXAssert.h"
#include "battle/UnitPath.h"

void Branch::add(int nX, int nY)
{
    if (m_nLen >= PATH_LEN_MAX)
        return;
    m_nX[m_nLen] = static_cast<int16_t>(nX);
    m_nY[m_nLen] = static_cast<int16_t>(nY);
    ++m_nLen;
}

void Branch::add(int nX0, int nY0, int nX1, int nY1)
{
    // Each rasterised point goes through the one-point add, so the length limit holds for segments
    // too.
    rasteriseSegment(nX0, nY0, nX1, nY1, [this](int nX, int nY) { add(nX, nY); });
}

void Branch::addAuto(int nX, int nY)
{
    if (m_nLen == 0)
        add(nX, nY);
    else
        add(m_nX[m_nLen - 1], m_nY[m_nLen - 1], nX, nY);
}

void TowerPath::reset()
{
    // Only the lengths are cleared. Old coordinates stay in the arrays, so nothing may read past
    // m_nLen.
    for (auto& side : m_Branch)
        for (Branch& b : side)
            b.m_nLen = 0;
}

void TowerPath::moveDown(int nDY)
{
    for (auto& side : m_Branch)
        for (Branch& b : side)
            for (int i = 0; i < b.m_nLen; ++i)
                b.m_nY[i] = static_cast<int16_t>(b.m_nY[i] + nDY);
}

void TowerPath::addPath(int nSide, int nBranch, int towerX, int towerY, int x, int y, bool bCheck)
{
    BX_ASSERT(nSide >= 0 && nSide < SIDE_COUNT && nBranch >= 0 && nBranch < BRANCH_COUNT);
    Branch& b = m_Branch[nSide][nBranch];
    if (nBranch == BRANCH_MAIN) {
        if (bCheck) {
            if (nSide == SIDE_LEFT) {
                BX_ASSERT(x < towerX);
                BX_ASSERT(b.m_nLen == 0 || x < b.m_nX[b.m_nLen - 1]);
            } else {
                BX_ASSERT(x > towerX);
                BX_ASSERT(b.m_nLen == 0 || x > b.m_nX[b.m_nLen - 1]);
            }
        }
        // The slot itself is the first point of a main branch.
        if (b.m_nLen == 0)
            b.add(towerX, towerY);
        b.addAuto(x, y);
        return;
    }

    const Branch& m = m_Branch[nSide][BRANCH_MAIN];
    // The main branch must be complete before its side branches start: its last point is copied as
    // their first and would not follow a later extension.
    BX_ASSERT(m.m_nLen > 0);
    if (b.m_nLen == 0)
        b.add(m.m_nX[m.m_nLen - 1], m.m_nY[m.m_nLen - 1]);
    b.addAuto(x, y);
    // A unit walks both branches in turn, so their sum is capped: with 150 main points, a side
    // branch of 70 is cut to 51.
    if (m.m_nLen + b.m_nLen > Branch::PATH_LEN_MAX)
        b.m_nLen = Branch::PATH_LEN_MAX - m.m_nLen;
    if (bCheck) {
        // Map y grows downwards, so a branch that goes up ends at a smaller y than the junction.
        if (nBranch == BRANCH_UP)
            BX_ASSERT(m.m_nY[m.m_nLen - 1] > y);
        else if (nBranch == BRANCH_DOWN)
            BX_ASSERT(m.m_nY[m.m_nLen - 1] < y);
    }
}
