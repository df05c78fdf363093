// A fixed-point arctangent with 10 fraction bits: 804 is pi/4 and 2412 is 3pi/4, 3216 is pi.
#include "SpeakerAngle.h"

#include <cstdint>
#include <cstdlib>

int ZVON_Cart2Angle(int x, int y)
{
    if (x == 0 && y == 0) {
        return 0;
    }
    // 64-bit so that the shifted inputs of speaker positions far from the unit circle stay exact.
    const int64_t X = int64_t(x) * 1024;
    const int64_t A = std::llabs(X) + 1;
    const int64_t Y = int64_t(y) * 1024;
    int64_t angle;
    if (Y >= 0) {
        const int64_t r = (Y - A) / ((A + Y) >> 10);
        angle = 804 - ((r * 804) >> 10);
    } else {
        const int64_t r = (A + Y) / ((A - Y) >> 10);
        angle = 2412 - ((r * 804) >> 10);
    }
    if (X < 0) {
        angle = -angle;
    }
    int64_t degrees = (angle * 180) / 3216;  // truncates towards zero
    if (degrees < 0) {
        degrees += 360;
    }
    if (degrees >= 360) {
        degrees -= 360;
    }
    return int(degrees);
}
