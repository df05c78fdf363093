// Tests of the playlist codec: tables of playlist files written here (M3U, PLS, ASX, WPL, B4S
// and plain lists) and the tags each gives, refusals, over-long fields, and the engine's view of
// a playlist as a sound without audio.
#include "CodecFileTestSupport.h"

#include "codecs/CodecPlaylist.h"

#include <gtest/gtest.h>

namespace {

using namespace filetest;

using Lines = std::vector<std::string>;

// One row of the table. For a refusal the aTags list stays empty and is not compared, since the
// test stops after checking eResult.
struct ListCase {
    const char* sName;   // the file's name, which plain lists are known by
    const char* sText;
    ZVON_RESULT eResult;
    Lines aTags;         // "8 NAME=VALUE" in list order
};

// Copies the characters without a terminator, so the codec sees just what the file would hold.
Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

class PlaylistCaseTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(PlaylistCaseTest, GivesItsTagsInFileOrder)
{
    const ListCase& c = GetParam();
    // The codec is opened directly, without the engine. The name matters for the plain lists,
    // which have no header to be recognised by.
    OpenCodec codec(ZVON::CodecPlaylist::getDescriptionEx(), bytesOf(c.sText), 0, c.sName);
    ASSERT_EQ(codec.result(), c.eResult);
    if (c.eResult != ZVON_OK) {
        return;
    }
    // Comparing the whole list catches a missing, an extra or a swapped tag, not just a wrong
    // value.
    EXPECT_EQ(tagLines(codec.get()), c.aTags);
    // A playlist opens successfully but describes no sound: no channels, no samples and no sample
    // format. Each accepted row must give this, whatever kind of list it is.
    const ZVON_CODEC_WAVEFORMAT& wf = codec.format();
    EXPECT_EQ(wf.channels, 0);
    EXPECT_EQ(wf.lengthpcm, 0u);
    EXPECT_EQ(wf.format, ZVON_SOUND_FORMAT_NONE);
    EXPECT_EQ(codec->m_oState.numsubsounds, 0);
}

// Rows with a header are known by their text, so their names are mere labels; the "list." rows are
// known by extension, and the case of its letters counts. In these rows a PLS value starts after
// the first "=", so "Title1=Radio = One" gives "Radio = One", and an M3U title starts after the
// first comma, so "Stream, live" stays whole. Plain lists skip lines that begin with "#" or "["
// and drop leading blanks but keep trailing ones. NumberOfEntries and Version give no tag, and a
// B4S "file:" prefix is removed.
const ListCase kCases[] = {
    {"pls", "[playlist]\nFile1=song.mp3\nTitle1=A Song\nLength1=30\n", ZVON_OK,
     {"8 FILE=song.mp3", "8 TITLE=A Song", "8 LENGTH=30"}},
    {"pls_full",
     "  [Playlist]\r\nNumberOfEntries=2\r\nFile1=http://radio/a\r\nTitle1=Radio = One\r\nLength1=-1\r\n"
     "File2=b.ogg\r\nLength2=245\r\nVersion=2\r\n",
     ZVON_OK,
     {"8 FILE=http://radio/a", "8 TITLE=Radio = One", "8 LENGTH=-1", "8 FILE=b.ogg", "8 LENGTH=245"}},
    {"pls_bad_header", "[playlist2]\nFile1=x\n", ZVON_ERR_FORMAT, {}},
    {"m3u", "#EXTM3U\n#EXTINF:123,Artist - Title\n/music/a.mp3\n", ZVON_OK,
     {"8 LENGTH=123", "8 TITLE=Artist - Title", "8 FILE=/music/a.mp3"}},
    {"m3u_two", "#EXTM3U\r\n\r\n#EXTINF:5, Short\r\nC:\\a b.wav\r\n#EXTINF:-1,Stream, live\r\nhttp://s/x\r\n",
     ZVON_OK,
     {"8 LENGTH=5", "8 TITLE=Short", "8 FILE=C:\\a b.wav", "8 LENGTH=-1", "8 TITLE=Stream, live", "8 FILE=http://s/x"}},
    {"m3u_plain_entry", "#EXTM3U\n#EXTINF:1,One\none.mp3\ntwo.mp3\n", ZVON_ERR_FORMAT, {}},
    {"list.m3u", "# comment\none.mp3\n[section]\n\n  two words.ogg  \r\n#last\nthree\n", ZVON_OK,
     {"8 FILE=one.mp3", "8 FILE=two words.ogg  ", "8 FILE=three"}},
    {"list.pls", "a\nb", ZVON_OK, {"8 FILE=a", "8 FILE=b"}},
    {"list.wax", "only\n", ZVON_OK, {"8 FILE=only"}},
    {"list.M3U", "one.mp3\n", ZVON_ERR_FORMAT, {}},
    {"list.txt", "one.mp3\n", ZVON_ERR_FORMAT, {}},
    {"asx",
     "<ASX version=\"3.0\">\n<title>The List</title>\n<entry>\n<title>First</title>\n"
     "<ref href=\"http://a/1.mp3\"/>\n<moreinfo href=\"http://info\"/>\n<duration value=\"00:01:00\"/>\n</entry>\n"
     "<entry><ref href=\"2.wma\" /><logo href=\"l.png\"/><banner href=\"b.png\"/></entry>\n</asx>\n",
     ZVON_OK,
     {"8 TITLE=The List", "8 ENTRY=", "8 TITLE=First", "8 FILE=http://a/1.mp3", "8 MOREINFO=http://info",
      "8 DURATION=00:01:00", "8 ENTRY=", "8 FILE=2.wma", "8 LOGO=l.png", "8 BANNER=b.png"}},
    {"asx_bad", "<asx>\n<entry/>\n", ZVON_ERR_FORMAT, {}},
    {"wpl",
     "<?wpl version=\"1.0\"?>\n<smil>\n<head><title>Mine</title></head>\n<body>\n<seq>\n"
     "<media src=\"..\\Music\\a.wma\"/>\n<media src=\"b.mp3\" tid=\"{1}\"/>\n</seq>\n</body>\n</smil>\n",
     ZVON_OK, {"8 FILE=..\\Music\\a.wma", "8 FILE=b.mp3"}},
    {"b4s",
     "<?xml version=\"1.0\" encoding='UTF-8' standalone=\"yes\"?>\n<WinampXML>\n<playlist num_entries=\"2\">\n"
     "<entry Playstring=\"file:C:\\a.mp3\">\n<Name>Song A</Name>\n<Length>200000</Length>\n</entry>\n"
     "<entry Playstring=\"http://b\">\n<Name>B</Name>\n</entry>\n</playlist>\n</WinampXML>\n",
     ZVON_OK,
     {"8 FILE=C:\\a.mp3", "8 NAME=Song A", "8 LENGTH=200000", "8 FILE=http://b", "8 NAME=B"}},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must differ.
// "list.m3u" becomes "list_m3u", which stays apart from "list_M3U" because case is kept.
INSTANTIATE_TEST_SUITE_P(Lists, PlaylistCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ListCase>& p) {
                             std::string name = p.param.sName;
                             for (char& ch : name) {
                                 // The cast is needed because std::isalnum is undefined for
                                 // negative values, which a plain char may hold.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(PlaylistTest, LengthsAreIntegersAndM3uFileNamesCarryNoTerminator)
{
    // No file name is passed, so the header alone has to identify the list.
    OpenCodec codec(ZVON::CodecPlaylist::getDescriptionEx(), bytesOf("#EXTM3U\n#EXTINF:77,T\nf.mp3\n"));
    ASSERT_EQ(codec.result(), ZVON_OK);
    ZVON::ZVON_TAG tag;
    ASSERT_EQ(codec->getMetadata()->getTag("LENGTH", 0, &tag), ZVON_OK);
    EXPECT_EQ(tag.type, ZVON::ZVON_TAGTYPE_PLAYLIST);
    EXPECT_EQ(tag.datatype, ZVON::ZVON_TAGDATATYPE_INT);
    // The value is stored as a binary 32-bit integer, not as the text "77", so a reader has to
    // check the data type before using the bytes.
    ASSERT_EQ(tag.datalen, 4u);
    EXPECT_EQ(*static_cast<const int32_t*>(tag.data), 77);
    // Text is stored with one byte of padding beyond the length given: the title's length counts
    // its terminator, the file name's does not.
    ASSERT_EQ(codec->getMetadata()->getTag("TITLE", 0, &tag), ZVON_OK);
    // "T" and its terminator make 2 bytes, and the padding byte makes 3.
    EXPECT_EQ(tag.datalen, 3u);
    ASSERT_EQ(codec->getMetadata()->getTag("FILE", 0, &tag), ZVON_OK);
    // "f.mp3" is 5 bytes, and the padding byte makes 6. That one byte is also what ends the string
    // for the comparison below.
    EXPECT_EQ(tag.datalen, 6u);
    EXPECT_EQ(std::string(static_cast<const char*>(tag.data)), "f.mp3");
}

TEST(PlaylistTest, EmptyFilesEndAndOtherFilesAreRefused)
{
    // Every call opens a codec of its own, so no probe can affect the next one.
    const auto result = [](const Bytes& bytes, const char* name) {
        OpenCodec codec(ZVON::CodecPlaylist::getDescriptionEx(), bytes, 0, name);
        return codec.result();
    };
    // A list without content reports the end of the file rather than a wrong format, even though
    // its extension marks it as a plain list. Blank lines count as no content.
    EXPECT_EQ(result(Bytes{}, "list.m3u"), ZVON_ERR_FILE_END);
    EXPECT_EQ(result(bytesOf(" \r\n\t\n"), "list.m3u"), ZVON_ERR_FILE_END);
    // An MP3 frame (and any other audio) is not a list, whatever the probe tried before.
    EXPECT_EQ(result(Bytes{0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "music.mp3"), ZVON_ERR_FORMAT);
    EXPECT_EQ(result(bytesOf("ID3\x04"), "tagged.mp3"), ZVON_ERR_FORMAT);
    EXPECT_EQ(result(bytesOf("RIFF\x10\0\0\0WAVEfmt "), nullptr), ZVON_ERR_FORMAT);
}

TEST(PlaylistTest, OverLongFieldsAreCutAtTheirBuffers)
{
    const std::string longName(5000, 'n');
    // One byte of the field buffer is kept for the terminator, hence the "- 1".
    const std::string cut = longName.substr(0, ZVON::CodecPlaylist::kFieldBytes - 1);
    // The rest of a cut field is dropped and does not turn into another entry: in the first row
    // "next" follows directly. In the ASX row the limit covers the whole text of the element, so
    // the 10 characters of ref href=" use up part of it and the value is 10 characters shorter
    // than in the other rows. The last row cuts an element's name, given in upper case, and its
    // content separately.
    const struct {
        const char* sName;
        std::string sText;
        Lines aTags;
    } cases[] = {
        {"list.m3u", longName + "\nnext\n", {"8 FILE=" + cut, "8 FILE=next"}},
        {"a.m3u", "#EXTM3U\n#EXTINF:1," + longName + "\n" + longName + "\n", {"8 LENGTH=1", "8 TITLE=" + cut, "8 FILE=" + cut}},
        {"a.pls", "[playlist]\nFile1=" + longName + "\nTitle1=t\n", {"8 FILE=" + cut, "8 TITLE=t"}},
        {"a.asx", "<asx version=\"3\"><entry><ref href=\"" + longName + "\"/></entry>",
         {"8 ENTRY=", "8 FILE=" + cut.substr(0, cut.size() - std::string("ref href=\"").size())}},
        {"b.asx", "<asx version=\"3\"><" + longName + " x>" + longName + "</a>", {"8 " + std::string(cut.size(), 'N') + "=" + cut}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        OpenCodec codec(ZVON::CodecPlaylist::getDescriptionEx(), bytesOf(c.sText), 0, c.sName);
        // An over-long field is no reason for refusal; the list still opens with the shortened
        // value.
        ASSERT_EQ(codec.result(), ZVON_OK);
        EXPECT_EQ(tagLines(codec.get()), c.aTags);
    }
    // A quote that never closes, a tag that never ends, a separator that never comes.
    for (const std::string& text : {"<asx version=\"3\"><ref href=\"" + longName, "<asx version=\"3\"><" + longName,
                                   "#EXTM3U\n#EXTINF" + longName, "[playlist]\n" + longName}) {
        OpenCodec codec(ZVON::CodecPlaylist::getDescriptionEx(), bytesOf(text), 0, "x.asx");
        // Which result comes back is left open here. The point is that a field with no end still
        // leads to an ordinary one.
        EXPECT_NE(codec.result(), ZVON_ERR_INTERNAL);
    }
}

TEST(PlaylistTest, EveryTruncationEndsWithAResult)
{
    for (const ListCase& c : kCases) {
        const std::string text = c.sText;
        // The range takes in both the empty text and the complete one. A cut may leave a shorter
        // valid list, a broken one or nothing at all, so three results are allowed.
        for (size_t n = 0; n <= text.size(); ++n) {
            OpenCodec codec(ZVON::CodecPlaylist::getDescriptionEx(), bytesOf(text.substr(0, n)), 0, c.sName);
            const ZVON_RESULT r = codec.result();
            EXPECT_TRUE(r == ZVON_OK || r == ZVON_ERR_FORMAT || r == ZVON_ERR_FILE_END) << c.sName << " " << n << " " << r;
        }
    }
}

TEST(PlaylistTest, TheEngineGivesASoundWithoutAudioThatDoesNotPlay)
{
    const std::string path = temp("radio.pls");
    writeFile(path, bytesOf("[playlist]\nFile1=a.mp3\nLength1=12\n"));
    ZVON::System* system = nullptr;
    // A failed ASSERT inside the helper would only leave the helper, so the macro is needed to
    // stop this test before it uses a null system.
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
    ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
    sound->getFormat(&type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, ZVON_SOUND_TYPE_PLAYLIST);
    int tags = 0;
    ASSERT_EQ(sound->getNumTags(&tags, nullptr), ZVON_OK);
    // One FILE and one LENGTH; the header line itself gives no tag.
    EXPECT_EQ(tags, 2);
    ZVON::Channel* channel = nullptr;
    // Opening succeeds so that a caller can read the tags; the refusal comes only when the sound
    // is played.
    EXPECT_EQ(system->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_ERR_FORMAT);
    // The sound goes first, while the system that created it still exists.
    sound->release();
    system->release();
}

} // namespace
