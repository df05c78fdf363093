// BXRect and BXPoint: overlap and containment at the edges.
#include "BXPoint.h"
#include "BXRect.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(BXRectTest, RectanglesCollideOnlyWithPositiveOverlap)
{
    const BXRect base(0, 0, 10, 10);
    struct Case { BXRect other; bool bCollide; };
    // The base covers 0 to 9 on both axes. A rectangle starting at 10 only touches it, and one
    // from -5 with width 5 ends at -1; starting at -4 it reaches 0 and shares one cell.
    const Case cases[] = {
        {{9, 9, 5, 5}, true},   {{10, 0, 5, 5}, false}, {{0, 10, 5, 5}, false}, {{-5, 0, 5, 5}, false},
        {{-4, -4, 5, 5}, true}, {{2, 2, 3, 3}, true},   {{-1, -1, 20, 20}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base.isCollide(c.other), c.bCollide) << c.other.m_nX << "," << c.other.m_nY;
        EXPECT_EQ(c.other.isCollide(base), c.bCollide) << "symmetric";
    }
}

TEST(BXRectTest, PointsOnTheRightAndBottomEdgesAreOutside)
{
    const BXRect rect(0, 0, 10, 10);
    struct Case { int nX, nY; bool bInside; };
    const Case cases[] = {{0, 0, true}, {9, 9, true}, {10, 5, false}, {5, 10, false}, {-1, 5, false}, {5, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(rect.isCollide(c.nX, c.nY), c.bInside) << c.nX << "," << c.nY;

    // Near the int limit the right edge must not wrap round to a negative number.
    const BXRect edge(INT_MAX - 5, INT_MAX - 5, 10, 10);
    EXPECT_TRUE(edge.isCollide(INT_MAX - 1, INT_MAX - 1));
    EXPECT_TRUE(edge.isCollide(BXRect(INT_MAX - 2, INT_MAX - 2, 1, 1)));
    EXPECT_FALSE(edge.isCollide(0, 0));
}

TEST(BXRectTest, SettersAndEquality)
{
    BXRect rect;
    EXPECT_TRUE(rect.isEqual(0, 0, 0, 0));
    rect.set(1, 2, 3, 4);
    rect.setXY(10, 20);
    EXPECT_TRUE(rect.isEqual(10, 20, 3, 4));
    BXRect other;
    other.set(rect);
    EXPECT_TRUE(other.isEqual(rect));
    // Changes a single field after the copy: equality has to notice the height alone, and the
    // first rectangle must not change along with it.
    other.m_nHeight = 5;
    EXPECT_FALSE(other.isEqual(rect));

    BXPoint point;
    point.set(3, -4);
    BXPoint copy;
    copy.set(point);
    EXPECT_EQ(copy.m_nX, 3);
    EXPECT_EQ(copy.m_nY, -4);
}

} // namespace
