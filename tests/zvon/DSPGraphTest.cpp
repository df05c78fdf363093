// The mixer graph: queued edits, pull order, once-per-tick execution, levels, ramps and limits.
#include "DSPConnectionI.h"
#include "DSPConnectionPool.h"
#include "DSPFilter.h"
#include "DSPGraph.h"
#include "Global.h"
#include "PluginFactory.h"
#include "DSPWaveTable.h"
#include "clock/Clock.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace ZVON;

// A source unit: no inputs, writes a constant into every channel and counts its calls.
struct Source {
    // The default and the other levels used here are mostly powers of two, so their sums are exact
    // in float and tests can compare with EXPECT_EQ.
    float value = 0.25f;
    int calls = 0;
};

// The unit finds its Source through the description's userdata, so the Source must stay alive for
// as long as a mix may pull the unit. Tests keep it as a local and mix nothing after they return.
ZVON_RESULT sourceRead(ZVON_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels)
{
    auto* s = static_cast<Source*>(state->instance->getDescription().userdata);
    ++s->calls;
    for (unsigned int i = 0; i < length * unsigned(outchannels); ++i)
        out[i] = s->value;
    return ZVON_OK;
}

// An effect: halves its input.
ZVON_RESULT halveRead(ZVON_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
{
    for (unsigned int i = 0; i < length * unsigned(inchannels); ++i)
        out[i] = in[i] * 0.5f;
    return ZVON_OK;
}

// A unit whose read callback takes `micros` of a fake clock and passes its input on (a unit
// without inputs gets silence to pass on).
struct Busy {
    platform::FakeClock* clock;
    int64_t micros;
};

ZVON_RESULT busyRead(ZVON_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    auto* b = static_cast<Busy*>(state->instance->getDescription().userdata);
    // Work is simulated by moving the fake clock from inside the read, so the times the graph
    // measures are exact and do not depend on the machine.
    b->clock->advanceMicros(b->micros);
    // memmove, because it stays defined when the two buffers overlap or are the same one.
    std::memmove(out, in, size_t(length) * size_t(inchannels) * sizeof(float));
    return ZVON_OK;
}

// One report from the graph: for a refused b->addInput(a), `unit` is b, which would have received
// the input, and `other` is a.
struct Refusal {
    int type;
    void* unit;
    void* other;
};
// Global because the callback is a plain function with no pointer to the running test. SetUp
// empties it so that counts start from zero in each test.
std::vector<Refusal> gRefusals;

ZVON_RESULT recordRefusal(System*, ZVON_CALLBACK_TYPE type, void* a, void* b)
{
    gRefusals.push_back({int(type), a, b});
    return ZVON_OK;
}

// Gives each test a graph with a root unit already set, and owns the units it makes, so tests can
// pass raw pointers around without freeing anything.
class DSPGraphTest : public ::testing::Test {
protected:
    // The graph works in blocks of this many frames, so mix(kBlock) is exactly one tick.
    static constexpr unsigned kBlock = 256;

    void SetUp() override
    {
        gRefusals.clear();
        ZVON_Global_SetCallback(recordRefusal);
        DSPGraphSettings s;
        s.blockLength = kBlock;
        ASSERT_EQ(m_graph.init(s), ZVON_OK);
        ZVON_DSP_DESCRIPTION_EX root = {};
        std::strcpy(root.name, "root");
        root.category = ZVON_DSP_CATEGORY_SOUNDCARD;
        m_root = make(root);
        ASSERT_EQ(m_graph.setRoot(m_root), ZVON_OK);
    }
    // The recorder is taken off before the fixture's members are destroyed, so teardown of the
    // units cannot add to the list.
    void TearDown() override { ZVON_Global_SetCallback(nullptr); }

    // Builds a unit in the order used throughout: graph first, then alloc, then active. Without
    // the last step the unit would contribute nothing to the mix. The returned pointer is borrowed
    // from m_units.
    DSPFilter* make(const ZVON_DSP_DESCRIPTION_EX& d)
    {
        m_units.push_back(std::make_unique<DSPFilter>());
        DSPFilter* u = m_units.back().get();
        u->setGraph(&m_graph);
        EXPECT_EQ(u->alloc(&d), ZVON_OK);
        u->setActive(true);
        return u;
    }
    // An all-zero description has no read callback and no fixed channel count, which leaves a unit
    // that just sums its inputs.
    DSPFilter* mixer() { return make(ZVON_DSP_DESCRIPTION_EX{}); }
    DSPFilter* source(Source& s, int channels)
    {
        ZVON_DSP_DESCRIPTION_EX d = {};
        d.channels = channels;
        d.read = sourceRead;
        d.userdata = &s;
        return make(d);
    }
    // A stereo source of `s` under a mixer under the root: the mixer, and the source in `src`.
    DSPFilter* sourceInGroup(Source& s, DSPI** src = nullptr)
    {
        DSPFilter* unit = source(s, 2);
        DSPFilter* group = mixer();
        m_root->addInput(group, nullptr);
        group->addInput(unit, nullptr);
        if (src) {
            *src = unit;
        }
        return group;
    }
    // Two mixers under the root, each with `shared` as its input; the mixers in `a` and `b`.
    void underTwoMixers(DSPI* shared, DSPI** a = nullptr, DSPI** b = nullptr)
    {
        DSPI* first = mixer();
        DSPI* second = mixer();
        m_root->addInput(first, nullptr);
        m_root->addInput(second, nullptr);
        first->addInput(shared, nullptr);
        second->addInput(shared, nullptr);
        if (a) {
            *a = first;
        }
        if (b) {
            *b = second;
        }
    }
    std::vector<float> mix(unsigned frames)
    {
        // The buffer starts at -99, a value no test produces, so samples the mix failed to write
        // stand out.
        std::vector<float> out(size_t(frames) * 2, -99.0f);
        EXPECT_EQ(m_graph.mix(out.data(), frames), ZVON_OK);
        return out;
    }
    int inputs(DSPI* u)
    {
        // Passing true applies queued edits before counting, whereas getNumInputsUnlocked shows
        // the list as it stands. The -1 remains if the query writes nothing.
        int n = -1;
        u->getNumInputs(&n, true);
        return n;
    }

    // Members are destroyed in reverse order of declaration, so the graph has to stay above the
    // units that refer to it.
    DSPGraph m_graph;
    std::vector<std::unique_ptr<DSPFilter>> m_units; // destroyed before the graph
    DSPFilter* m_root = nullptr;
};

TEST_F(DSPGraphTest, EmptyRootMixesSilence)
{
    for (float v : mix(3 * kBlock + 5))
        ASSERT_EQ(v, 0.0f);
    // 773 frames take three full blocks and the start of a fourth, hence 4 ticks, while the DSP
    // clock counts the 773 frames handed out and not the 1024 of whole blocks.
    EXPECT_EQ(m_graph.getTick(), 4u);
    EXPECT_EQ(m_graph.getDSPClock(), uint64_t(3 * kBlock + 5));
}

TEST_F(DSPGraphTest, EditsApplyOnlyAtTheNextMix)
{
    Source s;
    DSPI* src = source(s, 2);
    DSPConnectionI* c = nullptr;
    // The connection is handed back at once although the edit is only queued. Its two ends are
    // checked after the mix has applied it.
    ASSERT_EQ(m_root->addInput(src, &c), ZVON_OK);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(m_root->getNumInputsUnlocked(), 0);
    EXPECT_EQ(m_graph.getPendingRequests(), 1);
    const std::vector<float> out = mix(kBlock);
    EXPECT_EQ(m_root->getNumInputsUnlocked(), 1);
    EXPECT_EQ(c->getInputUnit(), src);
    EXPECT_EQ(c->getOutputUnit(), m_root);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[2 * kBlock - 1], 0.25f);
}

TEST_F(DSPGraphTest, UnitBelowTwoParentsRunsOncePerTickAndFeedsBoth)
{
    Source s;
    DSPI* shared = source(s, 2);
    DSPI* b = nullptr;
    underTwoMixers(shared, nullptr, &b);
    const std::vector<float> out = mix(4 * kBlock);
    // Four blocks give four reads, not eight: the second parent to pull in a tick takes the result
    // kept in the private buffer. Each output sample is 0.25 through each mixer, 0.5 in total.
    EXPECT_EQ(s.calls, 4);
    EXPECT_TRUE(shared->hasPrivateBuffer());
    for (float v : out)
        ASSERT_EQ(v, 0.5f);

    // With one parent left the private buffer goes and the shared level buffer serves again.
    b->disconnectFrom(shared);
    const std::vector<float> after = mix(kBlock);
    EXPECT_FALSE(shared->hasPrivateBuffer());
    EXPECT_EQ(after[0], 0.25f);
}

// Each unit's exclusive time is its own work only, its inputs' taken out, block after block:
// a parent's reading just before a pull and its input's reading as it finishes are shared,
// and a unit pulled a second time in a tick (which does no work) leaves its parent to read the
// clock itself.
TEST_F(DSPGraphTest, ExclusiveTimesCountEachUnitsOwnWorkOnly)
{
    platform::FakeClock clock;
    m_graph.setClock(&clock);
    // The parent pulls 700, 50 and 200 microseconds of input work and adds 300 of its own, so 1250
    // pass while it runs and only 300 may be charged to it.
    Busy a{&clock, 700}, b{&clock, 200}, shared{&clock, 50}, effect{&clock, 300};
    auto busy = [&](Busy& work, int channels) {
        ZVON_DSP_DESCRIPTION_EX d = {};
        d.channels = channels;
        d.read = busyRead;
        d.userdata = &work;
        return make(d);
    };
    DSPI* ua = busy(a, 2);
    DSPI* ub = busy(b, 2);
    DSPI* us = busy(shared, 2);
    DSPI* parent = busy(effect, 0);
    DSPI* second = mixer();
    m_root->addInput(parent, nullptr);
    m_root->addInput(second, nullptr);
    parent->addInput(ua, nullptr);
    parent->addInput(us, nullptr);
    parent->addInput(ub, nullptr);
    // The shared unit already ran under `parent` in the same tick, so this second pull costs
    // nothing and `second` must read 0, not 50.
    second->addInput(us, nullptr);
    for (int block = 0; block < 3; ++block) {
        mix(kBlock);
        clock.advanceMicros(5000); // between blocks: nobody's
        EXPECT_EQ(ua->getExclusiveTime(), 700u) << block;
        EXPECT_EQ(ub->getExclusiveTime(), 200u) << block;
        EXPECT_EQ(us->getExclusiveTime(), 50u) << block;
        EXPECT_EQ(parent->getExclusiveTime(), 300u) << block;
        EXPECT_EQ(second->getExclusiveTime(), 0u) << block;
        EXPECT_EQ(m_root->getExclusiveTime(), 0u) << block;
    }
    // The clock is a local and the graph outlives it, so it must be detached before the test
    // returns.
    m_graph.setClock(nullptr);
}

TEST_F(DSPGraphTest, SharedEffectGivesBothParentsItsProcessedSignal)
{
    Source s;
    s.value = 0.5f;
    ZVON_DSP_DESCRIPTION_EX fx = {};
    fx.read = halveRead;
    DSPI* effect = make(fx);
    underTwoMixers(effect);
    effect->addInput(source(s, 2), nullptr);
    // Halving must happen exactly once: run again on its own output for the second parent, the
    // effect would give 0.25 + 0.125, and a parent fed the raw signal would make it 0.75.
    const std::vector<float> out = mix(kBlock);
    EXPECT_EQ(out[0], 0.5f); // 0.25 through each parent
    EXPECT_EQ(out[1], 0.5f);
}

// A unit whose reads batch: alone and in a run it scales its input by 0.75 (silence stays
// silence, its block untouched), the run's sizes recorded.
struct BatchedHalving : DSPFilter {
    // Static because readMany is a plain function with no object to record into. The list
    // therefore outlives a test and has to be cleared by whoever uses it.
    static std::vector<int>& runs()
    {
        static std::vector<int> r;
        return r;
    }
    static ZVON_RESULT readAlone(ZVON_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
    {
        for (unsigned int i = 0; i < length * unsigned(inchannels); ++i)
            out[i] = in[i] * 0.75f;
        return ZVON_OK;
    }
    // Works in place on one block per unit. For a silent unit it leaves the flag set and the
    // samples alone, so the flag and not the block's contents tells the mix that there is nothing
    // to add.
    static void readMany(DSPI* const*, float* const* blocks, const int* channels, bool* silence, int count,
                         unsigned int frames)
    {
        runs().push_back(count);
        for (int j = 0; j < count; ++j) {
            if (silence[j])
                continue;
            for (unsigned int i = 0; i < frames * unsigned(channels[j]); ++i)
                blocks[j][i] *= 0.75f;
        }
    }
    // Returns a function pointer through which the graph can read neighbouring units of this kind
    // in one call. A plain DSPFilter under the same parent ends the run.
    BatchRead batchRead() const override { return &readMany; }
};

// Runs of batched units under one parent are pulled one by one, read together (eight at most;
// a unit bypassed, shared by two parents or of another kind ends a run) and mixed in list order
// (a silent one as zeros): the mix is bit for bit the one each unit reading alone gives, with
// sums whose order matters.
TEST_F(DSPGraphTest, BatchedReadsMixAsEachUnitAlone)
{
    // Each run starts with a large pair that swallows what was summed before it.
    const float values[] = {3e7f, -3e7f, 1.0f,  0.3f, 1e8f,  -1e8f, 1.0f, 2.0f,  0.5f, 0.25f, 9.0f,
                            2e7f, -2e7f, 0.1f,  3.0f, 0.01f, -1.0f, 0.7f, 1.5f,  4e6f, 0.5f,  -4e6f};
    // Sized once and never grown, because each unit keeps a pointer to its element. The values
    // make order visible: 1e8 scaled is 75,000,000, where neighbouring floats are 8 apart, so the
    // roughly 1 summed before it vanishes, and adding -75,000,000 afterwards leaves 0.
    std::vector<Source> sources(std::size(values));
    DSPI* parent = mixer();
    DSPI* other = mixer();
    m_root->addInput(parent, nullptr);
    m_root->addInput(other, nullptr);
    std::vector<DSPFilter*> units;
    for (size_t k = 0; k < std::size(values); ++k) {
        sources[k].value = values[k];
        ZVON_DSP_DESCRIPTION_EX d = {};
        d.read = BatchedHalving::readAlone;
        DSPFilter* u;
        if (k == 10) {
            u = make(d); // of another kind
        } else {
            // make() can only create plain DSPFilter units, so its steps are repeated here for the
            // derived type.
            m_units.push_back(std::make_unique<BatchedHalving>());
            u = m_units.back().get();
            u->setGraph(&m_graph);
            EXPECT_EQ(u->alloc(&d), ZVON_OK);
            u->setActive(true);
        }
        units.push_back(u);
        // Edits are applied in the order queued, so the position in `values` is also the position
        // in the parent's input list, on which the expected runs depend.
        parent->addInput(u, nullptr);
        DSPI* src = source(sources[k], 2);
        u->addInput(src, nullptr);
        // Unit 13 falls inside the run 11-18 and still counts towards its eight, so the silent
        // path of the batched read is covered too.
        if (k == 13)
            src->setActive(false); // its unit hears nothing
    }
    other->addInput(units[20], nullptr); // shared
    units[3]->setFlags(DSPI::kFlagBypass);
    // The reference mix comes before the batch buffers exist, and without them the graph reads
    // each unit on its own, which the empty run list confirms.
    const std::vector<float> alone = mix(kBlock);
    EXPECT_TRUE(BatchedHalving::runs().empty());
    // Guards against a hollow pass, in which two silent mixes would match bit for bit.
    EXPECT_NE(alone[0], 0.0f);

    ASSERT_EQ(m_graph.allocBatchBuffers(), ZVON_OK);
    const std::vector<float> together = mix(kBlock);
    // Inputs 0-2, 4-9 and 11-18; 3, 10, 19 (a run of one), 20 and 21 (the same) alone.
    EXPECT_EQ(BatchedHalving::runs(), (std::vector<int>{3, 6, 8}));
    ASSERT_EQ(together.size(), alone.size());
    // Bits are compared because == would accept -0 for +0.
    for (size_t i = 0; i < alone.size(); ++i)
        ASSERT_EQ(std::memcmp(&together[i], &alone[i], sizeof(float)), 0) << i;
    BatchedHalving::runs().clear();
}

TEST_F(DSPGraphTest, CycleIsRefusedAtTheFlushAndReported)
{
    DSPI* a = mixer();
    DSPI* b = mixer();
    m_root->addInput(a, nullptr);
    a->addInput(b, nullptr);
    // Applies the chain root, a, b first, so that the next edit would close a loop through
    // connections that are already in place.
    mix(kBlock);
    DSPConnectionI* c = nullptr;
    EXPECT_EQ(b->addInput(a, &c), ZVON_OK); // accepted now, refused when applied
    // A non-null connection says only that the edit was queued. This one never joins the two
    // units.
    EXPECT_NE(c, nullptr);
    // A unit feeding itself is the shortest cycle and is refused and reported in the same way.
    EXPECT_EQ(b->addInput(b, nullptr), ZVON_OK);
    mix(kBlock);
    EXPECT_EQ(inputs(b), 0);
    ASSERT_EQ(gRefusals.size(), 2u);
    EXPECT_EQ(gRefusals[0].type, DSPGraph::kCallbackCycle);
    EXPECT_EQ(gRefusals[0].unit, b);
    EXPECT_EQ(gRefusals[0].other, a);
    EXPECT_EQ(gRefusals[1].type, DSPGraph::kCallbackCycle);
    // The immediate form reports the refusal as a result.
    EXPECT_EQ(int(b->addInputInternal(a, true, nullptr, nullptr, true)), 14);
}

TEST_F(DSPGraphTest, TreeDepthStopsAt127LevelsBelowTheRoot)
{
    DSPI* parent = m_root;
    // The immediate form is used so that each unit's level can be checked before the next is hung
    // below it. The root is level 0.
    for (int level = 1; level <= DSPI::kMaxTreeLevel; ++level) {
        DSPI* u = mixer();
        ASSERT_EQ(parent->addInputInternal(u, true, nullptr, nullptr, true), ZVON_OK) << level;
        ASSERT_EQ(u->getTreeLevel(), level);
        parent = u;
    }
    DSPI* tooDeep = mixer();
    EXPECT_EQ(int(parent->addInputInternal(tooDeep, true, nullptr, nullptr, true)), 14);
    // A refused connection must leave no half behind: neither the parent's input list nor the
    // unit's output list may hold it.
    EXPECT_EQ(parent->getNumInputsUnlocked(), 0);
    EXPECT_EQ(tooDeep->getNumOutputsUnlocked(), 0);
    ASSERT_EQ(gRefusals.size(), 1u);
    EXPECT_EQ(gRefusals[0].type, DSPGraph::kCallbackTooDeep);

    // A branch hung under the deepest unit through the queue is refused the same way, and the
    // graph still mixes.
    Source s;
    parent->addInput(source(s, 2), nullptr);
    mix(kBlock);
    EXPECT_EQ(parent->getNumInputsUnlocked(), 0);
    EXPECT_EQ(gRefusals.size(), 2u);
}

TEST_F(DSPGraphTest, MoreQueuedEditsThanRecordsAreAllApplied)
{
    // One edit more than there are records. The last post has to apply the full queue to get a
    // free record, which leaves just itself pending.
    constexpr int kEdits = DSPGraph::kQueueLength + 1;
    std::vector<Source> sources(kEdits);
    for (int i = 0; i < kEdits; ++i) {
        // Sums of 1/1024 are exact in float, so a single lost or doubled input would show in the
        // total.
        sources[size_t(i)].value = 1.0f / 1024.0f;
        ASSERT_EQ(m_root->addInput(source(sources[size_t(i)], 2), nullptr), ZVON_OK) << i;
    }
    EXPECT_EQ(m_graph.getPendingRequests(), 1); // the last post found the records used up
    EXPECT_EQ(inputs(m_root), kEdits);
    const std::vector<float> out = mix(kBlock);
    EXPECT_FLOAT_EQ(out[0], float(kEdits) / 1024.0f);
    for (const Source& s : sources)
        ASSERT_EQ(s.calls, 1);
}

TEST_F(DSPGraphTest, MonoInputGetsEqualPowerDefaultLevelsAndStereoPassesStraight)
{
    Source mono;
    mono.value = 1.0f;
    DSPConnectionI* c = nullptr;
    m_root->addInput(source(mono, 1), &c);
    std::vector<float> out = mix(kBlock);
    // Levels ramp in from zero over 64 samples, then hold the default mapping exactly.
    EXPECT_FLOAT_EQ(out[2 * 70], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(out[2 * 70 + 1], std::sqrt(0.5f));
    EXPECT_TRUE(c->getLevelsSet());

    // A null target disconnects the inputs as a whole, which leaves the stereo source alone in the
    // next mix.
    m_root->disconnectFrom(nullptr);
    Source stereo;
    stereo.value = 0.75f;
    m_root->addInput(source(stereo, 2), &c);
    out = mix(kBlock);
    // The very first sample is already at full level: a straight stereo connection has no ramp,
    // unlike the mono one above.
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(c->checkUnity(2, 2), ZVON_OK);
}

TEST_F(DSPGraphTest, InactiveFinishedAndPendingInputsContributeNothing)
{
    Source a, b;
    DSPI* ua = source(a, 2);
    DSPI* ub = source(b, 2);
    m_root->addInput(ua, nullptr);
    m_root->addInput(ub, nullptr);
    mix(kBlock);
    // Activity and flags are set directly on the unit and need no flush, unlike connection edits,
    // so the next mix already skips both reads.
    ua->setActive(false);
    ub->setFlags(DSPI::kFlagFinished);
    std::vector<float> out = mix(kBlock);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);

    ub->clearFlags(DSPI::kFlagFinished);
    m_root->disconnectFrom(ub);
    // The flag is raised as soon as the disconnect is queued and lowered once it has been applied.
    EXPECT_TRUE(ub->getFlags() & DSPI::kFlagDisconnectPending);
    out = mix(kBlock);
    EXPECT_FALSE(ub->getFlags() & DSPI::kFlagDisconnectPending);
    EXPECT_EQ(b.calls, 1);
    // The input that remains is the inactive unit: being inactive silences it but does not
    // disconnect it.
    EXPECT_EQ(inputs(m_root), 1);
}

TEST_F(DSPGraphTest, RemovingAnInsertedUnitReconnectsItsNeighbours)
{
    Source s;
    DSPI* src = nullptr;
    DSPI* group = sourceInGroup(s, &src);
    ZVON_DSP_DESCRIPTION_EX fx = {};
    fx.read = halveRead;
    DSPI* effect = make(fx);
    ASSERT_EQ(group->insertInputBetween(effect, 0, nullptr), ZVON_OK);
    std::vector<float> out = mix(kBlock);
    // 0.25 halved once, which shows that the effect sits between source and group and that no
    // direct path was left beside it.
    EXPECT_EQ(out[0], 0.125f);
    EXPECT_TRUE(effect->getFlags() & DSPI::kFlagInserted);
    DSPI* in = nullptr;
    ASSERT_EQ(group->getInput(0, &in, nullptr, true), ZVON_OK);
    EXPECT_EQ(in, effect);

    // The rejoin applies to a unit flagged as inserted that has a single input, so source and
    // group are connected directly again.
    ASSERT_EQ(effect->remove(), ZVON_OK);
    ASSERT_EQ(group->getInput(0, &in, nullptr, true), ZVON_OK);
    EXPECT_EQ(in, src);
    EXPECT_EQ(effect->getNumOutputsUnlocked(), 0);
    out = mix(kBlock);
    EXPECT_EQ(out[0], 0.25f);
}

TEST_F(DSPGraphTest, InsertedUnitWithTwoInputsIsDisconnectedEntirely)
{
    DSPI* effect = mixer();
    // The root has no input at index 0 yet, so there is nothing to split and the effect simply
    // becomes an input.
    m_root->insertInputBetween(effect, 0, nullptr);
    Source a, b;
    effect->addInput(source(a, 2), nullptr);
    effect->addInput(source(b, 2), nullptr);
    mix(kBlock);
    // With two inputs there is no single neighbour to rejoin to the root, so both sources are
    // dropped along with the effect.
    ASSERT_EQ(effect->remove(), ZVON_OK);
    EXPECT_EQ(effect->getNumInputsUnlocked(), 0);
    EXPECT_EQ(effect->getNumOutputsUnlocked(), 0);
    EXPECT_EQ(inputs(m_root), 0);
}

TEST_F(DSPGraphTest, QueriesReportBadIndicesAndMissingTargets)
{
    DSPI* a = mixer();
    DSPI* b = mixer();
    m_root->addInput(a, nullptr);
    DSPI* u = nullptr;
    EXPECT_EQ(m_root->getInput(1, &u, nullptr, true), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_root->getInput(-1, &u, nullptr, true), ZVON_ERR_INVALID_PARAM);
    // No flush is requested here because the getInput calls above, made with true, have already
    // applied the queued edit.
    EXPECT_EQ(a->getOutput(0, &u, nullptr, false), ZVON_OK);
    EXPECT_EQ(u, m_root);
    EXPECT_EQ(int(m_root->disconnectFromInternal(b, nullptr, true)), 16);
    EXPECT_EQ(m_root->getNumInputs(nullptr, true), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_root->doesUnitExist(a, false), ZVON_OK);
    EXPECT_EQ(m_root->doesUnitExist(b, false), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_root->addInput(nullptr, nullptr), ZVON_ERR_INVALID_PARAM);
    // Refused by the call itself, whereas an ordinary cycle is accepted into the queue and refused
    // later.
    EXPECT_EQ(int(a->addInput(m_root, nullptr)), 14); // the root never becomes an input
}

TEST_F(DSPGraphTest, ReleasedUnitLeavesTheGraph)
{
    Source s;
    DSPI* src = nullptr;
    DSPI* group = sourceInGroup(s, &src);
    mix(kBlock);
    // The fixture's unique_ptr owns this memory, so release is told not to give it back. The unit
    // leaves the graph at once, as the unlocked counts show without another mix.
    ASSERT_EQ(group->release(false), ZVON_OK);
    EXPECT_EQ(m_root->getNumInputsUnlocked(), 0);
    EXPECT_EQ(src->getNumOutputsUnlocked(), 0);
    for (float v : mix(kBlock))
        ASSERT_EQ(v, 0.0f);
}

TEST_F(DSPGraphTest, HistoryKeepsTheLastFramesOfOutput)
{
    Source s;
    DSPFilter* group = sourceInGroup(s);
    ASSERT_EQ(group->startBuffering(100), ZVON_OK);
    mix(kBlock);
    float* history = nullptr;
    unsigned position = 0, length = 0;
    group->getHistoryBuffer(&history, &position, &length);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(length, 100u);
    // The history is a ring of 100 frames: 256 frames go round it twice and leave the position at
    // 56, so history[0] was last written by frame 200.
    EXPECT_EQ(position, kBlock % 100);
    EXPECT_EQ(history[0], 0.25f);
    group->stopBuffering();
    group->getHistoryBuffer(&history, &position, &length);
    EXPECT_EQ(history, nullptr);
}

TEST_F(DSPGraphTest, UnitInPoolMemoryReleasesItselfOutOfTheGraph)
{
    // The shared mix buffers of levels 0 and 1 exist before the unit comes.
    DSPI* x = mixer();
    m_root->addInput(x, nullptr);
    x->addInput(mixer(), nullptr);
    // Warms up the graph so that the byte count taken next already includes the shared buffers,
    // and any later difference comes from the unit itself.
    mix(kBlock);
    const int64_t before = memPool().getCurrentBytes();
    DSPFilter* unit = nullptr;
    ASSERT_EQ(PluginFactory::allocPlugin(int(sizeof(DSPFilter)), &unit), ZVON_OK);
    unit->setGraph(&m_graph);
    ZVON_DSP_DESCRIPTION_EX d = {};
    unit->alloc(&d);
    DSPI* a = mixer();
    m_root->addInput(unit, nullptr);
    m_root->addInput(a, nullptr);
    unit->addInput(a, nullptr); // a now has two outputs and a private buffer
    mix(kBlock);
    EXPECT_TRUE(a->hasPrivateBuffer());
    // Unlike the release above, this one also returns the unit's own memory. Dropping the unit
    // leaves `a` with one output, so its private buffer goes back as well, and the byte count can
    // match.
    ASSERT_EQ(unit->release(), ZVON_OK);
    EXPECT_EQ(inputs(m_root), 2);
    EXPECT_FALSE(a->hasPrivateBuffer());
    EXPECT_EQ(memPool().getCurrentBytes(), before);
}

// A block length whose buffers no allocation can hold (its frames times the widest channel count
// pass what a block may be) is refused with ZVON_ERR_MEMORY, the graph left uninitialised, where
// the count of floats wrapped round to a few and the first mix overran them.
TEST(DSPGraphSizeTest, ABlockLengthNoBufferCanHoldIsRefused)
{
    // In 32 bits 0x10000001 x 16 wraps to 16, and 0x40000000 x 4 wraps to 0. 0x08000000 x 6 does
    // not wrap as a count, but its 805,306,368 floats need 3,221,225,472 bytes, more than a signed
    // 32-bit size can express.
    const struct {
        unsigned int blockLength;
        int maxInputChannels;
    } cases[] = {{0x10000000u, 16}, {0x10000001u, 16}, {0x40000000u, 4}, {0x20000001u, 8}, {0x08000000u, 6},
                 {0xFFFFFFFFu, 2}};
    for (const auto& c : cases) {
        DSPGraph graph;
        DSPGraphSettings s;
        s.blockLength = c.blockLength;
        s.maxInputChannels = c.maxInputChannels;
        EXPECT_EQ(graph.init(s), ZVON_ERR_MEMORY) << c.blockLength << " x " << c.maxInputChannels;
        // The error shows that the failed init did not leave the graph half set up.
        EXPECT_EQ(graph.allocBatchBuffers(), ZVON_ERR_UNINITIALISED) << c.blockLength << " x " << c.maxInputChannels;
    }
}

TEST_F(DSPGraphTest, SteadyStateMixAllocatesNothing)
{
    std::vector<Source> sources(8);
    std::vector<int16_t> tone(1000 + 4, 1000);
    DSPWaveData sound;
    sound.length = 1000;
    sound.data = tone.data();
    std::vector<std::unique_ptr<DSPWaveTable>> voices;
    DSPI* group = mixer();
    m_root->addInput(group, nullptr);
    for (int i = 0; i < 8; ++i) {
        voices.push_back(std::make_unique<DSPWaveTable>());
        voices.back()->setGraph(&m_graph);
        voices.back()->alloc(DSPWaveTable::getDescriptionEx());
        voices.back()->setSound(&sound);
        voices.back()->getPlayState().mode = ZVON_MODE_LOOP_NORMAL;
        // Looping over the whole sound keeps the voices playing through the 51 blocks, so the
        // measured mixes do not fall silent.
        voices.back()->getPlayState().loopLength = 1000;
        voices.back()->setFrequency(30000.0f + 1000.0f * float(i));
        voices.back()->setActive(true);
        group->addInput(voices.back().get(), nullptr);
        m_root->addInput(source(sources[size_t(i)], 1), nullptr);
    }
    std::vector<float> out(kBlock * 2);
    // The first mix applies the queued edits and may allocate buffers, so the byte count is taken
    // only after it.
    ASSERT_EQ(m_graph.mix(out.data(), kBlock), ZVON_OK);
    const int64_t before = memPool().getCurrentBytes();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(m_graph.mix(out.data(), kBlock), ZVON_OK);
    EXPECT_EQ(memPool().getCurrentBytes(), before);
    // The voices are locals and die before the fixture's graph, so they must be unhooked first or
    // the group would keep connections to destroyed units.
    for (auto& v : voices)
        v->disconnectAllInternal(true, true, true);
}

// The application thread edits while the mixer thread mixes: every edit lands between blocks
// and the graph ends in the state the last edits asked for.
TEST_F(DSPGraphTest, EditsFromAnotherThreadLandBetweenBlocks)
{
    std::vector<Source> sources(16);
    std::vector<DSPI*> units;
    for (Source& s : sources) {
        s.value = 1.0f / 16.0f;
        units.push_back(source(s, 2));
    }
    DSPI* group = mixer();
    m_root->addInput(group, nullptr);
    std::atomic<bool> done{false};
    // No ASSERT may be added between here and the join: it would return early and destroy a
    // joinable thread, which ends the whole program.
    std::thread mixerThread([&] {
        std::vector<float> out(kBlock * 2);
        while (!done.load())
            m_graph.mix(out.data(), kBlock);
    });
    for (int round = 0; round < 200; ++round) {
        for (DSPI* u : units)
            group->addInput(u, nullptr);
        for (DSPI* u : units)
            group->disconnectFrom(u);
    }
    for (DSPI* u : units)
        group->addInput(u, nullptr);
    // Joined before anything is inspected, so the checks below run with no other thread in the
    // graph, and their own flush applies whatever was still queued.
    done = true;
    mixerThread.join();
    EXPECT_EQ(inputs(group), 16);
    const std::vector<float> out = mix(kBlock);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    for (DSPI* u : units)
        EXPECT_FALSE(u->getFlags() & DSPI::kFlagDisconnectPending);
}

// ---- unit settings

ZVON_RESULT storeParam(ZVON_DSP_STATE* state, int, float value)
{
    *static_cast<float*>(state->instance->getDescription().userdata) = value;
    return ZVON_OK;
}

TEST_F(DSPGraphTest, ParametersAreRangeCheckedAndClamped)
{
    static const ZVON_DSP_PARAMETERDESC params[2] = {
        {0.0f, 10.0f, 1.0f, "Gain", "dB", "the gain"},
        {-1.0f, 1.0f, 0.0f, "Pan", "", nullptr},
    };
    float stored = 0.0f;
    ZVON_DSP_DESCRIPTION_EX d = {};
    d.numparameters = 2;
    d.paramdesc = params;
    d.setparameter = storeParam;
    d.userdata = &stored;
    DSPI* u = make(d);
    // 50 is clamped to the maximum 10 and -3 to the minimum -1. Indices 2 and -1 lie outside the
    // two parameters and give 37 without reaching the callback, so the stored value stays at -1.
    struct Case {
        int index;
        float value;
        int result;
        float stored;
    } cases[] = {{0, 5.0f, 0, 5.0f}, {0, 50.0f, 0, 10.0f}, {1, -3.0f, 0, -1.0f}, {2, 0.0f, 37, -1.0f}, {-1, 0.0f, 37, -1.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(int(u->setParameter(c.index, c.value)), c.result) << c.index;
        EXPECT_EQ(stored, c.stored) << c.index;
    }
    char name[16], label[16], desc[4];
    float lo = 0, hi = 0;
    ASSERT_EQ(u->getParameterInfo(0, name, label, desc, 4, &lo, &hi), ZVON_OK);
    EXPECT_STREQ(name, "Gain");
    // The size of 4 includes the terminator, so "the gain" is cut to three characters.
    EXPECT_STREQ(desc, "the");
    EXPECT_EQ(hi, 10.0f);
    // The description supplies no callback for reading a parameter, and the mixer on the next line
    // none for reset. Both calls report that instead of succeeding silently.
    EXPECT_EQ(u->getParameter(0, nullptr, nullptr, 0), ZVON_ERR_UNSUPPORTED);
    EXPECT_EQ(mixer()->reset(), ZVON_ERR_UNSUPPORTED);
}

TEST_F(DSPGraphTest, DefaultsAreClampedToTheirRanges)
{
    DSPI* u = mixer();
    float f = 0, v = 0, p = 0;
    int pr = 0;
    u->getDefaults(&f, &v, &p, &pr);
    EXPECT_EQ(f, 44100.0f);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(pr, 128);
    // Volume 2 is held to 1, pan -3 to -1 and priority 300 to 256, while the frequency is within
    // range and kept.
    u->setDefaults(22050.0f, 2.0f, -3.0f, 300);
    u->getDefaults(&f, &v, &p, &pr);
    EXPECT_EQ(f, 22050.0f);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(p, -1.0f);
    EXPECT_EQ(pr, 256);
}

TEST_F(DSPGraphTest, AllocChecksChannelsByCategory)
{
    struct Case {
        int category;
        int channels;
        int result;
    } cases[] = {
        {0, 2, 0}, {0, 3, 77}, {0, -1, 37}, {1, 0, 37}, {4, 2, 0}, {5, 8, 0}, {6, 0, 0}, {7, 0, 0}, {7, 2, 37}, {9, 0, 37},
    };
    // A new unit is made for each case, so an earlier failed or successful alloc cannot influence
    // the next result.
    for (const Case& c : cases) {
        DSPFilter u;
        u.setGraph(&m_graph);
        ZVON_DSP_DESCRIPTION_EX d = {};
        d.category = static_cast<ZVON_DSP_CATEGORY>(c.category);
        d.channels = c.channels;
        EXPECT_EQ(int(u.alloc(&d)), c.result) << "category " << c.category << " channels " << c.channels;
    }
    DSPFilter u;
    EXPECT_EQ(u.alloc(nullptr), ZVON_ERR_INVALID_PARAM);
}

// ---- pools

TEST(DSPConnectionPool, BlocksAreMultiplesOf128AndStopAt128Blocks)
{
    DSPConnectionPool pool;
    ASSERT_EQ(pool.init(200, 2, 2), ZVON_OK);
    EXPECT_EQ(pool.getBlockSize(), 256);
    EXPECT_EQ(pool.getBlockCount(), 1);
    DSPConnectionI* c = nullptr;
    // The pool starts with one block and adds more on demand until 128 blocks of 256 connections,
    // 32,768 in total, are handed out.
    for (int i = 0; i < 256 * DSPConnectionPool::kMaxBlocks; ++i)
        ASSERT_EQ(pool.alloc(&c, false), ZVON_OK) << i;
    EXPECT_EQ(pool.getBlockCount(), DSPConnectionPool::kMaxBlocks);
    EXPECT_EQ(pool.alloc(&c, false), ZVON_ERR_INTERNAL);
    // The failed alloc left `c` at the last good connection. Giving it back makes room for exactly
    // one more, and the pool returns the same one.
    ASSERT_EQ(pool.free(c, false), ZVON_OK);
    DSPConnectionI* again = nullptr;
    EXPECT_EQ(pool.alloc(&again, false), ZVON_OK);
    EXPECT_EQ(again, c);
    EXPECT_EQ(pool.init(-1, 2, 2), ZVON_ERR_INVALID_PARAM);

    DSPConnectionPool exact;
    ASSERT_EQ(exact.init(128, 2, 2), ZVON_OK);
    // The size is rounded to the next multiple of 128 above the request, even when the request is
    // itself a multiple: 128 gives 256, just as 200 does.
    EXPECT_EQ(exact.getBlockSize(), 256);
}

TEST(SpeakerLevelsPool, ReusesGivenBackArraysZeroed)
{
    SpeakerLevelsPool pool;
    pool.init(2, 2, 6, ZVON_SPEAKERMODE_STEREO);
    float* a = nullptr;
    float* b = nullptr;
    float* c = nullptr;
    ASSERT_EQ(pool.alloc(&a), ZVON_OK);
    ASSERT_EQ(pool.alloc(&b), ZVON_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.alloc(&c), ZVON_ERR_MEMORY);
    EXPECT_EQ(c, nullptr);
    // Index 11 is the last of the 2 x 6 levels, so finding it zero after reuse shows that the
    // clearing reaches the end of the array.
    a[11] = 3.0f;
    pool.free(a);
    ASSERT_EQ(pool.alloc(&c), ZVON_OK);
    EXPECT_EQ(c, a);
    EXPECT_EQ(c[11], 0.0f);

    SpeakerLevelsPool matrix;
    matrix.init(1, 2, 6, ZVON_SPEAKERMODE_MATRIX);
    // In matrix mode the row count follows the 6 input channels and not the 2 outputs that were
    // passed.
    EXPECT_EQ(matrix.getRows(), 6);
}

} // namespace
