// The non-blocking loader threads: requests run one at a time in queue order, callbacks follow
// each, queued requests can be cancelled, finished threads are released, and a request run alone
// waits behind nothing.
#include "../support/WaitUntil.h"
#include "AsyncThread.h"
#include "MemPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using ZVON::AsyncRequest;
using ZVON::AsyncThread;

std::mutex gOrderMutex;
std::vector<int> gOrder;

class Recorder : public AsyncRequest {
public:
    Recorder(int id, ZVON_RESULT result, ZVON_OS_SEMAPHORE* gate = nullptr)
        : m_nId(id), m_nAnswer(result), m_pGate(gate) {}
    ZVON_RESULT run() override
    {
        if (m_pGate) {
            ZVON_OS_Semaphore_Wait(m_pGate);
        }
        std::lock_guard<std::mutex> lock(gOrderMutex);
        gOrder.push_back(m_nId);
        return m_nAnswer;
    }

private:
    int m_nId;
    ZVON_RESULT m_nAnswer;
    ZVON_OS_SEMAPHORE* m_pGate;  // borrowed; held shut to keep the thread busy
};

void waitDone(const AsyncRequest& request)
{
    ASSERT_TRUE(testing_support::waitUntil([&] { return request.isDone(); },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
}

class AsyncThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        gOrder.clear();
        ASSERT_EQ(ZVON_OS_Semaphore_Create(&m_pGate), ZVON_OK);
        m_nBytesBefore = ZVON::memPool().getCurrentBytes();
    }
    void TearDown() override
    {
        EXPECT_EQ(AsyncThread::shutDown(), ZVON_OK);
        EXPECT_EQ(ZVON::memPool().getCurrentBytes(), m_nBytesBefore);
        ZVON_OS_Semaphore_Free(m_pGate);
    }
    // The shared loader, busy with blocker (made with m_pGate) until the gate is signalled.
    AsyncThread* busyLoader(Recorder& blocker)
    {
        AsyncThread* thread = nullptr;
        if (AsyncThread::getAsyncThread(&thread) != ZVON_OK) {
            ADD_FAILURE() << "no loader";
            return nullptr;
        }
        EXPECT_EQ(thread->queue(&blocker), ZVON_OK);
        EXPECT_TRUE(testing_support::waitUntil([&] { return thread->isBusy(); },
                                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
        return thread;
    }
    int64_t m_nBytesBefore = 0;
    ZVON_OS_SEMAPHORE* m_pGate = nullptr;  // owned; shut until signalled
};

std::atomic<int> gCallbacks{0};
ZVON_RESULT countCallback(void*)
{
    ++gCallbacks;
    return ZVON_OK;
}

TEST_F(AsyncThreadTest, RequestsRunInQueueOrderWithTheirResultsAndCallbacks)
{
    AsyncThread* thread = nullptr;
    ASSERT_EQ(AsyncThread::getAsyncThread(&thread), ZVON_OK);
    AsyncThread* same = nullptr;
    ASSERT_EQ(AsyncThread::getAsyncThread(&same), ZVON_OK);
    EXPECT_EQ(same, thread);  // one loader serves every open
    EXPECT_STREQ(thread->getName(), "ZVON thread for ZVON_NONBLOCKING");

    gCallbacks = 0;
    ASSERT_EQ(thread->addCallback(countCallback, nullptr), ZVON_OK);
    Recorder a(1, ZVON_OK);
    Recorder b(2, ZVON_ERR_FILE_NOT_FOUND);
    Recorder c(3, ZVON_ERR_FORMAT);
    ASSERT_EQ(thread->queue(&a), ZVON_OK);
    ASSERT_EQ(thread->queue(&b), ZVON_OK);
    ASSERT_EQ(thread->queue(&c), ZVON_OK);
    waitDone(c);
    waitDone(a);
    waitDone(b);
    EXPECT_EQ(gOrder, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.getResult(), ZVON_OK);
    EXPECT_EQ(b.getResult(), ZVON_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(c.getResult(), ZVON_ERR_FORMAT);
    testing_support::waitUntil([] { return gCallbacks.load() >= 3; },
                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    EXPECT_EQ(gCallbacks.load(), 3);
    EXPECT_EQ(thread->removeCallback(countCallback, nullptr), ZVON_OK);
    EXPECT_EQ(thread->removeCallback(countCallback, nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST_F(AsyncThreadTest, AQueuedRequestCanBeCancelledButNotOneThatStarted)
{
    Recorder blocker(1, ZVON_OK, m_pGate);
    Recorder waiting(2, ZVON_OK);
    AsyncThread* thread = busyLoader(blocker);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(thread->isBusy());
    ASSERT_EQ(thread->queue(&waiting), ZVON_OK);
    EXPECT_FALSE(thread->cancel(&blocker));  // already running
    EXPECT_TRUE(thread->cancel(&waiting));
    EXPECT_FALSE(thread->cancel(&waiting));
    ZVON_OS_Semaphore_Signal(m_pGate);
    waitDone(blocker);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(waiting.isDone());
    EXPECT_EQ(gOrder, (std::vector<int>{1}));
}

TEST_F(AsyncThreadTest, AThreadMarkedReleaseWhenDoneIsFreedByUpdateAndReplaced)
{
    AsyncThread* first = nullptr;
    ASSERT_EQ(AsyncThread::getAsyncThread(&first), ZVON_OK);
    Recorder r(1, ZVON_OK);
    ASSERT_EQ(first->queue(&r), ZVON_OK);
    first->setReleaseWhenDone();
    waitDone(r);
    AsyncThread* second = nullptr;
    ASSERT_EQ(AsyncThread::getAsyncThread(&second), ZVON_OK);
    EXPECT_NE(second, first);
    // update frees the first once it has noticed its empty queue.
    for (int i = 0; i < 100; ++i) {
        AsyncThread::update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Recorder s(2, ZVON_OK);
    ASSERT_EQ(second->queue(&s), ZVON_OK);
    waitDone(s);
    EXPECT_EQ(gOrder, (std::vector<int>{1, 2}));
}

// A request run alone runs on a thread of its own while the shared loader is held busy (and one
// queued behind it waits), can be withdrawn before it starts, and its thread is freed once the
// request is done: by update(), or by the next call that finds a loader.
TEST_F(AsyncThreadTest, ARequestRunAloneWaitsBehindNothingAndItsThreadIsFreed)
{
    Recorder blocker(1, ZVON_OK, m_pGate);
    Recorder queued(2, ZVON_OK);
    AsyncThread* shared = busyLoader(blocker);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->queue(&queued), ZVON_OK);

    const auto threads = [] {
        const std::filesystem::directory_iterator tasks("/proc/self/task");
        return int(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
    };
    const int threadsBefore = threads();
    Recorder alone(3, ZVON_ERR_NET_CONNECT);
    ASSERT_EQ(AsyncThread::runAlone(&alone), ZVON_OK);
    waitDone(alone);
    EXPECT_EQ(alone.getResult(), ZVON_ERR_NET_CONNECT);
    EXPECT_FALSE(queued.isDone());
    AsyncThread* same = nullptr;
    ASSERT_EQ(AsyncThread::getAsyncThread(&same), ZVON_OK);
    EXPECT_EQ(same, shared);  // the one run alone is never the shared loader

    Recorder withdrawn(4, ZVON_OK);
    Recorder gated(5, ZVON_OK, m_pGate);
    ASSERT_EQ(AsyncThread::runAlone(&gated), ZVON_OK);
    ASSERT_EQ(AsyncThread::runAlone(&withdrawn), ZVON_OK);
    // Withdrawn unless its thread took it first.
    const bool wasWithdrawn = AsyncThread::withdraw(&withdrawn);
    if (!wasWithdrawn) {
        waitDone(withdrawn);
    }
    ZVON_OS_Semaphore_Signal(m_pGate);
    ZVON_OS_Semaphore_Signal(m_pGate);
    waitDone(gated);
    waitDone(blocker);
    waitDone(queued);
    // Every thread run alone is taken back once its request is done.
    EXPECT_TRUE(testing_support::waitUntil([&] { return threads() <= threadsBefore; }, [] {
        AsyncThread::update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    })) << threads() << " threads, " << threadsBefore << " before the first ran alone";
    std::lock_guard<std::mutex> lock(gOrderMutex);
    EXPECT_EQ(std::count(gOrder.begin(), gOrder.end(), 4), wasWithdrawn ? 0 : 1);
}

} // namespace
