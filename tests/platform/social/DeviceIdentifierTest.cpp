// The kept device identifier: made once per data folder from random bytes, read back after,
// replaced when damaged, and not the machine's own id.
#include "device/DeviceIdentifier.h"

#include "device/DeviceInfo.h"

#include "../../support/ChildStatus.h"
#include "../../support/FileSizeLimit.h"
#include "../../support/ForeignFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <iterator>
#include <utility>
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

// A full disk: the identifier is written whole or not at all. A damaged one stays as it was
// rather than becoming an empty file, and the run goes on with one identifier, not a new one at
// every call.
TEST(DeviceIdentifierTest, AFullDiskLeavesTheFileAsItWasAndTheRunKeepsOneIdentifier)
{
    DataFolder damaged, fresh;
    std::ofstream(damaged.m_sPath + "/device-identifier") << "xyz";
    std::string made, madeFresh;
    {
        const testing_support::ScopedFileSizeLimit full(10);
        made = platform::DeviceIdentifier::inDirectory(damaged.m_sPath);
        madeFresh = platform::DeviceIdentifier::inDirectory(fresh.m_sPath);
    }
    EXPECT_TRUE(platform::DeviceIdentifier::isWellFormed(made)) << made;
    EXPECT_EQ(readFile(damaged.m_sPath + "/device-identifier"), "xyz");
    EXPECT_FALSE(std::filesystem::exists(fresh.m_sPath + "/device-identifier"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fresh.m_sPath), {}), 0) << "a temporary stayed";
    EXPECT_EQ(platform::DeviceIdentifier::inDirectory(damaged.m_sPath), made);
    EXPECT_EQ(platform::DeviceIdentifier::inDirectory(fresh.m_sPath), madeFresh);
    EXPECT_NE(made, madeFresh);
}

// A kept identifier whose read fails (no permission here; an I/O error on a failing disk fails
// the same way) is no missing one: it is left as it is, byte for byte, and the run uses one of its
// own, the same at every call. As root, whom no permission stops, the folder is another user's and
// the read is made as that user, who may replace the file but not read it.
TEST(DeviceIdentifierTest, AnIdentifierThatCannotBeReadIsNotReplaced)
{
    char pattern[] = "/tmp/ravelmoor-unread-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/device-identifier";
    const std::string kept = std::string(40, 'b') + "\n";
    std::ofstream(path) << kept;
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    struct stat before{};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const auto readAndMake = [&folder] {
        const std::string made = platform::DeviceIdentifier::inDirectory(folder);
        const bool bOwn = platform::DeviceIdentifier::isWellFormed(made) && made != std::string(40, 'b') &&
                          platform::DeviceIdentifier::inDirectory(folder) == made;
        return bOwn ? 0 : 1;
    };
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        const std::optional<int> status = testing_support::statusOfChild([&readAndMake] {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return 2;
            return readAndMake();
        });
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    } else {
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        EXPECT_EQ(readAndMake(), 0);
        chmod(path.c_str(), 0600);
    }
    struct stat after{};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kept);
    std::filesystem::remove_all(folder);
}

// Something else than a file where the identifier is kept (a pipe with no writer, a link to a
// device that never ends or to a player's file, a folder) is not written over: the run makes an
// identifier of its own, says so, and does not wait. Reading a pipe waited for a writer for good,
// and a link to /dev/zero was read until memory ran out.
TEST(DeviceIdentifierTest, APipeADeviceOrALinkInItsPlaceIsLeftAloneAndTheRunKeepsOneOfItsOwn)
{
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        {"pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        // Mended: the link was followed and the player's file replaced by an identifier.
        {"link to a player's file",
         [](const std::string& path) {
             std::ofstream(path + ".notes") << "a player's notes";
             std::filesystem::create_symlink(path + ".notes", path);
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        DataFolder folder;
        const std::string path = folder.m_sPath + "/device-identifier";
        make(path);
        const std::filesystem::file_type standing = std::filesystem::symlink_status(path).type();
        testing::internal::CaptureStderr();
        const std::string made = platform::DeviceIdentifier::inDirectory(folder.m_sPath);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(platform::DeviceIdentifier::isWellFormed(made)) << made;
        EXPECT_NE(said.find("not kept: " + path), std::string::npos) << said;
        EXPECT_EQ(platform::DeviceIdentifier::inDirectory(folder.m_sPath), made);
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), standing) << "left as it was";
        if (std::filesystem::exists(path + ".notes")) {
            std::ifstream notes(path + ".notes");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "a player's notes");
        }
    }
}

// A folder another user owns or may write is neither read (an identifier put there is not taken)
// nor written; a kept identifier is readable by its owner alone.
TEST(DeviceIdentifierTest, OnlyAFolderOfTheUsersOwnKeepsIt)
{
    DataFolder root;
    const std::string planted(40, 'a');
    for (const std::string& folder : {root.m_sPath + "/shared", makeForeignFolder(root.m_sPath + "/nobodys", 0777)}) {
        SCOPED_TRACE(folder);
        const bool ours = std::filesystem::create_directory(folder);
        if (ours) {
            chmod(folder.c_str(), 0777);
            std::ofstream(folder + "/device-identifier") << planted << "\n";
        }
        const std::string made = platform::DeviceIdentifier::inDirectory(folder);
        EXPECT_TRUE(platform::DeviceIdentifier::isWellFormed(made));
        EXPECT_NE(made, planted);
        EXPECT_EQ(platform::DeviceIdentifier::inDirectory(folder), made);
        if (ours) {
            EXPECT_EQ(readFile(folder + "/device-identifier"), planted);
        }
    }
    DataFolder own;
    platform::DeviceIdentifier::inDirectory(own.m_sPath);
    struct stat status{};
    ASSERT_EQ(stat((own.m_sPath + "/device-identifier").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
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
