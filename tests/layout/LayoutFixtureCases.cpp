// A small GoogleTest program for the test of the test layout (TestLayoutTest.py), built with the
// shared test main but registered by no test of its own: cases that pass, skip, hang, end the
// program, and a suite whose number of cases the environment sets. Each misbehaves only when the
// layout's test asks it to, through its environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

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

} // namespace
