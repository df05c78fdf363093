// What an MP3's first frame claims (its "Xing" or "Info" frame count and byte count, the encoder's
// tag's checksum made to match, as when the encoder wrote them) sizes no memory: a file whose
// claims are far too small (one frame, one byte), too small, too large or far too large (a
// quarter of a million frames over a hundred kilobytes) peaks, opened (zvon-info) and loaded
// whole (zvon-render), within a fixed margin of the honest file's peak, measured by the operating
// system for the tool's process (started from a small one, zvon_peak_memory), and plays what FFmpeg plays of it, loaded and streamed (a count
// of one frame once made it fail to play at all). In CI every claim of a variable bitrate (whose
// count nothing at the open checks but the bytes) and a constant bitrate's far too large count;
// RAVELMOOR_CODECS_EXHAUSTIVE=1 runs every claim of both kinds.
#include "MpegTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

using namespace mpegtest;

// Far above what a decoded sample of these files (a megabyte) or a heap's growth steps add, far
// below what one sized by a claim takes (over a gigabyte for the counts here).
constexpr long kMarginKb = 6 * 1024;

// A tool's run: whether it exited 0, and its peak resident memory.
struct ToolPeak {
    bool bExited0 = false;
    long nPeakKb = 0;
};

// Runs `program` with `args` through the small measuring program beside the tests, which takes
// the tool's peak resident set from the operating system's account of its ended process.
ToolPeak peakOf(const std::string& program, const std::vector<std::string>& args)
{
    std::string command = "'" + std::string(RAVELMOOR_BINARY_DIR) + "/tests/zvon_peak_memory' '" + program + "'";
    for (const std::string& a : args) {
        command += " '" + a + "'";
    }
    const std::string out = capture(command + "; echo \"exit: $?\"");
    ToolPeak peak;
    const size_t kb = out.find("peak_kb: ");
    const size_t status = out.find("exit: ");
    if (kb != std::string::npos && status != std::string::npos) {
        peak.nPeakKb = std::stol(out.substr(kb + 9));
        peak.bExited0 = std::stoi(out.substr(status + 6)) == 0;
    }
    return peak;
}

// What the file claims, and how.
enum class Claim { kCount, kBytes };
enum class Amount { kFarTooSmall, kTooSmall, kTooLarge, kFarTooLarge };

struct ClaimCase {
    const char* sName;
    Claim eClaim;
    Amount eAmount;
};

uint32_t claimed(uint32_t honest, Amount amount, Claim claim)
{
    switch (amount) {
    case Amount::kFarTooSmall: return 1;
    case Amount::kTooSmall: return honest / 2;
    case Amount::kTooLarge: return honest * 2;
    case Amount::kFarTooLarge: return claim == Claim::kCount ? 262144u : 1u << 30;
    }
    return honest;
}

const ClaimCase kClaims[] = {
    {"count_far_too_small", Claim::kCount, Amount::kFarTooSmall},
    {"count_too_small", Claim::kCount, Amount::kTooSmall},
    {"count_too_large", Claim::kCount, Amount::kTooLarge},
    {"count_far_too_large", Claim::kCount, Amount::kFarTooLarge},
    {"bytes_far_too_small", Claim::kBytes, Amount::kFarTooSmall},
    {"bytes_too_small", Claim::kBytes, Amount::kTooSmall},
    {"bytes_too_large", Claim::kBytes, Amount::kTooLarge},
    {"bytes_far_too_large", Claim::kBytes, Amount::kFarTooLarge},
};

class MpegClaimTest : public filetest::ToolTest<> {
protected:
    MpegClaimTest() : ToolTest({"sox", "lame", "ffmpeg", "ffprobe"}) {}
};

TEST_F(MpegClaimTest, ClaimsThatLieSizeNoMemoryAndPlayAsFfmpegPlaysThem)
{
    const char* every = std::getenv("RAVELMOOR_CODECS_EXHAUSTIVE");
    const bool all = every && *every && std::string(every) != "0";
    // A "Xing" frame (a variable bitrate) and an "Info" frame (a constant one), both with the
    // encoder's tag.
    const struct {
        const char* sName;
        const char* sEncoder;
        bool bEveryClaim;  // every claim in CI, else only the far too large count
    } encodings[] = {{"xing", "lame -S -V 2", true}, {"info", "lame -S -b 128", false}};
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.sName);
        const std::string honest = encoded(std::string("claims_") + e.sName, e.sEncoder, 2, 4);
        const Bytes bytes = readFile(honest);
        const XingPlaces places = findXing(bytes);
        ASSERT_NE(places.nCountAt, 0u);
        ASSERT_NE(places.nBytesAt, 0u);
        ASSERT_NE(places.nTagAt, 0u);
        const ToolPeak openedHonest = peakOf(filetest::kInfo, {honest});
        const ToolPeak loadedHonest = peakOf(filetest::kRender, {"-o", honest + ".wav", honest});
        ASSERT_TRUE(openedHonest.bExited0);
        ASSERT_TRUE(loadedHonest.bExited0);
        std::remove((honest + ".wav").c_str());

        for (const ClaimCase& c : kClaims) {
            if (!all && !e.bEveryClaim && !(c.eClaim == Claim::kCount && c.eAmount == Amount::kFarTooLarge)) {
                continue;
            }
            SCOPED_TRACE(c.sName);
            Bytes lying = bytes;
            const size_t at = c.eClaim == Claim::kCount ? places.nCountAt : places.nBytesAt;
            setXingWord(lying, places, at, claimed(xingWord(bytes, at), c.eAmount, c.eClaim), true);
            const std::string file = mpegTemp(std::string(e.sName) + "_" + c.sName + ".mp3");
            writeFile(file, lying);

            const ToolPeak opened = peakOf(filetest::kInfo, {file});
            EXPECT_TRUE(opened.bExited0);
            EXPECT_LE(opened.nPeakKb, openedHonest.nPeakKb + kMarginKb);
            const ToolPeak loaded = peakOf(filetest::kRender, {"-o", file + ".wav", file});
            EXPECT_TRUE(loaded.bExited0);
            EXPECT_LE(loaded.nPeakKb, loadedHonest.nPeakKb + kMarginKb);

            const Pcm reference = ffmpegDecode(file, true);
            ASSERT_GT(reference.frames(), 0u);
            const std::vector<int16_t> plays[] = {takeRenderedWav(file + ".wav"), rendered(file, "--stream")};
            for (const std::vector<int16_t>& played : plays) {
                SCOPED_TRACE(&played == &plays[0] ? "loaded" : "streamed");
                ASSERT_EQ(played.size(), reference.aSamples.size());
                const Difference d = compare(played, reference.aSamples);
                EXPECT_LE(d.nMax, kMaxLsb);
                EXPECT_LE(d.fRms, kMaxRmsLsb);
            }
            std::remove(file.c_str());
        }
    }
}

} // namespace
