// Delegates: the call always runs on the main loop, with both arguments, and is dropped when
// the target cannot receive callbacks at the moment of the call.
#include "Common/VRDelegate.h"
#include "Common/VRDelegateChained.h"

#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Call {
    std::thread::id m_thread;
    std::string m_sArgument;  // description of the first argument, "" when null
    // Kept for comparing addresses only. No reference is held, so it must not be dereferenced
    // later.
    platform::Object* m_pUserParam;
};

// What a target saw; shared so that it outlives the target.
struct Journal {
    // Guards m_calls while calls are being recorded. The tests read the vector directly, which
    // works because by then their workers are joined and calls run on the test's own thread.
    std::mutex m_mutex;
    std::vector<Call> m_calls;
    size_t size()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }
};

// A callback target that writes down each call it gets. The delegate reaches its methods by
// selector through the class record, and asks canReceiveCallbacksNow before it delivers.
class Target : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    Target() = default;
    explicit Target(std::shared_ptr<Journal> journal) : m_pJournal(std::move(journal)) {}

    bool canReceiveCallbacksNow() const override { return m_bReady.load(); }
    void setReady(bool ready) { m_bReady = ready; }

    // The argument is stored as its description because the object may be gone by the time a test
    // looks at the journal. The thread id is taken here, inside the call, since where the call
    // runs is what several tests check.
    void onDone(platform::Object* argument, platform::Object* userParam)
    {
        std::lock_guard<std::mutex> lock(m_pJournal->m_mutex);
        m_pJournal->m_calls.push_back({std::this_thread::get_id(), argument ? argument->description() : "", userParam});
    }

    // Continues with the chained delegate it was handed.
    void onInnerDone(platform::Object* argument, VRDelegateChained* next)
    {
        // The outer call is recorded first, with the chained box as its user parameter, and only
        // then passed on. A null next simply ends the chain.
        onDone(argument, next);
        if (next)
            next->invokeWith(argument);
    }

private:
    std::shared_ptr<Journal> m_pJournal;
    // Atomic, so the flag can be set and asked from different threads without the journal's lock.
    std::atomic<bool> m_bReady{true};
};

// Binds selector names to the methods. The strings must match the selectors the tests build,
// kOnDone among them, character for character, or the call finds no method.
const platform::ClassInfo& Target::staticClass()
{
    return platform::defineClassOnce<Target, platform::Object>("DelegateTestTarget", [](platform::ClassInfo& cls) {
        cls.action<&Target::onDone>("onDone:withParam:")
            .action<&Target::onInnerDone>("onInnerDone:next:");
    });
}

const platform::Selector kOnDone = platform::Selector::named("onDone:withParam:");

// Puts a private run loop on a fake clock in place of the main loop, so queued and delayed calls
// run only when a test pumps. Without that, timing would depend on the machine.
class VRDelegateTest : public ::testing::Test {
protected:
    void SetUp() override { m_pPrevious = platform::RunLoop::installMain(&m_loop); }
    void TearDown() override
    {
        // Runs what is still due while this loop is the main one, then puts the previous loop back
        // before the members are destroyed, so no pointer to a dead loop stays installed.
        m_loop.pump();
        platform::RunLoop::installMain(m_pPrevious);
    }

    platform::Ref<Target> makeTarget() { return platform::makeRef<Target>(m_pJournal); }
    // The calls the targets have had once the due ones ran: now, or after nMillis more.
    size_t callsNow()
    {
        // The count covers the whole test so far, not just this pump, so later expectations
        // include earlier calls.
        m_loop.pump();
        return m_pJournal->size();
    }
    size_t callsAfter(int64_t nMillis)
    {
        m_clock.advanceMillis(nMillis);
        return callsNow();
    }

    // Must stay declared ahead of m_loop: members are built in the order of declaration, and the
    // loop is constructed from the clock.
    platform::FakeClock m_clock;
    platform::RunLoop m_loop{m_clock}; // the main loop of these tests, on this thread
    platform::RunLoop* m_pPrevious = nullptr;
    std::shared_ptr<Journal> m_pJournal = std::make_shared<Journal>();
};

// Having no target is not an error. The call is neither made nor queued, so the loop has nothing
// pending and the pump runs zero calls.
TEST_F(VRDelegateTest, EmptyDelegateDoesNothing)
{
    VRDelegate empty;
    EXPECT_FALSE(empty.isValid());
    empty.invoke(nullptr);
    EXPECT_EQ(m_loop.pendingCalls(), 0u);
    EXPECT_EQ(m_loop.pump(), 0);
}

// There is no pump before the journal is checked, so the call must have been made directly inside
// invoke and not queued.
TEST_F(VRDelegateTest, OnTheMainThreadTheCallRunsBeforeInvokeReturns)
{
    auto target = makeTarget();
    auto user = platform::String::make("user");
    VRDelegate delegate(target.get(), kOnDone, user.get());
    auto argument = platform::String::make("result");
    delegate.invoke(argument.get());
    ASSERT_EQ(m_pJournal->size(), 1u);
    EXPECT_EQ(m_pJournal->m_calls[0].m_sArgument, "result");
    EXPECT_EQ(m_pJournal->m_calls[0].m_pUserParam, user.get());
    EXPECT_EQ(m_pJournal->m_calls[0].m_thread, std::this_thread::get_id());
}

// The worker's reference to the argument ends with its lambda, well before the pump, so the queued
// call has to keep the argument alive itself.
TEST_F(VRDelegateTest, FromAnotherThreadTheCallRunsLaterOnTheMainLoop)
{
    auto target = makeTarget();
    auto user = platform::String::make("user");
    VRDelegate delegate(target.get(), kOnDone, user.get());
    std::thread worker([&] {
        auto argument = platform::String::make("from worker");
        delegate.invoke(argument.get());
    });
    // After the join the worker has finished invoke, so an empty journal proves that the call was
    // queued and not made on the worker.
    worker.join();
    EXPECT_EQ(m_pJournal->size(), 0u);
    m_loop.pump();
    ASSERT_EQ(m_pJournal->size(), 1u);
    EXPECT_EQ(m_pJournal->m_calls[0].m_thread, std::this_thread::get_id());
    EXPECT_EQ(m_pJournal->m_calls[0].m_sArgument, "from worker");
    EXPECT_EQ(m_pJournal->m_calls[0].m_pUserParam, user.get());
}

// Four workers with their own copies of the delegate queue 25 calls each while the others do the
// same. All 100 must arrive, so neither the queue nor the reference counts may lose an update.
TEST_F(VRDelegateTest, ManyThreadsAllLandOnTheMainLoop)
{
    auto target = makeTarget();
    VRDelegate delegate(target.get(), kOnDone);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([delegate] {
            for (int i = 0; i < 25; ++i)
                delegate.invoke(nullptr);
        });
    for (auto& w : workers)
        w.join();
    m_loop.pump();
    ASSERT_EQ(m_pJournal->size(), 100u);
    for (const auto& call : m_pJournal->m_calls)
        EXPECT_EQ(call.m_thread, std::this_thread::get_id());
}

// The target is asked when the call is about to run, not when invoke queues it. A dropped call is
// gone for good: of the three calls made here only the last counts, and the final total is 1.
TEST_F(VRDelegateTest, TargetThatCannotReceiveIsSkippedAtTheMomentOfTheCall)
{
    auto target = makeTarget();
    VRDelegate delegate(target.get(), kOnDone);

    target->setReady(false);
    delegate.invoke(nullptr);
    EXPECT_EQ(m_pJournal->size(), 0u);

    // Queued while ready, closed before the main loop got to it: dropped.
    target->setReady(true);
    // A short-lived thread, joined at once, is the way to get a call into the queue from a test
    // that itself runs on the main thread.
    std::thread([&] { delegate.invoke(nullptr); }).join();
    target->setReady(false);
    EXPECT_EQ(callsNow(), 0u);

    // Queued while not ready, ready again when it runs: called.
    std::thread([&] { delegate.invoke(nullptr); }).join();
    target->setReady(true);
    EXPECT_EQ(callsNow(), 1u);
}

// Half a second is 500 ms, so the call must not have run at 499 and must run one later. A delayed
// call goes through the queue even when invoked on the main thread.
TEST_F(VRDelegateTest, DelayDefersByThatManySeconds)
{
    auto target = makeTarget();
    VRDelegate delegate(target.get(), kOnDone);
    delegate.invoke(nullptr, 0.5);
    EXPECT_EQ(callsNow(), 0u);
    EXPECT_EQ(callsAfter(499), 0u);
    EXPECT_EQ(callsAfter(1), 1u);
}

// 1e30 seconds is 1e36 microseconds, while a signed 64-bit count ends near 9.2e18. The conversion
// must not wrap into a time already past; the call stays undelivered even an hour on.
TEST_F(VRDelegateTest, DelayTooLongToCountInMicrosecondsIsNeverDue)
{
    auto target = makeTarget();
    VRDelegate delegate(target.get(), kOnDone);
    delegate.invoke(nullptr, 1e30);
    m_loop.pump();
    EXPECT_EQ(callsAfter(3'600'000), 0u);
}

// A queued call owns what it needs. Both references are gone at the end of the block, yet the
// worker's call arrives at the first pump and the delayed one a second later, for a total of 2.
TEST_F(VRDelegateTest, DestroyingTheDelegateAndTargetRefDoesNotCancelTheCall)
{
    {
        auto target = makeTarget();
        VRDelegate delegate(target.get(), kOnDone);
        std::thread([&] { delegate.invoke(nullptr); }).join();
        delegate.invoke(nullptr, 1.0);
    }
    EXPECT_EQ(callsNow(), 1u);
    EXPECT_EQ(callsAfter(1000), 2u);
}

// Passing a delegate as the user parameter wraps it in a box object, which the outer target
// receives as its second argument. Outer and inner write to separate journals, so a call reaching
// the wrong one would show.
TEST_F(VRDelegateTest, ChainedDelegateReachesTheInnerTarget)
{
    auto outer = makeTarget();
    auto innerJournal = std::make_shared<Journal>();
    auto inner = platform::makeRef<Target>(innerJournal);
    const VRDelegate next(inner.get(), kOnDone);
    VRDelegate delegate(outer.get(), platform::Selector::named("onInnerDone:next:"), next);

    auto* chained = dynamic_cast<VRDelegateChained*>(delegate.getUserParam());
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(chained->getChainedDelegate().getTarget(), inner.get());

    auto argument = platform::String::make("page 1");
    delegate.invoke(argument.get());
    // No pump is needed: the outer call and the one it passes on both run within invoke on this
    // thread.
    ASSERT_EQ(innerJournal->size(), 1u);
    EXPECT_EQ(innerJournal->m_calls[0].m_sArgument, "page 1");
    EXPECT_EQ(innerJournal->m_calls[0].m_pUserParam, nullptr);

    // The chained box also answers by name.
    platform::Ref<platform::Object> box(chained);
    box->perform("invokeWith:", argument.get());
    EXPECT_EQ(innerJournal->size(), 2u);
}

TEST_F(VRDelegateTest, CopiesHoldTheirOwnRetains)
{
    // Counts are compared with a base taken after the target was made, so the reference held by
    // target itself does not matter. Delegates a, b and c add one each; assigning an empty
    // delegate to c gives its one back.
    auto target = makeTarget();
    const int32_t base = target->retainCount();
    {
        VRDelegate a(target.get(), kOnDone);
        VRDelegate b = a;
        VRDelegate c;
        c = b;
        EXPECT_EQ(target->retainCount(), base + 3);
        c = VRDelegate();
        EXPECT_EQ(target->retainCount(), base + 2);
    }
    EXPECT_EQ(target->retainCount(), base);
}

} // namespace
