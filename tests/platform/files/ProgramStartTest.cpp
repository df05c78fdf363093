// What every program does as it starts: a standard descriptor it was started without is held, so
// that no file it opens takes that number and receives what it prints; standard output closed so
// is named closed when its output is judged; a file-size limit is met as a full disk by the
// program, while a program it starts meets the limit as that one's own start decides.
#include "files/FileSizeLimit.h"
#include "files/StandardOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh file under the test's temporary folder.
std::string freshPath(const std::string& name)
{
    const std::string path = ::testing::TempDir() + "program-start-" + name;
    ::unlink(path.c_str());
    return path;
}

// Runs BODY in a child process with its standard error going to the file ERRORS; answers the
// child's wait status.
template <class Body>
int inChild(const std::string& errors, Body body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            ::_exit(100);
        ::close(fd);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(ProgramStartTest, StandardOutputClosedAtTheStartIsHeldAndNamedClosed)
{
    const std::string errors = freshPath("closed-errors");
    const std::string file = freshPath("closed-file");
    const int status = inChild(errors, [&file] {
        ::close(1);
        platform::holdClosedStandardDescriptors();
        // The program's own file: never number 1, so what it prints does not land in it.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd == 1)
            return 101;
        std::printf("printed\n");
        if (::write(fd, "its own\n", 8) != 8 || ::close(fd) != 0)
            return 102;
        return platform::finishStandardOutput(0);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << contents(errors);
    EXPECT_EQ(contents(file), "its own\n");
    const std::string said = contents(errors);
    EXPECT_NE(said.find("cannot write all of standard output (closed when the program started)"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("/dev/null"), std::string::npos) << said;
}

TEST(ProgramStartTest, StandardDescriptorsClosedAtTheStartFailAsClosedOnes)
{
    const std::string errors = freshPath("all-closed-errors");
    const int status = inChild(errors, [] {
        // Standard error stays (the test reads it): input and output are closed.
        ::close(0);
        ::close(1);
        platform::holdClosedStandardDescriptors();
        char c = 0;
        if (::read(0, &c, 1) != -1 || errno != EBADF)
            return 103;
        if (::write(1, "x", 1) != -1 || errno != EBADF)
            return 104;
        // Nothing printed, nothing to judge: an ordinary end.
        return platform::finishStandardOutput(0);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << contents(errors);
}

TEST(ProgramStartTest, OpenStandardDescriptorsAreLeftAsTheyAre)
{
    const std::string errors = freshPath("open-errors");
    const std::string out = freshPath("open-out");
    const int status = inChild(errors, [&out] {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0)
            return 105;
        ::close(fd);
        platform::holdClosedStandardDescriptors();
        std::printf("printed\n");
        return platform::finishStandardOutput(0);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << contents(errors);
    EXPECT_EQ(contents(out), "printed\n");
}

TEST(ProgramStartTest, AFileSizeLimitIsAFullDiskHereAndItsOwnSignalInAProgramStarted)
{
    const std::string errors = freshPath("limit-errors");
    const std::string mine = freshPath("limit-mine");
    const std::string theirs = freshPath("limit-theirs");
    const int status = inChild(errors, [&mine, &theirs] {
        platform::meetFileSizeLimitAsFullDisk();
        const rlimit limit = {1024, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 106;
        // Here: the write past the limit fails, and the process goes on.
        const int fd = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string block(4096, 'x');
        if (fd < 0 || ::write(fd, block.data(), block.size()) != 1024)
            return 107;
        if (::write(fd, block.data(), block.size()) != -1 || errno != EFBIG)
            return 108;
        ::close(fd);
        // A program started from here, which declines nothing, is ended by the limit's signal.
        const int out = ::open(theirs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0)
            return 109;
        ::execl("/usr/bin/head", "head", "-c", "4096", "/dev/zero", static_cast<char*>(nullptr));
        return 110;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << contents(errors);
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(contents(theirs).size(), 1024u);
}

// Output into a file that meets the run's file-size limit: each line flushed as it is printed (as a
// line-buffered output does), the failure of that flush unread, so that nothing is left to flush at
// the end. The one line that says the output was cut short gives the reason all the same, whether
// the file was at its limit as the run started (written at its end, or appended to) or a line
// crossed the limit.
TEST(ProgramStartTest, OutputCutShortByAFileSizeLimitIsNamedWithItsReason)
{
    struct Case {
        const char* m_pName;
        size_t m_nAlready; // bytes in the file as the run starts; the limit is 1024
        bool m_bAppend;
    };
    for (const Case& c : {Case{"at its limit, written at its end", 1024, false}, Case{"at its limit, appended to", 1024, true},
                          Case{"crossed by a line", 1000, false}}) {
        SCOPED_TRACE(c.m_pName);
        const std::string errors = freshPath("limit-output-errors");
        const std::string out = freshPath("limit-output");
        {
            std::ofstream already(out, std::ios::binary);
            already << std::string(c.m_nAlready, 'x');
        }
        const int status = inChild(errors, [&out, &c] {
            platform::meetFileSizeLimitAsFullDisk();
            const int fd = ::open(out.c_str(), O_WRONLY | (c.m_bAppend ? O_APPEND : 0));
            if (fd < 0 || ::lseek(fd, 0, SEEK_END) < 0 || ::dup2(fd, 1) < 0)
                return 111;
            ::close(fd);
            const rlimit limit = {1024, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 112;
            std::printf("a line of the run's own output\n");
            std::fflush(stdout); // as each line is, nobody looking at how it went
            return platform::finishStandardOutput(0);
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1) << contents(errors);
        EXPECT_EQ(contents(out).size(), 1024u);
        const std::string said = contents(errors);
        EXPECT_NE(said.find("cannot write all of standard output (" + out + "): " + std::strerror(EFBIG) + "\n"),
                  std::string::npos)
            << said;
    }
}

} // namespace
