// An enemy path: the dense track of map points along which enemies walk, two points per pixel of
// the longer axis, re-sampled by slope so that climbs are slow and descents fast.
#pragma once

#include <cstdint>

struct UnitPath {
    enum { PATH_LEN_MAX = 15000 }; // capacity; one slot stays free, so at most 14999 points
    enum { TYPE_WALK = 0, TYPE_TUNNEL = 1, TYPE_FALL = 2 };
    enum { DEST_GATE = 0, DEST_RESPAWN = 1, DEST_CONTINUE = 2 };

    // m_nLen, m_nWaitingLimit and m_nDestType become 0; m_nDestParam keeps its value.
    void reset();
    void setDestType(int nType, int nPath);
    // The waiting area ends at the next point to be appended.
    void setWaitingLimit() { m_nWaitingLimit = m_nLen; }
    void moveDown(int nDY);
    void add(int nX, int nY, int nType);
    // The rasterised segment from (x0, y0) to (x1, y1), 2 max(|dx|, |dy|) points ending on (x1, y1).
    void add(int nX0, int nY0, int nX1, int nY1, int nType);
    // A waypoint: the point itself on an empty path, else the segment from the last point.
    void addAuto(int nX, int nY, int nType);
    // Re-samples the whole path in groups of four points by the slope over eight points.
    void giveElevationEffect();

    int16_t m_nX[PATH_LEN_MAX];   // map pixels
    int16_t m_nY[PATH_LEN_MAX];   // map pixels
    int8_t m_nType[PATH_LEN_MAX]; // TYPE_*
    int m_nLen;                   // points in use, 0..PATH_LEN_MAX - 1
    int m_nWaitingLimit;          // index of the first point past the waiting area; 0 = none
    int m_nDestType;              // DEST_*: what happens past the last point
    int m_nDestParam;             // destination path 0-5 for DEST_RESPAWN and DEST_CONTINUE
};

// The segment rasteriser shared by enemy paths and unit branches: calls fnAppend(x, y) for the
// 2n points of the segment, n = max(|dx|, |dy|), nothing when the ends coincide.
template <typename Append>
void rasteriseSegment(int nX0, int nY0, int nX1, int nY1, Append&& fnAppend)
{
    const int nDX = nX1 - nX0;
    const int nDY = nY1 - nY0;
    const int nAbsX = nDX < 0 ? -nDX : nDX;
    const int nAbsY = nDY < 0 ? -nDY : nDY;
    const int n = nAbsX > nAbsY ? nAbsX : nAbsY;
    if (n == 0)
        return;
    for (int i = 1; i <= 2 * n; ++i) {
        // Truncating division, then an arithmetic shift that rounds toward minus infinity: the
        // asymmetry between the two directions is what the map data was built against.
        const int nQX = (i * nDX) / n;
        const int nQY = (i * nDY) / n;
        fnAppend(nX0 + ((nQX + 1) >> 1), nY0 + ((nQY + 1) >> 1));
    }
}
