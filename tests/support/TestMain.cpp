// The main() of every test program. CTest runs a whole test suite in one process
// (cmake/RavelmoorTestBatches.cmake) and passes flags of ours, which GoogleTest never sees:
//
//   --ravelmoor_case_timeout=SECONDS   the run is watched from outside (RunSupervisor.cpp): a
//                                      case still running after SECONDS is named and the program
//                                      ends, failed, with every process it started: the limit
//                                      each case had when it was a process of its own, and the
//                                      name CTest's own limit on the whole suite could not give.
//                                      What runs outside the cases (the program's start, a suite's
//                                      or the environments' set-up and tear-down, the exit after
//                                      the run) has the same limit, each stretch its own, and is
//                                      named. The run passes only when it reached its end: a
//                                      program that ends while its cases run (exit, _exit, exec, a
//                                      signal) fails, naming the case and those never run.
//   --ravelmoor_all_skipped_code=CODE  a run whose every case skipped ends with CODE (CTest's
//                                      SKIP_RETURN_CODE), so that a suite is reported skipped only
//                                      when nothing in it ran, and a failure is never hidden by a
//                                      skip beside it. A run whose filter matched no case fails.
//   --ravelmoor_environment_file=PATH  (with --gtest_list_tests) the names of the environment
//                                      variables the program looked at go to PATH, one a line: the
//                                      cases it lists may depend on them (EnvironmentReads.cpp).
//
// With RAVELMOOR_SKIPPED_CASES naming a file in the environment, every case that skipped is added
// to it as a line "Suite.Case (program): reason", for the run's summary (scripts/test).
//
// Run by hand, without them, a program behaves as GoogleTest's own main() would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EnvironmentReads.h"
#include "RunSupervisor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Marks the program as one built with this main (a section of its own, which the layout's audit,
// tests/layout/layout_audit.py, looks for among a program's sections).
[[gnu::used, gnu::section(".ravelmoor_test_main")]] const char kTestMainMark[] = "ravelmoor test main";

std::string nameOf(const ::testing::TestInfo& info)
{
    return std::string(info.test_suite_name()) + "." + info.name();
}

// Follows the run: tells the run's watch (RunSupervisor.h) the cases it was given and where it is,
// and notes the cases that skipped.
class RunEvents : public ::testing::EmptyTestEventListener {
public:
    RunEvents(std::string program, std::string skippedFile)
        : m_sProgram(std::move(program)), m_sSkippedFile(std::move(skippedFile))
    {
    }

    void OnTestIterationStart(const ::testing::UnitTest& unit, int) override
    {
        testing_support::tellRunWatch("iteration");
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
            for (int j = 0; j < suite.total_test_count(); ++j) {
                if (suite.GetTestInfo(j)->should_run())
                    testing_support::tellRunWatch("plan", nameOf(*suite.GetTestInfo(j)));
            }
        }
        phase("the test framework's start of the run");
    }

    void OnEnvironmentsSetUpStart(const ::testing::UnitTest&) override
    {
        phase("the set-up of the global test environments (Environment::SetUp)");
    }

    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest&) override
    {
        // A global set-up that skipped leaves every case unrun, on purpose.
        if (::testing::Test::IsSkipped()) {
            m_bSkippedAll = true;
            testing_support::tellRunWatch("skipped-all");
        }
        phase("what came after the global test environments' set-up");
    }

    void OnTestSuiteStart(const ::testing::TestSuite& suite) override
    {
        m_nEndedInSuite = 0;
        phase(std::string("the set-up of ") + suite.name() + " (SetUpTestSuite)");
    }

    void OnTestStart(const ::testing::TestInfo& info) override { testing_support::tellRunWatch("case", nameOf(info)); }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const std::string name = nameOf(info);
        testing_support::tellRunWatch("ended", name);
        if (info.result() != nullptr && info.result()->Skipped())
            recordSkip(name, *info.result());
        const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
        if (suite != nullptr && ++m_nEndedInSuite >= suite->test_to_run_count())
            phase(std::string("the tear-down of ") + info.test_suite_name() + " (TearDownTestSuite) after its last case");
        else
            phase("what came after " + name);
    }

    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override
    {
        phase(std::string("what came after the suite ") + suite.name());
    }

    void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override
    {
        phase("the tear-down of the global test environments (Environment::TearDown)");
    }

    void OnTestIterationEnd(const ::testing::UnitTest&, int) override { phase("what came after the run's last case"); }

    // Whether the global set-up skipped every case.
    bool skippedAll() const { return m_bSkippedAll; }

    // Whether a skipped case could not be noted where RAVELMOOR_SKIPPED_CASES said.
    bool skipLost() const { return m_bSkipLost; }

private:
    static void phase(const std::string& what) { testing_support::tellRunWatch("phase", what); }

    // Adds "Suite.Case (program): reason" to the file RAVELMOOR_SKIPPED_CASES named, if any.
    void recordSkip(const std::string& name, const ::testing::TestResult& result)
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
        // Appended in one write, so that lines from programs running side by side do not mix. A
        // skip that cannot be noted fails the run, naming the file: the run's summary would leave
        // the case out in silence. A relative name would be taken from this program's own folder,
        // not from where the run was started.
        std::string error;
        if (m_sSkippedFile[0] != '/') {
            error = "not an absolute path";
        } else {
            const int fd = ::open(m_sSkippedFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) {
                error = std::strerror(errno);
            } else {
                const ssize_t written = ::write(fd, line.data(), line.size());
                if (written != static_cast<ssize_t>(line.size()))
                    error = written < 0 ? std::strerror(errno) : "written in part";
                if (::close(fd) != 0 && error.empty())
                    error = std::strerror(errno);
            }
        }
        if (!error.empty()) {
            std::fprintf(stderr, "[  FAILED  ] %s: its skip cannot be noted in RAVELMOOR_SKIPPED_CASES, %s (%s)\n",
                         name.c_str(), m_sSkippedFile.c_str(), error.c_str());
            m_bSkipLost = true;
        }
    }

    const std::string m_sProgram;     // the program's file name
    const std::string m_sSkippedFile; // where skipped cases are noted; "" for nowhere
    int m_nEndedInSuite = 0;          // cases of the running suite that ended
    bool m_bSkippedAll = false;
    bool m_bSkipLost = false;         // a skipped case could not be noted
};

// The value of --NAME=VALUE in argument ARG, or null.
const char* flagValue(const char* arg, const char* name)
{
    const size_t length = std::strlen(name);
    if (std::strncmp(arg, "--", 2) != 0 || std::strncmp(arg + 2, name, length) != 0 || arg[2 + length] != '=')
        return nullptr;
    return arg + 3 + length;
}

// What the run ends with, once RUN_ALL_TESTS returned RESULT.
int runStatus(int result, int allSkippedCode, const char* environmentFile, const RunEvents* events)
{
    if (events != nullptr && events->skipLost())
        return 1;
    if (environmentFile != nullptr && !testing_support::writeEnvironmentReads(environmentFile)) {
        std::fprintf(stderr, "cannot write %s\n", environmentFile);
        return 1;
    }
    if (allSkippedCode < 0 || result != 0)
        return result;
    if (events != nullptr && events->skippedAll())
        return allSkippedCode;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() == 0) {
        std::fprintf(stderr, "no test case matched the filter\n");
        return 1;
    }
    if (unit.skipped_test_count() == unit.test_to_run_count())
        return allSkippedCode;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    int allSkippedCode = -1;
    const char* environmentFile = nullptr;
    bool deathTestChild = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // (The case limit is kept by the run's watch, which read it before main.)
        if (flagValue(argv[i], "ravelmoor_case_timeout") != nullptr)
            continue;
        if (const char* code = flagValue(argv[i], "ravelmoor_all_skipped_code"))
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
    RunEvents* events = nullptr; // owned by GoogleTest's listeners
    // A death test's child runs one statement and is meant to end inside it.
    if (!deathTestChild) {
        const char* slash = std::strrchr(argv[0], '/');
        events = new RunEvents(slash != nullptr ? slash + 1 : argv[0],
                               testing_support::takeFromEnvironment("RAVELMOOR_SKIPPED_CASES"));
        ::testing::UnitTest::GetInstance()->listeners().Append(events);
    }
    const int status = runStatus(RUN_ALL_TESTS(), allSkippedCode, environmentFile, events);
    std::fflush(stdout);
    std::fflush(stderr);
    testing_support::tellRunWatch("done", std::to_string(status));
    return status;
}
