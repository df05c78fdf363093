// Tests of the ID3 tag reader: tags written by the id3v2 tool and by lame, and by hand where no
// tool writes the case (footers, encodings, odd frame sizes); where the audio then starts; and
// the zvon-info and zvon-render tools on tagged MPEG files.
#include "MpegTestSupport.h"

#include "File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include <sys/wait.h>

namespace {

using namespace mpegtest;
using filetest::createSilentSystem;
using filetest::kInfo;
using filetest::kRender;
using filetest::status;

// A copy of one tag with its own name and bytes, so that it can be used after the codec that gave
// it is gone.
struct Tag {
    int nType;
    int nDataType;
    std::string sName;
    Bytes aData;
};

// The tags the tag reader collects from `bytes`, in list order, and the start offset it leaves.
std::vector<Tag> readTags(const Bytes& bytes, ZVON_MODE mode = 0, unsigned int* start = nullptr)
{
    MpegCodec codec(ZVON::CodecTag::getDescriptionEx(), bytes, mode);
    // Being refused is the normal outcome here, and the tags are collected from the refused codec.
    // The check does not stop the function, so the tags are still returned if it fails.
    EXPECT_EQ(codec.result(), ZVON_ERR_FORMAT);  // the tag reader never takes a file
    std::vector<Tag> tags;
    // The offset is optional. It is set to 0 first, so a codec without a file reports 0 rather
    // than the caller's old value.
    if (start) {
        *start = 0;
        if (codec->getFile()) {
            codec->getFile()->getStartOffset(start);
        }
    }
    ZVON::Metadata* list = codec->getMetadata();
    if (!list) {
        return tags;
    }
    // With a null name the index runs over all tags, and the first failing call marks the end of
    // the list.
    for (int i = 0;; ++i) {
        ZVON::ZVON_TAG tag;
        if (list->getTag(nullptr, i, &tag) != ZVON_OK) {
            break;
        }
        const uint8_t* p = static_cast<const uint8_t*>(tag.data);
        // Exactly datalen bytes are taken, with any terminator that is counted in them, so tests
        // can compare the stored form and not just the text.
        tags.push_back({int(tag.type), int(tag.datatype), tag.name, Bytes(p, p + tag.datalen)});
    }
    return tags;
}

// Reads up to the first zero byte, so the data must contain one. That holds for the 8-bit text
// tags, but not for binary data such as "APIC", and UTF-16 text would stop at the first zero half
// of a character.
std::string text(const Tag& tag)
{
    return std::string(reinterpret_cast<const char*>(tag.aData.data()));
}

// Gives the first tag with this name and type, or null. The type is needed because one file can
// hold both kinds of ID3 tag. The pointer refers into the vector, so the vector must outlive it
// and stay unchanged.
const Tag* find(const std::vector<Tag>& tags, const std::string& name, int type)
{
    for (const Tag& t : tags) {
        if (t.sName == name && t.nType == type) {
            return &t;
        }
    }
    return nullptr;
}

// ID3v2 stores the tag size as four bytes of 7 bits each, highest first, with the top bit clear.
// For example 4096 is 32 * 128 and gives 00 00 20 00. Bits above the 28th are lost.
Bytes synchsafe(uint32_t v)
{
    return {uint8_t((v >> 21) & 0x7F), uint8_t((v >> 14) & 0x7F), uint8_t((v >> 7) & 0x7F), uint8_t(v & 0x7F)};
}

// Builds a frame with the ten-byte header of versions 3 and 4; the id must have four characters.
// The size is plain big-endian. Version 4 wants the 7-bit form, but below 128 both forms are the
// same bytes, so version 4 bodies made here have to stay that short. Another size can be declared
// than the body has; 0xFFFFFFFF means the body's own.
Bytes frame(const char* id, const Bytes& body, uint32_t declared = 0xFFFFFFFF)
{
    const uint32_t size = declared == 0xFFFFFFFF ? uint32_t(body.size()) : declared;
    Bytes f(id, id + 4);
    f.push_back(uint8_t(size >> 24));
    f.push_back(uint8_t(size >> 16));
    f.push_back(uint8_t(size >> 8));
    f.push_back(uint8_t(size));
    // The two flag bytes, with no flag set.
    f.push_back(0);
    f.push_back(0);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// A text frame's body starts with a byte that names the encoding; the characters follow as given,
// without a terminator.
Bytes textBody(uint8_t encoding, const Bytes& text)
{
    Bytes b = {encoding};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

Bytes ascii(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

// An ID3v2 tag of `major` version: the frames, zero padding up to `size` bytes of tag body, and a
// footer when asked.
Bytes id3v2(int major, const std::vector<Bytes>& frames, uint32_t size = 0, bool footer = false)
{
    Bytes body;
    for (const Bytes& f : frames) {
        body.insert(body.end(), f.begin(), f.end());
    }
    // Padding only ever extends the body; a size smaller than the frames has no effect.
    if (body.size() < size) {
        body.resize(size, 0);
    }
    Bytes tag = {'I', 'D', '3', uint8_t(major), 0, uint8_t(footer ? 0x10 : 0)};
    // The size covers the frames and padding but neither the ten-byte header nor the footer, so a
    // tag with a 4096-byte body takes 4106 bytes.
    const Bytes s = synchsafe(uint32_t(body.size()));
    tag.insert(tag.end(), s.begin(), s.end());
    tag.insert(tag.end(), body.begin(), body.end());
    if (footer) {
        // The footer repeats the header with its letters reversed, so that a reader coming from
        // the end of the file can find the tag and learn how far back it starts.
        Bytes f = {'3', 'D', 'I', uint8_t(major), 0, 0x10};
        f.insert(f.end(), s.begin(), s.end());
        tag.insert(tag.end(), f.begin(), f.end());
    }
    return tag;
}

// An ID3v1 block; track 0 writes a plain v1 comment.
Bytes id3v1(const char* title, const char* artist, int track, uint8_t genre)
{
    // Starting from zeros leaves the album field at offset 63 empty, which a test below relies on.
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAG", 3);
    // A field is 30 bytes wide and is filled to the end by a title that long, with no room for a
    // terminator.
    std::memcpy(b.data() + 3, title, std::min<size_t>(30, std::strlen(title)));
    std::memcpy(b.data() + 33, artist, std::min<size_t>(30, std::strlen(artist)));
    std::memcpy(b.data() + 93, "2009", 4);
    std::memcpy(b.data() + 97, "comment text goes on and on!", 28);
    // Version 1.1 is told from version 1 by the comment's last two bytes: a zero followed by a
    // nonzero byte is a track number. The letters "x" and "y" make both bytes part of the comment
    // instead.
    if (track) {
        b[97 + 28] = 0;
        b[97 + 29] = uint8_t(track);
    } else {
        b[97 + 28] = 'x';
        b[97 + 29] = 'y';
    }
    b[127] = genre;
    return b;
}

// For tests that need real MPEG audio or the command line tools. The readers' tests above use
// handmade bytes alone and need no fixture.
class TagTest : public filetest::ToolTest<> {
protected:
    TagTest() : ToolTest({"sox", "lame", "ffmpeg", "ffprobe"}) {}

    // A short tagless MPEG file.
    Bytes audio(const std::string& name = "audio")
    {
        // Both files are named after the argument, so calls with the same name overwrite each
        // other's files; the bytes are returned and stay valid.
        const std::string wav = mpegTemp(name + ".wav");
        const std::string mp3 = mpegTemp(name + ".mp3");
        run("sox -R -n -r 44100 -c 2 '" + wav + "' synth 1 sine 500 sine 700 gain -8");
        // The -t option keeps lame from writing its info frame, so the file holds nothing but
        // audio frames.
        run("lame -S -t -b 128 '" + wav + "' '" + mp3 + "'");
        return readFile(mp3);
    }
};

TEST(TagReaderTest, TextEncodingsGiveTheirDataTypesAndKeepEveryCharacter)
{
    // The first two bytes are the byte order mark, which stays in the stored data. The big-endian
    // text below has none.
    const Bytes utf16le = {0xFF, 0xFE, 'A', 0, 'b', 0};
    const Bytes utf16be = {0, 'C', 0, 'd'};
    const Bytes tag = id3v2(4, {frame("TIT2", textBody(0, ascii("Title"))), frame("TPE1", textBody(1, utf16le)),
                                frame("TALB", textBody(2, utf16be)), frame("TCON", textBody(3, ascii("Jazz"))),
                                frame("TYER", textBody(0, {})), frame("TXXX", textBody(7, ascii("odd"))),
                                frame("APIC", ascii("picture"))});
    const std::vector<Tag> tags = readTags(tag);
    ASSERT_EQ(tags.size(), 7u);
    // The encoding byte is removed and picks the data type: 0, 1, 2 and 3 give 3, 4, 5 and 6. Text
    // gains one zero byte, or two for the 16-bit encodings, so an empty text is stored as a single
    // zero. Encoding 7 is unknown, so its frame loses the first byte but is kept as type 0 without
    // a terminator. "APIC" is not a text frame and keeps its whole body.
    const struct {
        const char* sName;
        int nDataType;
        Bytes aData;  // the stored bytes, terminator included
    } expected[] = {
        {"TIT2", 3, {'T', 'i', 't', 'l', 'e', 0}},
        {"TPE1", 4, {0xFF, 0xFE, 'A', 0, 'b', 0, 0, 0}},
        {"TALB", 5, {0, 'C', 0, 'd', 0, 0}},
        {"TCON", 6, {'J', 'a', 'z', 'z', 0}},
        {"TYER", 3, {0}},
        {"TXXX", 0, {'o', 'd', 'd'}},
        {"APIC", 0, {'p', 'i', 'c', 't', 'u', 'r', 'e'}},
    };
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(expected[i].sName);
        EXPECT_EQ(tags[i].sName, expected[i].sName);
        EXPECT_EQ(tags[i].nType, 2);
        EXPECT_EQ(tags[i].nDataType, expected[i].nDataType);
        EXPECT_EQ(tags[i].aData, expected[i].aData);
    }
}

TEST(TagReaderTest, FramesOfSizeZeroOrAMegabyteAndMoreAreSkipped)
{
    // Exactly 0x100000 bytes, the smallest size that is skipped.
    Bytes big(0x100000, 'x');
    // Frames to keep stand after each skipped one: the reader has to step over the unwanted body,
    // not stop there. Version 3 is used because its frame sizes are plain big-endian, as the
    // helper writes them.
    const Bytes tag = id3v2(3, {frame("TIT1", {}, 0), frame("TIT2", textBody(0, ascii("kept"))),
                                frame("TIT3", big), frame("TPE1", textBody(0, ascii("after")))});
    const std::vector<Tag> tags = readTags(tag);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].sName, "TIT2");
    EXPECT_EQ(tags[1].sName, "TPE1");
    EXPECT_EQ(text(tags[1]), "after");
}

TEST(TagReaderTest, VersionTwoFramesHaveThreeCharacterNames)
{
    // Version 2 frames have a six-byte header, three for the name and three for the size, so the
    // frame helper cannot build them. The size 6 is the encoding byte and the five characters of
    // "Song!".
    Bytes body = {'T', 'T', '2', 0, 0, 6, 0, 'S', 'o', 'n', 'g', '!'};
    Bytes tag = {'I', 'D', '3', 2, 0, 0};
    const Bytes s = synchsafe(uint32_t(body.size()));
    tag.insert(tag.end(), s.begin(), s.end());
    tag.insert(tag.end(), body.begin(), body.end());
    const std::vector<Tag> tags = readTags(tag);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].sName, "TT2");
    EXPECT_EQ(text(tags[0]), "Song!");
}

TEST(TagReaderTest, OnlyAnId3v1BlockGivesItsTagsTwiceAndLeavesTheStart)
{
    unsigned int start = 99;
    // The block is the entire file, so its first 128 bytes are also its last 128. Unlike a leading
    // ID3v2 tag, it does not move the start of the audio.
    const std::vector<Tag> tags = readTags(id3v1("Alone", "Nobody", 7, 12), 0, &start);
    EXPECT_EQ(start, 0u);
    int titles = 0;
    for (const Tag& t : tags) {
        // Only titles with the right value are counted, so a second, damaged copy would fail the
        // test.
        titles += t.sName == "TITLE" && text(t) == "Alone";
    }
    EXPECT_EQ(titles, 2);
}

TEST(TagReaderTest, IgnoreTagsModeYieldsNone)
{
    Bytes file = id3v2(3, {frame("TIT2", textBody(0, ascii("x")))});
    const Bytes v1 = id3v1("t", "a", 1, 1);
    file.insert(file.end(), v1.begin(), v1.end());
    unsigned int start = 99;
    // The file has a tag at each end, so neither may be looked at in this mode. The start stays 0
    // as well, which means the leading tag is not skipped either.
    EXPECT_TRUE(readTags(file, ZVON_MODE_IGNORE_TAGS, &start).empty());
    EXPECT_EQ(start, 0u);
}

TEST_F(TagTest, Id3v1AndV11ByTheirCommentBytes)
{
    // Track 0 selects the plain version 1 comment, and 255 is the largest number that fits in the
    // byte.
    const struct {
        int nTrack;
        bool bHasTrack;
    } cases[] = {{0, false}, {7, true}, {255, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nTrack);
        Bytes file = audio();
        const Bytes v1 = id3v1("A Title", "An Artist  ", c.nTrack, 17);
        file.insert(file.end(), v1.begin(), v1.end());
        const std::vector<Tag> tags = readTags(file);
        ASSERT_NE(find(tags, "TITLE", 1), nullptr);
        EXPECT_EQ(text(*find(tags, "TITLE", 1)), "A Title");
        // Seven characters and the terminator.
        EXPECT_EQ(find(tags, "TITLE", 1)->aData.size(), 8u);
        EXPECT_EQ(text(*find(tags, "ARTIST", 1)), "An Artist  ");  // trailing spaces kept
        EXPECT_EQ(text(*find(tags, "YEAR", 1)), "2009");
        // The genre is given as its number in decimal text, not as a name.
        EXPECT_EQ(text(*find(tags, "GENRE", 1)), "17");
        EXPECT_EQ(find(tags, "ALBUM", 1), nullptr);  // empty fields give no tag
        const Tag* track = find(tags, "TRACK", 1);
        EXPECT_EQ(track != nullptr, c.bHasTrack);
        if (track) {
            EXPECT_EQ(text(*track), std::to_string(c.nTrack));
        }
    }
}

TEST_F(TagTest, FooterTagAndId3v1AtTheEndAreBothRead)
{
    Bytes file = audio();
    // This tag stands between the audio and the ID3v1 block. Its footer is therefore not at the
    // very end of the file but 128 bytes before it, and the reader has to look there.
    const Bytes tail = id3v2(4, {frame("TIT2", textBody(3, ascii("Footer title")))}, 0, true);
    file.insert(file.end(), tail.begin(), tail.end());
    const Bytes v1 = id3v1("V1 title", "V1 artist", 3, 2);
    file.insert(file.end(), v1.begin(), v1.end());
    unsigned int start = 99;
    const std::vector<Tag> tags = readTags(file, 0, &start);
    // Tags at the end leave the audio where it was, at the start of the file.
    EXPECT_EQ(start, 0u);
    ASSERT_NE(find(tags, "TIT2", 2), nullptr);
    EXPECT_EQ(text(*find(tags, "TIT2", 2)), "Footer title");
    ASSERT_NE(find(tags, "TITLE", 1), nullptr);
    EXPECT_EQ(text(*find(tags, "TITLE", 1)), "V1 title");
}

TEST_F(TagTest, ALargeLeadingTagMovesTheStartAndTheAudioStillDecodes)
{
    const std::string plain = mpegTemp("plain.mp3");
    writeFile(plain, audio());
    // Decoded before the tag is added, so the reference cannot be influenced by it.
    const Pcm reference = ffmpegDecode(plain);
    // The frame is far shorter than 4096 bytes, so the rest is zero padding, which must be skipped
    // with the tag. With the ten-byte header that makes 4106 bytes.
    Bytes file = id3v2(3, {frame("TIT2", textBody(0, ascii("Padded")))}, 4096);
    ASSERT_EQ(file.size(), 4106u);
    const Bytes mp3 = readFile(plain);
    file.insert(file.end(), mp3.begin(), mp3.end());
    unsigned int start = 0;
    const std::vector<Tag> tags = readTags(file, 0, &start);
    EXPECT_EQ(start, 4106u);
    ASSERT_NE(find(tags, "TIT2", 2), nullptr);

    // Through the engine: the tag reader first, then the MPEG codec from offset 0.
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    const std::string tagged = mpegTemp("tagged.mp3");
    writeFile(tagged, file);
    ZVON::Sound* sound = nullptr;
    // Accurate time is asked for because the length is compared with the reference frame by frame,
    // and without it the length is only an estimate.
    ASSERT_EQ(system->createSound(tagged.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_ACCURATE_TIME, nullptr, &sound),
              ZVON_OK);
    unsigned int length = 0;
    const std::vector<int16_t> data = soundSamples(sound, &length);
    EXPECT_EQ(length, reference.frames());
    // Stops here on empty data, so that the comparison below has samples to work on.
    ASSERT_FALSE(data.empty());
    const Difference d = compare(data, reference.aSamples);
    EXPECT_LE(d.nMax, kMaxLsb);
    EXPECT_LE(d.fRms, kMaxRmsLsb);
    int count = 0;
    EXPECT_EQ(sound->getNumTags(&count, nullptr), ZVON_OK);
    // One title frame must give one tag, although more than one codec has looked at the file by
    // then. The second lookup below confirms that there is no duplicate.
    EXPECT_EQ(count, 1);
    ZVON::ZVON_TAG tag;
    EXPECT_EQ(sound->getTag("TIT2", 0, &tag), ZVON_OK);
    EXPECT_EQ(sound->getTag("TIT2", 1, &tag), ZVON_ERR_TAG_NOT_FOUND);
    sound->release();
    system->release();
}

TEST_F(TagTest, ASoundNamedByItsTitleKeepsTheTitleAsRead)
{
    // The title names the sound and is marked updated again; its bytes stay those the reader
    // gave, rather than gaining a terminator at every open.
    Bytes file = audio();
    const Bytes v1 = id3v1("Hello", "Art", 1, 0);
    file.insert(file.end(), v1.begin(), v1.end());
    const std::vector<Tag> read = readTags(file);
    const Tag* title = find(read, "TITLE", 1);
    ASSERT_NE(title, nullptr);
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    const std::string path = mpegTemp("titled.mp3");
    writeFile(path, file);
    // Both ways of opening are tried, as a sample and as a stream. The casts give the list a
    // single element type.
    for (ZVON_MODE mode : {ZVON_MODE(ZVON_MODE_SOFTWARE), ZVON_MODE(ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM)}) {
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(path.c_str(), mode, nullptr, &sound), ZVON_OK);
        char name[64] = {};
        ASSERT_EQ(sound->getName(name, sizeof name), ZVON_OK);
        EXPECT_STREQ(name, "Hello");
        ZVON::ZVON_TAG tag;
        ASSERT_EQ(sound->getTag("TITLE", 0, &tag), ZVON_OK);
        // "Hello" with its terminator is 6 bytes. The size is compared with what the reader alone
        // gave, so a byte added by the naming would show.
        EXPECT_EQ(tag.datalen, title->aData.size());
        EXPECT_TRUE(tag.updated);
        sound->release();
    }
    system->release();
}

TEST_F(TagTest, TagsWrittenByTheId3v2ToolAreRead)
{
    // This tool is not among those the fixture names, so the test checks for it and skips itself.
    if (!run("command -v id3v2")) {
        GTEST_SKIP() << "id3v2 is not installed";
    }
    const std::string path = mpegTemp("id3v2.mp3");
    writeFile(path, audio());
    ASSERT_TRUE(run("id3v2 -t 'Tool Title' -a 'Tool Artist' -A 'Tool Album' -T 5 '" + path + "'"));
    const std::vector<Tag> tags = readTags(readFile(path));
    ASSERT_NE(find(tags, "TIT2", 2), nullptr);
    EXPECT_EQ(text(*find(tags, "TIT2", 2)), "Tool Title");
    EXPECT_EQ(text(*find(tags, "TPE1", 2)), "Tool Artist");
    EXPECT_EQ(text(*find(tags, "TALB", 2)), "Tool Album");
    // The tool writes an ID3v1 block next to the ID3v2 tag, so the same title has to turn up under
    // both types.
    ASSERT_NE(find(tags, "TITLE", 1), nullptr);
    EXPECT_EQ(text(*find(tags, "TITLE", 1)), "Tool Title");
    ASSERT_NE(find(tags, "TRACK", 1), nullptr);
    EXPECT_EQ(text(*find(tags, "TRACK", 1)), "5");
}

TEST_F(TagTest, EveryTruncationOfATaggedFileFailsOrReadsCleanly)
{
    Bytes file = id3v2(3, {frame("TIT2", textBody(0, ascii("Cut"))), frame("TPE1", textBody(1, {0xFF, 0xFE, 'x', 0}))});
    const Bytes mp3 = audio();
    // Every length is opened in turn, so the audio is kept short. A second at 128 kbit/s is about
    // 16000 bytes, so 1200 are always there.
    file.insert(file.end(), mp3.begin(), mp3.begin() + 1200);
    const Bytes v1 = id3v1("Cut", "Here", 1, 1);
    file.insert(file.end(), v1.begin(), v1.end());
    // This tag comes after the ID3v1 block, so the cuts run through every kind of tag: leading,
    // ID3v1, and one with a footer.
    const Bytes footer = id3v2(4, {frame("TIT3", textBody(0, ascii("end")))}, 0, true);
    file.insert(file.end(), footer.begin(), footer.end());
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    for (size_t n = 1; n <= file.size(); ++n) {
        ZVON_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        // The same buffer is used each time and only the stated length changes. The bytes beyond
        // it still exist in memory but are not part of the file being opened.
        info.length = unsigned(n);
        ZVON::Sound* sound = nullptr;
        const ZVON_RESULT r = system->createSound(reinterpret_cast<const char*>(file.data()),
                                                  ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE, &info, &sound);
        // A cut file may open or be refused. If it opens, each tag it counts must also be
        // readable; if not, the result must be an ordinary error.
        if (r == ZVON_OK) {
            int count = 0;
            sound->getNumTags(&count, nullptr);
            for (int i = 0; i < count; ++i) {
                ZVON::ZVON_TAG tag;
                EXPECT_EQ(sound->getTag(nullptr, i, &tag), ZVON_OK);
            }
            sound->release();
        } else {
            EXPECT_NE(r, ZVON_ERR_INTERNAL);
        }
    }
    system->release();
}

// --- The tools ---------------------------------------------------------------------------------

TEST_F(TagTest, ZvonInfoPrintsTypeLengthsAndTags)
{
    const std::string wav = mpegTemp("song.wav");
    run("sox -R -n -r 44100 -c 1 '" + wav + "' synth 1 sine 440 gain -6");
    // The same title and artist are written in two encodings, and the printed lines must not
    // differ between them.
    const struct {
        const char* sName;
        const char* sOptions;
    } cases[] = {{"utf16", ""}, {"latin1", "--id3v2-latin1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const std::string mp3 = mpegTemp(std::string(c.sName) + ".mp3");
        // The --add-id3v2 option forces the ID3v2 tag, which lame may otherwise leave out when the
        // ID3v1 block can hold the text.
        ASSERT_TRUE(run("lame -S --add-id3v2 " + std::string(c.sOptions) + " --tt Title --ta Artist '" + wav + "' '" +
                        mp3 + "'"));
        const std::string out = capture("'" + kInfo + "' '" + mp3 + "' 2>&1");
        // Each expected string ends with a newline, so "channels: 1" cannot match a longer number.
        // The order of the lines is not checked.
        for (const char* line : {"type: 13\n", "format: 2\n", "channels: 1\n", "frequency: 44100\n", "subsounds: 0\n",
                                 "tag: 2 TIT2 = Title\n", "tag: 2 TPE1 = Artist\n", "tag: 1 TITLE = Title\n",
                                 "tag: 1 ARTIST = Artist\n"}) {
            EXPECT_NE(out.find(line), std::string::npos) << line << " missing in:\n" << out;
        }
        // Position 0 means that nothing, not even an error message, is printed before the file's
        // name.
        EXPECT_EQ(out.find("file: " + mp3 + "\n"), 0u);
        // Accurate time: the exact length of the audio, as FFmpeg plays it (without the encoder's
        // delay and padding).
        const Pcm reference = ffmpegDecode(mp3, true);
        const std::string accurate = capture("'" + kInfo + "' --accurate '" + mp3 + "'");
        EXPECT_NE(accurate.find("length_pcm: " + std::to_string(reference.frames()) + "\n"), std::string::npos)
            << accurate;
    }
}

TEST_F(TagTest, ZvonInfoReportsEveryFileAndFailsForABadOne)
{
    const std::string good = mpegTemp("good.mp3");
    writeFile(good, audio());
    const std::string bad = mpegTemp("bad.mp3");
    writeFile(bad, Bytes(3000, 0x11));
    const std::string errors = mpegTemp("errors.txt");
    const std::string out = mpegTemp("out.txt");
    // The bad file comes first, so the good one is reported only if the tool goes on after a
    // failure. One failure is still enough for exit status 1. The two output streams go to
    // separate files to show which message went where.
    EXPECT_EQ(status("'" + kInfo + "' '" + bad + "' '" + good + "' >'" + out + "' 2>'" + errors + "'"), 1);
    const Bytes printed = readFile(out);
    const std::string text(printed.begin(), printed.end());
    EXPECT_EQ(text.find("file: " + good), 0u);
    const Bytes e = readFile(errors);
    EXPECT_NE(std::string(e.begin(), e.end()).find(bad), std::string::npos);
}

// The samples of a 16-bit WAV file's data chunk.
std::vector<int16_t> wavSamples(const Bytes& wav)
{
    // The bytes are copied rather than cast because they need not be aligned for 16-bit access. An
    // odd last byte is dropped, and the host must be little-endian, like the WAV data.
    const Bytes data = filetest::wavData(wav);
    std::vector<int16_t> out(data.size() / 2);
    std::memcpy(out.data(), data.data(), out.size() * 2);
    return out;
}

TEST_F(TagTest, ZvonRenderPlaysMpegAndEndsAtTheLastFrameWhenAccurate)
{
    const std::string mp3 = mpegTemp("render.mp3");
    writeFile(mp3, audio());
    const Pcm reference = ffmpegDecode(mp3);
    const std::string estimated = mpegTemp("estimated.wav");
    const std::string exact = mpegTemp("exact.wav");
    ASSERT_EQ(status("'" + kRender + "' -o '" + estimated + "' '" + mp3 + "' 2>/dev/null"), 0);
    ASSERT_EQ(status("'" + kRender + "' --accurate -o '" + exact + "' '" + mp3 + "' 2>/dev/null"), 0);
    // 16-bit stereo WAV at the file's own rate.
    const std::vector<int16_t> rendered = wavSamples(readFile(exact));
    // The samples are interleaved stereo, so two of them make one frame.
    EXPECT_EQ(rendered.size() / 2, reference.frames());
    // Without accurate time the length is an estimate, and the sound still ends at the data's end.
    EXPECT_EQ(wavSamples(readFile(estimated)).size(), rendered.size());
    // One step more than for a direct decode is allowed, as these samples have also passed through
    // the renderer.
    EXPECT_LE(compare(rendered, reference.aSamples).nMax, kMaxLsb + 1);
}

TEST_F(TagTest, ASampleAndAStreamOfTheSameFileRenderTheSameSamples)
{
    const std::string mp3 = mpegTemp("both.mp3");
    writeFile(mp3, audio());
    const struct {
        const char* sName;
        const char* sOptions;
    } cases[] = {{"estimated", ""}, {"accurate", "--accurate"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const std::string sample = mpegTemp(std::string(c.sName) + "_sample.wav");
        const std::string stream = mpegTemp(std::string(c.sName) + "_stream.wav");
        ASSERT_EQ(status("'" + kRender + "' " + c.sOptions + " -o '" + sample + "' '" + mp3 + "' 2>/dev/null"), 0);
        ASSERT_EQ(status("'" + kRender + "' " + c.sOptions + " --stream -o '" + stream + "' '" + mp3 + "' 2>/dev/null"),
                  0);
        const std::vector<int16_t> a = wavSamples(readFile(sample));
        const std::vector<int16_t> b = wavSamples(readFile(stream));
        // Two empty outputs would be equal and pass the checks below.
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a.size(), b.size());
        // No tolerance here: both ways decode the same file and must agree bit for bit. The size
        // check above shows the two counts if the lengths are what differs.
        EXPECT_TRUE(a == b);
    }
}

} // namespace
