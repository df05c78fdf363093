// The main() of every test program. CTest runs a whole test suite in one process
// (cmake/RavelmoorTestBatches.cmake) and passes flags of ours, which GoogleTest never sees:
//
//   --ravelmoor_case_timeout=SECONDS   a case still running after SECONDS is named on standard
//                                      error and the process ends, failed: the limit each case
//                                      had when it was a process of its own, and the name CTest's
//                                      own limit on the whole suite could not give. What runs
//                                      between cases (a suite's set-up or tear-down, the program's
//                                      start) has the same limit, and is named by the case before.
//   --ravelmoor_all_skipped_code=CODE  a run whose every case skipped ends with CODE (CTest's
//                                      SKIP_RETURN_CODE), so that a suite is reported skipped only
//                                      when nothing in it ran, and a failure is never hidden by a
//                                      skip beside it. A run whose filter matched no case fails.
//   --ravelmoor_environment_file=PATH  (with --gtest_list_tests) the names of the environment
//                                      variables the program looked at go to PATH, one a line: the
//                                      cases it lists may depend on them (EnvironmentReads.cpp).
//
// Whatever the flags, a program that exits while its cases run (a case calling exit(0)) fails,
// naming the case, instead of passing with the cases after it never run; and with
// RAVELMOOR_SKIPPED_CASES naming a file in the environment, every case that skipped is added to it
// as a line "Suite.Case (program): reason", for the run's summary (scripts/test).
//
// Run by hand, without them, a program behaves as GoogleTest's own main() would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EnvironmentReads.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

// Marks the program as one built with this main (a section of its own, which the layout's audit,
// tests/layout/layout_audit.py, looks for among a program's sections).
[[gnu::used, gnu::section(".ravelmoor_test_main")]] const char kTestMainMark[] = "ravelmoor test main";

// The standard error the program started with, kept apart (a copy of descriptor 2, never closed): a
// case that captures standard error (CaptureStderr) while it overruns or exits still has its name
// said where the run shows it.
int g_nErrorFd = 2;

void say(const std::string& said)
{
    std::fflush(stdout);
    std::fflush(stderr);
    for (size_t done = 0; done < said.size();) {
        const ssize_t n = ::write(g_nErrorFd, said.data() + done, said.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

// What the watchdog's thread watches: made once and never deleted, since the thread may still wait
// on it while static objects (GoogleTest's listeners among them) are destroyed.
struct RunClock {
    explicit RunClock(long seconds) : limit(seconds) {}

    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (!running) {
                changed.wait(lock);
                continue;
            }
            const auto until = deadline;
            if (changed.wait_until(lock, until) == std::cv_status::timeout && running && deadline == until) {
                say("\n[ TIMEOUT  ] " + overrun + "\n");
                std::_Exit(1);
            }
        }
    }

    // From now on, SAID when the limit passes.
    void start(const std::string& said)
    {
        std::lock_guard<std::mutex> lock(mutex);
        overrun = said;
        deadline = std::chrono::steady_clock::now() + limit;
        running = true;
        changed.notify_all();
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
        changed.notify_all();
    }

    const std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::string overrun; // what is said when the deadline passes
    std::chrono::steady_clock::time_point deadline;
    bool running = false;
};

// Follows the run: the case running (for the check that the run reached its end), each case's
// limit and the stretches between cases (with a clock), and the cases that skipped.
class RunWatch : public ::testing::EmptyTestEventListener {
public:
    RunWatch(std::string program, RunClock* pClock, std::string skippedFile)
        : m_sProgram(std::move(program)), m_pClock(pClock), m_sSkippedFile(std::move(skippedFile))
    {
    }

    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        between(m_sProgram + ": its start (a global set-up) ran past the limit of " + seconds());
    }

    void OnTestSuiteStart(const ::testing::TestSuite& suite) override
    {
        between(m_sProgram + ": the set-up of " + suite.name() + " ran past the limit of " + seconds());
    }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sRunning = name;
        }
        if (m_pClock != nullptr)
            m_pClock->start(name + " ran past its limit of " + seconds());
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sRunning.clear();
        }
        if (info.result() != nullptr && info.result()->Skipped())
            recordSkip(name, *info.result());
        between(m_sProgram + ": what came after " + name +
                " (its suite's tear-down, the next suite's set-up) ran past the limit of " + seconds());
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        if (m_pClock != nullptr)
            m_pClock->stop();
    }

    // The case running, or "" between cases.
    std::string running()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sRunning;
    }

    const std::string& program() const { return m_sProgram; }

private:
    std::string seconds() const
    {
        return m_pClock != nullptr ? std::to_string(m_pClock->limit.count()) + " s" : std::string();
    }

    void between(const std::string& said)
    {
        if (m_pClock != nullptr)
            m_pClock->start(said);
    }

    // Adds "Suite.Case (program): reason" to the file RAVELMOOR_SKIPPED_CASES named, if any.
    void recordSkip(const std::string& name, const ::testing::TestResult& result) const
    {
        if (m_sSkippedFile.empty())
            return;
        std::string reason;
        for (int i = 0; i < result.total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.skipped() && part.message() != nullptr)
                reason += part.message();
        }
        // One line: the reason's words, whatever spacing it came in.
        std::string line = name + " (" + m_sProgram + "):";
        bool space = true;
        for (const char c : reason) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                space = true;
            } else {
                if (space)
                    line += ' ';
                line += c;
                space = false;
            }
        }
        line += '\n';
        // Appended in one write, so that lines from programs running side by side do not mix.
        const int fd = ::open(m_sSkippedFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
    }

    const std::string m_sProgram;     // the program's file name
    RunClock* const m_pClock;         // never deleted (see RunClock); null without a limit
    const std::string m_sSkippedFile; // where skipped cases are noted; "" for nowhere
    std::mutex m_mutex;
    std::string m_sRunning;
};

// The run's watch, the process that runs the cases (a forked child that exits is not the run) and
// whether RUN_ALL_TESTS returned: an exit before that ends the run early.
RunWatch* g_pWatch = nullptr; // owned by GoogleTest's listeners
pid_t g_nRunner = 0;
std::atomic<bool> g_bRunEnded{false};

void checkTheRunEnded()
{
    if (g_bRunEnded || g_pWatch == nullptr || ::getpid() != g_nRunner)
        return;
    const std::string running = g_pWatch->running();
    say("\n[  FAILED  ] " + (running.empty() ? g_pWatch->program() : running) +
        ": the program exited before the run's end; the cases after it never ran\n");
    std::_Exit(1);
}

// The value of --NAME=VALUE in argument ARG, or null.
const char* flagValue(const char* arg, const char* name)
{
    const size_t length = std::strlen(name);
    if (std::strncmp(arg, "--", 2) != 0 || std::strncmp(arg + 2, name, length) != 0 || arg[2 + length] != '=')
        return nullptr;
    return arg + 3 + length;
}

} // namespace

int main(int argc, char** argv)
{
    long caseTimeout = 0;
    int allSkippedCode = -1;
    const char* environmentFile = nullptr;
    bool deathTestChild = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (const char* seconds = flagValue(argv[i], "ravelmoor_case_timeout"))
            caseTimeout = std::strtol(seconds, nullptr, 10);
        else if (const char* code = flagValue(argv[i], "ravelmoor_all_skipped_code"))
            allSkippedCode = static_cast<int>(std::strtol(code, nullptr, 10));
        else if (const char* path = flagValue(argv[i], "ravelmoor_environment_file"))
            environmentFile = path;
        else {
            deathTestChild = deathTestChild || flagValue(argv[i], "gtest_internal_run_death_test") != nullptr;
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;

    ::testing::InitGoogleMock(&argc, argv);
    // A death test's child runs one statement and is meant to end inside it.
    if (!deathTestChild) {
        g_nErrorFd = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const char* slash = std::strrchr(argv[0], '/');
        RunClock* clock = caseTimeout > 0 ? new RunClock(caseTimeout) : nullptr;
        if (clock != nullptr)
            std::thread([clock] { clock->watch(); }).detach();
        g_pWatch = new RunWatch(slash != nullptr ? slash + 1 : argv[0], clock,
                                testing_support::takeFromEnvironment("RAVELMOOR_SKIPPED_CASES"));
        ::testing::UnitTest::GetInstance()->listeners().Append(g_pWatch);
        g_nRunner = ::getpid();
        std::atexit(checkTheRunEnded);
        std::at_quick_exit(checkTheRunEnded);
    }
    const int result = RUN_ALL_TESTS();
    g_bRunEnded = true;
    if (environmentFile != nullptr && !testing_support::writeEnvironmentReads(environmentFile)) {
        std::fprintf(stderr, "cannot write %s\n", environmentFile);
        return 1;
    }
    if (allSkippedCode < 0 || result != 0)
        return result;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() == 0) {
        std::fprintf(stderr, "no test case matched the filter\n");
        return 1;
    }
    if (unit.skipped_test_count() == unit.test_to_run_count())
        return allSkippedCode;
    return result;
}
