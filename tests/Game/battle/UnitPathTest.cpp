// Enemy paths and unit branches: the segment rasteriser, waypoints, the waiting limit, the slope
// re-sampling and the branch limits.
#include "battle/TowerPath.h"
#include "battle/UnitPath.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

std::unique_ptr<UnitPath> emptyPath()
{
    // reset leaves m_nDestParam as it is, so the helper gives it a value itself.
    auto p = std::make_unique<UnitPath>();
    p->m_nDestParam = 0;
    p->reset();
    return p;
}

// A walking path from (x0, y0) to (x1, y1), filled in point by point by addAuto.
std::unique_ptr<UnitPath> walkFromTo(int x0, int y0, int x1, int y1)
{
    // The first call only places the starting point and the second fills in the way to the end.
    // From (0, 0) to (10, 0) that makes 1 + 20 = 21 points.
    auto p = emptyPath();
    p->addAuto(x0, y0, UnitPath::TYPE_WALK);
    p->addAuto(x1, y1, UnitPath::TYPE_WALK);
    return p;
}

Points pointsOf(const UnitPath& path, int nFrom = 0)
{
    Points pts;
    for (int i = nFrom; i < path.m_nLen; ++i)
        pts.emplace_back(path.m_nX[i], path.m_nY[i]);
    return pts;
}

// One straight segment and the exact points expected for it. The list is what add appends, so it
// ends on (x1, y1), and the start is not put in front as a point of its own.
struct SegmentCase {
    const char* pName;
    int x0, y0, x1, y1;
    Points expected;
};

Points xs(std::vector<int> x, int y)
{
    Points pts;
    for (int v : x)
        pts.emplace_back(v, y);
    return pts;
}

class RasteriseTest : public ::testing::TestWithParam<SegmentCase> {};

// Both rasterisers must give the same list, so a change to the rounding in one has to be made in
// the other as well. A segment of no length gives no points at all.
TEST_P(RasteriseTest, EmitsTwoPointsPerPixelEndingOnTheWaypoint)
{
    const SegmentCase& c = GetParam();
    auto path = emptyPath();
    path->add(c.x0, c.y0, c.x1, c.y1, UnitPath::TYPE_TUNNEL);
    EXPECT_EQ(pointsOf(*path), c.expected);
    for (int i = 0; i < path->m_nLen; ++i)
        EXPECT_EQ(path->m_nType[i], UnitPath::TYPE_TUNNEL);

    // The branch rasteriser is the same one.
    Branch branch{};
    branch.add(c.x0, c.y0, c.x1, c.y1);
    Points branchPoints;
    for (int i = 0; i < branch.m_nLen; ++i)
        branchPoints.emplace_back(branch.m_nX[i], branch.m_nY[i]);
    EXPECT_EQ(branchPoints, c.expected);
}

// The points advance by half a pixel in x, and halves are rounded up. Going right from 0 the
// values 0.5, 1, 1.5 give 1, 1, 2; going left from 10 the values 9.5, 9, 8.5 give 10, 9, 9. That
// is why the leftward list begins with a single 10 and ends with a single 0.
INSTANTIATE_TEST_SUITE_P(
    Segments, RasteriseTest,
    ::testing::Values(
        SegmentCase{"Right", 0, 0, 10, 0, xs({1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10}, 0)},
        SegmentCase{"Left", 10, 0, 0, 0, xs({10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0}, 0)},
        SegmentCase{"ShallowDown", 0, 0, 10, 5,
                    Points{{1, 0}, {1, 1}, {2, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}, {4, 2}, {5, 2}, {5, 3},
                           {6, 3}, {6, 3}, {7, 3}, {7, 4}, {8, 4}, {8, 4}, {9, 4}, {9, 5}, {10, 5}, {10, 5}}},
        SegmentCase{"UpLeftSteep", 0, 0, -4, 2,
                    Points{{0, 0}, {-1, 1}, {-1, 1}, {-2, 1}, {-2, 1}, {-3, 2}, {-3, 2}, {-4, 2}}},
        SegmentCase{"Nothing", 5, 5, 5, 5, Points{}}),
    [](const ::testing::TestParamInfo<SegmentCase>& param) { return param.param.pName; });

// On an empty path addAuto stores just the point, and a waypoint equal to the last point adds
// nothing. The two pixels from x 7 to 9 then add four points, 1 + 4 = 5, and they carry the type
// of the new call.
TEST(UnitPathTest, AddAutoStartsWithThePointAndSkipsARepeatedWaypoint)
{
    auto path = emptyPath();
    path->addAuto(7, 9, UnitPath::TYPE_WALK);
    ASSERT_EQ(path->m_nLen, 1);
    EXPECT_EQ(pointsOf(*path), (Points{{7, 9}}));
    path->addAuto(7, 9, UnitPath::TYPE_WALK);
    EXPECT_EQ(path->m_nLen, 1);
    path->addAuto(9, 9, UnitPath::TYPE_FALL);
    EXPECT_EQ(path->m_nLen, 5);
    EXPECT_EQ(path->m_nX[4], 9);
    EXPECT_EQ(path->m_nType[4], UnitPath::TYPE_FALL);
}

// The limit is the path's length when it is set: 21 points fill indices 0 to 20, so it is 21 and
// has no point yet. The next segment supplies it, with x 10.5 rounded up to 11.
TEST(UnitPathTest, WaitingLimitIsTheNextPointAfterTheWaitingArea)
{
    auto path = walkFromTo(0, 0, 10, 0);
    path->setWaitingLimit();
    EXPECT_EQ(path->m_nWaitingLimit, 21);
    path->addAuto(20, 0, UnitPath::TYPE_WALK);
    EXPECT_EQ(path->m_nX[path->m_nWaitingLimit], 11);
}

// reset empties the path and sets the destination type back to the gate, but the parameter 4
// survives.
TEST(UnitPathTest, ResetKeepsTheDestinationPathAndMoveDownShiftsEveryPoint)
{
    auto path = walkFromTo(0, 0, 3, 0);
    path->setDestType(UnitPath::DEST_CONTINUE, 4);
    path->moveDown(25);
    for (int i = 0; i < path->m_nLen; ++i)
        EXPECT_EQ(path->m_nY[i], 25);
    path->reset();
    EXPECT_EQ(path->m_nLen, 0);
    EXPECT_EQ(path->m_nDestType, UnitPath::DEST_GATE);
    EXPECT_EQ(path->m_nDestParam, 4);
}

// A path of nLen points from (0, 0), climbing by nRise pixels for every 8 points.
std::unique_ptr<UnitPath> slopePath(int nLen, int nRisePer8)
{
    // Adds single points, so x grows by one per point and not by a half. The division cuts towards
    // zero: with a rise of -1 points 0 to 7 stay at y 0 and point 8 is the first at -1.
    auto path = emptyPath();
    for (int i = 0; i < nLen; ++i)
        path->add(i, (i * nRisePer8) / 8, UnitPath::TYPE_WALK);
    return path;
}

struct ElevationCase {
    const char* pName;
    int nLen;
    int nRisePer8; // negative climbs up the screen
    int nExpectedLen;
};

class ElevationTest : public ::testing::TestWithParam<ElevationCase> {};

// Each group stands for 4 points, and the slope decides how many replace them: 8 on the steep
// climb, 5 on the gentle one, 4 on the flat, 3 on the gentle descent and 2 on the steep one. The
// 25 groups use 100 of the 108 points and the other 8 are kept, so the steep climb gives 200 + 8 =
// 208. With 8 points in all no group fits and the path is unchanged.
TEST_P(ElevationTest, ResamplesByTheSlope)
{
    const ElevationCase& c = GetParam();
    auto path = slopePath(c.nLen, c.nRisePer8);
    path->giveElevationEffect();
    EXPECT_EQ(path->m_nLen, c.nExpectedLen);
}

// 108 points: groups start at 0, 4, ... 96 (25 groups, k + 8 < 108), then 12 points copied.
INSTANTIATE_TEST_SUITE_P(
    Slopes, ElevationTest,
    ::testing::Values(ElevationCase{"Short", 8, -8, 8}, ElevationCase{"Flat", 108, 0, 108},
                      ElevationCase{"SteepClimbDoubles", 108, -8, 25 * 8 + 8},
                      ElevationCase{"SteepDescentHalves", 108, 8, 25 * 2 + 8},
                      ElevationCase{"GentleDescent", 108, 2, 25 * 3 + 8},
                      ElevationCase{"ClimbByOne", 108, -1, 25 * 5 + 8}),
    [](const ::testing::TestParamInfo<ElevationCase>& param) { return param.param.pName; });

// The climb adds points, so an index alone proves nothing after the re-sampling. The limit's
// coordinates are noted beforehand and must be found again at the new index.
TEST(UnitPathTest, ElevationKeepsTheWaitingLimitOnItsPoint)
{
    auto path = walkFromTo(0, 200, 40, 200);
    path->setWaitingLimit();
    path->addAuto(80, 150, UnitPath::TYPE_WALK); // climbing
    path->addAuto(160, 150, UnitPath::TYPE_WALK);
    const int nX = path->m_nX[path->m_nWaitingLimit];
    const int nY = path->m_nY[path->m_nWaitingLimit];
    const int nOldLen = path->m_nLen;
    path->giveElevationEffect();
    EXPECT_GT(path->m_nLen, nOldLen);
    EXPECT_EQ(path->m_nX[path->m_nWaitingLimit], nX);
    EXPECT_EQ(path->m_nY[path->m_nWaitingLimit], nY);
}

TEST(UnitPathTest, ElevationOfAPathThatDescendsFromItsFirstPointKeepsNoWaitingArea)
{
    // The first group drops point 0; a path without waiting area must not lose its start.
    auto path = walkFromTo(0, 0, 20, 40);
    // setWaitingLimit was not called, and the limit must still read 0 afterwards even if the first
    // point is gone.
    path->giveElevationEffect();
    EXPECT_EQ(path->m_nWaitingLimit, 0);
    EXPECT_GT(path->m_nLen, 0);
}

TEST(UnitPathTest, ElevationFindsAStandInWhenTheLimitPointIsDropped)
{
    // Single points per pixel on a steep descent: the limit's own point is dropped.
    auto path = emptyPath();
    // Each point lies 3 pixels below the one before, so the limit set to index 8 stands for (8,
    // 24). When that point is dropped, the limit must move to a neighbour, at x 8 or 9.
    for (int i = 0; i < 40; ++i)
        path->add(i, i * 3, UnitPath::TYPE_WALK);
    path->m_nWaitingLimit = 8;
    path->giveElevationEffect();
    ASSERT_GE(path->m_nWaitingLimit, 0);
    ASSERT_LT(path->m_nWaitingLimit, path->m_nLen);
    EXPECT_GE(path->m_nX[path->m_nWaitingLimit], 8);
    EXPECT_LE(path->m_nX[path->m_nWaitingLimit], 9);
}

// add requires m_nLen + 1 to be below the capacity, so a path takes at most PATH_LEN_MAX - 1
// points and stops the program on the next one. A Branch differs: it fills up completely and then
// ignores further points.
TEST(UnitPathDeathTest, AppendingPastTheCapacityStops)
{
    auto path = emptyPath();
    path->m_nLen = UnitPath::PATH_LEN_MAX - 1;
    EXPECT_DEATH(path->add(0, 0, UnitPath::TYPE_WALK), "m_nLen \\+ 1 < PATH_LEN_MAX");
}

std::unique_ptr<TowerPath> emptyTowerPath()
{
    auto p = std::make_unique<TowerPath>();
    p->reset();
    return p;
}

// The first argument picks the left (0) or right (1) side and the second the branch, with 0 as the
// main one. A side branch begins with the main branch's last point, here (90, 100), so the main
// branch has to be added first.
TEST(TowerPathTest, MainBranchStartsAtTheSlotAndSideBranchesAtItsEnd)
{
    auto tp = emptyTowerPath();
    tp->addPath(0, 0, 100, 100, 90, 100, true);
    tp->addPath(1, 0, 100, 100, 110, 100, true);
    const Branch& left = tp->m_Branch[0][0];
    const Branch& right = tp->m_Branch[1][0];
    EXPECT_EQ(left.m_nX[0], 100);
    EXPECT_EQ(right.m_nX[0], 100);
    EXPECT_EQ(left.m_nX[left.m_nLen - 1], 90);
    EXPECT_EQ(right.m_nX[right.m_nLen - 1], 110);

    tp->addPath(0, 1, 100, 100, 85, 90, true);
    const Branch& up = tp->m_Branch[0][1];
    EXPECT_EQ(up.m_nX[0], 90);
    EXPECT_EQ(up.m_nY[0], 100);
    EXPECT_EQ(up.m_nY[up.m_nLen - 1], 90);
}

TEST(TowerPathTest, SideBranchIsCutToTheCombinedLimit)
{
    auto tp = emptyTowerPath();
    // A main branch of 1 + 2 x 75 = 151 points... made 150 with a shorter first leg.
    tp->addPath(1, 0, 0, 0, 74, 0, true);
    // The leg to x 74 gives 1 + 2 * 74 = 149 points, and this one makes 150.
    tp->m_Branch[1][0].add(75, 0);
    ASSERT_EQ(tp->m_Branch[1][0].m_nLen, 150);
    tp->addPath(1, 2, 0, 0, 200, 0, true);
    // The whole way from x 75 to 200 would take 1 + 250 points. It is cut so that both branches
    // together hold 150 + 51 = 201, with the joint at x 75 counted in each.
    EXPECT_EQ(tp->m_Branch[1][2].m_nLen, 51);
    EXPECT_EQ(tp->m_Branch[1][2].m_nX[0], 75);
}

TEST(TowerPathTest, AFullBranchIgnoresFurtherPoints)
{
    Branch b{};
    for (int i = 0; i < 300; ++i)
        b.add(i, 0);
    EXPECT_EQ(b.m_nLen, Branch::PATH_LEN_MAX);
    EXPECT_EQ(b.m_nX[Branch::PATH_LEN_MAX - 1], Branch::PATH_LEN_MAX - 1);
}

TEST(TowerPathTest, MoveDownShiftsEveryBranch)
{
    auto tp = emptyTowerPath();
    tp->addPath(0, 0, 100, 100, 90, 100, true);
    tp->addPath(1, 0, 100, 100, 110, 100, true);
    tp->moveDown(-30);
    EXPECT_EQ(tp->m_Branch[0][0].m_nY[3], 70);
    EXPECT_EQ(tp->m_Branch[1][0].m_nY[0], 70);
}

// With the last argument true, a left branch must lead left of the tower and a right one right of
// it, a further main waypoint must go on outwards, branch 1 must go up and branch 3 down. The
// calls that stop run in a child process, so they leave tp unchanged for the lines after them.
TEST(TowerPathDeathTest, DirectionChecksStopOnWrongWaypoints)
{
    auto tp = emptyTowerPath();
    EXPECT_DEATH(tp->addPath(0, 0, 100, 100, 120, 100, true), "x < towerX");
    EXPECT_DEATH(tp->addPath(1, 0, 100, 100, 80, 100, true), "x > towerX");
    tp->addPath(0, 0, 100, 100, 90, 100, true);
    EXPECT_DEATH(tp->addPath(0, 0, 100, 100, 95, 100, true), "x < b.m_nX\\[b.m_nLen-1\\]|x < b.m_nX\\[b.m_nLen - 1\\]");
    EXPECT_DEATH(tp->addPath(0, 1, 100, 100, 80, 110, true), "m.m_nY\\[m.m_nLen - 1\\] > y");
    EXPECT_DEATH(tp->addPath(0, 3, 100, 100, 80, 90, true), "m.m_nY\\[m.m_nLen - 1\\] < y");
    // Without the checks the same calls go through.
    tp->addPath(0, 3, 100, 100, 80, 90, false);
    EXPECT_GT(tp->m_Branch[0][3].m_nLen, 0);
}

} // namespace
