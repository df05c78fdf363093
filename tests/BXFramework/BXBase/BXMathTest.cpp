// BXMath: the trigonometry and direction tables against values computed here, and calcAngle probes.
#include "BXMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh object whose tables init has just filled. The tests only read the tables,
// and calcSqrt is static and needs no object.
class BXMathTest : public ::testing::Test {
protected:
    void SetUp() override { m_math.init(); }
    BXMath m_math;
};

// The absolute difference of two directions in degrees, going the short way round.
int angleDistance(int a, double b)
{
    // The exact angle comes from atan2 and may be negative, while table angles run from 0 to 359.
    // The remainder brings them together: 357 against -3 differ by 360, which becomes 0.
    double d = std::fmod(std::fabs(a - b), 360.0);
    // Differences above 180 are measured the other way round, so 350 and 5 are 15 apart and not
    // 345. Rounding up makes any fraction count against the limit.
    return static_cast<int>(std::ceil(d > 180 ? 360 - d : d));
}

TEST_F(BXMathTest, TellingTableValues)
{
    // The sine and cosine entries are fixed-point numbers in which 65536 stands for 1. They are
    // truncated, not rounded: sin 45 is about 46340.95 and is stored as 46340.
    struct Probe { const int* pTable; int nIndex; int nExpected; const char* pName; };
    const Probe probes[] = {
        {m_math.m_nSin, 30, 32767, "sin 30 truncates just under one half"},
        {m_math.m_nSin, 45, 46340, "sin 45"},
        {m_math.m_nSin, 90, 65536, "sin 90"},
        {m_math.m_nSin, 270, -65536, "sin 270"},
        {m_math.m_nSin, 180, 0, "sin 180"},
        {m_math.m_nSin, 360, 0, "sin 360"},
        {m_math.m_nSin, 0, 0, "sin 0"},
        {m_math.m_nCos, 0, 65536, "cos 0"},
        {m_math.m_nCos, 60, 32768, "cos 60"},
        {m_math.m_nCos, 90, 0, "cos 90"},
        {m_math.m_nCos, 180, -65536, "cos 180"},
        {m_math.m_nCos, 360, 65536, "cos 360"},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(probe.pTable[probe.nIndex], probe.nExpected) << probe.pName;
}

TEST_F(BXMathTest, SineAndCosineSweepMatchTheDoubleFormula)
{
    for (int i = 0; i <= 360; i++) {
        // Keep the order of these operations. At 30 degrees the last bit of the double decides
        // between 32767 and 32768, so an equal formula written differently could fail the exact
        // comparison.
        double a = (i * 2 * std::numbers::pi) / 360;
        EXPECT_EQ(m_math.m_nSin[i], static_cast<int>(std::trunc(std::sin(a) * 65536))) << i;
        EXPECT_EQ(m_math.m_nCos[i], static_cast<int>(std::trunc(std::cos(a) * 65536))) << i;
        // And within one unit of the exact value, taken in long double from degrees.
        long double exact = std::sin(static_cast<long double>(i) * std::numbers::pi_v<long double> / 180) * 65536;
        // Truncation alone can lose almost a whole unit, as at 30 degrees, where 32767 stands for
        // an exact 32768. The extra 0.001 leaves room for floating-point error.
        EXPECT_LE(std::fabs(static_cast<long double>(m_math.m_nSin[i]) - exact), 1.001L) << i;
    }
}

TEST_F(BXMathTest, DirectionTableSweep)
{
    struct Probe { int nDX, nDY, nExpected; };
    const Probe probes[] = {{0, 0, 0}, {16, 1, 3}, {16, -1, 357}, {-16, -1, 184}, {16, 0, 0},
                            {0, 16, 90}, {-16, 0, 180}, {0, -16, 270}, {16, 16, 45}, {-16, 16, 135}};
    // The row is dy and the column dx, each shifted by 16 so that -16 to 16 becomes 0 to 32.
    for (const Probe& p : probes)
        EXPECT_EQ(m_math.m_nAngle[p.nDY + 16][p.nDX + 16], p.nExpected) << p.nDX << "," << p.nDY;

    for (int dy = -16; dy <= 16; dy++) {
        for (int dx = -16; dx <= 16; dx++) {
            int nValue = m_math.m_nAngle[dy + 16][dx + 16];
            ASSERT_GE(nValue, 0);
            ASSERT_LE(nValue, 359);
            // The fraction is cut toward zero before 360 is added, and the order matters. For dx
            // 16, dy -1 the angle is about -3.58, which gives -3 and then 357; adding first would
            // give 356.
            int nExpected = static_cast<int>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180 / std::numbers::pi);
            if (nExpected < 0)
                nExpected += 360;
            EXPECT_EQ(nValue, nExpected) << dx << "," << dy;
        }
    }
}

TEST_F(BXMathTest, CalcAngleProbes)
{
    struct Probe { int nDX, nDY, nExpected; };
    // A zero vector gives 90 here, although the centre of the table holds 0. The int limits are
    // included because INT_MIN cannot be negated as an int. Their mixed pair gives 314, not 315,
    // which is the table's value for dx 15, dy -16: about -46.8, cut to -46, plus 360.
    const Probe probes[] = {
        {0, 0, 90}, {5, 0, 0}, {-5, 0, 180}, {0, -3, 270}, {3, 3, 45}, {0, 7, 90},
        {-3, -3, 225}, {3, -3, 315}, {100, 1, 0}, {100, -1, 0}, {1, 1000, 90},
        {INT_MAX, INT_MIN, 314}, {INT_MIN, 0, 180}, {INT_MIN, INT_MIN, 225},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(m_math.calcAngle(p.nDX, p.nDY), p.nExpected) << p.nDX << "," << p.nDY;
}

TEST_F(BXMathTest, CalcAngleIsQuantisedAndCloseToTheTrueDirection)
{
    for (int dy = -60; dy <= 60; dy++) {
        for (int dx = -60; dx <= 60; dx++) {
            // The zero vector has no true direction to compare with; its fixed answer is covered
            // by the probes above.
            if (dx == 0 && dy == 0)
                continue;
            int nAngle = m_math.calcAngle(dx, dy);
            ASSERT_GE(nAngle, 0);
            ASSERT_LE(nAngle, 359);
            // A vector and its multiples share one direction.
            ASSERT_EQ(m_math.calcAngle(dx * 7, dy * 7), nAngle) << dx << "," << dy;
            double exact = std::atan2(dy, dx) * 180 / std::numbers::pi;
            // The 33 x 33 grid quantises to a few degrees.
            ASSERT_LE(angleDistance(nAngle, exact), 5) << dx << "," << dy;
        }
    }
}

TEST_F(BXMathTest, CalcSqrtTruncates)
{
    struct Probe { int nValue, nExpected; };
    // 46340 squared is 2147395600, the largest square that fits an int, so INT_MAX has the same
    // root.
    const Probe probes[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {99, 9}, {100, 10}, {2147395600, 46340}, {INT_MAX, 46340}};
    for (const Probe& p : probes)
        EXPECT_EQ(BXMath::calcSqrt(p.nValue), p.nExpected) << p.nValue;
    for (int n = 0; n < 100000; n += 7) {
        int r = BXMath::calcSqrt(n);
        // Together the two checks say that r is the largest integer whose square does not exceed
        // n. The products are taken in long long so that squaring cannot overflow.
        ASSERT_LE(static_cast<long long>(r) * r, n);
        ASSERT_GT(static_cast<long long>(r + 1) * (r + 1), n);
    }
}

// Python's math module builds the same three tables from the formulas, as a second opinion.
TEST_F(BXMathTest, TablesMatchPythonsMathModule)
{
    const char* pScript =
        "import math\n"
        "out = []\n"
        "for i in range(361):\n"
        "    a = (i * 2 * math.pi) / 360\n"
        "    out.append(math.trunc(math.sin(a) * 65536))\n"
        "    out.append(math.trunc(math.cos(a) * 65536))\n"
        "for dy in range(-16, 17):\n"
        "    for dx in range(-16, 17):\n"
        "        d = math.trunc(math.atan2(dy, dx) * 180 / math.pi)\n"
        "        out.append(d + 360 if d < 0 else d)\n"
        "print(' '.join(map(str, out)))\n";
    // The script is passed to the shell inside double quotes, so it must not contain double
    // quotes, dollar signs or backticks. That is why its strings use single quotes.
    std::string sCommand = "python3 -c \"" + std::string(pScript) + "\" 2>/dev/null";
    FILE* pPipe = popen(sCommand.c_str(), "r");
    if (pPipe == nullptr)
        GTEST_SKIP() << "python3 cannot be started";
    std::string sOutput;
    char sChunk[4096];
    while (size_t n = fread(sChunk, 1, sizeof(sChunk), pPipe))
        sOutput.append(sChunk, n);
    // popen starts a shell, so a missing python3 shows up here as a nonzero exit status and not as
    // a null pipe above.
    if (pclose(pPipe) != 0 || sOutput.empty())
        GTEST_SKIP() << "python3 is not installed";

    std::istringstream in(sOutput);
    std::vector<int> values;
    for (int n; in >> n;)
        values.push_back(n);
    // 722 sine and cosine values plus 1089 directions make 1811. This must stop the test on a
    // mismatch, because the loops below index without any further check.
    ASSERT_EQ(values.size(), 361u * 2 + 33u * 33u);
    // One running index reads the values back, so the loops must keep the script's order: sine and
    // cosine in pairs, then the directions row by row.
    size_t k = 0;
    for (int i = 0; i <= 360; i++) {
        EXPECT_EQ(m_math.m_nSin[i], values[k++]) << "sin " << i;
        EXPECT_EQ(m_math.m_nCos[i], values[k++]) << "cos " << i;
    }
    for (int dy = 0; dy < 33; dy++)
        for (int dx = 0; dx < 33; dx++)
            EXPECT_EQ(m_math.m_nAngle[dy][dx], values[k++]) << dx - 16 << "," << dy - 16;
}

TEST(BXMathDeathTest, CalcSqrtOfANegativeValueIsAProgrammingError)
{
    EXPECT_DEATH(BXMath::calcSqrt(-1), "val >= 0");
}

} // namespace
