// The IT codec on modules written by ItTestSupport's writer: refusals and counts, the optional
// blocks, samples and their compression, orders and patterns, the row and tick effects, new-note
// actions and envelopes, the output stage, and damaged files.
#include "ItTestSupport.h"

#include "DSPI.h"
#include "SoundI.h"
#include "music/CodecIT.h"

#include <thread>

using namespace musictest;
using ZVON::CodecIT;

namespace {

const ZVON::ZVON_CODEC_DESCRIPTION_EX* itCodec()
{
    return CodecIT::getDescriptionEx();
}

CodecIT* itOf(OpenSong& song)
{
    return static_cast<CodecIT*>(song.song());
}

// A one-sample song, with an instrument in front of the sample when `instruments`.
ItFile oneTone(bool instruments, bool loop = true)
{
    ItFile it;
    it.aSamples.push_back(itTone(loop));
    if (instruments) {
        it.aInstruments.emplace_back(1);
    }
    return it;
}

// The virtual channels of a column, foreground first.
std::vector<ZVON::MusicVirtualChannel*> notesOf(ZVON::MusicSong& song, int column)
{
    std::vector<ZVON::MusicVirtualChannel*> out;
    ZVON::MusicChannel& ch = *song.m_apChannels[column];
    for (ZVON::LinkedListNode* n = ch.head.getNext(); n != &ch.head; n = n->getNext()) {
        out.push_back(static_cast<ZVON::MusicVirtualChannel*>(n->getData()));
    }
    return out;
}

// The PCM of a sample as the song stores it, as signed values.
std::vector<int> samplePcm(CodecIT& it, int index)
{
    ZVON::SoundI* sound = it.m_aSamples[index].sound;
    std::vector<int> out;
    if (!sound) {
        return out;
    }
    const unsigned int bytes = it.m_aSamples[index].lengthBytes;
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    EXPECT_EQ(sound->lock(0, bytes, &p1, &p2, &l1, &l2), ZVON_OK);
    Bytes raw(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + std::min(l1, bytes));
    sound->unlock(p1, p2, l1, l2);
    if (it.m_aSamples[index].bits == 2) {
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            out.push_back(int16_t(raw[i] | raw[i + 1] << 8));
        }
    } else {
        for (uint8_t b : raw) {
            out.push_back(int8_t(b));
        }
    }
    return out;
}

} // namespace

TEST(CodecITTest, ForeignAndDamagedHeadersAreRefused)
{
    MusicSystem system;
    // Counts past the tables: instruments, samples, patterns, orders.
    auto withCount = [](int at, int value) {
        Bytes b = oneTone(false).write();
        b[size_t(at)] = uint8_t(value);
        b[size_t(at) + 1] = uint8_t(value >> 8);
        return b;
    };
    const Bytes mp3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64};
    // Each refusal (a foreign file's after four bytes) leaves nothing allocated.
    expectSongOpenResults(system.impl(), itCodec(), {
        {"an MP3", mp3, ZVON_ERR_FORMAT},
        {"three bytes", {'I', 'M', 'P'}, ZVON_ERR_FILE_END},
        {"257 orders", withCount(32, 257), ZVON_ERR_FORMAT},
        {"257 instruments", withCount(34, 257), ZVON_ERR_FORMAT},
        {"256 samples", withCount(36, 256), ZVON_ERR_FORMAT},
        {"257 patterns", withCount(38, 257), ZVON_ERR_FORMAT},
    });

    // Records at their offsets must carry their magic.
    ItFile it = oneTone(true);
    Bytes bytes = it.write();
    for (const char* magic : {"IMPI", "IMPS"}) {
        Bytes damaged = bytes;
        const auto at = std::search(damaged.begin(), damaged.end(), magic, magic + 4);
        ASSERT_NE(at, damaged.end());
        *at = 'X';
        OpenSong bad(system.impl(), itCodec(), damaged);
        EXPECT_EQ(bad.result(), ZVON_ERR_FORMAT) << magic;
    }
}

TEST(CodecITTest, OrdersAndPatterns)
{
    MusicSystem system;
    {
        // Only end markers: one order is kept, and nothing plays.
        ItFile it = oneTone(false);
        it.aOrders = {255, 255, 255};
        OpenSong song(system.impl(), itCodec(), it.write(), ZVON_MODE_ACCURATE_TIME);
        ASSERT_EQ(song.result(), ZVON_OK);
        EXPECT_EQ(song.song()->m_nNumOrders, 1);
        EXPECT_EQ(song.format().lengthpcm, 0u);
    }
    {
        // Pattern 1 stored with offset 0 and order 3 past the stored patterns: 64 empty rows
        // each; the skip marker is passed over.
        ItFile it = oneTone(false);
        it.aPatterns.resize(2);
        it.aPatterns[0].nRows = 32;
        it.aPatterns[1].bOffsetZero = true;
        it.aOrders = {0, 254, 1, 3};
        OpenSong song(system.impl(), itCodec(), it.write(), ZVON_MODE_ACCURATE_TIME);
        ASSERT_EQ(song.result(), ZVON_OK);
        EXPECT_EQ(song.song()->rowsOfOrder(2), 64);
        EXPECT_EQ(song.song()->rowsOfOrder(3), 64);
        const unsigned int tick = unsigned(song.song()->m_nSamplesPerTick);
        // 32 + 64 + 64 rows of 6 ticks, and the tick that finds the end.
        EXPECT_EQ(song.format().lengthpcm, (32u + 64u + 64u) * 6u * tick + tick);
    }
    {
        // Without accurate time the length is unknown.
        OpenSong song(system.impl(), itCodec(), oneTone(false).write());
        ASSERT_EQ(song.result(), ZVON_OK);
        EXPECT_EQ(song.format().lengthpcm, 0xFFFFFFFFu);
    }
}

TEST(CodecITTest, PackedRowsRememberMasksAndValues)
{
    // The same cells packed with and without remembered masks and values unpack alike.
    ItPattern pattern;
    pattern.nRows = 8;
    for (int row = 0; row < 8; ++row) {
        pattern.aCells[{row, 3}] = itNote(60 + row % 2, 2, 40, 4, 0x0F);
        pattern.aCells[{row, 63}] = {254, 0, -1, 0, 0};
    }
    pattern.aCells[{5, 10}] = {255, 0, 64, 0, 0};
    ItFile it;
    std::vector<ZVON::MusicNote> a(8 * 64);
    std::vector<ZVON::MusicNote> b(8 * 64);
    const Bytes remembered = it.packPattern(pattern);
    pattern.bRepeatMasks = false;
    const Bytes plain = it.packPattern(pattern);
    ASSERT_LT(remembered.size(), plain.size());
    CodecIT::unpackPattern(remembered.data(), unsigned(remembered.size()), 8, a.data());
    CodecIT::unpackPattern(plain.data(), unsigned(plain.size()), 8, b.data());
    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(ZVON::MusicNote)), 0);
    const ZVON::MusicNote& cell = a[size_t(1) * 64 + 3];
    EXPECT_EQ(cell.note, 62);  // note 61 stored + 1
    EXPECT_EQ(cell.instrument, 2);
    EXPECT_EQ(cell.volume, 41);
    EXPECT_EQ(cell.effect, 4);
    EXPECT_EQ(cell.param, 0x0F);
    EXPECT_EQ(a[size_t(5) * 64 + 10].note, 255);
    EXPECT_EQ(a[size_t(0) * 64 + 63].note, 254);
    // Cut anywhere, the unpacker stops at the end of the bytes.
    for (size_t n = 0; n < remembered.size(); ++n) {
        std::vector<ZVON::MusicNote> cut(8 * 64);
        CodecIT::unpackPattern(remembered.data(), unsigned(n), 8, cut.data());
    }
}

TEST(CodecITTest, CompressedSamplesDecode)
{
    struct Case {
        const char* sName;
        int nBits;
        int nFrames;
        bool bDoubleDelta;
    };
    const Case cases[] = {
        {"8-bit, two blocks", 8, 40000, false},
        {"8-bit double delta", 8, 5000, true},
        {"16-bit, two blocks", 16, 20000, false},
        {"16-bit double delta", 16, 3000, true},
    };
    for (const Case& c : cases) {
        // Quiet stretches, a tone and noise, so that the width goes down and up.
        std::vector<int> values(size_t(c.nFrames));
        uint32_t seed = 7;
        const int top = c.nBits == 8 ? 127 : 32767;
        for (int i = 0; i < c.nFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const int part = (i / 700) % 3;
            const double tone = std::sin(i * 0.05) * top * 0.9;
            values[size_t(i)] = part == 0 ? 0 : part == 1 ? int(tone) : int(seed >> 16) % (2 * top) - top;
        }
        const Bytes packed = itCompress(values, c.nBits, c.bDoubleDelta);
        std::vector<int> decoded(values.size());
        unsigned int used = 0;
        if (c.nBits == 8) {
            std::vector<int8_t> out(values.size());
            ASSERT_EQ(CodecIT::decompress8(packed.data(), unsigned(packed.size()), out.data(), unsigned(out.size()),
                                           c.bDoubleDelta, 1, &used), ZVON_OK);
            std::copy(out.begin(), out.end(), decoded.begin());
        } else {
            std::vector<int16_t> out(values.size());
            ASSERT_EQ(CodecIT::decompress16(packed.data(), unsigned(packed.size()), out.data(), unsigned(out.size()),
                                            c.bDoubleDelta, 1, &used), ZVON_OK);
            std::copy(out.begin(), out.end(), decoded.begin());
        }
        EXPECT_EQ(used, packed.size()) << c.sName;
        EXPECT_EQ(decoded, values) << c.sName;
    }

    // 40,000 8-bit samples come from blocks of 32,768 and 7,232: the first block's byte count
    // leads to the second.
    std::vector<int> ramp(40000);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = int(i % 200) - 100;
    }
    const Bytes packed = itCompress(ramp, 8, false);
    const unsigned int first = packed[0] | packed[1] << 8;
    ASSERT_LT(2u + first + 2u, packed.size());
    EXPECT_EQ(2u + first + 2u + (packed[2 + first] | packed[3 + first] << 8), packed.size());
    std::vector<int8_t> one(32768);
    unsigned int used = 0;
    ASSERT_EQ(CodecIT::decompress8(packed.data(), 2 + first, one.data(), 32768, false, 1, &used), ZVON_OK);
    EXPECT_EQ(used, 2 + first);
    EXPECT_EQ(int(one[32767]), ramp[32767]);

    // The double-delta output is the running sum of the single-delta output, in 8 bits.
    std::vector<int8_t> single(4000);
    std::vector<int8_t> twice(4000);
    const Bytes some = itCompress(std::vector<int>(ramp.begin(), ramp.begin() + 4000), 8, false);
    CodecIT::decompress8(some.data(), unsigned(some.size()), single.data(), 4000, false, 1, nullptr);
    CodecIT::decompress8(some.data(), unsigned(some.size()), twice.data(), 4000, true, 1, nullptr);
    int8_t sum = 0;
    for (size_t i = 0; i < single.size(); ++i) {
        sum = int8_t(sum + single[i]);
        ASSERT_EQ(twice[i], sum) << i;
    }
}

TEST(CodecITTest, DamagedCompressedDataStopsWithinItsBytes)
{
    std::vector<int> values(3000);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = int(std::lround(100 * std::sin(double(i) * 0.3)));
    }
    const Bytes packed = itCompress(values, 8, false);
    // Every cut: what was decoded is right, the rest stays as it was, nothing past the bytes is read.
    for (size_t n = 0; n <= packed.size(); n += 37) {
        Bytes cut(packed.begin(), packed.begin() + long(n));
        std::vector<int8_t> out(values.size(), 99);
        ASSERT_EQ(CodecIT::decompress8(cut.data(), unsigned(cut.size()), out.data(), unsigned(out.size()), false, 1,
                                       nullptr), ZVON_OK);
        if (n < packed.size()) {
            EXPECT_EQ(out.back(), 99) << n;  // a short block ends the sample
        }
    }
    // A block claiming more bytes than there are ends the sample at once.
    Bytes lying = packed;
    lying[0] = 0xFF;
    lying[1] = 0xFF;
    std::vector<int8_t> out(values.size(), 99);
    ASSERT_EQ(CodecIT::decompress8(lying.data(), unsigned(lying.size()), out.data(), unsigned(out.size()), false, 1,
                                   nullptr), ZVON_OK);
    EXPECT_EQ(out[0], 99);
    // A width change to 0 at the full width leaves the coding: 0x1FF in 9 bits.
    ItBitWriter bits;
    bits.put(0x1FF, 9);
    bits.put(0, 16);
    Bytes bad = {uint8_t(bits.bytes().size()), 0};
    bad.insert(bad.end(), bits.bytes().begin(), bits.bytes().end());
    EXPECT_EQ(CodecIT::decompress8(bad.data(), unsigned(bad.size()), out.data(), 4, false, 1, nullptr),
              ZVON_ERR_FORMAT);
    EXPECT_EQ(CodecIT::decompress8(nullptr, 4, out.data(), 4, false, 1, nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST(CodecITTest, SamplesAsStored)
{
    MusicSystem system;
    ItFile it;
    const std::vector<int> ramp = {0, 10, 20, 30, -40, -50, 60, 70};
    ItSample plain;
    plain.aValues = ramp;
    plain.bLoop = true;
    plain.nLoopBegin = 3;
    plain.nLoopEnd = 3;            // loop end = begin: plays once, whole
    plain.nMiddleC = 0;            // becomes 8,363
    ItSample unsignedData = plain;
    unsignedData.bSigned = false;  // converted to signed
    ItSample stereo;
    stereo.bSixteen = true;
    stereo.bStereo = true;
    stereo.aValues = {1000, 2000, 3000, -1000, -2000, -3000};  // left, then right
    ItSample packed;
    packed.bCompressed = true;
    packed.bSixteen = true;
    packed.bStereo = true;
    packed.aValues = {5, 6, 7, 8, -5, -6, -7, -8};
    ItSample doubled = plain;
    doubled.bCompressed = true;
    doubled.bDoubleDelta = true;   // needs compatible version 0x215
    it.aSamples = {plain, unsignedData, stereo, packed, doubled};
    for (const int compatible : {0x214, 0x215}) {
        it.nCompatible = compatible;
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        CodecIT& codec = *itOf(song);
        EXPECT_EQ(codec.m_aSamples[0].middleCRate, 8363u);
        EXPECT_EQ(codec.m_aSamples[0].loopStart, 0u);
        EXPECT_EQ(codec.m_aSamples[0].loopLength, 8u);
        EXPECT_EQ(samplePcm(codec, 0), ramp);
        EXPECT_EQ(samplePcm(codec, 1), ramp);
        EXPECT_EQ(samplePcm(codec, 2), (std::vector<int>{1000, -1000, 2000, -2000, 3000, -3000}));
        EXPECT_EQ(samplePcm(codec, 3), (std::vector<int>{5, -5, 6, -6, 7, -7, 8, -8}));
        if (compatible >= 0x215) {
            EXPECT_EQ(samplePcm(codec, 4), ramp);
        } else {
            EXPECT_NE(samplePcm(codec, 4), ramp);  // read as single delta: the running sums differ
        }
    }
}

TEST(CodecITTest, OptionalBlocks)
{
    MusicSystem system;
    ItFile it = oneTone(false);
    Bytes routing;
    put32(routing, 3);
    put32(routing, 7);
    it.addBlock("PNAM", Bytes(32, 'p'));
    it.addBlock("CNAM", Bytes(20, 'c'));
    it.addBlock("CHFX", routing);       // short: two channels only
    it.addBlock("EQFX", Bytes(10, 1));
    it.addEcho(2, 0.5f, 0.3f, 0.1f, 0.1f, true);
    it.addEcho(3, 0.5f, 0.3f, 0.1f, 0.1f, false, 140);  // no room for the parameters
    it.addEcho(4, 0.5f, 0.3f, 0.1f, 0.1f, false, 100);  // too short to be read
    it.addBlock("FX50", Bytes(160, 0));                 // past the 50 slots
    it.sMessage = "line one\rline two";
    OpenSong song(system.impl(), itCodec(), it.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    CodecIT& codec = *itOf(song);
    EXPECT_EQ(codec.channelPlugin(0), 3u);
    EXPECT_EQ(codec.channelPlugin(1), 7u);
    EXPECT_EQ(codec.channelPlugin(2), 0u);
    EXPECT_TRUE(codec.hasMixPlugin(2));
    EXPECT_NE(codec.mixPluginUnit(2), nullptr);
    EXPECT_TRUE(codec.hasEchoOnMix());
    EXPECT_TRUE(codec.hasMixPlugin(3));
    EXPECT_EQ(codec.mixPluginUnit(3), nullptr);
    EXPECT_FALSE(codec.hasMixPlugin(4));
    ZVON::ZVON_TAG tag = {};
    ASSERT_NE(song.codec()->getMetadata(), nullptr);
    ASSERT_EQ(song.codec()->getMetadata()->getTag("Song message", 0, &tag), ZVON_OK);
    EXPECT_STREQ(static_cast<const char*>(tag.data), "line one\nline two");
    float echoDelay = 0.0f;
    ASSERT_EQ(codec.mixPluginUnit(2)->getParameter(2, &echoDelay, nullptr, 0), ZVON_OK);
    EXPECT_FLOAT_EQ(echoDelay, 200.0f);
}

namespace {

// The tick (from 0) on which column 0 first holds a note; -1 when none within `ticks`.
int firstSoundingTick(ZVON::MusicSong& song, int ticks, int column = 0)
{
    for (int t = 0; t < ticks; ++t) {
        EXPECT_EQ(song.update(true), ZVON_OK);
        if (!notesOf(song, column).empty()) {
            return t;
        }
    }
    return -1;
}

} // namespace

TEST(CodecITTest, NoteDelays)
{
    MusicSystem system;
    struct Case {
        int nParam;
        int nExpectedTick;
    };
    // SD0 acts as SD1; a delay at or past the row's ticks never plays the note.
    for (const Case c : {Case{0xD0, 1}, Case{0xD1, 1}, Case{0xD4, 4}, Case{0xD6, -1}, Case{0xDF, -1}}) {
        ItFile it = oneTone(false);
        it.cell(0, 0, 0) = itNote(60, 1, -1, 19, c.nParam);
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        EXPECT_EQ(firstSoundingTick(*song.song(), 6), c.nExpectedTick) << std::hex << c.nParam;
    }
}

TEST(CodecITTest, RetriggerVolumeSteps)
{
    MusicSystem system;
    struct Case {
        int nParam;
        std::vector<int> aVolumes;  // the column's note volume after ticks 0..5
    };
    const Case cases[] = {
        {0x81, {32, 32, 32, 32, 32, 32}},  // x = 8: no change
        {0x01, {32, 32, 32, 32, 32, 32}},  // x = 0: no change, no volume update
        {0x11, {32, 31, 30, 29, 28, 27}},
        {0x52, {32, 32, 16, 16, 0, 0}},
        {0x71, {32, 16, 8, 4, 2, 1}},
        {0x61, {32, 21, 14, 9, 6, 4}},     // two thirds (chosen)
        {0xE1, {32, 48, 64, 64, 64, 64}},  // three halves (chosen)
        {0xF3, {32, 32, 32, 64, 64, 64}},
    };
    for (const Case& c : cases) {
        ItFile it = oneTone(false);
        it.cell(0, 0, 0) = itNote(60, 1, 32, 17, c.nParam);
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        CodecIT& codec = *itOf(song);
        std::vector<int> volumes;
        for (int t = 0; t < 6; ++t) {
            ASSERT_EQ(codec.update(true), ZVON_OK);
            volumes.push_back(codec.channelState(0).noteVolume);
        }
        EXPECT_EQ(volumes, c.aVolumes) << std::hex << c.nParam;
    }
}

TEST(CodecITTest, PitchSlides)
{
    MusicSystem system;
    struct Case {
        int nEffect;
        int nParam;
        std::vector<int> aDeltas;  // period change from the note's after ticks 0..3
    };
    const Case cases[] = {
        {5, 0xF3, {12, 12, 12, 12}},   // fine: on the row's first tick only
        {5, 0xE3, {3, 3, 3, 3}},       // extra fine
        {5, 0x03, {0, 12, 24, 36}},
        {6, 0xF2, {-8, -8, -8, -8}},
        {6, 0x02, {0, -8, -16, -24}},
    };
    for (const Case& c : cases) {
        ItFile it = oneTone(false);
        it.cell(0, 0, 0) = itNote(60, 1, -1, c.nEffect, c.nParam);
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        std::vector<int> deltas;
        for (const NoteState& s : runTicks(*song.song(), 4)) {
            deltas.push_back(s.nPeriod - 3840);
        }
        EXPECT_EQ(deltas, c.aDeltas) << c.nEffect << " " << std::hex << c.nParam;
    }
}

TEST(CodecITTest, OrderFlow)
{
    MusicSystem system;
    struct Case {
        const char* sName;
        std::vector<ItCell> aRowCells;  // on row 2, columns 0, 1, ...
        std::pair<int, int> oNext;      // (order, row) after row 2
    };
    const Case cases[] = {
        {"C past the rows goes to row 0", {{-1, 0, -1, 3, 0x50}}, {1, 0}},
        {"C to row 5", {{-1, 0, -1, 3, 0x05}}, {1, 5}},
        {"B then C keeps B's order", {{-1, 0, -1, 2, 2}, {-1, 0, -1, 3, 0x05}}, {2, 5}},
        {"B past the orders goes to 0", {{-1, 0, -1, 2, 9}}, {0, 0}},
    };
    for (const Case& c : cases) {
        ItFile it = oneTone(false);
        it.aOrders = {0, 1, 2};
        it.aPatterns.resize(3);
        it.aPatterns[0].nRows = 16;
        for (size_t i = 0; i < c.aRowCells.size(); ++i) {
            it.cell(0, 2, int(i)) = c.aRowCells[i];
        }
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        const auto rows = rowsPlayed(*song.song(), 4 * 6);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[3], c.oNext) << c.sName;
    }
}

TEST(CodecITTest, PatternLoopPlaysThriceAndTheSongStillEnds)
{
    MusicSystem system;
    ItFile it = oneTone(false);
    it.aPatterns[0].nRows = 12;
    it.cell(0, 4, 0) = {-1, 0, -1, 19, 0xB0};
    it.cell(0, 6, 0) = {-1, 0, -1, 19, 0xB2};
    OpenSong song(system.impl(), itCodec(), it.write(), ZVON_MODE_ACCURATE_TIME);
    ASSERT_EQ(song.result(), ZVON_OK);
    const unsigned int tick = unsigned(song.song()->m_nSamplesPerTick);
    // Rows 0..3, 4..6 three times, 7..11.
    EXPECT_EQ(song.format().lengthpcm, (4u + 3u * 3u + 5u) * 6u * tick + tick);
    song.song()->play(false);
    const auto rows = rowsPlayed(*song.song(), 18 * 6);
    std::vector<int> seen;
    for (const auto& r : rows) {
        seen.push_back(r.second);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(CodecITTest, SustainHoldsUntilKeyOff)
{
    MusicSystem system;
    ItFile it = oneTone(true);
    ItEnvelope& env = it.aInstruments[0].oVolume;
    env.aNodes = {{0, 64}, {2, 32}, {6, 0}};
    env.nFlags = 1 | 4;  // on, sustain loop
    env.nSustainStart = env.nSustainEnd = 1;
    it.cell(0, 0, 0) = itNote(60);
    it.cell(0, 3, 0) = {255, 0, -1, 0, 0};  // key off on row 3
    OpenSong song(system.impl(), itCodec(), it.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    std::vector<int> levels;
    for (int t = 0; t < 6 * 4 + 6; ++t) {
        ASSERT_EQ(song.song()->update(true), ZVON_OK);
        const auto notes = notesOf(*song.song(), 0);
        levels.push_back(notes.empty() ? -1 : notes[0]->volumeEnvelope.level);
    }
    // Down to 32 by tick 2, held through row 2, then on towards 0 after the key off; at 0 the
    // note stops.
    EXPECT_EQ(levels[0], 64);
    EXPECT_EQ(levels[2], 32);
    EXPECT_EQ(levels[17], 32);
    EXPECT_EQ(levels[18], 32);
    EXPECT_LT(levels[20], 32);
    EXPECT_EQ(levels.back(), -1);
}

TEST(CodecITTest, FrequenciesAndPans)
{
    MusicSystem system;
    for (const int flags : {0x9, 0x1}) {
        ItFile it = oneTone(false);
        it.nFlags = flags;
        it.cell(0, 0, 0) = itNote(60, 1, 128 + 0);   // pan 0
        it.cell(0, 0, 1) = itNote(72, 1, 128 + 64);  // pan 64
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        CodecIT& codec = *itOf(song);
        ASSERT_EQ(codec.update(true), ZVON_OK);
        const auto left = notesOf(codec, 0);
        const auto right = notesOf(codec, 1);
        ASSERT_EQ(left.size(), 1u);
        ASSERT_EQ(right.size(), 1u);
        if (flags & 0x8) {
            EXPECT_EQ(left[0]->period, 3840);
            EXPECT_FLOAT_EQ(codec.frequencyOf(*left[0]), 8363.0f);
            EXPECT_FLOAT_EQ(codec.frequencyOf(*right[0]), 16726.0f);
        } else {
            EXPECT_NEAR(codec.frequencyOf(*left[0]), 8363.0f, 1.0f);
            EXPECT_NEAR(codec.frequencyOf(*right[0]), 16726.0f, 10.0f);
        }
        EXPECT_FLOAT_EQ(codec.panOf(*left[0]), -1.0f);
        EXPECT_NEAR(codec.panOf(*right[0]), 64 / 31.5 - 1.0, 1e-6);
    }
}

TEST(CodecITTest, EnvelopesAndTheFilterFollowTheirFormulas)
{
    MusicSystem system;
    // Pan: the envelope's level is added to the note's pan (the side keeps the rest).
    {
        ItFile it = oneTone(true);
        it.aInstruments[0].oPan.aNodes = {{0, 16}, {10, 16}};
        it.aInstruments[0].oPan.nFlags = 1;
        it.cell(0, 0, 0) = itNote(60, 1, 128 + 10);  // pan 10
        it.cell(0, 0, 1) = itNote(60, 1, 128 + 60);  // pan 60
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        CodecIT& codec = *itOf(song);
        ASSERT_EQ(codec.update(true), ZVON_OK);
        EXPECT_NEAR(codec.panOf(*notesOf(codec, 0)[0]), 26 / 31.5 - 1.0, 1e-6);
        EXPECT_NEAR(codec.panOf(*notesOf(codec, 1)[0]), 76 / 31.5 - 1.0, 1e-6);  // past the side: held there
    }
    // Pitch envelope without linear slides: the level is a period difference, value / 2
    // semitones from the note (between two notes for an odd value), taken off the period.
    for (const int value : {14, -8, 7}) {
        SCOPED_TRACE(value);
        ItFile it = oneTone(true);
        it.nFlags = 0x1;
        it.aInstruments[0].oPitch.aNodes = {{0, value}, {10, value}};
        it.aInstruments[0].oPitch.nFlags = 1;
        it.cell(0, 0, 0) = itNote(60, 1);
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        CodecIT& codec = *itOf(song);
        ASSERT_EQ(codec.update(true), ZVON_OK);
        const auto period = [](int note) { return int(unsigned(CodecIT::logPeriod(note)) * 8363u / 8363u); };
        const int half = value >= 0 ? value / 2 : -((1 - value) / 2);
        const int shifted = value % 2 == 0 ? period(60 + half) : (period(60 + half) + period(60 + half + 1)) / 2;
        EXPECT_EQ(codec.frequencyOf(*notesOf(codec, 0)[0]), float(ZVON::MusicSong::period2HZ(shifted)));
    }
    // Filter: the instrument's resonance goes to the unit as it is stored.
    {
        ItFile it = oneTone(true);
        it.aInstruments[0].nCutoff = 0x80 | 40;
        it.aInstruments[0].nResonance = 0x80 | 48;
        it.cell(0, 0, 0) = itNote(60, 1);
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        CodecIT& codec = *itOf(song);
        ASSERT_EQ(codec.update(true), ZVON_OK);
        ZVON::DSPI* unit = codec.voiceState(*notesOf(codec, 0)[0]).lowPass;
        ASSERT_NE(unit, nullptr);
        float resonance = 0.0f;
        ASSERT_EQ(unit->getParameter(1, &resonance, nullptr, 0), ZVON_OK);
        EXPECT_EQ(resonance, 48.0f);
    }
}

TEST(CodecITTest, ADisabledChannelRunsEffectsButNeverSounds)
{
    MusicSystem system;
    ItFile it = oneTone(false);
    it.aPan[1] = 0x80 | 32;
    it.cell(0, 0, 1) = itNote(60, 1, -1, 1, 3);  // A03
    OpenSong song(system.impl(), itCodec(), it.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    ASSERT_EQ(song.song()->update(true), ZVON_OK);
    EXPECT_EQ(song.song()->m_nSpeed, 3);
    EXPECT_TRUE(notesOf(*song.song(), 1).empty());
    EXPECT_LT(rms(song.render(4800), 0, 4800), 1.0);
}

TEST(CodecITTest, NewNoteActionsAndDuplicateChecks)
{
    MusicSystem system;
    struct Case {
        const char* sName;
        int nAction;
        int nCheckType;
        int nCheckAction;
        int nSecondNote;
        size_t nNotes;           // sounding in the column after the second note
        bool bBackgroundKeyOff;
        bool bBackgroundFading;
    };
    const Case cases[] = {
        {"cut", 0, 0, 0, 62, 1, false, false},
        {"continue", 1, 0, 0, 62, 2, false, false},
        {"note off", 2, 0, 0, 62, 2, true, false},
        {"fade", 3, 0, 0, 62, 2, false, true},
        {"continue, same note cut by the check", 1, 1, 0, 60, 1, false, false},
        {"continue, other note passes the check", 1, 1, 0, 62, 2, false, false},
        {"continue, same instrument faded by the check", 1, 3, 2, 62, 2, false, true},
    };
    for (const Case& c : cases) {
        ItFile it = oneTone(true);
        ItInstrument& ins = it.aInstruments[0];
        ins.nNewNoteAction = c.nAction;
        ins.nDuplicateCheckType = c.nCheckType;
        ins.nDuplicateCheckAction = c.nCheckAction;
        ins.oVolume.aNodes = {{0, 64}, {100, 64}};
        ins.oVolume.nFlags = 1;
        it.cell(0, 0, 0) = itNote(60, 1, 40);
        it.cell(0, 1, 0) = itNote(c.nSecondNote, 1, 40);
        OpenSong song(system.impl(), itCodec(), it.write());
        ASSERT_EQ(song.result(), ZVON_OK);
        runTicks(*song.song(), 7);
        const auto notes = notesOf(*song.song(), 0);
        ASSERT_EQ(notes.size(), c.nNotes) << c.sName;
        EXPECT_FALSE(notes[0]->background) << c.sName;
        if (notes.size() > 1) {
            EXPECT_TRUE(notes[1]->background) << c.sName;
            EXPECT_EQ(notes[1]->keyOff, c.bBackgroundKeyOff) << c.sName;
            EXPECT_EQ(itOf(song)->voiceState(*notes[1]).fading, c.bBackgroundFading) << c.sName;
        }
    }
}

TEST(CodecITTest, TremoloLeavesItsLastOffsetInTheVolume)
{
    MusicSystem system;
    ItFile it = oneTone(false);
    it.cell(0, 0, 0) = itNote(60, 1, 32, 18, 0x48);  // R48
    it.cell(0, 1, 0) = {-1, 0, -1, 4, 0x00};         // D00: another effect
    OpenSong song(system.impl(), itCodec(), it.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    CodecIT& codec = *itOf(song);
    for (int t = 0; t < 6; ++t) {
        ASSERT_EQ(codec.update(true), ZVON_OK);
    }
    const int offset = codec.channelState(0).volumeDelta;
    ASSERT_NE(offset, 0);
    ASSERT_EQ(codec.update(true), ZVON_OK);
    EXPECT_EQ(codec.channelState(0).noteVolume, 32 + offset);
    EXPECT_EQ(codec.channelState(0).volumeDelta, 0);
}

TEST(CodecITTest, FilteredInstrumentsGetLowPassUnits)
{
    MusicSystem system;
    ItFile it = oneTone(true);
    it.aInstruments[0].nCutoff = 0x80 | 40;
    it.aInstruments[0].nResonance = 0x80 | 20;
    it.cell(0, 0, 0) = itNote(84);
    OpenSong filtered(system.impl(), itCodec(), it.write());
    ASSERT_EQ(filtered.result(), ZVON_OK);
    EXPECT_TRUE(itOf(filtered)->usesLowPass());
    it.aInstruments[0].nCutoff = 40;  // off
    OpenSong plain(system.impl(), itCodec(), it.write());
    ASSERT_EQ(plain.result(), ZVON_OK);
    EXPECT_FALSE(itOf(plain)->usesLowPass());
    // Cutoff 40 is about 415 Hz: the 1 kHz tone comes out far quieter through it.
    const double quiet = rms(filtered.render(9600), 2400, 9600);
    const double loud = rms(plain.render(9600), 2400, 9600);
    EXPECT_GT(loud, 1000.0);
    EXPECT_LT(quiet, loud / 4);
    EXPECT_NEAR(itOf(plain)->filterHz(127, 0, false), 5123.9f, 0.5f);
}

TEST(CodecITTest, EveryTruncationOpensOrFailsCleanly)
{
    MusicSystem system;
    ItFile it = oneTone(true);
    it.aSamples.push_back(it.aSamples[0]);
    it.aSamples[1].bCompressed = true;
    it.aInstruments[0].oVolume.aNodes = {{0, 64}, {4, 10}};
    it.aInstruments[0].oVolume.nFlags = 1;
    it.addEcho(0, 0.5f, 0.5f, 0.1f, 0.1f, true);
    it.cell(0, 0, 0) = itNote(60, 1, 40, 8, 0x44);
    it.cell(0, 1, 1) = itNote(62, 1, -1, 17, 0x32);
    const Bytes bytes = it.write();
    const char* every = std::getenv("RAVELMOOR_MUSIC_EXHAUSTIVE");
    const size_t step = every ? 1 : 31;
    for (size_t n = 0; n < bytes.size(); n += step) {
        OpenSong song(system.impl(), itCodec(), Bytes(bytes.begin(), bytes.begin() + long(n)), ZVON_MODE_ACCURATE_TIME);
        if (song.result() == ZVON_OK) {
            song.render(2400);
        }
    }
    // Lying counts and offsets.
    for (int at : {34, 36, 38}) {
        Bytes lying = bytes;
        lying[size_t(at)] = 200;
        OpenSong song(system.impl(), itCodec(), lying, ZVON_MODE_ACCURATE_TIME);
        if (song.result() == ZVON_OK) {
            song.render(2400);
        }
    }
}

// Each open keeps its own offset tables: two at once on two threads (each with its own system)
// render as they do alone. Run under ThreadSanitizer by hand.
TEST(CodecITTest, TwoOpensAtOnce)
{
    ItFile a = oneTone(true);
    a.cell(0, 0, 0) = itNote(60);
    ItFile b = oneTone(false);
    b.aSamples.push_back(itTone(false, 16));
    b.cell(0, 0, 0) = itNote(48, 2);
    const Bytes bytesA = a.write();
    const Bytes bytesB = b.write();
    std::vector<double> rmsA(2);
    std::vector<double> rmsB(2);
    std::thread one([&] {
        MusicSystem system;
        for (int i = 0; i < 2; ++i) {
            OpenSong song(system.impl(), itCodec(), bytesA, ZVON_MODE_ACCURATE_TIME);
            rmsA[size_t(i)] = song.result() == ZVON_OK ? rms(song.render(4800), 0, 4800) : -1.0;
        }
    });
    std::thread two([&] {
        MusicSystem system;
        for (int i = 0; i < 2; ++i) {
            OpenSong song(system.impl(), itCodec(), bytesB, ZVON_MODE_ACCURATE_TIME);
            rmsB[size_t(i)] = song.result() == ZVON_OK ? rms(song.render(4800), 0, 4800) : -1.0;
        }
    });
    one.join();
    two.join();
    EXPECT_GT(rmsA[0], 100.0);
    EXPECT_EQ(rmsA[0], rmsA[1]);
    EXPECT_GT(rmsB[0], 100.0);
    EXPECT_EQ(rmsB[0], rmsB[1]);
}

// The sample's auto-vibrato: the sweep grows by twice the rate a tick up to 65,536, and the
// period moves by value x sweep x depth / 2^23 (full depth 64 gives 32, half a semitone).
TEST(CodecITTest, SampleVibratoSweepsToItsDepth)
{
    MusicSystem system;
    ItFile it = oneTone(false, true);
    ItSample& s = it.aSamples[0];
    s.nVibratoDepth = 64;
    s.nVibratoRate = 255;
    s.nVibratoSpeed = 128;  // half a cycle a tick
    s.nVibratoWave = 2;     // square
    it.cell(0, 0, 0) = itNote(60);
    OpenSong song(system.impl(), itCodec(), it.write());
    ASSERT_EQ(song.result(), ZVON_OK);
    const std::vector<NoteState> ticks = runTicks(*song.song(), 202);
    EXPECT_EQ(ticks[0].nPeriodDelta, 0);
    EXPECT_EQ(ticks[10].nPeriodDelta, -2);   // 64 x 5,100 x 64 / 2^23, upwards in pitch
    EXPECT_EQ(ticks[11].nPeriodDelta, 3);    // the square's other half, rounded downwards
    EXPECT_EQ(ticks[200].nPeriodDelta, -32);
    EXPECT_EQ(ticks[201].nPeriodDelta, 32);
}
