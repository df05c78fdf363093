// Tests of the codec base and tag lists: the probe's priority walk and its refusal results, tags
// handed to the winner, unit conversion of seeks, reads through the decode buffer.
#include "Codec.h"
#include "CodecProbe.h"
#include "CodecRaw.h"
#include "CodecUser.h"
#include "CodecWav.h"
#include "codecs/CodecAIFF.h"
#include "codecs/CodecFLAC.h"
#include "codecs/CodecMPEG.h"
#include "codecs/CodecOggVorbis.h"
#include "codecs/CodecPlaylist.h"
#include "codecs/CodecTag.h"
#include "codecs/CodecZSB.h"
#include "music/CodecDLS.h"
#include "music/CodecMIDI.h"
#include "MemoryFile.h"
#include "Metadata.h"
#include "PluginFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ZVON {
namespace {

// Tag lists.

TEST(MetadataTest, GetTagByIndexNameAndUpdatedMark)
{
    Metadata* list = Metadata::create();
    ASSERT_NE(list, nullptr);
    // The length passed is 4, without the terminator; a STRING tag is stored with one added, which
    // lets the checks below read name and data as C strings.
    ASSERT_EQ(list->addTag(ZVON_TAGTYPE_ID3V2, "TITLE", "Song", 4, ZVON_TAGDATATYPE_STRING, false), ZVON_OK);
    ASSERT_EQ(list->addTag(ZVON_TAGTYPE_ID3V2, "ARTIST", "Band", 4, ZVON_TAGDATATYPE_STRING, false), ZVON_OK);
    ZVON_TAG tag{};
    // With a null name the index runs over the whole list, so two tags give the valid indexes 0
    // and 1, and 2 is the first one refused.
    EXPECT_EQ(list->getTag(nullptr, 2, &tag), ZVON_ERR_TAG_NOT_FOUND);
    ASSERT_EQ(list->getTag(nullptr, 1, &tag), ZVON_OK);
    EXPECT_STREQ(tag.name, "ARTIST");
    // The first updated TITLE once, then none: reading clears the mark.
    ASSERT_EQ(list->getTag("TITLE", -1, &tag), ZVON_OK);
    EXPECT_STREQ(static_cast<const char*>(tag.data), "Song");
    // The copy handed out still shows the mark that this same read clears in the list, so a caller
    // can tell new data from old.
    EXPECT_TRUE(tag.updated);
    EXPECT_EQ(list->getTag("TITLE", -1, &tag), ZVON_ERR_TAG_NOT_FOUND);
    int all = 0;
    int updated = 0;
    list->getNumTags(&all, &updated);
    EXPECT_EQ(all, 2);
    EXPECT_EQ(updated, 0);  // ARTIST was read by index above
    list->release();
}

TEST(MetadataTest, TextTagsGainTerminatorsByDataType)
{
    struct Case {
        ZVON_TAGDATATYPE eType;
        // Expected datalen for the five bytes of "hello": 5 + 1 for STRING, 5 + 2 for the two
        // UTF-16 types, 5 for UTF-8 and binary, which are stored as given.
        unsigned int nLength;
    };
    const Case cases[] = {
        {ZVON_TAGDATATYPE_STRING, 6},
        {ZVON_TAGDATATYPE_STRING_UTF16, 7},
        {ZVON_TAGDATATYPE_STRING_UTF16BE, 7},
        {ZVON_TAGDATATYPE_STRING_UTF8, 5},
        {ZVON_TAGDATATYPE_BINARY, 5},
    };
    for (const Case& c : cases) {
        Metadata* list = Metadata::create();
        ASSERT_EQ(list->addTag(ZVON_TAGTYPE_ID3V2, "T", "hello", 5, c.eType, false), ZVON_OK);
        ZVON_TAG tag{};
        ASSERT_EQ(list->getTag("T", 0, &tag), ZVON_OK);
        EXPECT_EQ(tag.datalen, c.nLength) << c.eType;
        // Where nothing was added, index 5 would lie past datalen, so the terminator is looked at
        // only in the longer cases.
        if (c.nLength > 5) {
            EXPECT_EQ(static_cast<const char*>(tag.data)[5], '\0');
        }
        list->release();
    }
}

TEST(MetadataTest, UniqueTagsReplaceByNameAndTypeOnAddByNameOnMerge)
{
    Metadata* list = Metadata::create();
    // BINARY keeps datalen equal to the length passed in, with no terminator, so the tag counts
    // and the comparison at the end see the bytes alone.
    ASSERT_EQ(list->addTag(ZVON_TAGTYPE_ID3V1, "TITLE", "old", 3, ZVON_TAGDATATYPE_BINARY, false), ZVON_OK);
    // addTag in unique mode compares the type too: another type gives a second tag.
    ASSERT_EQ(list->addTag(ZVON_TAGTYPE_ID3V2, "TITLE", "new", 3, ZVON_TAGDATATYPE_BINARY, true), ZVON_OK);
    int all = 0;
    list->getNumTags(&all, nullptr);
    EXPECT_EQ(all, 2);
    // The same name and type in unique mode updates in place.
    ASSERT_EQ(list->addTag(ZVON_TAGTYPE_ID3V2, "TITLE", "newer", 5, ZVON_TAGDATATYPE_BINARY, true), ZVON_OK);
    list->getNumTags(&all, nullptr);
    EXPECT_EQ(all, 2);

    // Merging a unique tag replaces the first tag of that name, whatever its type.
    Metadata* other = Metadata::create();
    ASSERT_EQ(other->addTag(ZVON_TAGTYPE_VORBISCOMMENT, "TITLE", "merged", 6, ZVON_TAGDATATYPE_BINARY, true), ZVON_OK);
    ASSERT_EQ(other->addTag(ZVON_TAGTYPE_VORBISCOMMENT, "ALBUM", "A", 1, ZVON_TAGDATATYPE_BINARY, false), ZVON_OK);
    list->add(other);
    // The merge takes the tags out of the source list but leaves the list object itself to its
    // owner, hence the separate release below.
    EXPECT_TRUE(other->isEmpty());
    list->getNumTags(&all, nullptr);
    // Two TITLE tags stood in the list; the unique TITLE overwrites the first of them and ALBUM is
    // appended, so 2 + 1 = 3.
    EXPECT_EQ(all, 3);
    ZVON_TAG tag{};
    ASSERT_EQ(list->getTag("TITLE", 0, &tag), ZVON_OK);
    // Only the data is replaced: the tag keeps the type it was first added with, although the
    // merged one was a Vorbis comment.
    EXPECT_EQ(tag.type, ZVON_TAGTYPE_ID3V1);
    // Built with datalen because binary data carries no terminator to stop at.
    EXPECT_EQ(std::string(static_cast<const char*>(tag.data), tag.datalen), "merged");
    other->release();
    list->release();
}

// A scriptable codec for the probe and the base logic.
struct FakeCodecScript {
    // The default is a refusal, so a fake that a test leaves alone lets the walk pass on to the
    // next codec.
    ZVON_RESULT nOpenResult = ZVON_ERR_FORMAT;
    // Written to m_eRecordedType on each open, before the result is returned and whatever that
    // result is.
    ZVON_SOUND_TYPE eRecord = ZVON_SOUND_TYPE_UNKNOWN;
    const char* sTag = nullptr;          // a tag the codec adds during open
    // Tells which codecs the probe tried. It only grows, so a test that runs the probe several
    // times has to zero it in between.
    int nOpened = 0;
    // Taken from the state inside open, which shows that the probe fills in the file size before
    // it calls the codec.
    unsigned int nFileSizeSeen = 0;
};

// Global because a codec's open is a plain function pointer with no room for test data. The
// fixture's SetUp puts all entries back to their defaults; six of the eight belong to registered
// fakes.
FakeCodecScript gScripts[8];

// Each N makes a separate function with its own address, which is how a bare callback finds its
// own script in gScripts.
template <int N>
ZVON_RESULT fakeOpen(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO*)
{
    FakeCodecScript& s = gScripts[N];
    Codec::fromState(state)->m_eRecordedType = s.eRecord;
    ++s.nOpened;
    s.nFileSizeSeen = state->filesize;
    if (s.sTag) {
        // Goes through the state's metadata callback, the way a codec adds tags while opening, so
        // it works before the result of open is known.
        state->metadata(state, ZVON_TAGTYPE_ID3V2, s.sTag, "x", 1, ZVON_TAGDATATYPE_BINARY, 0);
    }
    return s.nOpenResult;
}

template <int N>
ZVON_CODEC_DESCRIPTION_EX fakeDescription(ZVON_SOUND_TYPE type)
{
    ZVON_CODEC_DESCRIPTION_EX d{};
    d.name = "fake";
    d.version = 0x10100;
    d.timeunits = ZVON_TIMEUNIT_PCM;
    d.open = &fakeOpen<N>;
    d.type = type;
    return d;
}

// Six fakes registered with a fresh factory for each test. Their template index follows the
// priority order (0 is 100, 1 is 600, up to 5 at 2600), so a lower index in gScripts means an
// earlier place in the walk.
class CodecProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripts outlive the fixture object, so counts and results from the test before would
        // leak into this one without the reset.
        for (auto& s : gScripts) {
            s = FakeCodecScript();
        }
        ASSERT_EQ(PluginFactory::create(nullptr, &m_pFactory), ZVON_OK);
        // Registered out of order: the walk follows priorities.
        add(fakeDescription<2>(ZVON_SOUND_TYPE_OGGVORBIS), 800);
        add(fakeDescription<0>(ZVON_SOUND_TYPE_TAG), 100);
        add(fakeDescription<1>(ZVON_SOUND_TYPE_WAV), 600);
        add(fakeDescription<3>(ZVON_SOUND_TYPE_MPEG), 2400);
        add(fakeDescription<4>(ZVON_SOUND_TYPE_RAW), 2500);
        add(fakeDescription<5>(ZVON_SOUND_TYPE_USER), 2600);
        // Fake 0 stands in for the tag reader: it adds a tag and then refuses with the default
        // ZVON_ERR_FORMAT, so its tag has to outlive its own failed open.
        gScripts[0].eRecord = ZVON_SOUND_TYPE_TAG;
        gScripts[0].sTag = "TITLE";
    }
    void TearDown() override { m_pFactory->release(); }

    // Takes the description by value because registerCodec wants an address and the callers pass
    // temporaries.
    void add(ZVON_CODEC_DESCRIPTION_EX d, unsigned int priority)
    {
        ASSERT_EQ(m_pFactory->registerCodec(&d, nullptr, priority), ZVON_OK);
    }

    // Gives a new file for each probe run. The tests pass it straight to CodecProbe::run and do
    // not release it themselves, whether the run succeeds or fails.
    MemoryFile* openFile()
    {
        MemoryFile* file = ZVON_Object_Alloc(MemoryFile);
        EXPECT_EQ(file->open(m_acData, sizeof(m_acData), false, nullptr), ZVON_OK);
        return file;
    }

    PluginFactory* m_pFactory = nullptr;
    // The fakes never read the file, so the contents do not matter; the size of 64 does, as it
    // comes back as nFileSizeSeen.
    unsigned char m_acData[64] = {};
};

TEST_F(CodecProbeTest, RefusalsMoveOnAndTheWinnerGetsTheTagReadersTags)
{
    gScripts[1].nOpenResult = ZVON_ERR_FILE_END;  // runs out of data while looking: a refusal
    gScripts[2].nOpenResult = ZVON_OK;
    Codec* codec = nullptr;
    ASSERT_EQ(CodecProbe::run(m_pFactory, nullptr, openFile(), ZVON_MODE_SOFTWARE, 0, nullptr, &codec), ZVON_OK);
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->m_oDescription.type, ZVON_SOUND_TYPE_OGGVORBIS);
    EXPECT_EQ(gScripts[0].nOpened, 1);
    EXPECT_EQ(gScripts[1].nOpened, 1);
    EXPECT_EQ(gScripts[3].nOpened, 0);  // after the winner
    EXPECT_EQ(gScripts[2].nFileSizeSeen, 64u);
    ASSERT_NE(codec->getMetadata(), nullptr);
    ZVON_TAG tag{};
    // The winner, fake 2, adds no tag itself. Finding TITLE here means the probe carried over what
    // fake 0 collected before it refused.
    EXPECT_EQ(codec->getMetadata()->getTag("TITLE", 0, &tag), ZVON_OK);
    EXPECT_NE(codec->getFile(), nullptr);
    EXPECT_TRUE(codec->m_nFlags & Codec::kFlagLengthKnown);
    codec->release();
}

TEST_F(CodecProbeTest, AnyOtherResultEndsTheProbe)
{
    // In contrast to ZVON_ERR_FORMAT and ZVON_ERR_FILE_END, which the test above shows to be
    // refusals, each of these must come back from the probe unchanged.
    const ZVON_RESULT stoppers[] = {ZVON_ERR_FILE_BAD, ZVON_ERR_MEMORY, ZVON_ERR_TOO_MANY_CHANNELS, ZVON_ERR_INVALID_PARAM};
    for (ZVON_RESULT stop : stoppers) {
        for (auto& s : gScripts) {
            s.nOpened = 0;
        }
        gScripts[1].nOpenResult = stop;
        gScripts[2].nOpenResult = ZVON_OK;
        // A non-null start value proves that run clears the output on failure; the pointer is only
        // compared, never followed.
        Codec* codec = reinterpret_cast<Codec*>(1);
        EXPECT_EQ(CodecProbe::run(m_pFactory, nullptr, openFile(), 0, 0, nullptr, &codec), stop);
        EXPECT_EQ(codec, nullptr);
        // Fake 2 would accept the file, so a count of zero shows that the walk really ended at
        // fake 1.
        EXPECT_EQ(gScripts[2].nOpened, 0) << stop;
    }
}

TEST_F(CodecProbeTest, WhichCodecsAreTriedDependsOnModeAndSuggestion)
{
    struct Case {
        ZVON_MODE nMode;
        ZVON_SOUND_TYPE eSuggested;
        int anTried[6];  // opens per fake codec: tag, wav, ogg, mpeg, raw, user
    };
    const Case cases[] = {
        {0, ZVON_SOUND_TYPE_UNKNOWN, {1, 1, 1, 1, 0, 0}},
        {ZVON_MODE_OPEN_RAW, ZVON_SOUND_TYPE_UNKNOWN, {0, 0, 0, 0, 1, 0}},
        {ZVON_MODE_OPEN_USER, ZVON_SOUND_TYPE_WAV, {0, 0, 0, 0, 0, 1}},  // no suggestion for user data
        {0, ZVON_SOUND_TYPE_WAV, {0, 1, 0, 0, 0, 0}},
        {0, ZVON_SOUND_TYPE_MPEG, {1, 0, 0, 1, 0, 0}},  // MPEG admits the tag reader
    };
    for (const Case& c : cases) {
        for (auto& s : gScripts) {
            s.nOpened = 0;
            // With all fakes refusing, the walk reaches each codec it is willing to try, and the
            // open counts give the full selection for that mode and suggestion.
            s.nOpenResult = ZVON_ERR_FORMAT;
        }
        ZVON_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.suggestedsoundtype = c.eSuggested;
        Codec* codec = nullptr;
        // When no candidate takes the file the result is ZVON_ERR_FORMAT, the same for one
        // candidate as for four.
        EXPECT_EQ(CodecProbe::run(m_pFactory, nullptr, openFile(), c.nMode, c.nMode, &info, &codec), ZVON_ERR_FORMAT);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(gScripts[i].nOpened, c.anTried[i]) << "mode " << c.nMode << " codec " << i;
        }
    }
}

// The base's position and read logic over a codec of known behaviour.
struct PositionLog {
    // Stays at 0 when the base turns a request down before it reaches the codec.
    int nCalls = 0;
    unsigned int nPosition = 0;
    ZVON_TIMEUNIT nUnit = 0;
    // Runs on across calls and is cut to a byte when stored, so a byte lost or repeated by the
    // base shifts all that follows.
    unsigned int nCounter = 0;  // next byte value the reads produce
};
PositionLog gLog;

ZVON_RESULT logSetPosition(ZVON_CODEC_STATE*, int, unsigned int position, ZVON_TIMEUNIT unit)
{
    ++gLog.nCalls;
    gLog.nPosition = position;
    gLog.nUnit = unit;
    return ZVON_ERR_FILE_END;  // counts as reaching the position
}

// Produces a counting byte pattern in blocks of at most 100 bytes.
ZVON_RESULT countingRead(ZVON_CODEC_STATE*, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    // Giving back less than was asked makes the base call again to fill a large request.
    unsigned int n = bytes < 100 ? bytes : 100;
    for (unsigned int i = 0; i < n; ++i) {
        static_cast<unsigned char*>(buffer)[i] = static_cast<unsigned char>(gLog.nCounter++);
    }
    *bytesRead = n;
    return ZVON_OK;
}

// A codec made straight from a description, without open: the test sets the wave format by hand,
// so only the base's own arithmetic and buffering are exercised.
class CodecBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog = PositionLog();
        ZVON_CODEC_DESCRIPTION_EX d{};
        d.name = "base";
        d.timeunits = ZVON_TIMEUNIT_PCM;
        d.setposition = &logSetPosition;
        d.read = &countingRead;
        d.size = 0;
        ASSERT_EQ(Codec::create(&d, nullptr, &m_pCodec), ZVON_OK);
        m_oFormat = ZVON_CODEC_WAVEFORMAT{};
        m_oFormat.format = ZVON_SOUND_FORMAT_PCM16;
        m_oFormat.channels = 2;
        m_oFormat.frequency = 44100;
        // Ten seconds at 44100 Hz, so the frame positions in the seek table lie inside the sound.
        m_oFormat.lengthpcm = 441000;
        // The state points at the fixture's member instead of owning a format; TearDown releases
        // the codec while that member still exists.
        m_pCodec->m_oState.waveformat = &m_oFormat;
    }
    void TearDown() override { m_pCodec->release(); }

    Codec* m_pCodec = nullptr;
    ZVON_CODEC_WAVEFORMAT m_oFormat{};
};

TEST_F(CodecBaseTest, SetPositionConvertsIntoTheCodecsUnit)
{
    struct Case {
        unsigned int nPosition;
        ZVON_TIMEUNIT nUnit;
        unsigned int nFrames;
    };
    // The expected frames are rounded down: 1 ms is 44.1 frames and gives 44, and 7 bytes are one
    // whole stereo frame of 4 and a part, giving 1.
    const Case cases[] = {
        {1000, ZVON_TIMEUNIT_MS, 44100},       // single precision, truncated
        {1, ZVON_TIMEUNIT_MS, 44},
        {250, ZVON_TIMEUNIT_MS, 11025},
        {400, ZVON_TIMEUNIT_PCMBYTES, 100},    // stereo PCM16: 4 bytes a frame
        {7, ZVON_TIMEUNIT_PCMBYTES, 1},
        {12345, ZVON_TIMEUNIT_PCM, 12345},
    };
    for (const Case& c : cases) {
        // The callback returns ZVON_ERR_FILE_END, yet the base reports ZVON_OK, because running
        // into the end still counts as arriving.
        ASSERT_EQ(m_pCodec->setPosition(0, c.nPosition, c.nUnit), ZVON_OK);
        EXPECT_EQ(gLog.nUnit, ZVON_TIMEUNIT_PCM);
        EXPECT_EQ(gLog.nPosition, c.nFrames) << c.nPosition << " in unit " << c.nUnit;
    }
    // Raw bytes cannot be converted to frames.
    EXPECT_EQ(m_pCodec->setPosition(0, 10, ZVON_TIMEUNIT_RAWBYTES), ZVON_ERR_FORMAT);
}

TEST_F(CodecBaseTest, SubsoundIndexOutOfRangeNeverReachesTheCodec)
{
    m_pCodec->m_oState.numsubsounds = 3;
    // With subsounds, waveformat is an array with one entry for each of them, so it needs as many
    // entries as numsubsounds.
    ZVON_CODEC_WAVEFORMAT formats[3] = {m_oFormat, m_oFormat, m_oFormat};
    m_pCodec->m_oState.waveformat = formats;
    // Valid indexes are 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(m_pCodec->setPosition(3, 0, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_POSITION);
    EXPECT_EQ(gLog.nCalls, 0);
    ASSERT_EQ(m_pCodec->setPosition(2, 5, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(m_pCodec->m_nCurrentSubsound, 2);
    ZVON_CODEC_WAVEFORMAT out{};
    EXPECT_EQ(m_pCodec->getWaveFormat(-1, &out), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_pCodec->getWaveFormat(3, &out), ZVON_ERR_INVALID_PARAM);
    // An index in range but no format to read gives an internal error, not a bad parameter.
    // Clearing the pointer also keeps the state from referring to the local array after the test.
    m_pCodec->m_oState.waveformat = nullptr;
    EXPECT_EQ(m_pCodec->getWaveFormat(0, &out), ZVON_ERR_INTERNAL);
}

TEST_F(CodecBaseTest, ReadsThroughTheDecodeBufferInAnySize)
{
    ASSERT_EQ(m_pCodec->allocDecodeBuffer(100), ZVON_OK);
    std::vector<unsigned char> all;
    // The sizes add up to 990 bytes: 1 and 37 leave part of the 100-byte buffer for the next read,
    // 100 then straddles a refill, and 250 and 500 need several.
    const unsigned int sizes[] = {1, 37, 100, 250, 3, 99, 500};
    for (unsigned int size : sizes) {
        std::vector<unsigned char> chunk(size);
        unsigned int n = 0;
        ASSERT_EQ(m_pCodec->read(chunk.data(), size, &n), ZVON_OK);
        ASSERT_EQ(n, size);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    for (size_t i = 0; i < all.size(); ++i) {
        // The pattern starts at 0 and wraps at 256, so byte i of the joined chunks must equal i
        // modulo 256.
        ASSERT_EQ(all[i], static_cast<unsigned char>(i)) << i;
    }
    // Without the callback: unsupported.
    m_pCodec->m_oDescription.getlength = nullptr;
    // Starts at 9 to show that a failing getLength still writes 0.
    unsigned int length = 9;
    EXPECT_EQ(m_pCodec->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_ERR_UNSUPPORTED);
    EXPECT_EQ(length, 0u);
}

// Each built-in codec's description carries exactly the optional callbacks its kind declares: one
// left out would change how its sounds are created, reset, played in place or measured.
TEST(CodecDescriptionTest, BuiltInKindsCarryTheOptionalCallbacksTheyDeclare)
{
    struct Case {
        const char* sName;
        ZVON_CODEC_DESCRIPTION_EX* (*pDescribe)();
        // bMusicChannels stands for three callbacks that come together: the channel count and the
        // setting and getting of a channel's volume.
        bool bGetPosition, bSoundCreate, bReset, bCanPoint, bMemoryUsed, bMusicChannels;
    };
    const Case cases[] = {
        {"raw", &CodecRaw::getDescriptionEx, false, false, false, true, false, false},
        {"user", &CodecUser::getDescriptionEx, false, false, false, false, false, false},
        {"wav", &CodecWav::getDescriptionEx, false, true, false, true, false, false},
        {"aiff", &CodecAIFF::getDescriptionEx, false, false, false, false, false, false},
        {"flac", &CodecFLAC::getDescriptionEx, false, false, false, false, false, false},
        {"mpeg", &CodecMPEG::getDescriptionEx, false, true, true, false, true, false},
        {"ogg", &CodecOggVorbis::getDescriptionEx, false, true, false, false, false, false},
        {"playlist", &CodecPlaylist::getDescriptionEx, false, false, false, false, false, false},
        {"tag", &CodecTag::getDescriptionEx, false, false, false, false, false, false},
        {"zsb", &CodecZSB::getDescriptionEx, true, true, true, true, true, false},
        {"dls", &CodecDLS::getDescriptionEx, false, false, false, false, false, false},
        {"midi", &CodecMIDI::getDescriptionEx, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        const ZVON_CODEC_DESCRIPTION_EX& d = *c.pDescribe();
        // These four are required of each kind, so they have no column in the table.
        EXPECT_TRUE(d.open && d.close && d.read && d.setposition);
        EXPECT_EQ(d.getposition != nullptr, c.bGetPosition);
        EXPECT_EQ(d.soundcreate != nullptr, c.bSoundCreate);
        EXPECT_EQ(d.reset != nullptr, c.bReset);
        EXPECT_EQ(d.canpoint != nullptr, c.bCanPoint);
        EXPECT_EQ(d.getmemoryused != nullptr, c.bMemoryUsed);
        EXPECT_EQ(d.getmusicnumchannels != nullptr, c.bMusicChannels);
        EXPECT_EQ(d.setmusicchannelvolume != nullptr, c.bMusicChannels);
        EXPECT_EQ(d.getmusicchannelvolume != nullptr, c.bMusicChannels);
        // None of the kinds listed supplies its own length callback.
        EXPECT_EQ(d.getlength, nullptr);
    }
}

} // namespace
} // namespace ZVON
