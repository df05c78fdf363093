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
    // Edges are summed in 64 bits so that rectangles near the int limits cannot wrap.
    bool isCollide(const BXRect& other) const
    {
        return m_nX < other.getRight() && other.m_nX < getRight() && m_nY < other.getBottom() && other.m_nY < getBottom();
    }
    // The left and top edges are inside, the right and bottom edges outside.
    bool isCollide(int nPX, int nPY) const
    {
        return m_nX <= nPX && nPX < getRight() && m_nY <= nPY && nPY < getBottom();
    }
    bool isEqual(const BXRect& other) const { return isEqual(other.m_nX, other.m_nY, other.m_nWidth, other.m_nHeight); }
    bool isEqual(int nX, int nY, int nWidth, int nHeight) const
    {
        return m_nX == nX && m_nY == nY && m_nWidth == nWidth && m_nHeight == nHeight;
    }
    bool operator==(const BXRect& other) const { return isEqual(other); }

    // The first column and row outside the rectangle.
    long long getRight() const { return static_cast<long long>(m_nX) + m_nWidth; }
    long long getBottom() const { return static_cast<long long>(m_nY) + m_nHeight; }

    // Zero-initialised so that a rectangle declared and read before it is set is harmless.
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
