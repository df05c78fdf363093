// Tests of the zvon-render tool: a file rendered at its own rate comes back sample for sample,
// loops repeat it, several files mix, and bad input fails with a message and a non-zero exit,
// leaving no output (a full disk too).
#include "EffectTestSupport.h"
#include "PlaybackTestSupport.h"

#include "../support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

namespace {

const std::string kTool = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render";

std::string temp(const std::string& name)
{
    return zvontest::testFilePath("zvon_render_", name);
}

int run(const std::string& command)
{
    const int status = std::system((command + " 2>" + temp("stderr.txt")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string errors()
{
    std::ifstream in(temp("stderr.txt"));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file's samples as sox decodes them to 16-bit integers.
std::vector<int16_t> samples(const std::string& wav)
{
    const std::string raw = wav + ".raw";
    EXPECT_EQ(run("sox " + wav + " -t raw -e signed-integer -b 16 " + raw), 0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    }
    return out;
}

class ZvonRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (run("command -v sox > /dev/null") != 0) {
            GTEST_SKIP() << "sox is not installed";
        }
        ASSERT_EQ(run("test -x " + kTool), 0) << kTool << " is not built";
    }

    std::string make(const std::string& name, const std::string& arguments)
    {
        const std::string path = temp(name + ".wav");
        EXPECT_EQ(run("sox -R -n " + arguments.substr(0, arguments.find(" synth")) + " " + path +
                      arguments.substr(arguments.find(" synth"))),
                  0);
        return path;
    }
};

TEST_F(ZvonRenderTest, SixteenBitFilesAtTheirOwnRateComeBackExactly)
{
    for (const char* format : {"-r 22050 -c 2 -b 16 synth 0.3 sine 440 sine 660 vol 0.7",
                               "-r 44100 -c 1 -b 16 synth 0.2 sine 300 vol 0.9",
                               "-r 11025 -c 2 -b 16 synth 0.25 whitenoise vol 0.5"}) {
        SCOPED_TRACE(format);
        const std::string in = make("exact", format);
        const std::string out = temp("exact_out.wav");
        ASSERT_EQ(run(kTool + " -o " + out + " " + in), 0) << errors();
        EXPECT_EQ(samples(out), samples(in));
    }
}

TEST_F(ZvonRenderTest, LoopRepeatsTheFile)
{
    const std::string in = make("loop", "-r 22050 -c 2 -b 16 synth 0.1 sine 500 sine 700 vol 0.6");
    const std::string out = temp("loop_out.wav");
    ASSERT_EQ(run(kTool + " --loop 3 -o " + out + " " + in), 0) << errors();
    const std::vector<int16_t> once = samples(in);
    std::vector<int16_t> thrice;
    for (int i = 0; i < 3; ++i) {
        thrice.insert(thrice.end(), once.begin(), once.end());
    }
    EXPECT_EQ(samples(out), thrice);
}

// Each file plays once, or N times over with --loop N, whatever loop it names itself: a WAV
// whose sampler chunk loops frames 1,000 to 2,000 mixed on until the disk was full. A tracker
// song plays once to where a row would repeat (it played on likewise), unless --seconds cuts it.
// Every render runs under a file-size limit that a render going on for ever meets.
TEST_F(ZvonRenderTest, EachFilePlaysOnceOrNTimesWhateverLoopItNames)
{
    const std::string out = temp("sampler_out.wav");
    auto render = [&out](const std::string& options, const std::string& in) {
        return run(testing_support::withFileSizeLimit(8 << 20, kTool + " " + options + " -o " + out + " " + in));
    };
    // Longer and shorter than a stream's ring (400 ms).
    for (const char* seconds : {"0.5", "0.1"}) {
        SCOPED_TRACE(seconds);
        const std::string plain = make("sampler", std::string("-r 22050 -c 1 -b 16 synth ") + seconds + " sine 440 vol 0.6");
        const std::string looped = temp("sampler_looped.wav");
        {
            // The sampler chunk: 36 bytes, then one loop of 24 (forward, frames 1,000 to 2,000).
            std::vector<uint8_t> bytes = zvontest::readFile(plain);
            ASSERT_GT(bytes.size(), 44u);
            auto put32 = [&bytes](uint32_t v) {
                for (int i = 0; i < 4; ++i) {
                    bytes.push_back(uint8_t(v >> (8 * i)));
                }
            };
            bytes.insert(bytes.end(), {'s', 'm', 'p', 'l'});
            put32(60);
            for (const uint32_t v : {0u, 0u, 45351u, 60u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 1000u, 2000u, 0u, 0u}) {
                put32(v);
            }
            const uint32_t riff = uint32_t(bytes.size() - 8);
            for (int i = 0; i < 4; ++i) {
                bytes[size_t(4 + i)] = uint8_t(riff >> (8 * i));
            }
            std::ofstream f(looped, std::ios::binary);
            f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        const std::vector<int16_t> once = samples(plain);
        ASSERT_GT(once.size(), 2000u);
        const struct {
            const char* sOptions;
            int nTimes;
        } cases[] = {{"", 1}, {"--stream", 1}, {"--loop 1", 1}, {"--loop 2", 2}, {"--stream --loop 2", 2},
                     {"--stream --loop 3", 3}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sOptions);
            ASSERT_EQ(render(c.sOptions, looped), 0) << errors();
            std::vector<int16_t> expected;
            for (int i = 0; i < c.nTimes; ++i) {
                expected.insert(expected.end(), once.begin(), once.end());
            }
            EXPECT_EQ(samples(out), expected);
        }
    }

    // A song of one pattern of 64 rows at speed 6 and 125 beats a minute: 7.68 s, then it would
    // start again (its restart position is its first order).
    std::vector<uint8_t> song(1084, 0);
    const uint8_t sample[30 - 22] = {0, 64, 0, 64, 0, 0, 0, 64};  // 128 bytes, volume 64, looped whole
    std::memcpy(song.data() + 20 + 22, sample, sizeof sample);
    song[950] = 1;
    song[951] = 0;
    std::memcpy(song.data() + 1080, "M.K.", 4);
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    pattern[0] = 0x01;  // sample 1 at period 428
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    song.insert(song.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 128; ++i) {
        song.push_back(uint8_t(int8_t(std::lround(90 * std::sin(2 * M_PI * i / 32)))));
    }
    const std::string mod = temp("song.mod");
    {
        std::ofstream f(mod, std::ios::binary);
        f.write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    }
    // What the song's measure gives (as --accurate measures it, to the tick that finds the
    // repeated row), stereo.
    ASSERT_EQ(render("--rate 8000 --accurate", mod), 0) << errors();
    const std::vector<int16_t> measured = zvontest::readWav16(out);
    ASSERT_NEAR(double(measured.size()), 7.68 * 8000 * 2, 160 * 2);
    EXPECT_NE(std::count(measured.begin(), measured.end(), 0), long(measured.size()));
    for (const auto& [options, times] : {std::pair<std::string, int>{"--rate 8000", 1},
                                         {"--rate 8000 --stream", 1},
                                         {"--rate 8000 --loop 2", 2}}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(render(options, mod), 0) << errors();
        std::vector<int16_t> expected;
        for (int i = 0; i < times; ++i) {
            expected.insert(expected.end(), measured.begin(), measured.end());
        }
        EXPECT_EQ(zvontest::readWav16(out), expected);
    }
    // Cut by --seconds, it plays on as it always did: 10 s, the song begun again after its end.
    ASSERT_EQ(render("--rate 8000 --seconds 10", mod), 0) << errors();
    const std::vector<int16_t> cut = zvontest::readWav16(out);
    ASSERT_EQ(cut.size(), 80000u * 2);
    EXPECT_TRUE(std::equal(measured.begin(), measured.end() - 320, cut.begin()));
    EXPECT_NE(std::count(cut.begin() + long(measured.size()), cut.end(), 0), long(cut.size() - measured.size()));
}

TEST_F(ZvonRenderTest, StreamsDecodedWhilePlayingComeBackExactly)
{
    struct Case {
        const char* sFormat;
        int nLoops;
    };
    const Case cases[] = {
        {"-r 22050 -c 2 -b 16 synth 1.3 sine 440 sine 660 vol 0.7", 1},
        {"-r 44100 -c 1 -b 16 synth 0.4 whitenoise vol 0.5", 3},
        {"-r 22050 -c 1 -e ima-adpcm synth 0.9 sine 300 vol 0.8", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sFormat);
        const std::string in = make("stream", c.sFormat);
        const std::string out = temp("stream_out.wav");
        ASSERT_EQ(run(kTool + " --stream --loop " + std::to_string(c.nLoops) + " -o " + out + " " + in), 0)
            << errors();
        const std::vector<int16_t> once = samples(in);
        std::vector<int16_t> expected;
        for (int i = 0; i < c.nLoops; ++i) {
            expected.insert(expected.end(), once.begin(), once.end());
        }
        const std::vector<int16_t> rendered = samples(out);
        ASSERT_EQ(rendered.size(), expected.size());
        size_t firstDifference = 0;
        while (firstDifference < expected.size() && rendered[firstDifference] == expected[firstDifference]) {
            ++firstDifference;
        }
        EXPECT_EQ(firstDifference, expected.size()) << "first difference at sample " << firstDifference;
    }
}

TEST_F(ZvonRenderTest, SeveralFilesMixIntoOne)
{
    const std::string a = make("mix_a", "-r 22050 -c 2 -b 16 synth 0.2 sine 440 sine 550 vol 0.4");
    const std::string b = make("mix_b", "-r 22050 -c 2 -b 16 synth 0.1 square 300 square 200 vol 0.4");
    const std::string out = temp("mix_out.wav");
    ASSERT_EQ(run(kTool + " -o " + out + " " + a + " " + b), 0) << errors();
    const std::vector<int16_t> sa = samples(a);
    const std::vector<int16_t> sb = samples(b);
    std::vector<int16_t> expected(std::max(sa.size(), sb.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const int sum = (i < sa.size() ? sa[i] : 0) + (i < sb.size() ? sb[i] : 0);
        expected[i] = int16_t(std::clamp(sum, -32768, 32767));
    }
    EXPECT_EQ(samples(out), expected);
}

// A float file holding stretches of NaN and infinities, mixed beside a clean tone, is silence:
// without an effect, through each filter and the reverb, and streamed, the render is the tone's
// alone, sample for sample, to its end.
TEST_F(ZvonRenderTest, NonFiniteSamplesOfAFloatFileAreSilenceBesideAToneThroughEveryEffect)
{
    const std::string tone = make("nf_tone", "-r 22050 -c 1 -b 16 synth 1.5 sine 440 vol 0.5");
    const std::string bad = temp("nf_bad.wav");
    {
        std::vector<float> v(1984, 0.0f);  // 90 ms at 22,050 Hz
        auto fill = [&v](size_t from, size_t to, float x) { std::fill(v.begin() + long(from), v.begin() + long(to), x); };
        fill(200, 400, std::numeric_limits<float>::quiet_NaN());
        fill(600, 650, std::numeric_limits<float>::infinity());
        fill(800, 820, -std::numeric_limits<float>::infinity());
        v[1500] = std::numeric_limits<float>::quiet_NaN();
        const std::vector<uint8_t> b = zvontest::makeWav(v, 3, 1, 22050);
        std::ofstream f(bad, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    const std::string alone = temp("nf_alone.wav");
    const std::string beside = temp("nf_beside.wav");
    for (const char* options : {"", "--dsp 3", "--dsp 5", "--dsp 10", "--dsp 13", "--stream"}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(run(kTool + " " + options + " -o " + alone + " " + tone), 0) << errors();
        ASSERT_EQ(run(kTool + " " + options + " -o " + beside + " " + bad + " " + tone), 0) << errors();
        const std::vector<int16_t> expected = zvontest::readWav16(alone);
        ASSERT_EQ(expected.size(), 33075u);
        EXPECT_EQ(zvontest::readWav16(beside), expected);
    }
}

TEST_F(ZvonRenderTest, AnotherRateResamplesToTheSameDuration)
{
    const std::string in = make("rate", "-r 22050 -c 1 -b 16 synth 0.5 sine 200 vol 0.5");
    const std::string out = temp("rate_out.wav");
    ASSERT_EQ(run(kTool + " --rate 44100 -o " + out + " " + in), 0) << errors();
    const std::vector<int16_t> rendered = samples(out);
    EXPECT_NEAR(double(rendered.size()), 2.0 * double(samples(in).size()), 2.0);
    // A 200 Hz tone at half scale keeps its peak.
    const int16_t peak = *std::max_element(rendered.begin(), rendered.end());
    EXPECT_NEAR(peak, 16384, 300);
}

TEST_F(ZvonRenderTest, BadInputFailsWithAMessage)
{
    const std::string garbage = temp("garbage.wav");
    {
        std::ofstream g(garbage, std::ios::binary);
        g << "RIFF\x10\x00\x00\x00WAVEfmt \x02\x00\x00\x00" << std::string(300, '\x7f');
    }
    const std::string truncated = temp("truncated.wav");
    ASSERT_EQ(run("head -c 30 " + make("whole", "-r 22050 -c 1 -b 16 synth 0.1 sine 100") + " > " + truncated), 0);
    struct Case {
        std::string sArguments;
        std::string sMessage;
    };
    const Case cases[] = {
        {temp("missing.wav"), "file not found"},
        {garbage, "unsupported or damaged format"},
        {truncated, "unsupported or damaged format"},
        {"--rate 7 " + garbage, "--rate"},
        {"--bogus x", "unknown option"},
        {"", "no input files"},
        {"--play-dsp 2 " + garbage, "--play-dsp needs --seconds"},
        {"--dsp 2,x=1 " + garbage, "--dsp takes TYPE"},
        {"--seconds 0 --play-dsp 2", "--seconds"},
        // The engine's own results: no such unit (68), no such parameter (37).
        {"--seconds 1 --play-dsp 99", "--play-dsp 99: cannot create the unit (68)"},
        {"--dsp 6,7=1 " + make("click", "-r 8000 -c 1 -b 16 synth 0.1 sine 100"), "cannot set parameter 7 to 1 (37)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sArguments);
        EXPECT_NE(run(kTool + " -o " + temp("bad_out.wav") + " " + c.sArguments), 0);
        EXPECT_NE(errors().find(c.sMessage), std::string::npos) << errors();
    }
}

TEST_F(ZvonRenderTest, PlayDSPWritesTheUnitsToneForTheSecondsAsked)
{
    const std::string out = temp("a440.wav");
    ASSERT_EQ(run(kTool + " --play-dsp 2,0=0,1=440 --seconds 2 -o " + out), 0) << errors();
    int channels = 0;
    const std::vector<int16_t> s = zvontest::readWav16(out, &channels);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(s.size(), 2u * 96000u);  // two seconds at 48 kHz
    std::vector<float> left;
    for (size_t f = 0; f < 32768; ++f)
        left.push_back(float(s[2 * f]) / 32767.0f);
    const double peak = double(zvontest::peakBin(zvontest::spectrum(left, 32768))) * 48000.0 / 32768.0;
    EXPECT_NEAR(peak, 440.0, 48000.0 / 32768.0);
    // sox agrees on the length and hears a steady tone throughout.
    FILE* p = popen(("sox " + out + " -n stat 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256];
    std::string stat;
    while (std::fgets(line, sizeof(line), p))
        stat += line;
    pclose(p);
    EXPECT_NE(stat.find("Length (seconds):      2.000000"), std::string::npos) << stat;
}

TEST_F(ZvonRenderTest, PlayDSPOfAFilterPlaysSilenceBesideTheTone)
{
    // A filter played on its own channel has nothing to filter: the render is the tone alone.
    const std::string alone = temp("tone_alone.wav");
    const std::string beside = temp("tone_beside_filter.wav");
    ASSERT_EQ(run(kTool + " --play-dsp 2,0=0,1=440 --seconds 0.5 -o " + alone), 0) << errors();
    ASSERT_EQ(run(kTool + " --play-dsp 5 --play-dsp 2,0=0,1=440 --play-dsp 13 --seconds 0.5 -o " + beside), 0)
        << errors();
    const std::vector<int16_t> expected = zvontest::readWav16(alone);
    ASSERT_EQ(expected.size(), 2u * 24000u);
    EXPECT_EQ(zvontest::readWav16(beside), expected);
}

TEST_F(ZvonRenderTest, DSPOnTheMasterGroupEchoesEveryFile)
{
    // A click at 8 kHz: the default echo repeats it every 500 ms at 1, 0.5, 0.25.
    const std::string click = temp("click.wav");
    {
        std::vector<int16_t> samples(100, 0);
        samples[0] = 20000;
        const std::vector<uint8_t> wav = zvontest::makeWav16(samples, 1, 8000);
        std::ofstream f(click, std::ios::binary);
        f.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    }
    const std::string out = temp("echo.wav");
    ASSERT_EQ(run(kTool + " --dsp 6 --seconds 2 -o " + out + " " + click), 0) << errors();
    int channels = 0;
    const std::vector<int16_t> s = zvontest::readWav16(out, &channels);
    ASSERT_EQ(channels, 1);
    ASSERT_EQ(s.size(), 16000u);
    ASSERT_GT(s[0], 10000);
    EXPECT_NEAR(s[4000], s[0], 2);
    EXPECT_NEAR(s[8000], s[0] / 2, 2);
    EXPECT_NEAR(s[12000], s[0] / 4, 2);
    EXPECT_EQ(s[2000], 0);
    // Without --seconds the render ends with the file, before the first echo.
    ASSERT_EQ(run(kTool + " --dsp 6 -o " + out + " " + click), 0) << errors();
    EXPECT_EQ(zvontest::readWav16(out).size(), 100u);
}

} // namespace

namespace {

// RMS level in dB of one channel of a WAV file, as sox's stats effect measures it.
double soxRmsDb(const std::string& wav, int channel)
{
    const std::string report = temp("stats.txt");
    EXPECT_EQ(run("sox " + wav + " -n remix " + std::to_string(channel) + " stats 2>&1 | cat >" + report), 0);
    std::ifstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("RMS lev dB", 0) == 0) {
            const std::string value = line.substr(10);
            return value.find("inf") != std::string::npos ? -1000.0 : std::strtod(value.c_str(), nullptr);
        }
    }
    ADD_FAILURE() << "no RMS level for " << wav;
    return 0.0;
}

TEST_F(ZvonRenderTest, ReverbAddsATailOfTheDecayTime)
{
    // A 10 ms click: dry it ends with the file; in a 2 s reverb a tail follows it.
    const std::string click = make("click", "-r 48000 -c 1 -b 16 synth 0.01 square 1000 vol 0.9");
    const std::string dry = temp("dry.wav");
    const std::string wet = temp("wet.wav");
    ASSERT_EQ(run(kTool + " -o " + dry + " " + click), 0) << errors();
    ASSERT_EQ(run(kTool + " --reverb -1000,2.0 -o " + wet + " " + click), 0) << errors();
    const std::vector<int16_t> d = samples(dry);
    const std::vector<int16_t> w = samples(wet);  // one channel, as the click has
    constexpr size_t kRate = 48000;
    EXPECT_LE(d.size(), kRate / 100);
    ASSERT_GT(w.size(), 2 * kRate);
    EXPECT_LT(w.size(), 2 * kRate * 23 / 10);
    // Loudness of 100 ms windows after the click: the tail is heard and falls by about 60 dB
    // over the 2 s.
    auto window = [&w](double from) {
        const size_t a = size_t(from * kRate);
        double sum = 0.0;
        for (size_t i = a; i < a + kRate / 10 && i < w.size(); ++i) {
            sum += double(w[i]) * double(w[i]);
        }
        return std::sqrt(sum / double(kRate / 10));
    };
    const double early = window(0.1);
    EXPECT_GT(early, 100.0);
    const double late = window(1.0);
    EXPECT_LT(late, early * 0.1);
    EXPECT_GT(late, early * 0.001);
}

TEST_F(ZvonRenderTest, BadReverbOptionsFailWithAMessage)
{
    const std::string tone = make("tonereverbbad", "-r 48000 -c 1 -b 16 synth 0.1 sine 1000");
    for (const char* arguments : {"--reverb 1,2", "--reverb -20000,2", "--reverb -1000,0", "--reverb -1000,30",
                                  "--reverb -1000", "--reverb x,1", "--reverb"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(run(kTool + " " + arguments + " -o " + temp("bad.wav") + " " + tone), 2);
        EXPECT_NE(errors().find("zvon-render"), std::string::npos) << errors();
    }
}

} // namespace

TEST_F(ZvonRenderTest, PositionsDistancesAndRolloffsPlaceTheSound)
{
    const std::string tone = make("tone3d", "-r 48000 -c 1 -b 16 synth 0.5 sine 1000 vol 0.5");
    struct Case {
        const char* sArguments;
        double fLeftDb;    // relative to the same tone at 0,0,1
        double fRightDb;
    };
    const Case cases[] = {
        {"--position 0,0,10", -20.0, -20.0},
        {"--position 0,0,0.5", 0.0, 0.0},
        {"--position 0,0,4 --distance 2,100", -6.02, -6.02},
        {"--position 0,0,50 --distance 1,5", -13.98, -13.98},
        {"--position 0,0,6 --distance 1,11 --rolloff linear", -6.02, -6.02},
        {"--position 0,0,3 --distance 1,11 --rolloff inverse", -9.54, -9.54},
    };
    const std::string reference = temp("near.wav");
    ASSERT_EQ(run(kTool + " --position 0,0,1 -o " + reference + " " + tone), 0) << errors();
    const double left = soxRmsDb(reference, 1);
    ASSERT_NEAR(soxRmsDb(reference, 2), left, 0.01) << "straight ahead";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sArguments);
        const std::string out = temp("placed.wav");
        ASSERT_EQ(run(kTool + " " + c.sArguments + " -o " + out + " " + tone), 0) << errors();
        EXPECT_NEAR(soxRmsDb(out, 1) - left, c.fLeftDb, 0.05);
        EXPECT_NEAR(soxRmsDb(out, 2) - left, c.fRightDb, 0.05);
    }
    // To the right of the listener (+x), louder on the right; to the left, the other way round.
    const std::string right = temp("right.wav");
    ASSERT_EQ(run(kTool + " --position 5,0,0 -o " + right + " " + tone), 0) << errors();
    EXPECT_GT(soxRmsDb(right, 2), soxRmsDb(right, 1) + 10.0);
    ASSERT_EQ(run(kTool + " --position -5,0,0 -o " + right + " " + tone), 0) << errors();
    EXPECT_GT(soxRmsDb(right, 1), soxRmsDb(right, 2) + 10.0);
}

TEST_F(ZvonRenderTest, BadPlacementOptionsFailWithAMessage)
{
    const std::string tone = make("tone3dbad", "-r 48000 -c 1 -b 16 synth 0.1 sine 1000");
    for (const char* arguments : {"--position 1,2", "--position 1,2,x", "--position 1,2,3,4", "--distance 5,1",
                                  "--distance -1,5", "--distance 1", "--rolloff log", "--position"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(run(kTool + " " + arguments + " -o " + temp("bad.wav") + " " + tone), 2);
        EXPECT_NE(errors().find("zvon-render"), std::string::npos) << errors();
    }
}

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files in the test files' folder made for temp(stem + ...): the output, and anything beside
// it (a render's temporary file is hidden beside its output, ".NAME...").
std::vector<std::string> filesOf(const std::string& stem)
{
    const std::filesystem::path made(temp(stem));
    const std::string prefix = made.filename().string();
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(made.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 || name.rfind("." + prefix, 0) == 0)
            found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> onlyFile(const std::string& name)
{
    return {std::filesystem::path(temp(name)).filename().string()};
}

// A render that fails leaves no output: what the name held before stays, and nothing is written
// beside it. Inputs that all fail, and a full disk (a file-size limit standing in for it).
TEST_F(ZvonRenderTest, AFailedRenderLeavesNoOutputAndTheEarlierFileAsItWas)
{
    const std::string tone = make("full_tone", "-r 48000 -c 2 -b 16 synth 2 sine 440 vol 0.5");
    struct Case {
        const char* sName;
        std::string sCommand;
        std::string sMessage;
    };
    const std::string missing = temp("full_missing.wav");
    const Case cases[] = {
        {"failedinputs", kTool + " -o " + temp("failedinputs.wav") + " " + missing + " " + missing, "file not found"},
        {"fulldisk", testing_support::withFileSizeLimit(64 * 1024, kTool + " -o " + temp("fulldisk.wav") + " " + tone),
         "File too large"},
        {"fulldiskrealtime",
         testing_support::withFileSizeLimit(16 * 1024, kTool + " --realtime -o " + temp("fulldiskrealtime.wav") + " " +
                                                           make("short_tone", "-r 48000 -c 2 -b 16 synth 0.3 sine 440")),
         "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        const std::string out = temp(std::string(c.sName) + ".wav");
        {
            std::ofstream earlier(out, std::ios::binary);
            earlier << "the earlier render";
        }
        EXPECT_EQ(run(c.sCommand), 1);
        const std::string said = errors();
        EXPECT_NE(said.find(c.sMessage), std::string::npos) << said;
        EXPECT_NE(said.find("nothing written to " + out), std::string::npos) << said;
        EXPECT_EQ(fileText(out), "the earlier render");
        EXPECT_EQ(filesOf(c.sName), onlyFile(std::string(c.sName) + ".wav"));
    }
    // With room enough, the same render is whole.
    const std::string out = temp("roomy.wav");
    ASSERT_EQ(run(testing_support::withFileSizeLimit(1024 * 1024, kTool + " -o " + out + " " + tone)), 0) << errors();
    EXPECT_EQ(filesOf("roomy"), onlyFile("roomy.wav"));
    EXPECT_EQ(samples(out), samples(tone));
}

TEST_F(ZvonRenderTest, ASubsoundThatIsNoWholeNumberIsRefusedWithTheUsage)
{
    const std::string tone = make("subsound_tone", "-r 8000 -c 1 -b 16 synth 0.1 sine 300");
    for (const char* value : {"abc", "99999999999", "-1", "1x", ""}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(run(kTool + " --subsound '" + value + "' -o " + temp("subsound.wav") + " " + tone), 2);
        EXPECT_NE(errors().find("--subsound"), std::string::npos) << errors();
        EXPECT_NE(errors().find("usage: zvon-render"), std::string::npos) << errors();
        EXPECT_FALSE(std::filesystem::exists(temp("subsound.wav")));
    }
}

} // namespace
