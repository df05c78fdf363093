// Integer rectangles in screen or map pixels: origin top left, y growing downwards.
#pragma once

class BXRect {
public:
    BXRect() = default;
    BXRect(int nX, int nY, int nWidth, int nHeight) : m_nX(nX), m_nY(nY), m_nWidth(nWidth), m_nHeight(nHeight) {}

    void set(int nX, int nY, int nWidth, int nHeight)
    {
        m_nX = nX;
        m_nY = nY;
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    void set(const BXRect& other) { *this = other; }
    // Moves the origin and keeps the size.
    void setXY(int nX, int nY)
    {
        m_nX = nX;
        m_nY = nY;
    }

    // Overlap with a positive area; rectangles that only touch along an edge do not collide.
    bool isCollide(const BXRect& other) const
    {
        return m_nX < other.m_nX + other.m_nWidth && other.m_nX < m_nX + m_nWidth &&
               m_nY < other.m_nY + other.m_nHeight && other.m_nY < m_nY + m_nHeight;
    }
    // The left and top edges are inside, the right and bottom edges outside.
    bool isCollide(int nPX, int nPY) const
    {
        return m_nX <= nPX && nPX < m_nX + m_nWidth && m_nY <= nPY && nPY < m_nY + m_nHeight;
    }
    bool isEqual(const BXRect& other) const { return isEqual(other.m_nX, other.m_nY, other.m_nWidth, other.m_nHeight); }
    bool isEqual(int nX, int nY, int nWidth, int nHeight) const
    {
        return m_nX == nX && m_nY == nY && m_nWidth == nWidth && m_nHeight == nHeight;
    }
    bool operator==(const BXRect& other) const { return isEqual(other); }

    // Zero-initialised so that a rectangle declared and read before it is set is harmless.
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
