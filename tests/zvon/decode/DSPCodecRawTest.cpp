// Raw decoding units: a pool of them lends and takes back units like the other kinds, and a unit
// plays headerless PCM of every plain format as the 16-bit samples it holds, mono and stereo,
// through the last short block to silence, and from a posted seek.
#include "PlaybackTestSupport.h"
#include "SampleSoftware.h"
#include "SystemI.h"
#include "decode/DSPCodecPool.h"
#include "decode/DSPCodecRaw.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using zvontest::Renderer;

// The renderer, the sounds and the unit's frequency all use this one rate, so a unit steps one
// source frame for each output frame and its output can be compared sample for sample.
constexpr int kRate = 22050;

TEST(DSPCodecRawTest, APoolOfRawUnitsLendsEachOnce)
{
    Renderer r("raw_pool", kRate, 2);
    auto* system = static_cast<ZVON::SystemI*>(r.system());
    ZVON::DSPCodecPool pool;
    // Three refusals, each with its own error: no system, 256 units, and a category that is not a
    // decoder. None of them spoils the pool, since the init after them succeeds on the same
    // object.
    EXPECT_EQ(pool.init(nullptr, ZVON::ZVON_DSP_CATEGORY_DECODER_RAW, 256, 3), ZVON_ERR_NEEDS_SOFTWARE);
    EXPECT_EQ(pool.init(system, ZVON::ZVON_DSP_CATEGORY_DECODER_RAW, 256, 256), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(pool.init(system, ZVON::ZVON_DSP_CATEGORY_SOUNDCARD, 256, 3), ZVON_ERR_FORMAT);
    ASSERT_EQ(pool.init(system, ZVON::ZVON_DSP_CATEGORY_DECODER_RAW, 1152, 3), ZVON_OK);
    // A repeated init is accepted when it asks for the same three units, even with another block
    // size (256 after 1152), while a different count is refused.
    EXPECT_EQ(pool.init(system, ZVON::ZVON_DSP_CATEGORY_DECODER_RAW, 256, 3), ZVON_OK);
    EXPECT_EQ(pool.init(system, ZVON::ZVON_DSP_CATEGORY_DECODER_RAW, 256, 4), ZVON_ERR_INTERNAL);
    ZVON::DSPCodec* units[3] = {};
    for (ZVON::DSPCodec*& unit : units) {
        ASSERT_EQ(pool.alloc(&unit), ZVON_OK);
        ASSERT_NE(dynamic_cast<ZVON::DSPCodecRaw*>(unit), nullptr);
        EXPECT_EQ(unit->getDescription().category, ZVON::ZVON_DSP_CATEGORY_DECODER_RAW);
        // Whatever block size the pool was asked for.
        EXPECT_EQ(unit->getDescription().resamplerblocklength, ZVON::DSPCodecRaw::kBlockFrames);
    }
    EXPECT_NE(units[0], units[1]);
    EXPECT_NE(units[1], units[2]);
    // All three units are lent by now, so a fourth alloc must fail and leave the pointer null, and
    // areAnyFree answers with the same error.
    ZVON::DSPCodec* none = nullptr;
    EXPECT_EQ(pool.alloc(&none), ZVON_ERR_VOICE_POOL_INDEX);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(pool.areAnyFree(), ZVON_ERR_VOICE_POOL_INDEX);
    // The middle unit is given back, so it is the only free one and the next alloc has to return
    // exactly that pointer.
    pool.free(units[1]);
    EXPECT_EQ(pool.areAnyFree(), ZVON_OK);
    ZVON::DSPCodec* again = nullptr;
    ASSERT_EQ(pool.alloc(&again), ZVON_OK);
    EXPECT_EQ(again, units[1]);
    EXPECT_EQ(pool.getInUse(), 3);
    // The pool closes although all three units are still lent, and its count drops to zero.
    EXPECT_EQ(pool.close(), ZVON_OK);
    EXPECT_EQ(pool.getCount(), 0);
}

// Headerless data of `format` holding exactly the 16-bit values `pcm` (8-bit data: the high bytes).
std::vector<uint8_t> encode(const std::vector<int16_t>& pcm, ZVON_SOUND_FORMAT format)
{
    std::vector<uint8_t> bytes;
    for (int16_t v : pcm) {
        // Bytes go out lowest first, and the wider formats put zero bytes below the 16-bit value.
        // For 0x1234, PCM8 holds 12, PCM16 34 12, PCM24 00 34 12 and PCM32 00 00 34 12.
        switch (format) {
        case ZVON_SOUND_FORMAT_PCM8: bytes.push_back(uint8_t(int8_t(v >> 8))); break;
        case ZVON_SOUND_FORMAT_PCM16: bytes.insert(bytes.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)}); break;
        case ZVON_SOUND_FORMAT_PCM24:
            bytes.insert(bytes.end(), {0, uint8_t(v), uint8_t(uint16_t(v) >> 8)});
            break;
        case ZVON_SOUND_FORMAT_PCM32:
            bytes.insert(bytes.end(), {0, 0, uint8_t(v), uint8_t(uint16_t(v) >> 8)});
            break;
        default: {
            // Exact both ways: a float holds any 16-bit integer, and dividing by a power of two
            // changes only the exponent, so multiplying by 32768 in play gives back the same
            // value.
            const float f = float(v) / 32768.0f;
            uint8_t b[4];
            std::memcpy(b, &f, 4);
            bytes.insert(bytes.end(), b, b + 4);
            break;
        }
        }
    }
    return bytes;
}

// Plays `frames` frames of the unit through its resampling at the sample's own rate, as 16-bit
// values, the way the mixer pulls it.
std::vector<int16_t> play(ZVON::DSPCodec* unit, int channels, unsigned int frames, unsigned int& tick)
{
    std::vector<int16_t> out;
    std::vector<float> block(Renderer::kBlock * 2);
    // Whole blocks are pulled until there is enough, and the surplus is cut off at the end. The
    // unit may therefore stand further on than the frames returned, so a caller that needs a known
    // position has to seek.
    while (out.size() < size_t(frames) * size_t(channels)) {
        float* result = nullptr;
        // Set again on each pass because execute takes it by pointer; the copy below goes by the
        // length that comes back. Samples are read through result, which execute sets, and not
        // from block directly.
        unsigned int length = Renderer::kBlock;
        int outChannels = 0;
        EXPECT_EQ(unit->execute(block.data(), &result, &length, channels, &outChannels, ZVON_SPEAKERMODE_STEREO, tick++),
                  ZVON_OK);
        EXPECT_EQ(outChannels, channels);
        // A finished unit gives the mix nothing.
        const bool silent = unit->isSilent();
        // For a silent unit result is not read at all and zeros are stored, which is how the end
        // of the sample becomes comparable output.
        for (unsigned int i = 0; i < length * unsigned(channels); ++i) {
            out.push_back(silent ? 0 : int16_t(result[i] * 32768.0f));
        }
    }
    out.resize(size_t(frames) * size_t(channels));
    return out;
}

TEST(DSPCodecRawTest, EveryPlainFormatPlaysAsItsSixteenBitSamples)
{
    struct Case {
        ZVON_SOUND_FORMAT eFormat;
        int nChannels;
    };
    const Case cases[] = {
        {ZVON_SOUND_FORMAT_PCM8, 1},  {ZVON_SOUND_FORMAT_PCM16, 1}, {ZVON_SOUND_FORMAT_PCM16, 2},
        {ZVON_SOUND_FORMAT_PCM24, 2}, {ZVON_SOUND_FORMAT_PCM32, 1}, {ZVON_SOUND_FORMAT_PCMFLOAT, 2},
    };
    const unsigned int frames = 1000;  // three whole blocks and a short one
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.eFormat << ", " << c.nChannels << " channels");
        Renderer r("raw_unit", kRate, 2);
        auto* system = static_cast<ZVON::SystemI*>(r.system());
        std::vector<int16_t> pcm(size_t(frames) * size_t(c.nChannels));
        // A fixed seed gives the same noise on every run, so a failure can be repeated, and noise
        // makes a slip of even one frame show up as a difference.
        uint32_t seed = 12345;
        for (int16_t& v : pcm) {
            seed = seed * 1103515245u + 12345u;
            v = int16_t(seed >> 16);
            // PCM8 keeps only the high byte, so the low one is cleared to let the expected values
            // survive the trip: 0x12FF becomes 0x1200, stored as 12.
            if (c.eFormat == ZVON_SOUND_FORMAT_PCM8) {
                v = int16_t(v & 0xFF00);
            }
        }
        const std::vector<uint8_t> data = encode(pcm, c.eFormat);
        // The data has no header, so its size, channels, rate and format can come only from this
        // structure.
        ZVON_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = unsigned(data.size());
        info.numchannels = c.nChannels;
        info.defaultfrequency = kRate;
        info.format = c.eFormat;
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(r->createSound(reinterpret_cast<const char*>(data.data()),
                                 ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE, &info, &sound),
                  ZVON_OK);
        ZVON::DSPCodecPool pool;
        ASSERT_EQ(pool.init(system, ZVON::ZVON_DSP_CATEGORY_DECODER_RAW, 256, 1), ZVON_OK);
        ZVON::DSPCodec* unit = nullptr;
        ASSERT_EQ(pool.alloc(&unit), ZVON_OK);
        // The unit is driven by hand, without a channel: it gets its sample, then its rate, and is
        // marked unfinished before the first block is pulled. The static casts are unchecked and
        // rely on a software sound being a SampleSoftware.
        ASSERT_EQ(unit->setSample(static_cast<ZVON::SampleSoftware*>(static_cast<ZVON::SoundI*>(sound))), ZVON_OK);
        ASSERT_EQ(unit->setFrequency(float(kRate)), ZVON_OK);
        ASSERT_EQ(unit->setFinished(false, true), ZVON_OK);
        unsigned int tick = 1;
        const auto frame = [&](unsigned int n) { return pcm.begin() + long(n) * c.nChannels; };
        EXPECT_EQ(play(unit, c.nChannels, 600, tick), std::vector<int16_t>(frame(0), frame(600)));
        // A seek back while playing: the next blocks play from there, to the end and then silence.
        unit->postSeek(100);
        // Frames 100 to 999 and then 300 frames of zeros make 1200 frames, the number asked of
        // play below; in stereo that is 2400 values.
        std::vector<int16_t> expected(frame(100), frame(frames));
        expected.resize(expected.size() + 300 * size_t(c.nChannels), 0);
        const std::vector<int16_t> got = play(unit, c.nChannels, frames - 100 + 300, tick);
        // The sizes must be equal before mismatch runs, because it walks expected as far as got
        // reaches.
        ASSERT_EQ(got.size(), expected.size());
        const auto differ = std::mismatch(got.begin(), got.end(), expected.begin());
        EXPECT_EQ(differ.first, got.end()) << "first difference at sample " << (differ.first - got.begin());
        // The unit goes back and the pool closes while the sample it was playing still exists.
        pool.free(unit);
        EXPECT_EQ(pool.close(), ZVON_OK);
        sound->release();
    }
}

TEST(DSPCodecRawTest, ARawUnitRefusesCompressedSamples)
{
    Renderer r("raw_refuse", kRate, 2);
    auto* system = static_cast<ZVON::SystemI*>(r.system());
    // The content does not matter, as nothing is decoded here; only the format of the sample is
    // put to the test.
    const std::vector<uint8_t> adpcm(36 * 4, 0);
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(adpcm.size());
    info.numchannels = 1;
    info.defaultfrequency = kRate;
    info.format = ZVON_SOUND_FORMAT_IMAADPCM;
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(r->createSound(reinterpret_cast<const char*>(adpcm.data()),
                             ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE |
                                 ZVON_MODE_CREATE_COMPRESSED,
                             &info, &sound),
              ZVON_OK);
    ZVON::DSPCodecPool pool;
    ASSERT_EQ(pool.init(system, ZVON::ZVON_DSP_CATEGORY_DECODER_RAW, 256, 1), ZVON_OK);
    ZVON::DSPCodec* unit = nullptr;
    ASSERT_EQ(pool.alloc(&unit), ZVON_OK);
    // A sample kept as IMA ADPCM is refused by its format, and a null sample gets the same error
    // rather than being accepted as a way to detach.
    EXPECT_EQ(unit->setSample(static_cast<ZVON::SampleSoftware*>(static_cast<ZVON::SoundI*>(sound))), ZVON_ERR_FORMAT);
    EXPECT_EQ(unit->setSample(nullptr), ZVON_ERR_FORMAT);
    sound->release();
}

} // namespace
