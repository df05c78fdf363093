// The WAV-writing outputs: the files hold exactly what was mixed, and independent readers (soxi
// and Python's wave module) accept them.
#include "../support/WaitUntil.h"
#include "EffectTestSupport.h"
#include "PlaybackTestSupport.h"
#include "SystemTestSupport.h"

#include "OutputWavWriter.h"
#include "OutputWavWriter_NRT.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace ZVON;
using zvontest::ScopedSystem;

// Names carry the process id, so runs side by side never write each other's files.
std::string tempPath(const char* name)
{
    return testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

// Standard output of a shell command, trailing newline removed.
std::string outputOf(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), p)) {
            out += buffer;
        }
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

// What a Python `script` prints (its errors too) given the file at `path`; the script is written
// to the temporary file `scriptName` first.
std::string runPython(const char* scriptName, const std::string& script, const std::string& path)
{
    const std::string scriptPath = tempPath(scriptName);
    std::ofstream(scriptPath) << script;
    return outputOf("python3 '" + scriptPath + "' '" + path + "' 2>&1");
}

// Mixes `updates` blocks of a constant into a non-real-time WAV file and closes it.
void writeNonRealTime(const std::string& path, ZVON_SPEAKERMODE mode, ZVON_SOUND_FORMAT format, int rate,
                      unsigned int block, int updates, float value)
{
    ScopedSystem system(ZVON_OUTPUTTYPE_WAVWRITER_NRT);
    ASSERT_EQ(system->setSpeakerMode(mode), ZVON_OK);
    ASSERT_EQ(system->setSoftwareFormat(rate, format, 0, 6, 1), ZVON_OK);
    ASSERT_EQ(system->setDSPBufferSize(block, 4), ZVON_OK);
    ASSERT_EQ(system->init(0, 0, const_cast<char*>(path.c_str())), ZVON_OK);
    zvontest::addConstantSource(*system, value);
    for (int i = 0; i < updates; ++i) {
        ASSERT_EQ(system->update(), ZVON_OK);
    }
    ASSERT_EQ(system->close(), ZVON_OK);
}

TEST(OutputWavWriterTest, NonRealTimeFileHoldsExactlyTheMixedBlocks)
{
    const std::string path = tempPath("zvon_nrt_pcm16.wav");
    // 50 blocks of 960 frames at 48 kHz: one second of 16-bit stereo.
    writeNonRealTime(path, ZVON_SPEAKERMODE_STEREO, ZVON_SOUND_FORMAT_PCM16, 48000, 960, 50, 0.5f);
    const std::vector<uint8_t> bytes = zvontest::readFile(path);
    ASSERT_EQ(bytes.size(), 192000u + 68u);
    WavFileHeader header;
    ASSERT_TRUE(WavFileHeader::decode(bytes.data(), &header));
    EXPECT_EQ(header.m_nDataBytes, 192000u);
    EXPECT_EQ(header.m_nChannels, 2);
    EXPECT_EQ(header.m_nRate, 48000u);
    EXPECT_EQ(header.m_nBits, 16);
    // Every sample is the constant in 16 bits: 0.5 of full scale.
    for (size_t at = 68; at < bytes.size(); at += 2) {
        const int16_t sample = int16_t(bytes[at] | bytes[at + 1] << 8);
        ASSERT_EQ(sample, 16384) << "byte " << at;
    }
}

TEST(OutputWavWriterTest, NonRealTimeFilesAreReadBySoxi)
{
    if (!zvontest::haveTool("soxi")) {
        GTEST_SKIP() << "soxi is not installed";
    }
    struct Case {
        const char* file;
        ZVON_SPEAKERMODE mode;
        ZVON_SOUND_FORMAT format;
        int rate;
        unsigned int block;
        int updates;
        const char* channels;
        const char* samples;
        const char* encoding;
    };
    const Case cases[] = {
        {"zvon_soxi_pcm16.wav", ZVON_SPEAKERMODE_STEREO, ZVON_SOUND_FORMAT_PCM16, 48000, 960, 50, "2", "48000",
         "Signed Integer PCM"},
        {"zvon_soxi_float2.wav", ZVON_SPEAKERMODE_STEREO, ZVON_SOUND_FORMAT_PCMFLOAT, 24000, 1024, 3, "2", "3072",
         "Floating Point PCM"},
        {"zvon_soxi_float6.wav", ZVON_SPEAKERMODE_5POINT1, ZVON_SOUND_FORMAT_PCMFLOAT, 24000, 256, 5, "6", "1280",
         "Floating Point PCM"},
        {"zvon_soxi_pcm8.wav", ZVON_SPEAKERMODE_MONO, ZVON_SOUND_FORMAT_PCM8, 22050, 441, 10, "1", "4410",
         "Unsigned Integer PCM"},
    };
    for (const Case& c : cases) {
        const std::string path = tempPath(c.file);
        writeNonRealTime(path, c.mode, c.format, c.rate, c.block, c.updates, 0.25f);
        // soxi remarks on the extensible block's empty channel mask; only its answers are compared.
        EXPECT_EQ(outputOf("soxi -c '" + path + "' 2>/dev/null"), c.channels) << c.file;
        EXPECT_EQ(outputOf("soxi -s '" + path + "' 2>/dev/null"), c.samples) << c.file;
        EXPECT_EQ(outputOf("soxi -r '" + path + "' 2>/dev/null"), std::to_string(c.rate)) << c.file;
        EXPECT_EQ(outputOf("soxi -e '" + path + "' 2>/dev/null"), c.encoding) << c.file;
    }
}

TEST(OutputWavWriterTest, NonRealTimeFileIsReadByPythonWave)
{
    if (!zvontest::haveTool("python3")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const std::string path = tempPath("zvon_python.wav");
    writeNonRealTime(path, ZVON_SPEAKERMODE_STEREO, ZVON_SOUND_FORMAT_PCM16, 24000, 1000, 12, -0.5f);
    const std::string script =
        "import wave,struct,sys\n"
        "w=wave.open(sys.argv[1],'rb')\n"
        "n=w.getnframes()\n"
        "d=w.readframes(n)\n"
        "s=set(struct.unpack('<%dh'%(len(d)//2),d))\n"
        "print(w.getnchannels(),w.getsampwidth(),w.getframerate(),n,len(d),len(s),max(s)<0)\n";
    EXPECT_EQ(runPython("zvon_wave_check.py", script, path), "2 2 24000 12000 48000 1 True");
}

// 8-bit WAV data is unsigned with silence at 128: a reader must hear the mixed level, not a
// full-scale offset. Judged by Python's wave module and by sox's own statistics.
TEST(OutputWavWriterTest, EightBitFilesAreUnsignedAroundTheMiddle)
{
    if (!zvontest::haveTool("python3")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    struct Case {
        const char* file;
        float level;
        const char* expected;   // smallest and largest byte, and the count of frames
    };
    const Case cases[] = {
        {"zvon_pcm8_silence.wav", 0.0f, "128 128 4410"},
        {"zvon_pcm8_quarter.wav", 0.25f, "160 160 4410"},
        {"zvon_pcm8_negative.wav", -0.5f, "64 64 4410"},
    };
    const std::string script =
        "import wave,sys\n"
        "w=wave.open(sys.argv[1],'rb')\n"
        "d=w.readframes(w.getnframes())\n"
        "print(min(d),max(d),w.getnframes())\n";
    for (const Case& c : cases) {
        const std::string path = tempPath(c.file);
        writeNonRealTime(path, ZVON_SPEAKERMODE_MONO, ZVON_SOUND_FORMAT_PCM8, 22050, 441, 10, c.level);
        EXPECT_EQ(runPython("zvon_pcm8_check.py", script, path), c.expected) << c.file;
        if (zvontest::haveTool("sox")) {
            // sox reads the unsigned bytes back as the level that was mixed.
            const std::string mean = outputOf("sox '" + path + "' -n stat 2>&1 | awk '/Mean    amplitude/ {print $3}'");
            EXPECT_NEAR(std::stod(mean.empty() ? "9" : mean), c.level, 0.01) << c.file;
        }
    }
}

TEST(OutputWavWriterTest, NonRealTimeWriterNeedsAWritableFile)
{
    ScopedSystem system(ZVON_OUTPUTTYPE_WAVWRITER_NRT);
    const std::string path = tempPath("no/such/folder/out.wav");
    EXPECT_EQ(system->init(0, 0, const_cast<char*>(path.c_str())), ZVON_ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(system->isInitialised());
}

TEST(OutputWavWriterTest, RealTimeWriterWritesWholeBlocksAndAValidHeader)
{
    const std::string path = tempPath("zvon_realtime.wav");
    {
        ScopedSystem system(ZVON_OUTPUTTYPE_WAVWRITER);
        ASSERT_EQ(system->setSoftwareFormat(48000, ZVON_SOUND_FORMAT_PCM16, 0, 6, 1), ZVON_OK);
        ASSERT_EQ(system->setDSPBufferSize(256, 4), ZVON_OK);
        ASSERT_EQ(system->init(0, 0, const_cast<char*>(path.c_str())), ZVON_OK);
        zvontest::addConstantSource(*system, 0.5f);
        // Wait for a few blocks mixed after the source went in.
        const WavFile& file = static_cast<OutputWavWriter*>(system->getOutput())->getFile();
        const uint32_t wanted = file.getDataBytes() + 4 * 256 * 4;
        testing_support::waitUntil([&] { return file.getDataBytes() >= wanted; },
                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        ASSERT_EQ(system->close(), ZVON_OK);
    }
    const std::vector<uint8_t> bytes = zvontest::readFile(path);
    ASSERT_GE(bytes.size(), 68u);
    WavFileHeader header;
    ASSERT_TRUE(WavFileHeader::decode(bytes.data(), &header));
    EXPECT_EQ(header.m_nDataBytes, bytes.size() - 68);
    EXPECT_EQ(header.m_nDataBytes % (256 * 4), 0u) << "whole blocks only";
    EXPECT_GT(header.m_nDataBytes, 0u) << "the mixer thread wrote nothing in a minute";
    // The mixer thread runs from init on, so the file may begin with silence mixed before the
    // source was added; from the source's first sample on it is the constant throughout.
    size_t at = 68;
    while (at < bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0) {
        at += 2;
    }
    ASSERT_LT(at, bytes.size()) << "only silence was written";
    for (; at < bytes.size(); at += 2) {
        ASSERT_EQ(int16_t(bytes[at] | bytes[at + 1] << 8), 16384) << "byte " << at;
    }
}

// A caller that opened and judged the file itself hands the writers its descriptor: both write a
// whole file through it, and leave it open. A target without a descriptor is refused.
TEST(OutputWavWriterTest, BothWritersWriteThroughTheDescriptorTheCallerHandsIn)
{
    for (const ZVON_OUTPUTTYPE type : {ZVON_OUTPUTTYPE_WAVWRITER_NRT, ZVON_OUTPUTTYPE_WAVWRITER}) {
        SCOPED_TRACE(type == ZVON_OUTPUTTYPE_WAVWRITER ? "real time" : "non-real time");
        const std::string path = tempPath("zvon_given.wav");
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        {
            ScopedSystem refused(type);
            ZVON_WAVWRITER_TARGET none{-1, "none.wav"};
            EXPECT_EQ(refused->init(0, ZVON_INIT_WAVWRITER_DESCRIPTOR, &none), ZVON_ERR_INVALID_PARAM);
            EXPECT_FALSE(refused->isInitialised());
        }
        {
            ScopedSystem system(type);
            ASSERT_EQ(system->setSoftwareFormat(48000, ZVON_SOUND_FORMAT_PCM16, 0, 6, 1), ZVON_OK);
            ASSERT_EQ(system->setDSPBufferSize(256, 4), ZVON_OK);
            ZVON_WAVWRITER_TARGET target{fd, "given.wav"};
            ASSERT_EQ(system->init(0, ZVON_INIT_WAVWRITER_DESCRIPTOR, &target), ZVON_OK);
            zvontest::addConstantSource(*system, 0.5f);
            if (type == ZVON_OUTPUTTYPE_WAVWRITER_NRT) {
                for (int i = 0; i < 10; ++i) {
                    ASSERT_EQ(system->update(), ZVON_OK);
                }
            } else {
                const WavFile& file = static_cast<OutputWavWriter*>(system->getOutput())->getFile();
                testing_support::waitUntil([&] { return file.getDataBytes() >= 4 * 256 * 4; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
            }
            ASSERT_EQ(system->close(), ZVON_OK);
        }
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the writer closed the caller's descriptor";
        uint32_t data = 0;
        EXPECT_TRUE(WavFile::isWhole(fd, &data));
        if (type == ZVON_OUTPUTTYPE_WAVWRITER_NRT) {
            EXPECT_EQ(data, 10u * 256 * 4);
        } else {
            EXPECT_GE(data, 4u * 256 * 4);
        }
        EXPECT_EQ(zvontest::readFile(path).size(), 68u + data);
        ::close(fd);
        std::remove(path.c_str());
    }
}

} // namespace
