// Tests of the sound bank codec over banks written from tables (ZsbTestSupport.h): formats,
// lengths, loops, defaults and sync points as the table says, PCM equal to the table's data,
// ADPCM equal to the tests' own decoder, MPEG equal to the same frames as a plain MP3 file,
// channel spreading, the header cache, refusals and damaged banks, and the tools.
#include "MpegTestSupport.h"
#include "ZsbTestSupport.h"

#include "MemoryTracker.h"
#include "codecs/MpegDecoder.h"

#include "codecs/CodecMPEG.h"
#include "codecs/CodecZSB.h"
#include "SoundI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace filetest;
using namespace zsbtest;

// Half a second of a stereo sweep (with the sox noise given besides), made an MP3 by lame at the
// rate and bitrate given, as a bank's MPEG sample holds one.
std::string sweptMp3(const std::string& name, int rate, int kbps, const std::string& noise)
{
    const std::string wav = temp(name + ".wav");
    const std::string mp3 = temp(name + ".mp3");
    EXPECT_TRUE(run("sox -R -n -r " + std::to_string(rate) + " -b 16 -c 2 '" + wav + "' synth 0.5 sine 300-2000" + noise +
                    " gain -8"));
    EXPECT_TRUE(run("lame -S -t -b " + std::to_string(kbps) + " '" + wav + "' '" + mp3 + "'"));
    return mp3;
}

const ZVON::ZVON_CODEC_DESCRIPTION_EX* zsb()
{
    return ZVON::CodecZSB::getDescriptionEx();
}

// What the bank must deliver for a sample: its PCM at `largest` channels (one channel copied to
// all, missing ones silent), in the delivered format's bytes.
Bytes spreadTo(const Bytes& pcm, int channels, int largest, size_t element)
{
    const size_t frames = pcm.size() / (size_t(channels) * element);
    Bytes out;
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < largest; ++c) {
            if (channels == 1) {
                out.insert(out.end(), pcm.begin() + long(f * element), pcm.begin() + long((f + 1) * element));
            } else if (c < channels) {
                const size_t at = (f * size_t(channels) + size_t(c)) * element;
                out.insert(out.end(), pcm.begin() + long(at), pcm.begin() + long(at + element));
            } else {
                out.insert(out.end(), element, 0);
            }
        }
    }
    return out;
}

// Reads subsound `index` whole through the codec base.
Bytes readSubsound(OpenCodec& codec, int index)
{
    EXPECT_EQ(codec->setPosition(index, 0, ZVON_TIMEUNIT_PCM), ZVON_OK);
    const ZVON_CODEC_WAVEFORMAT& wf = codec->m_oState.waveformat[index];
    return codec.read(size_t(wf.lengthpcm) * wf.blockalign);
}

struct Expected {
    ZVON_SOUND_FORMAT eFormat;
    Bytes aPcm;  // at the bank's largest channel count
};

// Samples of `width` bytes as a bank stores them: as given (little-endian), or each one's bytes
// reversed in a big-endian bank.
Bytes inBankOrder(Bytes bytes, size_t width, bool big)
{
    if (big) {
        for (size_t i = 0; i + width - 1 < bytes.size(); i += width) {
            std::reverse(bytes.begin() + long(i), bytes.begin() + long(i + width));
        }
    }
    return bytes;
}

// A bank of every format, the largest sample stereo.
struct MixedBank {
    Bank oBank;
    std::vector<Expected> aExpected;

    explicit MixedBank(uint32_t bankMode = 0)
    {
        oBank.nBankMode = bankMode;
        const bool big = (bankMode & 0x8) != 0;
        // 16-bit stereo.
        {
            Sample s;
            s.sName = "stereo16";
            s.nChannels = 2;
            const std::vector<int16_t> pcm = signal16(300, 2, 1);
            s.nLength = 300;
            s.aData = inBankOrder(bytesOf16(pcm), 2, big);
            s.nLoopStart = 10;
            s.nLoopEnd = 200;
            s.nMode = 0x10 | 0x2;
            oBank.aSamples.push_back(s);
            aExpected.push_back({ZVON_SOUND_FORMAT_PCM16, bytesOf16(pcm)});
        }
        // 16-bit mono, spread to both channels.
        {
            Sample s;
            s.sName = "mono16";
            const std::vector<int16_t> pcm = signal16(250, 1, 2);
            s.nLength = 250;
            s.aData = inBankOrder(bytesOf16(pcm), 2, big);
            oBank.aSamples.push_back(s);
            aExpected.push_back({ZVON_SOUND_FORMAT_PCM16, spreadTo(bytesOf16(pcm), 1, 2, 2)});
        }
        // The same data again, under no name.
        {
            Sample s = oBank.aSamples.back();
            s.sName.clear();
            oBank.aSamples.push_back(s);
            aExpected.push_back(aExpected.back());
        }
        // 8-bit stereo, stored unsigned, delivered signed.
        {
            Sample s;
            s.sName = "stereo8";
            s.nChannels = 2;
            s.nMode = 0x8;
            s.nLength = 100;
            Bytes signedPcm;
            for (int i = 0; i < 200; ++i) {
                s.aData.push_back(uint8_t(i * 5));
                signedPcm.push_back(uint8_t(i * 5) ^ 0x80);
            }
            oBank.aSamples.push_back(s);
            aExpected.push_back({ZVON_SOUND_FORMAT_PCM8, signedPcm});
        }
        // Float mono.
        {
            Sample s;
            s.sName = "monofloat";
            s.nMode = 0x200000;
            s.nLength = 64;
            Bytes pcm;
            for (int i = 0; i < 64; ++i) {
                putFloat(pcm, float(std::sin(i * 0.3)) * 0.5f);
            }
            s.aData = inBankOrder(pcm, 4, big);
            oBank.aSamples.push_back(s);
            aExpected.push_back({ZVON_SOUND_FORMAT_PCMFLOAT, spreadTo(pcm, 1, 2, 4)});
        }
        // IMA ADPCM: mono, stereo blocks, and byte-interleaved stereo.
        const struct {
            const char* sName;
            int nChannels;
            Layout eLayout;
            uint32_t nMode;
        } adpcm[] = {{"adpcm_mono", 1, Layout::kMono, 0x400000},
                     {"adpcm_stereo", 2, Layout::kStereoInterleaved, 0x400000 | 0x20000000},
                     {"adpcm_bytes", 2, Layout::kByteInterleaved, 0x400000}};
        for (const auto& a : adpcm) {
            Sample s;
            s.sName = a.sName;
            s.nChannels = a.nChannels;
            s.nMode = a.nMode;
            s.nLength = 64 * 5;
            s.aData = imaEncode(signal16(64 * 5, a.nChannels, 3), a.nChannels, a.eLayout);
            const std::vector<int16_t> decoded = imaDecode(s.aData, a.nChannels, a.eLayout);
            oBank.aSamples.push_back(s);
            aExpected.push_back({ZVON_SOUND_FORMAT_PCM16, spreadTo(bytesOf16(decoded), a.nChannels, 2, 2)});
        }
    }
};

void expectBank(const Bytes& bytes, const MixedBank& mixed, ZVON_CREATESOUNDEXINFO* exinfo = nullptr)
{
    OpenCodec codec(zsb(), bytes, 0, nullptr, exinfo);
    ASSERT_EQ(codec.result(), ZVON_OK);
    ASSERT_EQ(codec->m_oState.numsubsounds, int(mixed.aExpected.size()));
    for (size_t i = 0; i < mixed.aExpected.size(); ++i) {
        SCOPED_TRACE(i);
        const ZVON_CODEC_WAVEFORMAT& wf = codec->m_oState.waveformat[i];
        EXPECT_EQ(wf.format, mixed.aExpected[i].eFormat);
        EXPECT_EQ(wf.channels, 2);
        EXPECT_EQ(wf.lengthpcm, mixed.oBank.aSamples[i].nLength);
        EXPECT_EQ(std::string(wf.name), mixed.oBank.aSamples[i].sName);
        const Bytes got = readSubsound(codec, int(i));
        ASSERT_EQ(got.size(), mixed.aExpected[i].aPcm.size());
        EXPECT_TRUE(got == mixed.aExpected[i].aPcm);
    }
}

TEST(ZsbTest, EveryFormatDeliversTheTablesSamples)
{
    const MixedBank mixed;
    expectBank(mixed.oBank.bytes(), mixed);
    // Loops as the table says; without a loop end, the whole sample.
    OpenCodec codec(zsb(), mixed.oBank.bytes());
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec->m_oState.waveformat[0].loopstart, 10u);
    EXPECT_EQ(codec->m_oState.waveformat[0].loopend, 200u);
    EXPECT_EQ(codec->m_oState.waveformat[0].mode & ZVON_MODE_LOOP_NORMAL, ZVON_MODE(ZVON_MODE_LOOP_NORMAL));
    EXPECT_EQ(codec->m_oState.waveformat[1].loopend, 249u);
}

// The sample's place (hardware or software, 2D or 3D) reaches its wave format; a sound opened as
// 2D turns 3D samples into 2D ones; the engine's sample takes 2D or 3D from there when the caller
// names neither.
TEST(ZsbTest, SampleModeBitsGiveTheWaveFormatsPlace)
{
    const ZVON_MODE hw = ZVON_MODE_HARDWARE;
    const ZVON_MODE sw = ZVON_MODE_SOFTWARE;
    const struct {
        uint32_t nBits;
        ZVON_MODE nPlace;       // opened without 2D
        ZVON_MODE nPlace2D;     // opened with ZVON_MODE_2D
    } cases[] = {
        {0, sw, sw},
        {0x1000, hw | ZVON_MODE_3D, hw | ZVON_MODE_2D},
        {0x80000, hw | ZVON_MODE_2D, hw | ZVON_MODE_2D},
        {0x2000, sw | ZVON_MODE_2D, sw | ZVON_MODE_2D},
        {0x100000, sw | ZVON_MODE_3D, sw | ZVON_MODE_2D},
        {0x1000 | 0x2000, hw | ZVON_MODE_3D, hw | ZVON_MODE_2D},
    };
    const ZVON_MODE place = ZVON_MODE_HARDWARE | ZVON_MODE_SOFTWARE | ZVON_MODE_2D | ZVON_MODE_3D;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nBits);
        Bank bank;
        Sample s;
        s.sName = "placed";
        s.nMode = 0x10 | 0x2 | c.nBits;
        s.nLength = 64;
        s.aData = Bytes(128, 1);
        bank.aSamples.push_back(s);
        // Version 3 banks are not cached, so each open reads its own header block.
        bank.nVersion = 0x30001;
        OpenCodec plain(zsb(), bank.bytes());
        ASSERT_EQ(plain.result(), ZVON_OK);
        EXPECT_EQ(plain->m_oState.waveformat[0].mode & place, c.nPlace);
        EXPECT_EQ(plain->m_oState.waveformat[0].mode & ZVON_MODE_LOOP_NORMAL, ZVON_MODE(ZVON_MODE_LOOP_NORMAL));
        OpenCodec flat(zsb(), bank.bytes(), ZVON_MODE_2D);
        ASSERT_EQ(flat.result(), ZVON_OK);
        EXPECT_EQ(flat->m_oState.waveformat[0].mode & place, c.nPlace2D);
    }
    // Through the engine: a software 3D sample becomes a 3D sound unless the caller says 2D.
    Bank bank;
    Sample s;
    s.sName = "three";
    s.nMode = 0x10 | 0x100000;
    s.nLength = 64;
    s.aData = Bytes(128, 1);
    bank.aSamples.push_back(s);
    const std::string path = temp("placed.zsb");
    writeFile(path, bank.bytes());
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    for (const ZVON_MODE asked : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_2D)}) {
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(path.c_str(), asked, nullptr, &sound), ZVON_OK);
        ZVON::Sound* sub = nullptr;
        ASSERT_EQ(sound->getSubSound(0, &sub), ZVON_OK);
        ZVON_MODE mode = 0;
        sub->getMode(&mode);
        EXPECT_EQ(mode & (ZVON_MODE_2D | ZVON_MODE_3D), asked ? ZVON_MODE(ZVON_MODE_2D) : ZVON_MODE(ZVON_MODE_3D));
        sound->release();
    }
    system->release();
}

TEST(ZsbTest, LayoutsAndEncodingsOfTheSameSamples)
{
    const struct {
        const char* sName;
        uint32_t nBankMode;
        const char* sMagic;
        uint32_t nVersion;
        const char* sKey;
    } cases[] = {
        {"big-endian", 0x8, "ZSB4", 0x40001, ""},
        {"version 3", 0, "ZSB3", 0x30001, ""},
        {"key", 0, "ZSB4", 0x40001, "secret"},
        {"key, big-endian, short key", 0x8, "ZSB4", 0x40001, "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        MixedBank mixed(c.nBankMode);
        mixed.oBank.sMagic = c.sMagic;
        mixed.oBank.nVersion = c.nVersion;
        mixed.oBank.sKey = c.sKey;
        ZVON_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.encryptionkey = c.sKey;
        // The file layer deciphers in its default order; the codec switches it.
        OpenCodec codec(zsb(), Bytes{}, 0);
        Bytes bytes = mixed.oBank.bytes();
        if (*c.sKey) {
            ZVON::Codec* bank = nullptr;
            ASSERT_EQ(ZVON::Codec::create(zsb(), nullptr, &bank), ZVON_OK);
            ZVON::MemoryFile* file = ZVON_Object_Alloc(ZVON::MemoryFile);
            ASSERT_EQ(file->open(bytes.data(), unsigned(bytes.size()), false, c.sKey), ZVON_OK);
            bank->setFile(file);
            ASSERT_EQ(bank->m_oDescription.open(&bank->m_oState, 0, &info), ZVON_OK);
            for (size_t i = 0; i < mixed.aExpected.size(); ++i) {
                ASSERT_EQ(bank->setPosition(int(i), 0, ZVON_TIMEUNIT_PCM), ZVON_OK);
                Bytes got(mixed.aExpected[i].aPcm.size() + 512);
                size_t have = 0;
                for (;;) {
                    unsigned int n = 0;
                    const ZVON_RESULT r = bank->read(got.data() + have, unsigned(std::min<size_t>(256, mixed.aExpected[i].aPcm.size() - have)), &n);
                    have += n;
                    if (r != ZVON_OK || n == 0 || have >= mixed.aExpected[i].aPcm.size()) {
                        break;
                    }
                }
                got.resize(have);
                EXPECT_TRUE(got == mixed.aExpected[i].aPcm) << i;
            }
            bank->release();
            // Without the key the bank is not recognised.
            OpenCodec plain(zsb(), bytes);
            EXPECT_EQ(plain.result(), ZVON_ERR_FORMAT);
        } else {
            expectBank(bytes, mixed);
        }
    }
}

TEST(ZsbTest, BasicHeadersTakeEverythingButTheLengthsFromTheFirst)
{
    Bank bank;
    bank.nBankMode = 0x2;
    std::vector<std::vector<int16_t>> pcm;
    for (int i = 0; i < 3; ++i) {
        Sample s;
        s.sName = "basic";
        s.nChannels = 2;
        s.nFrequency = 32000;
        s.nLength = uint32_t(100 + 50 * i);
        pcm.push_back(signal16(s.nLength, 2, i));
        s.aData = bytesOf16(pcm.back());
        s.nLoopStart = 5;
        s.nLoopEnd = 50;
        bank.aSamples.push_back(s);
    }
    OpenCodec codec(zsb(), bank.bytes());
    ASSERT_EQ(codec.result(), ZVON_OK);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ZVON_CODEC_WAVEFORMAT& wf = codec->m_oState.waveformat[i];
        EXPECT_EQ(wf.frequency, 32000);
        EXPECT_EQ(wf.lengthpcm, unsigned(100 + 50 * i));
        EXPECT_EQ(wf.loopstart, i == 0 ? 5u : 0u);
        EXPECT_TRUE(readSubsound(codec, i) == bytesOf16(pcm[size_t(i)]));
    }
}

TEST(ZsbTest, SixChannelBankSpreadsMonoAndPadsThreeChannels)
{
    Bank bank;
    Sample six;
    six.sName = "six";
    six.nChannels = 6;
    six.nLength = 128;
    const std::vector<int16_t> sixPcm = signal16(128, 6, 4);
    six.aData = bytesOf16(sixPcm);
    Sample mono;
    mono.sName = "mono";
    mono.nLength = 128;
    mono.nMode = 0x400000;
    mono.aData = imaEncode(signal16(128, 1, 5), 1, Layout::kMono);
    Sample three;
    three.sName = "three";
    three.nChannels = 3;
    three.nMode = 0x400000;
    three.nLength = 128;
    three.aData = imaEncode(signal16(128, 3, 6), 3, Layout::kByteInterleaved);
    bank.aSamples = {six, mono, three};
    OpenCodec codec(zsb(), bank.bytes());
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec->m_oState.waveformat[1].channelmask, 0x3Fu);
    EXPECT_TRUE(readSubsound(codec, 0) == bytesOf16(sixPcm));
    EXPECT_TRUE(readSubsound(codec, 1) == spreadTo(bytesOf16(imaDecode(mono.aData, 1, Layout::kMono)), 1, 6, 2));
    EXPECT_TRUE(readSubsound(codec, 2) ==
                spreadTo(bytesOf16(imaDecode(three.aData, 3, Layout::kByteInterleaved)), 3, 6, 2));
}

TEST(ZsbTest, SeeksLandInTheirSubsound)
{
    const MixedBank mixed;
    OpenCodec codec(zsb(), mixed.oBank.bytes());
    ASSERT_EQ(codec.result(), ZVON_OK);
    for (size_t i = 0; i < mixed.aExpected.size(); ++i) {
        SCOPED_TRACE(i);
        const ZVON_CODEC_WAVEFORMAT& wf = codec->m_oState.waveformat[i];
        for (unsigned frame : {1u, 63u, 64u, 65u, wf.lengthpcm - 2}) {
            if (frame >= wf.lengthpcm) {
                continue;
            }
            ASSERT_EQ(codec->setPosition(int(i), frame, ZVON_TIMEUNIT_PCM), ZVON_OK);
            const Bytes got = codec.read(size_t(wf.lengthpcm - frame) * wf.blockalign);
            const Bytes& all = mixed.aExpected[i].aPcm;
            ASSERT_EQ(got.size(), all.size() - size_t(frame) * wf.blockalign) << frame;
            EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + long(size_t(frame) * wf.blockalign))) << frame;
        }
    }
    EXPECT_EQ(codec->setPosition(int(mixed.aExpected.size()), 0, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_POSITION);
    unsigned int position = 0;
    EXPECT_EQ(codec->getPosition(&position, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_PARAM);
}

TEST(ZsbTest, SyncPointsWithAndWithoutNamesAndExtendedHeaderSizes)
{
    Bank bank;
    Sample named;
    named.sName = "named";
    named.nLength = 100;
    named.aData = bytesOf16(signal16(100, 1, 1));
    named.aSync = {{10, "start"}, {90, "end"}};
    named.bExtendedSize = true;
    Sample unnamed = named;
    unnamed.sName = "unnamed";
    unnamed.nMode |= 0x4000;
    unnamed.aSync = {{5, ""}, {6, ""}, {7, ""}};
    bank.aSamples = {named, unnamed};
    OpenCodec codec(zsb(), bank.bytes());
    ASSERT_EQ(codec.result(), ZVON_OK);
    int count = 0;
    ASSERT_EQ(ZVON::CodecZSB::getNumSyncPoints(codec.get(), 0, &count), ZVON_OK);
    ASSERT_EQ(count, 2);
    const char* name = nullptr;
    unsigned int offset = 0;
    ASSERT_EQ(ZVON::CodecZSB::getSyncPointData(codec.get(), 0, 1, &name, &offset), ZVON_OK);
    EXPECT_EQ(offset, 90u);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "end");
    ASSERT_EQ(ZVON::CodecZSB::getNumSyncPoints(codec.get(), 1, &count), ZVON_OK);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(ZVON::CodecZSB::getSyncPointData(codec.get(), 1, 2, &name, &offset), ZVON_OK);
    EXPECT_EQ(offset, 7u);
    EXPECT_EQ(name, nullptr);
    // The second sample's data follows the first's although their headers are 64 KiB apart.
    EXPECT_TRUE(readSubsound(codec, 1) == named.aData);
}

// --- Refusals and damage --------------------------------------------------------------------

Bytes patched(Bytes b, size_t at, const Bytes& with)
{
    std::copy(with.begin(), with.end(), b.begin() + long(at));
    return b;
}

TEST(ZsbTest, RefusalsGiveTheirResults)
{
    Bank one;
    Sample s;
    s.sName = "s";
    s.nLength = 10;
    s.aData = Bytes(20, 1);
    one.aSamples = {s};
    const Bytes good = one.bytes();
    Bank noName = one;
    noName.aSamples[0].sName.clear();
    Bank silentChannels = one;
    silentChannels.aSamples[0].nChannels = 0;
    Bank foreign = one;
    foreign.aSamples[0].nMode = 0x800000;
    Bank mpeg6 = one;
    mpeg6.aSamples[0].nMode = 0x200;
    mpeg6.aSamples[0].nChannels = 6;
    Bank old = one;
    old.nVersion = 0x30000;
    Bank refused = one;
    refused.nBankMode = 0x1;
    Bank extended = one;
    extended.aSamples[0].bExtendedSize = true;
    Bytes smallExtended = extended.bytes();
    smallExtended[48 + 72] = 0x10;  // the size at offset 72 below 0xFFFF
    smallExtended[48 + 73] = 0x00;
    smallExtended[48 + 74] = 0x00;
    Bank synced = one;
    synced.aSamples[0].aSync = {{1, "a"}};
    Bytes syncOutside = synced.bytes();
    syncOutside[48 + 84] = 0x40;  // a count that runs past the block
    Bytes mp3 = {0xFF, 0xFB, 0x90, 0x64};
    mp3.resize(100, 0);
    Bytes wav;
    putText(wav, "RIFF");
    putLe32(wav, 92);
    putText(wav, "WAVE");
    wav.resize(100, 0);
    expectOpenResults(zsb(), {
        {"mp3", mp3, ZVON_ERR_FORMAT},
        {"wav", wav, ZVON_ERR_FORMAT},
        {"short", Bytes(good.begin(), good.begin() + 40), ZVON_ERR_FILE_END},
        {"ZSB2", patched(good, 0, {'Z', 'S', 'B', '2'}), ZVON_ERR_FORMAT},
        {"version", old.bytes(), ZVON_ERR_VERSION},
        {"bank mode 1", refused.bytes(), ZVON_ERR_FORMAT},
        {"no samples", patched(good, 4, {0, 0, 0, 0}), ZVON_ERR_FILE_BAD},
        {"negative samples", patched(good, 4, {0xFF, 0xFF, 0xFF, 0xFF}), ZVON_ERR_FILE_BAD},
        {"block past the file", patched(good, 8, {0, 0, 0, 0x40}), ZVON_ERR_FILE_BAD},
        {"more samples than headers", patched(good, 4, {2, 0, 0, 0}), ZVON_ERR_FILE_BAD},
        {"a billion samples", patched(good, 4, {0x04, 0x03, 0x4E, 0x43}), ZVON_ERR_FILE_BAD},
        {"first without name", noName.bytes(), ZVON_ERR_FILE_BAD},
        {"no channels", silentChannels.bytes(), ZVON_ERR_FILE_BAD},
        {"foreign data", foreign.bytes(), ZVON_ERR_FORMAT},
        {"six-channel mpeg", mpeg6.bytes(), ZVON_ERR_TOO_MANY_CHANNELS},
        {"small extended size", smallExtended, ZVON_ERR_UNSUPPORTED},
        {"sync outside the block", syncOutside, ZVON_ERR_FILE_BAD},
        {"header size 0", patched(good, 48, {0, 0}), ZVON_ERR_FILE_BAD},
        {"good", good, ZVON_OK},
    });
    EXPECT_EQ(ZVON::CodecZSB::cacheEntries(), 0);
}

TEST(ZsbTest, EveryTruncationFailsWithAResultOrReadsWhatIsThere)
{
    const MixedBank mixed;
    const Bytes bytes = mixed.oBank.bytes();
    for (size_t n = 0; n <= bytes.size(); n += (n < 2000 ? 1 : 13)) {
        OpenCodec codec(zsb(), Bytes(bytes.begin(), bytes.begin() + long(n)));
        if (codec.result() != ZVON_OK) {
            EXPECT_NE(codec.result(), ZVON_ERR_INTERNAL);
            continue;
        }
        for (int i = 0; i < codec->m_oState.numsubsounds; ++i) {
            const Bytes got = readSubsound(codec, i);
            EXPECT_LE(got.size(), mixed.aExpected[size_t(i)].aPcm.size());
        }
    }
    EXPECT_EQ(ZVON::CodecZSB::cacheEntries(), 0);
}

// --- The header cache -------------------------------------------------------------------------

TEST(ZsbTest, OneBankOpenedTwiceSharesItsHeadersAndFreesThemOnce)
{
    const MixedBank mixed;
    const Bytes bytes = mixed.oBank.bytes();
    {
        OpenCodec first(zsb(), bytes);
        OpenCodec second(zsb(), bytes);
        ASSERT_EQ(first.result(), ZVON_OK);
        ASSERT_EQ(second.result(), ZVON_OK);
        EXPECT_EQ(ZVON::CodecZSB::cacheEntries(), 1);
        EXPECT_EQ(ZVON::CodecZSB::headerBlock(first.get()), ZVON::CodecZSB::headerBlock(second.get()));
        // Banks whose 48-byte headers are equal but whose samples differ get their own.
        MixedBank other;
        other.oBank.aSamples[0].nFrequency = 11025;
        ASSERT_EQ(other.oBank.bytes().size(), bytes.size());
        OpenCodec third(zsb(), other.oBank.bytes());
        ASSERT_EQ(third.result(), ZVON_OK);
        EXPECT_EQ(ZVON::CodecZSB::cacheEntries(), 2);
        EXPECT_NE(ZVON::CodecZSB::headerBlock(third.get()), ZVON::CodecZSB::headerBlock(first.get()));
        EXPECT_EQ(third->m_oState.waveformat[0].frequency, 11025);
        EXPECT_EQ(first->m_oState.waveformat[0].frequency, 22050);
    }
    EXPECT_EQ(ZVON::CodecZSB::cacheEntries(), 0);
    // Version 3 banks are not shared.
    MixedBank three;
    three.oBank.sMagic = "ZSB3";
    three.oBank.nVersion = 0x30001;
    OpenCodec a(zsb(), three.oBank.bytes());
    OpenCodec b(zsb(), three.oBank.bytes());
    EXPECT_EQ(ZVON::CodecZSB::cacheEntries(), 0);
    EXPECT_NE(ZVON::CodecZSB::headerBlock(a.get()), ZVON::CodecZSB::headerBlock(b.get()));
}

TEST(ZsbTest, BanksOpenAndSeekOnTwoThreadsAtOnce)
{
    const MixedBank mixed;
    const Bytes bytes = mixed.oBank.bytes();
    // The description is filled once: refilling it is not meant to race with opens.
    const ZVON::ZVON_CODEC_DESCRIPTION_EX* description = zsb();
    std::vector<std::thread> threads;
    std::vector<int> failures(2, 0);
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                OpenCodec codec(description, bytes);
                if (codec.result() != ZVON_OK) {
                    ++failures[size_t(t)];
                    continue;
                }
                const int i = (round + t) % int(mixed.aExpected.size());
                const ZVON_CODEC_WAVEFORMAT& wf = codec->m_oState.waveformat[i];
                codec->setPosition(i, 65 % wf.lengthpcm, ZVON_TIMEUNIT_PCM);
                codec->setPosition(i, 0, ZVON_TIMEUNIT_PCM);
                if (codec.read(size_t(wf.lengthpcm) * wf.blockalign) != mixed.aExpected[size_t(i)].aPcm) {
                    ++failures[size_t(t)];
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures, std::vector<int>(2, 0));
    EXPECT_EQ(ZVON::CodecZSB::cacheEntries(), 0);
}

// --- MPEG samples -----------------------------------------------------------------------------

TEST(ZsbTest, MpegSamplesDecodeLikeTheSameFramesAsAFile)
{
    if (!have("sox") || !have("lame")) {
        GTEST_SKIP() << "sox or lame is not installed";
    }
    Bank bank;
    std::vector<Bytes> plain;
    for (int channels : {1, 2}) {
        const std::string wav = temp("mpeg" + std::to_string(channels) + ".wav");
        const std::string mp3 = temp("mpeg" + std::to_string(channels) + ".mp3");
        ASSERT_TRUE(run("sox -R -n -r 22050 -b 16 -c " + std::to_string(channels) + " '" + wav +
                        "' synth 0.3 sine 300-2000 pinknoise gain -8"));
        ASSERT_TRUE(run("lame -S -t -b 64 '" + wav + "' '" + mp3 + "'"));
        const Bytes frames = readFile(mp3);
        OpenCodec file(ZVON::CodecMPEG::getDescriptionEx(), frames);
        ASSERT_EQ(file.result(), ZVON_OK);
        plain.push_back(file.read());
        Sample s;
        s.sName = "mpeg" + std::to_string(channels);
        s.nChannels = channels;
        s.nMode = 0x200;
        s.nLength = unsigned(plain.back().size() / (2 * size_t(channels)));
        s.aData = frames;
        bank.aSamples.push_back(s);
    }
    OpenCodec codec(zsb(), bank.bytes());
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_TRUE(readSubsound(codec, 0) == spreadTo(plain[0], 1, 2, 2));
    EXPECT_TRUE(readSubsound(codec, 1) == plain[1]);
    EXPECT_EQ(codec->m_oDescription.canpoint(&codec->m_oState), ZVON_ERR_MEMORY_CANNOT_POINT);
}

// A subsound loaded after the bank opened (left out by its inclusion list, as a MIDI file's
// instrument bank loads its samples) is sized by the data it reads, as every loaded sample is:
// an MPEG sample whose header claims 100,000,000 frames holds the frames its data decodes to
// and memory for them alone. It was made as long as the claim (400 MB of silence after its data).
TEST(ZsbTest, ASubsoundLoadedLaterHoldsWhatItsDataDecodesTo)
{
    if (!have("sox") || !have("lame")) {
        GTEST_SKIP() << "sox or lame is not installed";
    }
    const std::string mp3 = sweptMp3("later", 44100, 128, " pinknoise");
    const Bytes frames = readFile(mp3);
    OpenCodec file(ZVON::CodecMPEG::getDescriptionEx(), frames);
    ASSERT_EQ(file.result(), ZVON_OK);
    const Bytes decoded = file.read();
    Bank bank;
    Sample s;
    s.sName = "later";
    s.nChannels = 2;
    s.nFrequency = 44100;
    s.nMode = 0x200;
    s.nLength = 100000000;
    s.aData = frames;
    bank.aSamples.push_back(s);
    const std::string path = temp("later.zsb");
    writeFile(path, bank.bytes());

    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    const int none[] = {-1};
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.inclusionlist = none;
    info.inclusionlistnum = 1;
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), ZVON_MODE_SOFTWARE, &info, &sound), ZVON_OK);
    auto* parent = static_cast<ZVON::SoundI*>(sound);
    int64_t before = 0;
    int64_t after = 0;
    ASSERT_EQ(ZVON_Memory_GetStats(&before, nullptr), ZVON_OK);
    ASSERT_EQ(parent->loadSubSound(0, ZVON_MODE_SOFTWARE), ZVON_OK);
    ASSERT_EQ(ZVON_Memory_GetStats(&after, nullptr), ZVON_OK);
    EXPECT_LT(after - before, int64_t(2 * decoded.size() + (1 << 20)));
    ZVON::Sound* sub = nullptr;
    ASSERT_EQ(sound->getSubSound(0, &sub), ZVON_OK);
    ASSERT_NE(sub, nullptr);
    unsigned int length = 0;
    EXPECT_EQ(sub->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(length, decoded.size() / 4);
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    ASSERT_EQ(sub->lock(0, length * 4, &p1, &p2, &l1, &l2), ZVON_OK);
    EXPECT_TRUE(l1 == decoded.size() && std::memcmp(p1, decoded.data(), l1) == 0);
    sub->unlock(p1, p2, l1, l2);
    sound->release();
    system->release();
}

// --- The engine and the tools ---------------------------------------------------------------

// A bank opened from the caller's memory, its samples pointing there (ZVON_MODE_OPEN_MEMORY_POINT):
// each subsound holds the bytes the same bank loaded from a file holds, in the caller's block.
// Every subsound pointed at the first sample's data, whatever its own.
TEST(ZsbTest, SubsoundsPointedAtTheCallersMemoryHoldTheirOwnData)
{
    Bank bank;
    bank.aSamples = {pcmSample("first", 1000), pcmSample("second", 3000), pcmSample("third", 500)};
    bank.aSamples[1].aData = bytesOf16(signal16(3000, 1, 7));
    bank.aSamples[2].aData = bytesOf16(signal16(500, 1, 3));
    bank.aSamples[2].aData.resize(bank.aSamples[2].aData.size() + 200, 0);  // padding after it
    const Bytes bytes = bank.bytes();
    const std::string path = temp("pointed.zsb");
    writeFile(path, bytes);
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(bytes.size());
    ZVON::Sound* pointed = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                  ZVON_MODE_SOFTWARE | ZVON_MODE_OPEN_MEMORY_POINT | ZVON_MODE_CREATE_SAMPLE, &info,
                                  &pointed),
              ZVON_OK);
    ZVON::Sound* loaded = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_SAMPLE, nullptr, &loaded),
              ZVON_OK);
    const auto held = [](ZVON::Sound* sound, int index, const uint8_t** at) {
        ZVON::Sound* sub = nullptr;
        EXPECT_EQ(sound->getSubSound(index, &sub), ZVON_OK);
        unsigned int length = 0;
        sub->getLength(&length, ZVON_TIMEUNIT_PCMBYTES);
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned int l1 = 0;
        unsigned int l2 = 0;
        EXPECT_EQ(sub->lock(0, length, &p1, &p2, &l1, &l2), ZVON_OK);
        const Bytes data(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + l1);
        *at = static_cast<const uint8_t*>(p1);
        sub->unlock(p1, p2, l1, l2);
        return data;
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* at = nullptr;
        const uint8_t* unused = nullptr;
        const Bytes data = held(pointed, i, &at);
        EXPECT_EQ(data.size(), bank.aSamples[size_t(i)].nLength * 2u);
        EXPECT_TRUE(data == held(loaded, i, &unused));
        EXPECT_TRUE(at >= bytes.data() && at + data.size() <= bytes.data() + bytes.size());
    }
    pointed->release();
    loaded->release();
    system->release();
}

TEST(ZsbTest, TheEngineMakesSubsoundsWithTheSampleDefaults)
{
    MixedBank mixed;
    Sample& first = mixed.oBank.aSamples[0];
    first.nFrequency = 16000;
    first.nVolume = 51;
    first.nPan = 0;
    first.nPriority = 7;
    first.fMin = 2.0f;
    first.fMax = 50.0f;
    first.aSync = {{20, "hit"}};
    const std::string path = temp("bank.zsb");
    writeFile(path, mixed.oBank.bytes());
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
    int subsounds = 0;
    sound->getNumSubSounds(&subsounds);
    ASSERT_EQ(subsounds, int(mixed.aExpected.size()));
    ZVON::Sound* sub = nullptr;
    ASSERT_EQ(sound->getSubSound(0, &sub), ZVON_OK);
    float frequency = 0, volume = 0, pan = 0;
    int priority = 0;
    sub->getDefaults(&frequency, &volume, &pan, &priority);
    EXPECT_EQ(frequency, 16000.0f);
    EXPECT_NEAR(volume, 0.2f, 1e-6);
    EXPECT_EQ(pan, -1.0f);
    EXPECT_EQ(priority, 7);
    float minimum = 0, maximum = 0;
    sub->get3DMinMaxDistance(&minimum, &maximum);
    EXPECT_EQ(minimum, 2.0f);
    EXPECT_EQ(maximum, 50.0f);
    int points = 0;
    static_cast<ZVON::SoundI*>(sub)->getNumSyncPoints(&points);
    EXPECT_EQ(points, 1);
    ASSERT_EQ(sound->getSubSound(1, &sub), ZVON_OK);
    sub->get3DMinMaxDistance(&minimum, &maximum);
    EXPECT_EQ(minimum, 1.0f);  // equal distances in the bank: the defaults
    EXPECT_EQ(maximum, 10000.0f);
    // Each subsound's samples are the table's.
    for (int i = 0; i < subsounds; ++i) {
        ASSERT_EQ(sound->getSubSound(i, &sub), ZVON_OK);
        unsigned int length = 0;
        sub->getLength(&length, ZVON_TIMEUNIT_PCM);
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned int l1 = 0, l2 = 0;
        const size_t bytes = mixed.aExpected[size_t(i)].aPcm.size();
        ASSERT_EQ(sub->lock(0, unsigned(bytes), &p1, &p2, &l1, &l2), ZVON_OK) << i;
        EXPECT_TRUE(Bytes(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + l1) == mixed.aExpected[size_t(i)].aPcm)
            << i;
        sub->unlock(p1, p2, l1, l2);
    }
    sound->release();
    system->release();
}

TEST(ZsbTest, ZvonInfoListsSubsoundsAndZvonRenderPlaysOne)
{
    const MixedBank mixed;
    const std::string path = temp("tools.zsb");
    writeFile(path, mixed.oBank.bytes());
    const std::string out = capture("'" + kInfo + "' --subsounds '" + path + "'");
    EXPECT_NE(out.find("type: 8\n"), std::string::npos) << out;
    EXPECT_NE(out.find("subsounds: 8\n"), std::string::npos) << out;
    EXPECT_NE(out.find("subsound: 0 channels=2 frequency=22050 length_pcm=300 name=stereo16\n"
                       "subsound: 1 channels=2 frequency=22050 length_pcm=250 name=mono16\n"
                       "subsound: 2 channels=2 frequency=22050 length_pcm=250 name=\n"
                       "subsound: 3 channels=2 frequency=22050 length_pcm=100 name=stereo8\n"),
              std::string::npos)
        << out;
    const std::string wav = temp("one.wav");
    ASSERT_EQ(std::system(("'" + kRender + "' --subsound 1 -o '" + wav + "' '" + path + "'").c_str()), 0);
    const Bytes rendered = readFile(wav);
    // The mono sample, spread to two equal channels, at unity gain in a 16-bit stereo mix.
    ASSERT_GE(rendered.size(), 44 + mixed.aExpected[1].aPcm.size());
    EXPECT_TRUE(std::equal(mixed.aExpected[1].aPcm.begin(), mixed.aExpected[1].aPcm.end(), rendered.end() - long(mixed.aExpected[1].aPcm.size())));
    EXPECT_NE(std::system(("'" + kRender + "' --subsound 99 -o '" + wav + "' '" + path + "' 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system(("'" + kRender + "' --stream --subsound 99 -o '" + wav + "' '" + path + "' 2>/dev/null").c_str()),
              0);
    // As a stream, each subsound renders what it renders as a sample.
    for (int subsound : {1, 2, 3}) {  // 0 loops: it plays on for ever
        const std::string index = std::to_string(subsound);
        const std::string sample = temp("sample" + index + ".wav");
        const std::string stream = temp("stream" + index + ".wav");
        ASSERT_EQ(std::system(("'" + kRender + "' --subsound " + index + " -o '" + sample + "' '" + path + "'").c_str()), 0);
        ASSERT_EQ(std::system(("'" + kRender + "' --stream --subsound " + index + " -o '" + stream + "' '" + path + "'")
                                  .c_str()),
                  0)
            << subsound;
        EXPECT_TRUE(readFile(stream) == readFile(sample)) << subsound;
    }
}

TEST(ZsbTest, AdpcmKeptCompressedRendersTheSamplesDecodedOnesDo)
{
    const MixedBank mixed;
    const std::string path = temp("compressed.zsb");
    writeFile(path, mixed.oBank.bytes());
    // Stereo blocks stay compressed; mono and byte-interleaved samples are decoded either way.
    OpenCodec codec(zsb(), mixed.oBank.bytes(), ZVON_MODE_CREATE_COMPRESSED);
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec->m_oState.waveformat[6].format, ZVON_SOUND_FORMAT_IMAADPCM);
    EXPECT_EQ(codec->m_oState.waveformat[6].blockalign, 72u);
    EXPECT_EQ(codec->m_oState.waveformat[5].format, ZVON_SOUND_FORMAT_PCM16);
    EXPECT_EQ(codec->m_oState.waveformat[7].format, ZVON_SOUND_FORMAT_PCM16);
    ASSERT_EQ(codec->setPosition(6, 0, ZVON_TIMEUNIT_RAWBYTES), ZVON_OK);
    EXPECT_TRUE(codec.read(1 << 20) == mixed.oBank.aSamples[6].aData);
    for (const char* index : {"5", "6", "7"}) {
        SCOPED_TRACE(index);
        const std::string decoded = temp(std::string("decoded") + index + ".wav");
        const std::string kept = temp(std::string("kept") + index + ".wav");
        ASSERT_EQ(std::system(("'" + kRender + "' --subsound " + index + " -o '" + decoded + "' '" + path + "'").c_str()), 0);
        ASSERT_EQ(std::system(("'" + kRender + "' --compressed --subsound " + index + " -o '" + kept + "' '" + path + "'").c_str()), 0);
        const Bytes a = readFile(decoded);
        const Bytes b = readFile(kept);
        ASSERT_GT(a.size(), 44u + 64 * 4);
        EXPECT_TRUE(a == b);
    }
}

// A sample kept compressed whose bank claims far more frames than its blocks hold holds its
// blocks' frames, as the same sample decoded does: it renders as the honest bank's does, and
// zvon-info tells the honest length.
TEST(ZsbTest, AnAdpcmSampleKeptCompressedHoldsNoMoreThanItsBlocks)
{
    const MixedBank mixed;
    Bank claimed = mixed.oBank;
    claimed.aSamples[6].nLength = 100000000;
    const std::string honestPath = temp("blocks_honest.zsb");
    const std::string claimedPath = temp("blocks_claimed.zsb");
    writeFile(honestPath, mixed.oBank.bytes());
    writeFile(claimedPath, claimed.bytes());
    for (const std::string way : {"--compressed", "", "--stream"}) {
        SCOPED_TRACE(way);
        const std::string honest = temp("blocks_honest.wav");
        const std::string lying = temp("blocks_claimed.wav");
        ASSERT_EQ(std::system(("'" + kRender + "' " + way + " --subsound 6 -o '" + honest + "' '" + honestPath + "'").c_str()), 0);
        ASSERT_EQ(std::system(("'" + kRender + "' " + way + " --subsound 6 -o '" + lying + "' '" + claimedPath + "'").c_str()), 0);
        EXPECT_TRUE(readFile(lying) == readFile(honest)) << readFile(lying).size() << " bytes against " << readFile(honest).size();
    }
    const std::string told = capture("'" + kInfo + "' --subsounds '" + claimedPath + "' | grep 'subsound: 6'");
    EXPECT_NE(told.find("length_pcm=320 "), std::string::npos) << told;
}

// A PCM sample's length in samples against the 1,000 frames it stores: a length of none, of 1 or
// of 500 over frames of sound is no length of the sample, which plays what it stores, loaded and
// streamed (a length of none failed it, "engine error (38)" streamed, and 1 or 500 cut it there,
// up to a sector of frames being taken for padding). Padding is zero bytes after the frames the
// length counts, up to a sector: a length of 500 before 500 frames of zero bytes holds.
TEST(ZsbTest, ALengthShortOfTheStoredFramesPlaysThemUnlessWhatFollowsIsPadding)
{
    const std::vector<int16_t> sound = signal16(1000, 1, 3);
    std::vector<int16_t> padded = sound;
    std::fill(padded.begin() + 500, padded.end(), int16_t(0));
    const struct {
        uint32_t nLength;
        const std::vector<int16_t>* pStored;
        size_t nPlays;
    } cases[] = {{0, &sound, 1000}, {1, &sound, 1000}, {500, &sound, 1000}, {0, &padded, 1000},
                 {500, &padded, 500}, {1000, &sound, 1000}, {1500, &sound, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nLength) + (c.pStored == &padded ? " over padding" : " over sound"));
        Bank bank;
        Sample s = pcmSample("claimed", 1);
        s.nLength = c.nLength;
        s.aData = bytesOf16(*c.pStored);
        bank.aSamples.push_back(s);
        const std::string path = temp("stored_" + std::to_string(c.nLength) + ".zsb");
        writeFile(path, bank.bytes());
        const Bytes expected = bytesOf16(std::vector<int16_t>(c.pStored->begin(), c.pStored->begin() + long(c.nPlays)));
        for (const std::string way : {"", "--stream"}) {
            SCOPED_TRACE(way);
            const std::string wav = temp("stored.wav");
            ASSERT_EQ(std::system(("'" + kRender + "' " + way + " --subsound 0 -o '" + wav + "' '" + path + "'").c_str()), 0);
            EXPECT_TRUE(wavData(readFile(wav)) == expected) << wavData(readFile(wav)).size() << " bytes";
        }
        const std::string told = capture("'" + kInfo + "' --subsounds '" + path + "' | grep 'subsound: 0'");
        EXPECT_NE(told.find("length_pcm=" + std::to_string(c.nPlays) + " "), std::string::npos) << told;
    }
}

// A sample of more than two channels is several MPEG streams of one or two channels, their
// frames taken in turn for each stretch of time; opened as a stream it gives each stream's
// channels in their places, as each stream decodes alone, and seeks land on the same samples.
TEST(ZsbTest, MpegSamplesOfMoreThanTwoChannelsDecodeStreamByStream)
{
    if (!have("sox") || !have("lame")) {
        GTEST_SKIP() << "sox or lame is not installed";
    }
    const std::vector<std::vector<int>> layouts = {{2, 1}, {1, 2, 1}, {2, 2, 2}};
    for (const auto& layout : layouts) {
        int channels = 0;
        std::vector<Bytes> files;
        std::vector<std::vector<Bytes>> frames;  // per stream
        std::vector<Bytes> pcm;                  // per stream, as decoded alone
        for (size_t k = 0; k < layout.size(); ++k) {
            const int c = layout[k];
            const std::string name = "streams" + std::to_string(layout.size()) + "_" + std::to_string(k);
            const std::string wav = temp(name + ".wav");
            const std::string mp3 = temp(name + ".mp3");
            ASSERT_TRUE(run("sox -R -n -r 22050 -b 16 -c " + std::to_string(c) + " '" + wav + "' synth 0.6 sine " +
                            std::to_string(300 + 200 * int(k)) + "-2000 pinknoise gain -8"));
            ASSERT_TRUE(run("lame -S -t -b " + std::to_string(32 * c) + " '" + wav + "' '" + mp3 + "'"));
            files.push_back(readFile(mp3));
            OpenCodec alone(ZVON::CodecMPEG::getDescriptionEx(), files.back());
            ASSERT_EQ(alone.result(), ZVON_OK);
            pcm.push_back(alone.read());
            // The file cut into its frames.
            std::vector<Bytes> cut;
            const Bytes& file = files.back();
            mpegtest::forEachFrame(file, [&file, &cut](size_t at, const ZVON::MpegDecoder::Header& h) {
                const size_t end = std::min(file.size(), at + 4 + size_t(h.nFrameSize));
                cut.emplace_back(file.begin() + long(at), file.begin() + long(end));
            });
            frames.push_back(cut);
            channels += c;
        }
        SCOPED_TRACE(channels);
        for (const auto& f : frames) {
            ASSERT_EQ(f.size(), frames[0].size());
        }
        Bank bank;
        Sample s;
        s.sName = "surround";
        s.nChannels = channels;
        s.nMode = 0x200;
        for (size_t f = 0; f < frames[0].size(); ++f) {
            for (const auto& stream : frames) {
                s.aData.insert(s.aData.end(), stream[f].begin(), stream[f].end());
            }
        }
        const size_t length = pcm[0].size() / (2 * size_t(layout[0]));
        s.nLength = unsigned(length);
        bank.aSamples.push_back(s);
        // The streams' channels side by side.
        Bytes expected(length * size_t(channels) * 2);
        int first = 0;
        for (size_t k = 0; k < layout.size(); ++k) {
            for (size_t i = 0; i < length; ++i) {
                for (int c = 0; c < layout[k]; ++c) {
                    const size_t from = (i * size_t(layout[k]) + size_t(c)) * 2;
                    const size_t to = (i * size_t(channels) + size_t(first + c)) * 2;
                    expected[to] = pcm[k][from];
                    expected[to + 1] = pcm[k][from + 1];
                }
            }
            first += layout[k];
        }

        OpenCodec sample(zsb(), bank.bytes());
        EXPECT_EQ(sample.result(), ZVON_ERR_TOO_MANY_CHANNELS);  // only a stream takes them
        OpenCodec stream(zsb(), bank.bytes(), ZVON_MODE_CREATE_STREAM);
        ASSERT_EQ(stream.result(), ZVON_OK);
        EXPECT_EQ(stream->m_oState.waveformat[0].channels, channels);
        EXPECT_TRUE(stream.read() == expected);
        for (const unsigned int position : {0u, 1u, 576u * 3 + 100, 576u * 12, unsigned(length) - 10}) {
            SCOPED_TRACE(position);
            ASSERT_EQ(stream->setPosition(0, position, ZVON_TIMEUNIT_PCM), ZVON_OK);
            const Bytes got = stream.read(2000 * size_t(channels) * 2);
            const size_t from = size_t(position) * size_t(channels) * 2;
            const size_t n = std::min(got.size(), expected.size() - from);
            EXPECT_EQ(n, std::min<size_t>(2000 * size_t(channels) * 2, expected.size() - from));
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(n), expected.begin() + long(from)));
        }
        // Cut anywhere, the bank fails with a result or reads and seeks in what is left.
        const Bytes whole = bank.bytes();
        for (size_t cut = whole.size() - s.aData.size(); cut < whole.size(); cut += 97) {
            OpenCodec part(zsb(), Bytes(whole.begin(), whole.begin() + long(cut)), ZVON_MODE_CREATE_STREAM);
            if (part.result() == ZVON_OK) {
                EXPECT_LE(part.read().size(), expected.size());
                part->setPosition(0, 576 * 2, ZVON_TIMEUNIT_PCM);
                part.read();
            }
        }
    }
}

// MPEG samples of one or two channels that fill the bank's channel count stay frames for the
// mixer's decoding units: MPEG-1 and MPEG-2 (576 samples a frame) in stereo, a mono bank's mono
// sample, and samples that begin with an encoder's "Info" or "Xing" frame, which holds no audio
// (kept, it played as a frame of silence before the sound, which lost a frame at its end). A mono
// sample among stereo ones is spread, so it is decoded at load either way.
TEST(ZsbTest, MpegKeptCompressedRendersTheSamplesDecodedOnesDo)
{
    if (!have("sox") || !have("lame")) {
        GTEST_SKIP() << "sox or lame is not installed";
    }
    const struct {
        const char* sName;
        int nRate;
        int nChannels;
        const char* sLame;
    } kinds[] = {{"mpeg1_stereo", 44100, 2, "-t -b 64"},
                 {"mpeg2_stereo", 22050, 2, "-t -b 64"},
                 {"mono", 22050, 1, "-t -b 64"},
                 {"info_frame", 44100, 2, "-b 64"},
                 {"xing_frame", 44100, 2, "-V 4"}};
    Bank stereo;
    Bank mono;
    for (const auto& k : kinds) {
        const std::string wav = temp(std::string(k.sName) + ".wav");
        const std::string mp3 = temp(std::string(k.sName) + ".mp3");
        ASSERT_TRUE(run("sox -R -n -r " + std::to_string(k.nRate) + " -b 16 -c " + std::to_string(k.nChannels) + " '" +
                        wav + "' synth 0.4 sine 300-2000 pinknoise gain -8"));
        ASSERT_TRUE(run("lame -S " + std::string(k.sLame) + " '" + wav + "' '" + mp3 + "'"));
        const Bytes frames = readFile(mp3);
        OpenCodec file(ZVON::CodecMPEG::getDescriptionEx(), frames);
        ASSERT_EQ(file.result(), ZVON_OK);
        Sample s;
        s.sName = k.sName;
        s.nChannels = k.nChannels;
        s.nFrequency = k.nRate;
        s.nMode = 0x200;
        s.nLength = unsigned(file.read().size() / (2 * size_t(k.nChannels)));
        s.aData = frames;
        (k.nChannels == 2 ? stereo : mono).aSamples.push_back(s);
        if (k.nChannels == 1) {
            stereo.aSamples.push_back(s);  // spread in the stereo bank
        }
    }
    const struct {
        const char* sName;
        const Bank* pBank;
        int nSubsound;
        bool bKept;
    } cases[] = {{"mpeg1 stereo", &stereo, 0, true},
                 {"mpeg2 stereo", &stereo, 1, true},
                 {"mono among stereo", &stereo, 2, false},
                 {"mono bank", &mono, 0, true},
                 {"info frame", &stereo, 3, true},
                 {"xing frame", &stereo, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        OpenCodec codec(zsb(), c.pBank->bytes(), ZVON_MODE_CREATE_COMPRESSED);
        ASSERT_EQ(codec.result(), ZVON_OK);
        const ZVON_CODEC_WAVEFORMAT& wf = codec->m_oState.waveformat[c.nSubsound];
        EXPECT_EQ(wf.format, c.bKept ? ZVON_SOUND_FORMAT_MPEG : ZVON_SOUND_FORMAT_PCM16);
        EXPECT_EQ((wf.mode & ZVON_MODE_CREATE_COMPRESSED) != 0, c.bKept);
        if (c.bKept) {
            // Loaded as the stored frames, byte for byte.
            EXPECT_EQ(wf.blockalign, unsigned(wf.channels) * 2304);
            ASSERT_EQ(codec->setPosition(c.nSubsound, 0, ZVON_TIMEUNIT_RAWBYTES), ZVON_OK);
            EXPECT_TRUE(codec.read(1 << 20) == c.pBank->aSamples[size_t(c.nSubsound)].aData);
        }
        const std::string path = temp(std::string("kept_") + std::to_string(c.nSubsound) + ".zsb");
        writeFile(path, c.pBank->bytes());
        const std::string index = std::to_string(c.nSubsound);
        const std::string decoded = temp("mpeg_decoded.wav");
        const std::string kept = temp("mpeg_kept.wav");
        ASSERT_EQ(std::system(("'" + kRender + "' --subsound " + index + " -o '" + decoded + "' '" + path + "'").c_str()), 0);
        ASSERT_EQ(std::system(("'" + kRender + "' --compressed --subsound " + index + " -o '" + kept + "' '" + path + "'").c_str()), 0);
        const Bytes a = readFile(decoded);
        const Bytes b = readFile(kept);
        ASSERT_GT(a.size(), 44u + 4096);
        EXPECT_TRUE(a == b);
        // Not silence: the units decoded the frames.
        EXPECT_TRUE(std::any_of(b.begin() + 44, b.end(), [](uint8_t x) { return x != 0; }));
    }
}

// What a bank holds is counted under the codecs' category, once a pass: its header block (with
// its copy), the embedded MPEG codec with the frames it reads from, the frame tables of MPEG
// kept compressed.
TEST(ZsbTest, MemoryAccountingCountsWhatTheBankHolds)
{
    auto counted = [](ZVON::Codec* codec) {
        ZVON::MemoryTracker tracker;
        tracker.clear();
        codec->getMemoryUsed(nullptr);
        codec->getMemoryUsed(&tracker);
        codec->getMemoryUsed(&tracker);  // a second walk in the same pass adds nothing
        return tracker.get(ZVON::MemoryTracker::kCodecs);
    };
    // A header of 0x10000 bytes instead of 80: the block and its copy grow by that twice.
    const MixedBank mixed;
    Bank wide = mixed.oBank;
    wide.aSamples[0].bExtendedSize = true;
    OpenCodec small(zsb(), mixed.oBank.bytes());
    OpenCodec large(zsb(), wide.bytes());
    ASSERT_EQ(small.result(), ZVON_OK);
    ASSERT_EQ(large.result(), ZVON_OK);
    const unsigned int smallBytes = counted(small.get());
    EXPECT_EQ(counted(small.get()), smallBytes);  // the same again in the next pass
    EXPECT_GE(counted(large.get()), smallBytes + 2 * (0x10000 - 80));

    if (!have("sox") || !have("lame")) {
        GTEST_SKIP() << "sox or lame is not installed";
    }
    const std::string mp3 = sweptMp3("memory", 22050, 64, "");
    Bank bank;
    Sample s;
    s.sName = "mpeg";
    s.nChannels = 2;
    s.nMode = 0x200;
    s.nLength = 11025;
    s.aData = readFile(mp3);
    bank.aSamples.push_back(s);
    // Decoded: the embedded codec and the sample's frames count while they are held.
    OpenCodec decoded(zsb(), bank.bytes());
    ASSERT_EQ(decoded.result(), ZVON_OK);
    const unsigned int before = counted(decoded.get());
    ASSERT_GT(decoded.read(4608).size(), 0u);
    EXPECT_GE(counted(decoded.get()), before + s.aData.size() + sizeof(ZVON::MpegDecoder));
    // Kept compressed: a frame table (an entry per frame at least), no embedded codec.
    OpenCodec kept(zsb(), bank.bytes(), ZVON_MODE_CREATE_COMPRESSED);
    ASSERT_EQ(kept.result(), ZVON_OK);
    const size_t frames = s.aData.size() / 209;  // 64 kbit/s at 22.05 kHz: 208 or 209 bytes a frame
    EXPECT_GE(counted(kept.get()), before + frames * sizeof(uint32_t));
    EXPECT_LT(counted(kept.get()), before + s.aData.size());
}

} // namespace
