// Test support for the reverbs: impulse responses rendered in non-real time through the
// system's global reverb, and their decay measured by Schroeder's backward integration.
#pragma once

#include "PlaybackTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zvontest {

// The reverb time of an impulse response: the energy decay curve (backward integral of the
// squared response) in dB, a least-squares line through its part between fromDb and toDb below
// its start, extrapolated to -60 dB. 0 when the curve never gets that low.
inline double schroederRT60(const std::vector<float>& h, int rate, double fromDb = -5.0, double toDb = -25.0)
{
    std::vector<double> edc(h.size() + 1, 0.0);
    for (size_t i = h.size(); i-- > 0;) {
        edc[i] = edc[i + 1] + double(h[i]) * double(h[i]);
    }
    if (edc[0] <= 0.0) {
        return 0.0;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    bool reached = false;
    for (size_t i = 0; i < h.size(); ++i) {
        const double db = 10.0 * std::log10(std::max(edc[i], 1e-300) / edc[0]);
        if (db > fromDb) {
            continue;
        }
        if (db < toDb) {
            reached = true;
            break;
        }
        const double t = double(i) / rate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++n;
    }
    if (!reached || n < 2) {
        return 0.0;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

// A second-order band-pass (constant peak gain) around f Hz with quality q, applied in place.
inline void bandPass(std::vector<float>& x, double f, double q, int rate)
{
    const double w = 2.0 * M_PI * f / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& s : x) {
        const double in = s;
        const double y = b0 * in + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        s = float(y);
    }
}

// The global reverb's instance 0 in an environment (room 0 mB, reverb 0 mB, full diffusion and
// density unless changed by `adjust`), fed by one click of a channel whose direct sound is off;
// the left channel of `seconds` of output, from the click on.
template <class Adjust>
std::vector<float> globalReverbImpulse(const std::string& name, int rate, double seconds, Adjust adjust)
{
    Renderer r(name, rate, 2, 8, 8);
    ZVON_REVERB_PROPERTIES p = {};
    p.instance = 0;
    EXPECT_EQ(r->getReverbProperties(&p), ZVON_OK);
    p.environment = 0;
    p.room = 0;
    p.roomHF = 0;
    p.reflections = -10000;
    p.reverb = 0;
    p.diffusion = 100.0f;
    p.density = 100.0f;
    adjust(p);
    EXPECT_EQ(r->setReverbProperties(&p), ZVON_OK);
    std::vector<int16_t> click(64, 0);
    click[0] = 32767;
    ZVON::Sound* sound = r.sound(click, 1, rate);
    ZVON::Channel* channel = nullptr;
    EXPECT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, true, &channel), ZVON_OK);
    ZVON_REVERB_CHANNELPROPERTIES send = {};
    send.flags = ZVON_REVERB_CHANNELFLAGS_INSTANCE0;
    EXPECT_EQ(channel->getReverbProperties(&send), ZVON_OK);
    send.direct = -10000;
    send.room = 0;
    EXPECT_EQ(channel->setReverbProperties(&send), ZVON_OK);
    EXPECT_EQ(channel->setPaused(false), ZVON_OK);
    const int updates = int(std::ceil(seconds * rate / Renderer::kBlock));
    r.update(updates);
    const std::vector<int16_t> mix = r.finish();
    std::vector<float> left;
    for (size_t i = 0; i + 1 < mix.size(); i += 2) {
        left.push_back(float(mix[i]) / 32768.0f);
    }
    return left;
}

} // namespace zvontest
