// Every codec through every way of opening a sound: blocking or not, by default, as a sample, as a
// stream and as a compressed sample. Each open ends ready with a sound of the kind its mode and
// its codec call for, whose length is known and which plays.
#include "../support/WaitUntil.h"
#include "codecs/ZsbTestSupport.h"
#include "music/ItTestSupport.h"
#include "music/MidiTestSupport.h"

#include "SoundI.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

enum class Kind { Sample, Compressed, Stream, Fails };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Sample: return "sample";
    case Kind::Compressed: return "compressed sample";
    case Kind::Stream: return "stream";
    case Kind::Fails: break;
    }
    return "no sound";
}

Kind kindOf(ZVON::Sound* sound)
{
    ZVON_MODE mode = 0;
    EXPECT_EQ(sound->getMode(&mode), ZVON_OK);
    return (mode & ZVON_MODE_CREATE_STREAM) ? Kind::Stream
        : (mode & ZVON_MODE_CREATE_COMPRESSED) ? Kind::Compressed
                                               : Kind::Sample;
}

// One file of each codec's format, made by the reference tools or the fixture writers, and what a
// blocking open of it makes by default and with ZVON_MODE_CREATE_COMPRESSED.
struct OpenWaysFile {
    const char* sCodec;
    std::string sPath;                // empty: a user sound
    ZVON_MODE nOpenMode;              // raw and user sounds' own bits
    const ZVON_CREATESOUNDEXINFO* pInfo;
    Kind eDefault;
    Kind eCompressed;
    bool bStreams;                    // ZVON_MODE_CREATE_STREAM makes a stream
    bool bBank;                       // a parent of subsounds: subsound 0 is what plays
    bool bPlays;
    std::vector<std::string> aTools = {};  // the programs that make the file
};

// The ways of opening, each blocking and not.
struct OpenWay {
    const char* sName;
    ZVON_MODE nMode;
};
const OpenWay kOpenWays[] = {
    {"default", 0},
    {"sample", ZVON_MODE_CREATE_SAMPLE},
    {"stream", ZVON_MODE_CREATE_STREAM},
    {"compressed sample", ZVON_MODE_CREATE_COMPRESSED},
};

// What an open makes. A non-blocking open hands out its sound before the codec is known, of the
// kind the mode asks for: a song it would stream by default becomes a decoded sample there.
Kind expectedKind(const OpenWaysFile& file, const OpenWay& way, bool nonBlocking)
{
    Kind kind = file.eDefault;
    if (way.nMode & ZVON_MODE_CREATE_SAMPLE) {
        kind = Kind::Sample;
    } else if (way.nMode & ZVON_MODE_CREATE_STREAM) {
        kind = file.bStreams ? Kind::Stream : Kind::Fails;
    } else if (way.nMode & ZVON_MODE_CREATE_COMPRESSED) {
        kind = file.eCompressed;
    }
    if (nonBlocking && kind == Kind::Stream && !(way.nMode & ZVON_MODE_CREATE_STREAM)) {
        kind = Kind::Sample;
    }
    return kind;
}

// What a user sound's read callback hands out: silence.
ZVON_RESULT openWaysSilence(ZVON::Sound*, void* data, unsigned int bytes)
{
    std::memset(data, 0, bytes);
    return ZVON_OK;
}

class SoundOpenWaysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZVON_System_Create(&m_pSystem), ZVON_OK);
        ASSERT_EQ(m_pSystem->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
        ASSERT_EQ(m_pSystem->setSoftwareFormat(48000, ZVON_SOUND_FORMAT_PCM16, 2, 6, 1), ZVON_OK);
        ASSERT_EQ(m_pSystem->init(16, 0, nullptr), ZVON_OK);
    }
    void TearDown() override
    {
        if (m_pSystem) {
            EXPECT_EQ(m_pSystem->release(), ZVON_OK);
        }
    }

    static std::string path(const std::string& name) { return filetest::temp(name, "zvon_open_ways_"); }
    static std::string write(const std::string& name, const Bytes& bytes)
    {
        filetest::writeFile(path(name), bytes);
        return path(name);
    }

    // Opens the file one way; a non-blocking open is waited for. The result is the open's (a
    // failed non-blocking open reports it through its open state, its sound released here).
    ZVON_RESULT open(const OpenWaysFile& file, ZVON_MODE mode, ZVON::Sound** sound)
    {
        ZVON_CREATESOUNDEXINFO info{};
        if (file.pInfo) {
            info = *file.pInfo;
        }
        ZVON_RESULT r = m_pSystem->createSound(file.sPath.empty() ? nullptr : file.sPath.c_str(), mode,
                                               file.pInfo ? &info : nullptr, sound);
        if (r != ZVON_OK || !(mode & ZVON_MODE_NONBLOCKING)) {
            return r;
        }
        int state = ZVON::SoundI::kOpenLoading;
        testing_support::waitUntil([&] { return state != ZVON::SoundI::kOpenLoading; }, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            (*sound)->getOpenState(&state, nullptr, nullptr);
        });
        r = (*sound)->getOpenState(&state, nullptr, nullptr);
        EXPECT_EQ(state, r == ZVON_OK ? ZVON::SoundI::kOpenReady : ZVON::SoundI::kOpenFailed);
        if (r != ZVON_OK) {
            (*sound)->release();
            *sound = nullptr;
        }
        return r;
    }

    ZVON::System* m_pSystem = nullptr;
};

} // namespace

TEST_F(SoundOpenWaysTest, EveryCodecOpensEveryWayBlockingOrNot)
{
    using namespace musictest;
    // Files made by a reference tool are opened only where the tool is installed; the rows the
    // engine's own writers make run everywhere.
    const auto haveAll = [](const std::vector<std::string>& tools) {
        return std::all_of(tools.begin(), tools.end(), [](const std::string& t) { return filetest::have(t.c_str()); });
    };
    // Half a second of a 440 Hz tone, 16-bit stereo at 44.1 kHz.
    const filetest::SoxSignal tone = {"whitenoise", 99, 98, 440, 0, 440, 0};
    auto sox = [&](const std::string& name) {
        if (haveAll({"sox"})) {
            EXPECT_TRUE(filetest::writeSoxSignal(path(name), tone, 2, 44100, "-b 16", 0.5, -6)) << name;
        }
        return path(name);
    };
    // The tone encoded by a command in which IN and OUT stand for the files.
    auto encoded = [&](const std::string& name, std::string command) {
        if (!haveAll({"sox", command.substr(0, command.find(' '))})) {
            return path(name);
        }
        const std::string in = sox("tone.wav");
        command.replace(command.find("IN"), 2, "'" + in + "'");
        command.replace(command.find("OUT"), 3, "'" + path(name) + "'");
        std::remove(path(name).c_str());  // an encoder may refuse to overwrite one of an earlier run
        EXPECT_TRUE(filetest::run(command)) << command;
        return path(name);
    };

    ModFile mod;
    ModSample modTone;
    modTone.aData = sineData(64, 32);
    modTone.nLoopLengthWords = 32;
    mod.aSamples.push_back(modTone);
    mod.cell(0, 0, 0) = {amigaPeriod(2, 0), 1, 0, 0};
    S3mFile s3m;
    S3mSample s3mTone;
    s3mTone.aData = unsignedSine(32, 8);
    s3mTone.bLoop = true;
    s3mTone.nLoopEnd = 256;
    s3m.aSamples.push_back(s3mTone);
    XmFile xm;
    xm.aInstruments.push_back(toneInstrument(true));
    xm.cell(0, 0, 0) = {49, 1, 0, 0, 0};
    ItFile it;
    it.aSamples.push_back(itTone(true));
    it.cell(0, 0, 0) = itNote(60);
    miditest::MidiFile midi;
    midi.tracks.emplace_back();
    midi.tracks.back().note(0, 96, 0, 60);
    const std::string bank = write("bank.dls", miditest::oneSineBank().write());
    // A sample bank of a PCM and an IMA ADPCM sample.
    zsbtest::Bank zsb;
    zsb.aSamples.push_back(zsbtest::pcmSample("pcm", 256));
    zsbtest::Sample adpcm;
    adpcm.sName = "adpcm";
    adpcm.nMode = 0x400000;
    adpcm.nLength = 64 * 4;
    adpcm.aData = zsbtest::imaEncode(zsbtest::signal16(64 * 4, 1, 2), 1, zsbtest::Layout::kMono);
    zsb.aSamples.push_back(adpcm);

    ZVON_CREATESOUNDEXINFO withBank{};
    withBank.cbsize = sizeof(withBank);
    withBank.dlsname = bank.c_str();
    ZVON_CREATESOUNDEXINFO raw{};
    raw.cbsize = sizeof(raw);
    raw.numchannels = 2;
    raw.defaultfrequency = 44100;
    raw.format = ZVON_SOUND_FORMAT_PCM16;
    ZVON_CREATESOUNDEXINFO user = raw;
    user.length = 44100 * 4 / 2;
    user.pcmreadcallback = &openWaysSilence;

    const Kind S = Kind::Sample, C = Kind::Compressed, T = Kind::Stream, F = Kind::Fails;
    const std::vector<OpenWaysFile> files = {
        {"WAV", sox("tone.wav"), 0, nullptr, S, S, true, false, true, {"sox"}},
        {"AIFF", sox("tone.aiff"), 0, nullptr, S, S, true, false, true, {"sox"}},
        {"FLAC", encoded("tone.flac", "flac -s -o OUT IN"), 0, nullptr, S, S, true, false, true, {"sox", "flac"}},
        {"Ogg Vorbis", encoded("tone.ogg", "oggenc -Q -o OUT IN"), 0, nullptr, S, S, true, false, true,
         {"sox", "oggenc"}},
        {"MPEG", encoded("tone.mp3", "lame --quiet IN OUT"), 0, nullptr, S, C, true, false, true, {"sox", "lame"}},
        {"ZSB", write("bank.zsb", zsb.bytes()), 0, nullptr, S, C, true, true, true},
        {"MOD", write("song.mod", mod.write()), 0, nullptr, T, T, true, false, true},
        {"S3M", write("song.s3m", s3m.write()), 0, nullptr, T, T, true, false, true},
        {"XM", write("song.xm", xm.write()), 0, nullptr, T, T, true, false, true},
        {"IT", write("song.it", it.write()), 0, nullptr, T, T, true, false, true},
        {"MIDI", write("song.mid", midi.write()), 0, &withBank, T, T, true, false, true},
        {"DLS", bank, 0, nullptr, S, C, true, true, true},
        // A list of names: an empty sound that carries the entries as tags, and plays nothing.
        {"playlist", write("list.m3u", Bytes{'a', '.', 'w', 'a', 'v', '\n'}), 0, nullptr, S, S, false, false, false},
        // Only IMA ADPCM raw data stays compressed; 16-bit PCM asked for so is refused.
        {"raw", sox("tone.raw"), ZVON_MODE_OPEN_RAW, &raw, S, F, true, false, true, {"sox"}},
        {"user", "", ZVON_MODE_OPEN_USER, &user, S, S, true, false, true},
    };
    std::string skipped;
    for (const OpenWaysFile& file : files) {
        if (!haveAll(file.aTools)) {
            skipped += std::string(skipped.empty() ? "" : ", ") + file.sCodec;
            continue;
        }
        for (const OpenWay& way : kOpenWays) {
            unsigned int blockingLength = 0;
            for (const bool nonBlocking : {false, true}) {
                SCOPED_TRACE(std::string(file.sCodec) + ", " + way.sName + (nonBlocking ? ", non-blocking" : ""));
                const Kind expected = expectedKind(file, way, nonBlocking);
                const ZVON_MODE mode = ZVON_MODE_SOFTWARE | way.nMode | file.nOpenMode |
                                       (nonBlocking ? ZVON_MODE(ZVON_MODE_NONBLOCKING) : ZVON_MODE(0));
                ZVON::Sound* sound = nullptr;
                const ZVON_RESULT r = open(file, mode, &sound);
                if (expected == Kind::Fails) {
                    EXPECT_NE(r, ZVON_OK);
                    EXPECT_EQ(sound, nullptr);
                    continue;
                }
                ASSERT_EQ(r, ZVON_OK);
                ASSERT_NE(sound, nullptr);
                EXPECT_STREQ(kindName(kindOf(sound)), kindName(expected));
                unsigned int length = 0;
                EXPECT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
                if (expected != Kind::Stream) {
                    EXPECT_NE(length, ZVON::SoundI::kUnknownLength) << "a sample holds what it read";
                }
                if (!nonBlocking) {
                    blockingLength = length;
                } else if (expected == expectedKind(file, way, false)) {
                    EXPECT_EQ(length, blockingLength) << "as the blocking open's";
                }
                ZVON::Sound* played = sound;
                if (file.bBank && expected != Kind::Stream) {
                    ASSERT_EQ(sound->getSubSound(0, &played), ZVON_OK);
                    ASSERT_NE(played, nullptr);
                }
                ZVON::Channel* channel = nullptr;
                const ZVON_RESULT play = m_pSystem->playSound(ZVON_CHANNEL_FREE, played, false, &channel);
                if (file.bPlays) {
                    ASSERT_EQ(play, ZVON_OK);
                    bool playing = false;
                    EXPECT_EQ(channel->isPlaying(&playing), ZVON_OK);
                    EXPECT_TRUE(playing);
                    // A few blocks through the mixer.
                    for (int i = 0; i < 4; ++i) {
                        EXPECT_EQ(m_pSystem->update(), ZVON_OK);
                    }
                } else {
                    EXPECT_NE(play, ZVON_OK);
                }
                EXPECT_EQ(sound->release(), ZVON_OK);
            }
        }
    }
    if (!skipped.empty()) {
        std::printf("[ SKIPPED  ] the rows of %s: sox, flac, oggenc or lame is not installed\n", skipped.c_str());
    }
}

// A sample only opened (ZVON_MODE_OPEN_ONLY: described, its data never read) says, when played,
// that playing is not for it (ZVON_ERR_UNSUPPORTED_FOR_OBJECT), a bank's subsound as a file's;
// a stream only opened reads its data as it plays, and plays. Playing such a sample answered
// "internal error" (33).
TEST_F(SoundOpenWaysTest, ASampleOnlyOpenedSaysPlayingIsNotForIt)
{
    zsbtest::Bank zsb;
    zsb.aSamples.push_back(zsbtest::pcmSample("pcm", 4096));
    const std::string bank = write("only_opened.zsb", zsb.bytes());
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(m_pSystem->createSound(bank.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_OPEN_ONLY, nullptr, &sound),
              ZVON_OK);
    ZVON::Sound* sub = nullptr;
    ASSERT_EQ(sound->getSubSound(0, &sub), ZVON_OK);
    ASSERT_NE(sub, nullptr);
    for (ZVON::Sound* played : {sound, sub}) {
        ZVON::Channel* channel = reinterpret_cast<ZVON::Channel*>(1);
        EXPECT_EQ(m_pSystem->playSound(ZVON_CHANNEL_FREE, played, false, &channel), ZVON_ERR_UNSUPPORTED_FOR_OBJECT);
        EXPECT_EQ(channel, nullptr);
    }
    sound->release();

    if (!filetest::have("sox")) {
        GTEST_SKIP() << "sox is not installed";
    }
    const filetest::SoxSignal tone = {"whitenoise", 99, 98, 440, 0, 440, 0};
    ASSERT_TRUE(filetest::writeSoxSignal(path("only_opened.wav"), tone, 2, 44100, "-b 16", 0.5, -6));
    const std::string wav = path("only_opened.wav");
    ASSERT_EQ(m_pSystem->createSound(wav.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_OPEN_ONLY, nullptr, &sound), ZVON_OK);
    ZVON::Channel* channel = nullptr;
    EXPECT_EQ(m_pSystem->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_ERR_UNSUPPORTED_FOR_OBJECT);
    sound->release();
    ASSERT_EQ(m_pSystem->createStream(wav.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_OPEN_ONLY, nullptr, &sound), ZVON_OK);
    EXPECT_EQ(m_pSystem->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    sound->release();

    // A sample pointed at its caller's memory holds its data from the start: only opened, it
    // plays, and what it plays is that memory.
    const Bytes memory = filetest::readFile(wav);
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(memory.size());
    ASSERT_EQ(m_pSystem->createSound(reinterpret_cast<const char*>(memory.data()),
                                     ZVON_MODE_SOFTWARE | ZVON_MODE_OPEN_MEMORY_POINT | ZVON_MODE_OPEN_ONLY, &info,
                                     &sound),
              ZVON_OK);
    channel = nullptr;
    ASSERT_EQ(m_pSystem->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_pSystem->update(), ZVON_OK);
    }
    unsigned int at = 0;
    EXPECT_EQ(channel->getPosition(&at, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_GT(at, 0u);
    sound->release();
}
