// The system object: its life cycle on the silent outputs, the limit on systems, the handle
// check, argument checks, listeners, the speaker layout, the output chosen by environment, and
// systems living on several threads at once.
#include "../support/WaitUntil.h"
#include "music/ItTestSupport.h"
#include "PlaybackTestSupport.h"
#include "SystemTestSupport.h"

#include "DSPSoundCard.h"
#include "Global.h"
#include "Output.h"
#include "OutputEmulated.h"
#include "OutputSoftware.h"
#include "SpeakerAngle.h"
#include "ZvonOS.h"
#include "clock/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ZVON;
using zvontest::ScopedSystem;

// The second out-parameter is passed as null, so only the current byte count comes back. Callers
// compare two readings taken around a stretch of work to see whether something stayed allocated.
int64_t poolBytes()
{
    int64_t current = 0;
    ZVON_Memory_GetStats(&current, nullptr);
    return current;
}

// Takes one system through its whole life on the given output. The order matters: the output has
// to be set before init, because setOutput is refused afterwards. The ASSERT macros return from
// this function only, so after a failure the calling test carries on with its next round.
void lifeCycle(ZVON_OUTPUTTYPE output)
{
    System* system = nullptr;
    ASSERT_EQ(ZVON_System_Create(&system), ZVON_OK);
    ASSERT_EQ(system->setOutput(output), ZVON_OK);
    ASSERT_EQ(system->init(100, 0, nullptr), ZVON_OK);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(system->update(), ZVON_OK);
    }
    ASSERT_EQ(system->close(), ZVON_OK);
    ASSERT_EQ(system->release(), ZVON_OK);
}

TEST(SystemITest, CreateInitUpdateCloseTenTimesGivesEveryByteBack)
{
    // The first init leaves the library-wide locks it creates once; nothing after that may stay.
    lifeCycle(ZVON_OUTPUTTYPE_NOSOUND_NRT);
    const int64_t before = poolBytes();
    for (ZVON_OUTPUTTYPE output : {ZVON_OUTPUTTYPE_NOSOUND, ZVON_OUTPUTTYPE_NOSOUND_NRT}) {
        for (int round = 0; round < 10; ++round) {
            lifeCycle(output);
            // Comparing after each round, rather than once at the end, names the output and the
            // round in which bytes first went missing.
            EXPECT_EQ(poolBytes(), before) << "output " << output << " round " << round;
        }
    }
    EXPECT_EQ(gGlobal->m_nSystemsInitialised, 0);
}

// The emulated output gets as many voices as init was asked for, here 100, while the software
// output has 64 for the same call.
TEST(SystemITest, InitBuildsTheMixerAndTheVoiceOutputs)
{
    ScopedSystem system;
    ASSERT_EQ(system->init(100, 0, nullptr), ZVON_OK);
    EXPECT_TRUE(system->isInitialised());
    ASSERT_NE(system->getSoundCard(), nullptr);
    ASSERT_NE(system->getGroupTarget(), nullptr);
    // The mixer is cast to its DSPI base so that both sides of the comparison have the same
    // pointer type; the root of the graph and the DSP head must both be this one object.
    EXPECT_EQ(system->getGraph().getRoot(), static_cast<DSPI*>(system->getSoundCard()));
    ASSERT_NE(system->getSoftwareOutput(), nullptr);
    EXPECT_EQ(system->getSoftwareOutput()->getVoiceCount(), 64);
    ASSERT_NE(system->getEmulatedOutput(), nullptr);
    EXPECT_EQ(system->getEmulatedOutput()->getVoiceCount(), 100);
    DSPI* head = nullptr;
    EXPECT_EQ(system->getDSPHead(&head), ZVON_OK);
    EXPECT_EQ(head, static_cast<DSPI*>(system->getSoundCard()));
}

TEST(SystemITest, InitWithoutChannelsOrSoftwareMixing)
{
    ScopedSystem noChannels;
    ASSERT_EQ(noChannels->init(0, 0, nullptr), ZVON_OK);
    EXPECT_EQ(noChannels->getEmulatedOutput(), nullptr);

    ScopedSystem noMixer;
    ASSERT_EQ(noMixer->init(8, ZVON_INIT_SOFTWARE_DISABLE, nullptr), ZVON_OK);
    EXPECT_EQ(noMixer->getSoundCard(), nullptr);
    DSPI* head = nullptr;
    EXPECT_EQ(noMixer->getDSPHead(&head), ZVON_ERR_INTERNAL);
    // The description is left zeroed because its content should not matter: without a mixer,
    // createDSP is expected to answer that it needs software mixing.
    ZVON_DSP_DESCRIPTION_EX d = {};
    DSPI* unit = nullptr;
    EXPECT_EQ(noMixer->createDSP(&d, &unit), ZVON_ERR_NEEDS_SOFTWARE);
    // Without a mixer the clock follows update time instead.
    EXPECT_EQ(noMixer->update(), ZVON_OK);
}

TEST(SystemITest, ArgumentChecks)
{
    ScopedSystem system;
    struct Case {
        const char* what;
        ZVON_RESULT result;
        ZVON_RESULT expected;
    };
    // The calls run while this array is being built, and a braced list is evaluated from first to
    // last, so the rows form a sequence on one system. Both refused init calls must leave it
    // uninitialised, or the update in the last row would not report ZVON_ERR_UNINITIALISED. The
    // ZVON_SPEAKER(8) and ZVON_OUTPUTTYPE(99) casts pass values that the calls must reject
    // themselves.
    const Case before[] = {
        {"init(4096)", system->init(4096, 0, nullptr), ZVON_ERR_INVALID_PARAM},
        {"init(-1)", system->init(-1, 0, nullptr), ZVON_ERR_INVALID_PARAM},
        {"setDSPBufferSize(1024, 1)", system->setDSPBufferSize(1024, 1), ZVON_ERR_INVALID_PARAM},
        {"setDSPBufferSize(0, 4)", system->setDSPBufferSize(0, 4), ZVON_ERR_INVALID_PARAM},
        {"setDSPBufferSize(512, 4)", system->setDSPBufferSize(512, 4), ZVON_OK},
        {"set3DListenerAttributes(4)", system->set3DListenerAttributes(4, nullptr, nullptr, nullptr, nullptr),
         ZVON_ERR_INVALID_PARAM},
        {"set3DListenerAttributes(-1)", system->set3DListenerAttributes(-1, nullptr, nullptr, nullptr, nullptr),
         ZVON_ERR_INVALID_PARAM},
        {"set3DListenerAttributes(1) with one listener",
         system->set3DListenerAttributes(1, nullptr, nullptr, nullptr, nullptr), ZVON_OK},
        {"set3DSpeakerPosition(8)", system->set3DSpeakerPosition(ZVON_SPEAKER(8), 0, 1, true), ZVON_ERR_INVALID_PARAM},
        {"setOutput(99)", system->setOutput(ZVON_OUTPUTTYPE(99)), ZVON_ERR_PLUGIN_MISSING},
        {"setOutput(nrt)", system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK},
        {"update before init", system->update(), ZVON_ERR_UNINITIALISED},
    };
    // By now every call has been made; this loop only compares the stored results, so one mismatch
    // does not stop the remaining rows from being reported.
    for (const Case& c : before) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
    // Reads back the one accepted buffer setting, 512 by 4. The refused settings 1024 by 1 and 0
    // by 4 came before it in the table.
    unsigned int length = 0;
    int count = 0;
    system->getDSPBufferSize(&length, &count);
    EXPECT_EQ(length, 512u);
    EXPECT_EQ(count, 4);

    ASSERT_EQ(system->init(0, 0, nullptr), ZVON_OK);
    // Buffer size, speaker mode, output and format are all fixed by init. Switching to
    // ZVON_OUTPUTTYPE_NOSOUND, for example, is accepted before init, as lifeCycle does, so here it
    // is the state of the system that gets it refused.
    const Case after[] = {
        {"init again", system->init(0, 0, nullptr), ZVON_ERR_ALREADY_INITIALISED},
        {"setDSPBufferSize", system->setDSPBufferSize(1024, 4), ZVON_ERR_ALREADY_INITIALISED},
        {"setSpeakerMode", system->setSpeakerMode(ZVON_SPEAKERMODE_QUAD), ZVON_ERR_ALREADY_INITIALISED},
        {"setOutput", system->setOutput(ZVON_OUTPUTTYPE_NOSOUND), ZVON_ERR_ALREADY_INITIALISED},
        {"setSoftwareFormat", system->setSoftwareFormat(48000, ZVON_SOUND_FORMAT_PCM16, 2, 6, 1),
         ZVON_ERR_ALREADY_INITIALISED},
    };
    for (const Case& c : after) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
}

// Needs an empty system list at the start: a system left over from elsewhere would hold an index,
// and both the numbering and the limit checked here would be off.
TEST(SystemITest, FifteenSystemsAtMostAndFreedIndicesAreReused)
{
    std::vector<System*> systems;
    for (int i = 0; i < SystemI::kMaxSystems; ++i) {
        System* s = nullptr;
        ASSERT_EQ(ZVON_System_Create(&s), ZVON_OK);
        // Indices start at 1 and are given out in order, so the system at position i of the vector
        // has index i + 1.
        EXPECT_EQ(static_cast<SystemI*>(s)->getIndex(), i + 1);
        systems.push_back(s);
    }
    // Starts as a non-null address that is never dereferenced. If it began as null, the check
    // below could not tell whether the refused create had written to it.
    System* extra = reinterpret_cast<System*>(&systems);
    EXPECT_EQ(ZVON_System_Create(&extra), ZVON_ERR_MEMORY);
    EXPECT_EQ(extra, nullptr) << "a refused create must not hand out a freed address";

    // Position 6 holds index 7. Once it is released, 7 is the only free index, so the next create
    // has to return it, and getInstance(7) has to find the new object.
    ASSERT_EQ(systems[6]->release(), ZVON_OK);
    System* again = nullptr;
    ASSERT_EQ(ZVON_System_Create(&again), ZVON_OK);
    EXPECT_EQ(static_cast<SystemI*>(again)->getIndex(), 7);
    SystemI* found = nullptr;
    EXPECT_EQ(SystemI::getInstance(7, &found), ZVON_OK);
    EXPECT_EQ(found, static_cast<SystemI*>(again));
    // The replacement takes the place of the released handle, so the loop below releases each live
    // system exactly once.
    systems[6] = again;
    for (System* s : systems) {
        EXPECT_EQ(s->release(), ZVON_OK);
    }
    EXPECT_EQ(SystemI::countSystems(), 0);
}

TEST(SystemITest, SystemsCreatedAndReleasedOnSeveralThreadsAtOnceKeepDistinctIndices)
{
    // Five threads each create three systems, validate them and release them, many times over:
    // no two live systems may share an index and the list ends empty.
    constexpr int kThreads = 5;
    // Dividing the limit by the number of threads keeps the total within it even when all threads
    // hold their full share at once. A failed create is therefore a real failure and not the limit
    // being reached.
    constexpr int kEach = SystemI::kMaxSystems / kThreads;
    std::atomic<int> failures{0};
    // Each thread spins on this flag until all have been started, so that their creates and
    // releases overlap instead of running one thread after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // One entry per system index; the extra element is there because indices start at 1. Zero
    // means no live system holds the index, and t + 1 names the thread that does, which keeps
    // thread 0 distinct from a free entry.
    std::atomic<int> owner[SystemI::kMaxSystems + 1] = {};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int round = 0; round < 200; ++round) {
                System* mine[kEach] = {};
                for (System*& s : mine) {
                    SystemI* checked = nullptr;
                    if (ZVON_System_Create(&s) != ZVON_OK || SystemI::validate(s, &checked) != ZVON_OK) {
                        ++failures;
                        continue;
                    }
                    int expected = 0;
                    // The exchange succeeds only if the entry is still zero. If thread 2 is given
                    // index 4, entry 4 goes from 0 to 3; should another thread be given index 4
                    // before that system is released, it finds 3 there and counts a failure.
                    if (!owner[checked->getIndex()].compare_exchange_strong(expected, t + 1)) {
                        ++failures;  // another live system holds this index
                    }
                }
                for (System* s : mine) {
                    if (s) {
                        // The entry has to be cleared before the release. Once the system is
                        // released, another thread may be given the same index at once, and its
                        // claim would fail against the old entry or be wiped by a late store. The
                        // index also has to be read while the object still exists.
                        owner[static_cast<SystemI*>(s)->getIndex()].store(0);
                        if (s->release() != ZVON_OK) {
                            ++failures;
                        }
                    }
                }
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(SystemI::countSystems(), 0);
}

// Systems made, initialised, playing and closed on four threads at once, round after round:
// each plays a stream from disk (through a file thread), a sample opened without blocking
// (through the loader thread), a sample with variations (drawing on the library's random
// generator) and a tracker song, mixing on its own thread. Afterwards no system counts as
// initialised, none is listed and every byte is back: the last system to close took the loader
// and the file threads down, and no increment or decrement of the count was lost. The
// thread-sanitizer build checks that nothing the threads share is touched without
// synchronisation.
TEST(SystemITest, SystemsInitialisedPlayingAndClosedOnSeveralThreadsAtOnce)
{
    const std::vector<int16_t> tone = [] {
        std::vector<int16_t> v(2 * 4800);
        // Samples are interleaved in stereo, so i / 2 is the frame number and both channels get
        // the same value: elements 6 and 7 both use frame 3. The 4800 frames last a tenth of a
        // second at 48000 Hz, and the peak of 8000 fits easily in 16 bits.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = int16_t(8000.0 * std::sin(double(i / 2) * 0.05));
        return v;
    }();
    const std::vector<uint8_t> wav = zvontest::makeWav16(tone, 2, 48000);
    const std::string path = zvontest::testFilePath("threads", "tone.wav");
    {
        // The inner scope closes the stream, which writes out what is still buffered before any
        // thread opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    }
    // A song whose second column stays empty, played by the tracker on every thread at once.
    musictest::ItFile it;
    it.aSamples.push_back(musictest::itTone(true));
    it.cell(0, 0, 0) = musictest::itNote(60);
    it.cell(0, 4, 1) = {-1, 0, -1, 8, 0x44};  // vibrato on a column with no note
    const std::vector<uint8_t> song = it.write();
    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    std::atomic<int> failures{0};
    // Counts a failure and hands the condition back, so it can also guard the steps that depend on
    // it. The counter is atomic because all threads share this one lambda.
    auto check = [&failures](bool ok) {
        if (!ok) {
            ++failures;
        }
        return ok;
    };
    // One complete life of a system with four sounds. The threads share the path, the wave data
    // and the song through references and only read them; the system and the sounds are local to
    // each call.
    auto round = [&] {
        System* system = nullptr;
        if (!check(ZVON_System_Create(&system) == ZVON_OK))
            return;
        if (check(system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT) == ZVON_OK) &&
            check(system->init(8, 0, nullptr) == ZVON_OK)) {
            Sound* stream = nullptr;
            Sound* loading = nullptr;
            Sound* varied = nullptr;
            Sound* tracker = nullptr;
            check(system->createStream(path.c_str(), ZVON_MODE_SOFTWARE, nullptr, &stream) == ZVON_OK);
            // The results of these memory opens are not looked at here. A sound that could not be
            // created stays null and is counted as a failure in the play loop below.
            zvontest::createFromMemory(system, song, ZVON_MODE_SOFTWARE, &tracker);
            zvontest::createFromMemory(system, wav, ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING, &loading);
            zvontest::createFromMemory(system, wav, ZVON_MODE_SOFTWARE, &varied);
            // Starts as loading so that the wait polls at least once before it can end. A null
            // sound is caught before the wait, and ending in any state other than ready counts as
            // a failure.
            int state = SoundI::kOpenLoading;
            check(loading && testing_support::waitUntil([&] { return state != SoundI::kOpenLoading; }, [&] {
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      loading->getOpenState(&state, nullptr, nullptr);
                  }) && state == SoundI::kOpenReady);
            check(varied && varied->setVariations(100.0f, 0.1f, 0.1f) == ZVON_OK);
            for (Sound* sound : {stream, loading, varied, tracker}) {
                check(sound && system->playSound(ZVON_CHANNEL_FREE, sound, false, nullptr) == ZVON_OK);
            }
            for (int i = 0; i < 3; ++i) {
                check(system->update() == ZVON_OK);
            }
            // The sounds are released before the system that owns them. A null one passes here
            // because the play loop has already counted it.
            for (Sound* sound : {stream, loading, varied, tracker}) {
                check(!sound || sound->release() == ZVON_OK);
            }
        }
        // Placed outside the block above so that a system whose output or init failed is still
        // released; otherwise the system count and the byte count would be wrong at the end as
        // well.
        check(system->release() == ZVON_OK);
    };
    // The first init leaves the library-wide locks it creates once.
    round();
    const int64_t before = poolBytes();
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Four threads of six rounds make 24 lives, with up to four systems initialised at the same
    // moment.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int r = 0; r < kRounds; ++r) {
                round();
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The file can go only after the join, since every round streams from it.
    std::remove(path.c_str());
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(gGlobal->m_nSystemsInitialised, 0);
    EXPECT_EQ(SystemI::countSystems(), 0);
    EXPECT_EQ(poolBytes(), before) << "a loader or file thread outlived the last system";
}

TEST(SystemITest, HandlesNotInTheListAreRefused)
{
    System* released = nullptr;
    ASSERT_EQ(ZVON_System_Create(&released), ZVON_OK);
    ASSERT_EQ(released->release(), ZVON_OK);
    EXPECT_EQ(released->update(), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(released->init(1, 0, nullptr), ZVON_ERR_INVALID_HANDLE);
    // A second release gets the same answer as any other call on a handle that has left the list.
    EXPECT_EQ(released->release(), ZVON_ERR_INVALID_HANDLE);

    int notASystem = 0;
    System* bogus = reinterpret_cast<System*>(&notASystem);
    EXPECT_EQ(bogus->setOutput(ZVON_OUTPUTTYPE_NOSOUND), ZVON_ERR_INVALID_HANDLE);
    // The integer behind the bogus handle must keep its value, which shows that the refused call
    // wrote nothing through the pointer.
    EXPECT_EQ(notASystem, 0);
    SystemI* out = nullptr;
    EXPECT_EQ(SystemI::validate(nullptr, &out), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(ZVON_System_Create(nullptr), ZVON_ERR_INVALID_PARAM);

    unsigned int version = 0;
    ScopedSystem system;
    EXPECT_EQ(system.handle()->getVersion(&version), ZVON_OK);
    EXPECT_EQ(version, 0x42410u);
    EXPECT_EQ(system.handle()->getVersion(nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST(SystemITest, ListenerVectorsFlagsAndRightVector)
{
    ScopedSystem system;
    const ZVON_VECTOR pos = {1, 2, 3};
    const ZVON_VECTOR forward = {1, 0, 0};
    const ZVON_VECTOR up = {0, 1, 0};
    ASSERT_EQ(system->set3DListenerAttributes(0, &pos, nullptr, &forward, &up), ZVON_OK);
    // Held as a reference on purpose: the flag checks after update further down read the live
    // listener through it, not a copy from this point.
    const Listener& l = system->getListener(0);
    EXPECT_TRUE(l.m_bMoved);
    EXPECT_TRUE(l.m_bTurned);
    // right = up x forward: with +x ahead and +y up, right is -z.
    EXPECT_FLOAT_EQ(l.m_oRight.x, 0.0f);
    // Worked through for up (0, 1, 0) and forward (1, 0, 0): x = 1*0 - 0*0 = 0, y = 0*1 - 0*0 = 0
    // and z = 0*0 - 1*1 = -1.
    EXPECT_FLOAT_EQ(l.m_oRight.y, 0.0f);
    EXPECT_FLOAT_EQ(l.m_oRight.z, -1.0f);
    ZVON_VECTOR got = {};
    ASSERT_EQ(system->get3DListenerAttributes(0, &got, nullptr, nullptr, nullptr), ZVON_OK);
    EXPECT_FLOAT_EQ(got.z, 3.0f);

    // Init has to come first, because update is refused on an uninitialised system and the flags
    // would stay set.
    ASSERT_EQ(system->init(0, 0, nullptr), ZVON_OK);
    ASSERT_EQ(system->update(), ZVON_OK);
    EXPECT_FALSE(l.m_bMoved) << "update clears the moved flag";
    EXPECT_FALSE(l.m_bTurned);
    ASSERT_EQ(system->set3DListenerAttributes(0, &pos, nullptr, &forward, &up), ZVON_OK);
    EXPECT_FALSE(l.m_bMoved) << "the same position again is no move";

    Listener* object = nullptr;
    // getListenerObject goes by the current number of listeners, so index 1 is refused until there
    // are two. set3DListenerAttributes is more lenient and accepts index 1 with a single listener,
    // as ArgumentChecks shows.
    EXPECT_EQ(system->getListenerObject(1, &object), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(system->set3DNumListeners(2), ZVON_OK);
    EXPECT_EQ(system->getListenerObject(1, &object), ZVON_OK);
    EXPECT_EQ(system->set3DNumListeners(5), ZVON_ERR_INVALID_PARAM);
}

TEST(SystemITest, SpeakerAnglesFromPositions)
{
    ScopedSystem system;
    struct Case {
        float x;
        float y;
        int angle;
    };
    // Angles run clockwise from straight ahead, with x to the right and y to the front: (1, 0) is
    // 90 and (-1, 0) is 270. A speaker placed exactly at the listener has no direction and gets 0.
    const Case cases[] = {{1, 1, 45}, {-1, 1, 315}, {0, 1, 0}, {0, -1, 180}, {1, 0, 90}, {-1, 0, 270},
                          {-1, -1, 225}, {0, 0, 0},
                          // The integer arctangent is a first-order fit: 30 degrees comes out as 33.
                          {0.5f, 0.866f, 33}};
    for (const Case& c : cases) {
        ASSERT_EQ(system->set3DSpeakerPosition(ZVON_SPEAKER_SIDE_LEFT, c.x, c.y, true), ZVON_OK);
        EXPECT_EQ(system->getSpeaker(ZVON_SPEAKER_SIDE_LEFT).m_nAngle, c.angle) << c.x << "," << c.y;
    }
}

// The ring lists the speakers clockwise by angle, starting from the front. It can be shorter than
// the channel count, since the low-frequency channel has no direction: 5.1 has six channels and
// five ring entries, 7.1 has eight and seven. Matrix mode goes the other way, placing five
// speakers over two output channels.
TEST(SystemITest, SortedSpeakerRingPerSpeakerMode)
{
    struct Case {
        ZVON_SPEAKERMODE mode;
        int channels;
        std::vector<ZVON_SPEAKER> ring;
    };
    const Case cases[] = {
        {ZVON_SPEAKERMODE_STEREO, 2, {ZVON_SPEAKER_FRONT_RIGHT, ZVON_SPEAKER_FRONT_LEFT}},
        {ZVON_SPEAKERMODE_QUAD, 4,
         {ZVON_SPEAKER_FRONT_RIGHT, ZVON_SPEAKER_BACK_RIGHT, ZVON_SPEAKER_BACK_LEFT, ZVON_SPEAKER_FRONT_LEFT}},
        {ZVON_SPEAKERMODE_5POINT1, 6,
         {ZVON_SPEAKER_FRONT_CENTER, ZVON_SPEAKER_FRONT_RIGHT, ZVON_SPEAKER_BACK_RIGHT, ZVON_SPEAKER_BACK_LEFT,
          ZVON_SPEAKER_FRONT_LEFT}},
        {ZVON_SPEAKERMODE_7POINT1, 8,
         {ZVON_SPEAKER_FRONT_CENTER, ZVON_SPEAKER_FRONT_RIGHT, ZVON_SPEAKER_SIDE_RIGHT, ZVON_SPEAKER_BACK_RIGHT,
          ZVON_SPEAKER_BACK_LEFT, ZVON_SPEAKER_SIDE_LEFT, ZVON_SPEAKER_FRONT_LEFT}},
        {ZVON_SPEAKERMODE_MATRIX, 2,
         {ZVON_SPEAKER_FRONT_CENTER, ZVON_SPEAKER_FRONT_RIGHT, ZVON_SPEAKER_BACK_RIGHT, ZVON_SPEAKER_BACK_LEFT,
          ZVON_SPEAKER_FRONT_LEFT}},
        {ZVON_SPEAKERMODE_MONO, 1, {ZVON_SPEAKER_FRONT_LEFT}},
    };
    for (const Case& c : cases) {
        // A fresh system for each mode keeps the speaker layout of one case from carrying over
        // into the next.
        ScopedSystem system;
        ASSERT_EQ(system->setSpeakerMode(c.mode), ZVON_OK);
        EXPECT_EQ(system->getOutputChannels(), c.channels) << "mode " << c.mode;
        // This has to be fatal: the loop below asks for as many slots as the expected ring has,
        // which must not go past the real count.
        ASSERT_EQ(system->getSortedSpeakerCount(), int(c.ring.size())) << "mode " << c.mode;
        for (size_t i = 0; i < c.ring.size(); ++i) {
            EXPECT_EQ(system->getSortedSpeaker(int(i))->m_eSpeaker, c.ring[i]) << "mode " << c.mode << " slot " << i;
        }
    }
}

TEST(SystemITest, InactiveSpeakersLeaveTheRing)
{
    ScopedSystem system;
    ASSERT_EQ(system->setSpeakerMode(ZVON_SPEAKERMODE_QUAD), ZVON_OK);
    // The last argument switches the speaker off. It still has a position, but the quad ring
    // shrinks from four entries to three.
    ASSERT_EQ(system->set3DSpeakerPosition(ZVON_SPEAKER_BACK_LEFT, -1, -1, false), ZVON_OK);
    ASSERT_EQ(system->getSortedSpeakerCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(system->getSortedSpeaker(i)->m_eSpeaker, ZVON_SPEAKER_BACK_LEFT);
    }
}

TEST(SystemITest, EnvironmentChoosesTheDefaultOutput)
{
    struct Case {
        const char* value;
        ZVON_OUTPUTTYPE expected;
    };
    // The variable may hold an output name in lower or upper case, or the number of an output
    // type. A value that matches nothing falls back to the device output instead of failing.
    const Case cases[] = {{"nosound", ZVON_OUTPUTTYPE_NOSOUND},
                          {"WAVWRITER_NRT", ZVON_OUTPUTTYPE_WAVWRITER_NRT},
                          {"4", ZVON_OUTPUTTYPE_NOSOUND_NRT},
                          {"no-such-output", ZVON_OUTPUTTYPE_DEVICE}};
    const char* saved = std::getenv(SystemI::kOutputEnvironment);
    // The value is copied because the setenv calls below may invalidate the pointer from getenv.
    // After that the pointer serves only to tell an unset variable from an empty one, which have
    // to be restored differently.
    const std::string keep = saved ? saved : "";
    for (const Case& c : cases) {
        setenv(SystemI::kOutputEnvironment, c.value, 1);
        ScopedSystem system(ZVON_OUTPUTTYPE_AUTODETECT);
        ASSERT_EQ(system->setOutput(ZVON_OUTPUTTYPE_AUTODETECT), ZVON_OK) << c.value;
        EXPECT_EQ(system->getOutput()->getDescription().type, c.expected) << c.value;
    }
    if (saved) {
        setenv(SystemI::kOutputEnvironment, keep.c_str(), 1);
    } else {
        unsetenv(SystemI::kOutputEnvironment);
    }
}

TEST(SystemITest, NonRealTimeOutputMixesOneBlockPerUpdate)
{
    ScopedSystem system;
    ASSERT_EQ(system->setDSPBufferSize(256, 4), ZVON_OK);
    ASSERT_EQ(system->init(4, 0, nullptr), ZVON_OK);
    // Both halves start at 1 so that a getDSPClock that wrote nothing would be noticed. With
    // blocks of 256 frames the low half reads 256, 512 and so on up to 1280, and nothing carries
    // into the high half.
    unsigned int hi = 1;
    unsigned int lo = 1;
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(system->update(), ZVON_OK);
        ASSERT_EQ(system->getDSPClock(&hi, &lo), ZVON_OK);
        EXPECT_EQ(hi, 0u);
        EXPECT_EQ(lo, 256u * unsigned(i));
    }
}

TEST(SystemITest, WithoutAMixerTheClockFollowsUpdateTime)
{
    platform::FakeClock clock(5'000'000);
    // The fake clock is installed before the system exists and taken out only after the inner
    // scope has destroyed it, so the system sees one source of time throughout its life.
    ZVON_OS_Time_SetClock(&clock);
    {
        ScopedSystem system;
        ASSERT_EQ(system->init(0, ZVON_INIT_SOFTWARE_DISABLE, nullptr), ZVON_OK);
        struct Step {
            int advanceMs;
            unsigned int clockFrames;  // at 24 kHz
        };
        // The first update only notes the time.
        const Step steps[] = {{700, 0}, {500, 12000}, {1000, 36000}, {0, 36000}, {1, 36024}};
        // At 24 kHz a millisecond is 24 frames. The first 700 ms only set the reference; 500 ms
        // then give 12000, another 1000 ms add 24000 to make 36000, no time adds nothing, and a
        // single millisecond brings 36024.
        for (const Step& step : steps) {
            clock.advanceMillis(step.advanceMs);
            ASSERT_EQ(system->update(), ZVON_OK);
            unsigned int lo = 0;
            system->getDSPClock(nullptr, &lo);
            EXPECT_EQ(lo, step.clockFrames) << "after " << step.advanceMs << " ms";
        }
    }
    ZVON_OS_Time_SetClock(nullptr);
}

TEST(SystemITest, CPUUsageReportsEveryPart)
{
    ScopedSystem system;
    ASSERT_EQ(system->init(4, 0, nullptr), ZVON_OK);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(system->update(), ZVON_OK);
    }
    // The values start at -1, which no real usage can be, so an output left unwritten fails the
    // checks for zero or more. The last call shows that every pointer may be null.
    float dsp = -1;
    float stream = -1;
    float update = -1;
    float total = -1;
    ASSERT_EQ(system->getCPUUsage(&dsp, &stream, &update, &total), ZVON_OK);
    EXPECT_GE(dsp, 0.0f);
    EXPECT_GE(update, 0.0f);
    EXPECT_FLOAT_EQ(total, dsp + stream + update);
    EXPECT_EQ(system->getCPUUsage(nullptr, nullptr, nullptr, nullptr), ZVON_OK);
}

TEST(SystemITest, DSPLockHoldsOffTheMixer)
{
    ScopedSystem system;
    ASSERT_EQ(system->init(4, 0, nullptr), ZVON_OK);
    // Room for 1024 stereo frames. The mixer thread writes into it, so it must live until the join
    // below.
    std::vector<int16_t> block(1024 * 2);
    std::atomic<bool> mixed{false};
    ASSERT_EQ(system.handle()->lockDSP(), ZVON_OK);
    std::thread mixer([&] {
        system->getOutput()->mix(block.data(), 1024);
        mixed = true;
    });
    // Gives the other thread time to start and reach the lock; without the pause the flag could be
    // read before a mix had even been tried.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Not fatal on purpose: the test has to go on to unlock and join, because destroying a
    // std::thread that is still joinable ends the whole program.
    EXPECT_FALSE(mixed) << "a mix ran while the DSP lock was held";
    ASSERT_EQ(system.handle()->unlockDSP(), ZVON_OK);
    // Joining before the last check means the mix has finished, so the flag must be set if
    // releasing the lock let it through.
    mixer.join();
    EXPECT_TRUE(mixed);
}

} // namespace
