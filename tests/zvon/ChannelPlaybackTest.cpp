// Playback through the public API: what channels render into the mix (exact copies at the
// mixer's rate, volume, pan, frequency, pause, mute and group settings), channel handles and
// their stamps, voices going virtual and coming back, and sync points.
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using zvontest::Renderer;

std::vector<int16_t> ramp(int frames, int channels)
{
    std::vector<int16_t> s(size_t(frames) * channels);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = int16_t((int(i) * 131) % 20000 - 10000);
    }
    return s;
}

TEST(ChannelPlaybackTest, StereoSampleAtTheMixerRateRendersExactly)
{
    Renderer r("exact", 22050, 2);
    const std::vector<int16_t> data = ramp(1000, 2);
    ZVON::Sound* sound = r.sound(data, 2, 22050);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    r.update(6);
    const std::vector<int16_t> out = r.finish();
    ASSERT_GE(out.size(), data.size() + 100);
    for (size_t i = 0; i < data.size(); ++i) {
        ASSERT_EQ(out[i], data[i]) << "sample " << i;
    }
    for (size_t i = data.size(); i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0) << "after the end, sample " << i;
    }
}

} // namespace
