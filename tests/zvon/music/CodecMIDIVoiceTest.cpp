// MIDI voices: the articulation a voice takes from its connection blocks (as tables of blocks and
// the settings they give), the time and level tables, and what the channel's controllers do to
// a sounding voice (sustain pedal, pan, tremolo), with the pool running out of voices.
#include "MidiTestSupport.h"

#include "ChannelPool.h"
#include "ChannelReal.h"

using namespace miditest;
using musictest::MusicSystem;

namespace {

// Tests drive MIDI voices at two levels. The table tests read the player's time and level tables
// and run the articulator set-up on a voice wired by hand to a stack channel and a list of blocks,
// with no song involved. The others write a small MIDI file and a one-instrument bank, render them
// through play() or a MidiSong, and measure levels in the resulting PCM. Event times are ticks
// from the start of the track at 192 a second, so 48 ticks are 0.25 s. Expected durations go
// through playerMs, because the player rounds times to its table.
constexpr int kVoiceRate = 48000;

TEST(CodecMIDIVoiceTest, TimeAndLevelTables)
{
    struct Case {
        int index;
        float ms;
    };
    // The tolerance is absolute for small entries and relative for large ones, switching over at
    // 60 ms: 0.977 is held to 0.0006, while 41611.383 is allowed about 0.42.
    for (const Case& c : {Case{0, 0.977f}, Case{64, 210.224f}, Case{85, 1225.159f}, Case{127, 41611.383f}}) {
        // The values as written to three decimals.
        EXPECT_NEAR(ZVON::gTimeCentsTable[size_t(c.index)], c.ms, std::max(6e-4f, c.ms * 1e-5f)) << c.index;
    }
    // Checking neighbours covers the entries between the four samples: the steps must be
    // geometric, each about 8.7% longer than the one before, so one bad entry breaks a ratio.
    for (size_t i = 1; i < 128; ++i) {
        EXPECT_NEAR(ZVON::gTimeCentsTable[i] / ZVON::gTimeCentsTable[i - 1], 1.0874, 1e-3);
    }
    // Entries are half a decibel apart and end at full level, so index i stands for (i - 192) / 2
    // dB: 192 is 0 dB, 180 is -6 dB and 0 is -96 dB.
    EXPECT_FLOAT_EQ(ZVON::gDBToLinearTable[192], 1.0f);
    EXPECT_NEAR(ZVON::gDBToLinearTable[180], std::pow(10.0, -6.0 / 20), 1e-6);
    EXPECT_NEAR(ZVON::gDBToLinearTable[0], std::pow(10.0, -96.0 / 20), 1e-9);
    struct Scale {
        int32_t scale;
        float ms;
    };
    // The lowest 32-bit value means no time at all and gives 0 rather than the first entry. Other
    // scales land on a table entry, so one second comes out as 1225.159 ms, and times beyond
    // either end are held to the first or last entry.
    for (const Scale& s : {Scale{int32_t(0x80000000u), 0.0f}, Scale{timeCents(1.0), ZVON::gTimeCentsTable[85]},
                           Scale{timeCents(1e-6), ZVON::gTimeCentsTable[0]}, Scale{timeCents(1e6), ZVON::gTimeCentsTable[127]}}) {
        EXPECT_FLOAT_EQ(ZVON::CodecMIDISubChannel::getTimeCentsFromlScale(s.scale), s.ms) << s.scale;
    }
}

TEST(CodecMIDIVoiceTest, ArticulationFromConnectionBlocks)
{
    using ZVON::CodecMIDISubChannel;
    struct Case {
        const char* name;
        std::vector<Connection> blocks;
        int velocity;
        int modulation;
        std::function<void(const CodecMIDISubChannel&)> check;
    };
    // Scales are 16.16 fixed point, hence the factor 65536. Sustain is in tenths of a percent: for
    // the volume envelope 250 is a quarter of the 96 dB range, giving -96 + 24 = -72 dB. Velocity
    // and modulation count as fractions of 128, so velocity 64 takes half of -1200 cents and wheel
    // position 64 halves a depth of 64 cents to 32.
    const Case cases[] = {
        {"defaults", {}, 100, 0,
         [](const CodecMIDISubChannel& v) {
             EXPECT_EQ(v.mEG1.stages[0].duration, 0.0f);
             EXPECT_EQ(v.mEG1.stages[2].duration, 50.0f) << "the shortest release";
             EXPECT_EQ(v.mEG1.sustain, 0.0f);
             EXPECT_FALSE(v.mEG2.enabled);
             EXPECT_EQ(v.mLFOFrequency, 0.0f);
             EXPECT_EQ(v.mScaleTuning, 12800);
         }},
        {"envelope times", {{0, 0, ZVON::CONN_DST_EG1_ATTACKTIME, 0, timeCents(0.5)},
                            {0, 0, ZVON::CONN_DST_EG1_DECAYTIME, 0, timeCents(2.0)},
                            {0, 0, ZVON::CONN_DST_EG1_RELEASETIME, 0, timeCents(0.3)}},
         100, 0,
         [](const CodecMIDISubChannel& v) {
             EXPECT_FLOAT_EQ(v.mEG1.stages[0].duration, float(playerMs(timeCents(0.5))));
             EXPECT_FLOAT_EQ(v.mEG1.stages[1].duration, float(playerMs(timeCents(2.0))));
             EXPECT_FLOAT_EQ(v.mEG1.stages[2].duration, float(playerMs(timeCents(0.3))));
         }},
        {"a time only from a velocity source is not taken", {{ZVON::CONN_SRC_KEYONVELOCITY, 0, ZVON::CONN_DST_EG1_ATTACKTIME, 0, timeCents(0.5)}},
         100, 0, [](const CodecMIDISubChannel& v) { EXPECT_EQ(v.mEG1.stages[0].duration, 0.0f); }},
        {"velocity scales a time beside a plain one", {{0, 0, ZVON::CONN_DST_EG1_ATTACKTIME, 0, timeCents(0.5)},
                                                       {ZVON::CONN_SRC_KEYONVELOCITY, 0, ZVON::CONN_DST_EG1_ATTACKTIME, 0, -1200 * 65536}},
         64, 0,
         [](const CodecMIDISubChannel& v) {
             // Half the velocity range of an octave down: half an octave of time cents.
             EXPECT_FLOAT_EQ(v.mEG1.stages[0].duration, float(playerMs(timeCents(0.5) - 600 * 65536)));
         }},
        {"sustain", {{0, 0, ZVON::CONN_DST_EG1_SUSTAINLEVEL, 0, 250 * 65536}}, 100, 0,
         [](const CodecMIDISubChannel& v) { EXPECT_FLOAT_EQ(v.mEG1.sustain, -72.0f); }},
        {"sustain marker", {{0, 0, ZVON::CONN_DST_EG1_SUSTAINLEVEL, 0, 0x8000000}}, 100, 0,
         [](const CodecMIDISubChannel& v) { EXPECT_FLOAT_EQ(v.mEG1.sustain, -96.0f); }},
        {"concave transforms are left out", {{0, 0, ZVON::CONN_DST_EG1_SUSTAINLEVEL, ZVON::CONN_TRN_CONCAVE, 250 * 65536}},
         100, 0, [](const CodecMIDISubChannel& v) { EXPECT_FLOAT_EQ(v.mEG1.sustain, -96.0f); }},
        {"LFO frequency and delay", {{0, 0, ZVON::CONN_DST_LFO_FREQUENCY, 0, int32_t((6900 - 1200 * 6) * 65536)},
                                     {0, 0, ZVON::CONN_DST_LFO_STARTDELAY, 0, timeCents(0.25)}},
         100, 0,
         [](const CodecMIDISubChannel& v) {
             // LFO frequency is in absolute cents, where 6900 is 440 Hz. The block holds 6900 -
             // 7200 = -300, six octaves lower, which is 6.875 Hz.
             EXPECT_NEAR(v.mLFOFrequency, 440.0 / 64, 1e-3);
             EXPECT_FLOAT_EQ(v.mLFODelay, float(playerMs(timeCents(0.25))));
         }},
        {"LFO depths", {{ZVON::CONN_SRC_LFO, 0, ZVON::CONN_DST_PITCH, 0, 30 * 65536},
                        {ZVON::CONN_SRC_LFO, 0, ZVON::CONN_DST_ATTENUATION, 0, 6 * 655360}},
         100, 0,
         [](const CodecMIDISubChannel& v) {
             EXPECT_FLOAT_EQ(v.mLFOPitchDepth, 30.0f);
             // Attenuation is in tenths of a decibel, so 6 * 655360 is 6 dB. The voice keeps it as
             // the fraction of the level taken away at the deepest point: 1 - 0.501 = 0.499.
             EXPECT_NEAR(v.mLFOVolumeDepth, 1.0 - std::pow(10.0, -6.0 / 20), 1e-5);
         }},
        {"vibrato through the modulation wheel", {{ZVON::CONN_SRC_LFO, ZVON::CONN_SRC_CC1, ZVON::CONN_DST_PITCH, 0, 64 * 65536}},
         100, 64, [](const CodecMIDISubChannel& v) { EXPECT_FLOAT_EQ(v.mLFOPitchDepth, 32.0f); }},
        {"no modulation, no vibrato", {{ZVON::CONN_SRC_LFO, ZVON::CONN_SRC_CC1, ZVON::CONN_DST_PITCH, 0, 64 * 65536}},
         100, 0, [](const CodecMIDISubChannel& v) { EXPECT_FLOAT_EQ(v.mLFOPitchDepth, 0.0f); }},
        {"pitch envelope", {{ZVON::CONN_SRC_EG2, 0, ZVON::CONN_DST_PITCH, 0, -700 * 65536},
                            {0, 0, ZVON::CONN_DST_EG2_ATTACKTIME, 0, timeCents(0.1)},
                            {0, 0, ZVON::CONN_DST_EG2_SUSTAINLEVEL, 0, 500 * 65536}},
         100, 0,
         [](const CodecMIDISubChannel& v) {
             EXPECT_TRUE(v.mEG2.enabled);
             EXPECT_FLOAT_EQ(v.mEG2Depth, -700.0f);
             EXPECT_FLOAT_EQ(v.mEG2.stages[0].duration, float(playerMs(timeCents(0.1))));
             // Unlike the volume envelope's sustain in decibels, this one is a plain fraction of
             // the depth: 500 tenths of a percent become 0.5.
             EXPECT_FLOAT_EQ(v.mEG2.sustain, 0.5f);
         }},
        {"pitch envelope times without the envelope to pitch", {{0, 0, ZVON::CONN_DST_EG2_ATTACKTIME, 0, timeCents(0.1)}},
         100, 0,
         [](const CodecMIDISubChannel& v) {
             // Envelope 2 is set up only when a block connects it to pitch. Without that block its
             // times are not read, even if the instrument supplies them.
             EXPECT_FALSE(v.mEG2.enabled);
             EXPECT_EQ(v.mEG2.stages[0].duration, 0.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZVON::DLS_CONNECTIONBLOCK> blocks;
        for (const Connection& b : c.blocks) {
            blocks.push_back({b.source, b.control, b.destination, b.transform, b.scale});
        }
        // The voice keeps plain pointers to this channel and to the block array, so both must
        // outlive its use, and the vector must not grow after data() is taken.
        ZVON::CodecMIDIChannel channel;
        channel.mModulation = c.modulation;
        CodecMIDISubChannel voice;
        voice.mMIDIChannel = &channel;
        voice.mVelocity = c.velocity;
        voice.mKeyByte = 60;
        voice.mNumConnections = int(blocks.size());
        voice.mConnections = blocks.data();
        // Velocity, key, channel modulation and blocks must all be in place by now, since the
        // set-up works the articulation out from them.
        voice.setUpArticulators();
        c.check(voice);
        int sum = 0;
        EXPECT_EQ(voice.articulateDest(0x7FF, 0x7777, &sum), ZVON_ERR_INVALID_PARAM) << "no block targets it";
    }
}

// A song on one sine instrument with the given blocks and events, and its left channel.
std::vector<double> play(const std::vector<Connection>& art, const std::function<void(MidiTrack&)>& events,
                         unsigned int frames, std::vector<double>* right = nullptr)
{
    MidiTrack t;
    events(t);
    MidiFile f;
    f.format = 0;
    f.tracks = {t};
    MusicSystem system;
    MidiSong s(system.impl(), f.write(), oneSineBank(art).write());
    EXPECT_EQ(s.result(), ZVON_OK);
    // This function returns a value, so a gtest ASSERT cannot be used here. A failed open is
    // recorded above and gives an empty result, leaving the right channel untouched.
    if (s.result() != ZVON_OK) {
        return {};
    }
    const auto pcm = s.render(frames);
    if (right) {
        right->clear();
        // The PCM is interleaved stereo, so the odd samples are the right side.
        for (size_t i = 1; i < pcm.size(); i += 2) {
            right->push_back(pcm[i]);
        }
    }
    return left(pcm);
}

TEST(CodecMIDIVoiceTest, TheSustainPedalHoldsReleasedNotesUntilItIsLifted)
{
    // Note off at 0.25 s, pedal up at 0.75 s: sound until 0.75 s and silence after the release.
    const auto x = play({}, [](MidiTrack& t) {
        t.controller(0, 0, 64, 127);
        t.note(0, 48, 0, 60);
        t.controller(144, 0, 64, 0);
    }, kVoiceRate);
    EXPECT_GT(level(x, kVoiceRate / 2, kVoiceRate / 2 + 4800), 1000.0) << "held by the pedal";
    // The window opens 0.12 s after the pedal goes up, which leaves room for the 50 ms shortest
    // release.
    EXPECT_LT(level(x, size_t(0.87 * kVoiceRate), kVoiceRate), 1.0) << "released once the pedal is up";
    // Without the pedal the note ends at 0.25 s.
    const auto y = play({}, [](MidiTrack& t) { t.note(0, 48, 0, 60); }, kVoiceRate);
    // This is the control: the same note without the pedal is already silent in the window where
    // the held one sounded.
    EXPECT_LT(level(y, kVoiceRate / 2, kVoiceRate / 2 + 4800), 1.0);
}

TEST(CodecMIDIVoiceTest, PanMovesTheVoiceBetweenTheSides)
{
    struct Case {
        int pan;
        bool leftLouder;
        bool balanced;
    };
    for (const Case& c : {Case{0, true, false}, Case{64, false, true}, Case{127, false, false}}) {
        SCOPED_TRACE(c.pan);
        std::vector<double> right;
        const auto x = play({}, [&](MidiTrack& t) {
            t.controller(0, 0, 10, c.pan);
            t.note(0, 96, 0, 60);
        }, kVoiceRate / 4, &right);
        const double l = level(x, 2000, 10000);
        const double r = level(right, 2000, 10000);
        if (c.balanced) {
            EXPECT_NEAR(l / r, 1.0, 0.02);
        } else if (c.leftLouder) {
            // The floor of 1.0 makes the louder side exceed 10 even when the other is silent, so a
            // render with no sound at all fails.
            EXPECT_GT(l, 10 * std::max(r, 1.0));
        } else {
            EXPECT_GT(r, 10 * std::max(l, 1.0));
        }
    }
}

TEST(CodecMIDIVoiceTest, TremoloSwingsTheLevelByTheLFOsDepthAfterItsDelay)
{
    // 6 dB of tremolo at 4 Hz after 0.3 s: the level dips to half four times a second.
    const int32_t frequency = int32_t(std::lround((6900.0 + 1200.0 * std::log2(4.0 / 440.0)) * 65536.0));
    const auto x = play({{ZVON::CONN_SRC_LFO, 0, ZVON::CONN_DST_ATTENUATION, 0, 6 * 655360},
                         {0, 0, ZVON::CONN_DST_LFO_FREQUENCY, 0, frequency},
                         {0, 0, ZVON::CONN_DST_LFO_STARTDELAY, 0, timeCents(0.3)}},
                        [](MidiTrack& t) { t.note(0, 384, 0, 60); }, kVoiceRate * 2);
    // The LFO starts after the delay the player's table gives, not after exactly 0.3 s, so the
    // windows below are placed from this value.
    const double delayMs = playerMs(timeCents(0.3));
    const auto env = envelope(x, 480);  // 10 ms windows
    // Window 10 covers 100 to 110 ms, past the note's start and before the LFO begins, so it
    // serves as the undisturbed level.
    const double steady = env[10];
    for (size_t i = 0; i < size_t(delayMs / 10) - 1; ++i) {
        EXPECT_NEAR(env[i] / steady, 1.0, 0.02) << "before the delay, window " << i;
    }
    // The last ten windows are left out so that the note's end, at the end of the render, cannot
    // pass for a dip.
    const double low = *std::min_element(env.begin() + long(delayMs / 10), env.end() - 10);
    EXPECT_NEAR(low / steady, 0.5, 0.05);
    // The level falls through three quarters where the sine passes -1/2 going down: 7/12 of a
    // cycle after the delay, then every cycle.
    std::vector<double> dips;
    for (size_t i = 1; i + 10 < env.size(); ++i) {
        // Only downward crossings count, which gives one entry per cycle however long the level
        // stays low.
        if (env[i - 1] >= 0.75 * steady && env[i] < 0.75 * steady) {
            dips.push_back(double(i) * 10.0);
        }
    }
    // This must stop the test on failure, because the lines below read the first and last dips and
    // divide by the number of gaps.
    ASSERT_GE(dips.size(), 5u);
    // 7/12 of a 250 ms cycle is about 146 ms. Dip times are known only to a 10 ms window, so the
    // tolerance is wider than that.
    EXPECT_NEAR(dips[0], delayMs + 7.0 / 12 * 250.0, 10.7 + 10);
    // Averaging over all the gaps spreads the window rounding: an error of 10 ms over four gaps is
    // 2.5 ms, inside the 5 ms allowed.
    EXPECT_NEAR((dips.back() - dips.front()) / double(dips.size() - 1), 250.0, 5.0);
}

TEST(CodecMIDIVoiceTest, ANoteFindingNoFreeVoiceInThePoolIsDroppedWithAMessage)
{
    MidiTrack t;
    // The note starts at 0.25 s, well inside the half second rendered, so the player must ask for
    // a voice while the pool is held.
    t.note(48, 96, 0, 60);
    MidiFile f;
    f.format = 0;
    f.tracks = {t};
    MusicSystem system;
    MidiSong s(system.impl(), f.write(), oneSineBank().write(), 2);
    ASSERT_EQ(s.result(), ZVON_OK);
    // Something else holds every voice of the pool.
    ZVON::ChannelReal* taken[2] = {};
    int got = 0;
    // The voices are taken before the first render, so none is left when the note arrives.
    ASSERT_EQ(s.song()->m_oGraph.channelPool()->allocateChannel(taken, -1, 2, &got), ZVON_OK);
    testing::internal::CaptureStdout();
    const auto x = left(s.render(kVoiceRate / 2));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ran out of ZVON channels?????"), std::string::npos);
    EXPECT_LT(level(x, 0, x.size()), 1.0);
    EXPECT_TRUE(s.song()->m_aChannels[0].mVoices.isEmpty()) << "the sub-channel went back";
    // The test took these voices straight from the pool, so it clears their flags itself before
    // the song and system are destroyed.
    for (ZVON::ChannelReal* voice : taken) {
        voice->clearFlags(ZVON::ChannelReal::kFlagAllocated | ZVON::ChannelReal::kFlagInUse);
    }
}

} // namespace
