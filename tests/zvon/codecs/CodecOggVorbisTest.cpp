// Tests of the Ogg Vorbis codec against `oggdec` of files that `oggenc` makes from sox signals at
// test time: channel layouts, qualities, chained files (and links in another format), seeks, the
// RIFF WAVE wrapper, comments and the end of the data.
#include "CodecFileTestSupport.h"

#include "codecs/CodecOggVorbis.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace filetest;

const ZVON::ZVON_CODEC_DESCRIPTION_EX* oggCodec()
{
    return ZVON::CodecOggVorbis::getDescriptionEx();
}

std::string oggFile(const std::string& name, int channels, int rate, const std::string& options, double seconds = 0.6)
{
    return encodedSoxSignal(name, ".ogg", {"pinknoise", 3, 1, 150, 200, 2500, 400}, channels, rate, "-b 16", seconds,
                            -4, "oggenc -Q " + options);
}

// `oggdec` as 16-bit signed little-endian samples (every logical stream in turn), as the file
// stores its channels.
Bytes oggDecode(const std::string& file)
{
    return decodedRaw("oggdec -Q -R -b 16 -e 0 -s 1", file);
}

// The same with the channels of a 5.1 file put from the order Vorbis stores them in (front left,
// centre, front right, rear left, rear right, low frequency) into the order the engine delivers
// (front left, front right, centre, low frequency, rear left, rear right).
Bytes oggDecodeInEngineOrder(const std::string& file, int channels)
{
    Bytes raw = oggDecode(file);
    if (channels != 6) {
        return raw;
    }
    const int kStored[6] = {0, 2, 1, 5, 3, 4};  // the stored channel each engine channel takes
    const Bytes stored = raw;
    for (size_t frame = 0; frame + 12 <= raw.size(); frame += 12) {
        for (int c = 0; c < 6; ++c) {
            raw[frame + size_t(c) * 2] = stored[frame + size_t(kStored[c]) * 2];
            raw[frame + size_t(c) * 2 + 1] = stored[frame + size_t(kStored[c]) * 2 + 1];
        }
    }
    return raw;
}

class OggTest : public filetest::ToolTest<> {
protected:
    OggTest() : ToolTest({"sox", "oggenc", "oggdec"}) {}
};

struct OggCase {
    const char* sName;
    int nChannels;
    int nRate;
    const char* sOptions;
};

const OggCase kOggCases[] = {
    {"mono_q0_22k", 1, 22050, "-q 0"},
    {"stereo_q3_44k", 2, 44100, "-q 3"},
    {"stereo_q10_48k", 2, 48000, "-q 10"},
    {"surround51_q5_48k", 6, 48000, "-q 5"},
    {"stereo_managed_8k", 2, 8000, "--managed -b 24"},
};

class OggFileTest : public OggTest, public ::testing::WithParamInterface<OggCase> {};

TEST_P(OggFileTest, DecodesLikeOggdecAndSeeksToItsSamples)
{
    const OggCase& c = GetParam();
    const std::string file = oggFile(c.sName, c.nChannels, c.nRate, c.sOptions);
    const Bytes reference = oggDecodeInEngineOrder(file, c.nChannels);
    ASSERT_FALSE(reference.empty());
    OpenCodec codec(oggCodec(), readFile(file));
    ASSERT_EQ(codec.result(), ZVON_OK);
    const unsigned frameBytes = unsigned(c.nChannels) * 2;
    EXPECT_EQ(codec.format().format, ZVON_SOUND_FORMAT_PCM16);
    EXPECT_EQ(codec.format().channels, c.nChannels);
    EXPECT_EQ(codec.format().frequency, c.nRate);
    EXPECT_EQ(codec.format().lengthpcm, reference.size() / frameBytes);
    const unsigned length = codec.format().lengthpcm;
    expectReadsAndSeeksLike(codec, reference, frameBytes, 4096 * frameBytes, {length / 3, 1u, 4097u, length - 300, 0u},
                            256);
}

INSTANTIATE_TEST_SUITE_P(Files, OggFileTest, ::testing::ValuesIn(kOggCases),
                         [](const ::testing::TestParamInfo<OggCase>& p) { return std::string(p.param.sName); });

TEST_F(OggTest, ChainedStreamsPlayInTurnAndTheLengthIsTheirSum)
{
    const std::string firstFile = oggFile("first", 2, 44100, "-q 2 -s 1001 -c TITLE=One", 0.3);
    const std::string secondFile = oggFile("second", 2, 44100, "-q 6 -s 2002 -c TITLE=Two", 0.4);
    Bytes chained = readFile(firstFile);
    const Bytes second = readFile(secondFile);
    chained.insert(chained.end(), second.begin(), second.end());
    // Each stream decodes on its own: the chain is the two decodes one after the other. (The
    // serial numbers differ, as a chain's must; oggenc draws them from the clock otherwise.)
    // oggdec of the whole chain is no reference: the library's open leaves it at the start of
    // the last stream, so that it plays the second stream alone.
    Bytes reference = oggDecode(firstFile);
    const Bytes secondPcm = oggDecode(secondFile);
    reference.insert(reference.end(), secondPcm.begin(), secondPcm.end());
    OpenCodec codec(oggCodec(), chained);
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(codec.format().lengthpcm, reference.size() / 4);
    EXPECT_EQ(codec.format().lengthpcm, unsigned(44100 * 3 / 10 + 44100 * 4 / 10));
    const Bytes ours = codec.read();
    ASSERT_EQ(ours.size(), reference.size());
    EXPECT_EQ(std::mismatch(ours.begin(), ours.end(), reference.begin()).first - ours.begin(), long(ours.size()));
    // Each stream's title was reported as it began: the unique tag holds the second's.
    EXPECT_EQ(tagLines(codec.get()), std::vector<std::string>{"3 TITLE=Two"});

    // A seek into the second stream.
    const unsigned frame = 44100 * 3 / 10 + 1000;
    ASSERT_EQ(codec->setPosition(0, frame, ZVON_TIMEUNIT_PCM), ZVON_OK);
    const Bytes piece = codec.read(4 * 500);
    ASSERT_EQ(piece.size(), 2000u);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), reference.begin() + long(frame) * 4));
}

// A granule before the last one moved by a frame or by 100 (its page's checksum made to match)
// moves where the library cuts the last packet, when it is the one the last is counted from, and
// the first one lowered makes it cut the stream's start: the length told and what plays, loaded
// and streamed, are what oggdec plays. The last granule was judged against the one before it
// alone, taken for true: where the move kept the last granule within the last packet, that one
// lowered, the file told and played fewer frames than oggdec; raised, it told more than it
// played. The first lowered told the frames before the cut too.
TEST_F(OggTest, AGranuleThatLiesEndsTheSoundWhereOggdecEndsIt)
{
    const std::string honest = oggFile("granules", 2, 44100, "-q 2", 3.0);
    const Bytes bytes = readFile(honest);
    const std::vector<OggPage> pages = oggPages(bytes);
    ASSERT_GT(pages.size(), 5u);
    const size_t honestFrames = oggDecode(honest).size() / 4;
    const struct {
        const char* sName;
        size_t nFromEnd;     // the page, counted from the last (1); 0 for the first with audio
        int64_t nBy;         // frames its granule moves
        bool bMovesTheEnd;   // oggdec plays another length for it
    } cases[] = {
        {"the one before the last lowered by 1", 2, -1, true},
        {"the one before the last raised by 1", 2, 1, true},
        {"the one before the last lowered by 100", 2, -100, true},
        {"the one before the last raised by 100", 2, 100, true},
        {"one further back lowered by 1", 3, -1, false},
        {"the first lowered by 1", 0, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        Bytes lie = bytes;
        const auto audio = std::find_if(pages.begin(), pages.end(), [](const OggPage& p) { return p.nGranule > 0; });
        const OggPage& page = c.nFromEnd ? pages[pages.size() - c.nFromEnd] : *audio;
        ASSERT_GT(page.nGranule, 0);
        setGranule(lie, page, uint64_t(page.nGranule + c.nBy));
        const std::string path = temp(std::string("granules_") + std::to_string(c.nFromEnd) + "_" +
                                      std::to_string(c.nBy) + ".ogg");
        writeFile(path, lie);
        const Bytes reference = oggDecode(path);
        EXPECT_EQ(reference.size() / 4 != honestFrames, c.bMovesTheEnd) << reference.size() / 4;
        EXPECT_EQ(capture("'" + kInfo + "' '" + path + "' | grep length_pcm"),
                  "length_pcm: " + std::to_string(reference.size() / 4) + "\n");
        for (const std::string way : {"", "--stream"}) {
            SCOPED_TRACE(way);
            const std::string wav = temp("granules.wav");
            ASSERT_TRUE(run("'" + kRender + "' " + way + " -o '" + wav + "' '" + path + "'"));
            const Bytes played = wavData(readFile(wav));
            EXPECT_EQ(played.size(), reference.size());
            EXPECT_TRUE(played == reference);
        }
    }
}

TEST_F(OggTest, ALinkInAnotherFormatIsRefusedAndEndsAStreamWithTheRefusal)
{
    // Each chain: a first link, then one whose channels or rate differ (and would be misread as
    // the first's), then one like the first again. The first links outlast a stream's ring.
    const std::string mono22 = oggFile("mono22", 1, 22050, "-q 2 -s 11", 1.0);
    const std::string stereo44 = oggFile("stereo44", 2, 44100, "-q 2 -s 22", 1.0);
    const std::string stereo22 = oggFile("stereo22", 2, 22050, "-q 2 -s 33", 0.2);
    const std::string mono22b = oggFile("mono22b", 1, 22050, "-q 2 -s 44", 0.2);
    const std::string stereo44b = oggFile("stereo44b", 2, 44100, "-q 2 -s 55", 0.2);
    const struct {
        const char* sName;
        std::string aLinks[3];
        int nChannels;  // of the first link
        int nRate;
    } chains[] = {
        {"more_channels_and_rate", {mono22, stereo44, mono22b}, 1, 22050},
        {"fewer_channels_and_rate", {stereo44, mono22, stereo44b}, 2, 44100},
        {"another_rate", {stereo44, stereo22, stereo44b}, 2, 44100},
    };
    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    for (const auto& chain : chains) {
        SCOPED_TRACE(chain.sName);
        Bytes bytes;
        for (const std::string& link : chain.aLinks) {
            const Bytes b = readFile(link);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        const Bytes first = oggDecode(chain.aLinks[0]);
        ASSERT_FALSE(first.empty());
        // The sound cannot be held in one format: opened to be loaded or described, it is
        // refused at once (its frames at two rates made one length: a mono 22 kHz second and a
        // stereo 44.1 kHz one were described as three seconds).
        OpenCodec whole(oggCodec(), bytes);
        EXPECT_EQ(whole.result(), ZVON_ERR_FORMAT);
        // Opened to be streamed, it is as long as its first link, which plays, and the read
        // after it is refused.
        OpenCodec codec(oggCodec(), bytes, ZVON_MODE_CREATE_STREAM);
        ASSERT_EQ(codec.result(), ZVON_OK);
        EXPECT_EQ(codec.format().channels, chain.nChannels);
        EXPECT_EQ(codec.format().frequency, chain.nRate);
        EXPECT_EQ(codec.format().lengthpcm, first.size() / (2 * unsigned(chain.nChannels)));
        ZVON_RESULT last = ZVON_OK;
        EXPECT_TRUE(codec.read(0, &last) == first);
        EXPECT_EQ(last, ZVON_ERR_FORMAT);

        const std::string path = temp(std::string(chain.sName) + ".ogg");
        writeFile(path, bytes);
        for (const ZVON_MODE mode : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_OPEN_ONLY)}) {
            ZVON::Sound* sound = nullptr;
            EXPECT_EQ(system->createSound(path.c_str(), ZVON_MODE_SOFTWARE | mode, nullptr, &sound), ZVON_ERR_FORMAT);
            EXPECT_EQ(sound, nullptr);
        }
        // Both tools report what playing reports, in the same words, and fail.
        const std::string errors = path + ".errors.txt";
        EXPECT_EQ(status("'" + kInfo + "' '" + path + "' >/dev/null 2>'" + errors + "'"), 1);
        Bytes message = readFile(errors);
        EXPECT_NE(std::string(message.begin(), message.end()).find(path + ": cannot open: unsupported or damaged format (25)"),
                  std::string::npos);
        // Streamed: the first link plays, then the stream ends and reports the refusal, which
        // the render tool names and fails on, writing nothing.
        const std::string wav = path + ".wav";
        for (const std::string options : {"", "--stream"}) {
            EXPECT_EQ(status("'" + kRender + "' " + options + " -o '" + wav + "' '" + path + "' 2>'" + errors + "'"), 1);
            message = readFile(errors);
            EXPECT_NE(std::string(message.begin(), message.end()).find(path + ": unsupported or damaged format (25)"),
                      std::string::npos)
                << options;
            EXPECT_FALSE(std::filesystem::exists(wav));
        }
    }
    // A first link too short to fill a stream's ring: the stream is refused as it opens.
    Bytes shortFirst = readFile(stereo22);
    const Bytes next = readFile(stereo44);
    shortFirst.insert(shortFirst.end(), next.begin(), next.end());
    const std::string path = temp("short_first.ogg");
    writeFile(path, shortFirst);
    ZVON::Sound* stream = nullptr;
    EXPECT_EQ(system->createStream(path.c_str(), ZVON_MODE_SOFTWARE, nullptr, &stream), ZVON_ERR_FORMAT);
    system->release();
}

// Replaces `from` by `to` (same length) inside the page holding it, with a new checksum.
Bytes patchPage(Bytes bytes, const std::string& from, const std::string& to)
{
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    if (at == bytes.end()) {
        return bytes;
    }
    std::copy(to.begin(), to.end(), at);
    const std::string capture = "OggS";
    size_t page = size_t(std::find_end(bytes.begin(), at, capture.begin(), capture.end()) - bytes.begin());
    const size_t segments = bytes[page + 26];
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i) {
        length += bytes[page + 27 + i];
    }
    std::fill(bytes.begin() + long(page) + 22, bytes.begin() + long(page) + 26, 0);
    const uint32_t crc = oggCrc(&bytes[page], length);
    for (int i = 0; i < 4; ++i) {
        bytes[page + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
    }
    return bytes;
}

TEST_F(OggTest, CommentsWithAndWithoutEqualsSign)
{
    // oggenc writes only "name=value"; the second comment loses its "=" afterwards.
    const Bytes encoded = readFile(oggFile("comments", 1, 22050, "-q 1 -c ARTIST=Someone -c NOEQUALS=x", 0.2));
    const Bytes bytes = patchPage(encoded, "NOEQUALS=x", "NOEQUALS_x");
    ASSERT_NE(bytes, encoded);
    OpenCodec codec(oggCodec(), bytes);
    ASSERT_EQ(codec.result(), ZVON_OK);
    EXPECT_EQ(tagLines(codec.get()), std::vector<std::string>{"3 ARTIST=Someone"});
    uint8_t buffer[4096];
    unsigned int got = 0;
    ASSERT_EQ(codec->read(buffer, sizeof(buffer), &got), ZVON_OK);
    const std::vector<std::string> both = {"3 ARTIST=Someone", "3 NONAME=NOEQUALS_x"};
    EXPECT_EQ(tagLines(codec.get()), both);
    // Reported once: later reads add nothing.
    codec.read();
    EXPECT_EQ(tagLines(codec.get()), both);
}

TEST_F(OggTest, ReadingPastTheEndGivesEndOfDataWithNothing)
{
    OpenCodec codec(oggCodec(), readFile(oggFile("end", 1, 8000, "-q 0", 0.1)));
    ASSERT_EQ(codec.result(), ZVON_OK);
    codec.read();
    uint8_t buffer[256];
    unsigned int got = 99;
    EXPECT_EQ(codec->read(buffer, sizeof(buffer), &got), ZVON_ERR_FILE_END);
    EXPECT_EQ(got, 0u);
}

// A seek past the end of the data says the position is out of range, as every codec's does (it
// said "out of memory"), and leaves the sound able to go back and play.
TEST_F(OggTest, ASeekPastTheEndSaysThePositionIsOutOfRange)
{
    OpenCodec codec(oggCodec(), readFile(oggFile("seek_past", 2, 44100, "-q 3", 0.5)));
    ASSERT_EQ(codec.result(), ZVON_OK);
    const unsigned length = codec.format().lengthpcm;
    ASSERT_GT(length, 20000u);
    EXPECT_EQ(codec->setPosition(0, length + 1000, ZVON_TIMEUNIT_PCM), ZVON_ERR_INVALID_POSITION);
    ASSERT_EQ(codec->setPosition(0, 0, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(codec.read().size(), size_t(length) * 4);
}

// A RIFF WAVE file around `ogg`, format tag `tag`, with a chunk after the data.
Bytes wavAroundOgg(const Bytes& ogg, uint16_t tag)
{
    Bytes b;
    putText(b, "RIFF");
    putLe32(b, 0);
    putText(b, "WAVEfmt ");
    putLe32(b, 16);
    putLe16(b, tag);
    putLe16(b, 2);
    putLe32(b, 44100);
    putLe32(b, 16000);
    putLe16(b, 1);
    putLe16(b, 0);
    putText(b, "data");
    putLe32(b, unsigned(ogg.size()));
    b.insert(b.end(), ogg.begin(), ogg.end());
    if (ogg.size() & 1) {
        b.push_back(0);
    }
    putText(b, "junk");
    putLe32(b, 6);
    putText(b, "OggS!!");
    const uint32_t riff = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) {
        b[4 + size_t(i)] = uint8_t(riff >> (8 * i));
    }
    return b;
}

TEST_F(OggTest, WaveWrappedOggOpensAtItsDataAfterTheWavCodecRefusesIt)
{
    const std::string file = oggFile("wrapped", 2, 44100, "-q 4", 0.3);
    const Bytes ogg = readFile(file);
    const Bytes reference = oggDecode(file);
    const Bytes wrapped = wavAroundOgg(ogg, 0x6750);

    OpenCodec direct(oggCodec(), wrapped);
    ASSERT_EQ(direct.result(), ZVON_OK);
    EXPECT_EQ(direct->m_nSrcDataOffset, 44u);
    EXPECT_EQ(direct.format().lengthbytes, ogg.size());
    EXPECT_TRUE(direct.read() == reference);
    OpenCodec other(oggCodec(), wavAroundOgg(ogg, 0x55));
    EXPECT_EQ(other.result(), ZVON_ERR_FORMAT);

    ZVON::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(createSilentSystem(&system));
    const std::string path = temp("wrapped.wav");
    writeFile(path, wrapped);
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
    ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
    sound->getFormat(&type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, ZVON_SOUND_TYPE_OGGVORBIS);
    unsigned int length = 0;
    sound->getLength(&length, ZVON_TIMEUNIT_PCM);
    EXPECT_EQ(length, reference.size() / 4);
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    ASSERT_EQ(sound->lock(0, length * 4, &p1, &p2, &l1, &l2), ZVON_OK);
    EXPECT_TRUE(Bytes(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + l1) == reference);
    sound->unlock(p1, p2, l1, l2);
    sound->release();
    system->release();
}

TEST_F(OggTest, ForeignAndCutFilesFailWithAResultOrReadWhatIsThere)
{
    const std::string file = oggFile("cut", 2, 22050, "-q 2", 0.4);
    const Bytes bytes = readFile(file);
    const Bytes reference = oggDecode(file);
    EXPECT_EQ(OpenCodec(oggCodec(), Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}).result(), ZVON_ERR_FORMAT);
    EXPECT_EQ(OpenCodec(oggCodec(), Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}).result(), ZVON_ERR_FORMAT);
    EXPECT_EQ(OpenCodec(oggCodec(), Bytes{'O', 'g', 'g'}).result(), ZVON_ERR_FILE_END);
    EXPECT_EQ(OpenCodec(oggCodec(), Bytes{'O', 'g', 'g', 'S', 0, 0}).result(), ZVON_ERR_FORMAT);
    for (size_t n = 0; n <= bytes.size(); n += (n < 300 ? 7 : 211)) {
        OpenCodec codec(oggCodec(), Bytes(bytes.begin(), bytes.begin() + long(n)));
        if (codec.result() != ZVON_OK) {
            continue;
        }
        const Bytes got = codec.read();
        ASSERT_LE(got.size(), reference.size()) << n;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin())) << n;
    }
}

} // namespace
