// Tests of sounds, samples and streams: settings and their clamps, loop points and sync points,
// millisecond and frame conversions, sample locking and loop-edge frames, raw and user sounds
// made through sound creation, stream rings against their source, non-blocking opens.
#include "../support/WaitUntil.h"
#include "Codec.h"
#include "FailingAllocator.h"
#include "CodecRaw.h"
#include "CodecUser.h"
#include "File.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "MemoryTracker.h"
#include "PluginFactory.h"
#include "SampleSoftware.h"
#include "SoundCreator.h"
#include "SoundI.h"
#include "Stream.h"
#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ZVON {
namespace {

// Drives the engine's sound classes directly and compares the settings, lengths and bytes they
// give back with values worked out by hand. The first tests describe a sound with waveFormat(),
// turn it into a sample with makeSample() and need a System only where a call goes through the
// public handle. The later ones use a fixture that writes a file of random bytes and opens it
// through SoundCreator, with the raw and user codecs or with small codecs defined here that
// misreport, fail or add tags. Those codecs keep state in globals, and some tests swap the
// engine's allocator, so such a test puts both back before it ends.
ZVON_CODEC_WAVEFORMAT waveFormat(ZVON_SOUND_FORMAT format, int channels, unsigned int frames, int rate = 44100)
{
    ZVON_CODEC_WAVEFORMAT wf{};
    wf.format = format;
    wf.channels = channels;
    wf.frequency = rate;
    wf.lengthpcm = frames;
    // Derives the byte size from frames, channels and format: 1000 frames of stereo PCM16 give
    // 4000 bytes.
    SoundI::getBytesFromSamples(frames, &wf.lengthbytes, channels, format);
    // The loop end is the last frame played, not the one after it, so 1000 frames end at 999. A
    // frame count of 0 would wrap round to the largest unsigned value.
    wf.loopend = frames - 1;
    return wf;
}

// Lets unique_ptr hand a sample back through release() instead of delete, also when an ASSERT
// leaves the test early.
struct SampleDeleter {
    void operator()(SoundI* s) const { s->release(true); }
};
using SamplePtr = std::unique_ptr<SampleSoftware, SampleDeleter>;

// Makes a sample whose memory is allocated but which belongs to no system. A test that calls it
// through the public Sound handle must add it to a system first.
SamplePtr makeSample(ZVON_SOUND_FORMAT format, int channels, unsigned int frames, ZVON_MODE mode = ZVON_MODE_LOOP_OFF)
{
    SampleSoftware* s = nullptr;
    EXPECT_EQ(SampleSoftware::create(nullptr, mode, waveFormat(format, channels, frames), &s), ZVON_OK);
    return SamplePtr(s);
}

// Settings.

TEST(SoundSettingsTest, DefaultsAreClampedExceptTheFrequency)
{
    struct Case {
        float fFrequency, fVolume, fPan;
        int nPriority;
        float fWantVolume, fWantPan;
        int nWantPriority;
    };
    // In the first row volume 1.5 becomes 1, pan -2 becomes -1 and priority 300 becomes 256; the
    // second row meets the opposite limits, and the third is in range and comes back unchanged.
    const Case cases[] = {
        {22050, 1.5f, -2.0f, 300, 1.0f, -1.0f, 256},
        {8000, -0.5f, 2.0f, -5, 0.0f, 1.0f, 0},
        {48000, 0.25f, 0.5f, 128, 0.25f, 0.5f, 128},
    };
    // Declared before the sample because locals are destroyed in reverse order: the sample is
    // released while the system that lists it still exists.
    zvontest::ScopedSystem system;  // lists the sample, so that its public handle is accepted
    SamplePtr s = makeSample(ZVON_SOUND_FORMAT_PCM16, 1, 100);
    system->addSound(s.get(), nullptr);
    for (const Case& c : cases) {
        ASSERT_EQ(s->setDefaults(c.fFrequency, c.fVolume, c.fPan, c.nPriority), ZVON_OK);
        float f = 0, v = 0, p = 0;
        int pr = 0;
        ASSERT_EQ(s->getDefaults(&f, &v, &p, &pr), ZVON_OK);
        EXPECT_EQ(f, c.fFrequency);
        EXPECT_EQ(v, c.fWantVolume);
        EXPECT_EQ(p, c.fWantPan);
        EXPECT_EQ(pr, c.nWantPriority);
    }
    // Any out pointer may be null; the public handle checks its arguments.
    EXPECT_EQ(s->getDefaults(nullptr, nullptr, nullptr, nullptr), ZVON_OK);
    // Calling through the base type takes the public route, which first checks the handle and then
    // forwards to the sound.
    Sound* handle = s.get();
    EXPECT_EQ(handle->setDefaults(11025, 1, 0, 0), ZVON_OK);
    SoundI* found = nullptr;
    EXPECT_EQ(SoundI::validate(nullptr, &found), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(SoundI::validate(handle, nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST(SoundSettingsTest, DistancesConesRolloffAndNames)
{
    zvontest::ScopedSystem system;
    SamplePtr s = makeSample(ZVON_SOUND_FORMAT_PCM16, 1, 100);
    system->addSound(s.get(), nullptr);
    // The minimum may not exceed the maximum, nor be negative.
    EXPECT_EQ(s->set3DMinMaxDistance(5, 2), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(s->set3DMinMaxDistance(-1, 2), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(s->set3DMinMaxDistance(2, 5), ZVON_OK);
    // The public call refuses a sound still loading.
    s->m_nOpenState.store(SoundI::kOpenLoading);
    // The cast selects the public call; the same setting made through the internal type above does
    // not go through the public check.
    EXPECT_EQ(static_cast<Sound*>(s.get())->set3DMinMaxDistance(1, 2), ZVON_ERR_NOT_READY);
    s->m_nOpenState.store(SoundI::kOpenReady);

    // Cone angles are clamped to 0 to 360 degrees and the outside volume to 1, where the distances
    // above are refused instead.
    ASSERT_EQ(s->set3DConeSettings(400, -10, 2), ZVON_OK);
    float in = 0, out = 0, vol = 0;
    s->get3DConeSettings(&in, &out, &vol);
    EXPECT_EQ(in, 360.0f);
    EXPECT_EQ(out, 0.0f);
    EXPECT_EQ(vol, 1.0f);

    // Rolloff points need distances that strictly increase, so 10 followed by 10 is refused, and
    // volumes no greater than 1, so 1.5 is refused.
    ZVON_VECTOR good[] = {{0, 1, 0}, {10, 0.5f, 0}, {20, 0, 0}};
    ZVON_VECTOR backwards[] = {{0, 1, 0}, {10, 0.5f, 0}, {10, 0, 0}};
    ZVON_VECTOR loud[] = {{0, 1, 0}, {10, 1.5f, 0}};
    EXPECT_EQ(s->set3DCustomRolloff(good, 3), ZVON_OK);
    EXPECT_EQ(s->set3DCustomRolloff(backwards, 3), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(s->set3DCustomRolloff(loud, 2), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(s->set3DCustomRolloff(good, -1), ZVON_ERR_INVALID_PARAM);

    SampleSoftware* unnamed = nullptr;
    ASSERT_EQ(SampleSoftware::create(nullptr, 0, waveFormat(ZVON_SOUND_FORMAT_PCM8, 1, 10), &unnamed), ZVON_OK);
    // Filled with x so that a getName() that wrote nothing would show up in the comparison.
    char name[16] = "xxxxxxxxxxxxxxx";
    ASSERT_EQ(unnamed->getName(name, sizeof(name)), ZVON_OK);
    EXPECT_STREQ(name, "(null)");
    EXPECT_EQ(unnamed->getName(nullptr, 4), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(unnamed->setLoopCount(-2), ZVON_ERR_INVALID_PARAM);
    unnamed->release(true);
}

// Sets several bits of one exclusive group at once and looks at that group alone through the mask.
// The rows show the precedence: off before normal before back-and-forth looping, head before world
// relative, linear before custom rolloff, 2D before 3D.
TEST(SoundSettingsTest, ModeKeepsExactlyOneOfEachExclusiveGroup)
{
    struct Case {
        ZVON_MODE nSet;
        ZVON_MODE nMask;
        ZVON_MODE nWant;
    };
    const Case cases[] = {
        {ZVON_MODE_LOOP_OFF | ZVON_MODE_LOOP_NORMAL, ZVON_MODE_LOOP_MASK, ZVON_MODE_LOOP_OFF},
        {ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI, ZVON_MODE_LOOP_MASK, ZVON_MODE_LOOP_NORMAL},
        {ZVON_MODE_LOOP_BIDI, ZVON_MODE_LOOP_MASK, ZVON_MODE_LOOP_BIDI},
        {ZVON_MODE_3D_HEAD_RELATIVE | ZVON_MODE_3D_WORLD_RELATIVE,
         ZVON_MODE_3D_HEAD_RELATIVE | ZVON_MODE_3D_WORLD_RELATIVE, ZVON_MODE_3D_HEAD_RELATIVE},
        {ZVON_MODE_3D_LINEAR_ROLLOFF | ZVON_MODE_3D_CUSTOM_ROLLOFF, ZVON_MODE_3D_ROLLOFF_MASK,
         ZVON_MODE_3D_LINEAR_ROLLOFF},
        {ZVON_MODE_3D, ZVON_MODE_2D | ZVON_MODE_3D, ZVON_MODE_3D},
        {ZVON_MODE_2D | ZVON_MODE_3D, ZVON_MODE_2D | ZVON_MODE_3D, ZVON_MODE_2D},
    };
    for (const Case& c : cases) {
        // Every sample starts as 2D and not looping, so the row that sets 3D alone also proves
        // that the old 2D bit is cleared.
        SamplePtr s = makeSample(ZVON_SOUND_FORMAT_PCM16, 1, 100, ZVON_MODE_LOOP_OFF | ZVON_MODE_2D);
        ASSERT_EQ(s->setMode(c.nSet), ZVON_OK);
        ZVON_MODE m = 0;
        s->getMode(&m);
        EXPECT_EQ(m & c.nMask, c.nWant) << std::hex << c.nSet;
    }
}

TEST(SoundSettingsTest, LoopPointsAreCheckedAndConverted)
{
    // The wanted length counts both end points: 100 to 899 is 800 frames. With 4 bytes a frame,
    // bytes 400 and 800 are frames 100 and 200, which makes 101 frames.
    struct Case {
        unsigned int nStart;
        ZVON_TIMEUNIT nStartUnit;
        unsigned int nEnd;
        ZVON_TIMEUNIT nEndUnit;
        ZVON_RESULT eResult;
        unsigned int nWantStart, nWantLength;
    };
    // 1000 frames of stereo PCM16 (4 bytes a frame) at 1000 Hz: 1 ms per frame.
    const Case cases[] = {
        {0, ZVON_TIMEUNIT_PCM, 0, ZVON_TIMEUNIT_PCM, ZVON_OK, 0, 1000},      // end 0 means the last frame
        {100, ZVON_TIMEUNIT_PCM, 899, ZVON_TIMEUNIT_PCM, ZVON_OK, 100, 800},
        {500, ZVON_TIMEUNIT_PCM, 100, ZVON_TIMEUNIT_PCM, ZVON_ERR_INVALID_PARAM, 0, 0},
        {5000, ZVON_TIMEUNIT_PCM, 10, ZVON_TIMEUNIT_PCM, ZVON_OK, 0, 11},     // a start past the end is 0
        {10, ZVON_TIMEUNIT_PCM, 5000, ZVON_TIMEUNIT_PCM, ZVON_OK, 10, 990},   // an end past the end is the last
        {400, ZVON_TIMEUNIT_PCMBYTES, 800, ZVON_TIMEUNIT_PCMBYTES, ZVON_OK, 100, 101},
        {250, ZVON_TIMEUNIT_MS, 750, ZVON_TIMEUNIT_MS, ZVON_OK, 250, 501},
        {1, ZVON_TIMEUNIT_RAWBYTES, 5, ZVON_TIMEUNIT_PCM, ZVON_ERR_FORMAT, 0, 0},
    };
    for (const Case& c : cases) {
        SampleSoftware* s = nullptr;
        ASSERT_EQ(SampleSoftware::create(nullptr, 0, waveFormat(ZVON_SOUND_FORMAT_PCM16, 2, 1000, 1000), &s), ZVON_OK);
        EXPECT_EQ(s->setLoopPoints(c.nStart, c.nStartUnit, c.nEnd, c.nEndUnit), c.eResult) << c.nStart << "-" << c.nEnd;
        // A refused call is checked by its result alone; the wanted values of those rows are
        // placeholders.
        if (c.eResult == ZVON_OK) {
            EXPECT_EQ(s->m_nLoopStart, c.nWantStart);
            EXPECT_EQ(s->m_nLoopLength, c.nWantLength);
            unsigned int start = 0, end = 0;
            // Reads the points back in bytes, which converts the other way and turns the stored
            // length into an inclusive end: start 100 and length 800 give frame 899, byte 3596.
            ASSERT_EQ(s->getLoopPoints(&start, ZVON_TIMEUNIT_PCMBYTES, &end, ZVON_TIMEUNIT_PCMBYTES), ZVON_OK);
            EXPECT_EQ(start, c.nWantStart * 4);
            EXPECT_EQ(end, (c.nWantStart + c.nWantLength - 1) * 4);
        }
        s->release(true);
    }
}

TEST(SoundSettingsTest, MillisecondsAndFramesConvertAtTheSoundsRate)
{
    struct Case {
        int nRate;
        unsigned int nFrames;
        unsigned int nMs;         // getLength in milliseconds (truncated)
        unsigned int nLoopMs;     // a loop start given in ms ...
        unsigned int nLoopFrames; // ... lands on this frame (single precision, truncated)
    };
    // 1000 frames at 44100 Hz are 22.67 ms and report 22; 1 ms at 22050 Hz is 22.05 frames and
    // lands on 22; 7 frames at 8000 Hz are under a millisecond and report 0.
    const Case cases[] = {
        {44100, 44100, 1000, 500, 22050},
        {44100, 1000, 22, 10, 441},
        {22050, 22050 * 3, 3000, 1, 22},
        {48000, 47999, 999, 999, 47952},
        {8000, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SampleSoftware* s = nullptr;
        ASSERT_EQ(SampleSoftware::create(nullptr, 0, waveFormat(ZVON_SOUND_FORMAT_PCM8, 1, c.nFrames, c.nRate), &s),
                  ZVON_OK);
        unsigned int ms = 0;
        ASSERT_EQ(s->getLength(&ms, ZVON_TIMEUNIT_MS), ZVON_OK);
        EXPECT_EQ(ms, c.nMs) << c.nRate << "/" << c.nFrames;
        // The loop start has to lie before the last frame, which is where end 0 puts the loop's
        // end. At 48000 Hz, for example, 47952 still lies below 47998.
        if (c.nLoopFrames + 1 < c.nFrames) {
            ASSERT_EQ(s->setLoopPoints(c.nLoopMs, ZVON_TIMEUNIT_MS, 0, ZVON_TIMEUNIT_PCM), ZVON_OK);
            EXPECT_EQ(s->m_nLoopStart, c.nLoopFrames) << c.nRate << "/" << c.nLoopMs;
        }
        s->release(true);
    }
    // A sound of unknown length, or without a rate, has no length in milliseconds.
    SampleSoftware* s = nullptr;
    // A rate of 0 would be the divisor of the conversion; the sound must answer with the unknown
    // length instead.
    ASSERT_EQ(SampleSoftware::create(nullptr, 0, waveFormat(ZVON_SOUND_FORMAT_PCM8, 1, 10, 0), &s), ZVON_OK);
    unsigned int ms = 0;
    s->getLength(&ms, ZVON_TIMEUNIT_MS);
    EXPECT_EQ(ms, SoundI::kUnknownLength);
    s->release(true);
}

TEST(SoundSettingsTest, SyncPointsKeepOffsetOrderAndRenumberOnDelete)
{
    SamplePtr s = makeSample(ZVON_SOUND_FORMAT_PCM16, 1, 1000);
    ZVON_SYNCPOINT* a = nullptr;
    ZVON_SYNCPOINT* b = nullptr;
    ZVON_SYNCPOINT* c = nullptr;
    ASSERT_EQ(s->addSyncPoint(500, ZVON_TIMEUNIT_PCM, "first", &a, -1, true), ZVON_OK);
    ASSERT_EQ(s->addSyncPoint(500, ZVON_TIMEUNIT_PCM, "second", &b, -1, true), ZVON_OK);
    // At 2 bytes a frame, byte 200 is frame 100, so this point goes in front of the other two and
    // moves them to indices 1 and 2.
    ASSERT_EQ(s->addSyncPoint(200, ZVON_TIMEUNIT_PCMBYTES, nullptr, &c, -1, true), ZVON_OK);
    // Raw bytes cannot be turned into a frame of the sample, so the point is refused and the count
    // stays at 3.
    EXPECT_EQ(s->addSyncPoint(1, ZVON_TIMEUNIT_RAWBYTES, nullptr, nullptr, -1, true), ZVON_ERR_INVALID_PARAM);
    int count = 0;
    s->getNumSyncPoints(&count);
    EXPECT_EQ(count, 3);
    ZVON_SYNCPOINT* p = nullptr;
    ASSERT_EQ(s->getSyncPoint(0, &p), ZVON_OK);
    EXPECT_EQ(p, c);  // 200 bytes = frame 100
    ASSERT_EQ(s->getSyncPoint(1, &p), ZVON_OK);
    EXPECT_EQ(p, a);  // equal offsets keep the order they came in
    EXPECT_EQ(b->m_nIndex, 2);
    EXPECT_EQ(s->getSyncPoint(3, &p), ZVON_ERR_INVALID_PARAM);

    char name[8];
    unsigned int offset = 0;
    ASSERT_EQ(s->getSyncPointInfo(c, name, sizeof(name), &offset, ZVON_TIMEUNIT_PCM), ZVON_OK);
    // A point added without a name reads back as an empty string.
    EXPECT_STREQ(name, "");
    EXPECT_EQ(offset, 100u);
    // A buffer of 4 holds three letters and the terminating zero, so "second" is cut to "sec". The
    // offset pointer may be null.
    ASSERT_EQ(s->getSyncPointInfo(b, name, 4, nullptr, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_STREQ(name, "sec");

    SamplePtr other = makeSample(ZVON_SOUND_FORMAT_PCM16, 1, 10);
    // A point can be deleted only through the sound that owns it.
    EXPECT_EQ(other->deleteSyncPoint(a), ZVON_ERR_SUBSOUND_OWNER);
    ASSERT_EQ(s->deleteSyncPoint(c), ZVON_OK);
    ASSERT_EQ(s->deleteSyncPoint(a), ZVON_OK);
    // Each deletion closes the gap: b moves from index 2 to 1 when c goes, and to 0 when a goes.
    EXPECT_EQ(b->m_nIndex, 0);
    s->getNumSyncPoints(&count);
    EXPECT_EQ(count, 1);
}

// Sample memory.

TEST(SampleSoftwareTest, LockWrapsLikeARingAndRefusesRegionsOutside)
{
    SamplePtr s = makeSample(ZVON_SOUND_FORMAT_PCM16, 1, 1000);  // 2000 bytes
    struct Case {
        unsigned int nOffset, nLength;
        ZVON_RESULT eResult;
        unsigned int nFirstAt, nFirst, nSecond;
    };
    // The first row asks for bytes 1990 to 2009 of 2000, which gives 10 bytes up to the end and 10
    // from the start. Offset 2000 is already outside, even for a single byte, and a region longer
    // than the buffer would overlap itself.
    const Case cases[] = {
        {1990, 20, ZVON_OK, 1990, 10, 10},
        {0, 2000, ZVON_OK, 0, 2000, 0},
        {100, 50, ZVON_OK, 100, 50, 0},
        {2000, 1, ZVON_ERR_INVALID_PARAM, 0, 0, 0},
        {0, 2001, ZVON_ERR_INVALID_PARAM, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Pointers and lengths start with junk so that a refused lock is seen to clear all four.
        void* p1 = reinterpret_cast<void*>(1);
        void* p2 = reinterpret_cast<void*>(1);
        unsigned int l1 = 7, l2 = 7;
        EXPECT_EQ(s->lock(c.nOffset, c.nLength, &p1, &p2, &l1, &l2), c.eResult);
        EXPECT_EQ(l1, c.nFirst);
        EXPECT_EQ(l2, c.nSecond);
        if (c.eResult == ZVON_OK) {
            EXPECT_EQ(static_cast<unsigned char*>(p1), s->getBuffer() + c.nFirstAt);
            // The second pointer is the start of the buffer when the region wraps and null when it
            // does not.
            EXPECT_EQ(p2, c.nSecond ? s->getBuffer() : nullptr);
            EXPECT_EQ(s->unlock(p1, p2, l1, l2), ZVON_OK);
        } else {
            EXPECT_EQ(p1, nullptr);
            EXPECT_EQ(p2, nullptr);
        }
    }
}

// Fills a sample's bytes with a counting pattern through lock and unlock.
void fillPattern(SampleSoftware* s)
{
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0, l2 = 0;
    // A lock of the whole sample from offset 0 does not wrap, so everything lies in the first part
    // and the second needs no filling.
    ASSERT_EQ(s->lock(0, s->getByteLength(), &p1, &p2, &l1, &l2), ZVON_OK);
    for (unsigned int i = 0; i < l1; ++i) {
        // Because 7 is odd, the pattern takes 256 bytes to repeat. The places the loop test
        // compares therefore differ to begin with: byte 200 holds 123 and byte 1800 holds 59.
        static_cast<unsigned char*>(p1)[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    ASSERT_EQ(s->unlock(p1, p2, l1, l2), ZVON_OK);
}

TEST(SampleSoftwareTest, ForwardLoopEdgeHoldsTheLoopStartUntilLocked)
{
    SamplePtr s = makeSample(ZVON_SOUND_FORMAT_PCM16, 1, 1000);
    fillPattern(s.get());
    // Keeps the sample's own 4 frames after the loop's end, before any loop overwrites them. Frame
    // 900 of mono PCM16 starts at byte 1800.
    std::vector<unsigned char> own(s->getBuffer() + 1800, s->getBuffer() + 1808);
    ASSERT_EQ(s->setLoopPoints(100, ZVON_TIMEUNIT_PCM, 899, ZVON_TIMEUNIT_PCM), ZVON_OK);
    ASSERT_EQ(s->setMode(ZVON_MODE_LOOP_NORMAL), ZVON_OK);
    // The frames after loop end 899 now repeat those at loop start 100, byte 200, so a reader
    // running slightly past the end meets the start of the loop.
    EXPECT_EQ(std::memcmp(s->getBuffer() + 1800, s->getBuffer() + 200, 8), 0);
    // Locking the edge gives the sample's own bytes back.
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0, l2 = 0;
    // The lock takes the copied frames out, so the caller sees and edits real data; the unlock
    // writes the edge again. Whoever locks must therefore also unlock, or the loop plays without
    // its edge.
    ASSERT_EQ(s->lock(1800, 8, &p1, &p2, &l1, &l2), ZVON_OK);
    EXPECT_EQ(std::memcmp(p1, own.data(), 8), 0);
    ASSERT_EQ(s->unlock(p1, p2, l1, l2), ZVON_OK);
    EXPECT_EQ(std::memcmp(s->getBuffer() + 1800, s->getBuffer() + 200, 8), 0);
    // No loop: the own bytes return for good.
    ASSERT_EQ(s->setMode(ZVON_MODE_LOOP_OFF), ZVON_OK);
    EXPECT_EQ(std::memcmp(s->getBuffer() + 1800, own.data(), 8), 0);
}

TEST(SampleSoftwareTest, BackAndForthLoopEdgeIsAMirrorImage)
{
    SamplePtr s = makeSample(ZVON_SOUND_FORMAT_PCM16, 2, 100);  // 400 bytes
    fillPattern(s.get());
    ASSERT_EQ(s->setLoopPoints(10, ZVON_TIMEUNIT_PCM, 49, ZVON_TIMEUNIT_PCM), ZVON_OK);
    // Points at the first element after the loop's end: frame 50 of a stereo sample is element
    // 100.
    const int16_t* e = reinterpret_cast<const int16_t*>(s->getBuffer()) + 50 * 2;
    // Copies elements 88 to 99 before looping is switched on, so the comparison does not depend on
    // what the mode change does to the buffer.
    std::vector<int16_t> before(e - 12, e);
    ASSERT_EQ(s->setMode(ZVON_MODE_LOOP_BIDI), ZVON_OK);
    // The i-th element after the end is the element 2 + i places before it.
    for (int i = 0; i < 8; ++i) {
        // Elements, not whole frames, are taken in reverse: e[0] is element 98, e[1] is 97, e[2]
        // is 96.
        EXPECT_EQ(e[i], before[12 - (2 + i)]) << i;
    }
}

TEST(SampleSoftwareTest, UnknownLengthOrFormatIsRefused)
{
    SampleSoftware* s = nullptr;
    ZVON_CODEC_WAVEFORMAT wf = waveFormat(ZVON_SOUND_FORMAT_PCM16, 1, 10);
    // An unknown length gives no size to allocate, and creation answers this with the memory
    // error.
    wf.lengthpcm = SoundI::kUnknownLength;
    EXPECT_EQ(SampleSoftware::create(nullptr, 0, wf, &s), ZVON_ERR_MEMORY);
    wf = waveFormat(ZVON_SOUND_FORMAT_PCM16, 1, 10);
    wf.format = static_cast<ZVON_SOUND_FORMAT>(42);
    EXPECT_EQ(SampleSoftware::create(nullptr, 0, wf, &s), ZVON_ERR_FORMAT);
    // Still null after both refusals, so nothing is left to release.
    EXPECT_EQ(s, nullptr);
}

TEST(SoundSubsoundTest, SubsoundSlotsRefuseConflictsAndSentencesSumLengths)
{
    SamplePtr parent = makeSample(ZVON_SOUND_FORMAT_PCM16, 1, 10);
    // The slot table is built by hand, zeroed so that all three slots begin empty, and taken from
    // the engine's own allocator because the parent owns it from here.
    parent->m_apSubSounds = static_cast<SoundI**>(ZVON_Memory_Calloc(int(sizeof(SoundI*)) * 3));
    parent->m_nNumSubSounds = 3;
    SampleSoftware* a = nullptr;
    SampleSoftware* b = nullptr;
    SampleSoftware* stereo = nullptr;
    ASSERT_EQ(SampleSoftware::create(nullptr, 0, waveFormat(ZVON_SOUND_FORMAT_PCM16, 1, 100), &a), ZVON_OK);
    ASSERT_EQ(SampleSoftware::create(nullptr, 0, waveFormat(ZVON_SOUND_FORMAT_PCM16, 1, 250), &b), ZVON_OK);
    ASSERT_EQ(SampleSoftware::create(nullptr, 0, waveFormat(ZVON_SOUND_FORMAT_PCM16, 2, 50), &stereo), ZVON_OK);
    // Accepted while every slot is still empty. The sentence takes its lengths from the slots as
    // they are filled.
    EXPECT_EQ(parent->setSubSoundSentence(nullptr, 0), ZVON_OK);  // null: every subsound in order
    EXPECT_EQ(parent->setSubSound(3, a), ZVON_ERR_INVALID_PARAM);
    ASSERT_EQ(parent->setSubSound(0, a), ZVON_OK);
    ASSERT_EQ(parent->setSubSound(1, b), ZVON_OK);
    // Slots 0 and 1 add up to 100 + 250 frames, and the empty third adds nothing.
    EXPECT_EQ(parent->m_nLength, 350u);  // the sentence's entries follow the slots
    // A sound can sit in one slot only: a is already in slot 0.
    EXPECT_EQ(parent->setSubSound(2, a), ZVON_ERR_SUBSOUND_ALLOCATED);
    EXPECT_EQ(parent->setSubSound(2, stereo), ZVON_ERR_FORMAT);  // the sentence fixes the format
    const int order[] = {1, 0, 1};
    ASSERT_EQ(parent->setSubSoundSentence(order, 3), ZVON_OK);
    // The order b, a, b gives 250 + 100 + 250 frames; an entry may appear more than once. The loop
    // is widened to the new length as well.
    EXPECT_EQ(parent->m_nLength, 600u);
    EXPECT_EQ(parent->m_nLoopLength, 600u);
    const int missing[] = {0, 5};
    EXPECT_EQ(parent->setSubSoundSentence(missing, 2), ZVON_ERR_INVALID_PARAM);
    // A count of 0 is allowed only together with a null list; with a list it is refused.
    EXPECT_EQ(parent->setSubSoundSentence(order, 0), ZVON_ERR_INVALID_PARAM);
    SoundI* got = nullptr;
    ASSERT_EQ(parent->getSubSound(1, &got), ZVON_OK);
    EXPECT_EQ(got, b);
    EXPECT_EQ(parent->getSubSound(3, &got), ZVON_ERR_INVALID_PARAM);
    // Released by hand because its slot was refused. The other two belong to the parent, which
    // goes at the end of the scope.
    stereo->release(true);
    // Releasing the parent releases its subsounds.
}

TEST(SoundSubsoundTest, MemoryInfoCountsEachPartOnce)
{
    SamplePtr s = makeSample(ZVON_SOUND_FORMAT_PCM16, 1, 1000);
    ASSERT_EQ(s->addSyncPoint(10, ZVON_TIMEUNIT_PCM, "cue", nullptr, -1, true), ZVON_OK);
    unsigned int first = 0;
    unsigned int second = 0;
    MemoryTracker details;
    // A pass marks what it has counted so that shared parts are not added twice. The second pass
    // must start fresh and reach the same sum.
    ASSERT_EQ(s->getMemoryInfo(0xFFFFFFFF, 0, &first, &details), ZVON_OK);
    ASSERT_EQ(s->getMemoryInfo(0xFFFFFFFF, 0, &second, nullptr), ZVON_OK);
    EXPECT_EQ(first, second);  // a new pass counts again, and only once
    // 1000 frames of mono PCM16 are 2000 bytes, the least the sample's own memory can count.
    EXPECT_GE(details.get(MemoryTracker::kSounds), 2000u);
    EXPECT_GT(details.get(MemoryTracker::kSyncPoints), 0u);
}

// A codec of three subsounds whose frames say which subsound and frame they are.
struct SubsoundCodec {
    static constexpr unsigned int kLengths[3] = {300, 500, 700};
    // The position is static, not part of the codec's state, so only one stream at a time can use
    // this codec.
    static int sCurrent;
    static unsigned int sPosition;

    // Gives each subsound its own range: 1000 to 1299, 2000 to 2499 and 3000 to 3699. No two
    // frames share a value, so a wrong order or a skipped frame shows at once.
    static int16_t value(int subsound, unsigned int frame) { return int16_t((subsound + 1) * 1000 + int(frame % 997)); }

    static ZVON_RESULT read(ZVON_CODEC_STATE*, void* buffer, unsigned int bytes, unsigned int* bytesRead)
    {
        // Never hands out more than is left of the current subsound; the stream has to move on to
        // the next one itself.
        unsigned int frames = std::min(bytes / 2, kLengths[sCurrent] - sPosition);
        for (unsigned int i = 0; i < frames; ++i) {
            static_cast<int16_t*>(buffer)[i] = value(sCurrent, sPosition + i);
        }
        sPosition += frames;
        *bytesRead = frames * 2;
        // A short read reports the end of the data together with the frames it did deliver, and
        // those must still be used.
        return frames * 2 < bytes ? ZVON_ERR_FILE_END : ZVON_OK;
    }
    // Records the subsound and frame for the next read. The unit is ignored, as the description
    // offers frames only.
    static ZVON_RESULT setPosition(ZVON_CODEC_STATE*, int subsound, unsigned int position, ZVON_TIMEUNIT)
    {
        sCurrent = subsound;
        sPosition = position;
        return ZVON_OK;
    }
};
int SubsoundCodec::sCurrent = 0;
unsigned int SubsoundCodec::sPosition = 0;

TEST(StreamSentenceTest, SentencePlaysItsSubsoundsInOrderAndWrapsWhenLooping)
{
    ZVON_CODEC_DESCRIPTION_EX d{};
    d.name = "subsounds";
    d.timeunits = ZVON_TIMEUNIT_PCM;
    d.read = &SubsoundCodec::read;
    d.setposition = &SubsoundCodec::setPosition;
    Codec* codec = nullptr;
    ASSERT_EQ(Codec::create(&d, nullptr, &codec), ZVON_OK);
    // The codec keeps a pointer to this array, so it must outlive the stream; the stream is
    // released before the test returns.
    ZVON_CODEC_WAVEFORMAT formats[3];
    for (int i = 0; i < 3; ++i) {
        formats[i] = waveFormat(ZVON_SOUND_FORMAT_PCM16, 1, SubsoundCodec::kLengths[i]);
    }
    codec->m_oState.numsubsounds = 3;
    codec->m_oState.waveformat = formats;
    static unsigned char none[4];
    MemoryFile* file = ZVON_Object_Alloc(MemoryFile);
    ASSERT_EQ(file->open(none, sizeof(none), false, nullptr), ZVON_OK);
    codec->setFile(file);
    codec->m_nFlags |= Codec::kFlagLengthKnown;

    Stream* stream = ZVON_Object_Alloc(Stream);
    // From here the stream holds the codec, and the codec holds the file; the release at the end
    // is of the stream alone.
    stream->m_pCodec = codec;
    stream->setFromWaveFormat(formats[0]);
    stream->m_nNumSubSounds = 3;
    stream->m_nMode = ZVON_MODE_CREATE_STREAM | ZVON_MODE_LOOP_NORMAL | ZVON_MODE_SOFTWARE;
    const int sentence[] = {2, 0, 1};
    ASSERT_EQ(stream->setSubSoundSentence(sentence, 3), ZVON_OK);
    // 700 + 300 + 500 frames, in the order of the sentence.
    EXPECT_EQ(stream->m_nLength, 1500u);
    unsigned int entries = 0;
    stream->getLength(&entries, 0x80000);
    EXPECT_EQ(entries, 3u);
    // The order matters: the ring must exist before a position is set, and flush() then fills it
    // from that position.
    ASSERT_EQ(stream->setUpRing(512), ZVON_OK);
    ASSERT_EQ(stream->setPosition(0, ZVON_TIMEUNIT_PCM), ZVON_OK);
    ASSERT_EQ(stream->flush(), ZVON_OK);

    // Read the ring as a player would, 128 frames at a time, across the loop.
    std::vector<int16_t> played;
    const int16_t* ring = reinterpret_cast<const int16_t*>(stream->getRingSample()->getBuffer());
    unsigned int ringFrames = stream->getRingFrames();
    // The first ringful was filled by flush(), so it is taken before the loop starts to overwrite
    // it.
    played.assign(ring, ring + ringFrames);
    unsigned int at = 0;
    while (played.size() < 2000) {
        // Refills the stretch first and then copies it out. The copy does not wrap, so the ring's
        // length has to be a multiple of 128 frames.
        ASSERT_EQ(stream->fill(at, 128, nullptr, false), ZVON_OK);
        played.insert(played.end(), ring + at, ring + at + 128);
        at = (at + 128) % ringFrames;
    }
    std::vector<int16_t> expected;
    // Two passes are 3000 frames; the 2000 compared reach 500 frames into the second one and so
    // cross the loop point.
    for (int pass = 0; pass < 2; ++pass) {
        for (int sub : sentence) {
            for (unsigned int f = 0; f < SubsoundCodec::kLengths[sub]; ++f) {
                expected.push_back(SubsoundCodec::value(sub, f));
            }
        }
    }
    for (size_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(played[i], expected[i]) << "frame " << i;
    }
    unsigned int entry = 9;
    // In this unit the position is the number of the sentence entry. Between 2000 and 2127 frames
    // have been played, which is 500 to 627 into the second pass and still inside the 700 frames
    // of its first entry.
    ASSERT_EQ(stream->getPosition(&entry, 0x10100000), ZVON_OK);
    EXPECT_EQ(entry, 0u);  // the second pass is in its first entry again (subsound 2)
    // A position inside the third entry selects it.
    ASSERT_EQ(stream->setPosition(1100, ZVON_TIMEUNIT_PCM), ZVON_OK);  // 700 + 300 + 100
    // The first two entries take 1000 frames, so 1100 is frame 100 of the third entry, which is
    // subsound 1. The codec must have been moved there too.
    EXPECT_EQ(stream->getSentenceEntry(), 2);
    EXPECT_EQ(SubsoundCodec::sCurrent, 1);
    EXPECT_EQ(SubsoundCodec::sPosition, 100u);
    stream->release(true);
}

// Raw and user sounds through sound creation.

class SoundCreationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PluginFactory::create(nullptr, &m_pFactory), ZVON_OK);
        // These are the only two codecs a test starts with. A test that needs another registers it
        // on the same factory.
        ASSERT_EQ(m_pFactory->registerCodec(CodecRaw::getDescriptionEx(), nullptr, 2500), ZVON_OK);
        ASSERT_EQ(m_pFactory->registerCodec(CodecUser::getDescriptionEx(), nullptr, 2600), ZVON_OK);
        m_oSettings.pFactory = m_pFactory;
        // A fixed seed gives the same bytes in every run, so a failure can be repeated.
        std::mt19937 rng(99);
        m_aData.resize(20000);  // 10,000 frames of mono PCM16
        for (auto& b : m_aData) {
            b = static_cast<unsigned char>(rng());
        }
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The test's name is part of the path, which keeps tests running side by side from
        // overwriting each other's file.
        m_sPath = ::testing::TempDir() + "zvon_sound_" + name + ".raw";
        FILE* f = std::fopen(m_sPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(m_aData.data(), 1, m_aData.size(), f);
        std::fclose(f);
    }
    void TearDown() override
    {
        // The file is removed last, after the factory and the file layer have let go of what they
        // hold.
        m_pFactory->release();
        File::shutDown();
        std::remove(m_sPath.c_str());
    }

    // Leaves the length at 0, which suffices for a file on disk. A test that opens from memory has
    // to set it.
    ZVON_CREATESOUNDEXINFO rawInfo(ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_PCM16, int channels = 1,
                                   int rate = 44100)
    {
        ZVON_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.format = format;
        info.numchannels = channels;
        info.defaultfrequency = rate;
        return info;
    }

    // The frames a stream plays: the ring after its first fill, then each stretch refilled as
    // the play cursor leaves it, `stretch` frames at a time.
    std::vector<unsigned char> playStream(Stream* stream, unsigned int stretch, unsigned int frames)
    {
        SampleSoftware* ring = stream->getRingSample();
        unsigned int ringFrames = stream->getRingFrames();
        // Two bytes a frame: this helper works for mono PCM16 streams only.
        std::vector<unsigned char> out(ring->getBuffer(), ring->getBuffer() + ringFrames * 2);
        unsigned int at = 0;
        while (out.size() < frames * 2) {
            unsigned int filled = 0;
            ZVON_RESULT r = stream->fill(at, stretch, &filled, false);
            // The end of the data is a normal answer here; the stream goes on filling with
            // silence, which the callers check for.
            EXPECT_TRUE(r == ZVON_OK || r == ZVON_ERR_FILE_END) << r;
            for (unsigned int i = 0; i < stretch; ++i) {
                // A stretch need not divide the ring: from frame 900, 300 frames of a ring of 1024
                // run to its end and on to frame 175.
                unsigned int f = (at + i) % ringFrames;
                out.push_back(ring->getBuffer()[f * 2]);
                out.push_back(ring->getBuffer()[f * 2 + 1]);
            }
            at = (at + stretch) % ringFrames;
        }
        // The last stretch usually overshoots, so the result is cut to exactly the frames asked
        // for.
        out.resize(frames * 2);
        return out;
    }

    PluginFactory* m_pFactory = nullptr;
    SoundCreator::Settings m_oSettings;
    std::vector<unsigned char> m_aData;
    std::string m_sPath;
};

TEST_F(SoundCreationTest, RawSampleLoadsWithTheCreateInfosFormat)
{
    struct Case {
        ZVON_MODE nMode;
        bool bFromDisk;
    };
    // The same bytes come from memory, from disk and with explicit sample and 3D bits; every row
    // must give the same format, length and data.
    const Case cases[] = {
        {ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY, false},
        {ZVON_MODE_OPEN_RAW, true},
        {ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_CREATE_SAMPLE | ZVON_MODE_3D, false},
    };
    for (const Case& c : cases) {
        ZVON_CREATESOUNDEXINFO info = rawInfo();
        info.length = static_cast<unsigned int>(m_aData.size());
        SoundI* sound = nullptr;
        // With the memory bit set, the name argument is the address of the data, not a path.
        const char* name = c.bFromDisk ? m_sPath.c_str() : reinterpret_cast<const char*>(m_aData.data());
        ASSERT_EQ(SoundCreator::createSound(m_oSettings, name, c.nMode, &info, &sound), ZVON_OK);
        ASSERT_NE(sound, nullptr);
        ZVON_SOUND_TYPE type{};
        ZVON_SOUND_FORMAT format{};
        int channels = 0, bits = 0;
        ASSERT_EQ(sound->getFormat(&type, &format, &channels, &bits), ZVON_OK);
        EXPECT_EQ(type, ZVON_SOUND_TYPE_RAW);
        EXPECT_EQ(format, ZVON_SOUND_FORMAT_PCM16);
        EXPECT_EQ(channels, 1);
        EXPECT_EQ(bits, 16);
        unsigned int frames = 0;
        sound->getLength(&frames, ZVON_TIMEUNIT_PCM);
        // 20,000 bytes at 2 bytes a frame.
        EXPECT_EQ(frames, 10000u);
        ZVON_MODE mode = 0;
        sound->getMode(&mode);
        // No row asks for software or hardware; creation has to settle on software by itself.
        EXPECT_TRUE(mode & ZVON_MODE_SOFTWARE);
        EXPECT_FALSE(mode & ZVON_MODE_HARDWARE);
        auto* sample = static_cast<SampleSoftware*>(sound);
        EXPECT_EQ(std::memcmp(sample->getBuffer(), m_aData.data(), m_aData.size()), 0);
        if (c.bFromDisk) {
            char soundName[64];
            sound->getName(soundName, sizeof(soundName));
            // Without a title tag, a sound from disk is named after its file, with the folders cut
            // off.
            EXPECT_EQ(std::string(soundName), m_sPath.substr(m_sPath.rfind('/') + 1));
        }
        sound->release(true);
    }
}

// A tag reader that always declines after collecting a title, and a headerless "format" that
// takes any file as mono PCM16, to follow tags from the probe into the sound.
ZVON_RESULT titleTagOpen(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO*)
{
    Codec::fromState(state)->m_eRecordedType = ZVON_SOUND_TYPE_TAG;
    const char title[] = "Battle Theme";
    // The size leaves out the terminating zero, so the tag holds the 12 letters alone.
    state->metadata(state, ZVON_TAGTYPE_ID3V2, "TITLE", title, sizeof(title) - 1, ZVON_TAGDATATYPE_STRING, 0);
    // Declining sends the search on to the next codec; the title collected here must not be lost
    // with this attempt.
    return ZVON_ERR_FORMAT;
}

struct AnyFileFields {
    ZVON_CODEC_WAVEFORMAT oWaveFormat;
};

ZVON_RESULT anyFileOpen(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    // Builds the fields inside the extra memory allocated with the codec. The codec has to be
    // registered with extensionSize() of this type, or there is no room for them.
    AnyFileFields* f = new (codec->extension<AnyFileFields>()) AnyFileFields();
    ZVON_RESULT r = codec->openHeaderless(ZVON_SOUND_TYPE_WAV, &f->oWaveFormat);
    // The byte length found by openHeaderless() is turned into frames here: 20,000 bytes become
    // 10,000.
    return r != ZVON_OK ? r : Codec::describeFrames(f->oWaveFormat, ZVON_SOUND_FORMAT_PCM16, 1, 8000, f->oWaveFormat.lengthbytes);
}

ZVON_RESULT anyFileRead(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    return static_cast<File*>(state->filehandle)->read(buffer, 1, bytes, bytesRead);
}

ZVON_RESULT anyFileSeek(ZVON_CODEC_STATE* state, int, unsigned int position, ZVON_TIMEUNIT)
{
    // Positions arrive in frames, and the file wants bytes, 2 to a frame.
    return state->fileseek(state->filehandle, position * 2, nullptr);
}

TEST_F(SoundCreationTest, TagsCollectedByTheTagReaderReachTheSoundAndNameIt)
{
    ZVON_CODEC_DESCRIPTION_EX tag{};
    tag.name = "tags";
    tag.open = &titleTagOpen;
    tag.type = ZVON_SOUND_TYPE_TAG;
    ZVON_CODEC_DESCRIPTION_EX any;
    Codec::describe(any, "any", ZVON_SOUND_TYPE_WAV, ZVON_TIMEUNIT_PCM, Codec::extensionSize(int(sizeof(AnyFileFields))),
                    &anyFileOpen, nullptr, &anyFileRead, &anyFileSeek);
    // The tag reader is registered second but with the lower number, and must be asked first: once
    // the other codec has accepted the file, nothing more is probed.
    ASSERT_EQ(m_pFactory->registerCodec(&any, nullptr, 600), ZVON_OK);
    ASSERT_EQ(m_pFactory->registerCodec(&tag, nullptr, 100), ZVON_OK);

    SoundI* sound = nullptr;
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), ZVON_MODE_CREATE_STREAM, nullptr, &sound), ZVON_OK);
    char name[64];
    ASSERT_EQ(sound->getName(name, sizeof(name)), ZVON_OK);
    // The title takes the place of the file's name.
    EXPECT_STREQ(name, "Battle Theme");
    int count = 0;
    int updated = 0;
    ASSERT_EQ(sound->getNumTags(&count, &updated), ZVON_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(updated, 1);  // naming re-adds it as updated
    ZVON_TAG found{};
    ASSERT_EQ(sound->getTag("TITLE", -1, &found), ZVON_OK);
    EXPECT_EQ(found.type, ZVON_TAGTYPE_ID3V2);
    // With index -1, a call looks for a tag of that name not yet handed out. The first call took
    // the only one, so the second finds none.
    EXPECT_EQ(sound->getTag("TITLE", -1, &found), ZVON_ERR_TAG_NOT_FOUND);
    EXPECT_EQ(sound->getNumTags(nullptr, nullptr), ZVON_ERR_INVALID_PARAM);
    sound->release(true);
}

// Two subsounds, the second of which cannot be read (unless gTwoPartsBothRead).
ZVON_CODEC_WAVEFORMAT gTwoParts[2];
// Set by the seek and read by the read function, so the engine must seek to a subsound before
// reading it.
int gTwoPartsCurrent = 0;
bool gTwoPartsBothRead = false;

ZVON_RESULT twoPartsOpen(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO*)
{
    Codec::fromState(state)->m_eRecordedType = ZVON_SOUND_TYPE_WAV;
    gTwoParts[0] = waveFormat(ZVON_SOUND_FORMAT_PCM8, 1, 100);
    gTwoParts[1] = waveFormat(ZVON_SOUND_FORMAT_PCM8, 1, 100);
    state->numsubsounds = 2;
    // The formats are in a global because the codec keeps this pointer after the open returns.
    state->waveformat = gTwoParts;
    return ZVON_OK;
}

ZVON_RESULT twoPartsRead(ZVON_CODEC_STATE*, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    // Subsound 1 fails in its data, not in its description: the open succeeds and the error
    // appears only while loading.
    if (gTwoPartsCurrent == 1 && !gTwoPartsBothRead) {
        *bytesRead = 0;
        return ZVON_ERR_FILE_BAD;
    }
    // Always delivers the full amount and never reports an end, so the engine itself has to stop
    // after 100 frames.
    std::memset(buffer, 0x11, bytes);
    *bytesRead = bytes;
    return ZVON_OK;
}

ZVON_RESULT twoPartsSeek(ZVON_CODEC_STATE*, int subsound, unsigned int, ZVON_TIMEUNIT)
{
    gTwoPartsCurrent = subsound;
    return ZVON_OK;
}

void registerTwoParts(PluginFactory* factory)
{
    ZVON_CODEC_DESCRIPTION_EX two;
    Codec::describe(two, "two parts", ZVON_SOUND_TYPE_WAV, ZVON_TIMEUNIT_PCM, 0, &twoPartsOpen, nullptr, &twoPartsRead,
                    &twoPartsSeek);
    ASSERT_EQ(factory->registerCodec(&two, nullptr, 600), ZVON_OK);
}

TEST_F(SoundCreationTest, SubsoundThatFailsToLoadFailsTheSoundAndFreesWhatWasMade)
{
    registerTwoParts(m_pFactory);
    // The same failure reaches the caller in two ways: a blocking call returns the error and no
    // sound, while a non-blocking one succeeds and hands out a sound that fails later.
    for (bool nonBlocking : {false, true}) {
        SoundI* sound = nullptr;
        ZVON_MODE mode = nonBlocking ? ZVON_MODE(ZVON_MODE_NONBLOCKING) : ZVON_MODE(0);
        ZVON_RESULT r = SoundCreator::createSound(m_oSettings, m_sPath.c_str(), mode, nullptr, &sound);
        if (!nonBlocking) {
            EXPECT_EQ(r, ZVON_ERR_FILE_BAD);
            EXPECT_EQ(sound, nullptr);
            continue;
        }
        ASSERT_EQ(r, ZVON_OK);
        int state = SoundI::kOpenLoading;
        // Polls the state once a millisecond until the loader thread has settled it.
        testing_support::waitUntil([&] { return state != SoundI::kOpenLoading; }, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sound->getOpenState(&state, nullptr, nullptr);
        });
        EXPECT_EQ(state, SoundI::kOpenFailed);
        // The return value is the result of the open itself; all three out pointers may be null.
        EXPECT_EQ(sound->getOpenState(nullptr, nullptr, nullptr), ZVON_ERR_FILE_BAD);
        int count = 9;
        sound->getNumSubSounds(&count);
        EXPECT_EQ(count, 0);  // the placeholder kept nothing of the failed open
        // A sound whose open failed still belongs to the caller and has to be released.
        EXPECT_EQ(sound->release(true), ZVON_OK);
    }
}

// A subsound's handle is good while its parent is one of a live system's sounds, and refused,
// never read, once the parent is released.
TEST_F(SoundCreationTest, ASubsoundsHandleLivesAndDiesWithItsParent)
{
    registerTwoParts(m_pFactory);
    // Lets the second subsound load. The flag is global, so it is cleared again at the end for the
    // tests that rely on the failure.
    gTwoPartsBothRead = true;
    zvontest::ScopedSystem system;
    SoundI* parent = nullptr;
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), 0, nullptr, &parent), ZVON_OK);
    system->addSound(parent, nullptr);
    Sound* handle = parent;
    Sound* sub = nullptr;
    ASSERT_EQ(handle->getSubSound(1, &sub), ZVON_OK);
    ASSERT_NE(sub, nullptr);
    unsigned int length = 0;
    // The subsound was never added to the system itself; its handle is accepted because its parent
    // is listed.
    EXPECT_EQ(sub->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(handle->release(), ZVON_OK);
    // Both pointers now refer to freed sounds. The check has to look them up among the live ones
    // and must not read through them.
    EXPECT_EQ(sub->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(handle->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_HANDLE);
    gTwoPartsBothRead = false;
}

TEST_F(SoundCreationTest, SubsoundsLeftOutByTheInclusionListLoadLater)
{
    registerTwoParts(m_pFactory);
    // -1 matches no subsound, so the bank opens with both slots known and neither loaded.
    const int none[] = {-1};
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.inclusionlist = none;
    info.inclusionlistnum = 1;
    SoundI* bank = nullptr;
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), 0, &info, &bank), ZVON_OK);
    int count = 0;
    bank->getNumSubSounds(&count);
    EXPECT_EQ(count, 2);
    // Preset to junk, so the null below shows that an empty slot is reported as success with no
    // sound.
    SoundI* sub = reinterpret_cast<SoundI*>(1);
    ASSERT_EQ(bank->getSubSound(0, &sub), ZVON_OK);
    EXPECT_EQ(sub, nullptr);
    ASSERT_EQ(bank->loadSubSound(0, 0), ZVON_OK);
    ASSERT_EQ(bank->getSubSound(0, &sub), ZVON_OK);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->m_nLength, 100u);
    // Byte 99 is the last of 100 8-bit frames; finding the codec's value there shows that the data
    // was read to the end.
    EXPECT_EQ(static_cast<SampleSoftware*>(sub)->getBuffer()[99], 0x11);
    EXPECT_EQ(bank->loadSubSound(0, 0), ZVON_ERR_SUBSOUND_ALLOCATED);
    EXPECT_EQ(bank->loadSubSound(1, 0), ZVON_ERR_FILE_BAD);  // its data cannot be read
    ASSERT_EQ(bank->getSubSound(1, &sub), ZVON_OK);
    // A failed load leaves the slot empty, not holding a half-made sound.
    EXPECT_EQ(sub, nullptr);
    EXPECT_EQ(bank->loadSubSound(2, 0), ZVON_ERR_INVALID_PARAM);
    bank->release(true);
}

// A format whose own reader checks no claim: it takes any file as mono PCM16, or as IMA ADPCM
// blocks of 36 bytes (64 frames), and tells a length of 50,000,000 frames (100 MB of PCM16), and
// as ADPCM nearly 2 GB of stored bytes, whatever the file holds, held final; with
// gClaimSubsounds, two subsounds of the same data.
// The length every way of making a sound meets its data at one place, so that such a claim
// costs nothing and plays nothing the file does not hold.
constexpr unsigned int kClaimedFrames = 50000000;
// Both switches are read by claimOpen(), so they must be set before the sound is created, and they
// apply to every open until changed.
ZVON_SOUND_FORMAT gClaimFormat = ZVON_SOUND_FORMAT_PCM16;
bool gClaimSubsounds = false;

struct ClaimFields {
    ZVON_CODEC_WAVEFORMAT aWaveFormats[2];
};

ZVON_RESULT claimOpen(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    ClaimFields* f = new (codec->extension<ClaimFields>()) ClaimFields();
    ZVON_CODEC_WAVEFORMAT& wf = f->aWaveFormats[0];
    ZVON_RESULT r = codec->openHeaderless(ZVON_SOUND_TYPE_WAV, &wf);
    if (r == ZVON_OK) {
        // Starts from an honest description based on the file's size; the lines below replace its
        // length with the false one.
        r = Codec::describeFrames(wf, ZVON_SOUND_FORMAT_PCM16, 1, 8000, wf.lengthbytes);
    }
    if (gClaimFormat == ZVON_SOUND_FORMAT_IMAADPCM) {
        wf.format = ZVON_SOUND_FORMAT_IMAADPCM;
        // Each block of 36 bytes decodes to 64 frames. The byte length is overstated as well,
        // because a compressed sample is sized by its stored bytes.
        wf.blockalign = 36;
        wf.blockframes = 64;
        wf.lengthbytes = 0x7FFFFFF0;
    }
    wf.lengthpcm = kClaimedFrames;
    wf.loopend = kClaimedFrames - 1;
    if (gClaimSubsounds) {
        // Copied only after every field of the first is final, so both subsounds make the same
        // claim.
        f->aWaveFormats[1] = wf;
        state->waveformat = f->aWaveFormats;
        state->numsubsounds = 2;
    }
    return r;
}

ZVON_RESULT claimRead(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    return static_cast<File*>(state->filehandle)->read(buffer, 1, bytes, bytesRead);
}

ZVON_RESULT claimSeek(ZVON_CODEC_STATE* state, int, unsigned int position, ZVON_TIMEUNIT unit)
{
    // Compressed data is addressed by its raw bytes, and PCM16 by frames of 2 bytes, so only the
    // latter is scaled.
    return state->fileseek(state->filehandle, unit == ZVON_TIMEUNIT_RAWBYTES ? position : position * 2, nullptr);
}

// Agrees to a sample using the caller's memory directly, which the last of the ways below depends
// on.
ZVON_RESULT claimCanPoint(ZVON_CODEC_STATE*)
{
    return ZVON_OK;
}

// A memory source that counts the bytes the engine holds and the most it held at once.
struct CountingAllocator {
    static inline int64_t sBytes = 0;
    static inline int64_t sPeak = 0;
    // Keeps the size in front of each block, so that a free or realloc knows how much to take off
    // the count. The header is 16 bytes although 4 would do, which leaves the block as aligned as
    // malloc made it.
    static void* place(void* raw, unsigned int size)
    {
        if (!raw) {
            return nullptr;
        }
        std::memcpy(raw, &size, sizeof size);
        sBytes += size;
        sPeak = std::max(sPeak, sBytes);
        return static_cast<unsigned char*>(raw) + 16;
    }
    static unsigned char* rawOf(void* block) { return static_cast<unsigned char*>(block) - 16; }
    static unsigned int sizeOf(void* block)
    {
        unsigned int size = 0;
        std::memcpy(&size, rawOf(block), sizeof size);
        return size;
    }
    static void* alloc(unsigned int size, unsigned int) { return place(std::malloc(size_t(size) + 16), size); }
    static void free(void* block, unsigned int)
    {
        if (block) {
            sBytes -= sizeOf(block);
            std::free(rawOf(block));
        }
    }
    static void* realloc(void* block, unsigned int size, unsigned int type)
    {
        if (!block) {
            return alloc(size, type);
        }
        // Read before the realloc, after which the old block may no longer exist.
        const unsigned int old = sizeOf(block);
        void* raw = std::realloc(rawOf(block), size_t(size) + 16);
        if (!raw) {
            return nullptr;
        }
        // Takes the old size off only once the move has worked, and place() then adds the new one.
        // After a failure the old block stays valid and counted.
        sBytes -= old;
        return place(raw, size);
    }
};

TEST_F(SoundCreationTest, AFormatsClaimFarPastItsDataSizesNothingAndEndsWhereTheDataDoesWhateverMakesTheSound)
{
    ZVON_CODEC_DESCRIPTION_EX claim;
    Codec::describe(claim, "claim", ZVON_SOUND_TYPE_WAV, ZVON_TIMEUNIT_PCM | ZVON_TIMEUNIT_RAWBYTES,
                    Codec::extensionSize(int(sizeof(ClaimFields))), &claimOpen, nullptr, &claimRead, &claimSeek);
    // describe() has no parameter for this function, so it is set separately, before the
    // description is registered.
    claim.canpoint = &claimCanPoint;
    ASSERT_EQ(m_pFactory->registerCodec(&claim, nullptr, 600), ZVON_OK);
    // The file: 10,000 frames of PCM16, or 555 whole blocks of IMA ADPCM (35,520 frames).
    const unsigned int pcmFrames = unsigned(m_aData.size() / 2);
    // 20,000 / 36 gives 555 whole blocks and 20 bytes over, which are dropped; 555 x 64 = 35,520
    // frames.
    const unsigned int blockFrames = unsigned(m_aData.size() / 36) * 64;
    // Loads subsound 0 with the bank and leaves 1 to loadSubSound(), so that the later route meets
    // the false length too.
    const int first[] = {0};
    ZVON_CREATESOUNDEXINFO later{};
    later.cbsize = sizeof(later);
    later.inclusionlist = first;
    later.inclusionlistnum = 1;
    ZVON_CREATESOUNDEXINFO block{};
    block.cbsize = sizeof(block);
    block.length = unsigned(m_aData.size());
    struct Way {
        const char* sName;
        ZVON_SOUND_FORMAT eFormat;
        ZVON_MODE nMode;
        bool bSubsounds;
        ZVON_CREATESOUNDEXINFO* pInfo;  // with an inclusion list: the second subsound loads later
        unsigned int nFrames;           // what the data holds
    };
    const Way ways[] = {
        {"loaded", ZVON_SOUND_FORMAT_PCM16, 0, false, nullptr, pcmFrames},
        {"kept compressed", ZVON_SOUND_FORMAT_IMAADPCM, ZVON_MODE_CREATE_COMPRESSED, false, nullptr, blockFrames},
        {"streamed", ZVON_SOUND_FORMAT_PCM16, ZVON_MODE_CREATE_STREAM, false, nullptr, pcmFrames},
        {"subsounds", ZVON_SOUND_FORMAT_PCM16, 0, true, nullptr, pcmFrames},
        {"subsounds kept compressed", ZVON_SOUND_FORMAT_IMAADPCM, ZVON_MODE_CREATE_COMPRESSED, true, nullptr,
         blockFrames},
        {"a subsound loaded later", ZVON_SOUND_FORMAT_PCM16, 0, true, &later, pcmFrames},
        {"a subsound loaded later, compressed", ZVON_SOUND_FORMAT_IMAADPCM, ZVON_MODE_CREATE_COMPRESSED, true, &later,
         blockFrames},
        {"pointing at the caller's memory", ZVON_SOUND_FORMAT_PCM16, ZVON_MODE_OPEN_MEMORY_POINT, false, &block,
         pcmFrames},
    };
    // Installed after the factory and the codecs exist and removed before they are freed. A block
    // has to go back to the allocator it came from, since this one expects its own header in front
    // of it.
    ASSERT_EQ(ZVON_Memory_Initialize(nullptr, 0, &CountingAllocator::alloc, &CountingAllocator::realloc,
                                     &CountingAllocator::free, 0xFFFFFFFF),
              ZVON_OK);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.sName);
        gClaimFormat = way.eFormat;
        gClaimSubsounds = way.bSubsounds;
        // Drops the peak to what is held now, so each way is judged by its own use and not by that
        // of the one before.
        CountingAllocator::sPeak = CountingAllocator::sBytes;
        const int64_t before = CountingAllocator::sBytes;
        SoundI* sound = nullptr;
        const char* name = (way.nMode & ZVON_MODE_OPEN_MEMORY_POINT) ? reinterpret_cast<const char*>(m_aData.data())
                                                                      : m_sPath.c_str();
        ASSERT_EQ(SoundCreator::createSound(m_oSettings, name, way.nMode, way.pInfo, &sound), ZVON_OK);
        std::vector<SoundI*> made;
        if (way.bSubsounds) {
            if (way.pInfo) {
                // The second subsound was left out at the open and is read here; the checks below
                // then treat both alike.
                ASSERT_EQ(sound->loadSubSound(1, way.nMode), ZVON_OK);
            }
            for (int i = 0; i < 2; ++i) {
                SoundI* sub = nullptr;
                ASSERT_EQ(sound->getSubSound(i, &sub), ZVON_OK);
                ASSERT_NE(sub, nullptr);
                made.push_back(sub);
            }
        } else {
            made.push_back(sound);
        }
        if (sound->isStream()) {
            // Played to its end: the data, then nothing.
            auto* stream = static_cast<Stream*>(sound);
            // Asks for 3000 frames more than the file holds: the first 20,000 bytes must be the
            // file and the rest zeros.
            const std::vector<unsigned char> played = playStream(stream, 500, pcmFrames + 3000);
            EXPECT_TRUE(std::equal(m_aData.begin(), m_aData.end(), played.begin()));
            EXPECT_TRUE(std::all_of(played.begin() + long(m_aData.size()), played.end(), [](unsigned char b) { return b == 0; }));
            EXPECT_TRUE(stream->m_nFlags.load() & SoundI::kFlagStreamEnded);
        }
        for (SoundI* s : made) {
            unsigned int length = 0;
            ASSERT_EQ(s->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
            // The length is corrected from the claimed 50,000,000 frames to what the data really
            // gives.
            EXPECT_EQ(length, way.nFrames);
        }
        // What the sound holds, with the file's buffers and a decoded sample's first size at
        // most: a few megabytes, where a sample sized by the claim takes a hundred.
        EXPECT_LT(CountingAllocator::sPeak - before, 4 << 20);
        sound->release(true);
    }
    gClaimFormat = ZVON_SOUND_FORMAT_PCM16;
    gClaimSubsounds = false;
    // The file layer may still hold blocks of the counting allocator; they have to be returned
    // before the default one is put back.
    File::shutDown();
    ASSERT_EQ(ZVON_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF), ZVON_OK);
}

using zvontest::FailingAllocator;

// Raises the number of the failing allocation by one each time until a creation gets through, so
// every step of the open is once the one that runs out. The bound of 200 keeps a creation that
// never succeeds from looping for ever.
TEST_F(SoundCreationTest, RunningOutOfMemoryAnywhereFailsCleanly)
{
    // Every allocation of creating a sample and a double-buffered stream fails in turn: each
    // attempt ends in success or ZVON_ERR_MEMORY, and gives back all it took.
    struct Case {
        ZVON_MODE nMode;
        const char* sName;
    };
    const Case cases[] = {
        {ZVON_MODE_OPEN_RAW, "sample"},
        {ZVON_MODE_OPEN_RAW | ZVON_MODE_CREATE_STREAM | ZVON_MODE_LOOP_NORMAL, "stream"},
    };
    for (const Case& c : cases) {
        bool succeeded = false;
        for (int failAt = 0; failAt < 200 && !succeeded; ++failAt) {
            ZVON_CREATESOUNDEXINFO info = rawInfo();
            info.decodebuffersize = 1024;
            ASSERT_EQ(FailingAllocator::install(failAt), ZVON_OK);
            SoundI* sound = nullptr;
            ZVON_RESULT r = SoundCreator::createSound(m_oSettings, m_sPath.c_str(), c.nMode, &info, &sound);
            if (r == ZVON_OK) {
                succeeded = true;
                // A success among the first few would mean that the failing allocator was not
                // really used.
                EXPECT_GT(failAt, 4) << c.sName << " needs more allocations than that";
                sound->release(true);
            } else {
                EXPECT_EQ(r, ZVON_ERR_MEMORY) << c.sName << ", allocation " << failAt;
                EXPECT_EQ(sound, nullptr);
            }
            // Gives back what the file layer keeps between sounds, which would otherwise count as
            // outstanding below.
            File::shutDown();
            EXPECT_EQ(FailingAllocator::sOutstanding, 0) << c.sName << ", allocation " << failAt;
            // Removed after every attempt, so the next one starts counting from the beginning.
            ASSERT_EQ(FailingAllocator::uninstall(), ZVON_OK);
        }
        EXPECT_TRUE(succeeded) << c.sName;
    }
}

TEST_F(SoundCreationTest, RawSeeksLandOnWholeFrames)
{
    struct Case {
        ZVON_SOUND_FORMAT eFormat;
        int nChannels;
        unsigned int nBytes;
        unsigned int nSeekFrame;
        unsigned int nWantFrames;
        unsigned int nWantByte;
    };
    // Stereo float takes 8 bytes a frame, so 8003 bytes hold 1000 whole frames with 3 bytes over,
    // and frame 999 starts at byte 7992.
    const Case cases[] = {
        {ZVON_SOUND_FORMAT_PCM16, 1, 88200, 1000, 44100, 2000},
        {ZVON_SOUND_FORMAT_PCMFLOAT, 2, 8003, 999, 1000, 7992},  // 7994.997 rounds down to a frame
        {ZVON_SOUND_FORMAT_PCM8, 1, 100, 50, 100, 50},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> data(c.nBytes, 1);
        ZVON_CREATESOUNDEXINFO info = rawInfo(c.eFormat, c.nChannels);
        info.length = c.nBytes;
        SoundI* sound = nullptr;
        // Opened only, so the codec has not been read through and the seek below alone decides
        // where it stands.
        ASSERT_EQ(SoundCreator::createSound(m_oSettings, reinterpret_cast<const char*>(data.data()),
                                            ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_OPEN_ONLY, &info,
                                            &sound),
                  ZVON_OK);
        EXPECT_EQ(sound->m_nLength, c.nWantFrames);
        ASSERT_EQ(sound->seekData(c.nSeekFrame), ZVON_OK);
        unsigned int at = 0;
        // The call reports that it is unsupported but still fills in the byte position, and that
        // value is what the test is after.
        ASSERT_EQ(sound->m_pCodec->getPosition(&at, ZVON_TIMEUNIT_RAWBYTES), ZVON_ERR_UNSUPPORTED);
        EXPECT_EQ(at, c.nWantByte);
        sound->release(true);
    }
}

TEST_F(SoundCreationTest, RawAndUserSoundsNeedAFormat)
{
    ZVON_CREATESOUNDEXINFO info = rawInfo();
    // A raw file has no header to fall back on, so a missing channel count, like missing
    // information altogether, makes the call invalid.
    info.numchannels = 0;
    SoundI* sound = nullptr;
    EXPECT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), ZVON_MODE_OPEN_RAW, &info, &sound),
              ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), ZVON_MODE_OPEN_RAW, nullptr, &sound),
              ZVON_ERR_INVALID_PARAM);
    // Software raw sounds take plain formats only; compressed software ones IMA ADPCM only.
    info = rawInfo(ZVON_SOUND_FORMAT_MPEG);
    EXPECT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), ZVON_MODE_OPEN_RAW, &info, &sound),
              ZVON_ERR_FORMAT);
    // Three channels are too many for compressed IMA ADPCM, which has an error of its own, apart
    // from the one for a wrong format.
    info = rawInfo(ZVON_SOUND_FORMAT_IMAADPCM, 3);
    EXPECT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(),
                                        ZVON_MODE_OPEN_RAW | ZVON_MODE_CREATE_COMPRESSED, &info, &sound),
              ZVON_ERR_TOO_MANY_CHANNELS);
    // Without the raw bit no codec takes headerless data.
    info = rawInfo();
    EXPECT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), 0, &info, &sound), ZVON_ERR_FORMAT);
    EXPECT_EQ(SoundCreator::createSound(m_oSettings, "/no/such/file.raw", ZVON_MODE_OPEN_RAW, &info, &sound),
              ZVON_ERR_FILE_NOT_FOUND);
    // Network names go to the network file: "mms" is refused, a closed port refuses to connect.
    EXPECT_EQ(SoundCreator::createSound(m_oSettings, "MMS://127.0.0.1/a.raw", ZVON_MODE_OPEN_RAW, &info, &sound),
              ZVON_ERR_UNSUPPORTED);
    // The scheme is recognised in capitals too. Nothing is expected to listen on port 1 of this
    // machine, so the connection fails without any outside network.
    EXPECT_EQ(SoundCreator::createSound(m_oSettings, "HTTP://127.0.0.1:1/a.raw", ZVON_MODE_OPEN_RAW, &info, &sound),
              ZVON_ERR_NET_CONNECT);
    // Holds after all the refusals above: none of them left a sound behind.
    EXPECT_EQ(sound, nullptr);
}

// A memory source whose blocks land 16 bytes into their allocation, and a block moved by a
// realloc 24 bytes in where it was 16 and 16 where it was 24: what a sample grown as it loads
// keeps must not depend on where its memory lands.
struct ShiftingAllocator {
    static void* place(unsigned int size, size_t offset)
    {
        // The 32 extra bytes cover either offset, 16 or 24, with the 16 bytes in front of the
        // block used for the original pointer and the size.
        auto* raw = static_cast<unsigned char*>(std::malloc(size_t(size) + 32));
        if (!raw) {
            return nullptr;
        }
        unsigned char* block = raw + offset;
        std::memcpy(block - 16, &raw, sizeof raw);
        std::memcpy(block - 8, &size, sizeof size);
        return block;
    }
    // Returns the pointer malloc gave, which cannot be computed from the block because its offset
    // varies.
    static unsigned char* rawOf(void* block)
    {
        unsigned char* raw = nullptr;
        std::memcpy(&raw, static_cast<unsigned char*>(block) - 16, sizeof raw);
        return raw;
    }
    static void* alloc(unsigned int size, unsigned int) { return place(size, 16); }
    static void free(void* block, unsigned int)
    {
        if (block) {
            std::free(rawOf(block));
        }
    }
    static void* realloc(void* block, unsigned int size, unsigned int type)
    {
        if (!block) {
            return alloc(size, type);
        }
        const size_t offset = static_cast<unsigned char*>(block) - rawOf(block);
        // Always moves the block and switches between the two offsets, so its address changes by 8
        // against a 16-byte boundary at each growth.
        void* moved = place(size, offset == 16 ? 24 : 16);
        if (moved) {
            unsigned int old = 0;
            std::memcpy(&old, static_cast<unsigned char*>(block) - 8, sizeof old);
            std::memcpy(moved, block, std::min(old, size));
            // The old block is freed only after the copy, and not at all if the new one could not
            // be had.
            free(block, type);
        }
        return moved;
    }
};

TEST_F(SoundCreationTest, ASampleGrownAsItLoadsKeepsEveryFrameWhereverItsMemoryLands)
{
    // Longer than a sample starts: it grows, moved by every growth, by 8 bytes against the
    // 16-byte alignment of its first frame.
    std::mt19937 rng(7);
    // 300,000 frames of PCM16.
    std::vector<unsigned char> data(2 * 300000);
    for (auto& b : data) {
        b = static_cast<unsigned char>(rng());
    }
    const std::string path = m_sPath + ".long";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    ASSERT_EQ(ZVON_Memory_Initialize(nullptr, 0, &ShiftingAllocator::alloc, &ShiftingAllocator::realloc,
                                     &ShiftingAllocator::free, 0xFFFFFFFF),
              ZVON_OK);
    // Run with and without a loop, since a looping sample also has edge frames to keep right while
    // its memory moves.
    for (const ZVON_MODE loop : {ZVON_MODE(ZVON_MODE_LOOP_OFF), ZVON_MODE(ZVON_MODE_LOOP_NORMAL)}) {
        SCOPED_TRACE(loop);
        ZVON_CREATESOUNDEXINFO info = rawInfo();
        SoundI* sound = nullptr;
        ASSERT_EQ(SoundCreator::createSound(m_oSettings, path.c_str(), ZVON_MODE_OPEN_RAW | loop, &info, &sound), ZVON_OK);
        EXPECT_EQ(sound->m_nLength, 300000u);
        EXPECT_EQ(sound->m_nLoopLength, 300000u);
        auto* sample = static_cast<SampleSoftware*>(sound);
        // The sample has to place its first frame on a 16-byte boundary itself, as half of the
        // blocks it gets do not start on one.
        EXPECT_EQ(uintptr_t(sample->getBuffer()) % 16, 0u);
        EXPECT_EQ(sample->getByteLength(), data.size());
        EXPECT_EQ(std::memcmp(sample->getBuffer(), data.data(), data.size()), 0);
        sound->release(true);
    }
    // The same order as with the other replaced allocators: return the file layer's blocks, then
    // restore the default.
    File::shutDown();
    ASSERT_EQ(ZVON_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF), ZVON_OK);
    std::remove(path.c_str());
}

TEST_F(SoundCreationTest, ASampleOnlyOpenedIsDescribedAndHoldsNoData)
{
    // Opened only, a sample tells its format and length and reads its data on demand, but holds
    // no memory for it: nothing to lock, nothing a voice could play.
    ZVON_CREATESOUNDEXINFO info = rawInfo();
    SoundI* sound = nullptr;
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_ONLY, &info,
                                        &sound),
              ZVON_OK);
    EXPECT_EQ(sound->m_nLength, 10000u);
    auto* sample = static_cast<SampleSoftware*>(sound);
    EXPECT_EQ(sample->getBuffer(), nullptr);
    EXPECT_EQ(sample->getByteLength(), 0u);
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    // With no memory behind the sample there is nothing to lock, and the pointer stays null.
    EXPECT_NE(sound->lock(0, 100, &p1, &p2, &l1, &l2), ZVON_OK);
    EXPECT_EQ(p1, nullptr);
    std::vector<unsigned char> read(m_aData.size());
    unsigned int got = 0;
    // Reads straight from the codec into the caller's buffer; all 20,000 bytes arrive although the
    // sample never held them.
    EXPECT_EQ(sound->readData(read.data(), unsigned(read.size()), &got), ZVON_OK);
    EXPECT_EQ(got, read.size());
    EXPECT_EQ(read, m_aData);
    sound->release(true);
}

TEST_F(SoundCreationTest, FileThatEndsEarlyLoadsWhatIsThere)
{
    // The caller claims more bytes than the file holds: the sample ends where the data does and
    // nothing is read past it.
    ZVON_CREATESOUNDEXINFO info = rawInfo();
    // Claims 26,000 bytes starting at offset 1000 of a file of 20,000, so 19,000 bytes, or 9500
    // frames, are really there.
    info.length = static_cast<unsigned int>(m_aData.size()) + 6000;
    info.fileoffset = 1000;
    SoundI* sound = nullptr;
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), ZVON_MODE_OPEN_RAW, &info, &sound), ZVON_OK);
    // The visible window starts at the offset and the length is what the device really has.
    EXPECT_EQ(sound->m_nLength, (m_aData.size() - 1000) / 2);
    auto* sample = static_cast<SampleSoftware*>(sound);
    // The sample's first byte is the file's byte 1000, as the offset shifts everything.
    EXPECT_EQ(std::memcmp(sample->getBuffer(), m_aData.data() + 1000, m_aData.size() - 1000), 0);
    sound->release(true);
}

int gUserCalls = 0;
ZVON_RESULT producePattern(Sound*, void* data, unsigned int bytes)
{
    ++gUserCalls;
    for (unsigned int i = 0; i < bytes; ++i) {
        // The pattern depends on the place within one call's buffer, so it starts again with each
        // call.
        static_cast<unsigned char*>(data)[i] = static_cast<unsigned char>(i ^ 0x5A);
    }
    return ZVON_OK;
}

TEST_F(SoundCreationTest, UserSoundsTakeTheirDataFromTheReadCallback)
{
    ZVON_CREATESOUNDEXINFO info = rawInfo(ZVON_SOUND_FORMAT_PCM16, 2);
    // The length is in bytes: 4000 bytes of stereo PCM16 are 1000 frames.
    info.length = 4000;
    info.pcmreadcallback = producePattern;
    SoundI* sound = nullptr;
    gUserCalls = 0;
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, nullptr, ZVON_MODE_OPEN_USER, &info, &sound), ZVON_OK);
    EXPECT_EQ(sound->m_nLength, 1000u);
    EXPECT_EQ(sound->m_eType, ZVON_SOUND_TYPE_USER);
    EXPECT_GT(gUserCalls, 0);
    auto* sample = static_cast<SampleSoftware*>(sound);
    for (unsigned int i = 0; i < 4000; ++i) {
        // The expected byte follows the pattern from the start of each 16,384-byte piece; the 4000
        // bytes here fit in the first.
        ASSERT_EQ(sample->getBuffer()[i], static_cast<unsigned char>((i % 16384) ^ 0x5A)) << i;
    }
    sound->release(true);

    // As a stream, the ring is filled by the callback too.
    info.length = 40000;
    // 1024 frames at 4 bytes each make the 4096 bytes of the ring that are compared below.
    info.decodebuffersize = 1024;
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, nullptr, ZVON_MODE_OPEN_USER | ZVON_MODE_CREATE_STREAM, &info,
                                        &sound),
              ZVON_OK);
    ASSERT_TRUE(sound->isStream());
    const unsigned char* ring = static_cast<Stream*>(sound)->getRingSample()->getBuffer();
    for (unsigned int i = 0; i < 1024 * 4; ++i) {
        ASSERT_EQ(ring[i], static_cast<unsigned char>(i ^ 0x5A)) << i;
    }
    sound->release(true);

    // The codec alone reports every byte as read and leaves the buffer alone.
    ZVON_CODEC_DESCRIPTION_EX* user = CodecUser::getDescriptionEx();
    unsigned char buf[16];
    std::memset(buf, 0xCC, sizeof(buf));
    unsigned int got = 0;
    // The codec only counts, and the data comes from the callback called elsewhere. It does not
    // use its state, so null will do here.
    EXPECT_EQ(user->read(nullptr, buf, 16, &got), ZVON_OK);
    EXPECT_EQ(got, 16u);
    EXPECT_EQ(buf[0], 0xCC);

    // Only plain formats.
    info.format = ZVON_SOUND_FORMAT_IMAADPCM;
    EXPECT_EQ(SoundCreator::createSound(m_oSettings, nullptr, ZVON_MODE_OPEN_USER, &info, &sound), ZVON_ERR_FORMAT);
}

// A user sound of more subsounds than any table of them can hold answers ZVON_ERR_MEMORY: the
// table's size is never wrapped round to a small block the subsounds then overrun.
TEST_F(SoundCreationTest, AUserSoundOfMoreSubsoundsThanATableHoldsAnswersMemory)
{
    // With 8-byte pointers, 0x20000001 entries need 0x100000008 bytes, which cut to 32 bits is
    // just 8. The other two counts also exceed what a signed 32-bit size can hold.
    for (int subsounds : {0x10000000, 0x20000001, 0x7FFFFFFF}) {
        ZVON_CREATESOUNDEXINFO info = rawInfo();
        info.length = 64;
        info.numsubsounds = subsounds;
        SoundI* sound = nullptr;
        EXPECT_EQ(SoundCreator::createSound(m_oSettings, nullptr, ZVON_MODE_OPEN_USER, &info, &sound),
                  ZVON_ERR_MEMORY)
            << subsounds;
        EXPECT_EQ(sound, nullptr) << subsounds;
    }
}

TEST_F(SoundCreationTest, StreamRingPlaysTheSourceRepeatedByItsLoopCount)
{
    struct Case {
        bool bFromDisk;
        ZVON_MODE nLoop;
        int nLoopCount;
        unsigned int nStretch;
    };
    // The stretches are mostly no divisors of the 1024-frame ring, so refills wrap at ever
    // different places and the loop point falls in the middle of them.
    const Case cases[] = {
        {false, ZVON_MODE_LOOP_NORMAL, 1, 300},
        {false, ZVON_MODE_LOOP_NORMAL, 2, 512},
        {true, ZVON_MODE_LOOP_NORMAL, 1, 300},   // through the double buffer and the file thread
        {false, ZVON_MODE_LOOP_OFF, 0, 333},
        {true, ZVON_MODE_LOOP_NORMAL, 0, 1000},
    };
    const unsigned int kFrames = 10000;
    for (const Case& c : cases) {
        ZVON_CREATESOUNDEXINFO info = rawInfo();
        // From disk the size is left to the file, while data in memory has to state it.
        info.length = c.bFromDisk ? 0 : static_cast<unsigned int>(m_aData.size());
        info.decodebuffersize = 1024;
        SoundI* sound = nullptr;
        ZVON_MODE mode = ZVON_MODE_OPEN_RAW | ZVON_MODE_CREATE_STREAM | c.nLoop |
            (c.bFromDisk ? ZVON_MODE(0) : ZVON_MODE(ZVON_MODE_OPEN_MEMORY));
        const char* name = c.bFromDisk ? m_sPath.c_str() : reinterpret_cast<const char*>(m_aData.data());
        ASSERT_EQ(SoundCreator::createSound(m_oSettings, name, mode, &info, &sound), ZVON_OK);
        ASSERT_TRUE(sound->isStream());
        auto* stream = static_cast<Stream*>(sound);
        EXPECT_EQ(stream->getRingFrames(), 1024u);
        if (c.bFromDisk) {
            EXPECT_TRUE(stream->m_pCodec->getFile()->isDoubleBuffered());
        }
        ASSERT_EQ(stream->setLoopCount(c.nLoopCount), ZVON_OK);
        // The loop count is the number of repeats, so 2 plays the source three times, and 0 plays
        // it once even in loop mode.
        int plays = c.nLoop == ZVON_MODE_LOOP_NORMAL ? c.nLoopCount + 1 : 1;
        std::vector<unsigned char> expected;
        for (int i = 0; i < plays; ++i) {
            expected.insert(expected.end(), m_aData.begin(), m_aData.end());
        }
        expected.resize(expected.size() + 3000 * 2, 0);  // silence after the end
        std::vector<unsigned char> played = playStream(stream, c.nStretch, static_cast<unsigned int>(expected.size() / 2));
        ASSERT_EQ(played.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(played[i], expected[i]) << "byte " << i << " of " << plays << " plays, stretch " << c.nStretch;
        }
        // Set once the last repeat has run out; from then on a fill delivers no frames and clears
        // what it was asked to fill.
        EXPECT_TRUE(stream->m_nFlags.load() & SoundI::kFlagStreamEnded);
        // Once ended, every fill writes silence.
        unsigned int filled = 7;
        EXPECT_EQ(stream->fill(0, 100, &filled, false), ZVON_ERR_FILE_END);
        EXPECT_EQ(filled, 0u);
        EXPECT_EQ(stream->getRingSample()->getBuffer()[10], 0);
        (void)kFrames;
        sound->release(true);
    }
}

TEST_F(SoundCreationTest, RefillBehindAMovingCursorPlaysTheSourceInOrder)
{
    ZVON_CREATESOUNDEXINFO info = rawInfo();
    info.decodebuffersize = 2048;
    SoundI* sound = nullptr;
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(),
                                        ZVON_MODE_OPEN_RAW | ZVON_MODE_CREATE_STREAM | ZVON_MODE_LOOP_NORMAL, &info,
                                        &sound),
              ZVON_OK);
    auto* stream = static_cast<Stream*>(sound);
    ASSERT_EQ(stream->setLoopCount(1), ZVON_OK);
    const unsigned char* ring = stream->getRingSample()->getBuffer();
    unsigned int ringFrames = stream->getRingFrames();
    // A player whose cursor moves by uneven steps, always less than the ring, consuming what it
    // passes; the stream thread refills behind it after each step.
    std::mt19937 rng(5);
    std::vector<unsigned char> played;
    unsigned int cursor = 0;
    // 40,000 bytes for the two plays, and at least 4000 more to see silence after them.
    while (played.size() < m_aData.size() * 2 + 4000) {
        // From 1 up to one less than the ring. A step of the full ring would bring the cursor back
        // to where it was, the same as no step at all.
        unsigned int step = 1 + rng() % (ringFrames - 1);
        for (unsigned int i = 0; i < step; ++i) {
            unsigned int f = (cursor + i) % ringFrames;
            // The frames are taken before the refill below, which overwrites everything the cursor
            // has passed.
            played.push_back(ring[f * 2]);
            played.push_back(ring[f * 2 + 1]);
        }
        cursor = (cursor + step) % ringFrames;
        ASSERT_EQ(stream->refillBehind(cursor), ZVON_OK);
    }
    std::vector<unsigned char> expected(m_aData);
    expected.insert(expected.end(), m_aData.begin(), m_aData.end());
    expected.resize(played.size(), 0);
    EXPECT_EQ(played, expected);
    // The cursor has to lie inside the ring; its length is the first value outside.
    EXPECT_EQ(stream->refillBehind(ringFrames), ZVON_ERR_INVALID_PARAM);
    sound->release(true);
}

TEST_F(SoundCreationTest, StreamPositionsAreCheckedAndReported)
{
    ZVON_CREATESOUNDEXINFO info = rawInfo();
    info.length = static_cast<unsigned int>(m_aData.size());
    info.decodebuffersize = 1024;
    SoundI* sound = nullptr;
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, reinterpret_cast<const char*>(m_aData.data()),
                                        ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_CREATE_STREAM, &info,
                                        &sound),
              ZVON_OK);
    auto* stream = static_cast<Stream*>(sound);
    // Frames 0 to 9999 exist, so a position equal to the length is already refused.
    EXPECT_EQ(stream->setPosition(10000, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_POSITION);
    ASSERT_EQ(stream->setPosition(4410, ZVON_TIMEUNIT_PCM), ZVON_OK);
    unsigned int at = 0;
    ASSERT_EQ(stream->getPosition(&at, ZVON_TIMEUNIT_MS), ZVON_OK);
    // 4410 frames at 44100 Hz are 100 ms, and at 2 bytes each 8820 bytes.
    EXPECT_EQ(at, 100u);
    ASSERT_EQ(stream->getPosition(&at, ZVON_TIMEUNIT_PCMBYTES), ZVON_OK);
    EXPECT_EQ(at, 8820u);
    // After a reposition the ring continues from there.
    ASSERT_EQ(stream->flush(), ZVON_OK);
    EXPECT_EQ(std::memcmp(stream->getRingSample()->getBuffer(), m_aData.data() + 8820, 1024 * 2), 0);
    stream->m_nOpenState.store(SoundI::kOpenLoading);
    EXPECT_EQ(stream->setLoopCount(3), ZVON_ERR_NOT_READY);
    EXPECT_EQ(stream->getPosition(&at, ZVON_TIMEUNIT_PCM), ZVON_ERR_NOT_READY);
    // Set back so that the stream is released as a ready one, not as one still loading.
    stream->m_nOpenState.store(SoundI::kOpenReady);
    sound->release(true);
}

TEST_F(SoundCreationTest, StreamRingIsWholeBlocksOfAtLeast256Frames)
{
    struct Case {
        unsigned int nDecode;  // frames asked for (0: 400 ms at the rate)
        int nRate;
        unsigned int nRing;
    };
    // Raw PCM16 mono has 1-frame blocks, so blocks become 256 frames.
    const Case cases[] = {
        {0, 44100, 17408},   // 17,640 frames rounded down to whole 256-frame blocks
        {1000, 44100, 768},
        {100, 44100, 512},   // never less than two blocks
        {0, 8000, 3072},
    };
    for (const Case& c : cases) {
        ZVON_CREATESOUNDEXINFO info = rawInfo(ZVON_SOUND_FORMAT_PCM16, 1, c.nRate);
        info.length = static_cast<unsigned int>(m_aData.size());
        info.decodebuffersize = c.nDecode;
        SoundI* sound = nullptr;
        // Opening only is enough, because the ring's size is settled before any data is played.
        ASSERT_EQ(SoundCreator::createSound(m_oSettings, reinterpret_cast<const char*>(m_aData.data()),
                                            ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_CREATE_STREAM |
                                                ZVON_MODE_OPEN_ONLY,
                                            &info, &sound),
                  ZVON_OK);
        auto* stream = static_cast<Stream*>(sound);
        EXPECT_EQ(stream->getRingFrames(), c.nRing) << c.nDecode << " at " << c.nRate;
        EXPECT_EQ(stream->getBlockFrames(), 256u);
        sound->release(true);
    }
}

TEST_F(SoundCreationTest, NonBlockingOpenIsNotReadyUntilTheLoaderFinishes)
{
    ZVON_CREATESOUNDEXINFO info = rawInfo();
    SoundI* sound = nullptr;
    // Holding the disk keeps the loader thread waiting in its first read.
    ASSERT_EQ(ZVON_File_SetDiskBusy(1), ZVON_OK);
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, m_sPath.c_str(), ZVON_MODE_OPEN_RAW | ZVON_MODE_NONBLOCKING,
                                        &info, &sound),
              ZVON_OK);
    ASSERT_NE(sound, nullptr);
    zvontest::ScopedSystem system;  // lists the sound, so that its public handle is accepted
    system->addSound(sound, nullptr);
    int state = -1;
    sound->getOpenState(&state, nullptr, nullptr);
    EXPECT_EQ(state, SoundI::kOpenLoading);
    // The handle is listed by the system, so the refusal comes from the loading state and not from
    // an unknown handle.
    EXPECT_EQ(static_cast<Sound*>(sound)->setDefaults(1000, 1, 0, 0), ZVON_ERR_NOT_READY);
    // Lets the loader go on. Without this the wait below could not end with the sound ready.
    ASSERT_EQ(ZVON_File_SetDiskBusy(0), ZVON_OK);
    // Waits for either outcome, so a failed load shows up in the check below instead of using up
    // the whole wait.
    testing_support::waitUntil([&] { return state == SoundI::kOpenReady || state == SoundI::kOpenFailed; }, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sound->getOpenState(&state, nullptr, nullptr);
    });
    EXPECT_EQ(state, SoundI::kOpenReady);
    EXPECT_EQ(sound->getOpenState(nullptr, nullptr, nullptr), ZVON_OK);
    // The loader replaced the placeholder's contents in place: the pointer handed out at the start
    // now holds the data.
    EXPECT_EQ(std::memcmp(static_cast<SampleSoftware*>(sound)->getBuffer(), m_aData.data(), m_aData.size()), 0);
    sound->release(true);

    // A failing open leaves a failed placeholder with the open's result.
    ASSERT_EQ(SoundCreator::createSound(m_oSettings, "/no/such/file.raw", ZVON_MODE_OPEN_RAW | ZVON_MODE_NONBLOCKING,
                                        &info, &sound),
              ZVON_OK);
    // Reset because it still says ready from the first sound.
    state = -1;
    testing_support::waitUntil([&] { return state == SoundI::kOpenFailed; }, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sound->getOpenState(&state, nullptr, nullptr);
    });
    EXPECT_EQ(state, SoundI::kOpenFailed);
    // The path is not looked up before the call returns; the missing file is reported here, by the
    // sound.
    EXPECT_EQ(sound->getOpenState(nullptr, nullptr, nullptr), ZVON_ERR_FILE_NOT_FOUND);
    sound->release(true);
}

} // namespace
} // namespace ZVON
