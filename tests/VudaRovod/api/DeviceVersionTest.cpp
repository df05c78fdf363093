// The system version and device model tests, of given texts and of the device, cached.
#include "VRDeviceVersion.h"

#include "device/DeviceInfo.h"

#include <gtest/gtest.h>

namespace vrtest {
namespace {

// Checks the version tests both as functions of a given text and as free functions answering for
// the installed DeviceInfo. The free functions keep their first answers until resetCache(), so a
// test that installs another device must reset before asking and again after restoring the old
// one.
struct VersionCase {
    const char* version;
    bool threeOh, threePointTwo, twoOh;
};

TEST(DeviceVersionTest, VersionTestsOfTexts)
{
    // Parts compare as numbers: 3.10 passes the 3.2 test because 10 is more than 2, and a missing
    // minor counts too low for it. The first two tests mean "at least", while the third looks for
    // major version 2 alone. A major too long for 64 bits still counts as high.
    const VersionCase cases[] = {
        {"3.2", true, true, false},
        {"4.0", true, true, false},
        {"4.2.1", true, true, false},
        {"3.1.3", true, false, false},
        {"3.0", true, false, false},
        {"3", true, false, false},
        {"3.10", true, true, false},
        {"2.2.1", false, false, true},
        {"2", false, false, true},
        {"6.1.0-13-amd64", true, true, false},  // a kernel release
        {"10.0", true, true, false},
        {"02.0", false, false, false},  // the major text must be exactly "2"
        {"", false, false, false},
        {"beta", false, false, false},
        {".5", false, false, false},
        {"99999999999999999999.1", true, true, false},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(VRDeviceVersion::isThreeOh(c.version), c.threeOh);
        EXPECT_EQ(VRDeviceVersion::isThreePointTwo(c.version), c.threePointTwo);
        EXPECT_EQ(VRDeviceVersion::isTwoOh(c.version), c.twoOh);
    }
}

TEST(DeviceVersionTest, TheDevicesAnswersAreWorkedOutOnceAndKept)
{
    const platform::DeviceInfo saved = platform::DeviceInfo::current();
    platform::DeviceInfo info = saved;
    info.m_sSystemVersion = "2.2.1";
    info.m_sDeviceModel = "iPod1,1";
    platform::DeviceInfo::install(info);
    VRDeviceVersion::resetCache();
    EXPECT_FALSE(is3PointOhSystemVersion());
    EXPECT_FALSE(is3Point2SystemVersion());
    EXPECT_TRUE(is2PointOhSystemVersion());
    EXPECT_EQ(getHardwareVersion(), "iPod1,1");

    // A later change of the system version does not change the kept answers.
    info.m_sSystemVersion = "4.2.1";
    // Installed without a reset, so the old answers must stand.
    platform::DeviceInfo::install(info);
    EXPECT_FALSE(is3PointOhSystemVersion());
    EXPECT_FALSE(is3Point2SystemVersion());
    EXPECT_TRUE(is2PointOhSystemVersion());

    VRDeviceVersion::resetCache();
    EXPECT_TRUE(is3PointOhSystemVersion());
    EXPECT_TRUE(is3Point2SystemVersion());
    EXPECT_FALSE(is2PointOhSystemVersion());

    // The installed device is shared by the whole process, so both it and the cache are put back.
    platform::DeviceInfo::install(saved);
    VRDeviceVersion::resetCache();
}

} // namespace
} // namespace vrtest
