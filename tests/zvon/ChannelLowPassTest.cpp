// The software voices' low-pass unit (systems made with ZVON_INIT_SOFTWARE_OCCLUSION or
// ZVON_INIT_SOFTWARE_HRTF): occlusion and the voice's angle become a cutoff instead of a gain.
// Each render is compared with the same sound through a "ZVON Lowpass Simple" unit added to a
// plain system's channel at the cutoff worked out by hand.
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace ZVON;
using zvontest::Renderer;

constexpr int kLowPassRate = 48000;
constexpr size_t kLowPassBlock = Renderer::kBlock;
constexpr int kLowPassSimple = 19;  // DSP type of "ZVON Lowpass Simple"

std::vector<int16_t> noise(int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames));
    uint32_t seed = 12345;
    for (int16_t& s : out) {
        seed = seed * 1664525u + 1013904223u;
        s = int16_t(int32_t(seed >> 16) - 32768) / 2;
    }
    return out;
}

struct Placement {
    ZVON_VECTOR position;
    float wallOcclusion;  // a wall between listener and source with this direct occlusion; 0 none
    float cutoff;         // a low-pass unit added to the channel at this cutoff; 0 none
};

// Renders 12 blocks of noise placed as asked.
std::vector<int16_t> render(const std::string& name, ZVON_INITFLAGS flags, const Placement& p)
{
    Renderer r(name, kLowPassRate, 2, 100, 64, flags);
    Sound* sound = r.sound(noise(4800), 1, kLowPassRate, ZVON_MODE_3D | ZVON_MODE_LOOP_NORMAL);
    Channel* channel = nullptr;
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    const ZVON_VECTOR still = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(channel->set3DMinMaxDistance(10.0f, 10000.0f), ZVON_OK);
    EXPECT_EQ(channel->set3DAttributes(&p.position, &still), ZVON_OK);
    Geometry* wall = nullptr;
    if (p.wallOcclusion > 0.0f) {
        EXPECT_EQ(r->createGeometry(1, 4, &wall), ZVON_OK);
        const ZVON_VECTOR square[4] = {{-10, -10, 3}, {10, -10, 3}, {10, 10, 3}, {-10, 10, 3}};
        int index = -1;
        EXPECT_EQ(wall->addPolygon(p.wallOcclusion, 0.0f, true, 4, square, &index), ZVON_OK);
    }
    DSP* unit = nullptr;
    if (p.cutoff > 0.0f) {
        EXPECT_EQ(r->createDSPByType(kLowPassSimple, &unit), ZVON_OK);
        EXPECT_EQ(unit->setParameter(0, p.cutoff), ZVON_OK);
        EXPECT_EQ(channel->addDSP(unit), ZVON_OK);
    }
    EXPECT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(12);
    std::vector<int16_t> mix = r.finish();
    EXPECT_EQ(mix.size(), 12 * kLowPassBlock * 2);
    return mix;
}

// Largest difference of two renders, and the RMS of the first (to show it is no silence).
void expectSame(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int tolerance)
{
    ASSERT_EQ(a.size(), b.size());
    int worst = 0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        sum += double(a[i]) * double(a[i]);
    }
    EXPECT_LE(worst, tolerance);
    EXPECT_GT(std::sqrt(sum / double(a.size())), 1000.0);
}

TEST(ChannelLowPassTest, OcclusionBecomesACutoffAndLeavesTheDirectLevelAlone)
{
    // Direct occlusion 0.5: g = 0.5, cutoff 22,050 x g x g = 5,512.5 Hz.
    const ZVON_VECTOR behind = {0.0f, 0.0f, 6.0f};
    const std::vector<int16_t> occluded = render("Occluded", ZVON_INIT_SOFTWARE_OCCLUSION, {behind, 0.5f, 0.0f});
    const std::vector<int16_t> filtered = render("Filtered", 0, {behind, 0.0f, 5512.5f});
    expectSame(occluded, filtered, 2);
    // Without the flag the same wall lowers the level instead.
    const std::vector<int16_t> lowered = render("Lowered", 0, {behind, 0.5f, 0.0f});
    const std::vector<int16_t> open = render("Open", 0, {behind, 0.0f, 0.0f});
    for (size_t i = 4 * kLowPassBlock * 2; i < open.size(); i += 97) {
        EXPECT_NEAR(lowered[i], open[i] / 2, 2) << i;
    }
}

TEST(ChannelLowPassTest, TheLowPassGainLowersTheCutoffWithTheOcclusion)
{
    // No wall, low-pass gain 0.5 set while paused: the same 5,512.5 Hz as an occlusion of 0.5.
    Renderer r("Gain", kLowPassRate, 2, 100, 64, ZVON_INIT_SOFTWARE_OCCLUSION);
    Sound* sound = r.sound(noise(4800), 1, kLowPassRate, ZVON_MODE_3D | ZVON_MODE_LOOP_NORMAL);
    Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    const ZVON_VECTOR at = {0.0f, 0.0f, 6.0f};
    const ZVON_VECTOR still = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(channel->set3DMinMaxDistance(10.0f, 10000.0f), ZVON_OK);
    ASSERT_EQ(channel->set3DAttributes(&at, &still), ZVON_OK);
    ASSERT_EQ(channel->setLowPassGain(0.5f), ZVON_OK);
    float gain = 0.0f;
    ASSERT_EQ(channel->getLowPassGain(&gain), ZVON_OK);
    EXPECT_EQ(gain, 0.5f);
    ASSERT_EQ(channel->setPaused(false), ZVON_OK);
    r.update(12);
    expectSame(r.finish(), render("GainReference", 0, {at, 0.0f, 5512.5f}), 2);
}

TEST(ChannelLowPassTest, WithTheAngleFlagTheCutoffFallsBesideAndBehind)
{
    // 120 degrees from straight ahead: 4,000 + (1 - (120 - 90) / 90) x 18,050 Hz.
    const ZVON_VECTOR beside = {0.8660254f, 0.0f, -0.5f};
    expectSame(render("Angle", ZVON_INIT_SOFTWARE_HRTF, {beside, 0.0f, 0.0f}),
               render("AngleReference", 0, {beside, 0.0f, 4000.0f + (2.0f / 3.0f) * 18050.0f}), 2);
    // Straight behind: the low-pass frequency itself.
    const ZVON_VECTOR behind = {0.0f, 0.0f, -1.0f};
    expectSame(render("Behind", ZVON_INIT_SOFTWARE_HRTF, {behind, 0.0f, 0.0f}),
               render("BehindReference", 0, {behind, 0.0f, 4000.0f}), 2);
    // Straight ahead the unit is bypassed: the render equals one without any unit.
    const ZVON_VECTOR ahead = {0.0f, 0.0f, 1.0f};
    expectSame(render("Ahead", ZVON_INIT_SOFTWARE_HRTF, {ahead, 0.0f, 0.0f}),
               render("AheadReference", 0, {ahead, 0.0f, 0.0f}), 0);
}

} // namespace
