// UnitPath: building enemy paths from waypoints and the slope re-sampling.
#include "battle/UnitPath.h"

#include "BXAssert.h"

#include <memory>

void UnitPath::reset()
{
    m_nLen = 0;
    m_nWaitingLimit = 0;
    m_nDestType = 0;
}

void UnitPath::setDestType(int nType, int nPath)
{
    m_nDestType = nType;
    m_nDestParam = nPath;
}

void UnitPath::moveDown(int nDY)
{
    for (int i = 0; i < m_nLen; ++i)
        m_nY[i] = static_cast<int16_t>(m_nY[i] + nDY);
}

void UnitPath::add(int nX, int nY, int nType)
{
    BX_ASSERT(m_nLen + 1 < PATH_LEN_MAX);
    m_nX[m_nLen] = static_cast<int16_t>(nX);
    m_nY[m_nLen] = static_cast<int16_t>(nY);
    m_nType[m_nLen] = static_cast<int8_t>(nType);
    ++m_nLen;
}

void UnitPath::add(int nX0, int nY0, int nX1, int nY1, int nType)
{
    rasteriseSegment(nX0, nY0, nX1, nY1, [&](int nX, int nY) { add(nX, nY, nType); });
}

void UnitPath::addAuto(int nX, int nY, int nType)
{
    if (m_nLen == 0)
        add(nX, nY, nType);
    else
        add(m_nX[m_nLen - 1], m_nY[m_nLen - 1], nX, nY, nType);
}

namespace {
// Which of the four points of a group are emitted, and how often, by the climb d over 8 points
// (negative d climbs up the screen and slows the walk).
struct ElevationRow {
    int nCount;
    int nOffsets[8];
};

const ElevationRow& elevationRow(int nDelta)
{
    static const ElevationRow rows[] = {
        {2, {1, 3}},                      // d >= 4
        {3, {0, 1, 3}},                   // 1..3
        {4, {0, 1, 2, 3}},                // 0
        {5, {0, 1, 2, 2, 3}},             // -1
        {6, {0, 1, 2, 2, 3, 3}},          // -2
        {7, {0, 1, 1, 2, 2, 3, 3}},       // -3
        {8, {0, 0, 1, 1, 2, 2, 3, 3}},    // <= -4
    };
    if (nDelta >= 4)
        return rows[0];
    if (nDelta >= 1)
        return rows[1];
    if (nDelta <= -4)
        return rows[6];
    return rows[2 - nDelta];
}
} // namespace

void UnitPath::giveElevationEffect()
{
    if (m_nLen == 0)
        return;
    // A limit set after the last waypoint names the end of the path.
    const int nLimitIdx = m_nWaitingLimit < m_nLen ? m_nWaitingLimit : m_nLen - 1;
    const int16_t nLimitX = m_nX[nLimitIdx];
    const int16_t nLimitY = m_nY[nLimitIdx];

    struct NewPath {
        int16_t nX[PATH_LEN_MAX];
        int16_t nY[PATH_LEN_MAX];
        int8_t nType[PATH_LEN_MAX];
    };
    auto pNew = std::make_unique<NewPath>();
    int nNewLen = 0;
    // First new index that came from an old index at or past the waiting limit: the fallback
    // when the limit's point itself was dropped by a steep descent.
    int nLimitFallback = -1;
    auto emit = [&](int nFrom) {
        BX_ASSERT(nNewLen < PATH_LEN_MAX);
        if (nLimitFallback < 0 && nFrom >= m_nWaitingLimit)
            nLimitFallback = nNewLen;
        pNew->nX[nNewLen] = m_nX[nFrom];
        pNew->nY[nNewLen] = m_nY[nFrom];
        pNew->nType[nNewLen] = m_nType[nFrom];
        ++nNewLen;
    };

    int k = 0;
    for (; k + 8 < m_nLen; k += 4) {
        const ElevationRow& row = elevationRow(m_nY[k + 8] - m_nY[k]);
        for (int j = 0; j < row.nCount; ++j)
            emit(k + row.nOffsets[j]);
    }
    for (; k < m_nLen; ++k)
        emit(k);
    BX_ASSERT(nNewLen < PATH_LEN_MAX);

    for (int i = 0; i < nNewLen; ++i) {
        m_nX[i] = pNew->nX[i];
        m_nY[i] = pNew->nY[i];
        m_nType[i] = pNew->nType[i];
    }
    m_nLen = nNewLen;

    // A path without a waiting area keeps none; otherwise the limit follows its point. Should
    // the point have been dropped, the first point re-sampled from the old limit onwards stands
    // in, rather than stopping the game over a map detail.
    if (m_nWaitingLimit == 0)
        return;
    for (int i = 0; i < m_nLen; ++i) {
        if (m_nX[i] == nLimitX && m_nY[i] == nLimitY) {
            m_nWaitingLimit = i;
            return;
        }
    }
    m_nWaitingLimit = nLimitFallback >= 0 ? nLimitFallback : m_nLen - 1;
}
