// BXMath: builds the trigonometry tables and answers angle and square-root queries.
#include "BXMath.h"

#include "BXAssert.h"

#include <cmath>
#include <numbers>

// Fills the sine, cosine and direction tables with truncated integers. calcAngle reads the
// direction grid, so init must run first; calcSqrt uses no table.
void BXMath::init()
{
    const double pi = std::numbers::pi;
    for (int i = 0; i <= 360; i++) {
        double a = (i * 2 * pi) / 360;
        m_nSin[i] = static_cast<int>(std::sin(a) * 65536);
        m_nCos[i] = static_cast<int>(std::cos(a) * 65536);
    }
    for (int dy = -ANGLE_GRID; dy <= ANGLE_GRID; dy++) {
        for (int dx = -ANGLE_GRID; dx <= ANGLE_GRID; dx++) {
            // The cast truncates towards zero: dy -1, dx 16 gives about -3.58, so -3, stored as
            // 357.
            int d = static_cast<int>((std::atan2(dy, dx) * 180) / pi);
            if (d < 0)
                d += 360;
            m_nAngle[dy + ANGLE_GRID][dx + ANGLE_GRID] = d;
        }
    }
}

int BXMath::calcAngle(int nDX, int nDY) const
{
    // Also keeps nMax above zero for the divisions below.
    if (nDX == 0)
        return nDY < 0 ? 270 : 90;
    // 64-bit so that any int, INT_MIN included, scales without overflow.
    int64_t nAbsX = nDX < 0 ? -static_cast<int64_t>(nDX) : nDX;
    int64_t nAbsY = nDY < 0 ? -static_cast<int64_t>(nDY) : nDY;
    int64_t nMax = nAbsX > nAbsY ? nAbsX : nAbsY;
    // The longer axis scales to exactly 16 or -16, keeping both indices within 0..32: (100, -30)
    // gives column 16, row -4, hence 346.
    int nColumn = static_cast<int>((static_cast<int64_t>(nDX) * ANGLE_GRID) / nMax);
    int nRow = static_cast<int>((static_cast<int64_t>(nDY) * ANGLE_GRID) / nMax);
    return m_nAngle[nRow + ANGLE_GRID][nColumn + ANGLE_GRID];
}

int BXMath::calcSqrt(int val)
{
    BX_ASSERT(val >= 0);
    // Rounds down: 15 gives 3.
    return static_cast<int>(std::sqrt(static_cast<double>(val)));
}
