// Run loop: cross-thread posting order, waiting calls, timers on a virtual clock, descriptor
// watches and stopping.
#include "runloop/LoopThread.h"
#include "runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using platform::FakeClock;
using platform::RunLoop;

TEST(RunLoopPosting, CallsFromManyThreadsRunOnTheLoopThreadInPostingOrder)
{
    RunLoop loop;
    constexpr int kThreads = 6;
    constexpr int kCallsEach = 400;
    // Needs no lock, since only calls on the loop's thread append to it, and it is read after the
    // posters have been joined.
    std::vector<std::vector<int>> seen(kThreads);  // touched only on the loop's thread
    std::atomic<int> offThread{0};
    std::atomic<int> ran{0};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, as the loop variable changes while the threads
        // are starting.
        posters.emplace_back([&, t] {
            for (int i = 0; i < kCallsEach; ++i) {
                loop.post([&, t, i] {
                    if (!loop.isCurrentThread())
                        ++offThread;
                    seen[t].push_back(i);
                    // The increment returns a different number to each call, so exactly one sees
                    // 2400 and stops the loop, and by then every call has run.
                    if (++ran == kThreads * kCallsEach)
                        loop.stop();
                });
            }
        });
    }
    loop.run();
    // A poster may still be on its way out of its last post when the loop stops, so the joins come
    // before the loop can be destroyed.
    for (auto& poster : posters)
        poster.join();

    EXPECT_EQ(offThread.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kCallsEach)) << "thread " << t;
        // Order is checked within each thread only; how the calls of different threads interleave
        // is left open.
        for (int i = 0; i < kCallsEach; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(RunLoopPosting, PostNeverRunsInlineButPerformDoesOnTheOwnThread)
{
    RunLoop loop;
    std::string order;
    loop.post([&] { order += "posted "; });
    order += "after-post ";
    // The false means "don't wait". On the loop's own thread the call runs at once, ahead of the
    // one posted earlier, which stays queued until the pump.
    loop.perform([&] { order += "performed "; }, false);
    order += "after-perform ";
    loop.pump();
    EXPECT_EQ(order, "after-post performed after-perform posted ");
}

TEST(RunLoopPosting, WaitingPerformFromAnotherThreadReturnsAfterTheCallRan)
{
    RunLoop loop;
    std::atomic<bool> done{false};
    int value = 0;  // written on the loop thread, read by the worker after the wait
    int seenByWorker = -1;
    std::thread worker([&] {
        // perform returns true only if the call ran, and not until it has. That makes it correct
        // to read the plain "value" here without a lock.
        const bool ran = loop.perform([&] { value = 42; }, true);
        // Three outcomes stay apart: 42 for success, -2 for a call that did not run, and -1 if the
        // worker never came this far.
        seenByWorker = ran ? value : -2;
        done = true;
        loop.stop();
    });
    loop.run();
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(seenByWorker, 42);
}

TEST(RunLoopPosting, WaitingPerformIsReleasedWhenTheLoopGoesAway)
{
    auto loop = std::make_unique<RunLoop>();
    RunLoop* raw = loop.get();
    std::atomic<int> result{-1};
    std::atomic<bool> ranCall{false};
    std::thread worker([&] { result = raw->perform([&] { ranCall = true; }, true) ? 1 : 0; });
    // Waits until the call is really queued. Destroying the loop sooner could leave the worker
    // using an object that is gone.
    while (raw->pendingCalls() == 0)
        std::this_thread::yield();
    loop.reset();  // destroyed without running the queued call
    worker.join();
    // 0 records that perform came back with false. If the waiter were not released, the join above
    // would never return.
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(ranCall.load());
}

TEST(RunLoopTimers, DelayedCallsFireAtTheirTimeOnTheVirtualClockInDueOrder)
{
    FakeClock clock;
    RunLoop loop(clock);
    std::string fired;
    struct Case {
        int64_t delayMillis;
        const char* name;
    };
    // The rows are not in due order, so firing by insertion would show. "a" and "a2" share a due
    // time and must keep the order in which they were added.
    const Case cases[] = {{300, "c"}, {100, "a"}, {200, "b"}, {100, "a2"}, {0, "now"}};
    // callAfter takes microseconds, hence the factor of 1000.
    for (const Case& c : cases)
        loop.callAfter(c.delayMillis * 1000, [&fired, name = c.name] { fired += std::string(name) + " "; });

    loop.pump();
    EXPECT_EQ(fired, "now ");
    clock.advanceMillis(99);
    loop.pump();
    EXPECT_EQ(fired, "now ") << "nothing is due one millisecond early";
    clock.advanceMillis(1);
    loop.pump();
    EXPECT_EQ(fired, "now a a2 ");
    // The clock jumps from 100 to 600 ms, past both remaining calls. They are due in the same pump
    // and still run by due time, "b" before "c".
    clock.advanceMillis(500);
    loop.pump();
    EXPECT_EQ(fired, "now a a2 b c ");
    // -1 says that no timer is left, as opposed to 0 for one that is due now.
    EXPECT_EQ(loop.microsUntilNextTimer(), -1);
}

TEST(RunLoopTimers, RepeatingTimerTicksOncePerIntervalAndSkipsMissedTicks)
{
    FakeClock clock;
    RunLoop loop(clock);
    int ticks = 0;
    const auto id = loop.addTimer(1'000'000, [&] { ++ticks; });
    for (int second = 1; second <= 3; ++second) {
        clock.advanceMillis(1000);
        loop.pump();
        EXPECT_EQ(ticks, second);
    }
    // A long stall gives one tick, and the next one lands on the interval grid after now.
    clock.advanceMillis(5500);
    // The last tick was at 3 s and the stall ends at 8.5 s. One tick stands for those missed from
    // 4 to 8 s, and the next is due at 9 s, 500,000 microseconds away, not a full interval after
    // the late one.
    loop.pump();
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(loop.microsUntilNextTimer(), 500'000);
    clock.advanceMillis(500);
    loop.pump();
    EXPECT_EQ(ticks, 5);
    loop.cancelTimer(id);
    clock.advanceMillis(5000);
    loop.pump();
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(loop.isTimerActive(id));
}

// "Never" spelled as the largest delay or interval stays in the future instead of wrapping
// round to a due time in the past.
TEST(RunLoopTimers, DelaysAndIntervalsAsLongAsIntAllowStayInTheFuture)
{
    // The clock starts at five seconds, not zero, because only then does now plus INT64_MAX
    // overflow.
    FakeClock clock(5'000'000);
    RunLoop loop(clock);
    int fired = 0;
    loop.callAfter(INT64_MAX, [&] { ++fired; });
    loop.addTimer(INT64_MAX, [&] { ++fired; });
    loop.pump();
    clock.advanceMillis(3'600'000);
    loop.pump();
    EXPECT_EQ(fired, 0);
    EXPECT_GT(loop.microsUntilNextTimer(), 0);

    // A loop waiting for such a timer sleeps until woken.
    FakeClock start;
    RunLoop waiting(start);
    waiting.callAfter(INT64_MAX, [&] { ++fired; });
    // The short real sleep gives run time to settle into its wait. The test hangs if the wait
    // never notices the stop.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        waiting.stop();
    });
    waiting.run();
    stopper.join();
    EXPECT_EQ(fired, 0);
}

TEST(RunLoopTimers, TimerCancelledFromItsOwnOrAnEarlierCallbackDoesNotFireAgain)
{
    FakeClock clock;
    RunLoop loop(clock);
    int first = 0, second = 0;
    // Both ids are declared before the callbacks that use them and captured by reference. They are
    // filled in by the time a pump runs anything.
    RunLoop::TimerId secondId = 0;
    RunLoop::TimerId firstId = loop.addTimer(1000, [&] {
        ++first;
        loop.cancelTimer(firstId);
        loop.cancelTimer(secondId);
    });
    secondId = loop.addTimer(1000, [&] { ++second; });
    // After 10 ms both timers are overdue, so the second is already waiting for its turn in the
    // same pass when the first cancels it.
    clock.advanceMillis(10);
    loop.pump();
    clock.advanceMillis(10);
    loop.pump();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(RunLoopTimers, ARestartedCallRunsOnceTheWholeDelayAfterTheLastRestart)
{
    FakeClock clock;
    RunLoop loop(clock);
    // Zero means that no call is pending. restartAfter keeps the current id here, so the slot must
    // outlive the pending call.
    RunLoop::TimerId slot = 0;
    std::vector<std::string> runs;
    // Each run also notes whether the slot was already zero, which pins the order: cleared first,
    // then called, so that a call can restart itself through the same slot.
    const auto restart = [&](const char* name) {
        loop.restartAfter(slot, 5000, [&runs, &slot, name] { runs.push_back(std::string(name) + (slot == 0 ? " cleared" : " set")); });
    };
    restart("first");
    EXPECT_NE(slot, 0u);
    clock.advanceMillis(4);
    loop.pump();
    // The first call was due at 5 ms. Restarted at 4 ms, the wait ends at 9 ms: nothing runs at 8,
    // and only "second" runs at 9.
    restart("second");  // the first is cancelled: the wait starts again
    clock.advanceMillis(4);
    loop.pump();
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(loop.isTimerActive(slot));
    clock.advanceMillis(1);
    loop.pump();
    EXPECT_EQ(runs, std::vector<std::string>{"second cleared"});
    EXPECT_EQ(slot, 0u);
    // Restarting after the call ran starts a new one; a cancelled slot's call never runs.
    restart("third");
    // The slot still holds the cancelled id afterwards, so the restart below must cope with an id
    // that is no longer active.
    loop.cancelTimer(slot);
    restart("fourth");
    clock.advanceMillis(10);
    loop.pump();
    EXPECT_EQ(runs, (std::vector<std::string>{"second cleared", "fourth cleared"}));
    // The target labels the call for cancelCalls.
    const int me = 0;
    loop.restartAfter(slot, 1000, [&] { runs.push_back("mine"); }, &me);
    // The count covers just the call labelled with this address; the ones that ran earlier are no
    // longer there to be counted.
    EXPECT_EQ(loop.cancelCalls(&me), 1u);
    clock.advanceMillis(5);
    loop.pump();
    EXPECT_EQ(runs.size(), 2u);
}

TEST(RunLoopTimers, CancelCallsRemovesOnlyTheTargetsDelayedCallsAndTimers)
{
    FakeClock clock;
    RunLoop loop(clock);
    int mine = 0, theirs = 0;
    // Two separate variables, because only their addresses matter as labels; their equal values
    // play no part.
    const int me = 0, them = 0;
    loop.callAfter(1000, [&] { ++mine; }, &me);
    loop.addTimer(1000, [&] { ++mine; }, &me);
    loop.callAfter(1000, [&] { ++theirs; }, &them);
    // A call without a target belongs to nobody and is left alone, so two calls remain to run.
    loop.callAfter(1000, [&] { ++theirs; });
    EXPECT_EQ(loop.cancelCalls(&me), 2u);
    EXPECT_EQ(loop.cancelCalls(&me), 0u);
    clock.advanceMillis(5);
    loop.pump();
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(theirs, 2);
}

TEST(RunLoopTimers, DelayedCallAddedFromAnotherThreadWakesAWaitingLoop)
{
    RunLoop loop;
    // A plain bool is enough: the call is added by the worker but runs on this thread, inside
    // runFor.
    bool fired = false;
    std::thread worker([&] { loop.callAfter(0, [&] { fired = true; loop.stop(); }); });
    // The five seconds only bound a failure. The call itself stops the loop as soon as the new
    // timer has woken it.
    loop.runFor(5'000'000);
    worker.join();
    EXPECT_TRUE(fired);
}

TEST(RunLoopWatches, ReadableDescriptorCallsBackUntilUnwatched)
{
    RunLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string received;
    // Declared apart from the assignment so that the callback can capture it; no callback runs
    // before the first pump, when the id is known.
    RunLoop::WatchId id = 0;
    id = loop.watch(fds[0], RunLoop::kReadable, [&](unsigned events) {
        EXPECT_TRUE(events & RunLoop::kReadable);
        char buffer[16];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got > 0)
            received.append(buffer, static_cast<size_t>(got));
        // The watch is removed from inside its own callback, so the loop must not depend on the
        // entry once the call returns.
        if (received == "ping")
            loop.unwatch(id);
    });
    EXPECT_EQ(loop.pump(), 0);
    ASSERT_EQ(write(fds[1], "pi", 2), 2);
    loop.pump();
    ASSERT_EQ(write(fds[1], "ng", 2), 2);
    loop.pump();
    EXPECT_EQ(received, "ping");
    // These bytes stay unread in the pipe and keep it readable, so a pump that serves nothing
    // shows that the watch is really gone.
    ASSERT_EQ(write(fds[1], "more", 4), 4);
    EXPECT_EQ(loop.pump(), 0);
    EXPECT_EQ(received, "ping");
    close(fds[0]);
    close(fds[1]);
}

TEST(RunLoopWatches, ClosedWriterReportsReadableEndOfFile)
{
    RunLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    unsigned seen = 0;
    const auto id = loop.watch(fds[0], RunLoop::kReadable, [&](unsigned events) { seen = events; });
    // With the only writing end closed, a read would return end of file at once. The loop must
    // report that as readable, or the reader would never learn of it.
    close(fds[1]);
    loop.pump();
    EXPECT_TRUE(seen & RunLoop::kReadable);
    // The watch goes before the descriptor is closed, as the system may give the same number to
    // another file straight away.
    loop.unwatch(id);
    close(fds[0]);
}

TEST(RunLoopRunning, StopSentBeforeTheThreadRunsItsLoopIsNotLost)
{
    // A plain pointer, handed over by the atomic "ready": it is written before the flag is set and
    // read only after the flag is seen.
    RunLoop* threadLoop = nullptr;
    std::atomic<bool> ready{false}, go{false}, finished{false};
    std::thread worker([&] {
        RunLoop& loop = RunLoop::current();
        threadLoop = &loop;
        ready = true;
        // Holds the worker back until stop has been sent, so that run is certain to start with the
        // request already pending. If the request were lost, the join below would hang.
        while (!go)
            std::this_thread::yield();
        loop.run();
        finished = true;
    });
    while (!ready)
        std::this_thread::yield();
    // Each thread has its own current loop, so the worker's can't be this thread's.
    EXPECT_NE(threadLoop, &RunLoop::current());
    threadLoop->stop();
    go = true;
    worker.join();
    EXPECT_TRUE(finished.load());
}

TEST(RunLoopRunning, RunWhileBusyReturnsWhenNothingIsLeftToServe)
{
    FakeClock clock;
    RunLoop loop(clock);
    int steps = 0;
    // The first step queues two more, a post and a timer with no delay that is due without moving
    // the clock. runWhileBusy must go on for both, which makes three.
    loop.post([&] {
        ++steps;
        loop.post([&] { ++steps; });
        loop.callAfter(0, [&] { ++steps; });
    });
    loop.runWhileBusy();
    EXPECT_EQ(steps, 3);
}

// Passes number the frames of a loop pumped once a frame: what runs in a pass, and what the
// frame's input does after the pass before, sees the same number; it moves when a pass ends.
TEST(RunLoopRunning, PassesCountTheFinishedPassesOnePerPump)
{
    FakeClock clock;
    RunLoop loop(clock);
    EXPECT_EQ(loop.passes(), 0u);
    std::vector<uint64_t> seen;
    // The posted call and the due timer both run inside the first pass and therefore see 0, the
    // number of passes finished before it.
    loop.post([&] { seen.push_back(loop.passes()); });
    loop.callAfter(0, [&] { seen.push_back(loop.passes()); });
    loop.pump();
    EXPECT_EQ(loop.passes(), 1u);
    // A pass with nothing to do counts as well, so two idle pumps take the number from 1 to 3.
    loop.pump();
    loop.pump();
    EXPECT_EQ(loop.passes(), 3u);
    EXPECT_EQ(seen, (std::vector<uint64_t>{0, 0}));
}

TEST(RunLoopRunning, MainLoopIsTheMainThreadsCurrentLoopAndCanBeReplaced)
{
    ASSERT_TRUE(RunLoop::isMainThread());
    RunLoop& defaultMain = RunLoop::main();
    EXPECT_EQ(&RunLoop::current(), &defaultMain);
    RunLoop* fromWorker = nullptr;
    // Asked from another thread, main still gives the main thread's loop and not the worker's own.
    std::thread([&] { fromWorker = &RunLoop::main(); }).join();
    EXPECT_EQ(fromWorker, &defaultMain);

    FakeClock clock;
    {
        RunLoop replacement(clock);
        RunLoop* previous = RunLoop::installMain(&replacement);
        EXPECT_EQ(&RunLoop::main(), &replacement);
        // The earlier loop is put back inside the block; otherwise main would go on naming a loop
        // that is destroyed at its end.
        RunLoop::installMain(previous);
    }
    EXPECT_EQ(&RunLoop::main(), &defaultMain);
}

TEST(LoopThread, RunsPostedWorkOnItsOwnThreadAndStopsWhenDestroyed)
{
    std::atomic<int> ran{0};
    // Written on the loop's thread without a lock. The waiting perform below returns only after
    // the write, so reading it later is in order.
    std::thread::id worker;
    {
        platform::LoopThread thread("presence");
        EXPECT_FALSE(thread.loop().isCurrentThread());
        for (int i = 0; i < 100; ++i)
            thread.loop().post([&] { ++ran; });
        // Queued behind the hundred posts, this waiting call also serves as a barrier: once it
        // returns, all of them have run.
        const bool done = thread.loop().perform([&] { worker = std::this_thread::get_id(); }, true);
        EXPECT_TRUE(done);
        EXPECT_EQ(ran.load(), 100) << "calls posted earlier ran first";
        // Due in 60 seconds of real time, so a destructor that waited for timers would hold up the
        // test for a minute. The final count of 100 shows that the call was dropped and not run
        // early.
        thread.loop().callAfter(60'000'000, [&] { ++ran; });  // far away: must not hold up the stop
    }
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(ran.load(), 100);
}
