// The kept device identifier: made once per data folder from random bytes, read back after,
// replaced when damaged, and not the machine's own id.
#include "device/DeviceIdentifier.h"

#include "device/DeviceInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

class DataFolder {
public:
    DataFolder()
    {
        char pattern[] = "/tmp/ravelmoor-identifier-XXXXXX";
        m_sPath = mkdtemp(pattern);
    }
    ~DataFolder() { std::filesystem::remove_all(m_sPath); }
    std::string m_sPath;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(DeviceIdentifierTest, MadeOnceAndKeptInTheDataFolder)
{
    DataFolder a, b;
    const std::string first = platform::DeviceIdentifier::inDirectory(a.m_sPath);
    EXPECT_TRUE(platform::DeviceIdentifier::isWellFormed(first)) << first;
    EXPECT_EQ(platform::DeviceIdentifier::inDirectory(a.m_sPath), first);
    EXPECT_EQ(readFile(a.m_sPath + "/device-identifier"), first);
    EXPECT_FALSE(std::filesystem::exists(a.m_sPath + "/device-identifier.new"));
    // Another folder, another device.
    EXPECT_NE(platform::DeviceIdentifier::inDirectory(b.m_sPath), first);
    // Not made from the machine's id.
    const std::string machine = readFile("/etc/machine-id");
    if (!machine.empty()) {
        EXPECT_EQ(first.find(machine.substr(0, 16)), std::string::npos);
    }
}

TEST(DeviceIdentifierTest, ADamagedIdentifierIsReplaced)
{
    DataFolder folder;
    for (const char* damaged : {"", "xyz", "0123456789ABCDEF0123456789ABCDEF01234567", "0123456789abcdef0123456789abcdef0123456"}) {
        SCOPED_TRACE(damaged);
        std::ofstream(folder.m_sPath + "/device-identifier", std::ios::trunc) << damaged;
        const std::string made = platform::DeviceIdentifier::inDirectory(folder.m_sPath);
        EXPECT_TRUE(platform::DeviceIdentifier::isWellFormed(made));
        EXPECT_EQ(readFile(folder.m_sPath + "/device-identifier"), made);
    }
}

TEST(DeviceIdentifierTest, TheCurrentOneFollowsTheDataFolder)
{
    DataFolder folder;
    const platform::DeviceInfo saved = platform::DeviceInfo::current();
    platform::DeviceInfo info = saved;
    info.setDataDirectory(folder.m_sPath + "/moved");
    platform::DeviceInfo::install(info);
    const std::string identifier = platform::DeviceIdentifier::current();
    platform::DeviceInfo::install(saved);
    EXPECT_EQ(readFile(folder.m_sPath + "/moved/device-identifier"), identifier);
}

} // namespace
