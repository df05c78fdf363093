// Tests of the WAV codec: files made by sox decode to exactly what sox itself decodes, seeks land
// where sox's trim lands, chunk and cue handling, and damaged or hostile files fail cleanly.
#include "Codec.h"
#include "CodecWav.h"
#include "ImaAdpcm.h"
#include "MemoryFile.h"
#include "MemPool.h"
#include "MemoryFileTestSupport.h"
#include "PlaybackTestSupport.h"
#include "SoundI.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace ZVON {
namespace {

using Bytes = std::vector<uint8_t>;

std::string wavTempPath(const std::string& name)
{
    return ::testing::TempDir() + "zvon_codec_wav_" + name;
}

// Runs the command through the shell with its error output dropped; a missing program or a failing
// one both give a non-zero status and so false.
bool succeeds(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// Little-endian builders for hand-made files.
void put16(Bytes& b, uint32_t v)
{
    // The cast keeps the low 8 bits, so anything above bit 15 of v is dropped.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The size field counts the body alone; the pad byte that keeps the next chunk on an even offset
// is written but not counted. A 13-byte body has 13 in its header and takes 14 bytes.
void putChunk(Bytes& b, const char* id, const Bytes& body, bool pad = true)
{
    b.insert(b.end(), id, id + 4);
    put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && (body.size() & 1)) {
        b.push_back(0);
    }
}

// Gives the 16 bytes common to all format chunks. Callers that need the extensible or ADPCM form
// append the extension size and its fields after them.
Bytes fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign)
{
    Bytes f;
    put16(f, tag);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * blockAlign);
    put16(f, blockAlign);
    put16(f, bits);
    return f;
}

// RIFF WAVE around the chunks (the size fixed up at the end).
Bytes riff(const Bytes& chunks)
{
    Bytes b = {'R', 'I', 'F', 'F'};
    // The size covers "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size field
    // itself.
    put32(b, uint32_t(chunks.size() + 4));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

// One WAV codec opened on bytes held in memory.
class WavCodec {
public:
    // The bytes are kept as a member so that they last at least as long as the codec that reads
    // them.
    explicit WavCodec(Bytes bytes) : m_aBytes(std::move(bytes)) {}
    // Close comes before release, because it works on the state inside the codec; it is skipped
    // when the codec's open was never reached.
    ~WavCodec()
    {
        if (m_pCodec) {
            if (m_bOpen) {
                m_pCodec->m_oDescription.close(&m_pCodec->m_oState);
            }
            m_pCodec->release();
        }
    }

    // Calls the WAV codec's own open and leaves out the probe, so a test sees exactly the result
    // this codec gives. Call it once per object, since m_pCodec is overwritten without releasing
    // an earlier codec.
    ZVON_RESULT open(ZVON_MODE mode = 0)
    {
        if (Codec::create(CodecWav::getDescriptionEx(), nullptr, &m_pCodec) != ZVON_OK) {
            return ZVON_ERR_MEMORY;
        }
        MemoryFile* file = nullptr;
        const ZVON_RESULT opened = zvontest::openMemoryFile(m_aBytes.data(), m_aBytes.size(), &file);
        if (opened != ZVON_OK) {
            // The destructor releases the codec made above but does not close it, since m_bOpen is
            // still false.
            return opened;
        }
        // From here on the codec has the file; this class keeps no pointer to it.
        m_pCodec->setFile(file);
        const ZVON_RESULT r = m_pCodec->m_oDescription.open(&m_pCodec->m_oState, mode, nullptr);
        // Set whatever open returned, so that the destructor closes after a refused open too and
        // frees what it had allocated by then.
        m_bOpen = true;
        return r;
    }

    // Valid only after open has succeeded: the pointer is followed without a check.
    const ZVON_CODEC_WAVEFORMAT& format() const { return *m_pCodec->m_oState.waveformat; }
    CodecWav::Fields& fields() { return *m_pCodec->extension<CodecWav::Fields>(); }
    Codec* codec() { return m_pCodec; }

    // Everything from the current position to the end; the last result in *last.
    Bytes readAll(unsigned int piece = 4096, ZVON_RESULT* last = nullptr)
    {
        Bytes out;
        std::vector<uint8_t> buffer(piece);
        ZVON_RESULT r = ZVON_OK;
        // Ends at the first result other than ZVON_OK or at an empty read; the guard stops a codec
        // that would go on forever.
        for (int guard = 0; guard < 1000000 && r == ZVON_OK; ++guard) {
            unsigned int got = 0;
            r = m_pCodec->read(buffer.data(), piece, &got);
            // Done before the result is looked at, because a read can deliver its last bytes
            // together with ZVON_ERR_FILE_END.
            out.insert(out.end(), buffer.begin(), buffer.begin() + got);
            if (got == 0 && r == ZVON_OK) {
                break;
            }
        }
        if (last) {
            *last = r;
        }
        return out;
    }

private:
    Bytes m_aBytes;
    Codec* m_pCodec = nullptr;
    bool m_bOpen = false;
};

// Files sox makes, with the arguments sox needs to write their samples as raw data in the
// codec's output format.
struct SoxWavCase {
    // Becomes part of the file name and the suffix of the test's name, where GoogleTest accepts
    // only letters, digits and underscores.
    const char* sName;
    const char* sEncoding;    // sox's arguments for the WAV file
    // Describes the decoded output, not the file: the unsigned 8-bit cases are compared as signed
    // bytes, and the ADPCM ones as 16-bit samples.
    const char* sRaw;         // sox's arguments for the raw comparison
    int nChannels;
    ZVON_SOUND_FORMAT eFormat;
    // Channels times the bytes of one decoded sample, for example 3 x 3 = 9 for s24_3ch.
    int nFrameBytes;          // of the decoded output
};

const SoxWavCase kSoxCases[] = {
    {"u8_mono", "-e unsigned-integer -b 8", "-e signed-integer -b 8", 1, ZVON_SOUND_FORMAT_PCM8, 1},
    {"u8_5ch", "-e unsigned-integer -b 8", "-e signed-integer -b 8", 5, ZVON_SOUND_FORMAT_PCM8, 5},
    {"s16_mono", "-e signed-integer -b 16", "-e signed-integer -b 16", 1, ZVON_SOUND_FORMAT_PCM16, 2},
    {"s16_stereo", "-e signed-integer -b 16", "-e signed-integer -b 16", 2, ZVON_SOUND_FORMAT_PCM16, 4},
    {"s24_stereo", "-e signed-integer -b 24", "-e signed-integer -b 24", 2, ZVON_SOUND_FORMAT_PCM24, 6},
    {"s24_3ch", "-e signed-integer -b 24", "-e signed-integer -b 24", 3, ZVON_SOUND_FORMAT_PCM24, 9},
    {"s32_6ch", "-e signed-integer -b 32", "-e signed-integer -b 32", 6, ZVON_SOUND_FORMAT_PCM32, 24},
    {"f32_mono", "-e floating-point -b 32", "-e floating-point -b 32", 1, ZVON_SOUND_FORMAT_PCMFLOAT, 4},
    {"f32_4ch", "-e floating-point -b 32", "-e floating-point -b 32", 4, ZVON_SOUND_FORMAT_PCMFLOAT, 16},
    {"ima_mono", "-e ima-adpcm", "-e signed-integer -b 16", 1, ZVON_SOUND_FORMAT_PCM16, 2},
    {"ima_stereo", "-e ima-adpcm", "-e signed-integer -b 16", 2, ZVON_SOUND_FORMAT_PCM16, 4},
    {"ima_6ch", "-e ima-adpcm", "-e signed-integer -b 16", 6, ZVON_SOUND_FORMAT_PCM16, 12},
};

class CodecWavSoxTest : public ::testing::TestWithParam<SoxWavCase> {
protected:
    void SetUp() override
    {
        if (!succeeds("command -v sox > /dev/null")) {
            GTEST_SKIP() << "sox is not installed";
        }
        const SoxWavCase& c = GetParam();
        m_sWav = zvontest::testFilePath("zvon_codec_wav_", std::string(c.sName) + ".wav");
        // An odd frame count, a different tone per channel and noise on the last one; sox's
        // own synthesis rate makes the length whatever it makes, which the codec must follow.
        std::string synth = " synth 0.023 ";
        // Stops one short of the channel count, as the last channel gets the noise. Three channels
        // give sines of 300 and 470 Hz and then noise; mono gets noise alone. Different content
        // per channel makes swapped channels show up.
        for (int ch = 0; ch + 1 < c.nChannels; ++ch) {
            synth += "sine " + std::to_string(300 + 170 * ch) + " ";
        }
        synth += "whitenoise";
        // The -R option makes sox's random numbers repeatable, so the noise is the same in each
        // run. At 22050 Hz, 0.023 seconds come to about 507 frames, enough to pass the block
        // boundary at frame 505 that the seek test uses.
        ASSERT_TRUE(succeeds("sox -R -n -r 22050 -c " + std::to_string(c.nChannels) + " " + c.sEncoding + " " + m_sWav +
                        synth + " vol 0.9"));
    }

    // sox's decoding of the file from frame `start` on.
    Bytes soxRaw(unsigned int start = 0)
    {
        const std::string raw = m_sWav + ".raw";
        std::string command = "sox " + m_sWav + " -t raw " + GetParam().sRaw + " " + raw;
        if (start) {
            // The suffix s makes sox count in samples per channel, that is frames, where a bare
            // number would mean seconds.
            command += " trim " + std::to_string(start) + "s";
        }
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(succeeds(command));
        return zvontest::readFile(raw);
    }

    std::string m_sWav;
};

TEST_P(CodecWavSoxTest, DecodesExactlyWhatSoxDecodes)
{
    const SoxWavCase& c = GetParam();
    WavCodec wav(zvontest::readFile(m_sWav));
    ASSERT_EQ(wav.open(), ZVON_OK);
    EXPECT_EQ(wav.format().format, c.eFormat);
    EXPECT_EQ(wav.format().channels, c.nChannels);
    EXPECT_EQ(wav.format().frequency, 22050);
    const Bytes expected = soxRaw();
    ASSERT_FALSE(expected.empty());
    // Widened to 64 bits before the multiplication so that the product cannot wrap.
    EXPECT_EQ(uint64_t(wav.format().lengthpcm) * c.nFrameBytes, expected.size());
    // An odd piece size makes reads end inside frames and inside ADPCM blocks.
    ZVON_RESULT last = ZVON_OK;
    const Bytes decoded = wav.readAll(999, &last);
    // Running out of data is reported as ZVON_ERR_FILE_END, not as an empty successful read.
    EXPECT_EQ(last, ZVON_ERR_FILE_END);
    ASSERT_EQ(decoded.size(), expected.size());
    EXPECT_TRUE(decoded == expected) << "decoded data differs from sox's";
}

TEST_P(CodecWavSoxTest, SeeksLandWhereSoxTrimStarts)
{
    const SoxWavCase& c = GetParam();
    WavCodec wav(zvontest::readFile(m_sWav));
    ASSERT_EQ(wav.open(), ZVON_OK);
    const unsigned int length = wav.format().lengthpcm;
    // Inside the first ADPCM block, at a block boundary, one past it, and near the end.
    for (unsigned int frame : {1u, 504u, 505u, 506u, length / 2 + 1, length - 3}) {
        SCOPED_TRACE(frame);
        // The same codec serves all the seeks, and each readAll leaves it at the end of the data,
        // so a seek has to restore the state after an end of file and work backwards too.
        ASSERT_EQ(wav.codec()->setPosition(0, frame, ZVON_TIMEUNIT_PCM), ZVON_OK);
        const Bytes expected = soxRaw(frame);
        const Bytes decoded = wav.readAll(4096);
        ASSERT_EQ(decoded.size(), expected.size());
        EXPECT_TRUE(decoded == expected);
        // Guards against both sides being short in the same way: the byte count must also agree
        // with the length the codec announced.
        EXPECT_EQ(decoded.size(), size_t(length - frame) * c.nFrameBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(SoxFiles, CodecWavSoxTest, ::testing::ValuesIn(kSoxCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.sName); });

// Hand-made files.

Bytes pcm16Data(int frames, int channels)
{
    Bytes d;
    for (int i = 0; i < frames * channels; ++i) {
        // Neighbouring samples differ by 37, starting at -1000, so data shifted by a sample or
        // with channels swapped does not compare equal. Longer runs wrap around within 16 bits.
        put16(d, uint32_t(int16_t(i * 37 - 1000)) & 0xFFFF);
    }
    return d;
}

TEST(CodecWavTest, OddListChunkBeforeDataIsSkippedWithItsPad)
{
    Bytes chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 1, 8000, 16, 2));
    // The body is 4 + 4 + 4 + 1 = 13 bytes, so a pad byte follows. A reader that skipped only 13
    // would look for the data chunk one byte too early and miss it.
    putChunk(chunks, "LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x'});
    const Bytes data = pcm16Data(10, 1);
    putChunk(chunks, "data", data);
    WavCodec wav(riff(chunks));
    ASSERT_EQ(wav.open(), ZVON_OK);
    EXPECT_EQ(wav.format().lengthpcm, 10u);
    EXPECT_EQ(wav.readAll(), data);
}

TEST(CodecWavTest, LengthsAndFormatsFollowTheFormatChunk)
{
    struct Case {
        uint16_t nTag;
        uint16_t nChannels;
        uint16_t nBits;
        // Size of the data chunk's body. The row with 7 bytes gets a pad byte as well, and its
        // expected length of 7 frames shows that the pad is not taken for a sample.
        uint32_t nDataBytes;
        ZVON_RESULT eResult;
        ZVON_SOUND_FORMAT eFormat;
        unsigned int nLength;
    };
    const Case cases[] = {
        {1, 2, 24, 600, ZVON_OK, ZVON_SOUND_FORMAT_PCM24, 100},       // data x 8 / 24 / channels
        {1, 1, 8, 7, ZVON_OK, ZVON_SOUND_FORMAT_PCM8, 7},
        {1, 3, 32, 120, ZVON_OK, ZVON_SOUND_FORMAT_PCM32, 10},
        {3, 2, 32, 80, ZVON_OK, ZVON_SOUND_FORMAT_PCMFLOAT, 10},
        {3, 1, 64, 80, ZVON_ERR_FORMAT, ZVON_SOUND_FORMAT_NONE, 0},  // double floats
        {1, 1, 12, 80, ZVON_ERR_FORMAT, ZVON_SOUND_FORMAT_NONE, 0},  // odd bit depth
        {1, 0, 16, 80, ZVON_ERR_FORMAT, ZVON_SOUND_FORMAT_NONE, 0},  // no channels
        {0x55, 2, 0, 80, ZVON_ERR_FORMAT, ZVON_SOUND_FORMAT_NONE, 0}, // MPEG: another codec's
        {0x50, 2, 0, 80, ZVON_ERR_FORMAT, ZVON_SOUND_FORMAT_NONE, 0},
        {2, 2, 4, 80, ZVON_ERR_FORMAT, ZVON_SOUND_FORMAT_NONE, 0},   // an ADPCM this codec lacks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nTag);
        SCOPED_TRACE(c.nBits);
        Bytes chunks;
        // The block size comes out as 0 in the rows with no channels or no bit depth, which open
        // must refuse without dividing by it.
        putChunk(chunks, "fmt ", fmtBody(c.nTag, c.nChannels, 44100, c.nBits, uint16_t(c.nChannels * c.nBits / 8)));
        putChunk(chunks, "data", Bytes(c.nDataBytes, 0));
        WavCodec wav(riff(chunks));
        ASSERT_EQ(wav.open(), c.eResult);
        if (c.eResult == ZVON_OK) {
            EXPECT_EQ(wav.format().format, c.eFormat);
            EXPECT_EQ(wav.format().lengthpcm, c.nLength);
        }
    }
}

TEST(CodecWavTest, ExtensibleFormatNeedsAStandardSubtype)
{
    // Follows the two-byte subtype to complete the 16-byte identifier.
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    struct Case {
        uint16_t nSubtype;
        uint8_t nTailByte;  // replaces the last byte of the identifier
        ZVON_RESULT eResult;
    };
    // The first two rows differ only in subtype, integer against float. The third spoils the
    // identifier's last byte, and the fourth has a good identifier but a subtype the codec does
    // not decode.
    const Case cases[] = {{1, 0x71, ZVON_OK}, {3, 0x71, ZVON_OK}, {1, 0x72, ZVON_ERR_FORMAT}, {2, 0x71, ZVON_ERR_FORMAT}};
    for (const Case& c : cases) {
        Bytes f = fmtBody(0xFFFE, 2, 48000, 32, 8);
        // The extension is 22 bytes: 2 for the valid bits, 4 for the channel mask and 16 for the
        // identifier.
        put16(f, 22);
        put16(f, 32);
        put32(f, 0x3);  // front left and right
        put16(f, c.nSubtype);
        f.insert(f.end(), tail, tail + 14);
        // The identifier is the last thing appended, so the last byte of f is its last byte; this
        // has to come before anything else is added.
        f.back() = c.nTailByte;
        Bytes chunks;
        putChunk(chunks, "fmt ", f);
        putChunk(chunks, "data", Bytes(64, 1));
        WavCodec wav(riff(chunks));
        ASSERT_EQ(wav.open(), c.eResult) << c.nSubtype;
        if (c.eResult == ZVON_OK) {
            EXPECT_EQ(wav.format().channelmask, 0x3u);
            EXPECT_EQ(wav.format().format, c.nSubtype == 3 ? ZVON_SOUND_FORMAT_PCMFLOAT : ZVON_SOUND_FORMAT_PCM32);
            // 64 bytes of data at 2 channels x 4 bytes make 8 frames.
            EXPECT_EQ(wav.format().lengthpcm, 8u);
        }
    }
}

Bytes smplBody(uint32_t loops, uint32_t start, uint32_t end)
{
    // Seven 32-bit fields stand before the loop count, and the codec has no loop information to
    // take from them here, so they are zero.
    Bytes s(28, 0);
    // The count is written as given, while one loop record follows in any case. With a count of 0
    // the record must be ignored although its bytes are there.
    put32(s, loops);
    put32(s, 0);
    put32(s, 0);       // cue point id
    put32(s, 0);       // loop type
    put32(s, start);
    put32(s, end);
    put32(s, 0);
    put32(s, 0);
    return s;
}

TEST(CodecWavTest, SamplerChunkLoopBecomesTheLoop)
{
    struct Case {
        uint32_t nLoops;
        uint32_t nStart;
        uint32_t nEnd;
        bool bLoops;
    };
    // A loop whose end equals its start is dropped like a missing one, leaving the mode at 0.
    const Case cases[] = {{1, 1000, 2000, true}, {1, 1000, 1000, false}, {0, 1000, 2000, false}};
    for (const Case& c : cases) {
        Bytes chunks;
        putChunk(chunks, "fmt ", fmtBody(1, 1, 8000, 16, 2));
        putChunk(chunks, "smpl", smplBody(c.nLoops, c.nStart, c.nEnd));
        putChunk(chunks, "data", pcm16Data(3000, 1));
        WavCodec wav(riff(chunks));
        ASSERT_EQ(wav.open(), ZVON_OK);
        EXPECT_EQ(wav.format().mode, c.bLoops ? ZVON_MODE(ZVON_MODE_LOOP_NORMAL) : ZVON_MODE(0));
        if (c.bLoops) {
            EXPECT_EQ(wav.format().loopstart, 1000u);
            EXPECT_EQ(wav.format().loopend, 2000u);
        }
    }
}

// Each point takes 24 bytes: id, position, the id of the chunk it refers to, two zero fields and
// the offset. The frame offset is written both as the position and in the last field.
Bytes cueChunk(const std::vector<std::pair<uint32_t, uint32_t>>& points)
{
    Bytes c;
    put32(c, uint32_t(points.size()));
    for (const auto& [id, offset] : points) {
        put32(c, id);
        put32(c, offset);
        c.insert(c.end(), {'d', 'a', 't', 'a'});
        put32(c, 0);
        put32(c, 0);
        put32(c, offset);
    }
    return c;
}

// Labels refer to cue points by id alone, so their order in the list is free. putChunk pads an odd
// label: for "middle" the body is 4 + 6 + 1 = 11 bytes and takes 12 in the list.
Bytes labelList(const std::vector<std::pair<uint32_t, std::string>>& labels)
{
    Bytes list = {'a', 'd', 't', 'l'};
    for (const auto& [id, text] : labels) {
        Bytes l;
        put32(l, id);
        l.insert(l.end(), text.begin(), text.end());
        // The terminator belongs to the label's text and is counted in its chunk size.
        l.push_back(0);
        putChunk(list, "labl", l);
    }
    return list;
}

TEST(CodecWavTest, LabelledCuePointsBecomeSyncPointsInOffsetOrder)
{
    Bytes chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 1, 8000, 16, 2));
    putChunk(chunks, "data", pcm16Data(5000, 1));
    // The cue and label chunks stand after the data here, so open has to go on reading chunks once
    // it has found the data.
    putChunk(chunks, "cue ", cueChunk({{7, 3000}, {8, 100}, {9, 2000}}));
    // Four labels for three points: id 42 matches no cue point and must not create a sync point.
    putChunk(chunks, "LIST", labelList({{9, "middle"}, {7, "last"}, {8, "first"}, {42, "nobody"}}));
    WavCodec wav(riff(chunks));
    ASSERT_EQ(wav.open(), ZVON_OK);
    ASSERT_EQ(wav.fields().nSync, 3);

    SoundI sound;
    ASSERT_EQ(wav.codec()->m_oDescription.soundcreate(&wav.codec()->m_oState, 0, &sound), ZVON_OK);
    // Creating the sound hands the points over, and the codec's own list is empty afterwards.
    EXPECT_EQ(wav.fields().nSync, 0);
    int count = 0;
    ASSERT_EQ(sound.getNumSyncPoints(&count), ZVON_OK);
    ASSERT_EQ(count, 3);
    const char* names[] = {"first", "middle", "last"};
    // The points were written as 3000, 100, 2000 and the labels in yet another order. Both names
    // and offsets must come out sorted by offset, so name and offset have to move together.
    const unsigned int offsets[] = {100, 2000, 3000};
    for (int i = 0; i < 3; ++i) {
        ZVON_SYNCPOINT* point = nullptr;
        ASSERT_EQ(sound.getSyncPoint(i, &point), ZVON_OK);
        char name[256] = {};
        unsigned int offset = 0;
        ASSERT_EQ(sound.getSyncPointInfo(point, name, sizeof(name), &offset, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(offset, offsets[i]);
        EXPECT_EQ(point->m_nIndex, i);
    }
    sound.release(false);
}

TEST(CodecWavTest, LongLabelsKeep255Bytes)
{
    Bytes chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 1, 8000, 16, 2));
    putChunk(chunks, "cue ", cueChunk({{1, 5}}));
    // A label longer than the name field is cut, not refused: of 400 characters 255 stay, and the
    // terminator takes the last place.
    putChunk(chunks, "LIST", labelList({{1, std::string(400, 'a')}}));
    putChunk(chunks, "data", pcm16Data(10, 1));
    WavCodec wav(riff(chunks));
    ASSERT_EQ(wav.open(), ZVON_OK);
    ASSERT_EQ(wav.fields().nSync, 1);
    EXPECT_EQ(std::strlen(wav.fields().pSync[0].sName), 255u);
}

TEST(CodecWavTest, CanPointOnlyAtWiderPcm)
{
    struct Case {
        uint16_t nTag;
        uint16_t nBits;
        ZVON_RESULT eResult;
    };
    // The 8-bit row fails because WAV stores those samples unsigned while the codec delivers
    // signed ones, so the file's bytes cannot be used where they lie.
    const Case cases[] = {{1, 16, ZVON_OK}, {1, 24, ZVON_OK}, {3, 32, ZVON_OK}, {1, 8, ZVON_ERR_MEMORY_CANNOT_POINT}};
    for (const Case& c : cases) {
        Bytes chunks;
        putChunk(chunks, "fmt ", fmtBody(c.nTag, 1, 8000, c.nBits, uint16_t(c.nBits / 8)));
        putChunk(chunks, "data", Bytes(48, 0));
        WavCodec wav(riff(chunks));
        ASSERT_EQ(wav.open(), ZVON_OK);
        EXPECT_EQ(wav.codec()->m_oDescription.canpoint(&wav.codec()->m_oState), c.eResult) << c.nBits;
    }
}

// A mono IMA ADPCM file of `blocks` blocks of 256 bytes (505 frames each).
Bytes adpcmFile(int blocks, uint8_t stepIndex, uint16_t samplesPerBlock = 505)
{
    // Of a block's 256 bytes, 4 are the header, which holds the first sample; the other 252 hold
    // two 4-bit codes each, so 252 x 2 + 1 = 505 frames.
    Bytes f = fmtBody(0x11, 1, 22050, 4, 256);
    // The extension is 2 bytes long and holds just the number of frames per block.
    put16(f, 2);
    put16(f, samplesPerBlock);
    Bytes data;
    for (int b = 0; b < blocks; ++b) {
        // The header starts with the block's first sample: 0 in block 0, 100 in block 1. The step
        // index and a zero byte complete its 4 bytes.
        put16(data, uint32_t(100 * b));
        data.push_back(stepIndex);
        data.push_back(0);
        for (int i = 4; i < 256; ++i) {
            // Depends on the block number, so a seek that lands in the wrong block gives different
            // samples.
            data.push_back(uint8_t(i * 7 + b));
        }
    }
    Bytes chunks;
    putChunk(chunks, "fmt ", f);
    putChunk(chunks, "data", data);
    return riff(chunks);
}

TEST(CodecWavTest, AdpcmBlocksDecodeWholeAndSeeksDiscardWithinTheBlock)
{
    WavCodec wav(adpcmFile(4, 10));
    ASSERT_EQ(wav.open(), ZVON_OK);
    EXPECT_EQ(wav.format().lengthpcm, 4u * 505u);
    EXPECT_EQ(wav.format().format, ZVON_SOUND_FORMAT_PCM16);
    // The codec's own read decodes exactly one block whatever is asked.
    std::vector<int16_t> block(505);
    unsigned int got = 0;
    // Asks for 4096 bytes although the vector holds only 1010; this works because the callback
    // writes one block, 505 samples x 2 bytes, and no more.
    ASSERT_EQ(wav.codec()->m_oDescription.read(&wav.codec()->m_oState, block.data(), 4096, &got), ZVON_OK);
    EXPECT_EQ(got, 1010u);
    // The first sample comes straight from the header of block 0, undecoded.
    EXPECT_EQ(block[0], 0);
    // Frame 1000 is frame 495 of block 1.
    ASSERT_EQ(wav.codec()->setPosition(0, 0, ZVON_TIMEUNIT_PCM), ZVON_OK);
    const Bytes all = wav.readAll();
    ASSERT_EQ(all.size(), 4u * 1010u);
    ASSERT_EQ(wav.codec()->setPosition(0, 1000, ZVON_TIMEUNIT_PCM), ZVON_OK);
    const Bytes tail = wav.readAll();
    // 1000 mono frames of 2 bytes are skipped, so 4040 - 2000 = 2040 bytes remain.
    ASSERT_EQ(tail.size(), all.size() - 2000);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + 2000));
}

TEST(CodecWavTest, AdpcmStepIndexBeyondTheTableFailsTheRead)
{
    // Step indexes run from 0 to 88, so 89 is the first bad one. It sits in the block's header,
    // which open does not decode, so opening succeeds and the read has to report it.
    WavCodec wav(adpcmFile(1, 89));
    ASSERT_EQ(wav.open(), ZVON_OK);
    std::vector<int16_t> block(505);
    unsigned int got = 0;
    EXPECT_EQ(wav.codec()->m_oDescription.read(&wav.codec()->m_oState, block.data(), 1010, &got), ZVON_ERR_FILE_BAD);
    EXPECT_EQ(got, 0u);
}

TEST(CodecWavTest, AdpcmBlockTooSmallForItsFramesIsRefused)
{
    // 256 bytes hold 505 mono frames at most.
    WavCodec wav(adpcmFile(2, 0, 506));
    // 506 frames need 505 codes after the header's sample, or 252.5 bytes, and only 252 are left
    // in the block.
    EXPECT_EQ(wav.open(), ZVON_ERR_FORMAT);
}

TEST(CodecWavTest, CompressedAdpcmStaysCompressedUpToTwoChannels)
{
    WavCodec mono(adpcmFile(3, 0));
    ASSERT_EQ(mono.open(ZVON_MODE_CREATE_COMPRESSED), ZVON_OK);
    EXPECT_EQ(mono.format().format, ZVON_SOUND_FORMAT_IMAADPCM);
    EXPECT_EQ(mono.format().blockalign, 256u);
    // The blocks pass through untouched, so the total is the file's own 3 x 256 bytes and not the
    // 3 x 1010 of decoded samples.
    EXPECT_EQ(mono.readAll().size(), 3u * 256u);

    // The block size grows with the channels, which keeps 505 frames per block correct, so the
    // channel count is the only reason left for refusing the file.
    Bytes f = fmtBody(0x11, 3, 22050, 4, 3 * 256);
    put16(f, 2);
    put16(f, 505);
    Bytes chunks;
    putChunk(chunks, "fmt ", f);
    putChunk(chunks, "data", Bytes(3 * 256, 0));
    WavCodec three(riff(chunks));
    EXPECT_EQ(three.open(ZVON_MODE_CREATE_COMPRESSED), ZVON_ERR_TOO_MANY_CHANNELS);
}

TEST(CodecWavTest, AdpcmFileEndingInsideABlockDecodesNothingOfIt)
{
    Bytes file = adpcmFile(2, 0);
    // The sizes in the headers still promise both blocks, but only 156 of the second one's 256
    // bytes are there.
    file.erase(file.end() - 100, file.end());  // the second block loses its last 100 bytes
    WavCodec wav(file);
    ASSERT_EQ(wav.open(), ZVON_OK);
    ZVON_RESULT last = ZVON_OK;
    // The first block gives its 1010 bytes; the broken one gives none, rather than some samples
    // made from half a block.
    EXPECT_EQ(wav.readAll(1010, &last).size(), 1010u);
    EXPECT_EQ(last, ZVON_ERR_FILE_END);
}

// Damaged and hostile files.

TEST(CodecWavTest, DataChunkClaimingMoreThanTheFileIsCutToWhatIsThere)
{
    Bytes chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 2, 8000, 16, 4));
    const Bytes data = pcm16Data(50, 2);
    // Written by hand because putChunk would store the true size.
    chunks.insert(chunks.end(), {'d', 'a', 't', 'a'});
    put32(chunks, 0x7FFFFFF0u);
    chunks.insert(chunks.end(), data.begin(), data.end());
    WavCodec wav(riff(chunks));
    ASSERT_EQ(wav.open(), ZVON_OK);
    // The 200 bytes actually present, at 4 bytes a frame, set the length, not the two billion the
    // header claims.
    EXPECT_EQ(wav.format().lengthpcm, 50u);
    EXPECT_EQ(wav.readAll(), data);
}

TEST(CodecWavTest, ChunksAfterTheDataAreNotPlayed)
{
    Bytes chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 1, 8000, 16, 2));
    const Bytes data = pcm16Data(9, 1);
    putChunk(chunks, "data", data);
    putChunk(chunks, "LIST", Bytes{'I', 'N', 'F', 'O', 'J', 'U', 'N', 'K', 4, 0, 0, 0, 1, 2, 3, 4});
    WavCodec wav(riff(chunks));
    ASSERT_EQ(wav.open(), ZVON_OK);
    // The data is 18 bytes, so reads of 7 leave 4 for the last one. That read asks for more than
    // remains and would run into the LIST chunk if the codec did not stop at the end of the data.
    EXPECT_EQ(wav.readAll(7), data);
}

TEST(CodecWavTest, HugeFormatAndCueCountsAreBoundedByTheChunk)
{
    Bytes chunks;
    Bytes fmt = fmtBody(1, 1, 8000, 16, 2);
    // Far more than any format chunk needs; the codec must take only the fields it knows and still
    // find the next chunk after all 4000 bytes.
    fmt.resize(4000, 0xEE);
    putChunk(chunks, "fmt ", fmt);
    Bytes cue;
    put32(cue, 0xFFFFFFFFu);  // promises four billion points, holds one
    const Bytes one = cueChunk({{1, 2}});
    // Skips the count that cueChunk wrote, leaving one 24-byte point behind the false count.
    cue.insert(cue.end(), one.begin() + 4, one.end());
    putChunk(chunks, "cue ", cue);
    putChunk(chunks, "data", pcm16Data(4, 1));
    WavCodec wav(riff(chunks));
    ASSERT_EQ(wav.open(), ZVON_OK);
    // The chunk's size decides: 28 bytes less 4 for the count leave room for one point of 24. It
    // is kept at this stage although no label names it.
    EXPECT_EQ(wav.fields().nSync, 1);
    EXPECT_EQ(wav.format().lengthpcm, 4u);
}

TEST(CodecWavTest, DeeplyNestedListsDoNotExhaustTheStack)
{
    // 100,000 LIST chunks, each holding the next, the data chunk innermost.
    constexpr uint32_t kDepth = 100000;
    Bytes data;
    putChunk(data, "data", pcm16Data(4, 1));
    Bytes chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 1, 8000, 16, 2));
    for (uint32_t level = 0; level < kDepth; ++level) {
        chunks.insert(chunks.end(), {'L', 'I', 'S', 'T'});
        // Each list adds 12 bytes: id, size and type. Its size covers all that is nested inside
        // less its own 8 bytes of id and size, so the innermost one has 12 - 8 = 4 for the type
        // plus the data chunk.
        put32(chunks, uint32_t((kDepth - level) * 12 - 8 + data.size()));
        chunks.insert(chunks.end(), {'a', 'd', 't', 'l'});
    }
    chunks.insert(chunks.end(), data.begin(), data.end());
    WavCodec wav(riff(chunks));
    EXPECT_EQ(wav.open(), ZVON_ERR_FORMAT);  // the data lies too deep to be found
}

TEST(CodecWavTest, EveryTruncationOfAValidFileFailsOrReadsOnlyWhatIsThere)
{
    Bytes chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 2, 8000, 16, 4));
    putChunk(chunks, "cue ", cueChunk({{1, 2}, {2, 3}}));
    const Bytes data = pcm16Data(40, 2);
    putChunk(chunks, "data", data);
    const Bytes whole = riff(chunks);
    // The data chunk comes last and its 160 bytes need no pad, so its first byte lies exactly that
    // far from the end.
    const size_t dataAt = whole.size() - data.size();
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        WavCodec wav(Bytes(whole.begin(), whole.begin() + long(n)));
        const ZVON_RESULT r = wav.open();
        // A cut before this point leaves no complete data header, so there is nothing to open. A
        // cut exactly at it leaves the header with no data, which opens with length 0.
        if (n < dataAt) {
            EXPECT_EQ(r, ZVON_ERR_FORMAT);
            continue;
        }
        ASSERT_EQ(r, ZVON_OK);
        // The headers still give the full sizes, so the length has to come from the bytes present:
        // 7 bytes of data make 7 / 4 = 1 frame.
        EXPECT_EQ(wav.format().lengthpcm, (n - dataAt) / 4);
        const Bytes got = wav.readAll(64);
        EXPECT_EQ(got.size(), (n - dataAt) / 4 * 4);  // whole frames only
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    }
}

TEST(CodecWavTest, GarbageIsRefused)
{
    // The fixed seed gives the same junk in each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int i = 0; i < 200; ++i) {
        // From 0 to 299 bytes, so files too short for a RIFF header are covered too.
        Bytes junk(random() % 300);
        for (uint8_t& b : junk) {
            b = uint8_t(random());
        }
        // Half of them look like a RIFF WAVE at first glance.
        if (i % 2 && junk.size() >= 12) {
            std::memcpy(junk.data(), "RIFF", 4);
            std::memcpy(junk.data() + 8, "WAVE", 4);
        }
        WavCodec wav(junk);
        const ZVON_RESULT r = wav.open();
        EXPECT_TRUE(r == ZVON_ERR_FORMAT || r == ZVON_OK) << r;
        if (r == ZVON_OK) {
            EXPECT_LE(wav.readAll(100).size(), junk.size());
        }
    }
}

// Through the public handles: a running system picks this codec for a WAV file by probing.
TEST(CodecWavSystemTest, CreateSoundLoadsTheFileAsSoxDecodesIt)
{
    if (!succeeds("command -v sox > /dev/null")) {
        GTEST_SKIP() << "sox is not installed";
    }
    const std::string wav = wavTempPath("system.wav");
    ASSERT_TRUE(succeeds("sox -R -n -r 11025 -c 2 -e signed-integer -b 16 " + wav + " synth 0.05 sine 440 sine 880"));
    ASSERT_TRUE(succeeds("sox " + wav + " -t raw " + wav + ".raw"));
    // The reference is what sox decodes from the very file the system is about to load.
    const Bytes expected = zvontest::readFile(wav + ".raw");

    System* system = nullptr;
    ASSERT_EQ(ZVON_System_Create(&system), ZVON_OK);
    ASSERT_EQ(system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
    ASSERT_EQ(system->init(8, 0, nullptr), ZVON_OK);
    Sound* sound = nullptr;
    // No type is suggested, so the probe has to settle on the WAV codec by itself, which getFormat
    // confirms below.
    ASSERT_EQ(system->createSound(wav.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
    ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
    ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_NONE;
    int channels = 0;
    int bits = 0;
    ASSERT_EQ(sound->getFormat(&type, &format, &channels, &bits), ZVON_OK);
    EXPECT_EQ(type, ZVON_SOUND_TYPE_WAV);
    EXPECT_EQ(format, ZVON_SOUND_FORMAT_PCM16);
    EXPECT_EQ(channels, 2);
    unsigned int frames = 0;
    ASSERT_EQ(sound->getLength(&frames, ZVON_TIMEUNIT_PCM), ZVON_OK);
    // Stereo 16-bit samples take 4 bytes a frame.
    ASSERT_EQ(size_t(frames) * 4, expected.size());
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    ASSERT_EQ(sound->lock(0, unsigned(expected.size()), &p1, &p2, &l1, &l2), ZVON_OK);
    // The whole sound must lie in the first part of the lock; only then is comparing p1 enough.
    ASSERT_EQ(l1, expected.size());
    EXPECT_EQ(std::memcmp(p1, expected.data(), l1), 0);
    EXPECT_EQ(sound->unlock(p1, p2, l1, l2), ZVON_OK);
    // The sound belongs to the system, so it goes first.
    EXPECT_EQ(sound->release(), ZVON_OK);
    EXPECT_EQ(system->release(), ZVON_OK);
}

TEST(ImaAdpcmTest, DecodeSampleFollowsTheStepTable)
{
    struct Case {
        int nPredictor;
        int nIndex;
        unsigned int nCode;
        int nSample;
        int nNextIndex;
    };
    // Each code adds the step's eighth plus its half, quarter or whole as bits 0 to 2 ask, and bit
    // 3 makes the change negative. In the last row the step is 50: code 4 adds 50 and 50 >> 3 = 6,
    // and the index moves up by 2.
    const Case cases[] = {
        {0, 0, 0, 0, 0},            // 7 >> 3 = 0, index stays clamped at 0
        {0, 0, 7, 11, 8},           // 0 + 7 + 3 + 1
        {0, 0, 15, -11, 8},
        {32760, 88, 7, 32767, 88},  // clamped high
        {-32760, 88, 15, -32768, 88},
        {100, 20, 4, 100 + 50 + 6, 22},
    };
    for (const Case& c : cases) {
        ImaAdpcmChannel ch{c.nPredictor, c.nIndex};
        // One call does two things: it returns the clamped sample and moves the step index in ch
        // for the next code.
        EXPECT_EQ(IMAAdpcm_DecodeSample(c.nCode, ch), c.nSample) << c.nCode;
        EXPECT_EQ(ch.nStepIndex, c.nNextIndex);
    }
}

TEST(ImaAdpcmTest, StereoDecoderEqualsTheGeneralOne)
{
    std::mt19937 random(99);
    std::vector<uint8_t> block(2 * 1024);
    for (uint8_t& b : block) {
        b = uint8_t(random());
    }
    // Each channel's 4-byte header has its step index in the third byte, offsets 2 and 6 for
    // stereo. Random values there could exceed 88 and make decoding fail, so both are set within
    // range.
    block[2] = 30;
    block[6] = 60;
    const unsigned int frames = IMAAdpcm_MaxSamplesPerBlock(1024, 2);
    // Two headers take 8 of the 1024 bytes; the other 1016 hold one code for each channel per
    // byte, and the header's sample adds one: 1017.
    ASSERT_EQ(frames, 1017u);
    std::vector<int16_t> a(frames * 2), b(frames * 2);
    ASSERT_EQ(IMAAdpcm_DecodeS16(block.data(), a.data(), 1, 1024, frames), ZVON_OK);
    ASSERT_EQ(IMAAdpcm_DecodeMulti(block.data(), b.data(), 1024, frames, 2), ZVON_OK);
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace ZVON
