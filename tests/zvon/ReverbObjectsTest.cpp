// Reverb objects: the property record's limits and defaults, units made per instance and fed
// only what changed, channel records, distance gain and weight, and the blend of several
// reverbs into one.
#include "EffectTestSupport.h"

#include "DSPFilter.h"
#include "DSPGraph.h"
#include "FailingAllocator.h"
#include "MemoryTracker.h"
#include "Output.h"
#include "effects/DSPEcho.h"
#include "reverb/ReverbI.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using zvontest::EffectSystem;
using ZVON::ReverbI;

// Drives the reverb objects through both the public system handle and the internal ReverbI, and
// checks what they store, which units they create and what they pass on. Most tests build their
// own EffectSystem, write a property record whose instance field picks one of four slots, then
// read it back or look at the unit behind that slot. An environment of 0 or more is what brings a
// unit into being; the default of -1 leaves the slot without one. Parameter changes travel to a
// unit as requests queued in the graph, so tests that count them flush the queue first. The blend
// tests need no system, as they call static functions on an accumulator.
TEST(ReverbProperties, EachFieldIsLimitedToItsRange)
{
    EffectSystem system;
    ReverbI& reverb = system->getGlobalReverb();
    // One row pushes a single field out of range and states what must be read back. The lambdas
    // capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* field;
        void (*set)(ZVON_REVERB_PROPERTIES&);
        bool (*check)(const ZVON_REVERB_PROPERTIES&);
    };
    const Case cases[] = {
        {"room -20000", [](ZVON_REVERB_PROPERTIES& p) { p.room = -20000; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.room == -10000; }},
        {"decay 50", [](ZVON_REVERB_PROPERTIES& p) { p.decayTime = 50.0f; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.decayTime == 20.0f; }},
        {"environment 40", [](ZVON_REVERB_PROPERTIES& p) { p.environment = 40; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.environment == 25; }},
        {"environment -7", [](ZVON_REVERB_PROPERTIES& p) { p.environment = -7; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.environment == -1; }},
        {"reflections delay 1", [](ZVON_REVERB_PROPERTIES& p) { p.reflectionsDelay = 1.0f; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.reflectionsDelay == 0.3f; }},
        {"reverb 5000", [](ZVON_REVERB_PROPERTIES& p) { p.reverb = 5000; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.reverb == 2000; }},
        {"HF reference 10", [](ZVON_REVERB_PROPERTIES& p) { p.hfReference = 10.0f; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.hfReference == 1000.0f; }},
        {"echo time 0", [](ZVON_REVERB_PROPERTIES& p) { p.echoTime = 0.0f; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.echoTime == 0.075f; }},
        {"density 200", [](ZVON_REVERB_PROPERTIES& p) { p.density = 200.0f; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.density == 100.0f; }},
        {"pans kept", [](ZVON_REVERB_PROPERTIES& p) { p.reverbPan[2] = 123.0f; },
         [](const ZVON_REVERB_PROPERTIES& p) { return p.reverbPan[2] == 123.0f; }},
    };
    for (const Case& c : cases) {
        // Each row starts from the defaults again, so a value left by an earlier row can't affect
        // the check.
        ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties(1);
        c.set(p);
        // An out-of-range value is no error: a decay of 50 is accepted with ZVON_OK and stored as
        // 20.
        ASSERT_EQ(reverb.setProperties(&p), ZVON_OK) << c.field;
        ZVON_REVERB_PROPERTIES stored = {};
        // The instance field is an input here, telling getProperties which slot to read.
        stored.instance = 1;
        ASSERT_EQ(reverb.getProperties(&stored), ZVON_OK);
        EXPECT_TRUE(c.check(stored)) << c.field;
    }
}

TEST(ReverbProperties, NaNInAnyFloatFieldIsRefusedAndChangesNothing)
{
    EffectSystem system;
    ReverbI& reverb = system->getGlobalReverb();
    const ZVON_REVERB_PROPERTIES good = ReverbI::defaultProperties(1);
    ASSERT_EQ(reverb.setProperties(&good), ZVON_OK);
    const float nan = std::nanf("");
    // The setters cover plain fields and one element of an array, as a check that looked at the
    // scalars alone would let a NaN in a pan through.
    void (*const spoil[])(ZVON_REVERB_PROPERTIES&, float) = {
        [](ZVON_REVERB_PROPERTIES& p, float v) { p.decayTime = v; },
        [](ZVON_REVERB_PROPERTIES& p, float v) { p.hfReference = v; },
        [](ZVON_REVERB_PROPERTIES& p, float v) { p.reverbPan[1] = v; },
        [](ZVON_REVERB_PROPERTIES& p, float v) { p.density = v; },
    };
    for (auto set : spoil) {
        // A fresh copy of the good record keeps the NaN of one round out of the next.
        ZVON_REVERB_PROPERTIES p = good;
        set(p, nan);
        // The same record goes in by three routes, and each must refuse it by itself.
        EXPECT_EQ(reverb.setProperties(&p), ZVON_ERR_INVALID_PARAM);
        EXPECT_EQ(system->setReverbProperties(&p, true), ZVON_ERR_INVALID_PARAM);
        EXPECT_EQ(system->setReverbAmbientProperties(&p), ZVON_ERR_INVALID_PARAM);
        ZVON_REVERB_PROPERTIES stored = {};
        stored.instance = good.instance;
        ASSERT_EQ(reverb.getProperties(&stored), ZVON_OK);
        // Comparing the bytes covers every field at once, and shows too that the good record was
        // stored without being limited.
        EXPECT_EQ(std::memcmp(&stored, &good, sizeof good), 0);
    }
    // A 3D reverb is placed only at a finite position.
    ZVON::Reverb* placed = nullptr;
    ASSERT_EQ(system.handle()->createReverb(&placed), ZVON_OK);
    // A valid position goes in first, so that the refused one has something to leave in place: x
    // must still read 1 afterwards.
    const ZVON_VECTOR at = {1.0f, 2.0f, 3.0f};
    ASSERT_EQ(placed->set3DAttributes(&at, 1.0f, 10.0f), ZVON_OK);
    const ZVON_VECTOR bad = {nan, 0.0f, 0.0f};
    EXPECT_EQ(placed->set3DAttributes(&bad, 1.0f, 10.0f), ZVON_ERR_INVALID_PARAM);
    ZVON_VECTOR where = {};
    float lo = 0.0f, hi = 0.0f;
    ASSERT_EQ(placed->get3DAttributes(&where, &lo, &hi), ZVON_OK);
    EXPECT_EQ(where.x, 1.0f);
    // The reverb is released while the system that made it still exists.
    placed->release();
}

TEST(ReverbProperties, InstanceFourIsRefusedAndChangesNothing)
{
    EffectSystem system;
    // A snapshot of all four slots, taken before the bad calls, to compare with afterwards.
    ZVON_REVERB_PROPERTIES before[4] = {};
    for (int i = 0; i < 4; ++i) {
        before[i].instance = i;
        ASSERT_EQ(system->getReverbProperties(&before[i]), ZVON_OK);
    }
    ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties(0);
    // Slots run from 0 to 3, so 4 is the first index past the end. The environment and room set
    // next differ from the defaults, so a record landing in the wrong slot would show.
    p.instance = 4;
    p.environment = 3;
    p.room = -500;
    EXPECT_EQ(system.handle()->setReverbProperties(&p), ZVON_ERR_REVERB_INSTANCE);
    EXPECT_EQ(system.handle()->getReverbProperties(&p), ZVON_ERR_REVERB_INSTANCE);
    EXPECT_EQ(system.handle()->setReverbProperties(nullptr), ZVON_ERR_INVALID_PARAM);
    for (int i = 0; i < 4; ++i) {
        ZVON_REVERB_PROPERTIES now = {};
        now.instance = i;
        ASSERT_EQ(system->getReverbProperties(&now), ZVON_OK);
        EXPECT_EQ(std::memcmp(&now, &before[i], sizeof(now)), 0) << i;
        // The refused record carried an environment, which in a valid slot would have made a unit.
        EXPECT_EQ(system->getGlobalReverb().getDSP(i), nullptr) << i;
    }
    EXPECT_EQ(ReverbI::defaultProperties().environment, -1);
    EXPECT_EQ(before[0].flags, 0x33Fu);
    EXPECT_EQ(before[0].reflections, -2602);
}

TEST(ReverbProperties, AnEnvironmentMakesTheUnitAndTheSameRecordTwiceSetsNothing)
{
    EffectSystem system;
    ZVON::DSPGraph& graph = system->getGraph();
    ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties(2);
    // Moving the environment from -1 to 0 is what makes the unit for instance 2.
    p.environment = 0;
    p.room = -700;
    p.decayTime = 2.5f;
    ASSERT_EQ(system.handle()->setReverbProperties(&p), ZVON_OK);
    ZVON::DSPI* unit = system->getGlobalReverb().getDSP(2);
    ASSERT_NE(unit, nullptr);
    int type = 0, channels = 0;
    unit->getType(&type);
    // Null is passed for each output that isn't wanted; only the channel count is asked for.
    unit->getInfo(nullptr, nullptr, &channels, nullptr, nullptr);
    EXPECT_EQ(type, 18);
    EXPECT_EQ(channels, system->getOutputChannels());
    // Making the unit queued its parameters as requests. They are carried out here, so the values
    // can be read and the counts below start from zero.
    graph.flushRequests(true);
    // The unit took every stored property, also those equal to the defaults it was made with
    // differently (its own decay HF ratio is 0.5, the record's 1.0).
    const struct {
        // The position in the unit's own parameter list. Index 1 carries the room of -700 and
        // index 4 the decay of 2.5 set above.
        int index;
        float value;
    } expected[] = {{0, -10000.0f}, {1, -700.0f}, {4, 2.5f}, {5, 1.0f}, {6, -2602.0f}, {7, 0.007f},
                    {8, 200.0f},    {9, 0.011f},  {10, 0.0f}, {11, 0.0f}, {12, 5000.0f}};
    for (const auto& e : expected) {
        float value = 0.0f;
        ASSERT_EQ(unit->getParameter(e.index, &value, nullptr, 0), ZVON_OK);
        EXPECT_FLOAT_EQ(value, e.value) << e.index;
    }
    // Fatal on failure, because the count of 1 below means something only if the queue is empty
    // now.
    ASSERT_EQ(graph.getPendingRequests(), 0);
    p.room = -800;
    ASSERT_EQ(system.handle()->setReverbProperties(&p), ZVON_OK);
    EXPECT_EQ(graph.getPendingRequests(), 1);  // only the room
    // Emptied again before the repeat: otherwise the room request would still be waiting and the
    // count of 0 could not be told from a repeated send.
    graph.flushRequests(true);
    ASSERT_EQ(system.handle()->setReverbProperties(&p), ZVON_OK);
    EXPECT_EQ(graph.getPendingRequests(), 0);
}

// An output that applies reverb itself: it records what its reverb callback is given.
struct ReverbHearingOutput {
    // The callback is a plain function pointer, so what it hears is kept in statics. These outlive
    // a test, and whoever uses them has to reset them first.
    static inline int sCalls = 0;
    static inline ZVON::Output* sInstance = nullptr;
    static inline ZVON_REVERB_PROPERTIES sLast = {};
    static inline ZVON_RESULT sAnswer = ZVON_OK;
    static ZVON_RESULT reverb(ZVON_OUTPUT_STATE* state, const ZVON_REVERB_PROPERTIES* props)
    {
        ++sCalls;
        sInstance = state->instance;
        // The record is copied, so the test can look at it after the callback has returned.
        sLast = *props;
        // The test picks the answer beforehand, which lets it see how an output's error travels
        // back to the caller.
        return sAnswer;
    }
};

TEST(ReverbProperties, AnOutputWithAReverbCallbackHearsTheGlobalEnvironmentAsStored)
{
    EffectSystem system;
    ZVON::Output* output = system->getOutput();
    ASSERT_NE(output, nullptr);
    // Works on a copy of the description and puts it back with one callback changed, so the
    // output's other callbacks stay as they were.
    ZVON::ZVON_OUTPUT_DESCRIPTION_EX description = output->getDescription();
    description.reverb = &ReverbHearingOutput::reverb;
    output->setDescription(description);
    ReverbHearingOutput::sCalls = 0;
    ReverbHearingOutput::sAnswer = ZVON_OK;

    // No environment, so no unit: the output still hears the record, limited as stored.
    ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties(2);
    p.room = -20000;
    p.decayTime = 50.0f;
    ASSERT_EQ(system.handle()->setReverbProperties(&p), ZVON_OK);
    // The default environment of -1 is still in the record, so no unit may appear even though the
    // output was called.
    EXPECT_EQ(system->getGlobalReverb().getDSP(2), nullptr);
    ASSERT_EQ(ReverbHearingOutput::sCalls, 1);
    EXPECT_EQ(ReverbHearingOutput::sInstance, output);
    EXPECT_EQ(ReverbHearingOutput::sLast.instance, 2);
    EXPECT_EQ(ReverbHearingOutput::sLast.room, -10000);
    // The output hears the limited value, 20 for the 50 passed in, rather than the caller's raw
    // record.
    EXPECT_EQ(ReverbHearingOutput::sLast.decayTime, 20.0f);

    // With a unit too; and the output's answer is the call's.
    ReverbHearingOutput::sAnswer = ZVON_ERR_UNSUPPORTED;
    p.instance = 0;
    // The same record now goes to instance 0 with an environment, so this call both makes a unit
    // and informs the output.
    p.environment = 0;
    p.room = -600;
    // The output's error becomes the result of the call but undoes nothing: the unit exists and
    // the room of -600 is stored.
    EXPECT_EQ(system.handle()->setReverbProperties(&p), ZVON_ERR_UNSUPPORTED);
    EXPECT_NE(system->getGlobalReverb().getDSP(0), nullptr);
    EXPECT_EQ(ReverbHearingOutput::sCalls, 2);
    EXPECT_EQ(ReverbHearingOutput::sLast.room, -600);
    // Zeroing the record also sets its instance to 0, the slot just written.
    ZVON_REVERB_PROPERTIES stored = {};
    ASSERT_EQ(system->getReverbProperties(&stored), ZVON_OK);
    EXPECT_EQ(stored.room, -600);

    // The 3D reverbs are the engine's own business.
    ReverbHearingOutput::sAnswer = ZVON_OK;
    ASSERT_EQ(system->set3DReverbProperties(&p, false), ZVON_OK);
    ZVON::Reverb* reverb = nullptr;
    ASSERT_EQ(system.handle()->createReverb(&reverb), ZVON_OK);
    ASSERT_EQ(reverb->setProperties(&p), ZVON_OK);
    // Still 2: neither the system's 3D properties nor those of a created reverb reach the
    // callback.
    EXPECT_EQ(ReverbHearingOutput::sCalls, 2);
    EXPECT_EQ(reverb->release(), ZVON_OK);
}

TEST(ReverbMemory, UnitsAndChannelRecordsAreCountedOncePerPass)
{
    using ZVON::MemoryTracker;
    EffectSystem system;
    ReverbI& reverb = system->getGlobalReverb();
    // Counts in a new pass. The call with a null tracker starts the pass by clearing the marks of
    // what was already visited; without it, objects counted earlier would be skipped and the total
    // would come out too small.
    auto count = [&]() {
        MemoryTracker t;
        EXPECT_EQ(reverb.getMemoryUsed(nullptr), ZVON_OK);
        EXPECT_EQ(reverb.getMemoryUsed(&t), ZVON_OK);
        // A second visit in the same pass adds nothing.
        EXPECT_EQ(reverb.getMemoryUsed(&t), ZVON_OK);
        return t;
    };
    // Fresh, only instance 0 has its records (one per channel of the system) and no unit.
    const MemoryTracker fresh = count();
    const unsigned int records = fresh.get(MemoryTracker::kReverb);
    // A lower bound only, since the records may carry more than the plain channel properties.
    EXPECT_GE(records, 16u * sizeof(ZVON_REVERB_CHANNELPROPERTIES));
    EXPECT_EQ(fresh.get(MemoryTracker::kDSP), 0u);
    // Asking for the reverb bit alone must give the same number as reading that category directly.
    EXPECT_EQ(fresh.getMemUsedFromBits(1u << MemoryTracker::kReverb, 0), records);

    // An environment on instance 2 brings its records and its unit.
    ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties(2);
    p.environment = 0;
    ASSERT_EQ(system.handle()->setReverbProperties(&p), ZVON_OK);
    ZVON::DSPI* unit = reverb.getDSP(2);
    ASSERT_NE(unit, nullptr);
    const MemoryTracker withUnit = count();
    // Instance 2 gets as many records as instance 0, one per channel, so the reverb total doubles
    // exactly.
    EXPECT_EQ(withUnit.get(MemoryTracker::kReverb), 2 * records);
    ASSERT_GT(unit->getDescription().size, 0);
    unsigned int unitBytes = unsigned(unit->getDescription().size);
    // A private buffer exists only in some units, so its size is added only then: the graph's
    // float count in bytes plus 16 extra.
    if (unit->hasPrivateBuffer()) {
        unitBytes += unsigned(system->getGraph().getBufferFloats() * sizeof(float) + 16);
    }
    EXPECT_EQ(withUnit.get(MemoryTracker::kDSP), unitBytes);
    // The unit was counted through the reverb: counting it again in that pass adds nothing,
    // while a new pass counts it again.
    MemoryTracker t;
    // count() has already marked the unit as visited, so a new pass has to start before it can be
    // counted through the reverb again.
    ASSERT_EQ(reverb.getMemoryUsed(nullptr), ZVON_OK);
    ASSERT_EQ(reverb.getMemoryUsed(&t), ZVON_OK);
    ASSERT_EQ(unit->getMemoryUsed(&t), ZVON_OK);
    EXPECT_EQ(t.get(MemoryTracker::kDSP), unitBytes);

    // A unit's own memory callback is heard: the echo adds its delay line.
    ZVON::DSPI* echo = system.create(6);
    ASSERT_NE(echo, nullptr);
    MemoryTracker e;
    // The echo has just been made and never visited, so it needs no null call first.
    ASSERT_EQ(echo->getMemoryUsed(&e), ZVON_OK);
    auto* echoUnit = static_cast<ZVON::DSPEcho*>(echo);
    // Samples in the delay line take two bytes each, so its size is length times channels times 2.
    const unsigned int line = echoUnit->getLineLength() * unsigned(echoUnit->getLineChannels()) * sizeof(int16_t);
    ASSERT_GT(line, 0u);
    EXPECT_EQ(e.get(MemoryTracker::kDSP), unsigned(echo->getDescription().size) + line + 16u);
    // A unit keeping a history counts it: 256 frames of the widest channel count.
    auto* filter = static_cast<ZVON::DSPFilter*>(echo);
    // startBuffering belongs to DSPFilter, hence the cast above. From here on the unit keeps a
    // history that its memory count must include.
    ASSERT_EQ(filter->startBuffering(256), ZVON_OK);
    MemoryTracker h;
    // The echo was marked when it was counted above. Without a new pass the second tracker would
    // stay at zero.
    ASSERT_EQ(echo->getMemoryUsed(nullptr), ZVON_OK);
    ASSERT_EQ(echo->getMemoryUsed(&h), ZVON_OK);
    const ZVON::DSPGraph& graph = system->getGraph();
    // The history is sized for the wider of the graph's output and input. With two channels as the
    // widest it takes 256 * 2 * 4 = 2048 bytes.
    const unsigned int widest = unsigned(std::max(graph.getOutputChannels(), graph.getMaxInputChannels()));
    EXPECT_EQ(h.get(MemoryTracker::kDSP), e.get(MemoryTracker::kDSP) + 256u * widest * sizeof(float));
    EXPECT_EQ(echo->release(true), ZVON_OK);

    // Released, the instance counts nothing.
    ASSERT_EQ(reverb.releaseDSP(2), ZVON_OK);
    EXPECT_EQ(count().get(MemoryTracker::kDSP), 0u);
}

TEST(ReverbAllocation, AUnitThatCannotBeMadeReportsMemoryAndLeavesNothingHalfMade)
{
    // Each call is made with every allocation failing from the n-th on, n = 0, 1, ... until it
    // succeeds: each attempt either succeeds or answers ZVON_ERR_MEMORY with no unit, the
    // stored record untouched and every block given back; the same call then succeeds.
    using zvontest::FailingAllocator;
    // The result and the unit are reported separately, so a call that fails yet leaves a unit
    // behind is caught.
    struct Attempt {
        ZVON_RESULT result;
        bool made;  // a unit stands where the call makes one
    };
    struct Case {
        const char* name;
        // Takes the system as an argument rather than capturing it, because every attempt builds a
        // new system and the call may run twice on one.
        Attempt (*call)(EffectSystem&);
        // Rows that leave this out get false and run without a voice.
        bool withVoice = false;  // an oscillator plays on channel 0 throughout
    };
    const Case cases[] = {
        {"a global instance's first environment",
         [](EffectSystem& system) {
             ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties(1);
             p.environment = 0;
             p.room = -300;
             const ZVON_RESULT r = system.handle()->setReverbProperties(&p);
             return Attempt{r, system->getGlobalReverb().getDSP(1) != nullptr};
         }},
        {"an environment while a voice plays",
         [](EffectSystem& system) {
             ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties(3);
             p.environment = 0;
             const ZVON_RESULT r = system.handle()->setReverbProperties(&p);
             ReverbI& global = system->getGlobalReverb();
             bool made = global.getDSP(3) != nullptr;
             if (made) {
                 // The playing voice sends into the new unit.
                 ZVON::DSPConnectionI* send = nullptr;
                 // Asks for channel 0's connection to instance 3. The oscillator must therefore
                 // play on channel 0, which the loop below asserts.
                 EXPECT_EQ(global.getChanProperties(3, 0, nullptr, &send), ZVON_OK);
                 made = send != nullptr;
             }
             return Attempt{r, made};
         },
         true},
        {"a 3D reverb with a unit of its own",
         [](EffectSystem& system) {
             ZVON::Reverb* handle = nullptr;
             ZVON_RESULT r = system.handle()->createReverb(&handle, ZVON_REVERB_MODE_PHYSICAL);
             int physical = -1;
             // Counted before the result is looked at, so a failed creation can be shown to leave
             // no reverb in the system's count.
             system->count3DPhysicalReverbs(&physical);
             if (r != ZVON_OK) {
                 EXPECT_EQ(handle, nullptr);
                 EXPECT_EQ(physical, 0);
                 return Attempt{r, false};
             }
             ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties(0);
             p.environment = 0;
             // This call can fail even though the reverb was created. The release below runs in
             // both cases, so a failed attempt holds nothing and the retry starts afresh.
             r = handle->setProperties(&p);
             const bool made = static_cast<ReverbI*>(handle)->getDSP(0) != nullptr;
             EXPECT_EQ(handle->release(), ZVON_OK);
             return Attempt{r, made};
         }},
    };
    {
        // What the library makes once per process is made before counting starts.
        EffectSystem warmUp;
    }
    for (const Case& c : cases) {
        bool succeeded = false;
        // The failing point moves one allocation later per round until the call gets through. The
        // limit of 200 ends the loop if it never does.
        for (int failAt = 0; failAt < 200 && !succeeded; ++failAt) {
            // Installed before the system exists and removed after it is gone, so no block is
            // allocated under one allocator and freed under the other.
            ASSERT_EQ(FailingAllocator::install(), ZVON_OK);
            {
                // The inner scope destroys the system before the outstanding blocks are counted at
                // the end of the round.
                EffectSystem system;
                if (c.withVoice) {
                    ZVON::DSPI* oscillator = system.create(2);
                    ZVON::Channel* channel = nullptr;
                    ASSERT_EQ(system.handle()->playDSP(ZVON_CHANNEL_FREE, oscillator, false, &channel), ZVON_OK);
                    int index = -1;
                    ASSERT_EQ(channel->getIndex(&index), ZVON_OK);
                    ASSERT_EQ(index, 0);
                }
                // Reads the records of all instances, as a failed call must not alter any slot,
                // not just its own.
                auto stored = [&]() {
                    std::vector<ZVON_REVERB_PROPERTIES> all(ReverbI::kInstances);
                    for (int i = 0; i < ReverbI::kInstances; ++i) {
                        all[size_t(i)].instance = i;
                        EXPECT_EQ(system->getReverbProperties(&all[size_t(i)]), ZVON_OK);
                    }
                    return all;
                };
                const std::vector<ZVON_REVERB_PROPERTIES> before = stored();
                // Taken after the system and voice are set up, so it holds their blocks and a
                // difference later can only come from the call itself.
                const int outstanding = FailingAllocator::sOutstanding;
                // The threshold is an absolute call number: with 40 calls counted so far and
                // failAt at 3, it becomes 43.
                FailingAllocator::sFailAt = FailingAllocator::sCalls + failAt;
                const Attempt a = c.call(system);
                // Switches the failures off again, so the checks, the second call and the teardown
                // can allocate.
                FailingAllocator::sFailAt = INT_MAX;
                if (a.result == ZVON_OK) {
                    succeeded = true;
                    EXPECT_TRUE(a.made) << c.name;
                    // Success in the first two rounds would mean the call hardly allocates, and
                    // the loop would have tested next to nothing.
                    EXPECT_GT(failAt, 1) << c.name << " needs more allocations than that";
                } else {
                    EXPECT_EQ(a.result, ZVON_ERR_MEMORY) << c.name << ", allocation " << failAt;
                    EXPECT_FALSE(a.made) << c.name << ", allocation " << failAt;
                    // Everything the failed call allocated must have been given back by now, not
                    // merely when the system closes.
                    EXPECT_EQ(FailingAllocator::sOutstanding, outstanding) << c.name << ", allocation " << failAt;
                    const std::vector<ZVON_REVERB_PROPERTIES> after = stored();
                    EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(after[0])), 0)
                        << c.name << ", allocation " << failAt;
                    // Nothing was left that stands in the way of doing it again.
                    const Attempt again = c.call(system);
                    EXPECT_EQ(again.result, ZVON_OK) << c.name << ", allocation " << failAt;
                    EXPECT_TRUE(again.made) << c.name << ", allocation " << failAt;
                }
            }
            // With the system destroyed, a block still outstanding has leaked, whether from the
            // attempt, the retry or the teardown.
            EXPECT_EQ(FailingAllocator::sOutstanding, 0) << c.name << ", allocation " << failAt;
            ASSERT_EQ(FailingAllocator::uninstall(), ZVON_OK);
        }
        // Fails if every round up to the limit ended in an error.
        EXPECT_TRUE(succeeded) << c.name;
    }
}

TEST(ReverbChannelRecords, FlagsNameTheInstanceTheRecordIsStoredFor)
{
    EffectSystem system;
    ReverbI& reverb = system->getGlobalReverb();
    ZVON_REVERB_CHANNELPROPERTIES p = ReverbI::defaultChannelProperties(0);
    // Deliberately names other instances than the one stored to. For instance 2 the stored flags
    // must read 0x10 << 2 = 0x40, whatever the caller passed.
    p.flags = 0x30;
    p.room = -300;
    // Instance 2 has no records before it has a unit.
    EXPECT_EQ(reverb.setChanProperties(2, 0, &p, nullptr), ZVON_ERR_REVERB_INSTANCE);
    // Creating the unit also brings the instance's channel records, so the kind of call refused
    // above now succeeds.
    ASSERT_EQ(reverb.createDSP(2), ZVON_OK);
    ASSERT_EQ(reverb.setChanProperties(2, 3, &p, nullptr), ZVON_OK);
    ZVON_REVERB_CHANNELPROPERTIES stored = {};
    ASSERT_EQ(reverb.getChanProperties(2, 3, &stored, nullptr), ZVON_OK);
    EXPECT_EQ(stored.flags, 0x40u);
    EXPECT_EQ(stored.room, -300);
    // Channel indices start at 0, so the count itself is the first invalid one.
    EXPECT_EQ(reverb.setChanProperties(2, system->getLogicalChannelCount(), &p, nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(reverb.setChanProperties(4, 0, &p, nullptr), ZVON_ERR_REVERB_INSTANCE);
    // The default record.
    ASSERT_EQ(reverb.resetChanProperties(2, 3), ZVON_OK);
    ASSERT_EQ(reverb.getChanProperties(2, 3, &stored, nullptr), ZVON_OK);
    // The room of -300 stored above is gone, while the flags below still name instance 2.
    EXPECT_EQ(stored.room, 0);
    EXPECT_EQ(stored.occlusionLFRatio, 0.25f);
    EXPECT_EQ(stored.occlusionRoomRatio, 1.5f);
    EXPECT_EQ(stored.occlusionDirectRatio, 1.0f);
    EXPECT_EQ(stored.exclusionLFRatio, 1.0f);
    EXPECT_EQ(stored.airAbsorptionFactor, 1.0f);
    EXPECT_EQ(stored.flags, 0x40u);
    EXPECT_EQ(stored.connectionPoint, nullptr);
    float presence = -1.0f;
    EXPECT_EQ(reverb.getPresenceGain(2, 3, nullptr), ZVON_ERR_INVALID_PARAM);
    ASSERT_EQ(reverb.getPresenceGain(2, 3, &presence), ZVON_OK);
    EXPECT_EQ(presence, 0.0f);
}

TEST(ReverbDistance, GainAndWeightAcrossTheRange)
{
    EffectSystem system;
    ReverbI reverb;
    // The reverb is a local object tied to the system by init, without going through createReverb.
    ASSERT_EQ(reverb.init(system.operator->(), true, ZVON_REVERB_MODE_VIRTUAL), ZVON_OK);
    const ZVON_VECTOR at = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(reverb.set3DAttributesInternal(&at, 10.0f, 20.0f), ZVON_OK);
    const struct {
        // Between 10 and 20 the weight falls linearly and the gain exponentially, by a factor of
        // 1000 over the whole range. At 15 the weight is (20 - 15) / 10 = 0.5 and the gain 10^(-3
        // * 0.5); at 19 they are 0.1 and 10^(-3 * 0.9). Up to 10 both are 1, and past 20 both are
        // 0.
        float distance, gain, weight;
    } cases[] = {{5.0f, 1.0f, 1.0f}, {10.0f, 1.0f, 1.0f}, {15.0f, std::pow(10.0f, -1.5f), 0.5f},
                 {19.0f, std::pow(10.0f, -2.7f), 0.1f}, {25.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        // The reverb sits at the origin, so moving along one axis makes the coordinate equal to
        // the distance.
        const ZVON_VECTOR where = {0.0f, c.distance, 0.0f};
        // Starts from values no valid result can have, so an output left unwritten fails the
        // check.
        float gain = -1.0f, weight = -1.0f;
        ASSERT_EQ(reverb.calculateDistanceGain(&where, &gain, &weight), ZVON_OK);
        EXPECT_NEAR(gain, c.gain, 1e-6f) << c.distance;
        EXPECT_NEAR(weight, c.weight, 1e-6f) << c.distance;
    }
    // The maximum distance must not lie below the minimum.
    EXPECT_EQ(reverb.set3DAttributesInternal(&at, 5.0f, 4.0f), ZVON_ERR_INVALID_PARAM);
    // Without distance attenuation a reverb is heard fully everywhere.
    ReverbI plain;
    ASSERT_EQ(plain.init(system.operator->(), false, ZVON_REVERB_MODE_PHYSICAL), ZVON_OK);
    const ZVON_VECTOR far = {1000.0f, 0.0f, 0.0f};
    // Starts at 0, so the expected 1 must really have been written.
    float gain = 0.0f, weight = 0.0f;
    plain.calculateDistanceGain(&far, &gain, &weight);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(weight, 1.0f);
}

TEST(ReverbBlend, OneReverbOfRoomMinus1000GivesMinus999)
{
    ZVON::ZVON_REVERB_STDPROPERTIES acc;
    ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties();
    p.room = -1000;
    p.decayTime = 2.0f;
    p.hfReference = 4000.0f;
    ReverbI::sumProps(&acc, &p, 1.0f);
    ZVON_REVERB_PROPERTIES out = {};
    ReverbI::factorProps(&out, &acc, 1.0f);
    // The level goes into the accumulator and back at the cost of one unit: -1000 returns as -999.
    // The exact value is pinned here, so a change in the conversion or its rounding shows up.
    EXPECT_EQ(out.room, -999);
    EXPECT_FLOAT_EQ(out.decayTime, 2.0f);
    EXPECT_NEAR(out.hfReference, 4000.0f, 0.5f);
    // The default record put in has environment -1, but the blended one comes out with 0.
    EXPECT_EQ(out.environment, 0);
    // Nothing accumulated is -10,000 mB.
    ZVON::ZVON_REVERB_STDPROPERTIES room;
    // Adds only the room level, so the reverb level has nothing accumulated and falls to the
    // bottom of its range.
    ReverbI::sumRoomProps(&room, &p, 1.0f);
    // The output record still holds the first blend, so the -10000 below also shows that old
    // values are overwritten.
    ReverbI::factorProps(&out, &room, 1.0f);
    EXPECT_EQ(out.reverb, -10000);
    EXPECT_EQ(out.room, -999);
}

TEST(ReverbBlend, ReverbsOfOneLevelBlendToThatLevelWhateverTheirWeights)
{
    ZVON::ZVON_REVERB_STDPROPERTIES acc;
    ZVON_REVERB_PROPERTIES p = ReverbI::defaultProperties();
    p.room = -1000;
    p.reverb = -500;
    p.decayTime = 3.0f;
    // Two reverbs with the same settings go in with weights 1 and 0.5, as if one were heard fully
    // and the other from halfway through its fade.
    ReverbI::sumProps(&acc, &p, 1.0f);
    ReverbI::sumProps(&acc, &p, 0.5f);
    ZVON_REVERB_PROPERTIES out = {};
    // Divides by the sum of the weights, 1.5. For the decay that is (3 * 1 + 3 * 0.5) / 1.5 = 3;
    // without the division, louder or more numerous reverbs would inflate the result.
    ReverbI::factorProps(&out, &acc, 1.0f / 1.5f);
    // The tolerance of 1 allows for the unit that the level conversion can lose.
    EXPECT_NEAR(out.room, -1000, 1);
    EXPECT_NEAR(out.reverb, -500, 1);
    EXPECT_FLOAT_EQ(out.decayTime, 3.0f);
}

} // namespace
