// Result texts, sample-format sizes, byte/frame conversions, mode normalisation and the
// create-info check.
#include "SampleFormat.h"
#include "ZvonResult.h"
#include "ZvonTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace {

using ZVON::SampleFormat;

// Checks the small, stateless helpers that sound creation leans on, with no audio system running.
// Plain tests cover error texts, error numbers, refusals and channel counts; the two parameterised
// suites feed one table row at a time through a shared test body, so a new conversion or mode rule
// is covered by adding a row. Expected values are written out as literals instead of being
// computed, which makes the tables the reference for rounding, saturation and which mode bit wins.
// No test depends on another or on the order they run in.
TEST(ZvonResult, EveryCodeHasItsOwnText)
{
    // This list is kept by hand, so a new result code is checked only once it is added here.
    const ZVON_RESULT codes[] = {
        ZVON_OK, ZVON_ERR_UNSUPPORTED_FOR_OBJECT, ZVON_ERR_VOICE_POOL_INDEX, ZVON_ERR_FILE_BAD,
        ZVON_ERR_FILE_CANNOT_SEEK, ZVON_ERR_DEVICE_NOT_READY, ZVON_ERR_FILE_END, ZVON_ERR_FILE_NOT_FOUND,
        ZVON_ERR_FORMAT, ZVON_ERR_HTTP, ZVON_ERR_HTTP_ACCESS, ZVON_ERR_HTTP_PROXY_AUTH, ZVON_ERR_HTTP_SERVER,
        ZVON_ERR_HTTP_TIMEOUT, ZVON_ERR_ALREADY_INITIALISED, ZVON_ERR_INTERNAL, ZVON_ERR_INVALID_HANDLE,
        ZVON_ERR_INVALID_PARAM, ZVON_ERR_INVALID_POSITION, ZVON_ERR_SUBSOUND_OWNER, ZVON_ERR_MAX_AUDIBLE,
        ZVON_ERR_MEMORY, ZVON_ERR_MEMORY_CANNOT_POINT, ZVON_ERR_NO_EFFECT, ZVON_ERR_NEEDS_SOFTWARE,
        ZVON_ERR_NET_CONNECT, ZVON_ERR_NET_SOCKET, ZVON_ERR_NET_UNKNOWN_HOST, ZVON_ERR_NET_WOULD_BLOCK,
        ZVON_ERR_NET_TOO_MANY_LOOKUPS, ZVON_ERR_NOT_READY, ZVON_ERR_NO_OUTPUT, ZVON_ERR_PLUGIN_MISSING, ZVON_ERR_DLS_BANK,
        ZVON_ERR_REVERB_INSTANCE, ZVON_ERR_SUBSOUND_ALLOCATED, ZVON_ERR_SUBSOUND_CANNOT_MOVE,
        ZVON_ERR_SUBSOUND_MIXED_KINDS, ZVON_ERR_CANNOT_LOCK, ZVON_ERR_TAG_NOT_FOUND,
        ZVON_ERR_TOO_MANY_CHANNELS, ZVON_ERR_UNINITIALISED, ZVON_ERR_UNSUPPORTED, ZVON_ERR_VERSION,
    };
    std::set<std::string> texts;
    for (ZVON_RESULT code : codes) {
        // insert().second is false when the text is already in the set, so two codes sharing one
        // text fail at the later one. The comparison with the fallback text catches a listed code
        // that has no text of its own.
        std::string text = ZVON_ErrorString(code);
        EXPECT_NE(text, "unknown result") << code;
        EXPECT_TRUE(texts.insert(text).second) << "text shared by code " << code;
    }
    // A number outside the enumeration still yields a readable string, so callers can print
    // whatever result they hold.
    EXPECT_STREQ(ZVON_ErrorString(static_cast<ZVON_RESULT>(1234)), "unknown result");
}

// The numbers are spelled out so that inserting or reordering an enumerator, which would shift the
// ones after it, fails here.
TEST(ZvonResult, NumbersStayFixed)
{
    // Stored files and callers compare against the numbers themselves.
    EXPECT_EQ(ZVON_ERR_FILE_END, 22);
    EXPECT_EQ(ZVON_ERR_FORMAT, 25);
    EXPECT_EQ(ZVON_ERR_ALREADY_INITIALISED, 32);
    EXPECT_EQ(ZVON_ERR_INVALID_HANDLE, 36);
    EXPECT_EQ(ZVON_ERR_INVALID_PARAM, 37);
    EXPECT_EQ(ZVON_ERR_MEMORY, 44);
    EXPECT_EQ(ZVON_ERR_NET_CONNECT, 52);
    EXPECT_EQ(ZVON_ERR_PLUGIN_MISSING, 68);
    EXPECT_EQ(ZVON_ERR_UNINITIALISED, 79);
}

// One row holds two independent conversions, not a round trip: bytes gives frames, and framesIn
// gives bytesOut. In the first PCM24 row 12 bytes of stereo are 2 frames, while 3 frames need 18
// bytes.
struct FormatCase {
    ZVON_SOUND_FORMAT format;
    // Zero for formats whose samples have no fixed width, such as the block-compressed ones; the
    // call still succeeds for them.
    int bits;
    unsigned int bytes;       // in
    int channels;
    unsigned int frames;      // bytes -> frames
    unsigned int framesIn;    // in
    unsigned int bytesOut;    // framesIn -> bytes
};

class SampleFormatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(SampleFormatTable, ConvertsBothWays)
{
    const FormatCase& c = GetParam();
    // Starts at -1 so that a row expecting 0 passes only if the call really wrote the value.
    int bits = -1;
    ASSERT_EQ(SampleFormat::getBitsFromFormat(c.format, &bits), ZVON_OK);
    EXPECT_EQ(bits, c.bits);
    unsigned int frames = 0;
    ASSERT_EQ(SampleFormat::getSamplesFromBytes(c.bytes, &frames, c.channels, c.format), ZVON_OK);
    EXPECT_EQ(frames, c.frames);
    unsigned int bytes = 0;
    ASSERT_EQ(SampleFormat::getBytesFromSamples(c.framesIn, &bytes, c.channels, c.format), ZVON_OK);
    EXPECT_EQ(bytes, c.bytesOut);
}

// Bytes to frames rounds down, frames to bytes rounds up to whole blocks. IMAADPCM packs 64
// samples into 36 bytes per channel: 35 bytes give 35 * 64 / 36 = 62 frames, while 65 mono frames
// need two blocks, 72 bytes. BLOCK14 holds 28 samples in 16 bytes, shared among the channels, so
// stereo gets 14 frames from them. FRAMED and MPEG pass the count through unchanged, whatever the
// channels.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, SampleFormatTable,
    testing::Values(
        FormatCase{ZVON_SOUND_FORMAT_NONE, 0, 1000, 2, 0, 1000, 0},
        FormatCase{ZVON_SOUND_FORMAT_PCM8, 8, 1001, 1, 1001, 7, 7},
        FormatCase{ZVON_SOUND_FORMAT_PCM8, 8, 1001, 2, 500, 7, 14},
        FormatCase{ZVON_SOUND_FORMAT_PCM16, 16, 10, 2, 2, 2, 8},       // truncates
        FormatCase{ZVON_SOUND_FORMAT_PCM16, 16, 4096, 1, 2048, 2048, 4096},
        FormatCase{ZVON_SOUND_FORMAT_PCM24, 24, 12, 2, 2, 3, 18},
        FormatCase{ZVON_SOUND_FORMAT_PCM24, 24, 4000000000u, 1, 1333333333u, 1000, 3000},  // no 32-bit overflow
        FormatCase{ZVON_SOUND_FORMAT_PCM32, 32, 32, 2, 4, 5, 40},
        FormatCase{ZVON_SOUND_FORMAT_PCMFLOAT, 32, 4000000000u, 1, 1000000000u, 1000000000u, 4000000000u},
        FormatCase{ZVON_SOUND_FORMAT_PCMFLOAT, 32, 48, 6, 2, 2, 48},
        FormatCase{ZVON_SOUND_FORMAT_BLOCK14, 0, 16, 1, 28, 15, 16},
        FormatCase{ZVON_SOUND_FORMAT_BLOCK14, 0, 16, 2, 14, 14, 16},
        FormatCase{ZVON_SOUND_FORMAT_IMAADPCM, 0, 36, 1, 64, 65, 72},
        FormatCase{ZVON_SOUND_FORMAT_IMAADPCM, 0, 72, 2, 64, 64, 72},
        FormatCase{ZVON_SOUND_FORMAT_IMAADPCM, 0, 35, 1, 62, 1, 36},
        FormatCase{ZVON_SOUND_FORMAT_BLOCK28, 0, 32, 1, 56, 29, 32},
        FormatCase{ZVON_SOUND_FORMAT_FRAMED, 0, 777, 2, 777, 555, 555},
        FormatCase{ZVON_SOUND_FORMAT_MPEG, 0, 777, 1, 777, 555, 555}));

TEST(SampleFormat, RefusesUnknownFormatsAndNoChannels)
{
    int bits = 0;
    unsigned int n = 0;
    const auto unknown = static_cast<ZVON_SOUND_FORMAT>(11);
    EXPECT_EQ(SampleFormat::getBitsFromFormat(unknown, &bits), ZVON_ERR_FORMAT);
    // A negative value is tried too, since a check of the upper bound alone would let it through.
    EXPECT_EQ(SampleFormat::getBitsFromFormat(static_cast<ZVON_SOUND_FORMAT>(-1), &bits), ZVON_ERR_FORMAT);
    EXPECT_EQ(SampleFormat::getSamplesFromBytes(100, &n, 1, unknown), ZVON_ERR_FORMAT);
    EXPECT_EQ(SampleFormat::getBytesFromSamples(100, &n, 1, unknown), ZVON_ERR_FORMAT);
    // Frames are counted per channel, so zero channels has no answer; a linear and a block format
    // are both tried.
    EXPECT_EQ(SampleFormat::getSamplesFromBytes(100, &n, 0, ZVON_SOUND_FORMAT_PCM16), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(SampleFormat::getSamplesFromBytes(100, &n, 0, ZVON_SOUND_FORMAT_IMAADPCM), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(SampleFormat::getBitsFromFormat(ZVON_SOUND_FORMAT_PCM16, nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST(SampleFormat, HugeFrameCountsSaturateInsteadOfWrapping)
{
    unsigned int bytes = 0;
    // The true size is UINT_MAX * 8 channels * 4 bytes, 32 times what the result can hold. The
    // call still reports success, so a caller sees the limit only in the value.
    ASSERT_EQ(SampleFormat::getBytesFromSamples(UINT_MAX, &bytes, 8, ZVON_SOUND_FORMAT_PCM32), ZVON_OK);
    EXPECT_EQ(bytes, UINT_MAX);
}

struct ModeCase {
    ZVON_MODE in;
    ZVON_MODE out;
};

class ModeTable : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeTable, Normalises)
{
    EXPECT_EQ(ZVON::normaliseMode(GetParam().in), GetParam().out) << std::hex << GetParam().in;
}

// Each group of exclusive bits is reduced to one, and an empty loop or dimension group gets its
// default. For example 0x40000 alone gains 0x10 (3D) and 0x1 (loop off), whereas 0x8 | 0x40000
// stays 2D and loses the 3D-only bit. Bits outside these groups survive, as 0x20 does in 0x29.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTable,
    testing::Values(
        ModeCase{0, ZVON_MODE_LOOP_OFF | ZVON_MODE_2D},
        ModeCase{0x1 | 0x2, 0x2 | 0x8},
        ModeCase{0x1 | 0x2 | 0x4, 0x4 | 0x8},
        ModeCase{0x8 | 0x40000, 0x8 | 0x1},                          // 2D drops the 3D-only bit
        ModeCase{0x40000, 0x40000 | 0x10 | 0x1},                     // a 3D-only bit makes it 3D
        ModeCase{0x10 | 0x8, 0x8 | 0x1},                             // 2D wins
        ModeCase{0x40000 | 0x80000, 0x40000 | 0x10 | 0x1},           // relative pair: head wins
        ModeCase{0x100000 | 0x200000, 0x200000 | 0x10 | 0x1},        // linear over log
        ModeCase{0x200000 | 0x4000000, 0x4000000 | 0x10 | 0x1},      // custom over linear
        ModeCase{0x80 | 0x100 | 0x200, 0x80 | 0x8 | 0x1},            // a stream is neither sample kind
        ModeCase{0x100 | 0x200, 0x200 | 0x8 | 0x1},
        ModeCase{0x29, 0x29},                                        // the game's 2D one-shot
        ModeCase{0x2A, 0x2A},                                        // the game's 2D loop
        ModeCase{0x10, 0x11}));                                      // the game's 3D

TEST(CreateSoundExInfo, SizeMustMatchExactly)
{
    ZVON_CREATESOUNDEXINFO info{};
    const int size = static_cast<int>(sizeof info);
    // Zero is what a caller gets by forgetting to set the field, and the neighbours of the real
    // size rule out a "large enough" comparison.
    for (int wrong : {0, size - 1, size + 1, 108}) {
        info.cbsize = wrong;
        EXPECT_EQ(ZVON_CreateSoundExInfo_Validate(&info), ZVON_ERR_INVALID_PARAM) << wrong;
    }
    info.cbsize = size;
    EXPECT_EQ(ZVON_CreateSoundExInfo_Validate(&info), ZVON_OK);
    // The structure is optional, so a null pointer counts as valid.
    EXPECT_EQ(ZVON_CreateSoundExInfo_Validate(nullptr), ZVON_OK);
}

TEST(CreateSoundExInfo, RefusesBadFields)
{
    // One structure is reused, and each bad field is replaced before the next is broken, so that a
    // refusal points at the field under test.
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.initialseekpostype = 3;
    EXPECT_EQ(ZVON_CreateSoundExInfo_Validate(&info), ZVON_ERR_INVALID_PARAM);
    info.initialseekpostype = ZVON_TIMEUNIT_PCMBYTES;
    EXPECT_EQ(ZVON_CreateSoundExInfo_Validate(&info), ZVON_OK);
    info.speakermap = 4;
    EXPECT_EQ(ZVON_CreateSoundExInfo_Validate(&info), ZVON_ERR_INVALID_PARAM);
    info.speakermap = 3;
    // The zeroed structure leaves the list pointer null, so a count of 2 promises entries that do
    // not exist.
    info.inclusionlistnum = 2;  // with no list
    EXPECT_EQ(ZVON_CreateSoundExInfo_Validate(&info), ZVON_ERR_INVALID_PARAM);
}

TEST(SpeakerMode, ChannelCounts)
{
    // RAW gives 0 because it implies no channel count of its own. The point-one layouts count the
    // low-frequency channel, so 5POINT1 is 6 and 7POINT1 is 8.
    const std::pair<ZVON_SPEAKERMODE, int> table[] = {
        {ZVON_SPEAKERMODE_RAW, 0}, {ZVON_SPEAKERMODE_MONO, 1}, {ZVON_SPEAKERMODE_STEREO, 2},
        {ZVON_SPEAKERMODE_QUAD, 4}, {ZVON_SPEAKERMODE_SURROUND, 5}, {ZVON_SPEAKERMODE_5POINT1, 6},
        {ZVON_SPEAKERMODE_7POINT1, 8}, {ZVON_SPEAKERMODE_MATRIX, 2}, {ZVON_SPEAKERMODE_STEREO_LINEAR, 2},
    };
    for (auto [mode, channels] : table) {
        EXPECT_EQ(ZVON_SpeakerMode_GetChannels(mode), channels) << mode;
    }
}

} // namespace
