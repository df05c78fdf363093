// Tests of the MPEG codec's exact lengths: files whose encoder's tag gives its delay and padding
// play as FFmpeg plays them (the encoded audio alone, looping without a gap) as a codec, a
// sample, a compressed sample and a stream; a compressed sample without a "Xing" frame has the
// length its frames decode to; seeks in constant-bitrate files land on their sample; files joined
// one after another play whole, tags between them or not; a "VBRI" frame describes the file.
#include "MpegTestSupport.h"
#include "../PlaybackTestSupport.h"
#include "../TagBytesTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mpegtest;

class MpegGaplessTest : public filetest::ToolTest<> {
protected:
    MpegGaplessTest() : ToolTest({"sox", "lame", "ffmpeg", "ffprobe"}) {}
};

void expectLike(const std::vector<int16_t>& ours, const Pcm& reference)
{
    ASSERT_EQ(ours.size(), reference.aSamples.size());
    const Difference d = compare(ours, reference.aSamples);
    EXPECT_LE(d.nMax, kMaxLsb);
    EXPECT_LE(d.fRms, kMaxRmsLsb);
}

struct TaggedCase {
    const char* sName;
    const char* sEncoder;  // the command line; the input and the output are added
    int nChannels;
};

const TaggedCase kTaggedCases[] = {
    {"lame_cbr128", "lame -S -b 128", 2},
    {"lame_vbr", "lame -S -V 2", 2},
    {"lame_abr_mono", "lame -S --abr 64 -m m", 1},
    {"lame_mpeg2", "lame -S -b 64 --resample 22.05", 2},
    {"lame_mpeg25_mono", "lame -S -b 32 --resample 11.025 -m m", 1},
    {"ffmpeg_cbr", "sh -c 'ffmpeg -v error -y -i \"$0\" -c:a libmp3lame -b:a 160k \"$1\"'", 2},
};

class MpegTaggedTest : public MpegGaplessTest, public ::testing::WithParamInterface<TaggedCase> {};

TEST_P(MpegTaggedTest, PlaysTheEncodedAudioAloneAsFfmpegDoes)
{
    const TaggedCase& c = GetParam();
    const std::string file = encoded(c.sName, c.sEncoder, c.nChannels);
    const Pcm reference = ffmpegDecode(file, true);
    ASSERT_GT(reference.frames(), 0u);
    // The file holds more than the audio: the encoder's delay and padding, and the decoder's.
    ASSERT_GT(ffmpegDecode(file).frames(), reference.frames() + 1000);

    for (const ZVON_MODE mode : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_ACCURATE_TIME)}) {
        SCOPED_TRACE(mode);
        MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), mode);
        ASSERT_EQ(codec.result(), ZVON_OK);
        EXPECT_EQ(codec.format().lengthpcm, reference.frames());
        // A frame count the data bears out is as final as a counted length.
        EXPECT_TRUE(codec->m_nFlags & ZVON::Codec::kFlagLengthKnown);
        ZVON_RESULT last = ZVON_OK;
        const Pcm ours = codec.read(0, &last);
        EXPECT_EQ(last, ZVON_ERR_FILE_END);
        expectLike(ours.aSamples, reference);
    }

    // Through the engine: as a sample, a compressed sample (decoded in the mixer) and a stream,
    // once and looped three times over, which joins the ends without a gap.
    OpeningSystem system;
    for (const ZVON_MODE mode : {ZVON_MODE(ZVON_MODE_CREATE_SAMPLE), ZVON_MODE(ZVON_MODE_CREATE_COMPRESSED),
                                 ZVON_MODE(ZVON_MODE_CREATE_STREAM)}) {
        SCOPED_TRACE(mode);
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(file.c_str(), ZVON_MODE_SOFTWARE | mode, nullptr, &sound), ZVON_OK);
        unsigned int length = 0;
        EXPECT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_EQ(length, reference.frames());
        sound->release();
    }
    Pcm thrice = reference;
    for (int i = 0; i < 2; ++i) {
        thrice.aSamples.insert(thrice.aSamples.end(), reference.aSamples.begin(), reference.aSamples.end());
    }
    for (const std::string options : {"", "--compressed", "--stream"}) {
        SCOPED_TRACE(options);
        expectLike(rendered(file, options), reference);
        expectLike(rendered(file, options + " --loop 3"), thrice);
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, MpegTaggedTest, ::testing::ValuesIn(kTaggedCases),
                         [](const ::testing::TestParamInfo<TaggedCase>& p) { return std::string(p.param.sName); });

TEST_F(MpegGaplessTest, CompressedSampleWithoutXingHasTheLengthItsFramesDecodeTo)
{
    // No tag frame: the length would be estimated from the first frame's size.
    const std::string file = encoded("untagged", "lame -S -t -b 128", 1, 1);
    const Pcm reference = ffmpegDecode(file, true);
    ASSERT_EQ(reference.frames(), ffmpegDecode(file).frames());
    OpeningSystem system;
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(file.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_COMPRESSED, nullptr, &sound),
              ZVON_OK);
    unsigned int length = 0;
    EXPECT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(length, reference.frames());
    sound->release();
    expectLike(rendered(file, "--compressed"), reference);
}

TEST_F(MpegGaplessTest, ConstantBitrateSeeksLandOnTheirSample)
{
    // Long enough that a 256th of the file (what an "Info" frame's seek table resolves) spans
    // several frames. The untagged file is taken for one of a constant bitrate too.
    const struct {
        const char* sName;
        const char* sEncoder;
    } cases[] = {{"info", "lame -S -b 128"}, {"info_mpeg2", "lame -S -b 64 --resample 24"}, {"bare", "lame -S -t -b 96"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const Bytes bytes = readFile(encoded(c.sName, c.sEncoder, 2, 24));
        MpegCodec whole(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
        ASSERT_EQ(whole.result(), ZVON_OK);
        const Pcm all = whole.read();
        MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), bytes, 0);
        const long count = 1152;
        std::vector<long> positions = {0, 1, 528, 529, 1104, 1105, 1152, 3000};
        for (int i = 1; i < 20; ++i) {
            positions.push_back(long(all.frames() - count) * i / 20 + i * 37);
        }
        positions.push_back(long(all.frames()) - count);
        for (const long position : positions) {
            SCOPED_TRACE(position);
            ASSERT_EQ(codec->setPosition(0, unsigned(position), ZVON_TIMEUNIT_PCM), ZVON_OK);
            const Pcm part = codec.read(size_t(count));
            ASSERT_EQ(part.frames(), size_t(count));
            EXPECT_EQ(landing(all, part, position, 8), 0);
        }
    }
}

TEST_F(MpegGaplessTest, VariableBitrateSeeksLandOnTheirSampleAsCodecAndStream)
{
    // A "Xing" seek table places a hundredth of the file to a 256th of its bytes, and points one
    // frame past the frame it names: a seek by it landed a frame or more late (50,000 and
    // 120,000 played from 1,152 samples later), mono and stereo, MPEG-1 and MPEG-2.
    const struct {
        const char* sName;
        const char* sEncoder;
        int nChannels;
    } cases[] = {{"vbr", "lame -S -V 2", 2}, {"vbr_mono_mpeg2", "lame -S -V 4 -m m --resample 22.05", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const std::string file = encoded(c.sName, c.sEncoder, c.nChannels, 12);
        const Pcm reference = ffmpegDecode(file, true);
        ASSERT_GT(reference.frames(), 200000u);
        const long count = 1152;
        std::vector<long> positions = {50000, 120000, 1, 1153, 4000};
        for (int i = 1; i < 12; ++i) {
            positions.push_back(long(reference.frames() - count) * i / 12 + i * 53);
        }
        positions.push_back(long(reference.frames()) - count);

        MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), 0);
        ASSERT_EQ(codec.result(), ZVON_OK);
        const ZVON::CodecMPEG::Fields& fields = *codec->extension<ZVON::CodecMPEG::Fields>();
        ASSERT_TRUE(fields.bXingToc && !fields.bXingConstant);
        for (const long position : positions) {
            SCOPED_TRACE(position);
            ASSERT_EQ(codec->setPosition(0, unsigned(position), ZVON_TIMEUNIT_PCM), ZVON_OK);
            const Pcm part = codec.read(size_t(count));
            ASSERT_EQ(part.frames(), size_t(count));
            EXPECT_EQ(landing(reference, part, position, 8, kMaxLsb), 0);
        }

        // A stream played from a seek, mixed at its own rate and channels: what is heard.
        for (const long position : {50000L, 120000L, positions[8]}) {
            SCOPED_TRACE(position);
            zvontest::Renderer r(std::string(c.sName) + "_" + std::to_string(position), reference.nRate, c.nChannels);
            ZVON::Sound* stream = nullptr;
            ASSERT_EQ(r->createStream(file.c_str(), ZVON_MODE_SOFTWARE, nullptr, &stream), ZVON_OK);
            ZVON::Channel* channel = nullptr;
            ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, stream, true, &channel), ZVON_OK);
            ASSERT_EQ(channel->setPosition(unsigned(position), ZVON_TIMEUNIT_PCM), ZVON_OK);
            if (c.nChannels == 1) {
                ASSERT_EQ(channel->setPan(-1.0f), ZVON_OK);  // unity into a single speaker
            }
            ASSERT_EQ(channel->setPaused(false), ZVON_OK);
            r.update(int(4 * count / zvontest::Renderer::kBlock));
            stream->release();
            Pcm heard;
            heard.nChannels = c.nChannels;
            heard.aSamples = r.finish();
            ASSERT_GE(heard.frames(), size_t(count));
            heard.aSamples.resize(size_t(count) * size_t(c.nChannels));
            EXPECT_EQ(landing(reference, heard, position, 8, kMaxLsb), 0);
        }
    }
}

// A variable-bitrate file without a "Xing" frame: no frame's size tells its length, so the length
// a stream opens with is only an estimate, and accurate time counts the frames. Streamed and
// looped, each pass plays the whole data as FFmpeg decodes it: the loops and the end once
// followed the estimate, and a pass lost the frames past it (517,120 frames of two passes of
// 266,112).
TEST_F(MpegGaplessTest, StreamedLoopsOfAnUntaggedVariableBitrateFilePlayEveryFrameOfEachPass)
{
    const std::string file = encoded(
        "vbr_untagged", "sh -c 'ffmpeg -v error -y -i \"$0\" -c:a libmp3lame -q:a 2 -write_xing 0 \"$1\"'", 2, 6);
    const Pcm reference = ffmpegDecode(file);
    ASSERT_GT(reference.frames(), 44100u * 5);
    {
        // The length as the stream opens in accurate time is the data's.
        OpeningSystem system;
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(file.c_str(), ZVON_MODE_SOFTWARE | ZVON_MODE_CREATE_STREAM | ZVON_MODE_ACCURATE_TIME,
                                      nullptr, &sound),
                  ZVON_OK);
        unsigned int length = 0;
        EXPECT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_EQ(length, reference.frames());
        sound->release();
    }
    Pcm passes = reference;
    for (int loops = 1; loops <= 3; ++loops) {
        SCOPED_TRACE(loops);
        if (loops > 1) {
            passes.aSamples.insert(passes.aSamples.end(), reference.aSamples.begin(), reference.aSamples.end());
        }
        expectLike(rendered(file, "--stream --loop " + std::to_string(loops)), passes);
    }
}

// A "Xing" frame count that disagrees with the data: the data decides, as FFmpeg plays it. A
// count too large padded the sound with silence up to it; one too small cut it there, losing the
// frames after. The encoder's padding is dropped where the count places it (at the data's end
// only when the count is right), and the seek table of a count too small still lands. The
// encoder's tag no longer checks out (or, at a constant bitrate, the count's frames do not fill
// the byte count): the frames are counted, and the length told is the data's.
struct WrongCountCase {
    const char* sName;
    int nDelta;     // added to the count, or
    int nDivisor;   // the count divided by this
};

const WrongCountCase kWrongCounts[] = {
    {"more", 3, 1}, {"one_less", -1, 1}, {"half", 0, 2},
};

TEST_F(MpegGaplessTest, FramesBeyondOrShortOfTheXingCountPlayAsTheDataHoldsThem)
{
    for (const char* encoder : {"lame -S -b 128", "lame -S -V 4"}) {
        SCOPED_TRACE(encoder);
        const std::string original = encoded(std::string("count_") + (encoder[9] == 'b' ? "cbr" : "vbr"), encoder, 2, 1);
        const Bytes bytes = readFile(original);
        const XingPlaces places = findXing(bytes);
        ASSERT_NE(places.nCountAt, 0u);
        const uint32_t count = xingCount(bytes, places);
        for (const WrongCountCase& c : kWrongCounts) {
            SCOPED_TRACE(c.sName);
            Bytes patched = bytes;
            setXingCount(patched, places, uint32_t(int64_t(count) + c.nDelta) / uint32_t(c.nDivisor), false);
            const std::string file = original + "." + c.sName + ".mp3";
            writeFile(file, patched);
            const Pcm reference = ffmpegDecode(file, true);
            ASSERT_GT(reference.frames(), 40000u);
            for (const ZVON_MODE mode : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_ACCURATE_TIME)}) {
                SCOPED_TRACE(mode);
                MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), patched, mode);
                ASSERT_EQ(codec.result(), ZVON_OK);
                EXPECT_EQ(codec.format().lengthpcm, reference.frames());
                expectLike(codec.read(0).aSamples, reference);
                // Seeks on either side of where the count places the padding.
                const long part = 1152;
                for (const long position : {long(reference.frames()) / 4, long(reference.frames()) / 2 + 100,
                                            long(reference.frames()) - part}) {
                    SCOPED_TRACE(position);
                    ASSERT_EQ(codec->setPosition(0, unsigned(position), ZVON_TIMEUNIT_PCM), ZVON_OK);
                    const Pcm heard = codec.read(size_t(part));
                    ASSERT_EQ(heard.frames(), size_t(part));
                    EXPECT_EQ(landing(reference, heard, position, 8, kMaxLsb), 0);
                }
            }
            for (const std::string options : {"", "--stream"}) {
                SCOPED_TRACE(options);
                expectLike(rendered(file, options), reference);
            }
        }
    }
}

// A count wrong all the same where nothing at the open gainsays it: the encoder's tag vouches for
// it (its checksum matches), or there is no tag, and the byte count is the file's. The length told
// at open is the count's; the frames read give way to the data where they contradict it (the data
// goes on past the counted frames, or ends before them): a sample holds every frame (grown past
// the count, or cut to the data), a stream plays every frame, loops on the data's length and
// then tells it, and all of it is what FFmpeg plays. A right count stays the length.
TEST_F(MpegGaplessTest, ACountTheFramesReadContradictGivesWayToTheData)
{
    const std::string original = encoded("vouched", "lame -S -V 4", 2, 1);
    const Bytes bytes = readFile(original);
    const XingPlaces places = findXing(bytes);
    ASSERT_NE(places.nCountAt, 0u);
    ASSERT_NE(places.nTagAt, 0u);
    Bytes untagged = bytes;
    std::memset(&untagged[places.nTagAt], 0, 4);  // no encoder's tag: no delay, padding or checksum
    const uint32_t count = xingCount(bytes, places);
    const struct {
        const char* sName;
        const Bytes* pBytes;
        uint32_t nCount;
    } cases[] = {
        {"right", &bytes, count},           {"more", &bytes, count + 3},          {"one_less", &bytes, count - 1},
        {"half", &bytes, count / 2},        {"untagged_more", &untagged, count + 2},
        {"untagged_one_less", &untagged, count - 1},
    };
    OpeningSystem system;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        Bytes patched = *c.pBytes;
        setXingCount(patched, places, c.nCount, true);
        const std::string file = original + "." + c.sName + ".mp3";
        writeFile(file, patched);
        const Pcm reference = ffmpegDecode(file, true);
        ASSERT_GT(reference.frames(), 40000u);
        const bool right = c.nCount == count;

        MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), patched, 0);
        ASSERT_EQ(codec.result(), ZVON_OK);
        EXPECT_TRUE(codec->m_nFlags & ZVON::Codec::kFlagLengthKnown);
        EXPECT_EQ(codec.format().lengthpcm == reference.frames(), right);
        expectLike(codec.read(0).aSamples, reference);
        EXPECT_EQ((codec->m_nFlags & ZVON::Codec::kFlagLengthKnown) != 0, right);

        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(file.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
        unsigned int length = 0;
        const std::vector<int16_t> held = soundSamples(sound, &length);
        EXPECT_EQ(length, reference.frames());
        expectLike(held, reference);
        sound->release();

        Pcm twice = reference;
        twice.aSamples.insert(twice.aSamples.end(), reference.aSamples.begin(), reference.aSamples.end());
        expectLike(rendered(file, ""), reference);
        expectLike(rendered(file, "--stream"), reference);
        expectLike(rendered(file, "--stream --loop 2"), twice);
    }
}

// The first file's "Xing" frame without its frame count (the flag cleared, the fields after it
// moved up, the encoder's checksum made to match): a tag that gives the delay and padding but
// places no padding.
Bytes withoutTheCount(const Bytes& bytes)
{
    const XingPlaces places = findXing(bytes);
    Bytes out = bytes;
    if (places.nCountAt == 0 || places.nTagAt == 0) {
        return {};
    }
    const size_t flagsAt = places.nCountAt - 1;
    out[flagsAt] = uint8_t(out[flagsAt] & ~1u);
    size_t frameEnd = 0;
    forEachFrame(bytes, [&](size_t at, const ZVON::MpegDecoder::Header& h) {
        if (frameEnd == 0) {
            frameEnd = at + size_t(h.nFrameSize) + 4;
        }
    });
    std::copy(bytes.begin() + long(places.nCountAt) + 4, bytes.begin() + long(frameEnd), out.begin() + long(places.nCountAt));
    std::fill(out.begin() + long(frameEnd) - 4, out.begin() + long(frameEnd), uint8_t(0));
    XingPlaces moved = places;
    moved.nTagAt -= 4;
    moved.nCountAt = 0;
    // The checksum alone is rewritten: the word written is the one already there.
    setXingWord(out, moved, moved.nTagAt, xingWord(out, moved.nTagAt), true);
    return out;
}

// Files joined one after another (a tagged file, then another tagged or bare one) play every
// frame after the first file's delay, as FFmpeg plays them: the first file's count describes only
// its own bytes, so nothing places its padding, which once was cut where its count ended (227 to
// 479 samples lost at the join). Where the data runs on only a little past the byte count (within
// a sixteenth of it), the count still places the padding; and a tag without a count places none.
// A seek lands on its sample in either file, whatever bitrates they have.
TEST_F(MpegGaplessTest, JoinedFilesPlayEveryFrameAfterTheFirstFilesDelayAsFfmpegDoes)
{
    const Bytes first = readFile(encoded("joined_first", "lame -S -V 2", 2, 3));
    const Bytes firstCbr = readFile(encoded("joined_first_cbr", "lame -S -b 128", 2, 3));
    const Bytes second = readFile(encoded("joined_second", "lame -S -V 2", 2, 2));
    const Bytes bare = readFile(encoded("joined_bare", "lame -S -t -b 128", 2, 2));
    const Bytes secondCbr = readFile(encoded("joined_second_cbr", "lame -S -b 192", 2, 2));
    Bytes shortTail;  // the bare file's first frames, within a sixteenth of the first file's bytes
    forEachFrame(bare, [&](size_t at, const ZVON::MpegDecoder::Header& h) {
        if (shortTail.size() + size_t(h.nFrameSize) + 4 < first.size() / 16) {
            shortTail.insert(shortTail.end(), bare.begin() + long(at), bare.begin() + long(at) + h.nFrameSize + 4);
        }
    });
    ASSERT_FALSE(shortTail.empty());
    const auto joined = [](const Bytes& a, const Bytes& b) {
        Bytes out = a;
        out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    const struct {
        const char* sName;
        Bytes aBytes;
    } cases[] = {
        {"two_tagged", joined(first, second)},
        {"tagged_one_bitrate_then_bare", joined(firstCbr, bare)},
        {"one_bitrate_then_another", joined(firstCbr, secondCbr)},
        {"one_bitrate_then_variable", joined(firstCbr, second)},
        {"a_few_frames_past_the_byte_count", joined(first, shortTail)},
        {"tag_without_count", withoutTheCount(first)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        ASSERT_FALSE(c.aBytes.empty());
        const std::string file = mpegTemp(std::string(c.sName) + ".mp3");
        writeFile(file, c.aBytes);
        const Pcm reference = ffmpegDecode(file, true);
        ASSERT_GT(reference.frames(), 44100u);
        for (const ZVON_MODE mode : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_ACCURATE_TIME)}) {
            SCOPED_TRACE(mode);
            MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), c.aBytes, mode);
            ASSERT_EQ(codec.result(), ZVON_OK);
            if (codec->m_nFlags & ZVON::Codec::kFlagLengthKnown) {
                EXPECT_EQ(codec.format().lengthpcm, reference.frames());
            }
            const Pcm all = codec.read(0);
            expectLike(all.aSamples, reference);
            // A seek lands on its sample, in either file: the first one's bitrate is not the
            // second's, and seeks by it landed in the wrong frame past the join. (A variable
            // bitrate without a count has nothing to seek by but its first frame's size.)
            if (std::string(c.sName) == "tag_without_count") {
                continue;
            }
            const long count = 1152;
            for (const long position : {1000L, long(all.frames()) / 3, long(all.frames()) * 2 / 3 + 17,
                                        long(all.frames()) - count - 5}) {
                SCOPED_TRACE(position);
                ASSERT_EQ(codec->setPosition(0, unsigned(position), ZVON_TIMEUNIT_PCM), ZVON_OK);
                const Pcm part = codec.read(size_t(count));
                ASSERT_EQ(part.frames(), size_t(count));
                EXPECT_EQ(landing(all, part, position, 8), 0);
            }
        }
        const std::string info = capture("'" + filetest::kInfo + "' --accurate '" + file + "'");
        EXPECT_NE(info.find("length_pcm: " + std::to_string(reference.frames()) + "\n"), std::string::npos) << info;
        for (const std::string options : {"", "--stream"}) {
            SCOPED_TRACE(options);
            expectLike(rendered(file, options), reference);
        }
    }
}

// The length zvon-info tells of a file (with `options`), -1 when it tells none.
long toldLength(const std::string& file, const std::string& options = "")
{
    const std::string info = capture("'" + filetest::kInfo + "' " + options + " '" + file + "'");
    const size_t at = info.find("length_pcm: ");
    return at == std::string::npos || !std::isdigit(static_cast<unsigned char>(info[at + 12]))
               ? -1
               : std::stol(info.substr(at + 12));
}

// Files joined one after another with tags between them (lame's own ID3v1 block at the first
// file's end or ID3v2 tag at the second's start, an APE tag, an APE tag and an ID3v1 block, an
// ID3v1 block and an ID3v2 tag with its footer, an APE tag without its header holding a picture
// longer than a search for a frame goes) play whole, opened (every length told), loaded and
// streamed: every frame of both, as FFmpeg plays the same files joined without the tags (FFmpeg
// itself drops a frame or two where it meets a tag between frames). The count of the first file
// was taken as borne out where a tag, not a frame, followed the frames it counts, and the engine
// stopped at the first file's end.
TEST_F(MpegGaplessTest, FilesJoinedWithTagsBetweenThemPlayWhole)
{
    const Bytes first = readFile(encoded("tags_first", "lame -S -V 2", 2, 3));
    const Bytes second = readFile(encoded("tags_second", "lame -S -V 2", 2, 6));
    const Bytes lameV1 = [&] {
        const Bytes b = readFile(encoded("tags_lame_v1", "lame -S -V 2 --tt First --ta Someone --id3v1-only", 2, 1));
        return Bytes(b.end() - 128, b.end());
    }();
    const Bytes lameV2 = [&] {
        const Bytes b = readFile(encoded("tags_lame_v2", "lame -S -V 2 --tt Second --ta Someone --id3v2-only", 2, 1));
        const size_t size = 10 + (size_t(b[6]) << 21 | size_t(b[7]) << 14 | size_t(b[8]) << 7 | b[9]);
        return Bytes(b.begin(), b.begin() + long(size));
    }();
    ASSERT_EQ(std::string(lameV1.begin(), lameV1.begin() + 3), "TAG");
    ASSERT_EQ(std::string(lameV2.begin(), lameV2.begin() + 3), "ID3");
    const Bytes ape = tagbytes::ape({{"Title", "First"}, {"Artist", "Someone"}});
    const Bytes v1 = tagbytes::id3v1("First", "Someone");
    const Bytes v2 = tagbytes::id3v2({{"TIT2", "Second"}, {"TPE1", "Someone"}}, true);
    // An APE tag as writers leave one at a file's end: its items (a picture of 20 KB, longer
    // than any search for a frame goes) and its footer, without its header.
    const Bytes apeCoverArt = [] {
        std::string picture = "\xFF\xD8\xFF\xE0";
        uint32_t state = 12345;
        while (picture.size() < 20000) {
            state = state * 1103515245u + 12345u;
            picture.push_back(char(state >> 24));
        }
        Bytes tag = tagbytes::ape({{"Title", "First"}, {"Cover Art (Front)", "cover.jpg" + std::string(1, '\0') + picture}});
        tag.erase(tag.begin(), tag.begin() + 32);
        tag[tag.size() - 32 + 23] &= 0x7F;  // the footer: no header
        return tag;
    }();
    const struct {
        const char* sName;
        std::vector<Bytes> aTags;
    } cases[] = {
        {"lame_id3v1_after_the_first", {lameV1}},
        {"lame_id3v2_before_the_second", {lameV2}},
        {"ape_after_the_first", {ape}},
        {"ape_and_id3v1_after_the_first", {ape, v1}},
        {"id3v1_then_id3v2_with_its_footer", {v1, v2}},
        {"ape_without_its_header_and_a_picture_after_the_first", {apeCoverArt}},
        {"ape_without_its_header_and_a_picture_then_id3v2", {apeCoverArt, lameV2}},
    };
    Bytes bare = first;
    bare.insert(bare.end(), second.begin(), second.end());
    const std::string bareFile = mpegTemp("tags_bare.mp3");
    writeFile(bareFile, bare);
    const Pcm reference = ffmpegDecode(bareFile, true);
    ASSERT_GT(reference.frames(), 8u * 44100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        Bytes joined = first;
        for (const Bytes& tag : c.aTags) {
            joined.insert(joined.end(), tag.begin(), tag.end());
        }
        joined.insert(joined.end(), second.begin(), second.end());
        const std::string file = mpegTemp(std::string(c.sName) + ".mp3");
        writeFile(file, joined);
        for (const ZVON_MODE mode : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_ACCURATE_TIME)}) {
            SCOPED_TRACE(mode);
            MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), joined, mode);
            ASSERT_EQ(codec.result(), ZVON_OK);
            if (codec->m_nFlags & ZVON::Codec::kFlagLengthKnown) {
                EXPECT_EQ(codec.format().lengthpcm, reference.frames());
            }
            expectLike(codec.read(0).aSamples, reference);
        }
        EXPECT_EQ(toldLength(file), long(reference.frames()));
        EXPECT_EQ(toldLength(file, "--accurate"), long(reference.frames()));
        for (const std::string options : {"", "--stream"}) {
            SCOPED_TRACE(options);
            expectLike(rendered(file, options), reference);
        }
    }
}

// A "VBRI" frame (a frame count and byte count behind the first frame's header, as another
// encoder writes them) describes the file and holds no audio, as FFmpeg reads it: the file plays
// FFmpeg's samples, loaded and streamed, and its length is the count's. It played as a frame of
// silence first, every sample a frame late, and its length was estimated from its size.
TEST_F(MpegGaplessTest, AVbriFrameDescribesTheFileAndPlaysNoAudio)
{
    // Frames without a "Xing" frame, and a frame of 128 kbit/s in front holding the header.
    const Bytes frames = readFile(encoded("vbri_frames", "lame -S -t -V 4", 2, 3));
    uint32_t count = 0;
    forEachFrame(frames, [&](size_t, const ZVON::MpegDecoder::Header&) { ++count; });
    ASSERT_GT(count, 100u);
    Bytes file = {frames[0], frames[1], uint8_t((frames[2] & 0x0F) | 0x90), frames[3]};
    const size_t frameBytes = 144 * 128000 / 44100 + ((file[2] >> 1) & 1);
    file.resize(frameBytes, 0);
    const auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file[at + size_t(i)] = uint8_t(v >> (8 * (bytes - 1 - i)));
        }
    };
    std::memcpy(&file[36], "VBRI", 4);
    put(40, 1, 2);                                   // version
    put(42, 1104, 2);                                // delay
    put(44, 75, 2);                                  // quality
    put(46, uint32_t(frameBytes + frames.size()), 4);  // bytes
    put(50, count, 4);                               // frames
    file.insert(file.end(), frames.begin(), frames.end());
    const std::string path = mpegTemp("vbri.mp3");
    writeFile(path, file);
    const Pcm reference = ffmpegDecode(path, true);
    ASSERT_EQ(reference.frames(), size_t(count) * 1152);
    EXPECT_EQ(toldLength(path), long(reference.frames()));
    for (const std::string options : {"", "--stream"}) {
        SCOPED_TRACE(options);
        expectLike(rendered(path, options), reference);
    }
}

} // namespace
