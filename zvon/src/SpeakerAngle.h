// Integer direction-to-angle conversion shared by the speaker layout and the software panner.
#pragma once

// The angle of the direction (x, y) in whole degrees 0..359: 0 straight ahead (+y), 90 to the
// right (+x), 180 behind, 270 to the left. Integer arithmetic only, so every platform places a
// speaker or a voice on the same degree. (0, 0) gives 0.
int ZVON_Cart2Angle(int x, int y);
