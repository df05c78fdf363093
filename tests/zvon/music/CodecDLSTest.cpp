// The DLS codec over banks written by the fixture writer: the parsed instruments, regions,
// articulation and waves, the wave reads, refusals of foreign files after a few bytes, and
// damaged banks (truncations, sizes and counts that lie).
#include "MidiTestSupport.h"

#include "File.h"

#include <functional>
#include <thread>

using namespace miditest;
using musictest::MusicSystem;
using musictest::OpenSong;

namespace {

// The description passed to each OpenSong in these tests, so an open goes to this codec alone and
// its refusals show up as the open's result.
const ZVON::ZVON_CODEC_DESCRIPTION_EX* dls()
{
    return ZVON::CodecDLS::getDescriptionEx();
}

// Dereferences the extension without a null check, so call it only once open.result() is known to
// be ZVON_OK. The reference belongs to the open codec and must not outlive `open`.
ZVON::CodecDLS& bankOf(OpenSong& open)
{
    return *open.codec()->extension<ZVON::CodecDLS>();
}

// Two instruments (a melodic one with two regions, a drum kit) over an 8-bit and a 16-bit wave.
DlsBank richBank()
{
    DlsBank bank;
    DlsWave w8;
    w8.name = "eight";
    w8.bits = 8;
    w8.rate = 11025;
    // The values include both ends of the signed 8-bit range, -128 and 127, so a wrong conversion
    // between signed and unsigned shows in the read test.
    w8.data = {0, 50, 100, 50, 0, -50, -100, -50, -128, 127, 1};  // odd size: a pad byte follows
    w8.sample.loop = false;
    w8.sample.unityNote = 64;
    bank.waves.push_back(w8);
    DlsWave w16 = sineWave(57, -12);
    w16.sample.loopStart = 32;
    w16.sample.loopLength = 64;
    bank.waves.push_back(w16);

    DlsInstrument piano;
    piano.name = "lead";
    piano.bank = 0x0102;
    piano.program = 5;
    DlsRegion low;
    low.keyLow = 0;
    low.keyHigh = 59;
    low.wave = 0;
    low.keyGroup = 3;
    // Gives this region a wsmp of its own. The region `high` leaves the flag at its default, and
    // the parse test expects its sample size to be 0.
    low.writeSample = true;
    low.sample.unityNote = 48;
    low.sample.fineTune = 7;
    low.sample.attenuation = -655360 * 6;
    low.sample.loop = false;
    low.art = {{ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_ATTACKTIME, 0, timeCents(0.1)}};
    DlsRegion high;
    high.keyLow = 60;
    high.keyHigh = 127;
    high.wave = 1;
    piano.regions = {low, high};
    // The two blocks differ in source, destination and scale, so the parse test can tell that both
    // were kept and in which order: the LFO one must be at index 1.
    piano.art = {{ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_RELEASETIME, 0, timeCents(0.5)},
                 {ZVON::CONN_SRC_LFO, 0, ZVON::CONN_DST_PITCH, 0, 50 * 65536}};
    bank.instruments.push_back(piano);

    DlsRegion snare;
    snare.keyLow = snare.keyHigh = 38;
    snare.wave = 0;
    DlsInstrument kit = drumKit(snare);
    kit.name = "kit";
    bank.instruments.push_back(kit);
    return bank;
}

TEST(CodecDLSTest, ParsesInstrumentsRegionsArticulationAndWaves)
{
    MusicSystem system;
    OpenSong open(system.impl(), dls(), richBank().write());
    ASSERT_EQ(open.result(), ZVON_OK);
    ZVON::CodecDLS& bank = bankOf(open);
    // The counts are asserted, not just expected, because the lines below index the instrument and
    // wave tables with 0 and 1.
    ASSERT_EQ(bank.m_nNumInstruments, 2);
    ASSERT_EQ(bank.m_nNumWaves, 2);
    EXPECT_EQ(open.codec()->m_oState.numsubsounds, 2);

    const ZVON::CodecDLSInstrument& lead = bank.m_pInstruments[0];
    EXPECT_STREQ(lead.szName, "lead");
    EXPECT_EQ(lead.ulBank, 0x0102u);
    EXPECT_EQ(lead.ulProgram, 5u);
    ASSERT_EQ(lead.nNumRegions, 2);
    const ZVON::CodecDLSRegion& low = lead.pRegions[0];
    EXPECT_EQ(low.usKeyLow, 0);
    EXPECT_EQ(low.usKeyHigh, 59);
    EXPECT_EQ(low.usKeyGroup, 3);
    EXPECT_EQ(low.ulTableIndex, 0u);
    EXPECT_EQ(low.oSample.usUnityNote, 48);
    EXPECT_EQ(low.oSample.sFineTune, 7);
    EXPECT_EQ(low.oSample.lAttenuation, -655360 * 6);
    ASSERT_EQ(low.nNumConnections, 1);
    EXPECT_EQ(low.pConnections[0].usDestination, ZVON::CONN_DST_EG1_ATTACKTIME);
    EXPECT_EQ(low.pConnections[0].lScale, timeCents(0.1));
    EXPECT_EQ(lead.pRegions[1].usKeyLow, 60);
    EXPECT_EQ(lead.pRegions[1].ulTableIndex, 1u);
    EXPECT_EQ(lead.pRegions[1].oSample.cbSize, 0u) << "no wsmp of its own";
    ASSERT_EQ(lead.nNumConnections, 2) << "the instrument's art1 after its last region is its own";
    EXPECT_EQ(lead.pConnections[1].usSource, ZVON::CONN_SRC_LFO);
    EXPECT_EQ(lead.pConnections[1].lScale, 50 * 65536);

    const ZVON::CodecDLSInstrument& kit = bank.m_pInstruments[1];
    EXPECT_STREQ(kit.szName, "kit");
    EXPECT_EQ(kit.ulBank, ZVON::CodecDLS::kDrumBank);

    // One entry for each wave, in the order of the bank's waves. Lengths are in frames, not bytes:
    // wave 0 has 11 one-byte frames, and wave 1 has 32 x 64 = 2,048 frames in 4,096 bytes.
    const ZVON_CODEC_WAVEFORMAT* wf = open.codec()->m_oState.waveformat;
    EXPECT_EQ(wf[0].format, ZVON_SOUND_FORMAT_PCM8);
    EXPECT_EQ(wf[0].frequency, 11025);
    EXPECT_EQ(wf[0].lengthpcm, 11u);
    EXPECT_STREQ(wf[0].name, "eight") << "the name after an odd-sized data chunk and its pad byte";
    EXPECT_EQ(wf[1].format, ZVON_SOUND_FORMAT_PCM16);
    EXPECT_EQ(wf[1].channels, 1);
    EXPECT_EQ(wf[1].lengthpcm, 32u * 64u);
    EXPECT_EQ(bank.m_pWaveInfo[1].oSample.usUnityNote, 57);
    EXPECT_EQ(bank.m_pWaveInfo[1].oSample.sFineTune, -12);
}

TEST(CodecDLSTest, LoopPointsComeFromAWaveSampleWithALoopOnly)
{
    struct Case {
        const char* name;
        bool writeSample;
        bool loop;
        unsigned start, length;
        ZVON_MODE mode;
        // The loop end is inclusive: start 100 and length 200 give 100 + 200 - 1 = 299. Without a
        // loop the points span the whole wave, 0 to 2,047.
        unsigned loopStart, loopEnd;
    };
    const unsigned frames = 32 * 64;
    const Case cases[] = {
        {"no wsmp", false, false, 0, 0, 0, 0, frames - 1},
        {"wsmp without loops", true, false, 0, 0, 0, 0, frames - 1},
        {"one loop", true, true, 100, 200, ZVON_MODE_LOOP_NORMAL, 100, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlsBank bank = oneSineBank();
        bank.waves[0].writeSample = c.writeSample;
        bank.waves[0].sample.loop = c.loop;
        bank.waves[0].sample.loopStart = c.start;
        bank.waves[0].sample.loopLength = c.length;
        MusicSystem system;
        OpenSong open(system.impl(), dls(), bank.write());
        ASSERT_EQ(open.result(), ZVON_OK);
        const ZVON_CODEC_WAVEFORMAT& wf = open.codec()->m_oState.waveformat[0];
        // Only the loop bits are compared, since the mode may carry other flags.
        EXPECT_EQ(wf.mode & ZVON_MODE_LOOP_MASK, c.mode);
        EXPECT_EQ(wf.loopstart, c.loopStart);
        EXPECT_EQ(wf.loopend, c.loopEnd);
    }
}

TEST(CodecDLSTest, ArticulationBelongsToTheRegionItFollows)
{
    // Before the region list the current region is the first one; after the last region the
    // blocks are the instrument's.
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "before the regions" : "after the regions");
        DlsBank bank = oneSineBank({{ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_DECAYTIME, 0, 1234}});
        bank.instruments[0].artBeforeRegions = before;
        MusicSystem system;
        OpenSong open(system.impl(), dls(), bank.write());
        ASSERT_EQ(open.result(), ZVON_OK);
        const ZVON::CodecDLSInstrument& in = bankOf(open).m_pInstruments[0];
        // The bank has a single block, so checking both counts shows that it moved from one owner
        // to the other and was neither dropped nor stored twice.
        EXPECT_EQ(in.nNumConnections, before ? 0 : 1);
        EXPECT_EQ(in.pRegions[0].nNumConnections, before ? 1 : 0);
    }
}

TEST(CodecDLSTest, WavesReadBackAsStoredWithEightBitDataSigned)
{
    const DlsBank fixture = richBank();
    MusicSystem system;
    OpenSong open(system.impl(), dls(), fixture.write());
    ASSERT_EQ(open.result(), ZVON_OK);
    ZVON::Codec* codec = open.codec();
    // Goes from the last wave to the first, so setposition has to select the wave itself; reading
    // straight on through the file would give the wrong data. The index is signed because the loop
    // ends at -1.
    for (int wave = 1; wave >= 0; --wave) {
        SCOPED_TRACE(wave);
        const DlsWave& w = fixture.waves[size_t(wave)];
        // Three frames are 3 bytes in the 8-bit wave but 6 in the 16-bit one, so mixing up frames
        // and bytes fails on the second kind.
        const unsigned int skip = 3;
        ASSERT_EQ(codec->m_oDescription.setposition(&codec->m_oState, wave, skip, ZVON_TIMEUNIT_PCM), ZVON_OK);
        // 16 bytes larger than the whole wave, so the read asks for more than is left and has to
        // stop by itself.
        std::vector<uint8_t> out(w.data.size() * size_t(w.bits / 8) + 16, 0xEE);
        unsigned int got = 0;
        const ZVON_RESULT r = codec->m_oDescription.read(&codec->m_oState, out.data(), unsigned(out.size()), &got);
        // A read cut short by the wave's end may report either result; the byte count below is
        // what decides.
        EXPECT_TRUE(r == ZVON_OK || r == ZVON_ERR_FILE_END);
        // For wave 0 this is (11 - 3) x 1 = 8 bytes, for wave 1 (2,048 - 3) x 2 = 4,090.
        ASSERT_EQ(got, (w.data.size() - skip) * size_t(w.bits / 8)) << "the read ends with the wave's data";
        for (size_t i = skip; i < w.data.size(); ++i) {
            // Output starts at frame `skip`, hence the shifted index. 16-bit frames are put
            // together low byte first, and the cast restores the sign: bytes 0xFE, 0xFF give -2.
            const int value = w.bits == 8 ? int(int8_t(out[i - skip]))
                                          : int(int16_t(out[2 * (i - skip)] | (out[2 * (i - skip) + 1] << 8)));
            ASSERT_EQ(value, w.data[i]) << "frame " << i;
        }
    }
    // The bank has waves 0 and 1, so 2 is the first index past the end and -1 the first below it.
    EXPECT_EQ(codec->m_oDescription.setposition(&codec->m_oState, 2, 0, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_POSITION);
    EXPECT_EQ(codec->m_oDescription.setposition(&codec->m_oState, -1, 0, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_POSITION);
}

TEST(CodecDLSTest, ForeignFilesAreRefusedAfterAtMostTwelveBytes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        ZVON_RESULT result;
        unsigned int position;  // where the file is left
    };
    Bytes mp3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
    // The foreign files are padded well past twelve bytes, so they are refused for their content
    // and not for running out of data.
    mp3.resize(400, 0x55);
    Bytes frame = {0xFF, 0xFB, 0x90, 0x64};
    frame.resize(400, 0);
    // The size field is true (108 - 8 = 100), which leaves the form type in bytes 8 to 11 as the
    // first thing that differs from a DLS bank.
    Bytes wave = {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'W', 'A', 'V', 'E'};
    wave.resize(108, 0);
    // Holds a wave but no instrument, so the refusal comes from the missing instruments and not
    // from an empty file.
    DlsBank empty;
    empty.waves.push_back(sineWave());
    const Case cases[] = {
        {"ID3-tagged mp3", mp3, ZVON_ERR_FORMAT, 8},
        {"bare mp3 frame", frame, ZVON_ERR_FORMAT, 8},
        {"RIFF WAVE", wave, ZVON_ERR_FORMAT, 12},
        {"a bank without instruments", empty.write(), ZVON_ERR_FORMAT, 0},
        {"six bytes", Bytes{'R', 'I', 'F', 'F', 0, 0}, ZVON_ERR_FILE_END, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicSystem system;
        OpenSong open(system.impl(), dls(), c.bytes);
        EXPECT_EQ(open.result(), c.result);
        // Position 0 in the table means it is not checked. The codec and its file are used here
        // after a refused open, so OpenSong has to keep both reachable.
        if (c.position) {
            unsigned int at = 0;
            open.codec()->getFile()->tell(&at);
            EXPECT_EQ(at, c.position);
        }
    }
}

TEST(CodecDLSTest, SizesAndCountsThatLieStoreNothingBeyondTheFileOrTheTables)
{
    struct Case {
        const char* name;
        // Changes the fixture before it is written, so the claimed sizes and counts end up in
        // otherwise regular bytes.
        std::function<void(DlsBank&)> damage;
        ZVON_RESULT result;
        int instruments;  // -1: not checked
        int waves;
    };
    const Case cases[] = {
        {"instrument count far beyond the file", [](DlsBank& b) { b.instrumentCountClaim = 100000000; }, ZVON_OK, -1, 1},
        {"fewer instruments announced than written", [](DlsBank& b) {
             // Writes a second instrument but announces one: the table has room for the announced
             // count, and the extra instrument must not be stored.
             b.instruments.push_back(b.instruments[0]);
             b.instrumentCountClaim = 1;
         }, ZVON_OK, 1, 1},
        {"wave count far beyond the file", [](DlsBank& b) { b.waveCountClaim = 100000000; }, ZVON_OK, 1, -1},
        {"no wave announced", [](DlsBank& b) { b.waveCountClaim = 0; }, ZVON_OK, 1, 0},
        {"region count far beyond the file", [](DlsBank& b) { b.instruments[0].regionCountClaim = 50000000; }, ZVON_OK, 1, 1},
        {"no region announced", [](DlsBank& b) { b.instruments[0].regionCountClaim = 0; }, ZVON_OK, 1, 1},
        {"data past the file's end", [](DlsBank& b) { b.waves[0].dataSizeClaim = 0x7FFFFFF0; }, ZVON_OK, 1, 1},
        {"an overlong name", [](DlsBank& b) { b.instruments[0].name = std::string(600, 'n'); }, ZVON_OK, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlsBank bank = oneSineBank({{ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_DECAYTIME, 0, 1}});
        c.damage(bank);
        MusicSystem system;
        OpenSong open(system.impl(), dls(), bank.write());
        ASSERT_EQ(open.result(), c.result);
        ZVON::CodecDLS& dlsBank = bankOf(open);
        if (c.instruments >= 0) {
            EXPECT_EQ(dlsBank.m_nNumInstruments, c.instruments);
        }
        if (c.waves >= 0) {
            EXPECT_EQ(dlsBank.m_nNumWaves, c.waves);
        }
        // Walks every instrument the codec reports, including those counted from a false claim, so
        // each entry's name must be readable. The 600-character name has to be cut to at most 255
        // characters and a terminator.
        for (int i = 0; i < dlsBank.m_nNumInstruments; ++i) {
            EXPECT_LT(std::strlen(dlsBank.m_pInstruments[i].szName), 256u);
        }
    }
    // An articulation count beyond its chunk keeps the blocks the chunk holds.
    const Bytes art = artChunk({{0, 0, ZVON::CONN_DST_EG1_DECAYTIME, 0, 7}}, 1000000);
    // The bank needs the same connection as `honest`, because the chunk is found by searching for
    // its exact bytes.
    DlsBank withArt = oneSineBank({{0, 0, ZVON::CONN_DST_EG1_DECAYTIME, 0, 7}});
    Bytes good = withArt.write();
    const Bytes honest = artChunk({{0, 0, ZVON::CONN_DST_EG1_DECAYTIME, 0, 7}});
    auto at = std::search(good.begin(), good.end(), honest.begin(), honest.end());
    // Must stop here when nothing is found, as the copy would then write past the end. The copy
    // also relies on `art` being as long as `honest`, so that the chunks behind it stay where they
    // are.
    ASSERT_NE(at, good.end());
    std::copy(art.begin(), art.end(), at);
    MusicSystem system;
    OpenSong open(system.impl(), dls(), good);
    ASSERT_EQ(open.result(), ZVON_OK);
    ASSERT_EQ(bankOf(open).m_pInstruments[0].nNumConnections, 1);
    EXPECT_EQ(bankOf(open).m_pInstruments[0].pConnections[0].lScale, 7);
}

TEST(CodecDLSTest, EveryTruncationOpensOrFailsCleanly)
{
    const Bytes full = richBank().write();
    // Shared by all the opens, so a failed one must leave the system fit for the next.
    MusicSystem system;
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        OpenSong open(system.impl(), dls(), Bytes(full.begin(), full.begin() + long(n)));
        const ZVON_RESULT r = open.result();
        ASSERT_TRUE(r == ZVON_OK || r == ZVON_ERR_FORMAT || r == ZVON_ERR_FILE_END) << r;
        if (r != ZVON_OK) {
            continue;
        }
        ZVON::Codec* codec = open.codec();
        const ZVON::CodecDLS& bank = bankOf(open);
        // A bank cut short may still list waves whose data is partly or wholly gone. Each is
        // tried; when the seek fails, `got` stays 0 and the check below still holds.
        for (int w = 0; w < bank.m_nNumWaves; ++w) {
            uint8_t buffer[256];
            unsigned int got = 0;
            if (codec->m_oDescription.setposition(&codec->m_oState, w, 0, ZVON_TIMEUNIT_PCM) == ZVON_OK) {
                codec->m_oDescription.read(&codec->m_oState, buffer, sizeof(buffer), &got);
            }
            EXPECT_LE(got, sizeof(buffer));
        }
    }
}

} // namespace

namespace {

// Each open keeps its own tables and read position: two banks opened, read and seeked on two
// threads at once (each with its own system) give what they give alone. Run under
// ThreadSanitizer (RAVELMOOR_SANITIZER=thread) this also shows the opens share nothing unlocked.
TEST(CodecDLSTest, TwoBankOpensAtOnceReadAsEachAlone)
{
    const Bytes bytes = richBank().write();
    // Builds its own system on each call, so the threads share only the constant bytes. Failures
    // return an empty vector, because gtest's ASSERT macros work only in functions returning void;
    // the comparisons in the test then catch them.
    auto readBank = [&bytes] {
        MusicSystem system;
        std::vector<uint8_t> all;
        for (int round = 0; round < 3; ++round) {
            OpenSong open(system.impl(), dls(), bytes);
            if (open.result() != ZVON_OK)
                return std::vector<uint8_t>{};
            ZVON::Codec* codec = open.codec();
            for (int wave = 0; wave < 2; ++wave) {
                if (codec->m_oDescription.setposition(&codec->m_oState, wave, 1, ZVON_TIMEUNIT_PCM) != ZVON_OK)
                    return std::vector<uint8_t>{};
                std::vector<uint8_t> out(512, 0);
                unsigned int got = 0;
                codec->m_oDescription.read(&codec->m_oState, out.data(), unsigned(out.size()), &got);
                // Appends only the bytes read, so the buffer's zero filling never enters the
                // comparison.
                all.insert(all.end(), out.begin(), out.begin() + got);
            }
        }
        return all;
    };
    const std::vector<uint8_t> alone = readBank();
    // Guards against comparing failures with each other. Wave 0 gives just 10 bytes a round, 30 in
    // three rounds, so passing 100 also needs data from wave 1.
    ASSERT_GT(alone.size(), 100u);
    std::vector<uint8_t> one, two;
    std::thread a([&] { one = readBank(); });
    std::thread b([&] { two = readBank(); });
    // Both threads must be joined before the results are compared, since each writes its own
    // vector until it ends.
    a.join();
    b.join();
    EXPECT_EQ(one, alone);
    EXPECT_EQ(two, alone);
}

} // namespace
