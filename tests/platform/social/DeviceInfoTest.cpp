// Device facts: locale identifiers from POSIX names, the folders under XDG_DATA_HOME, resources.
#include "device/DeviceInfo.h"

#include "../../support/ForeignFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using platform::DeviceInfo;

TEST(DeviceInfo, LocaleIdentifierDropsEncodingAndModifier)
{
    struct Case {
        const char* posix;
        const char* identifier;
    };
    // Both cuts can meet in one name: "de_AT.UTF-8@euro" loses the encoding and the modifier and
    // gives "de_AT". "C.UTF-8" must come out as plain "C" does, as "en_US", so the encoding may
    // not hide the names that stand for no language. The empty name takes the same fallback.
    const Case cases[] = {
        {"en_GB.UTF-8", "en_GB"}, {"de_AT.UTF-8@euro", "de_AT"}, {"sr_RS@latin", "sr_RS"},
        {"fr", "fr"}, {"C", "en_US"}, {"POSIX", "en_US"}, {"", "en_US"}, {"C.UTF-8", "en_US"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::localeIdentifierFromPosix(c.posix), c.identifier) << c.posix;
}

TEST(DeviceInfo, FoldersFollowXdgDataHomeAndFallBackToHome)
{
    // An absolute value is taken as it stands and the program's own folder is added below it, with
    // Documents below that.
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(DeviceInfo::discover().m_sDataDirectory, "/srv/data/ravelmoor");
    EXPECT_EQ(DeviceInfo::discover().m_sDocumentsDirectory, "/srv/data/ravelmoor/Documents");
    // A relative value counts as unset. HOME gets a fixed value so that the expected fallback does
    // not depend on who runs the test; the last check finds the same path with the variable gone
    // altogether.
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(DeviceInfo::discover().m_sDataDirectory, "/home/player/.local/share/ravelmoor");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DeviceInfo::discover().m_sDataDirectory, "/home/player/.local/share/ravelmoor");
}

// Without a home there is no data folder at all: never a shared one such as /tmp, where another
// user could have made the folder first and read or replace what is kept in it.
TEST(DeviceInfo, WithoutXdgDataHomeOrHomeThereIsNoDataFolder)
{
    const char* pXdg = std::getenv("XDG_DATA_HOME");
    const char* pHome = std::getenv("HOME");
    // The values are copied before the loop because setenv and unsetenv may change the storage
    // getenv pointed into. Afterwards the two pointers are only compared with null, which tells a
    // variable that was unset from one that was empty.
    const std::string xdg = pXdg != nullptr ? pXdg : "", home = pHome != nullptr ? pHome : "";
    // The null entry stands for an unset variable; its cast gives the list a single element type.
    // With "" and "relative" these are the three ways of having no usable XDG_DATA_HOME.
    for (const char* pRelative : {static_cast<const char*>(nullptr), "", "relative"}) {
        pRelative != nullptr ? setenv("XDG_DATA_HOME", pRelative, 1) : unsetenv("XDG_DATA_HOME");
        unsetenv("HOME");
        const DeviceInfo info = DeviceInfo::discover();
        EXPECT_EQ(info.m_sDataDirectory, "");
        EXPECT_EQ(info.m_sDocumentsDirectory, "");
        // An empty HOME is as good as none: it must not give a path that starts at the root, such
        // as "/.local/share/ravelmoor".
        setenv("HOME", "", 1);
        EXPECT_EQ(DeviceInfo::discover().m_sDataDirectory, "");
    }
    pXdg != nullptr ? setenv("XDG_DATA_HOME", xdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    pHome != nullptr ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
    std::string reason;
    // The environment is back as it was by now, so what is refused here is the empty path itself,
    // and the reason names the variables for whoever reads the message.
    EXPECT_FALSE(DeviceInfo::makePrivateDirectory("", &reason));
    EXPECT_EQ(reason, "no data folder: neither XDG_DATA_HOME nor HOME is set");
}

// What keeps secrets is the user's alone: the folder and every folder above it.
TEST(DeviceInfo, APrivateFolderBelongsToTheUserAloneAllTheWayUp)
{
    // mkdtemp makes the root with mode 0700, owned by the user. The accepted cases also rest on
    // /tmp above it being sticky.
    char pattern[] = "/tmp/ravelmoor-private-XXXXXX";
    const std::string root = mkdtemp(pattern);
    struct Case {
        const char* pName;
        std::function<std::string()> make;  // makes the case's folder, answers its path
        const char* pRefusal;                // a part of the reason; null: accepted
    };
    // The mode is set by a separate chmod because the umask trims what create_directories asks
    // for: 0777 under a umask of 022 would end as 0755. Only the last folder of the name gets the
    // mode, so a case that needs a certain parent makes that one first.
    const auto made = [&](const std::string& name, mode_t mode) {
        std::filesystem::create_directories(root + "/" + name);
        chmod((root + "/" + name).c_str(), mode);
        return root + "/" + name;
    };
    // The makers run in the loop below, not while the table is built, and each uses names of its
    // own since the root is shared. The first one only answers a path, leaving both "new" and
    // "data" to makePrivateDirectory.
    const std::vector<Case> cases = {
        {"made here", [&] { return root + "/new/data"; }, nullptr},
        {"readable by others", [&] { return made("open", 0755); }, nullptr},
        {"writable by everyone", [&] { return made("shared", 0777); }, "can be written by other users (mode 0777)"},
        {"writable by a group of others",
         [&] {
             // Only root can give a folder to another group; anyone else meets root's folders.
             const std::string folder = made("group", 0770);
             // The owner argument of -1 leaves the owner alone, so only the group changes. The
             // refusal expected below depends on geteuid because the folder judged is a different
             // one without root.
             return chown(folder.c_str(), static_cast<uid_t>(-1), 65534) == 0 ? folder : std::string("/usr");
         },
         geteuid() == 0 ? "can be written by other users (mode 0770)" : "belongs to another user"},
        {"another user's, writable by all",
         [&] { return makeForeignFolder(root + "/nobodys", 0777); }, "belongs to another user"},
        {"below a folder anyone may rename in",
         [&] {
             // The inner folder is 0700 and would pass by itself. It is refused for its parent:
             // whoever can write there can rename "data" away and put another in its place.
             made("loose", 0777);
             return made("loose/data", 0700);
         },
         "loose, which holds"},
        {"below a sticky folder, as /tmp",
         [&] {
             // The leading 1 in 01777 is the sticky bit, which keeps users from renaming or
             // removing entries that are not theirs. That is why this parent is accepted where the
             // 0777 one above is not.
             made("sticky", 01777);
             return made("sticky/data", 0700);
         },
         nullptr},
        {"below another user's folder",
         [&] {
             if (makeForeignFolder(root + "/foreign", 0755) != root + "/foreign")
                 return std::string("/usr/share");  // not root: root's folders are another user's
             return made("foreign/data", 0700);
         },
         "belongs to another user"},
        {"a link to a shared folder",
         [&] {
             // The link is the user's own and lies in a private folder; the refusal has to come
             // from the mode of the folder it leads to.
             made("target", 0777);
             std::filesystem::create_directory_symlink(root + "/target", root + "/link");
             return root + "/link";
         },
         "can be written by other users"},
        {"a file", [&] { std::ofstream(root + "/file") << "x"; return root + "/file"; }, "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        const std::string folder = c.make();
        // A fresh reason for each case, so that text left by an earlier refusal cannot satisfy the
        // search below.
        std::string reason;
        const bool accepted = DeviceInfo::makePrivateDirectory(folder, &reason);
        if (c.pRefusal == nullptr) {
            EXPECT_TRUE(accepted) << reason;
            // The check that makes nothing must agree with the one that may make the folder, and
            // it takes a null reason.
            EXPECT_TRUE(DeviceInfo::isPrivateDirectory(folder, nullptr));
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_NE(reason.find(c.pRefusal), std::string::npos) << reason;
            EXPECT_FALSE(DeviceInfo::isPrivateDirectory(folder, nullptr));
        }
    }
    // The data folder and its documents folder are judged together, and only checked unless made.
    DeviceInfo info;
    info.setDataDirectory(root + "/two");
    EXPECT_FALSE(info.hasPrivateFolders(false, nullptr)) << "a folder that is not there";
    EXPECT_FALSE(std::filesystem::exists(root + "/two"));
    EXPECT_TRUE(info.hasPrivateFolders(true, nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/two/Documents"));
    // The folders passed a moment ago; opening the mode afterwards must turn the answer, so an
    // earlier acceptance may not be remembered.
    chmod((root + "/two").c_str(), 0777);
    EXPECT_FALSE(info.hasPrivateFolders(false, nullptr));
    std::filesystem::remove_all(root);
}

TEST(DeviceInfo, SystemFactsAreFilled)
{
    const DeviceInfo info = DeviceInfo::discover();
    EXPECT_EQ(info.m_sSystemName, "Linux");
    // These differ from machine to machine or build to build, so they are only required to be
    // filled.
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
    // The folder bears exactly the name that "sub" and "xml" join to, so only its being a folder
    // can rule it out.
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
    // Simply joined to the bundle folder, the first four spellings would reach the icon that
    // exists. They are refused for their form: a leading slash, an empty part, "." or "..", even
    // where the path stays inside.
    for (const char* name : {"/Pack.bundle/images/icon", "Pack.bundle//images/icon", "Pack.bundle/./images/icon",
                             "Pack.bundle/images/../images/icon", "Pack.bundle/images/icon/"})
        EXPECT_EQ(info.pathForResource(name, "png"), "") << name;
    // The type is held to the same care: a slash in it would add a further step to the path.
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
    // A folder in the middle is looked at, not the last one, since the parents made on the way
    // must be 0700 too. The mask drops the file type bits from st_mode.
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
    // Nothing in this test makes the folder, and the root is new, so finding it on disk shows that
    // current() did.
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
    // The doubled colon puts an empty entry between the two folders; "second" must still come at
    // index 1.
    setenv("RAVELMOOR_BUNDLE_DIR", (folder + "/first::" + folder + "/second").c_str(), 1);

    const std::vector<std::string> path = DeviceInfo::bundleSearchPath();
    // An assertion rather than an expectation, as the entries are indexed next. At least one more
    // folder follows the two from the variable.
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path[0], folder + "/first");
    EXPECT_EQ(path[1], folder + "/second") << "an empty entry is skipped";
    DeviceInfo info = DeviceInfo::discover();
    EXPECT_EQ(info.m_bundleDirectories, path);
    EXPECT_EQ(info.m_sBundleDirectory, folder + "/first");
    EXPECT_EQ(info.pathForResource("vudarovod_internal_settings", "xml"), folder + "/second/vudarovod_internal_settings.xml");
    EXPECT_EQ(info.pathForResource("both", "xml"), folder + "/first/both.xml") << "the first folder wins";

    // The same lookup now answers the other copy of both.xml, though "second" was in the list
    // already: its place at the front decides.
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
