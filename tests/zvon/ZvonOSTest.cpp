// The platform layer's files, threads, locks, semaphores and clocks, and the engine thread
// wrapper and CPU time stamps built on them.
#include "../support/WaitUntil.h"
#include "Thread.h"
#include "TimeStamp.h"
#include "ZvonOS.h"

#include "clock/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own to write in, made before the body runs and removed with
// all its contents afterwards. The path depends only on the process id, so test processes running
// side by side stay apart, while tests within one process reuse the same path one after another.
class TempDir : public testing::Test {
protected:
    void SetUp() override
    {
        m_sDir = fs::temp_directory_path() / ("zvon_os_" + std::to_string(getpid()));
        fs::create_directories(m_sDir);
    }
    void TearDown() override { fs::remove_all(m_sDir); }

    // Puts the bytes in a file under the test's directory and returns its full path. The file is
    // closed before the return, so buffered bytes have reached it by the time a test opens it
    // through the platform layer.
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::string path = (m_sDir / name).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }

    fs::path m_sDir;
};

TEST_F(TempDir, ReadingPastTheEndReportsEndWithTheBytesThatWereThere)
{
    // Each byte holds its own offset, 0 to 59, so a read from the wrong position shows up in the
    // values.
    std::string data(60, '\0');
    for (int i = 0; i < 60; ++i) {
        data[i] = static_cast<char>(i);
    }
    std::string path = write("sixty.raw", data);
    void* file = nullptr;
    unsigned int length = 0;
    ASSERT_EQ(ZVON_OS_File_Open(path.c_str(), "rb", false, &length, &file), ZVON_OK);
    EXPECT_EQ(length, 60u);
    char buffer[100];
    unsigned int got = 0;
    // Asking for 100 of 60 bytes is reported as the end, yet the 60 that exist are delivered and
    // counted. A caller has to look at the count as well as the result.
    EXPECT_EQ(ZVON_OS_File_Read(file, buffer, 100, &got), ZVON_ERR_FILE_END);
    EXPECT_EQ(got, 60u);
    EXPECT_EQ(std::string(buffer, got), data);

    // The offset counts from the start of the file. Bytes 50 to 53 lie inside the 60, so this read
    // succeeds in full even though the one before it hit the end.
    ASSERT_EQ(ZVON_OS_File_Seek(file, 50), ZVON_OK);
    EXPECT_EQ(ZVON_OS_File_Read(file, buffer, 4, &got), ZVON_OK);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(buffer[0], 50);
    EXPECT_EQ(ZVON_OS_File_Close(file), ZVON_OK);
}

TEST_F(TempDir, SixteenBitNamesAreConvertedToUtf8)
{
    // The same name in two encodings: here U+00FC is C3 BC and U+1F3B5 is F0 9F 8E B5, while the
    // 16-bit string below holds 00FC and the surrogate pair D83C DFB5. The open finds the file
    // only if the pair is joined into one four-byte sequence instead of each half being encoded
    // alone.
    std::string path = write("zvuk-\xC3\xBC-\xF0\x9F\x8E\xB5.raw", "abc");
    std::u16string wide = (m_sDir.u16string() + u"/zvuk-\u00FC-\U0001F3B5.raw");
    void* file = nullptr;
    unsigned int length = 0;
    ASSERT_EQ(ZVON_OS_File_Open(wide.c_str(), "rb", true, &length, &file), ZVON_OK);
    EXPECT_EQ(length, 3u);
    ZVON_OS_File_Close(file);

    // An unpaired surrogate is no name at all.
    std::u16string broken = m_sDir.u16string() + u"/x";
    // D800 is the first half of a pair, and as the last unit of the name it has no second half to
    // join.
    broken.back() = 0xD800;
    EXPECT_EQ(ZVON_OS_File_Open(broken.c_str(), "rb", true, &length, &file), ZVON_ERR_FILE_NOT_FOUND);
    // Too long for the conversion buffer: refused, not cut short.
    std::u16string longName(600, u'a');
    EXPECT_EQ(ZVON_OS_File_Open(longName.c_str(), "rb", true, &length, &file), ZVON_ERR_FILE_NOT_FOUND);
}

TEST_F(TempDir, MissingFilesAndBadHandlesAreRefused)
{
    void* file = nullptr;
    // The length pointer may be null: the result is about the missing file, not about a bad
    // parameter.
    EXPECT_EQ(ZVON_OS_File_Open((m_sDir / "none.wav").c_str(), "rb", false, nullptr, &file),
              ZVON_ERR_FILE_NOT_FOUND);
    char c;
    unsigned int got;
    EXPECT_EQ(ZVON_OS_File_Read(nullptr, &c, 1, &got), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_File_Seek(nullptr, 0), ZVON_ERR_INVALID_PARAM);
    // Unlike read and seek, close and cancel accept a null handle, so cleanup code may call them
    // for a file that was never opened.
    EXPECT_EQ(ZVON_OS_File_Close(nullptr), ZVON_OK);
    EXPECT_EQ(ZVON_OS_File_Cancel(nullptr), ZVON_OK);
    EXPECT_EQ(ZVON_OS_File_DriveStatus(), ZVON_OK);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    ZVON_OS_CRITICALSECTION* crit = nullptr;
    ASSERT_EQ(ZVON_OS_CriticalSection_Create(&crit), ZVON_OK);
    ASSERT_EQ(ZVON_OS_CriticalSection_Enter(crit), ZVON_OK);
    ASSERT_EQ(ZVON_OS_CriticalSection_Enter(crit), ZVON_OK);  // the same thread again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        ZVON_OS_CriticalSection_Enter(crit);
        entered = true;
        ZVON_OS_CriticalSection_Leave(crit);
    });
    // The sleep gives the other thread time to reach its Enter. If it is slower than that, the
    // flag is still false, so a busy machine cannot make this check fail wrongly.
    usleep(20000);
    EXPECT_FALSE(entered.load());
    ZVON_OS_CriticalSection_Leave(crit);
    usleep(20000);
    EXPECT_FALSE(entered.load());  // still held once
    ZVON_OS_CriticalSection_Leave(crit);
    // Joining first makes the flag's final value certain and ensures the other thread is done with
    // the section before it is freed.
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(ZVON_OS_CriticalSection_Free(crit), ZVON_OK);

    EXPECT_EQ(ZVON_OS_CriticalSection_Create(nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_CriticalSection_Enter(nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_CriticalSection_Leave(nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_CriticalSection_Free(nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST(Semaphore, CountsSignalsAndEachIsItsOwn)
{
    ZVON_OS_SEMAPHORE* a = nullptr;
    ZVON_OS_SEMAPHORE* b = nullptr;
    ASSERT_EQ(ZVON_OS_Semaphore_Create(&a), ZVON_OK);
    ASSERT_EQ(ZVON_OS_Semaphore_Create(&b), ZVON_OK);
    EXPECT_NE(a, b);
    // Both signals come before any wait. A semaphore that remembered only one of them would leave
    // the second wait below blocked for good.
    ZVON_OS_Semaphore_Signal(a);
    ZVON_OS_Semaphore_Signal(a);
    EXPECT_EQ(ZVON_OS_Semaphore_Wait(a), ZVON_OK);
    EXPECT_EQ(ZVON_OS_Semaphore_Wait(a), ZVON_OK);

    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        ZVON_OS_Semaphore_Wait(b);
        woke = true;
    });
    ZVON_OS_Semaphore_Signal(a);  // the other semaphore wakes nobody here
    usleep(20000);
    EXPECT_FALSE(woke.load());
    ZVON_OS_Semaphore_Signal(b);
    waiter.join();
    EXPECT_TRUE(woke.load());
    ZVON_OS_Semaphore_Free(a);
    ZVON_OS_Semaphore_Free(b);
    EXPECT_EQ(ZVON_OS_Semaphore_Create(nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_Semaphore_Wait(nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_Semaphore_Signal(nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST(EngineClock, FollowsTheInjectedClockAndDoesNotWrap)
{
    // Starting far from zero shows that the first reading is zero because the engine subtracts its
    // origin, not because the clock happens to stand there.
    platform::FakeClock clock(5'000'000);
    ZVON_OS_Time_SetClock(&clock);
    uint64_t us = 1;
    uint64_t ms = 1;
    ZVON_OS_Time_GetNs(&us);
    EXPECT_EQ(us, 0u);  // counted from the first reading
    clock.advanceMicros(1500);
    ZVON_OS_Time_GetNs(&us);
    ZVON_OS_Time_GetMs(&ms);
    // Despite the name of the call, the value is in microseconds: an advance of 1500 reads as
    // 1500. The millisecond reading drops the fraction, so 1.5 becomes 1.
    EXPECT_EQ(us, 1500u);
    EXPECT_EQ(ms, 1u);
    // Past 2^32 microseconds (about 71 minutes) the count keeps rising.
    clock.advanceMicros(int64_t(1) << 33);
    ZVON_OS_Time_GetNs(&us);
    // 2^33 is a multiple of 2^32, so a count cut to 32 bits would read 1500 again here instead of
    // 8589936092.
    EXPECT_EQ(us, (uint64_t(1) << 33) + 1500);
    // The fake clock is a local, so it has to be uninstalled before it goes out of scope.
    ZVON_OS_Time_SetClock(nullptr);
    EXPECT_EQ(ZVON_OS_Time_GetNs(nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_Time_GetMs(nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST(EngineClock, RealClockMovesForwardAcrossASleep)
{
    ZVON_OS_Time_SetClock(nullptr);
    uint64_t before = 0;
    uint64_t after = 0;
    ZVON_OS_Time_GetMs(&before);
    ZVON_OS_Time_Sleep(5);
    ZVON_OS_Time_GetMs(&after);
    // One millisecond of slack is allowed below the 5 asked for. There is no upper limit, since a
    // sleep may last longer on a loaded system.
    EXPECT_GE(after, before + 4);
}

TEST(OSThread, RefusesPrioritiesOutsideTheRange)
{
    ZVON_OS_THREAD* handle = nullptr;
    auto noop = [](void*) -> void* { return nullptr; };
    // The values just outside both ends; the next test walks the accepted range, -2 to 3.
    for (int priority : {-3, 4}) {
        EXPECT_EQ(ZVON_OS_Thread_Create("x", noop, nullptr, static_cast<ZVON_THREAD_PRIORITY>(priority),
                                        nullptr, 0, &handle),
                  ZVON_ERR_INVALID_PARAM);
    }
    EXPECT_EQ(ZVON_OS_Thread_Create("x", noop, nullptr, ZVON_THREAD_PRIORITY_NORMAL, nullptr, 0, nullptr),
              ZVON_ERR_INVALID_PARAM);
}

TEST(OSThread, RealTimeThreadsRunWhetherOrNotTheSystemGrantsThePriority)
{
    for (int priority = -2; priority <= 3; ++priority) {
        // The thread writes to this flag through a plain pointer, so Destroy has to wait for the
        // thread before the loop body ends and the flag is gone.
        std::atomic<bool> ran{false};
        ZVON_OS_THREAD* handle = nullptr;
        ASSERT_EQ(ZVON_OS_Thread_Create(
                      "ZVON test", [](void* p) -> void* { static_cast<std::atomic<bool>*>(p)->store(true); return nullptr; },
                      &ran, static_cast<ZVON_THREAD_PRIORITY>(priority), nullptr, 8192, &handle),
                  ZVON_OK);
        ZVON_THREAD_PRIORITY granted;
        ASSERT_EQ(ZVON_OS_Thread_GetPriority(handle, &granted), ZVON_OK);
        // Priorities up to zero all report normal. Those above report either what was asked or
        // normal, because the system may refuse real-time scheduling to the process.
        if (priority <= 0) {
            EXPECT_EQ(granted, ZVON_THREAD_PRIORITY_NORMAL);
        } else {
            EXPECT_TRUE(granted == priority || granted == ZVON_THREAD_PRIORITY_NORMAL) << granted;
        }
        EXPECT_EQ(ZVON_OS_Thread_Destroy(handle), ZVON_OK);  // waits for it
        EXPECT_TRUE(ran.load()) << priority;
    }
    unsigned int id = 0;
    ASSERT_EQ(ZVON_OS_Thread_GetCurrentID(&id), ZVON_OK);
    EXPECT_NE(id, 0u);
}

TEST(EngineThread, RunsOncePerWakeUntilClosed)
{
    // Declared before the thread object, so it is destroyed after it, also when an assertion
    // leaves the test early.
    std::atomic<int> rounds{0};
    ZVON::Thread thread;
    ASSERT_EQ(thread.initThread("ZVON file thread", [](void* p) { ++*static_cast<std::atomic<int>*>(p); },
                                &rounds, ZVON_THREAD_PRIORITY_HIGH, nullptr, 8192, true, 0),
              ZVON_OK);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_STREQ(thread.getName(), "ZVON file thread");
    usleep(20000);
    EXPECT_EQ(rounds.load(), 0);  // nothing until woken
    for (int i = 0; i < 3; ++i) {
        thread.wakeupThread();
        // Each round is awaited before the next wake, so the count has to match the wakes one for
        // one: 1, 2, 3.
        testing_support::waitUntil([&] { return rounds.load() == i + 1; }, [] { usleep(1000); });
        EXPECT_EQ(rounds.load(), i + 1);
    }
    EXPECT_EQ(thread.closeThread(), ZVON_OK);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(rounds.load(), 3);  // closing does not run another round
    EXPECT_EQ(thread.closeThread(), ZVON_OK);  // twice is harmless
}

TEST(EngineThread, PeriodicThreadKeepsRunningAndSubclassWorkIsCalled)
{
    // With no function passed to initThread, each round calls the overridden threadFunc instead.
    class Counter : public ZVON::Thread {
    public:
        // The thread has to end here, not in the base destructor: by then the counter and this
        // override no longer exist, and a round still running would use them.
        ~Counter() override { closeThread(); }
        std::atomic<int> m_nRounds{0};

    protected:
        ZVON_RESULT threadFunc() override
        {
            ++m_nRounds;
            return ZVON_OK;
        }
    };
    Counter counter;
    // Unlike the test above, the flag is false and the last argument is 1, and the rounds then
    // repeat without any wakeupThread. A null name is accepted and reads back as question marks.
    ASSERT_EQ(counter.initThread(nullptr, nullptr, nullptr, ZVON_THREAD_PRIORITY_VERY_HIGH, nullptr, 0, false, 1),
              ZVON_OK);
    EXPECT_STREQ(counter.getName(), "?????");
    testing_support::waitUntil([&] { return counter.m_nRounds.load() >= 5; }, [] { usleep(1000); });
    // At least five, not exactly, because the thread goes on running while the test looks.
    EXPECT_GE(counter.m_nRounds.load(), 5);
    EXPECT_EQ(counter.closeThread(), ZVON_OK);

    ZVON::Thread refused;
    EXPECT_EQ(refused.initThread("x", nullptr, nullptr, static_cast<ZVON_THREAD_PRIORITY>(4), nullptr, 0, true, 0),
              ZVON_ERR_INVALID_PARAM);
    EXPECT_FALSE(refused.isRunning());
}

TEST(TimeStamp, MeasuresTheShareOfRealTimeTheWorkTakes)
{
    platform::FakeClock clock;
    ZVON_OS_Time_SetClock(&clock);
    ZVON::TimeStamp stamp;
    // Each round: 2 ms of work, of which 1 ms waiting (paused), in a 10 ms period: 10 %.
    for (int round = 0; round < 400; ++round) {
        stamp.stampIn();
        clock.advanceMicros(500);
        stamp.setPaused(true);
        // If this second pause were deducted as well, 2000 of the round's 2000 microseconds would
        // vanish and the usage would come out as 0 %.
        stamp.setPaused(true);  // nested pauses count once
        clock.advanceMicros(1000);
        stamp.setPaused(false);
        stamp.setPaused(false);
        clock.advanceMicros(500);
        stamp.stampOut(95);
        // Time after stampOut counts towards the period but not the work: 500 + 500 worked out of
        // 500 + 1000 + 500 + 8000 microseconds.
        clock.advanceMicros(8000);
    }
    float usage = 0.0f;
    ASSERT_EQ(stamp.getCPUUsage(&usage), ZVON_OK);
    EXPECT_NEAR(usage, 10.0f, 0.1f);
    EXPECT_EQ(stamp.getCPUUsage(nullptr), ZVON_ERR_INVALID_PARAM);
    ZVON_OS_Time_SetClock(nullptr);
}

} // namespace
