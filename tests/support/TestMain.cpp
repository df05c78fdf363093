// The main() of every test program. CTest runs a whole test suite in one process
// (cmake/RavelmoorTestBatches.cmake) and passes two flags of ours, which GoogleTest never sees:
//
//   --ravelmoor_case_timeout=SECONDS   a case still running after SECONDS is named on standard
//                                      error and the process ends, failed: the limit each case
//                                      had when it was a process of its own, and the name CTest's
//                                      own limit on the whole suite could not give.
//   --ravelmoor_all_skipped_code=CODE  a run whose every case skipped ends with CODE (CTest's
//                                      SKIP_RETURN_CODE), so that a suite is reported skipped only
//                                      when nothing in it ran, and a failure is never hidden by a
//                                      skip beside it. A run whose filter matched no case fails.
//
// Run by hand, without them, a program behaves as GoogleTest's own main() would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What the watchdog's thread watches: made once and never deleted, since the thread may still wait
// on it while static objects (GoogleTest's listeners among them) are destroyed.
struct CaseClock {
    // The standard error the program started with, kept apart: a case that captures standard
    // error (CaptureStderr) while it overruns still has its name said where the run shows it.
    explicit CaseClock(long seconds) : limit(seconds), errorFd(::fcntl(2, F_DUPFD_CLOEXEC, 3)) {}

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
                std::fflush(stdout);
                std::fflush(stderr);
                const std::string said = "\n[ TIMEOUT  ] " + name + " ran past its limit of " +
                                         std::to_string(limit.count()) + " s\n";
                for (size_t done = 0; done < said.size();) {
                    const ssize_t n = ::write(errorFd, said.data() + done, said.size() - done);
                    if (n <= 0)
                        break;
                    done += static_cast<size_t>(n);
                }
                std::_Exit(1);
            }
        }
    }

    const std::chrono::seconds limit;
    const int errorFd;  // a copy of descriptor 2 at the start, never closed
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;  // the case running
    std::chrono::steady_clock::time_point deadline;
    bool running = false;
};

// Ends the process when one case outlives its limit.
class CaseWatchdog : public ::testing::EmptyTestEventListener {
public:
    explicit CaseWatchdog(long seconds) : m_pClock(new CaseClock(seconds))
    {
        CaseClock* clock = m_pClock;
        std::thread([clock] { clock->watch(); }).detach();
    }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_pClock->mutex);
        m_pClock->name = std::string(info.test_suite_name()) + "." + info.name();
        m_pClock->deadline = std::chrono::steady_clock::now() + m_pClock->limit;
        m_pClock->running = true;
        m_pClock->changed.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_pClock->mutex);
        m_pClock->running = false;
        m_pClock->changed.notify_all();
    }

private:
    CaseClock* const m_pClock;  // never deleted (see CaseClock)
};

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
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (const char* seconds = flagValue(argv[i], "ravelmoor_case_timeout"))
            caseTimeout = std::strtol(seconds, nullptr, 10);
        else if (const char* code = flagValue(argv[i], "ravelmoor_all_skipped_code"))
            allSkippedCode = static_cast<int>(std::strtol(code, nullptr, 10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;

    ::testing::InitGoogleMock(&argc, argv);
    if (caseTimeout > 0)
        ::testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchdog(caseTimeout));
    const int result = RUN_ALL_TESTS();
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
