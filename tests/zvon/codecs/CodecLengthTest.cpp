// Every codec's length against FFmpeg's decoding of the same file, over a corpus of files made at
// test time: MP3 at a constant and a variable bitrate, with and without a "Xing" or "Info" frame
// and an encoder's tag, MPEG-2, mono, and headers that lie (a frame count above or below the
// data's, with the encoder's checksum stale or made to match, a file cut short, a tag after the
// last frame); WAV, FLAC and Ogg Vorbis besides. What a caller is told (a sample's, a compressed
// sample's and a stream's length, with and without accurate time) and what plays (the codec read
// to its end, a stream rendered) is FFmpeg's count of frames, its gapless one: an MP3 without an
// encoder's tag plays every decoded frame, one with it the encoded audio alone (without the
// encoder's delay and padding); a frame the file's end cuts short is left out, where FFmpeg
// decodes what there is of it. The one length that may differ is a stream's before it plays:
// where nothing tells the length but the first frame's size (no frame count), it is an estimate,
// flagged as one, never shorter than the sound at one bitrate (at a variable one it may be
// either); where a count lies and nothing at the open gainsays it (the byte count is the file's,
// the checksum matches), it is the count's. Either way the stream plays the data's.
// In CI a small corpus (3 to 7 s files); RAVELMOOR_CODECS_EXHAUSTIVE=1 runs 1 s to 10 min files
// of every encoder.
#include "MpegTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace mpegtest;

// How a file is changed after encoding.
enum class Lie {
    kNone,
    kCountMore,           // the frame count 3 above the data's, the encoder's checksum left stale
    kCountHalf,           // half the count, stale
    kCountLessVouched,    // one below, the checksum made to match
    kCountMoreVouched,    // two above, the checksum made to match
    kUntaggedCountMore,   // no encoder's tag, and two above
    kCut,                 // the file cut between two frames, after some 60% of its bytes
    kCutInFrame,          // the file cut inside a frame, after 60% of its bytes
    kCutInFrameFalseSync, // cut in a frame's last byte, its body holding a small frame's header
    kTrailingTag,         // a 128-byte "TAG" block after the last frame
};

struct LengthFile {
    std::string sName;
    std::string sMaker;  // a command line to which the WAV input and the output file are added
    std::string sExtension;
    int nChannels;
    int nSeconds;
    Lie eLie;
};

const char* lieName(Lie lie)
{
    switch (lie) {
    case Lie::kNone: return "";
    case Lie::kCountMore: return "_count_more";
    case Lie::kCountHalf: return "_count_half";
    case Lie::kCountLessVouched: return "_count_less_vouched";
    case Lie::kCountMoreVouched: return "_count_more_vouched";
    case Lie::kUntaggedCountMore: return "_untagged_count_more";
    case Lie::kCut: return "_cut";
    case Lie::kCutInFrame: return "_cut_in_frame";
    case Lie::kCutInFrameFalseSync: return "_cut_in_frame_false_sync";
    case Lie::kTrailingTag: return "_trailing_tag";
    }
    return "";
}

bool variableBitrate(const LengthFile& f)
{
    return f.sMaker.find(" -V ") != std::string::npos || f.sMaker.find("--abr") != std::string::npos;
}

// A lie nothing at the open can see: the count is all the open has to go by.
bool hiddenAtOpen(const LengthFile& f)
{
    // At a variable bitrate no frame size checks the count either.
    return f.eLie == Lie::kCountLessVouched || f.eLie == Lie::kCountMoreVouched ||
           (f.eLie == Lie::kUntaggedCountMore && variableBitrate(f));
}

struct LengthMaker {
    const char* sName;
    const char* sMaker;
    const char* sExtension;
    int nChannels;
    bool bXing;  // writes a frame count
};

const LengthMaker kMp3Makers[] = {
    {"cbr128", "lame -S -b 128", ".mp3", 2, true},
    {"cbr192", "lame -S -b 192", ".mp3", 2, true},
    {"vbr2", "lame -S -V 2", ".mp3", 2, true},
    {"vbr4", "lame -S -V 4", ".mp3", 2, true},
    {"abr_mono", "lame -S --abr 64 -m m", ".mp3", 1, true},
    {"vbr_mpeg2", "lame -S -V 4 --resample 22.05", ".mp3", 2, true},
    {"ffmpeg_cbr", "sh -c 'ffmpeg -v error -y -i \"$0\" -c:a libmp3lame -b:a 160k \"$1\"'", ".mp3", 2, true},
    {"bare_cbr", "lame -S -t -b 128", ".mp3", 2, false},
    {"bare_vbr", "lame -S -t -V 4", ".mp3", 2, false},
};

const LengthMaker kOtherMakers[] = {
    {"wav", "sh -c 'sox \"$0\" -b 16 \"$1\"'", ".wav", 2, false},
    {"flac", "sh -c 'sox \"$0\" -b 16 \"$1\"'", ".flac", 2, false},
    {"ogg", "sh -c 'sox \"$0\" -C 3 \"$1\"'", ".ogg", 2, false},
};

std::vector<LengthFile> lengthCorpus()
{
    std::vector<LengthFile> files;
    const auto add = [&](const LengthMaker& m, int seconds, Lie lie) {
        files.push_back({std::string(m.sName) + "_" + std::to_string(seconds) + "s" + lieName(lie), m.sMaker,
                         m.sExtension, m.nChannels, seconds, lie});
    };
    const char* every = std::getenv("RAVELMOOR_CODECS_EXHAUSTIVE");
    if (every && *every && std::string(every) != "0") {
        for (const int seconds : {1, 3, 6, 10, 45, 200, 600}) {
            for (const LengthMaker& m : kMp3Makers) {
                add(m, seconds, Lie::kNone);
                if (m.bXing) {
                    for (const Lie lie : {Lie::kCountMore, Lie::kCountHalf, Lie::kCountLessVouched,
                                          Lie::kCountMoreVouched, Lie::kUntaggedCountMore}) {
                        add(m, seconds, lie);
                    }
                }
                add(m, seconds, Lie::kCut);
                add(m, seconds, Lie::kCutInFrame);
                add(m, seconds, Lie::kCutInFrameFalseSync);
                add(m, seconds, Lie::kTrailingTag);
            }
            for (const LengthMaker& m : kOtherMakers) {
                add(m, seconds, Lie::kNone);
            }
        }
        return files;
    }
    // Longer than 6 s: a sample of an unsure length starts at 262,144 frames and grows.
    const LengthMaker& cbr = kMp3Makers[0];
    const LengthMaker& vbr = kMp3Makers[3];
    for (const Lie lie : {Lie::kNone, Lie::kCountMore, Lie::kUntaggedCountMore, Lie::kCut, Lie::kCutInFrame}) {
        add(cbr, 7, lie);
    }
    for (const Lie lie : {Lie::kNone, Lie::kCountHalf, Lie::kCountLessVouched, Lie::kCountMoreVouched,
                          Lie::kUntaggedCountMore, Lie::kTrailingTag}) {
        add(vbr, 7, lie);
    }
    add(kMp3Makers[4], 3, Lie::kNone);
    add(kMp3Makers[5], 7, Lie::kNone);
    add(kMp3Makers[7], 3, Lie::kNone);
    add(kMp3Makers[7], 3, Lie::kCutInFrameFalseSync);
    add(kMp3Makers[8], 7, Lie::kNone);
    for (const LengthMaker& m : kOtherMakers) {
        add(m, 7, Lie::kNone);
    }
    return files;
}

// A corpus file in the test's folder (empty when a tool failed), and the one FFmpeg's count is
// taken of: the same, but for a file cut inside a frame, the file up to that frame. FFmpeg
// decodes what there is of a frame the file's end cuts short; the engine leaves it out.
struct MadeLengthFile {
    std::string sFile;
    std::string sReference;
};

MadeLengthFile madeLengthFile(const LengthFile& f)
{
    const std::string wav = makeSignal(f.sName, f.nChannels, f.nSeconds);
    const std::string encoded = mpegTemp(f.sName + "_clean" + f.sExtension);
    if (!run(f.sMaker + " '" + wav + "' '" + encoded + "'")) {
        return {};
    }
    if (f.eLie == Lie::kNone) {
        return {encoded, encoded};
    }
    Bytes bytes = readFile(encoded);
    const XingPlaces places = findXing(bytes);
    const bool needsCount = f.eLie != Lie::kCut && f.eLie != Lie::kCutInFrame &&
        f.eLie != Lie::kCutInFrameFalseSync && f.eLie != Lie::kTrailingTag;
    if (needsCount && places.nCountAt == 0) {
        return {};
    }
    const uint32_t count = needsCount ? xingCount(bytes, places) : 0;
    // The frame the byte 60% of the way in falls in: where it starts, and where it ends.
    size_t frameStart = 0;
    size_t frameEnd = 0;
    forEachFrame(bytes, [&](size_t at, const ZVON::MpegDecoder::Header& h) {
        if (at <= bytes.size() * 6 / 10) {
            frameStart = at;
            frameEnd = at + size_t(h.nFrameSize) + 4;
        }
    });
    Bytes whole;
    switch (f.eLie) {
    case Lie::kNone: break;
    case Lie::kCountMore: setXingCount(bytes, places, count + 3, false); break;
    case Lie::kCountHalf: setXingCount(bytes, places, count / 2, false); break;
    case Lie::kCountLessVouched: setXingCount(bytes, places, count - 1, true); break;
    case Lie::kCountMoreVouched: setXingCount(bytes, places, count + 2, true); break;
    case Lie::kUntaggedCountMore:
        if (places.nTagAt) {
            std::memset(&bytes[places.nTagAt], 0, 4);
        }
        setXingCount(bytes, places, count + 2, false);
        break;
    case Lie::kCut: bytes.resize(frameStart); break;
    case Lie::kCutInFrame:
        bytes.resize(std::min(frameEnd - 1, std::max(frameStart + 4, bytes.size() * 6 / 10)));
        whole.assign(bytes.begin(), bytes.begin() + long(frameStart));
        break;
    case Lie::kCutInFrameFalseSync: {
        // The cut frame's body holds, 100 bytes in, what reads as the header of a 32 kbps frame
        // of the same kind, whole before the cut: no frame that plays, since playing ends at the
        // frame the data ends inside.
        bytes.resize(frameEnd - 1);
        const size_t at = frameStart + 100;
        if (at + 144 > bytes.size()) {  // 32 kbps frames hold 144 bytes at most
            return {};
        }
        std::memcpy(&bytes[at], &bytes[frameStart], 4);
        bytes[at + 2] = uint8_t((bytes[at + 2] & 0x0F) | 0x10);  // bitrate index 1
        whole.assign(bytes.begin(), bytes.begin() + long(frameStart));
        break;
    }
    case Lie::kTrailingTag: {
        Bytes tag(128, ' ');
        std::memcpy(tag.data(), "TAGA title", 10);
        bytes.insert(bytes.end(), tag.begin(), tag.end());
        break;
    }
    }
    const std::string out = mpegTemp(f.sName + f.sExtension);
    writeFile(out, bytes);
    if (whole.empty()) {
        return {out, out};
    }
    const std::string reference = mpegTemp(f.sName + "_whole_frames" + f.sExtension);
    writeFile(reference, whole);
    return {out, reference};
}

class CodecLengthTest : public filetest::ToolTest<>, public ::testing::WithParamInterface<LengthFile> {
protected:
    CodecLengthTest() : ToolTest({"sox", "lame", "ffmpeg", "ffprobe"}) {}

    // The long files of the whole corpus come to gigabytes: each case takes its own away.
    void TearDown() override
    {
        const std::filesystem::path mine(mpegTemp(""));
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(mine.parent_path(), ignored)) {
            if (entry.path().filename().string().starts_with(mine.filename().string())) {
                std::filesystem::remove(entry.path(), ignored);
            }
        }
    }
};

TEST_P(CodecLengthTest, IsTheLengthFfmpegDecodes)
{
    const LengthFile& f = GetParam();
    const MadeLengthFile made = madeLengthFile(f);
    const std::string& file = made.sFile;
    ASSERT_FALSE(file.empty());
    const Pcm reference = ffmpegDecode(made.sReference, true);
    ASSERT_GT(reference.frames(), 0u);
    const unsigned int frames = unsigned(reference.frames());
    const bool mp3 = f.sExtension == ".mp3";

    // What the codec plays, and the length it tells where it calls the length final. An
    // estimate is no shorter than the sound where the first frame's size is every frame's.
    bool estimated = false;
    const bool bounding = !variableBitrate(f);
    if (mp3) {
        for (const ZVON_MODE mode : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_ACCURATE_TIME)}) {
            SCOPED_TRACE(mode);
            MpegCodec codec(ZVON::CodecMPEG::getDescriptionEx(), readFile(file), mode);
            ASSERT_EQ(codec.result(), ZVON_OK);
            const bool final = (codec->m_nFlags & ZVON::Codec::kFlagLengthKnown) != 0;
            if (final && !hiddenAtOpen(f)) {
                EXPECT_EQ(codec.format().lengthpcm, frames);
            } else if (!final && bounding) {
                EXPECT_GE(codec.format().lengthpcm, frames);
            }
            estimated = estimated || !final;
            EXPECT_EQ(codec.read().frames(), reference.frames());
        }
    }

    // What a caller is told.
    OpeningSystem system;
    // Those that read the data before they tell, and those that only open (a stream, a sound only
    // opened, as zvon-info does).
    std::vector<ZVON_MODE> modes = {ZVON_MODE_CREATE_SAMPLE,
                                    ZVON_MODE_CREATE_SAMPLE | ZVON_MODE_ACCURATE_TIME,
                                    ZVON_MODE_CREATE_STREAM | ZVON_MODE_ACCURATE_TIME,
                                    ZVON_MODE_OPEN_ONLY | ZVON_MODE_ACCURATE_TIME,
                                    ZVON_MODE_CREATE_STREAM,
                                    ZVON_MODE_OPEN_ONLY};
    if (mp3) {
        modes.push_back(ZVON_MODE_CREATE_COMPRESSED);
    }
    for (const ZVON_MODE mode : modes) {
        SCOPED_TRACE(mode);
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(file.c_str(), ZVON_MODE_SOFTWARE | mode, nullptr, &sound), ZVON_OK);
        unsigned int length = 0;
        EXPECT_EQ(sound->getLength(&length, ZVON_TIMEUNIT_PCM), ZVON_OK);
        const bool onlyOpened = mode == ZVON_MODE_CREATE_STREAM || mode == ZVON_MODE_OPEN_ONLY;
        if (!onlyOpened || (!hiddenAtOpen(f) && !estimated)) {
            EXPECT_EQ(length, frames);
        } else if (estimated && bounding) {
            EXPECT_GE(length, frames);
        }
        sound->release();
    }

    // What the tool prints.
    const std::string info = capture("'" + std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-info' '" + file + "'");
    const size_t at = info.find("length_pcm: ");
    ASSERT_NE(at, std::string::npos) << info;
    const unsigned long printed = std::stoul(info.substr(at + 12));
    if (!hiddenAtOpen(f) && !estimated) {
        EXPECT_EQ(printed, frames);
    } else if (estimated && bounding) {
        EXPECT_GE(printed, frames);
    }

    // What a stream plays, once and twice over.
    const std::vector<int16_t> once = rendered(file, "--stream");
    EXPECT_EQ(once.size() / size_t(f.nChannels), reference.frames());
    const std::vector<int16_t> twice = rendered(file, "--stream --loop 2");
    EXPECT_EQ(twice.size() / size_t(f.nChannels), 2 * reference.frames());
}

INSTANTIATE_TEST_SUITE_P(Corpus, CodecLengthTest, ::testing::ValuesIn(lengthCorpus()),
                         [](const ::testing::TestParamInfo<LengthFile>& p) { return p.param.sName; });

} // namespace
