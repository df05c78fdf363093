// Tests of the system's version and the device model the client and its screens branch on.
// Each test is worked out once, from the settings' system version (the device facts' when no
// settings exist yet), and answered from that result afterwards.
#pragma once

#include <string>
#include <string_view>

bool is3PointOhSystemVersion();  // major number above 2
bool is3Point2SystemVersion();   // 3.2 or later
bool is2PointOhSystemVersion();  // the major number's text is "2"
// The device model identifier.
std::string getHardwareVersion();

// The same tests of a given version text, for the cached ones and their tests. The major number
// is the text before the first "." and the minor the number after it; a text that is not a
// number reads as 0.
namespace VRDeviceVersion {
bool isThreeOh(std::string_view version);
bool isThreePointTwo(std::string_view version);
bool isTwoOh(std::string_view version);
// Forgets the cached answers (tests that install other device facts).
void resetCache();
} // namespace VRDeviceVersion
