// The version and device tests, each cached after its first answer.
#include "VRDeviceVersion.h"

#include "Kernel/Settings/VRSettings.h"

#include "device/DeviceInfo.h"

#include <cstdlib>
#include <optional>

namespace {

std::string_view majorText(std::string_view version)
{
    return version.substr(0, version.find('.'));
}

// The leading decimal digits of a text as a number (the platform's integer reading of a
// version component): "3" is 3, "13-amd64" is 13, "" and "x" are 0. Held below a billion.
long leadingNumber(std::string_view text)
{
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        if (value < 100000000)
            value = value * 10 + (c - '0');
    }
    return value;
}

long minorNumber(std::string_view version)
{
    const size_t dot = version.find('.');
    return dot == std::string_view::npos ? 0 : leadingNumber(version.substr(dot + 1));
}

std::string systemVersion()
{
    if (const VRSettings* settings = VRSettings::Instance(); settings != nullptr && settings->clientDeviceSystemVersion)
        return *settings->clientDeviceSystemVersion;
    return platform::DeviceInfo::current().m_sSystemVersion;
}

std::optional<bool> s_threeOh;
std::optional<bool> s_threePointTwo;
std::optional<bool> s_twoOh;

bool cached(std::optional<bool>& slot, bool (*test)(std::string_view))
{
    if (!slot)
        slot = test(systemVersion());
    return *slot;
}

} // namespace

namespace VRDeviceVersion {

bool isThreeOh(std::string_view version)
{
    return leadingNumber(majorText(version)) > 2;
}

bool isThreePointTwo(std::string_view version)
{
    const long major = leadingNumber(majorText(version));
    return major > 3 || (major == 3 && minorNumber(version) >= 2);
}

bool isTwoOh(std::string_view version)
{
    return majorText(version) == "2";
}

void resetCache()
{
    s_threeOh.reset();
    s_threePointTwo.reset();
    s_twoOh.reset();
}

} // namespace VRDeviceVersion

bool is3PointOhSystemVersion()
{
    return cached(s_threeOh, VRDeviceVersion::isThreeOh);
}

bool is3Point2SystemVersion()
{
    return cached(s_threePointTwo, VRDeviceVersion::isThreePointTwo);
}

bool is2PointOhSystemVersion()
{
    return cached(s_twoOh, VRDeviceVersion::isTwoOh);
}

std::string getHardwareVersion()
{
    return platform::DeviceInfo::current().m_sDeviceModel;
}
