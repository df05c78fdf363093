// Two systems mixing effect units on two threads at once: each unit keeps its own working state,
// so both renders come out sample for sample the same as either alone. Run under
// ThreadSanitizer (RAVELMOOR_SANITIZER=thread) this also shows the units share nothing unlocked.
#include "EffectTestSupport.h"
#include "PlaybackTestSupport.h"

#include <thread>

namespace {

using zvontest::Renderer;

// A system playing a tone through a pitch shifter and the filters on its master group.
struct EffectRender {
    explicit EffectRender(const std::string& name) : r(name, 48000, 2)
    {
        ZVON::ChannelGroup* master = nullptr;
        EXPECT_EQ(r->getMasterChannelGroup(&master), ZVON_OK);
        const std::vector<std::pair<int, std::vector<float>>> chain = {
            {11, {1.5f}}, {5, {300.0f, 2.0f}}, {3, {6000.0f}}, {4, {5000.0f, 20.0f}}, {19, {9000.0f}}, {10, {2000.0f, 1.0f, 2.0f}}};
        for (const auto& [type, params] : chain) {
            ZVON::DSP* unit = nullptr;
            EXPECT_EQ(r->createDSPByType(type, &unit), ZVON_OK);
            for (size_t i = 0; i < params.size(); ++i)
                EXPECT_EQ(unit->setParameter(int(i), params[i]), ZVON_OK);
            EXPECT_EQ(master->addDSP(unit), ZVON_OK);
        }
        ZVON::DSP* tone = nullptr;
        EXPECT_EQ(r->createDSPByType(2, &tone), ZVON_OK);
        EXPECT_EQ(tone->setParameter(0, 2.0f), ZVON_OK);  // saw: rich in harmonics
        EXPECT_EQ(tone->setParameter(1, 330.0f), ZVON_OK);
        EXPECT_EQ(r->playDSP(ZVON_CHANNEL_FREE, tone, false, nullptr), ZVON_OK);
    }
    Renderer r;
};

TEST(EffectThreadsTest, TwoSystemsMixingAtOnceRenderAsEachAlone)
{
    const int blocks = 200;
    std::vector<int16_t> alone;
    {
        EffectRender one("alone");
        one.r.update(blocks);
        alone = one.r.finish();
    }
    EffectRender a("first");
    EffectRender b("second");
    std::thread ta([&] { a.r.update(blocks); });
    std::thread tb([&] { b.r.update(blocks); });
    ta.join();
    tb.join();
    const std::vector<int16_t> outA = a.r.finish();
    const std::vector<int16_t> outB = b.r.finish();
    ASSERT_EQ(outA.size(), alone.size());
    ASSERT_GT(zvontest::rms(std::vector<float>(alone.begin(), alone.end())), 1000.0);
    EXPECT_EQ(outA, alone);
    EXPECT_EQ(outB, alone);
}

} // namespace
