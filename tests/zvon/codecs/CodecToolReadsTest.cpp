// The work the sound tools do, counted: the bytes their process reads (the system's count of its
// read calls, from a small measuring process of its own, zvon_peak_memory), not the time it takes.
#include "MpegTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace mpegtest;

// The bytes `program` with `args` read, as zvon_peak_memory counts them; -1 when it failed.
long long bytesRead(const std::string& program, const std::vector<std::string>& args)
{
    std::string command = "'" + std::string(RAVELMOOR_BINARY_DIR) + "/tests/zvon_peak_memory' '" + program + "'";
    for (const std::string& a : args) {
        command += " '" + a + "'";
    }
    const std::string out = capture(command + " && echo ok");
    const size_t at = out.find("read_bytes: ");
    return at == std::string::npos || out.find("ok") == std::string::npos ? -1 : std::stoll(out.substr(at + 12));
}

class CodecToolReadsTest : public filetest::ToolTest<> {
protected:
    CodecToolReadsTest() : ToolTest({"sox", "lame", "flac", "oggenc"}) {}
};

// zvon-render reads a file it loads once: it learns the rate and channels from an open that
// reads no data (the sound only opened), then loads the file to play it. It loaded every file
// twice, the first time only to ask its rate (twice the reads, twice the decoding).
TEST_F(CodecToolReadsTest, TheRenderToolReadsAFileItLoadsOnce)
{
    const std::string wav = mpegTemp("reads16.wav");
    ASSERT_TRUE(run("sox '" + makeSignal("reads", 2, 40) + "' -b 16 '" + wav + "'"));
    const struct {
        const char* sName;
        std::string sCommand;  // makes the file OUT from the WAV
    } kinds[] = {
        {"reads.wav", ""},
        {"reads.mp3", "lame -S -b 320 '" + wav + "' OUT"},
        {"reads.flac", "flac -s -f -o OUT '" + wav + "'"},
        {"reads.ogg", "oggenc -Q -q 10 -o OUT '" + wav + "'"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.sName);
        std::string file = wav;
        if (!k.sCommand.empty()) {
            file = mpegTemp(k.sName);
            std::string command = k.sCommand;
            command.replace(command.find("OUT"), 3, "'" + file + "'");
            ASSERT_TRUE(run(command));
        }
        const auto size = static_cast<long long>(readFile(file).size());
        ASSERT_GT(size, 400000);
        const std::string out = file + ".render.wav";
        const long long read = bytesRead(filetest::kRender, {"-o", out, file});
        std::remove(out.c_str());
        // The file once, and what the opens read of its ends (a header, the last pages).
        EXPECT_GE(read, size);
        EXPECT_LT(read, size + size / 2);
    }
}

} // namespace
