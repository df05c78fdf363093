// Sentences of compressed subsounds: the samples of a sound bank kept compressed (IMA ADPCM, MP3
// made by lame) and played one entry after another through a decoding unit render exactly as the
// same bank's samples decoded when loaded and played in the same order: straight through, looped
// over the whole sentence and over a loop across entries, and from seeks into later entries.
#include "DecodeTestSupport.h"
#include "PlaybackTestSupport.h"
#include "SoundI.h"
#include "codecs/ZsbTestSupport.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using decodetest::Play;
using zvontest::Renderer;

// Renders the bank's sentence `order` at the bank's rate, its samples decoded or kept compressed.
std::vector<int16_t> renderSentence(const std::string& path, int rate, ZVON_MODE mode, const std::vector<int>& order,
                                    const Play& play)
{
    Renderer r(mode & ZVON_MODE_CREATE_COMPRESSED ? "sentence_kept" : "sentence_decoded", rate, 2);
    ZVON::Sound* bank = nullptr;
    EXPECT_EQ(r->createSound(path.c_str(), ZVON_MODE_SOFTWARE | decodetest::loopMode(play) | mode, nullptr, &bank),
              ZVON_OK);
    // EXPECT does not stop the function, so a bank that failed to load must leave here. The empty
    // result then fails the minimum length in expectSameRender.
    if (!bank) {
        return {};
    }
    auto* parent = static_cast<ZVON::SoundI*>(bank);
    // The order is set on the bank itself, and the bank, not one of its subsounds, is what gets
    // played.
    EXPECT_EQ(parent->setSubSoundSentence(order.data(), int(order.size())), ZVON_OK);
    // Checks that the bank really was kept compressed, or decoded, as asked. Otherwise both
    // renders could take the same path and agree without testing the units.
    EXPECT_EQ((parent->m_nMode & ZVON_MODE_CREATE_COMPRESSED) != 0, (mode & ZVON_MODE_CREATE_COMPRESSED) != 0);
    decodetest::playThrough(r, bank, play);
    bank->release();
    return r.finish();
}

// Both renders agree frame for frame over what both hold, and the sentence was heard (not
// silence). A decoding unit ends at the end of its block, so the kept render may go on for
// up to `slack` frames of silence.
void expectSameRender(const std::vector<int16_t>& kept, const std::vector<int16_t>& decoded, size_t slack)
{
    // Two empty or very short renders would agree trivially. Sizes count interleaved stereo
    // values, so this asks for at least two blocks of frames.
    ASSERT_GE(decoded.size(), size_t(4 * Renderer::kBlock));
    const size_t common = std::min(kept.size(), decoded.size());
    // The slack is in frames and the sizes are in values, two to a frame.
    EXPECT_LE(std::max(kept.size(), decoded.size()) - common, 2 * slack);
    const auto differ = std::mismatch(kept.begin(), kept.begin() + long(common), decoded.begin());
    EXPECT_EQ(differ.first, kept.begin() + long(common))
        << "first difference at frame " << (differ.first - kept.begin()) / 2;
    // Whichever render is longer, what it holds beyond the other must be zeros, so a lost or
    // repeated piece of sound cannot hide in the slack.
    const std::vector<int16_t>& longer = kept.size() > common ? kept : decoded;
    EXPECT_TRUE(std::all_of(longer.begin() + long(common), longer.end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](int16_t v) { return v != 0; }));
}

// In oPlay the first three values are the extra loop passes, the loop's start and its length; the
// last two say when to seek (-1 for not at all, 0 before starting) and to which frame. Positions
// count from the start of the sentence, not of an entry.
struct Case {
    const char* sName;
    std::vector<int> aOrder;
    Play oPlay;
};

void runCases(const std::string& path, int rate, size_t slack, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        // The bank decoded at load is the reference; the same order and the same loop or seek are
        // then repeated with the samples kept compressed.
        const std::vector<int16_t> decoded = renderSentence(path, rate, 0, c.aOrder, c.oPlay);
        const std::vector<int16_t> kept = renderSentence(path, rate, ZVON_MODE_CREATE_COMPRESSED, c.aOrder, c.oPlay);
        expectSameRender(kept, decoded, slack);
    }
}

TEST(DSPCodecSentenceTest, AdpcmSubsoundsPlayAsTheDecodedOnesInTheSameOrder)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const int rate = 22050;
        zsbtest::Bank bank;
        // Whole multiples of the 64 frames in a block, so an entry ends exactly where its last
        // block does and no padding comes between entries.
        const unsigned int lengths[] = {64 * 40, 64 * 25, 64 * 60};
        for (int i = 0; i < 3; ++i) {
            zsbtest::Sample s;
            s.sName = "adpcm" + std::to_string(i);
            s.nChannels = channels;
            s.nFrequency = rate;
            s.nMode = 0x400000 | (channels == 2 ? 0x20000000u : 0u);
            s.nLength = lengths[i];
            // The last argument of signal16 differs for each sample (1, 8, 15), to give the
            // entries different content and make a wrong order audible in the comparison.
            s.aData = zsbtest::imaEncode(zsbtest::signal16(lengths[i], channels, 7 * i + 1), channels,
                                         channels == 2 ? zsbtest::Layout::kStereoInterleaved : zsbtest::Layout::kMono);
            bank.aSamples.push_back(s);
        }
        const std::string path = zvontest::testFilePath("zvon_sentence_", "adpcm" + std::to_string(channels) + ".zsb");
        filetest::writeFile(path, bank.bytes());
        // Entry 0 is played twice and so counted twice: 3840 + 2560 + 1600 + 2560 = 10560 frames.
        const unsigned int total = lengths[2] + lengths[0] + lengths[1] + lengths[0];
        // Comparing the two renders alone would miss a mistake they share, so the stereo bank is
        // also checked against an independent decode. The render has two channels, so the values
        // line up one to one.
        if (channels == 2) {
            // The order itself: the entries' blocks as the tests' own decoder reads them, in turn.
            std::vector<int16_t> expected;
            for (int entry : {2, 0, 1, 0}) {
                const std::vector<int16_t> part =
                    zsbtest::imaDecode(bank.aSamples[size_t(entry)].aData, 2, zsbtest::Layout::kStereoInterleaved);
                expected.insert(expected.end(), part.begin(), part.end());
            }
            const std::vector<int16_t> kept = renderSentence(path, rate, ZVON_MODE_CREATE_COMPRESSED, {2, 0, 1, 0}, {});
            // The render may run past the sentence, so only its beginning is compared.
            ASSERT_GE(kept.size(), expected.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), kept.begin()));
        }
        // The loop across entries starts at 3840 - 1000 = 2840 and ends at 5185, taking 1000
        // frames of the first entry and 1345 of the second. The seeks land inside blocks: 6477 is
        // frame 77 of the third entry, 13 frames into its second block, and 1234 is 18 frames into
        // a block.
        runCases(path, rate, Renderer::kBlock,
                 {
                     {"entries in their order", {2, 0, 1, 0}, {}},
                     {"the whole sentence once more", {2, 0, 1, 0}, {1, 0, total, -1, 0}},
                     {"a loop across two entries, three times more", {2, 0, 1, 0}, {3, lengths[2] - 1000, 2345, -1, 0}},
                     {"a seek into the third entry before starting", {2, 0, 1, 0}, {0, 0, 0, 0, lengths[2] + lengths[0] + 77}},
                     {"a seek back into the first entry while playing", {2, 0, 1, 0}, {0, 0, 0, 20, 1234}},
                 });
    }
}

TEST(DSPCodecSentenceTest, MpegSubsoundsPlayAsTheDecodedOnesInTheSameOrder)
{
    if (!filetest::have("sox") || !filetest::have("lame")) {
        GTEST_SKIP() << "sox or lame is not installed";
    }
    const int rate = 44100;
    zsbtest::Bank bank;
    const char* synth[] = {"sine 300-2000 pinknoise", "square 440 brownnoise", "sine 2000-200 whitenoise"};
    const double seconds[] = {0.4, 0.25, 0.3};
    std::vector<unsigned int> lengths;
    for (int i = 0; i < 3; ++i) {
        const std::string wav = zvontest::testFilePath("zvon_sentence_", "mpeg" + std::to_string(i) + ".wav");
        const std::string mp3 = zvontest::testFilePath("zvon_sentence_", "mpeg" + std::to_string(i) + ".mp3");
        // With -R sox produces the same noise on every run.
        ASSERT_TRUE(filetest::run("sox -R -n -r " + std::to_string(rate) + " -b 16 -c 2 '" + wav + "' synth " +
                                  std::to_string(seconds[i]) + " " + synth[i] + " gain -8"));
        // With -t lame writes no Info frame, so the bank's data starts with a frame of sound.
        ASSERT_TRUE(filetest::run("lame -S -t -b 96 '" + wav + "' '" + mp3 + "'"));
        zsbtest::Sample s;
        s.sName = "mpeg" + std::to_string(i);
        s.nChannels = 2;
        s.nFrequency = rate;
        s.nMode = 0x200;
        // The length is that of the source: 17640, 11025 and 13230 frames. None is a multiple of
        // 1152, so each entry has to end partway through an MPEG frame's worth of output.
        s.nLength = unsigned(seconds[i] * rate);
        s.aData = filetest::readFile(mp3);
        lengths.push_back(s.nLength);
        bank.aSamples.push_back(s);
    }
    const std::string path = zvontest::testFilePath("zvon_sentence_", "mpeg.zsb");
    filetest::writeFile(path, bank.bytes());
    const unsigned int total = lengths[1] + lengths[0] + lengths[2];
    // The slack allows one MPEG frame of 1152 besides the mixing block. The loop runs from 8025 to
    // 15025, which is 3000 frames of the first entry and 4000 of the second; the seeks go to frame
    // 5000 of the last entry and frame 3333 of the second.
    runCases(path, rate, 1152 + Renderer::kBlock,
             {
                 {"entries in their order", {1, 0, 2}, {}},
                 {"the whole sentence once more", {1, 0, 2}, {1, 0, total, -1, 0}},
                 {"a loop across two entries, twice more", {1, 0, 2}, {2, lengths[1] - 3000, 7000, -1, 0}},
                 {"a seek into the last entry before starting", {1, 0, 2}, {0, 0, 0, 0, lengths[1] + lengths[0] + 5000}},
                 {"a seek forward into the second entry while playing", {1, 0, 2}, {0, 0, 0, 10, lengths[1] + 3333}},
             });
}

} // namespace
