// A small GoogleTest program for the test of the test layout (TestLayoutTest.py) and of the ends
// of a run (tests/scripts/RunEndsTest.py), built with the shared test main but registered by no
// test of its own: cases that pass, skip, hang, end the program, a suite whose number of cases the
// environment sets, a suite for each way a run can hang or end outside a case's body or around it,
// and cases that leave helpers running in every kind of process group and session, or serve the
// social client's stand-in service until stopped. Each misbehaves only when the test asks it to,
// through its environment.
#include <gtest/gtest.h>

#include "ScriptServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool asked(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

TEST(Passes, Quickly)
{
    EXPECT_EQ(1 + 1, 2);
}

TEST(Skips, Always)
{
    GTEST_SKIP() << "nothing to do here";
}

TEST(Skips, Never)
{
    SUCCEED();
}

TEST(Hangs, WhenAsked)
{
    if (asked("LAYOUT_FIXTURE_HANG"))
        std::this_thread::sleep_for(std::chrono::hours(1));
}

TEST(Hangs, AfterTheHang)
{
    SUCCEED();
}

TEST(Exits, WhenAsked)
{
    if (asked("LAYOUT_FIXTURE_EXIT"))
        std::exit(0);
}

TEST(Exits, AfterTheExit)
{
    SUCCEED();
}

class ByEnvironment : public ::testing::TestWithParam<int> {};

TEST_P(ByEnvironment, Case)
{
    EXPECT_GE(GetParam(), 0);
}

// As many cases as LAYOUT_FIXTURE_CASES says (2 without it), as an exhaustive variant's corpus is.
int caseCount()
{
    const char* value = std::getenv("LAYOUT_FIXTURE_CASES");
    return value != nullptr ? std::atoi(value) : 2;
}

INSTANTIATE_TEST_SUITE_P(Listed, ByEnvironment, ::testing::Range(0, caseCount()));

// The ways a run can hang or end, with LAYOUT_FIXTURE_FAULTS set: each in a suite of its own, with
// a case after the fault where one can follow, so that one run of CTest shows every way side by
// side, as a suite of its own (PROGRAM.Suite) or a case of its own (RAVELMOOR_TEST_CASES).
bool faults()
{
    return asked("LAYOUT_FIXTURE_FAULTS");
}

[[noreturn]] void hang()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Whether this run was given a case of SUITE.
bool runs(const char* suite)
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        if (std::strcmp(unit.GetTestSuite(i)->name(), suite) == 0)
            return unit.GetTestSuite(i)->should_run();
    }
    return false;
}

// A static constructor that hangs (told by the filter, since nothing else is set up yet).
[[gnu::constructor]] void hangAtStartWhenAsked(int argc, char** argv, char**)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_filter=HangAtStart.", 27) == 0 && faults())
            hang();
    }
}

TEST(HangAtStart, NeverRuns)
{
    SUCCEED();
}

class FaultyEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (faults() && runs("HangInEnvironmentSetUp"))
            hang();
    }
    void TearDown() override
    {
        if (faults() && runs("HangInEnvironmentTearDown"))
            hang();
    }
};

[[maybe_unused]] ::testing::Environment* const s_pFaultyEnvironment =
    ::testing::AddGlobalTestEnvironment(new FaultyEnvironment);

TEST(HangInEnvironmentSetUp, NeverRuns)
{
    SUCCEED();
}

TEST(HangInEnvironmentTearDown, Runs)
{
    SUCCEED();
}

class HangInSuiteSetUp : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (faults())
            hang();
    }
};

TEST_F(HangInSuiteSetUp, NeverRuns)
{
    SUCCEED();
}

class HangInSuiteTearDown : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        if (faults())
            hang();
    }
};

TEST_F(HangInSuiteTearDown, Runs)
{
    SUCCEED();
}

// At exit, once main() has returned: a static's destructor that hangs, and a thread joined by one.
struct HangsWhenDestroyed {
    ~HangsWhenDestroyed()
    {
        if (asked)
            hang();
    }
    bool asked = false;
};

HangsWhenDestroyed g_hangsWhenDestroyed;

TEST(HangInAStaticsDestructor, AsksForIt)
{
    g_hangsWhenDestroyed.asked = faults();
}

struct JoinedWhenDestroyed {
    ~JoinedWhenDestroyed()
    {
        if (thread.joinable())
            thread.join();
    }
    std::thread thread;
};

JoinedWhenDestroyed g_joinedWhenDestroyed;

TEST(HangInAThreadJoinedAtExit, StartsIt)
{
    if (faults())
        g_joinedWhenDestroyed.thread = std::thread(hang);
}

// A case that starts a helper holding the output open, then hangs. The helper's process number is
// added to the file LAYOUT_FIXTURE_HELPERS names, for the test to see that it went with the case.
TEST(HangWithAHelper, StartsOneAndHangs)
{
    if (!faults())
        return;
    const pid_t helper = ::fork();
    ASSERT_GE(helper, 0) << std::strerror(errno);
    if (helper == 0) {
        ::execl("/bin/sleep", "sleep", "3600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (const char* file = std::getenv("LAYOUT_FIXTURE_HELPERS")) {
        if (std::FILE* helpers = std::fopen(file, "a")) {
            std::fprintf(helpers, "%d\n", static_cast<int>(helper));
            std::fclose(helpers);
        }
    }
    hang();
}

TEST(HangWithAHelper, AfterTheHang)
{
    SUCCEED();
}

// Starts a helper (a sleep of an hour) in each kind of place a case may start one: in the case's
// process group, in a group of its own, in a session of its own, and as a daemon (a session of its
// own, its parent gone); returns once all of them run. Each appends its process number to the
// file LAYOUT_FIXTURE_HELPERS names, if any. With LAYOUT_FIXTURE_RUN_SERVER naming a file, one more
// in a session of its own stands for a server of the whole test run (RAVELMOOR_RUN_FIXTURE=1 in
// its environment, as the presence tests' broker started again by a case) and notes its number
// there.
void startHelpers()
{
    enum Place { kCaseGroup, kOwnGroup, kOwnSession, kDaemon, kRunServer };
    std::vector<Place> places = {kCaseGroup, kOwnGroup, kOwnSession, kDaemon};
    if (asked("LAYOUT_FIXTURE_RUN_SERVER"))
        places.push_back(kRunServer);
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0) << std::strerror(errno);
    for (const Place place : places) {
        const pid_t helper = ::fork();
        ASSERT_GE(helper, 0) << std::strerror(errno);
        if (helper != 0) {
            int status = 0;
            if (place == kDaemon)
                ::waitpid(helper, &status, 0);
            continue;
        }
        if (place == kOwnGroup)
            ::setpgid(0, 0);
        if (place == kOwnSession || place == kDaemon || place == kRunServer)
            ::setsid();
        if (place == kDaemon && ::fork() != 0)
            ::_exit(0);
        if (place == kRunServer) {
            // Its output goes elsewhere, as the broker's goes to its log: it holds no pipe of the run.
            ::setenv("RAVELMOOR_RUN_FIXTURE", "1", 1);
            const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(nothing, 1);
            ::dup2(nothing, 2);
        }
        if (const char* file = std::getenv(place == kRunServer ? "LAYOUT_FIXTURE_RUN_SERVER" : "LAYOUT_FIXTURE_HELPERS")) {
            const int helpers = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            const std::string line = std::to_string(::getpid()) + "\n";
            if (helpers >= 0 && ::write(helpers, line.data(), line.size()) >= 0)
                ::close(helpers);
        }
        if (::write(started[1], "x", 1) != 1)
            ::_exit(127);
        ::execl("/bin/sleep", "sleep", "3600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(started[1]);
    std::string said(places.size(), '\0');
    size_t heard = 0;
    for (ssize_t n; heard < said.size() && (n = ::read(started[0], said.data() + heard, said.size() - heard)) != 0;) {
        if (n > 0)
            heard += static_cast<size_t>(n);
        else if (errno != EINTR)
            break;
    }
    ::close(started[0]);
    ASSERT_EQ(heard, said.size()) << "a helper did not start";
}

// With LAYOUT_FIXTURE_HELPERS set, leaves helpers running in every kind of place and passes (or,
// with LAYOUT_FIXTURE_HANG, hangs).
TEST(LeavesHelpers, InEveryKindOfGroup)
{
    if (!asked("LAYOUT_FIXTURE_HELPERS"))
        return;
    startHelpers();
    if (asked("LAYOUT_FIXTURE_HANG"))
        hang();
}

// With LAYOUT_FIXTURE_SERVE set, starts the social client's stand-in service as the social tests
// start it and helpers in every kind of place, writes "serving" to the file
// LAYOUT_FIXTURE_SERVING_NOTE names, and hangs: a run is stopped while it serves.
TEST(ServesTheStandIn, UntilStopped)
{
    if (!asked("LAYOUT_FIXTURE_SERVE"))
        return;
    testsupport::ScriptServer service("tests/VudaRovod/support/vudarovod_fixture.py");
    ASSERT_TRUE(service.isRunning()) << service.firstLine();
    startHelpers();
    if (const char* file = std::getenv("LAYOUT_FIXTURE_SERVING_NOTE")) {
        if (std::FILE* note = std::fopen(file, "w")) {
            std::fprintf(note, "serving %d\n", service.port());
            std::fclose(note);
        }
    }
    hang();
}

// Ends of the program in a case, other than std::exit (Exits above): a suite for each, whose first
// case ends the program with END, and a case after it.
#define LAYOUT_FIXTURE_ENDS_THE_PROGRAM(Suite, END) \
    TEST(Suite, Ends)                               \
    {                                               \
        if (faults())                               \
            END;                                    \
    }                                               \
    TEST(Suite, AfterTheEnd)                        \
    {                                               \
        SUCCEED();                                  \
    }

LAYOUT_FIXTURE_ENDS_THE_PROGRAM(EndByQuickExit, std::quick_exit(0))
LAYOUT_FIXTURE_ENDS_THE_PROGRAM(EndByPosixExit, ::_exit(0))
LAYOUT_FIXTURE_ENDS_THE_PROGRAM(EndByImmediateExit, std::_Exit(0))
LAYOUT_FIXTURE_ENDS_THE_PROGRAM(EndByExec, ::execl("/bin/true", "true", static_cast<char*>(nullptr)))
LAYOUT_FIXTURE_ENDS_THE_PROGRAM(EndByASignal, ::raise(SIGKILL))

// A case that closes every descriptor from 3 up (as a program about to start another may), the
// watch's events pipe among them: what ran after it cannot be told.
TEST(ClosesEveryDescriptor, ClosesThem)
{
    if (faults())
        ::close_range(3, ~0U, 0);
}

TEST(ClosesEveryDescriptor, AfterTheClose)
{
    SUCCEED();
}

class EndInSuiteSetUp : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (faults())
            ::_exit(0);
    }
};

TEST_F(EndInSuiteSetUp, NeverRuns)
{
    SUCCEED();
}

// A failed case whose program then exits with 0 from a static's destructor.
struct ExitsWhenDestroyed {
    ~ExitsWhenDestroyed()
    {
        if (asked)
            ::_exit(0);
    }
    bool asked = false;
};

ExitsWhenDestroyed g_exitsWhenDestroyed;

TEST(EndAtExitWithAnotherStatus, FailsAndAsksForIt)
{
    if (faults()) {
        g_exitsWhenDestroyed.asked = true;
        ADD_FAILURE() << "failed on purpose";
    }
}

// A copy of this program with "unlistable" in its file name cannot even list its cases: a program
// the layout's audit finds registered but cannot ask.
[[gnu::constructor]] void refuseToStartWhenNamedSo()
{
    if (std::strstr(program_invocation_short_name, "unlistable") != nullptr) {
        std::fprintf(stderr, "%s: refusing to start, as its name asks\n", program_invocation_short_name);
        ::_exit(3);
    }
}

} // namespace
