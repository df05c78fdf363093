// A signal to end at the host's end: it cuts short an output that would hold the end for good (a
// pipe with no room, its reader not reading), and leaves one that takes writes as it is.
#include "events/QuitSignal.h"
#include "files/StandardOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the process waits in a write to a pipe with no room, as /proc tells.
bool waitsInAPipeWrite(pid_t pid)
{
    return contents("/proc/" + std::to_string(pid) + "/wchan").find("pipe_write") != std::string::npos;
}

enum class Output { FULL_PIPE, PIPE_WITH_ROOM, FILE };
enum class Signal {
    BEFORE_THE_END,  // the run was told to end, and its end began after
    WHILE_PRINTING,  // sent once the end's print waits for the reader
    DURING_THE_END,  // sent during the end, before its print
};

// The host's end, its standard output as given and its standard error going to ERRORS: the end's
// print, a later one, and the output's end. SIGTERM comes as the case says; a run whose end is still
// held 10 s after the signal (or never waits to print) is killed. Answers the child's wait status.
int endOfARun(Output output, Signal when, const std::string& errors, const std::string& file, int& nPipe)
{
    int ends[2] = {-1, -1};
    if (output != Output::FILE) {
        if (::pipe(ends) != 0)
            return -1;
        // Full: the least a pipe holds, a page, filled. With room: as a pipe is made, 16 pages, one
        // of them begun (the kernel's poll, which the cut goes by, counts room in free pages).
        ::fcntl(ends[1], F_SETPIPE_SZ, output == Output::FULL_PIPE ? 4096 : 65536);
        const std::string filler(output == Output::FULL_PIPE ? static_cast<size_t>(::fcntl(ends[1], F_GETPIPE_SZ)) : 64, '.');
        if (::write(ends[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size()))
            return -1;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = output == Output::FILE ? ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : ends[1];
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(100);
        if (ends[0] >= 0)
            ::close(ends[0]);
        std::setvbuf(stdout, nullptr, _IOLBF, 0); // as the game's output: each line as it is printed
        platform::QuitSignal quit;
        if (when == Signal::BEFORE_THE_END)
            ::raise(SIGTERM);
        quit.beginEnd();
        if (when == Signal::DURING_THE_END)
            ::raise(SIGTERM);
        std::printf("the end's line\n");
        std::printf("a later line\n");
        ::_exit(platform::finishStandardOutput(0));
    }
    if (ends[1] >= 0)
        ::close(ends[1]);
    nPipe = ends[0];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    if (when == Signal::WHILE_PRINTING) {
        while (!waitsInAPipeWrite(child) && ::waitpid(child, &status, WNOHANG) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(child, SIGTERM);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// What is left in the pipe after the filler.
std::string printedInto(int nPipe)
{
    ::fcntl(nPipe, F_SETFL, O_NONBLOCK);
    std::string all;
    char buffer[8192];
    for (ssize_t n = 0; (n = ::read(nPipe, buffer, sizeof buffer)) > 0;)
        all.append(buffer, static_cast<size_t>(n));
    const size_t nFiller = all.find_first_not_of('.');
    return nFiller == std::string::npos ? std::string() : all.substr(nFiller);
}

// A signal to end that comes while the end waits in a print (standard output a pipe with no room, its
// reader not reading), or one that came before the end and finds that output full as the end begins,
// cuts the output short: the print fails, and the later one at once; the output's end says so, and
// why, and the end fails. An output that takes writes (a pipe with room, a file) is left as it is by a
// signal during the end, or one before it: everything printed arrives, and the end is an ordinary one.
TEST(QuitSignalTest, ASignalAtTheEndCutsShortOnlyAnOutputThatHoldsTheEnd)
{
    struct Case {
        const char* m_pName;
        Output m_Output;
        Signal m_When;
        bool m_bCut;
    };
    const Case cases[] = {
        {"a full pipe, the signal while the end prints", Output::FULL_PIPE, Signal::WHILE_PRINTING, true},
        {"a full pipe, the signal before the end", Output::FULL_PIPE, Signal::BEFORE_THE_END, true},
        {"a pipe with room, the signal during the end", Output::PIPE_WITH_ROOM, Signal::DURING_THE_END, false},
        {"a pipe with room, the signal before the end", Output::PIPE_WITH_ROOM, Signal::BEFORE_THE_END, false},
        {"a file, the signal during the end", Output::FILE, Signal::DURING_THE_END, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pName);
        const std::string errors = ::testing::TempDir() + "quit-signal-errors";
        const std::string file = ::testing::TempDir() + "quit-signal-output";
        int nPipe = -1;
        const int status = endOfARun(c.m_Output, c.m_When, errors, file, nPipe);
        const std::string printed = c.m_Output == Output::FILE ? contents(file) : printedInto(nPipe);
        if (nPipe >= 0)
            ::close(nPipe);
        const std::string said = contents(errors);
        ASSERT_NE(status, -2) << "the end was still held 10 s after the signal\n" << said;
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << said;
        if (c.m_bCut) {
            EXPECT_EQ(WEXITSTATUS(status), 1) << said;
            EXPECT_EQ(printed, "");
            EXPECT_EQ(said, std::string(program_invocation_short_name) + ": cannot write all of standard output (a pipe): "
                                "its reader is not reading, and a signal asked the program to end\n");
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << said;
            EXPECT_EQ(printed, "the end's line\na later line\n");
            EXPECT_EQ(said, "");
        }
    }
}

} // namespace
