// The integer direction-to-angle conversion behind the speaker ring and the software panner.
#include "SpeakerAngle.h"

#include <gtest/gtest.h>

namespace {

TEST(SpeakerAngleTest, CompassPointsAndDiagonals)
{
    struct Case {
        int x;
        int y;
        int degrees;
    };
    const Case cases[] = {
        {0, 0, 0},       {0, 256, 0},      {256, 256, 45},  {256, 0, 90},     {256, -256, 135},
        {0, -256, 180},  {-256, -256, 225}, {-256, 0, 270},  {-256, 256, 315},
        // Scale does not matter, only direction; large inputs must not overflow.
        {1 << 20, 1 << 20, 45}, {-(1 << 20), 0, 270}, {1, 1, 45},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVON_Cart2Angle(c.x, c.y), c.degrees) << c.x << "," << c.y;
    }
}

TEST(SpeakerAngleTest, StaysWithinAWholeTurnAndIsMirrored)
{
    for (int x = -300; x <= 300; x += 7) {
        for (int y = -300; y <= 300; y += 11) {
            const int a = ZVON_Cart2Angle(x, y);
            ASSERT_GE(a, 0);
            ASSERT_LT(a, 360);
            if (x != 0) {
                // Left and right are mirror images.
                EXPECT_EQ(ZVON_Cart2Angle(-x, y), a == 0 ? 0 : 360 - a) << x << "," << y;
            }
        }
    }
}

} // namespace
