// The process's layout threads as the web views use them: work told to stop while it runs (a page
// left) and work started at the same time, from several threads, leave no work waiting and no
// more threads at once than the runner allows; and the process's end tells a picture's decoding
// under way to stop, as it tells a layout; and whoever reads a task's stop flag holds it, even once
// the task and its work are gone (shown without a sanitizer too, the flag's storage taken again
// once its owners let go). Run under AddressSanitizer and ThreadSanitizer too.
// RAVELMOOR_WEB_EXHAUSTIVE=1 runs the stress for many more rounds.
#include "../../support/HeldWork.h"
#include "../../support/PngPictures.h"
#include "../../support/WaitUntil.h"
#include "WebViewTestSupport.h"

#include "ui/Image.h"
#include "ui/web/PageLayoutRunner.h"
#include "ui/web/PageTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace webtest {
namespace {

using platform::ui::PageLayoutRunner;
using platform::ui::PageTask;

// The works running on the runner's threads now, and the most there were at once.
struct Concurrency {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    void enter()
    {
        const int n = ++now;
        for (int seen = most.load(); n > seen && !most.compare_exchange_weak(seen, n);) {
        }
    }
    void leave() { --now; }
};

// Counts work started and work run, and waits for them to be equal while the process's other
// threads keep working: it fails only after ten seconds in a row in which they did next to
// nothing (work left waiting for a thread that never comes), never because the machine is slow.
class Tally {
public:
    void noteStarted() { ++m_nStarted; }
    void noteRan()
    {
        std::lock_guard lock(m_mutex);
        ++m_nRan;
        m_changed.notify_all();
    }
    bool awaitAll()
    {
        for (int idle = 0; idle < 10;) {
            const int64_t before = otherThreadsMicros();
            {
                std::unique_lock lock(m_mutex);
                if (m_changed.wait_for(lock, std::chrono::seconds(1), [this] { return m_nRan == m_nStarted.load(); }))
                    return true;
            }
            idle = otherThreadsMicros() - before >= 1'000 ? 0 : idle + 1;
        }
        return false;
    }
    int startedCount() const { return m_nStarted.load(); }
    int outstanding()
    {
        std::lock_guard lock(m_mutex);
        return m_nStarted.load() - m_nRan;
    }

private:
    std::atomic<int> m_nStarted{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nRan = 0;  // guarded by m_mutex
};

// Tasks whose work runs until it is told to stop are dropped while they run, round after round,
// while other threads keep starting short work on the same runner and new tasks start beside the
// dropped ones. A dropped task's work holds the last share of the task's state: the runner went
// on reading the flag in that state after the work was destroyed (AddressSanitizer: a read of
// freed memory within the first rounds), and with the memory reused its count of threads told to
// stop could be anything, leaving work waiting or more threads than it allows.
TEST(PageLayoutRunnerTest, WorkDroppedWhileItRunsAndWorkStartedMeanwhileLeaveNothingWaitingAndNoThreadPastTheBound)
{
    FrameLoop frames;  // the tasks' results come back to this thread's loop
    const std::shared_ptr<PageLayoutRunner> runner = PageLayoutRunner::shared();
    const int rounds = exhaustive() ? 20'000 : 300;
    // Shared with the work, which may end after the test: a dropped task's work is not waited for.
    const auto concurrency = std::make_shared<Concurrency>();
    const auto plain = std::make_shared<Tally>();
    std::atomic<bool> bDone{false};
    // Two threads starting short work all along: each start looks at the flags of the work running.
    std::vector<std::thread> starters;
    for (int t = 0; t < 2; ++t)
        starters.emplace_back([&] {
            while (!bDone.load()) {
                if (plain->outstanding() > 256) {
                    std::this_thread::yield();
                    continue;
                }
                plain->noteStarted();
                runner->start([plain, concurrency] {
                    concurrency->enter();
                    concurrency->leave();
                    plain->noteRan();
                });
                std::this_thread::yield();
            }
        });
    int handedOver = 0;
    std::vector<std::unique_ptr<PageTask>> wanted;  // kept until they are handed back
    for (int round = 0; round < rounds; ++round) {
        const auto spinning = std::make_shared<std::atomic<int>>(0);
        std::vector<std::unique_ptr<PageTask>> dropped;
        for (int i = 0; i < 3; ++i)
            dropped.push_back(std::make_unique<PageTask>(runner, [concurrency, spinning] {
                concurrency->enter();
                ++*spinning;
                while (!PageTask::currentStop()->load())
                    std::this_thread::yield();
                concurrency->leave();
                return PageTask::HandOver();
            }));
        // Dropped once one runs, the others maybe still waiting for a thread.
        while (spinning->load() == 0)
            std::this_thread::yield();
        dropped.clear();
        // Started as the dropped ones end: these are kept and must come back.
        for (int i = 0; i < 2; ++i) {
            wanted.push_back(std::make_unique<PageTask>(runner, [concurrency, &handedOver] {
                concurrency->enter();
                concurrency->leave();
                return PageTask::HandOver([&handedOver] { ++handedOver; });
            }));
        }
        if (round % 50 == 49 || round == rounds - 1) {
            // Every task kept has its work run and handed back.
            ASSERT_TRUE(awaitLayouts()) << "work left waiting in round " << round;
            frames.frameAsItComes();
            ASSERT_EQ(handedOver, static_cast<int>(wanted.size())) << "round " << round;
            handedOver = 0;
            wanted.clear();
        } else {
            frames.frameAsItComes();
        }
    }
    bDone = true;
    for (std::thread& starter : starters)
        starter.join();
    EXPECT_TRUE(plain->awaitAll()) << "of " << plain->startedCount() << " short works started, some never ran";
    EXPECT_LE(concurrency->most.load(), PageLayoutRunner::kThreads + PageLayoutRunner::kSpareThreads)
        << "more works ran at once than the runner has threads";
}

// The runner reads the stop flags of the work running for as long as it runs, and so holds them: a
// flag whose owners let go of it while its work runs is still read as they left it. Here the
// storage of a flag let go is taken again at once, by another flag that reads clear (as freed
// memory is taken again, made sure of): a runner that only borrowed the flags would find the work
// told to stop not told, hold its thread for it, and the next work would wait for that work to
// end (held here until the next work has run, or ten seconds in a row of the process's other
// threads doing nothing).
TEST(PageLayoutRunnerTest, AStopFlagLetGoByItsOwnersIsReadAsTheyLeftItWhileItsWorkRuns)
{
    const std::shared_ptr<PageLayoutRunner> runner = PageLayoutRunner::shared();
    const auto held = std::make_shared<testing_support::HeldWork>();
    struct Release {
        std::shared_ptr<testing_support::HeldWork> held;
        ~Release() { held->release(); }
    } release{held};
    // Storage that outlives every thread of the runner; a flag in it reads clear once let go.
    static std::atomic<bool> s_storage[PageLayoutRunner::kThreads];
    std::vector<std::shared_ptr<std::atomic<bool>>> flags;
    for (std::atomic<bool>& storage : s_storage) {
        storage = false;
        flags.emplace_back(&storage, [](std::atomic<bool>* taken) { taken->store(false); });
        runner->startStoppable([held] { held->hold(); }, flags.back());
    }
    ASSERT_TRUE(testing_support::waitUntil([&] { return held->nRunning == PageLayoutRunner::kThreads; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    // Told to stop, as a page left tells its work, which goes on; then let go by its owners.
    for (const auto& flag : flags)
        flag->store(true);
    flags.clear();
    const auto next = std::make_shared<Tally>();
    next->noteStarted();
    runner->start([next] { next->noteRan(); });
    EXPECT_TRUE(next->awaitAll()) << "the next work waited for the work told to stop";
    EXPECT_EQ(held->nRunning, PageLayoutRunner::kThreads) << "the work told to stop still runs";
    held->release();
    EXPECT_TRUE(testing_support::waitUntil([&] { return held->nRunning == 0; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
}

// At the process's end, a picture's decoding under way watches only its task's flag: the end
// told the layouts' budgets to stop but not the tasks, so the decoding went on and the end waited
// its whole second for it, then said a layout did not stop and ended without the rest of its
// ending (the statics the process destroys). Now the end reaches it through its task's flag.
TEST(PageLayoutRunnerTest, TheProcesssEndStopsAPicturesDecodingUnderWay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto decodeUntilTheEnd = [] {
        FrameLoop frames;
        const std::string png = testing_support::redPng(2048, 2048);
        std::atomic<bool> bDecoding{false};
        auto task = std::make_unique<PageTask>(PageLayoutRunner::shared(), [&png, &bDecoding] {
            // One picture after another, as long as they are wanted: longer than the end waits.
            for (;;) {
                bDecoding = true;
                if (platform::ui::Image::fromBytes(png, 1 << 20, PageTask::currentStop()) == nullptr &&
                    PageTask::currentStop()->load())
                    break;
            }
            return PageTask::HandOver();
        });
        while (!bDecoding.load())
            std::this_thread::yield();
        std::exit(0);
    };
    EXPECT_EXIT(decodeUntilTheEnd(), testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("did not stop")));
}

} // namespace
} // namespace webtest
