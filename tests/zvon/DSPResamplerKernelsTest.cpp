// The fixed-point resampling kernels: exact copies at speed 1, interpolation, formats, layouts.
#include "DSPResamplerKernels.h"
#include "VectorLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace ZVON;

// Sixteen frames of three channels in every format, holding the same values k / 8.
struct Data {
    std::vector<int8_t> p8;
    std::vector<int16_t> p16;
    std::vector<uint8_t> p24;
    std::vector<int32_t> p32;
    std::vector<float> pf;
    std::vector<float> expected; // the value every format decodes to

    explicit Data(int samples)
    {
        for (int i = 0; i < samples; ++i) {
            const int k = (i * 5) % 15 - 7; // -7..7
            p8.push_back(int8_t(k * 16));
            p16.push_back(int16_t(k * 4096));
            const int32_t v24 = k * 1048576;
            p24.push_back(uint8_t(v24));
            p24.push_back(uint8_t(v24 >> 8));
            p24.push_back(uint8_t(v24 >> 16));
            p32.push_back(int32_t(k) * 268435456);
            pf.push_back(float(k) / 8.0f);
            expected.push_back(float(k) / 8.0f);
        }
    }
    const void* of(int format) const
    {
        switch (format) {
        case 1: return p8.data();
        case 2: return p16.data();
        case 3: return p24.data();
        case 4: return p32.data();
        default: return pf.data();
        }
    }
};

using KernelFn = void (*)(float*, int, const void*, int, ZVON_FIXED64*, ZVON_FIXED64, int);

TEST(ResamplerKernels, SpeedOneReproducesEveryFormatAndLayoutExactly)
{
    const Data data(3 * 17);
    for (KernelFn kernel : {&ZVON_Resampler_NoInterp, &ZVON_Resampler_Linear}) {
        for (int format = 1; format <= 5; ++format) {
            for (int channels : {1, 2, 3}) {
                const int frames = 16; // the data holds 17 frames: one frame of lookahead
                std::vector<float> out(size_t(frames * channels), -9.0f);
                ZVON_FIXED64 pos = 0;
                kernel(out.data(), frames, data.of(format), format, &pos, ZVON_FIXED_ONE, channels);
                EXPECT_EQ(pos, ZVON_FIXED64(frames) << 32);
                for (int i = 0; i < frames * channels; ++i)
                    ASSERT_EQ(out[size_t(i)], data.expected[size_t(i)])
                        << "format " << format << " channels " << channels << " sample " << i;
            }
        }
    }
}

TEST(ResamplerKernels, LinearBlendsNeighboursByTheFraction)
{
    const float mono[4] = {0.0f, 1.0f, -1.0f, 0.5f};
    float out[6];
    ZVON_FIXED64 pos = 0;
    // Speed 0.5: 0, 0.5 of the way, 1, ...
    ZVON_Resampler_Linear(out, 6, mono, 5, &pos, ZVON_FIXED_ONE / 2, 1);
    const float want[6] = {0.0f, 0.5f, 1.0f, 0.0f, -1.0f, -0.25f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[i], want[i]) << i;
    EXPECT_EQ(pos, 3 * ZVON_FIXED_ONE);

    // A quarter of the way, per channel of a stereo pair.
    const int16_t stereo[4] = {0, 16384, 16384, -16384};
    float st[2];
    pos = ZVON_FIXED_ONE / 4;
    ZVON_Resampler_Linear(st, 1, stereo, 2, &pos, ZVON_FIXED_ONE, 2);
    EXPECT_FLOAT_EQ(st[0], 0.125f);
    EXPECT_FLOAT_EQ(st[1], 0.25f);
}

TEST(ResamplerKernels, NoInterpHoldsTheFrameUnderThePosition)
{
    const float mono[3] = {0.1f, 0.2f, 0.3f};
    float out[6];
    ZVON_FIXED64 pos = 0;
    ZVON_Resampler_NoInterp(out, 6, mono, 5, &pos, ZVON_FIXED_ONE / 2, 1);
    const float want[6] = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
}

TEST(ResamplerKernels, FractionCarriesIntoTheFrameWord)
{
    const float mono[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    float out[3];
    ZVON_FIXED64 pos = 0xFFFFFFFFull; // frame 0, fraction just below one
    ZVON_Resampler_NoInterp(out, 3, mono, 5, &pos, 1, 1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f); // the carry moved to frame 1
    EXPECT_EQ(pos, ZVON_FIXED_ONE + 2);
}

TEST(ResamplerKernels, NegatedSpeedReadsBackwards)
{
    const int16_t mono[4] = {0, 8192, 16384, 24576};
    float out[4];
    ZVON_FIXED64 pos = 3 * ZVON_FIXED_ONE;
    ZVON_Resampler_NoInterp(out, 4, mono, 2, &pos, ZVON_FIXED64(0) - ZVON_FIXED_ONE, 1);
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(pos, ZVON_FIXED64(0) - ZVON_FIXED_ONE); // one frame before the start, wrapped
}

// Resamples frames of mono 16-bit data (or, with format 1, 8-bit data: the low bytes of the same
// buffer read as bytes) from start at every vector level and checks each result against the
// plain kernel's: the same floats, bit for bit, and the same final position.
void expectVectorEqualsPlain(const int16_t* data, ZVON_FIXED64 start, ZVON_FIXED64 step, int frames, int format = 2,
                             int channels = 1)
{
    const size_t samples = size_t(frames) * size_t(channels) + 1;
    std::vector<float> plain(samples, -9.0f);
    ZVON_FIXED64 plainPos = start;
    ZVON_Resampler_LinearPlain(plain.data(), frames, data, format, &plainPos, step, channels);
    zvontest::forEachVectorLevel([&](ZVON_VECTOR_LEVEL) {
        std::vector<float> fast(samples, -9.0f);
        ZVON_FIXED64 fastPos = start;
        ZVON_Resampler_Linear(fast.data(), frames, data, format, &fastPos, step, channels);
        ASSERT_EQ(fastPos, plainPos) << "speed " << step << " start " << start << " frames " << frames;
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)), 0)
            << "speed " << step << " start " << start << " frames " << frames;
    });
}

// The vector paths of mono 16-bit data (and of stereo 16-bit data) equal the plain kernel bit for bit at every vector level:
// every sample, every block length (tails included), every speed the mixer uses and some it
// rarely does.
TEST(ResamplerKernels, VectorLinearEqualsThePlainKernelExactly)
{
    std::vector<int16_t> data(70000);
    uint32_t seed = 2024;
    for (int16_t& s : data) {
        seed = seed * 1664525u + 1013904223u;
        s = int16_t(seed >> 16);
    }
    data[5] = INT16_MIN;
    data[6] = INT16_MAX;
    const ZVON_FIXED64 speeds[] = {
        ZVON_FixedSpeed(22050.0f, 48000), ZVON_FixedSpeed(11025.0f, 48000), ZVON_FixedSpeed(44100.0f, 48000),
        ZVON_FixedSpeed(48000.0f, 22050), ZVON_FixedSpeed(8000.0f, 44100), 0x0000000100000001ull, 0x00000000FFFFFFFFull,
        0x0000000000000101ull, 0x0000000380000000ull, ~ZVON_FixedSpeed(22050.0f, 48000) + 1,   // backwards
    };
    const ZVON_FIXED64 starts[] = {0, 0x7FFFFFFFull, 0x00000003FFFFFFFFull, (ZVON_FIXED64(30000) << 32) | 0x12345678u};
    for (ZVON_FIXED64 speed : speeds) {
        const bool backwards = speed > (ZVON_FIXED64(1) << 63);
        for (ZVON_FIXED64 start : starts) {
            if (backwards && (start >> 32) < 20000)
                continue;   // backwards only from far enough in
            for (int frames : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 1000}) {
                for (const int format : {2, 1}) {
                    expectVectorEqualsPlain(data.data(), start, speed, frames, format);
                    if (HasFatalFailure())
                        return;
                }
                {
                    // Stereo 16-bit: the same words as pairs of frames.
                    expectVectorEqualsPlain(data.data(), start, speed, frames, 2, 2);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// The same over random segments: random samples, start positions (whole and fraction), speeds
// from a crawl to eight times the data's rate in both directions, and block lengths, so that
// every lane arrangement and tail the vector paths have meets the plain kernel.
TEST(ResamplerKernels, VectorLinearEqualsThePlainKernelOverRandomSegments)
{
    std::mt19937_64 rng(20261212);
    std::vector<int16_t> data(1 << 16);
    for (int16_t& s : data)
        s = int16_t(rng());
    for (size_t i = 0; i < data.size(); i += 997)
        data[i] = (i / 997) % 2 ? INT16_MIN : INT16_MAX;
    const auto below = [&rng](uint64_t n) { return n ? rng() % n : 0; };
    for (int trial = 0; trial < 4000; ++trial) {
        const int frames = int(trial % 2 ? below(24) : below(1100));
        ZVON_FIXED64 speed = 0;
        switch (trial % 5) {
        case 0: speed = below(ZVON_FIXED_ONE); break;                      // slower than the data
        case 1: speed = ZVON_FIXED_ONE - (1u << 28) + below(1u << 29); break; // about its rate
        case 2: speed = ZVON_FIXED_ONE + below(7 * ZVON_FIXED_ONE); break;     // faster
        case 3: speed = below(1u << 16); break;                               // hardly moving
        default: speed = below(ZVON_FIXED_ONE * 3 / 2); break;
        }
        const bool backwards = trial % 3 == 2;
        const uint64_t span = ((speed * uint64_t(frames)) >> 32) + 2; // data frames the segment covers
        const uint64_t room = data.size() - 2 - span;
        const uint64_t frame = backwards ? span + below(room) : below(room);
        const ZVON_FIXED64 start = (frame << 32) | (rng() & 0xFFFFFFFFu);
        const ZVON_FIXED64 step = backwards ? ZVON_FIXED64(0) - speed : speed;
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        for (const int format : {2, 1}) {
            expectVectorEqualsPlain(data.data(), start, step, frames, format);
            if (HasFatalFailure())
                return;
        }
    }
}

// Samples placed against an unreadable page: right after the last sample (atEnd) or right before
// the first, so that a read one sample beyond stops the test at once.
class GuardedSamples {
public:
    GuardedSamples(const std::vector<int16_t>& samples, bool atEnd)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t bytes = samples.size() * sizeof(int16_t);
        m_nDataPages = (bytes + page - 1) / page;
        m_nSize = (m_nDataPages + 1) * page;
        void* map = mmap(nullptr, m_nSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            return;
        m_pMap = static_cast<unsigned char*>(map);
        unsigned char* guard = atEnd ? m_pMap + m_nDataPages * page : m_pMap;
        unsigned char* first = atEnd ? guard - bytes : guard + page;
        std::memcpy(first, samples.data(), bytes);
        mprotect(guard, page, PROT_NONE);
        m_pData = reinterpret_cast<const int16_t*>(first);
    }
    ~GuardedSamples()
    {
        if (m_pMap)
            munmap(m_pMap, m_nSize);
    }
    GuardedSamples(const GuardedSamples&) = delete;
    GuardedSamples& operator=(const GuardedSamples&) = delete;

    const int16_t* data() const { return m_pData; }

private:
    unsigned char* m_pMap = nullptr;
    size_t m_nSize = 0;
    size_t m_nDataPages = 0;
    const int16_t* m_pData = nullptr;
};

// Every path reads exactly the frames the plain kernel reads: a segment that ends (or, played
// backwards, starts) at the last readable frame does not touch the page beyond it, whatever
// the speed, start fraction and length.
TEST(ResamplerKernels, VectorLinearReadsNoFrameBeyondThePlainKernels)
{
    std::mt19937_64 rng(77);
    std::vector<int16_t> samples(3000);
    for (int16_t& s : samples)
        s = int16_t(rng());
    const GuardedSamples afterEnd(samples, true);
    const GuardedSamples beforeStart(samples, false);
    ASSERT_TRUE(afterEnd.data() && beforeStart.data());
    const ZVON_FIXED64 speeds[] = {ZVON_FixedSpeed(22050.0f, 48000), ZVON_FixedSpeed(44100.0f, 48000),
                                   ZVON_FixedSpeed(11025.0f, 48000), ZVON_FixedSpeed(32000.0f, 48000),
                                   ZVON_FixedSpeed(48000.0f, 44100), 0x00000000DB6DB6DAull, 0x0000000000010000ull};
    for (ZVON_FIXED64 speed : speeds) {
        for (int frames : {1, 7, 8, 9, 16, 17, 100, 1000}) {
            for (uint32_t fraction : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                // The last output frame sits in the last frame but one (whose neighbour is the
                // last sample) or, backwards, in the first frame. 8-bit data (format 1) reads the
                // same bytes as twice as many frames.
                for (const int format : {2, 1}) {
                    const size_t count = format == 1 ? 2 * samples.size() : samples.size();
                    const ZVON_FIXED64 travel = ZVON_FIXED64(frames - 1) * speed;
                    const ZVON_FIXED64 lastForwards = ZVON_FIXED64(count - 2) << 32 | fraction;
                    if (travel > lastForwards)
                        continue;
                    zvontest::forEachVectorLevel([&](ZVON_VECTOR_LEVEL) {
                        std::vector<float> out(static_cast<size_t>(frames));
                        ZVON_FIXED64 pos = lastForwards - travel;
                        ZVON_Resampler_Linear(out.data(), frames, afterEnd.data(), format, &pos, speed, 1);
                        pos = travel + fraction;
                        ZVON_Resampler_Linear(out.data(), frames, beforeStart.data(), format, &pos,
                                              ZVON_FIXED64(0) - speed, 1);
                    });
                }
            }
        }
    }
}

TEST(ResamplerKernels, UnknownFormatWritesNothingAndKeepsThePosition)
{
    const int16_t mono[4] = {1, 2, 3, 4};
    for (int format : {0, 6, 7, 10}) {
        float out[2] = {-3.0f, -3.0f};
        ZVON_FIXED64 pos = ZVON_FIXED_ONE;
        ZVON_Resampler_Linear(out, 2, mono, format, &pos, ZVON_FIXED_ONE, 1);
        EXPECT_EQ(out[0], -3.0f) << format;
        EXPECT_EQ(pos, ZVON_FIXED_ONE) << format;
    }
}

} // namespace
