// Device facts: locale identifiers from POSIX names, the folders under XDG_DATA_HOME, resources.
#include "device/DeviceInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using platform::DeviceInfo;

TEST(DeviceInfo, LocaleIdentifierDropsEncodingAndModifier)
{
    struct Case {
        const char* posix;
        const char* identifier;
    };
    const Case cases[] = {
        {"en_GB.UTF-8", "en_GB"}, {"de_AT.UTF-8@euro", "de_AT"}, {"sr_RS@latin", "sr_RS"},
        {"fr", "fr"}, {"C", "en_US"}, {"POSIX", "en_US"}, {"", "en_US"}, {"C.UTF-8", "en_US"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::localeIdentifierFromPosix(c.posix), c.identifier) << c.posix;
}

TEST(DeviceInfo, FoldersFollowXdgDataHomeAndFallBackToHome)
{
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(DeviceInfo::discover().m_sDataDirectory, "/srv/data/ravelmoor");
    EXPECT_EQ(DeviceInfo::discover().m_sDocumentsDirectory, "/srv/data/ravelmoor/Documents");
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(DeviceInfo::discover().m_sDataDirectory, "/home/player/.local/share/ravelmoor");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DeviceInfo::discover().m_sDataDirectory, "/home/player/.local/share/ravelmoor");
}

TEST(DeviceInfo, SystemFactsAreFilled)
{
    const DeviceInfo info = DeviceInfo::discover();
    EXPECT_EQ(info.m_sSystemName, "Linux");
    EXPECT_FALSE(info.m_sSystemVersion.empty());
    EXPECT_FALSE(info.m_sDeviceModel.empty());
    EXPECT_FALSE(info.m_sBundleIdentifier.empty());
    EXPECT_FALSE(info.m_sBundleVersion.empty());
}

TEST(DeviceInfo, ResourcesAreFoundByNameAndTypeInsideTheBundleOnly)
{
    char pattern[] = "/tmp/ravelmoor-bundle-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::ofstream(folder + "/vudarovod_internal_settings.xml") << "<config/>";
    std::filesystem::create_directory(folder + "/sub.xml");
    DeviceInfo info;
    info.m_sBundleDirectory = folder;
    EXPECT_EQ(info.pathForResource("vudarovod_internal_settings", "xml"), folder + "/vudarovod_internal_settings.xml");
    EXPECT_EQ(info.pathForResource("vudarovod_internal_settings", "plist"), "");
    EXPECT_EQ(info.pathForResource("sub", "xml"), "") << "a folder is no resource";
    EXPECT_EQ(info.pathForResource("../etc/passwd", ""), "");
    // Folders inside the bundle may be named; nothing leads out of it.
    std::filesystem::create_directories(folder + "/Pack.bundle/images");
    std::ofstream(folder + "/Pack.bundle/images/icon.png") << "png";
    EXPECT_EQ(info.pathForResource("Pack.bundle/images/icon", "png"), folder + "/Pack.bundle/images/icon.png");
    for (const char* name : {"/Pack.bundle/images/icon", "Pack.bundle//images/icon", "Pack.bundle/./images/icon",
                             "Pack.bundle/images/../images/icon", "Pack.bundle/images/icon/"})
        EXPECT_EQ(info.pathForResource(name, "png"), "") << name;
    EXPECT_EQ(info.pathForResource("Pack.bundle/images/icon", "x/png"), "");
    std::filesystem::remove_all(folder);
}

TEST(DeviceInfo, MakeDirectoriesCreatesPrivateParents)
{
    char pattern[] = "/tmp/ravelmoor-dirs-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    ASSERT_TRUE(DeviceInfo::makeDirectories(folder + "/a/b/c"));
    EXPECT_TRUE(DeviceInfo::makeDirectories(folder + "/a/b/c")) << "already there";
    struct stat status{};
    ASSERT_EQ(stat((folder + "/a/b").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::ofstream(folder + "/file") << "x";
    EXPECT_FALSE(DeviceInfo::makeDirectories(folder + "/file/below"));
    std::filesystem::remove_all(folder);
}

TEST(DeviceInfo, CurrentFactsComeWithTheDocumentsFolderInPlace)
{
    char pattern[] = "/tmp/ravelmoor-xdg-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const DeviceInfo& info = DeviceInfo::current();
    EXPECT_EQ(info.m_sDocumentsDirectory, folder + "/ravelmoor/Documents");
    struct stat status{};
    ASSERT_EQ(stat(info.m_sDocumentsDirectory.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    std::filesystem::remove_all(folder);
}

TEST(DeviceInfo, TheBundleIsSearchedThroughEveryFolderOfTheListInOrder)
{
    // The game reads $RAVELMOOR_BUNDLE_DIR as a ':'-separated list; the client's settings file is
    // found through the same list (a single-folder reading missed a file in the second folder).
    char pattern[] = "/tmp/ravelmoor-bundles-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/first");
    std::filesystem::create_directories(folder + "/second");
    std::ofstream(folder + "/second/vudarovod_internal_settings.xml") << "<config/>";
    std::ofstream(folder + "/first/both.xml") << "1";
    std::ofstream(folder + "/second/both.xml") << "2";
    const char* saved = std::getenv("RAVELMOOR_BUNDLE_DIR");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("RAVELMOOR_BUNDLE_DIR", (folder + "/first::" + folder + "/second").c_str(), 1);

    const std::vector<std::string> path = DeviceInfo::bundleSearchPath();
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path[0], folder + "/first");
    EXPECT_EQ(path[1], folder + "/second") << "an empty entry is skipped";
    DeviceInfo info = DeviceInfo::discover();
    EXPECT_EQ(info.m_bundleDirectories, path);
    EXPECT_EQ(info.m_sBundleDirectory, folder + "/first");
    EXPECT_EQ(info.pathForResource("vudarovod_internal_settings", "xml"), folder + "/second/vudarovod_internal_settings.xml");
    EXPECT_EQ(info.pathForResource("both", "xml"), folder + "/first/both.xml") << "the first folder wins";

    info.prependBundleDirectory(folder + "/second");
    EXPECT_EQ(info.pathForResource("both", "xml"), folder + "/second/both.xml");

    info.setDataDirectory("/srv/elsewhere");
    EXPECT_EQ(info.m_sDataDirectory, "/srv/elsewhere");
    EXPECT_EQ(info.m_sDocumentsDirectory, "/srv/elsewhere/Documents");

    if (saved != nullptr)
        setenv("RAVELMOOR_BUNDLE_DIR", previous.c_str(), 1);
    else
        unsetenv("RAVELMOOR_BUNDLE_DIR");
    std::filesystem::remove_all(folder);
}
