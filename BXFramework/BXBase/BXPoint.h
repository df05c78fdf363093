// An integer point in screen or map pixels.
#pragma once

class BXPoint {
public:
    BXPoint() = default;
    BXPoint(int nX, int nY) : m_nX(nX), m_nY(nY) {}

    void set(int nX, int nY)
    {
        m_nX = nX;
        m_nY = nY;
    }
    void set(const BXPoint& other) { *this = other; }
    bool operator==(const BXPoint& other) const { return m_nX == other.m_nX && m_nY == other.m_nY; }

    int m_nX = 0;
    int m_nY = 0;
};
