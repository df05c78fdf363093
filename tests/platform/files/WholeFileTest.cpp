// WholeFile: a file the user named is replaced only by a complete one; a folder under the name,
// a missing folder or a full disk fails with a reason naming the path, and leaves the name as it
// was with no temporary behind.
#include "files/WholeFile.h"

#include "../../support/ChildStatus.h"
#include "../../support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::WholeFile;

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ravelmoor-whole-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void put(const std::string& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    // What the folder holds, by name.
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir))
            all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }

    fs::path m_dir;
};

TEST_F(WholeFileTest, TheNameTakesTheBytesOnlyAtCommit)
{
    const std::string out = path("song.wav");
    put(out, "before");
    ::chmod(out.c_str(), 0640);
    WholeFile file(out);
    std::string error;
    ASSERT_TRUE(file.begin(&error)) << error;
    ASSERT_NE(file.writingPath(), out);
    put(file.writingPath(), "after");
    EXPECT_EQ(contents(out), "before");  // nothing replaced while it is being written
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(contents(out), "after");
    EXPECT_EQ(names(), std::vector<std::string>{"song.wav"});
    struct stat status{};
    ASSERT_EQ(::stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file's permissions are kept";

    // Through a link, the file it points at is replaced and the link stays.
    fs::create_symlink("song.wav", path("link.wav"));
    ASSERT_TRUE(WholeFile::write(path("link.wav"), "linked", 6, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(path("link.wav")));
    EXPECT_EQ(contents(out), "linked");
}

// The bytes go through the descriptor begin() opened, never through the temporary's name: another
// program that puts something else at that name meanwhile (a pipe, which would hold a writer that
// opened it) gets no bytes, and what it put there is neither renamed over the name nor removed.
TEST_F(WholeFileTest, TheBytesGoThroughTheDescriptorBeginOpenedAndATemporaryReplacedIsLeftAlone)
{
    const std::string out = path("shot.png");
    put(out, "before");
    WholeFile file(out);
    std::string error;
    ASSERT_TRUE(file.begin(&error)) << error;
    ASSERT_GE(file.descriptor(), 0);
    const std::string temporary = file.writingPath();
    ASSERT_EQ(::rename(temporary.c_str(), path("moved").c_str()), 0);
    ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
    ASSERT_EQ(::write(file.descriptor(), "after", 5), 5);
    EXPECT_FALSE(file.commit(&error));
    EXPECT_EQ(error, "cannot write " + out + ": its temporary " + temporary + " was replaced meanwhile");
    EXPECT_EQ(file.descriptor(), -1);
    EXPECT_EQ(contents(out), "before");
    EXPECT_EQ(contents(path("moved")), "after");
    EXPECT_TRUE(fs::is_fifo(temporary));
    file.abandon();
    EXPECT_TRUE(fs::is_fifo(temporary));

    WholeFile device("/dev/null");
    ASSERT_TRUE(device.begin(&error)) << error;
    EXPECT_EQ(::write(device.descriptor(), "x", 1), 1);
}

TEST_F(WholeFileTest, AbandonedOrDestroyedUncommittedLeavesTheOldFile)
{
    const std::string out = path("keep.wav");
    put(out, "old");
    {
        WholeFile file(out);
        ASSERT_TRUE(file.begin(nullptr));
        put(file.writingPath(), "half");
    }
    WholeFile file(out);
    ASSERT_TRUE(file.begin(nullptr));
    put(file.writingPath(), "half");
    file.abandon();
    EXPECT_EQ(contents(out), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"keep.wav"});
}

TEST_F(WholeFileTest, BadNamesFailNamingThePathAndTouchNothing)
{
    fs::create_directory(path("folder"));
    put(path("plain"), "a file");
    struct Case {
        std::string sPath;
        std::string sReason;
    };
    const Case cases[] = {
        {path("folder"), path("folder") + " is a folder"},
        {path("missing/out.wav"), "cannot create " + path("missing/out.wav") + ": No such file or directory"},
        {path("plain/out.wav"), "cannot create " + path("plain/out.wav") + ": Not a directory"},
        {path("folder") + "/", path("folder") + "/ is a folder"},
        {"", "no file named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sPath);
        std::string error;
        EXPECT_FALSE(WholeFile::write(c.sPath, "x", 1, &error));
        EXPECT_EQ(error, c.sReason);
    }
    EXPECT_TRUE(fs::is_directory(path("folder")));
    EXPECT_TRUE(fs::is_empty(path("folder")));
    EXPECT_EQ(contents(path("plain")), "a file");
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "plain"}));
}

TEST_F(WholeFileTest, AFullDiskLeavesTheOldFileAndNoTemporary)
{
    const std::string out = path("full.wav");
    put(out, "the earlier render");
    const std::string big(1 << 20, 'x');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        const bool bWritten = testing_support::limitFileSize(64 * 1024) && WholeFile::write(out, big.data(), big.size(), &error);
        const bool bToldWhy = error == "cannot write " + out + ": File too large";
        _exit(bWritten ? 1 : bToldWhy ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written past the limit; 2: failed without saying why";
    EXPECT_EQ(contents(out), "the earlier render");
    EXPECT_EQ(names(), std::vector<std::string>{"full.wav"});
}

TEST_F(WholeFileTest, AFileMadeNewTakesTheModeAskedForAndAReplacedOneKeepsItsOwn)
{
    const std::string secret = path("secret");
    ASSERT_TRUE(WholeFile::write(secret, std::string("only mine"), nullptr, 0600));
    struct stat status{};
    ASSERT_EQ(::stat(secret.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ::chmod(secret.c_str(), 0640);
    ASSERT_TRUE(WholeFile::write(secret, std::string("again"), nullptr, 0600));
    ASSERT_EQ(::stat(secret.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(contents(secret), "again");
}

// Read back whole: everything up to the end (of a pipe as well), and a bad name refused with the
// reason, whatever was in the bytes left alone.
TEST_F(WholeFileTest, AFileIsReadToItsEndAndABadNameIsRefused)
{
    const std::string bytes("\0binary\xff", 8);
    put(path("plain"), bytes);
    put(path("empty"), "");
    std::string read, error;
    ASSERT_TRUE(WholeFile::read(path("plain"), read, &error)) << error;
    EXPECT_EQ(read, bytes);
    ASSERT_TRUE(WholeFile::read(path("empty"), read, &error)) << error;
    EXPECT_EQ(read, "");

    fs::create_directory(path("folder"));
    const std::pair<std::string, std::string> refused[] = {
        {path("folder"), path("folder") + " is a folder"},
        {path("missing"), "cannot read " + path("missing") + ": No such file or directory"},
        {"", "no file named"},
    };
    for (const auto& [name, reason] : refused) {
        SCOPED_TRACE(name);
        read = "untouched";
        EXPECT_FALSE(WholeFile::read(name, read, &error));
        EXPECT_EQ(error, reason);
        EXPECT_EQ(read, "untouched");
    }

    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    const std::string sent(200000, 'p');  // more than a pipe holds at once
    std::thread writer([&] { put(path("pipe"), sent); });
    EXPECT_TRUE(WholeFile::read(path("pipe"), read, &error)) << error;
    writer.join();
    EXPECT_EQ(read, sent);
}

// A file read by name for what it holds: a pipe with no writer and a device without end are
// refused at once, and no read takes more than its limit, whatever the file is.
TEST_F(WholeFileTest, AReadTakesOnlyARegularFileAndNoMoreThanItsLimit)
{
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    put(path("ten"), "0123456789");
    struct Case {
        std::string name;
        bool bRegularOnly;
        size_t nMaxSize;
        const char* pRead;   // what is read, or null when refused
        std::string reason;  // why it is refused
    };
    const Case cases[] = {
        {path("pipe"), true, 1000, nullptr, path("pipe") + " is not a regular file"},
        {"/dev/zero", true, 1000, nullptr, "/dev/zero is not a regular file"},
        {"/dev/null", true, 1000, nullptr, "/dev/null is not a regular file"},
        {path("folder"), true, 1000, nullptr, path("folder") + " is a folder"},
        {path("ten"), true, 10, "0123456789", ""},
        {path("ten"), true, 9, nullptr, path("ten") + " is larger than 9 bytes"},
        {path("ten"), false, 9, nullptr, path("ten") + " is larger than 9 bytes"},
        // A device read to its end stops at the limit.
        {"/dev/zero", false, 100000, nullptr, "/dev/zero is larger than 100000 bytes"},
        {"/dev/null", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " limit " + std::to_string(c.nMaxSize));
        std::string read = "untouched", error;
        const bool bRead = c.bRegularOnly ? WholeFile::readRegular(c.name, read, &error, c.nMaxSize)
                                          : WholeFile::read(c.name, read, &error, c.nMaxSize);
        EXPECT_EQ(bRead, c.pRead != nullptr);
        EXPECT_EQ(read, c.pRead != nullptr ? c.pRead : "untouched");
        EXPECT_EQ(bRead ? "" : error, c.reason);
    }
}

// What stands under a name and is no file: a pipe, held by a reader or not, and a socket are
// refused by what they are, and a device takes the bytes only when it takes them at once (a
// terminal whose output is stopped would hold the writer for good). Each write runs in a child,
// so that one that waits fails the case instead of holding the test.
TEST_F(WholeFileTest, APipeOrASocketIsRefusedAndADeviceIsWrittenOnlyWhereItTakesTheBytesAtOnce)
{
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("held").c_str(), 0600), 0);
    const int reader = ::open(path("held").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    int terminal = -1, device = -1;
    ASSERT_EQ(::openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
    const std::string stopped = ::ttyname(device);
    ASSERT_EQ(::tcflow(device, TCOOFF), 0);

    struct Case {
        std::string sPath;
        std::string sReason;  // empty: written
    };
    const Case cases[] = {
        {path("pipe"), path("pipe") + " is a pipe"},
        {path("held"), path("held") + " is a pipe"},
        {socketPath, socketPath + " is a socket"},
        {stopped, stopped + " does not take writes at once"},
        {"/dev/full", "cannot write /dev/full: No space left on device"},
        {"/dev/null", ""},
    };
    const std::string bytes(100000, 'x');  // more than a pipe or a terminal holds at once
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sPath);
        const std::optional<int> status = testing_support::statusOfChild([&] {
            std::string error;
            const bool bWritten = WholeFile::write(c.sPath, bytes, &error);
            if (error != c.sReason)
                std::fprintf(stderr, "said: %s\n", error.c_str());
            return bWritten == c.sReason.empty() && error == c.sReason ? 0 : 1;
        });
        EXPECT_TRUE(status.has_value()) << "the write still waited";
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "not the outcome expected";
        // A file begun in its place is refused the same way, before anything is written.
        WholeFile file(c.sPath);
        std::string error;
        const bool bDevice = c.sPath == stopped || c.sPath.rfind("/dev/", 0) == 0;
        EXPECT_EQ(file.begin(&error), bDevice) << error;
        if (!bDevice) {
            EXPECT_EQ(error, c.sReason);
        }
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the pipe's reader found bytes in it";
    EXPECT_TRUE(fs::is_fifo(path("pipe")));
    EXPECT_TRUE(fs::is_socket(socketPath));
    EXPECT_EQ(names(), (std::vector<std::string>{"held", "pipe", "socket"}));
    ::close(reader);
    ::close(listener);
    ::close(device);
    ::close(terminal);
}

TEST_F(WholeFileTest, ADeviceIsWrittenStraightToAndKept)
{
    WholeFile file("/dev/null");
    std::string error;
    ASSERT_TRUE(file.begin(&error)) << error;
    EXPECT_EQ(file.writingPath(), "/dev/null");
    file.abandon();
    EXPECT_TRUE(fs::exists("/dev/null"));
    EXPECT_TRUE(WholeFile::write("/dev/null", "x", 1, &error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

} // namespace
