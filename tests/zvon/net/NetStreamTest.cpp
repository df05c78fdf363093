// Sounds streamed over HTTP from a local server (support/zvon_net_fixture.py on 127.0.0.1,
// started once per test program and stopped at its exit): what the engine renders from a URL
// equals what it renders from the same file on disk, which for WAV is sox's decoding and for
// MP3 agrees with FFmpeg's. Bad replies, dropped connections and silent servers end in results.
#include "ScriptServer.h"
#include "LoopbackPort.h"
#include "PlaybackTestSupport.h"
#include "TagBytesTestSupport.h"
#include "codecs/ZsbTestSupport.h"
#include "../../support/CommandOutput.h"
#include "../../support/WaitUntil.h"
#include "net/NetFile.h"
#include "ZvonOS.h"
#include "zvon.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kRender = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render";
const std::string kInfo = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-info";
// Every render here is given the longest deadline the tool takes (a day; a later --timeout in a
// case's options takes its place): the tool's own deadline for a render from a URL (60 s without
// --timeout) is a guess at how long a render takes, and a busy machine takes minutes for what an
// idle one renders in seconds. What ends a render that hangs is the case's own limit.
const std::string kRenderCommand = kRender + " --timeout 86400";

// How one run of a sound tool ended: its command, exit status and error output.
struct ToolRun {
    std::string sCommand;
    int nCode = -1;       // the exit status; -1 when the tool did not exit (a signal ended it)
    std::string sErrors;  // what it wrote on its error output
    // The run as a failure names it: the command, how it ended and what the tool said.
    std::string told() const
    {
        return sCommand + "\n  ended with status " + std::to_string(nCode) + ", saying: " +
               (sErrors.empty() ? "nothing" : sErrors);
    }
};

// Runs a sound tool's command line (standard output as the command says), its error output read
// from `errors` (removed after).
ToolRun runTool(const std::string& command, const std::string& errors)
{
    ToolRun run;
    run.sCommand = command;
    const int status = std::system((command + " 2>'" + errors + "'").c_str());
    run.nCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> bytes = zvontest::readFile(errors);
    run.sErrors.assign(bytes.begin(), bytes.end());
    std::remove(errors.c_str());
    return run;
}

// The 16-bit little-endian samples a decoder command wrote to `raw` (removed after), empty when
// the command failed.
std::vector<int16_t> decodedSamples(const std::string& command, const std::string& raw)
{
    if (!zvontest::shellSucceeds(command)) {
        return {};
    }
    const std::vector<uint8_t> bytes = zvontest::readFile(raw);
    std::remove(raw.c_str());
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return out;
}

// 16-bit samples of a sound file as sox decodes them (a WAV the tool wrote, or a source file).
std::vector<int16_t> soxSamples(const std::string& path)
{
    const std::string raw = path + ".sox.raw";
    return decodedSamples("sox '" + path + "' -t raw -e signed-integer -b 16 '" + raw + "'", raw);
}

// FFmpeg's decoding of an MP3 as it plays it: without the encoder's delay and padding that the
// encoder's tag gives (as the engine decodes it).
std::vector<int16_t> ffmpegSamples(const std::string& path)
{
    const std::string raw = path + ".ffmpeg.raw";
    return decodedSamples("ffmpeg -y -v error -i '" + path + "' -f s16le -acodec pcm_s16le '" + raw + "'", raw);
}

// oggdec's decoding of an Ogg Vorbis file.
std::vector<int16_t> oggdecSamples(const std::string& path)
{
    const std::string raw = path + ".oggdec.raw";
    return decodedSamples("oggdec -Q -R -b 16 -e 0 -s 1 -o '" + raw + "' '" + path + "'", raw);
}

// The local server and the files it serves, made once per test program.
class Fixture {
public:
    static Fixture& shared()
    {
        static Fixture s_fixture;
        return s_fixture;
    }
    bool filesMade() const { return m_bFiles; }
    bool serving() const { return m_pServer && m_pServer->isRunning(); }
    // The first line the server printed: why it did not start, when it did not.
    std::string serverSaid() const { return m_pServer ? m_pServer->firstLine() : std::string(); }
    std::string url(const std::string& path) const { return m_pServer ? m_pServer->url(path) : std::string(); }
    std::string file(const std::string& name) const { return m_sDir + "/" + name; }
    std::string dir() const { return m_sDir; }
    int port() const { return m_pServer ? m_pServer->port() : 0; }

    ~Fixture()
    {
        m_pServer.reset();
        if (!m_sDir.empty()) {
            zvontest::shellSucceeds("rm -rf '" + m_sDir + "'");
        }
    }

private:
    Fixture()
    {
        char pattern[] = "/tmp/zvon_net_XXXXXX";
        if (!mkdtemp(pattern)) {
            return;
        }
        m_sDir = pattern;
        // A stereo WAV, a mono WAV, and an MP3 of a tone sweep with noise (1.2 s at most).
        using zvontest::shellSucceeds;
        m_bFiles = shellSucceeds("command -v sox") && shellSucceeds("command -v lame") && shellSucceeds("command -v ffmpeg") &&
                   shellSucceeds("sox -R -n -r 44100 -c 2 -b 16 '" + file("stereo.wav") +
                                 "' synth 1.2 sine 300-2000 sine 440 vol 0.6") &&
                   shellSucceeds("sox -R -n -r 22050 -c 1 -b 16 '" + file("mono.wav") + "' synth 0.8 pinknoise vol 0.5") &&
                   shellSucceeds("sox -R -n -r 44100 -c 2 -b 16 '" + file("song-src.wav") +
                                 "' synth 1.2 sine 200-3000 pinknoise vol 0.4") &&
                   shellSucceeds("lame --quiet -b 128 '" + file("song-src.wav") + "' '" + file("song.mp3") + "'") &&
                   shellSucceeds("command -v oggenc") && shellSucceeds("command -v oggdec") &&
                   shellSucceeds("oggenc -Q -q 3 -o '" + file("song.ogg") + "' '" + file("song-src.wav") + "'");
        if (m_bFiles) {
            m_pServer = std::make_unique<testsupport::ScriptServer>(
                std::string(RAVELMOOR_TEST_DIR) + "/support/zvon_net_fixture.py", std::vector<std::string>{m_sDir});
        }
    }

    std::string m_sDir;
    bool m_bFiles = false;
    std::unique_ptr<testsupport::ScriptServer> m_pServer;  // started once the files are made
};

class NetStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zvontest::shellSucceeds("test -x " + kRender)) {
            GTEST_SKIP() << kRender << " is not built";
        }
        if (!Fixture::shared().filesMade()) {
            GTEST_SKIP() << "sox, lame, ffmpeg or vorbis-tools is missing";
        }
        // A server that does not start is a failure, not a reason to skip.
        ASSERT_TRUE(Fixture::shared().serving()) << "support/zvon_net_fixture.py did not start: "
                                                 << Fixture::shared().serverSaid();
    }

    static std::string out(const std::string& name)
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return Fixture::shared().dir() + "/" + info->name() + "_" + name;
    }

    // Runs zvon-render on the source with the options, writing `wav`.
    static ToolRun runRender(const std::string& options, const std::string& source, const std::string& wav)
    {
        return runTool(kRenderCommand + " " + options + " -o '" + wav + "' '" + source + "'", wav + ".errors");
    }

    // Renders the sound through zvon-render: the samples of its output, empty when it failed;
    // *run says how the tool ended. Without `run` the render must succeed, and a failure names
    // the command and what the tool said.
    static std::vector<int16_t> render(const std::string& source, const std::string& options, ToolRun* run = nullptr)
    {
        static int s_nCount = 0;
        const std::string wav = out("render" + std::to_string(s_nCount++) + ".wav");
        const ToolRun rendered = runRender(options, source, wav);
        if (run) {
            *run = rendered;
        } else if (rendered.nCode != 0) {
            ADD_FAILURE() << rendered.told();
        }
        return rendered.nCode == 0 ? soxSamples(wav) : std::vector<int16_t>();
    }

    // Renders a sound in this process as the render tool does (loaded, or streamed with
    // --stream), with the engine's socket time-out at timeoutMs: the samples, or none with
    // *failure saying why when the open or the data failed.
    static std::vector<int16_t> renderHere(const std::string& source, bool stream, int timeoutMs, ZVON_RESULT* failure)
    {
        static int s_nCount = 0;
        zvontest::Renderer r("here" + std::to_string(s_nCount++), 44100, 2);
        EXPECT_EQ(r->setNetworkTimeout(timeoutMs), ZVON_OK);
        ZVON::Sound* sound = nullptr;
        *failure = stream ? r->createStream(source.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound)
                          : r->createSound(source.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound);
        ZVON::Channel* channel = nullptr;
        if (*failure == ZVON_OK) {
            *failure = r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel);
        }
        bool playing = *failure == ZVON_OK;
        for (int i = 0; i < 100000 && playing; ++i) {
            r.update();
            channel->isPlaying(&playing);
        }
        if (*failure == ZVON_OK) {
            *failure = sound->getOpenState(nullptr, nullptr, nullptr);
        }
        if (sound) {
            sound->release();
        }
        r->setNetworkTimeout(5000);
        std::vector<int16_t> out = r.finish();
        return *failure == ZVON_OK ? out : std::vector<int16_t>();
    }

    // A system that only opens sounds (the real-time-free output; nothing is heard).
    struct OpenOnly {
        ZVON::System* pSystem = nullptr;
        OpenOnly()
        {
            if (ZVON_System_Create(&pSystem) == ZVON_OK) {
                pSystem->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT);
                pSystem->init(8, 0, nullptr);
            }
        }
        ~OpenOnly()
        {
            if (pSystem) {
                pSystem->setNetworkTimeout(5000);
                pSystem->release();
            }
        }
        // Streams `url` and plays it on a free channel.
        void play(const std::string& url, ZVON::Sound** sound, ZVON::Channel** channel)
        {
            ASSERT_EQ(pSystem->createStream(url.c_str(), ZVON_MODE_SOFTWARE, nullptr, sound), ZVON_OK);
            ASSERT_EQ(pSystem->playSound(ZVON_CHANNEL_FREE, *sound, false, channel), ZVON_OK);
        }
    };

    // The files the cut-short tests serve: a WAV, an MP3, an Ogg and, where flac is installed, a FLAC.
    static std::vector<std::string> cutFiles()
    {
        Fixture& f = Fixture::shared();
        std::vector<std::string> names = {"stereo.wav", "song.mp3", "song.ogg"};
        if (zvontest::shellSucceeds("command -v flac")) {
            EXPECT_TRUE(zvontest::shellSucceeds("flac -s -f -o '" + f.file("song.flac") + "' '" + f.file("song-src.wav") + "'"));
            names.push_back("song.flac");
        }
        return names;
    }

    // A body cut short at url fails to load, and the render tool, loaded or streamed, names the
    // URL and the failed connection (not the disk) and writes nothing.
    static void expectCutShortFails(OpenOnly& o, const std::string& url)
    {
        SCOPED_TRACE(url);
        ZVON::Sound* sound = nullptr;
        EXPECT_EQ(o.pSystem->createSound(url.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_ERR_NET_SOCKET);
        EXPECT_EQ(sound, nullptr);
        for (const std::string options : {"", "--stream"}) {
            const std::string wav = out("cut.wav");
            const ToolRun run = runRender(options, url, wav);
            EXPECT_EQ(run.nCode, 1) << run.told();
            EXPECT_NE(run.sErrors.find("zvon-render: " + url + ": the connection failed or closed before the end of the data (53)"),
                      std::string::npos)
                << run.told();
            EXPECT_EQ(run.sErrors.find("disk"), std::string::npos) << run.told();
            EXPECT_FALSE(zvontest::shellSucceeds("test -e '" + wav + "'")) << run.told();
        }
    }
};

TEST_F(NetStreamTest, WavOverHttpRendersExactlyAsSoxDecodesTheFile)
{
    Fixture& f = Fixture::shared();
    for (const char* name : {"stereo.wav", "mono.wav"}) {
        const std::vector<int16_t> reference = soxSamples(f.file(name));
        ASSERT_FALSE(reference.empty());
        EXPECT_EQ(render(f.file(name), "--stream"), reference) << name;
        const std::string n = name;
        for (const std::string& path : {"/file/" + n, "/nolength/" + n, "/chunked/1000/" + n, "/chunked/1/" + n,
                                        "/icy/8192/" + n, "/redirect/302/3/file/" + n, "/redirect/307/1/file/" + n,
                                        "/redirect/305/2/file/" + n, "/bare/301/file/" + n, "/once403/" + n}) {
            EXPECT_EQ(render(f.url(path), "--stream"), reference) << path;
        }
        // Loaded whole rather than streamed.
        EXPECT_EQ(render(f.url("/file/" + n), ""), reference) << name;
    }
}

TEST_F(NetStreamTest, Mp3OverHttpRendersAsTheLocalFileAndAgreesWithFfmpeg)
{
    Fixture& f = Fixture::shared();
    const std::vector<int16_t> local = render(f.file("song.mp3"), "--stream");
    ASSERT_FALSE(local.empty());
    // The local render against FFmpeg's decoding, over the frames both hold.
    const std::vector<int16_t> reference = ffmpegSamples(f.file("song.mp3"));
    ASSERT_FALSE(reference.empty());
    const size_t common = std::min(local.size(), reference.size());
    EXPECT_GT(common, reference.size() * 9 / 10);
    int worst = 0;
    for (size_t i = 0; i < common; ++i) {
        worst = std::max(worst, std::abs(int(local[i]) - int(reference[i])));
    }
    EXPECT_LE(worst, 4);
    for (const std::string path : {"/file/song.mp3", "/nolength/song.mp3", "/chunked/999/song.mp3",
                                   "/icy/4096/song.mp3", "/icy/16000/song.mp3", "/redirect/303/2/file/song.mp3"}) {
        const std::vector<int16_t> streamed = render(f.url(path), "--stream");
        ASSERT_FALSE(streamed.empty()) << path;
        // The local file's length is an estimate; a stream without a length ends at its data.
        const size_t both = std::min(local.size(), streamed.size());
        EXPECT_GT(both, local.size() * 9 / 10) << path;
        EXPECT_TRUE(std::equal(local.begin(), local.begin() + long(both), streamed.begin())) << path;
        for (size_t i = both; i < local.size(); ++i) {
            ASSERT_EQ(local[i], 0) << path << " frame " << i;
        }
    }
}

TEST_F(NetStreamTest, OggOverHttpOpensAndRendersAsOggdecDecodesTheFile)
{
    // An unseekable file is not repositioned at the open: the Vorbis library would seek, fail,
    // and the open would end in "out of memory".
    Fixture& f = Fixture::shared();
    const std::vector<int16_t> reference = oggdecSamples(f.file("song.ogg"));
    ASSERT_FALSE(reference.empty());
    for (const std::string options : {"--stream", ""}) {
        for (const std::string path : {"/file/song.ogg", "/nolength/song.ogg", "/chunked/777/song.ogg"}) {
            const std::vector<int16_t> rendered = render(f.url(path), options);
            ASSERT_EQ(rendered.size(), reference.size()) << path << " " << options;
            int worst = 0;
            for (size_t i = 0; i < rendered.size(); ++i) {
                worst = std::max(worst, std::abs(int(rendered[i]) - int(reference[i])));
            }
            EXPECT_LE(worst, 1) << path << " " << options;
        }
    }
}

// The framings a server or a proxy in front of a radio server may send, each rendered loaded and
// streamed by the render tool: equal frame by frame to the file's own render, or (a transfer
// coding the engine does not read) a failure with exit 1 and nothing written; never a short or
// garbled render with exit 0. (ICY inside chunks rendered 15% of the audio, "CHUNKED" and a long
// chunk extension were played as audio, "gzip, chunked" was taken for chunked, all with exit 0.)
TEST_F(NetStreamTest, EveryFramingRendersWholeOrFails)
{
    Fixture& f = Fixture::shared();
    for (const std::string name : {"stereo.wav", "song.mp3"}) {
        for (const std::string options : {"", "--stream"}) {
            const std::vector<int16_t> local = render(f.file(name), options);
            ASSERT_FALSE(local.empty()) << name;
            for (const std::string kind : {"icy-across", "icy-along", "extension", "trailers", "upper", "onebyte", "gzip"}) {
                SCOPED_TRACE(kind + " " + name + " " + options);
                ToolRun run;
                const std::vector<int16_t> rendered = render(f.url("/framing/" + kind + "/0/" + name), options, &run);
                if (kind == "gzip") {
                    EXPECT_EQ(run.nCode, 1) << run.told();
                    EXPECT_TRUE(rendered.empty());
                    EXPECT_NE(run.sErrors.find(": the server sends the data in a content or transfer coding (compression) "
                                               "that is not supported (80)"),
                              std::string::npos)
                        << run.told();
                } else {
                    EXPECT_EQ(run.nCode, 0) << run.told();
                    EXPECT_EQ(rendered.size(), local.size());
                    EXPECT_TRUE(rendered == local);
                }
            }
        }
    }
}

// A server that falls silent for longer than the socket's time-out (here 200 ms; the pause is
// 300 ms) inside a chunk's size line, its data, its line end, a metadata block inside chunks, or
// a body with a length: the sound, loaded or streamed, renders equal frame by frame to the
// file's own render, or fails with the time-out; it never renders short or garbled as a success.
// However the timing falls on a loaded machine (one time-out, two, or none), that holds; the
// unit tests of the network file pause before every byte without a clock. (Streamed, a pause in
// a size line lost the line's first part: the MP3 rendered 40% of its frames and the WAV noise
// from the middle on, both as a success.)
TEST_F(NetStreamTest, APauseAnywhereInTheBodyRendersWholeOrFails)
{
    Fixture& f = Fixture::shared();
    for (const std::string name : {"stereo.wav", "song.mp3"}) {
        for (const bool stream : {false, true}) {
            ZVON_RESULT failure = ZVON_OK;
            const std::vector<int16_t> local = renderHere(f.file(name), stream, 200, &failure);
            ASSERT_EQ(failure, ZVON_OK) << name;
            ASSERT_FALSE(local.empty()) << name;
            for (const std::string kind : {"pause-size", "pause-data", "pause-crlf", "pause-meta", "pause-length"}) {
                SCOPED_TRACE(kind + " " + name + (stream ? " streamed" : " loaded"));
                const std::vector<int16_t> rendered =
                    renderHere(f.url("/framing/" + kind + "/300/" + name), stream, 200, &failure);
                if (failure == ZVON_OK) {
                    EXPECT_EQ(rendered.size(), local.size());
                    EXPECT_TRUE(rendered == local);
                } else {
                    EXPECT_EQ(failure, ZVON_ERR_HTTP_TIMEOUT);
                }
            }
        }
    }
}

TEST_F(NetStreamTest, AStreamOfUnknownLengthStopsWhereItsDataEnds)
{
    Fixture& f = Fixture::shared();
    const std::vector<int16_t> reference = soxSamples(f.file("stereo.wav"));
    // Rendered straight from a server that gives no length: exactly the file, nothing after it.
    EXPECT_EQ(render(f.url("/nolength/stereo.wav"), "--stream"), reference);

    OpenOnly o;
    ZVON::Sound* sound = nullptr;
    ZVON::Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(o.play(f.url("/chunked/4096/stereo.wav"), &sound, &channel));
    bool playing = true;
    for (int i = 0; i < 2000 && playing; ++i) {
        o.pSystem->update();
        channel->isPlaying(&playing);
    }
    EXPECT_FALSE(playing);
    unsigned int length = 0;
    sound->getLength(&length, ZVON_TIMEUNIT_PCM);
    EXPECT_EQ(length, reference.size() / 2);
    sound->release();
}

// An MP3 whose counted frames tags follow (an APE tag, an ID3v1 block, both; an APE tag without
// its header holding a picture of 5 or 64 KB) tells its count's length over HTTP as it does from
// the disk, and plays the same, loaded and streamed: what follows the counted frames is looked
// at as the reading gets there (a tag, not another file joined on). Over HTTP only a 128-byte
// tail was taken for a tag, and anything else made the length unknown; the reading's slide over
// an APE tag without its header went back across the source's buffer ("the source cannot go
// back (20)": loaded past 4 KB, streamed too at 64 KB).
TEST_F(NetStreamTest, AnMp3WithTagsAfterItsFramesTellsItsLengthOverHttp)
{
    Fixture& f = Fixture::shared();
    const std::string counted = f.file("counted.mp3");
    ASSERT_TRUE(zvontest::shellSucceeds("lame --quiet -V 4 '" + f.file("song-src.wav") + "' '" + counted + "'"));
    const std::vector<uint8_t> frames = zvontest::readFile(counted);
    const tagbytes::Bytes ape = tagbytes::ape({{"Title", "Song"}, {"Artist", "Someone"}});
    const tagbytes::Bytes v1 = tagbytes::id3v1("Song", "Someone");
    const auto picture = [](size_t bytes) {
        std::string data(bytes, '\0');
        uint32_t x = 12345;
        for (char& c : data) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        return tagbytes::ape({{"Title", "Song"}, {"Cover Art (Front)", "cover.jpg" + std::string(1, '\0') + data}}, false);
    };
    // Over HTTP, tags after the counted frames that take more than a 16th of the bytes are more
    // than the opening can take for tags without reading them (another file may be joined on):
    // the length is not told then, and the data plays to its end.
    const struct {
        const char* sName;
        std::vector<tagbytes::Bytes> aTags;
        bool bToldOverHttp;
    } cases[] = {{"ape", {ape}, true},
                 {"id3v1", {v1}, true},
                 {"ape_id3v1", {ape, v1}, true},
                 {"ape_headerless_5k", {picture(5000)}, false},
                 {"ape_headerless_64k", {picture(65536)}, false}};
    const std::string info = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-info";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        std::vector<uint8_t> bytes = frames;
        for (const tagbytes::Bytes& tag : c.aTags) {
            bytes.insert(bytes.end(), tag.begin(), tag.end());
        }
        const std::string name = std::string("tagged_") + c.sName + ".mp3";
        {
            std::ofstream out(f.file(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        const std::vector<int16_t> reference = ffmpegSamples(f.file(name));
        ASSERT_FALSE(reference.empty());
        for (const std::string& source : {f.file(name), f.url("/file/" + name)}) {
            SCOPED_TRACE(source);
            const std::string told = capture("'" + info + "' '" + source + "'");
            const bool http = source.starts_with("http");
            if (c.bToldOverHttp || !http) {
                EXPECT_NE(told.find("length_pcm: " + std::to_string(reference.size() / 2) + "\n"), std::string::npos)
                    << told;
            } else {
                EXPECT_NE(told.find("length_pcm: unknown\n"), std::string::npos) << told;
            }
            EXPECT_EQ(render(source, "--stream").size(), reference.size());
            EXPECT_EQ(render(source, "").size(), reference.size());
        }
    }
}

// Ordinary MP3s of the producers here, lame's and FFmpeg's (its lame and its fixed-point encoder),
// open over HTTP as from the disk: an ID3v2 tag of any size before the frames (its end anywhere in
// the file's blocks of 2 KB), 320 kbps at a constant bitrate (a frame and the one after it longer
// than a block), a variable bitrate. Each tells the disk's length, and renders loaded and streamed
// as the file on disk does, as long as FFmpeg decodes it. The open reads the "Xing" frame and the
// frame after it, and comes back to the first: over HTTP that went back past the source's buffer
// and the open failed ("the source cannot go back (20)") for a tag whose end fell in the last
// 900 bytes of a block, and for every file at 320 kbps.
TEST_F(NetStreamTest, Mp3sWithTagsOfAnySizeAndOfAnyBitrateOpenOverHttpAsFromTheDisk)
{
    Fixture& f = Fixture::shared();
    const std::string source = "'" + f.file("song-src.wav") + "'";
    const auto lame = [&](const std::string& options) { return "lame --quiet " + options + " " + source; };
    const auto ffmpeg = [&](const std::string& encoder) {
        return "ffmpeg -y -v error -i " + source + " -c:a " + encoder + " -b:a 320k -metadata title=Song -metadata artist=Someone";
    };
    const struct {
        const char* sName;
        std::string sMake;  // the command, the output's path added
    } cases[] = {
        {"tag_none", lame("-b 128")},
        {"tag_1200", lame("-b 128 --tt Title --pad-id3v2-size 1200")},
        {"tag_1900", lame("-b 128 --tt Title --pad-id3v2-size 1900")},
        {"tag_3300", lame("-b 128 --tt Title --pad-id3v2-size 3300")},
        {"cbr320", lame("-b 320")},
        {"cbr320_tag_1500", lame("-b 320 --tt Title --pad-id3v2-size 1500")},
        {"vbr_tag_1700", lame("-V 2 --tt Title --pad-id3v2-size 1700")},
        {"ffmpeg_lame_320", ffmpeg("libmp3lame")},
        {"ffmpeg_shine_320", ffmpeg("libshine")},
    };
    const std::string info = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-info";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const std::string name = std::string("made_") + c.sName + ".mp3";
        ASSERT_TRUE(zvontest::shellSucceeds(c.sMake + " '" + f.file(name) + "'"));
        const std::vector<int16_t> reference = ffmpegSamples(f.file(name));
        const std::vector<int16_t> local = render(f.file(name), "");
        ASSERT_FALSE(local.empty());
        EXPECT_EQ(local.size(), reference.size());
        const std::string told = capture("'" + info + "' '" + f.file(name) + "' | grep length_pcm");
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(capture("'" + info + "' '" + f.url("/file/" + name) + "' | grep length_pcm"), told);
        EXPECT_TRUE(render(f.url("/file/" + name), "") == local);
        EXPECT_TRUE(render(f.url("/file/" + name), "--stream") == local);
    }
}

// Sound banks open over HTTP as from the disk: samples padded with zero bytes (as bank writers pad
// them to a sector), one of them past where the open can come back from over HTTP (32 KB into the
// data), and MPEG samples (an encoder's whole file, its "Info" frame first), which over HTTP are
// decoded as they load where the disk's are kept as frames. Each subsound tells the disk's length
// and renders, loaded, streamed and asked to be kept compressed, as the disk's. The open looked at
// the padding after the first sample, and walked the frames of every MPEG sample to be kept
// compressed, and could not come back to the first one's data ("the source cannot go back (20)"),
// and a stream of a subsound after the first played the first one's data.
TEST_F(NetStreamTest, BanksOpenOverHttpAsFromTheDisk)
{
    Fixture& f = Fixture::shared();
    const auto mpeg = [&](int index) {
        zsbtest::Sample s;
        s.sName = "m" + std::to_string(index);
        s.nMode = 0x200;
        s.nChannels = 2;
        s.nFrequency = 44100;
        s.nLength = 44100 * 12 / 10;
        s.aData = zvontest::readFile(f.file("song.mp3"));
        return s;
    };
    const auto padded = [](uint32_t frames, uint32_t paddingFrames, int seed) {
        zsbtest::Sample s;
        s.sName = "s" + std::to_string(seed);
        s.nLength = frames;
        std::vector<int16_t> stored = zsbtest::signal16(frames, 1, seed);
        stored.resize(stored.size() + paddingFrames, 0);
        s.aData = zsbtest::bytesOf16(stored);
        return s;
    };
    const struct {
        const char* sName;
        std::vector<zsbtest::Sample> aSamples;
    } cases[] = {
        {"small", {padded(1000, 100, 1), padded(1000, 0, 2)}},
        {"long_first", {padded(40000, 100, 1), padded(1000, 24, 2), padded(500, 0, 3)}},
        {"mpeg", {mpeg(1), mpeg(2)}},
    };
    const std::string info = std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-info";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        zsbtest::Bank bank;
        bank.aSamples = c.aSamples;
        const std::string name = std::string("padded_") + c.sName + ".zsb";
        const zsbtest::Bytes bytes = bank.bytes();
        {
            std::ofstream out(f.file(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        const std::string told = capture("'" + info + "' --subsounds '" + f.file(name) + "' | grep 'subsound:'");
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(capture("'" + info + "' --subsounds '" + f.url("/file/" + name) + "' | grep 'subsound:'"), told);
        for (size_t i = 0; i < c.aSamples.size(); ++i) {
            SCOPED_TRACE(i);
            for (const std::string way : {"", "--stream", "--compressed"}) {
                SCOPED_TRACE(way);
                const std::string options = "--subsound " + std::to_string(i) + " " + way;
                const std::vector<int16_t> local = render(f.file(name), options);
                ASSERT_EQ(local.size(), size_t(c.aSamples[i].nLength) * unsigned(c.aSamples[i].nChannels));
                EXPECT_TRUE(render(f.url("/file/" + name), options) == local);
            }
        }
    }
}

// A server that announces the whole Content-Length and closes before it has sent it: the
// download failed, whether the sound is loaded or streamed, however little or much of it came.
// The render tool names the URL and the failure and writes nothing (it rendered such a file at
// full length, silent after the cut, or an Ogg cut short, and exited 0).
TEST_F(NetStreamTest, ADownloadCutShortFailsLoadedAndStreamed)
{
    Fixture& f = Fixture::shared();
    OpenOnly o;
    for (const std::string& name : cutFiles()) {
        const size_t size = zvontest::readFile(f.file(name)).size();
        ASSERT_GT(size, 8192u) << name;
        for (const size_t kept : {size_t(5), size_t(100), size / 2, size - 1}) {
            expectCutShortFails(o, f.url("/drop/" + std::to_string(kept) + "/" + name));
        }
    }
    // Every byte announced and sent: the same files render whole.
    for (const std::string name : {"stereo.wav", "song.ogg"}) {
        const size_t size = zvontest::readFile(f.file(name)).size();
        const std::vector<int16_t> local = render(f.file(name), "--stream");
        ASSERT_FALSE(local.empty()) << name;
        EXPECT_EQ(render(f.url("/drop/" + std::to_string(size) + "/" + name), "--stream"), local) << name;
    }
}

// A body that ends before its end, in any framing: a chunked body closed at a chunk boundary
// without the zero-size chunk, inside a chunk's data, inside a size line or before a chunk's
// line end; an ICY stream closed inside a metadata block; a body shorter than its Content-Length
// whose audio is whole (only the trailing tag is missing). Each is a read error, loaded or
// streamed, and the render tool says it was the connection and writes nothing. (The chunked cuts
// rendered whole or short with exit 0, and the trailing cut was logged and rendered with exit 0.)
TEST_F(NetStreamTest, ABodyCutShortInAnyFramingFailsLoadedAndStreamed)
{
    Fixture& f = Fixture::shared();
    // The song with an ID3v1 tag after its last frame.
    std::vector<uint8_t> tagged = zvontest::readFile(f.file("song.mp3"));
    const size_t mp3Size = tagged.size();
    tagged.push_back('T'), tagged.push_back('A'), tagged.push_back('G');
    tagged.resize(mp3Size + 128, 0);
    {
        std::ofstream out(f.file("tagged.mp3"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(tagged.data()), std::streamsize(tagged.size()));
        ASSERT_TRUE(out.good());
    }
    std::vector<std::string> paths;
    for (const std::string& name : cutFiles()) {
        for (const std::string where : {"boundary", "data", "size", "crlf"}) {
            paths.push_back("/chunkcut/" + where + "/4000/" + name);
        }
    }
    paths.push_back("/icycut/4096/song.mp3");
    paths.push_back("/icycut/4096/stereo.wav");
    paths.push_back("/drop/" + std::to_string(mp3Size + 64) + "/tagged.mp3");
    paths.push_back("/drop/" + std::to_string(mp3Size + 127) + "/tagged.mp3");
    OpenOnly o;
    for (const std::string& path : paths) {
        expectCutShortFails(o, f.url(path));
    }
    // Whole bodies of the same files, chunked or with their length, still render whole.
    const std::vector<int16_t> local = render(f.file("tagged.mp3"), "--stream");
    ASSERT_FALSE(local.empty());
    for (const std::string route : {"/file/", "/chunked/4000/"}) {
        for (const std::string options : {"", "--stream"}) {
            EXPECT_EQ(render(f.url(route + "tagged.mp3"), options), local) << route << " " << options;
        }
    }
}

// The sound tools' output and error lines leave out the user name and password written in a
// URL, as the engine's log does, a password holding "@" or "/" too: the render tool's on a
// failure, the info tool's on a failure and on success. (The info tool printed them on every line;
// the render tool printed a password holding "/" whole.)
TEST_F(NetStreamTest, TheSoundToolsShowNoCredentials)
{
    Fixture& f = Fixture::shared();
    for (const std::string credentials : {"listener:s3cret", "listener:s3/cr@et"}) {
        const std::string at = "http://" + credentials + "@127.0.0.1:" + std::to_string(f.port());
        const std::string secret = credentials.substr(9);
        for (const std::string path : {"/status/404", "/chunkcut/data/4000/stereo.wav", "/drop/100/stereo.wav"}) {
            for (const std::string options : {"", "--stream"}) {
                SCOPED_TRACE(credentials + " " + path + " " + options);
                const ToolRun run = runRender(options, at + path, out("credentials.wav"));
                EXPECT_EQ(run.nCode, 1) << run.told();
                EXPECT_NE(run.sErrors.find("zvon-render: " + f.url(path) + ": "), std::string::npos) << run.told();
                EXPECT_EQ(run.sErrors.find(secret), std::string::npos) << run.sErrors;
                EXPECT_EQ(run.sErrors.find("listener"), std::string::npos) << run.sErrors;
            }
        }
        // The info tool, on a URL that opens and one that does not.
        const ToolRun run = runTool(kInfo + " '" + at + "/file/mono.wav' '" + at + "/status/404' >'" + out("info.txt") + "'",
                                    out("info-errors.txt"));
        const std::vector<uint8_t> bytes = zvontest::readFile(out("info.txt"));
        const std::string printed(bytes.begin(), bytes.end());
        EXPECT_EQ(run.nCode, 1) << run.sErrors;
        EXPECT_NE(printed.find("file: " + f.url("/file/mono.wav") + "\n"), std::string::npos) << printed;
        EXPECT_NE(run.sErrors.find("zvon-info: " + f.url("/status/404") + ": cannot open: "), std::string::npos) << run.sErrors;
        for (const std::string& text : {printed, run.sErrors}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
            EXPECT_EQ(text.find("listener"), std::string::npos) << text;
        }
    }
}

// A server that sends a byte every half second keeps each read alive, so no time-out of the
// connection ends the render: the tool's deadline does, with exit 1 and nothing written, whether
// the trickle starts before the sound opens or while it plays. (The render ran on for minutes.)
TEST_F(NetStreamTest, ARenderFromAServerThatTricklesFailsAtTheToolsDeadline)
{
    Fixture& f = Fixture::shared();
    for (const std::string path : {"/trickle/20/stereo.wav", "/trickle/100000/stereo.wav"}) {
        for (const std::string options : {"", "--stream"}) {
            SCOPED_TRACE(path + " " + options);
            const std::string wav = out("trickle.wav");
            const std::string url = f.url(path);
            const ToolRun run = runRender("--timeout 1.5 " + options, url, wav);
            EXPECT_EQ(run.nCode, 1) << run.told();
            EXPECT_NE(run.sErrors.find("zvon-render: " + url + ": not rendered within 1.5 s"), std::string::npos) << run.told();
            EXPECT_FALSE(zvontest::shellSucceeds("test -e '" + wav + "'"));
            // Nor the hidden temporary beside it.
            EXPECT_FALSE(zvontest::shellSucceeds("ls -a '" + Fixture::shared().dir() + "' | grep -q '^\\." +
                                                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                                 "_trickle\\.wav\\..*\\.part$'"));
        }
    }
    // A deadline the render meets changes nothing.
    const std::vector<int16_t> reference = soxSamples(f.file("mono.wav"));
    EXPECT_EQ(render(f.url("/file/mono.wav"), "--timeout 30 --stream"), reference);
    ToolRun refused;
    render(f.url("/file/mono.wav"), "--timeout 0", &refused);
    EXPECT_EQ(refused.nCode, 2) << refused.told();
}

// A render a case expects to succeed that fails names its command, how it ended and what the tool
// said, so that a failure on a busy machine says why (a failed render showed only that its exit
// status was not 0 and that its sizes differed).
TEST_F(NetStreamTest, ARenderThatFailsShowsWhatTheToolSaid)
{
    const std::string url = Fixture::shared().url("/status/404");
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                             &failures);
        EXPECT_TRUE(render(url, "--stream").empty());
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find(kRenderCommand + " --stream -o '"), std::string::npos) << message;
    EXPECT_NE(message.find("ended with status 1"), std::string::npos) << message;
    EXPECT_NE(message.find("zvon-render: " + url + ": file not found (23)\n"), std::string::npos) << message;
}

// A server slower than the render tool's own deadline for a URL (60 s without --timeout) still
// renders whole: the renders of these tests end at no deadline but the case's. The server sends
// the file's last bytes one every half second (no silence the connection's time-out ends): the
// last 4 (2 s) in CI; with RAVELMOOR_NET_EXHAUSTIVE=1 the last 130 (65 s), past that deadline.
TEST_F(NetStreamTest, AServerSlowerThanTheToolsOwnDeadlineRendersWhole)
{
    Fixture& f = Fixture::shared();
    const size_t slow = std::getenv("RAVELMOOR_NET_EXHAUSTIVE") ? 130 : 4;
    const size_t size = zvontest::readFile(f.file("mono.wav")).size();
    const std::vector<int16_t> reference = soxSamples(f.file("mono.wav"));
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(render(f.url("/trickle/" + std::to_string(size - slow) + "/mono.wav"), "--stream"), reference);
}

TEST_F(NetStreamTest, IcyTitlesArriveAsTagsWhileTheStreamPlays)
{
    Fixture& f = Fixture::shared();
    OpenOnly o;
    ZVON::Sound* sound = nullptr;
    ZVON::Channel* channel = nullptr;
    ASSERT_NO_FATAL_FAILURE(o.play(f.url("/icy/2048/song.mp3"), &sound, &channel));
    std::vector<std::string> artists, titles;
    std::string name;
    bool playing = true;
    for (int i = 0; i < 4000 && playing; ++i) {
        o.pSystem->update();
        channel->isPlaying(&playing);
        ZVON::ZVON_TAG tag{};
        while (sound->getTag(nullptr, -1, &tag) == ZVON_OK) {
            const std::string value(static_cast<const char*>(tag.data));
            if (std::strcmp(tag.name, "ARTIST") == 0 && (artists.empty() || artists.back() != value)) {
                artists.push_back(value);
            } else if (std::strcmp(tag.name, "TITLE") == 0 && (titles.empty() || titles.back() != value)) {
                titles.push_back(value);
            } else if (std::strcmp(tag.name, "icy-name") == 0) {
                name = value;
            }
        }
    }
    EXPECT_FALSE(playing);
    EXPECT_EQ(name, "Test Radio");
    // Titles change while the stream plays (one poll may see only the latest of several).
    EXPECT_GE(artists.size(), 2u);
    for (const std::string& artist : artists) {
        EXPECT_TRUE(artist == "Artist One" || artist == "Solo Title" || artist == "" || artist == "Semi; Colon")
            << artist;
    }
    EXPECT_FALSE(titles.empty());
    for (const std::string& title : titles) {
        EXPECT_TRUE(title == "Song One" || title == "It's Here") << title;
    }
    ZVON::ZVON_TAG url{};
    ASSERT_EQ(sound->getTag("StreamUrl", 0, &url), ZVON_OK);
    EXPECT_STREQ(static_cast<const char*>(url.data), "http://radio.example/now");
    sound->release();
}

TEST_F(NetStreamTest, BadRepliesAndStatusesFailWithTheirResults)
{
    Fixture& f = Fixture::shared();
    struct Case {
        const char* sPath;
        ZVON_RESULT nResult;
    };
    const Case cases[] = {
        {"/garbage", ZVON_ERR_INVALID_PARAM},       {"/endless", ZVON_ERR_HTTP},
        {"/loop", ZVON_ERR_HTTP},                   {"/status/401", ZVON_ERR_HTTP_ACCESS},
        {"/status/403", ZVON_ERR_HTTP_ACCESS},      {"/status/404", ZVON_ERR_FILE_NOT_FOUND},
        {"/status/407", ZVON_ERR_HTTP_PROXY_AUTH},  {"/status/408", ZVON_ERR_HTTP_TIMEOUT},
        {"/status/500", ZVON_ERR_HTTP_SERVER},      {"/status/418", ZVON_ERR_HTTP},
        {"/redirect/302/17/file/mono.wav", ZVON_ERR_HTTP},
        {"/file/no-such-file.wav", ZVON_ERR_FILE_NOT_FOUND},
    };
    OpenOnly o;
    for (const Case& c : cases) {
        for (bool stream : {false, true}) {
            ZVON::Sound* sound = nullptr;
            const std::string url = f.url(c.sPath);
            const ZVON_RESULT r = stream ? o.pSystem->createStream(url.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound)
                                         : o.pSystem->createSound(url.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound);
            EXPECT_EQ(r, c.nResult) << c.sPath << (stream ? " streamed" : " loaded");
            EXPECT_EQ(sound, nullptr);
        }
    }
    // 16 redirects are still followed.
    ZVON::Sound* sound = nullptr;
    EXPECT_EQ(o.pSystem->createSound(f.url("/redirect/301/16/file/mono.wav").c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound),
              ZVON_OK);
    if (sound) {
        sound->release();
    }
    // The render tool says what went wrong and exits non-zero.
    ToolRun run;
    render(f.url("/status/404"), "--stream", &run);
    EXPECT_EQ(run.nCode, 1) << run.told();
    EXPECT_NE(run.sErrors.find("zvon-render: " + f.url("/status/404") + ": "), std::string::npos) << run.told();
    EXPECT_EQ(o.pSystem->createSound("mms://127.0.0.1/x", ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_ERR_UNSUPPORTED);
}

TEST_F(NetStreamTest, ASilentServerTimesOutWithinTheSetTime)
{
    Fixture& f = Fixture::shared();
    OpenOnly o;
    ASSERT_EQ(o.pSystem->setNetworkTimeout(300), ZVON_OK);
    int timeout = 0;
    ASSERT_EQ(o.pSystem->getNetworkTimeout(&timeout), ZVON_OK);
    EXPECT_EQ(timeout, 300);
    EXPECT_EQ(o.pSystem->setNetworkTimeout(0), ZVON_ERR_INVALID_PARAM);
    const auto start = std::chrono::steady_clock::now();
    ZVON::Sound* sound = nullptr;
    EXPECT_EQ(o.pSystem->createStream(f.url("/silent").c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound),
              ZVON_ERR_HTTP_TIMEOUT);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 2.0);
    // Nothing listens on this port: the connection is refused at once.
    EXPECT_EQ(o.pSystem->createStream("http://127.0.0.1:1/x", ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_ERR_NET_CONNECT);
}

// A network file only goes forward: a seek ahead reads and throws away what lies before the
// target, a seek back past what it holds is refused.
TEST_F(NetStreamTest, SeeksGoForwardByReadingAndDiscarding)
{
    Fixture& f = Fixture::shared();
    const std::vector<uint8_t> bytes = zvontest::readFile(f.file("stereo.wav"));
    ASSERT_GT(bytes.size(), 100000u);
    ZVON::NetFile file;
    ASSERT_EQ(file.open(f.url("/file/stereo.wav").c_str(), 0, false, nullptr), ZVON_OK);
    EXPECT_FALSE(file.isSeekable());
    const uint64_t before = file.getStreamPosition();
    ASSERT_EQ(file.seek(40000, 0), ZVON_OK);
    unsigned char got[16] = {};
    unsigned int read = 0;
    ASSERT_EQ(file.read(got, 1, sizeof got, &read), ZVON_OK);
    ASSERT_EQ(read, sizeof got);
    EXPECT_TRUE(std::equal(got, got + sizeof got, bytes.begin() + 40000));
    // What the server sent up to the target was taken off the connection, then one block more.
    EXPECT_EQ(file.getStreamPosition() - before, 40000u + file.getBlockSize());
    EXPECT_EQ(file.seek(0, 0), ZVON_ERR_FILE_CANNOT_SEEK);
    file.close();
}

TEST_F(NetStreamTest, CredentialsAndTheProxyReachTheServerAsWritten)
{
    Fixture& f = Fixture::shared();
    auto fetch = [](const std::string& url) {
        ZVON::NetFile file;
        std::string body;
        if (file.open(url.c_str(), 0, false, nullptr) == ZVON_OK) {
            char buffer[512];
            unsigned int got = 0;
            while (file.read(buffer, 1, sizeof buffer, &got) == ZVON_OK || got) {
                body.append(buffer, got);
                if (got < sizeof buffer) {
                    break;
                }
                got = 0;
            }
        }
        file.close();
        return body;
    };
    const std::string plain =
        fetch("http://user:pass@127.0.0.1:" + std::to_string(f.port()) + "/echo");
    EXPECT_EQ(plain.substr(0, 20), "GET /echo HTTP/1.1\r\n");
    EXPECT_NE(plain.find("\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\r\nIcy-MetaData:1\r\n"), std::string::npos) << plain;

    OpenOnly o;
    ASSERT_EQ(o.pSystem->setNetworkProxy("127.0.0.1", unsigned(f.port()), "proxy:secret"), ZVON_OK);
    char host[64] = {};
    unsigned int port = 0;
    ASSERT_EQ(o.pSystem->getNetworkProxy(host, sizeof host, &port), ZVON_OK);
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(port, unsigned(f.port()));
    const std::string proxied = fetch("http://radio.invalid:8000/echo");
    o.pSystem->setNetworkProxy(nullptr, 0, nullptr);
    EXPECT_EQ(proxied.substr(0, 45), "GET http://radio.invalid:8000/echo HTTP/1.1\r\n");
    EXPECT_NE(proxied.find("\r\nProxy-Authorization: Basic cHJveHk6c2VjcmV0\r\n"), std::string::npos) << proxied;
    EXPECT_NE(proxied.find("\r\nHost: radio.invalid\r\n"), std::string::npos) << proxied;
}

// A server that sends a byte every half second (no time-out of the connection ends it) while a
// non-blocking open of a sample or a stream reads its body: Sound::release and System::release
// return at once, the open's reads cut short. They waited for the open to end, which it never
// did (still blocked after 30 s). The release runs beside the test so that a hang fails the test
// at the safety net instead of holding it.
TEST_F(NetStreamTest, ReleasingASoundStillOpeningFromATricklingServerReturns)
{
    Fixture& f = Fixture::shared();
    for (const bool wholeSystem : {false, true}) {
        for (const ZVON_MODE kind : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_CREATE_STREAM)}) {
            SCOPED_TRACE(std::string(kind ? "stream" : "sample") + (wholeSystem ? ", System::release" : ", Sound::release"));
            OpenOnly o;
            ASSERT_NE(o.pSystem, nullptr);
            ZVON_OS_NETCOUNTS before;
            ZVON_OS_Net_GetCounts(&before);
            ZVON::Sound* sound = nullptr;
            ASSERT_EQ(o.pSystem->createSound(f.url("/trickle/20/stereo.wav").c_str(),
                                             ZVON_MODE_SOFTWARE | ZVON_MODE_NONBLOCKING | kind, nullptr, &sound),
                      ZVON_OK);
            // The open is under way: it reads the trickle.
            testing_support::waitUntil(
                [&] {
                    ZVON_OS_NETCOUNTS now;
                    ZVON_OS_Net_GetCounts(&now);
                    return now.nReceives > before.nReceives;
                },
                [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
            std::atomic<bool> returned{false};
            ZVON::System* system = o.pSystem;
            if (wholeSystem) {
                o.pSystem = nullptr;
            }
            const auto start = std::chrono::steady_clock::now();
            std::thread releaser([&] {
                EXPECT_EQ(wholeSystem ? system->release() : sound->release(), ZVON_OK);
                returned = true;
            });
            if (!testing_support::waitUntil([&] { return returned.load(); },
                                            [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); },
                                            std::chrono::seconds(30))) {
                std::fprintf(stderr, "the release was still blocked after 30 s\n");
                std::_Exit(1);
            }
            releaser.join();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("released in %.3f s\n", seconds);
        }
    }
}

// A file streamed over HTTP is read once: it cannot go back to loop. Streamed with --loop 2 the
// render fails and says so, writing nothing, whatever the framing (a length, none, chunks, ICY)
// and the codec (it played the second pass as silence, status 0; an MP3 without a length played
// one pass and 1,844 frames of silence, status 0); loaded, the same URL loops, twice the file's
// own decode.
TEST_F(NetStreamTest, AStreamOverTheNetworkCannotLoopAndSaysSo)
{
    Fixture& f = Fixture::shared();
    for (const std::string& name : cutFiles()) {
        for (const std::string route : {"/file/", "/nolength/", "/chunked/4096/", "/icy/8192/"}) {
            SCOPED_TRACE(route + name);
            const std::string url = f.url(route + name);
            const std::string wav = out("loop.wav");
            const ToolRun run = runRender("--stream --loop 2", url, wav);
            EXPECT_EQ(run.nCode, 1) << run.told();
            EXPECT_NE(run.sErrors.find("zvon-render: " + url + ": the source cannot go back (a stream over the network plays once, "
                                       "and cannot loop) (" + std::to_string(int(ZVON_ERR_FILE_CANNOT_SEEK)) + ")"),
                      std::string::npos)
                << run.told();
            EXPECT_FALSE(zvontest::shellSucceeds("test -e '" + wav + "'"));
        }
        const std::vector<int16_t> once = render(f.file(name), "");
        std::vector<int16_t> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        ASSERT_FALSE(once.empty());
        EXPECT_EQ(render(f.url("/file/" + name), "--loop 2"), twice) << name;
    }
}

// A WAV inside an ICY stream that the server's close ends before the length its header gives:
// loaded or streamed, the sound is what came, as FFmpeg decodes the same bytes from a file, and
// the render ends there with status 0. (The render gave the header's whole length, silent after
// the cut.)
TEST_F(NetStreamTest, AWavInAnIcyStreamCutByTheCloseIsWhatCame)
{
    Fixture& f = Fixture::shared();
    const std::vector<uint8_t> whole = zvontest::readFile(f.file("stereo.wav"));
    ASSERT_GT(whole.size(), 100000u);
    const size_t kept = 44 + 4 * 7433 + 3;  // a frame and a part of one after 7,433
    {
        std::ofstream cut(f.file("cut.wav"), std::ios::binary);
        cut.write(reinterpret_cast<const char*>(whole.data()), std::streamsize(kept));
        ASSERT_TRUE(cut.good());
    }
    const std::vector<int16_t> reference = ffmpegSamples(f.file("cut.wav"));
    ASSERT_EQ(reference.size(), 2u * 7433);
    for (const std::string options : {"--stream", ""}) {
        const std::vector<int16_t> rendered = render(f.url("/icyshort/4096/" + std::to_string(kept) + "/stereo.wav"), options);
        EXPECT_EQ(rendered.size(), reference.size()) << options;
        EXPECT_TRUE(rendered == reference) << options;
    }
}

// What the sound tools print when a server could not be used says why in words: a connection
// refused, a reply whose content is compressed. (The first was "engine error (52)", the second
// "unsupported or damaged format (25)".)
TEST_F(NetStreamTest, TheToolsSayInWordsWhyAServerCouldNotBeUsed)
{
    Fixture& f = Fixture::shared();
    struct Case {
        std::string sUrl;
        std::string sSaid;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(zvontest::freeLoopbackPort()) + "/song.mp3";
    const std::string coding = "the server sends the data in a content or transfer coding (compression) that is not supported (80)";
    const Case cases[] = {
        {refused, "cannot connect to the server (refused, unreachable or not answering) (52)"},
        {f.url("/coded/gzip/song.mp3"), coding},
        {f.url("/coded/deflate/stereo.wav"), coding},
    };
    for (const Case& c : cases) {
        for (const std::string& command : {kRenderCommand + " -o '" + out("said.wav") + "'",
                                           kRenderCommand + " --stream -o '" + out("said.wav") + "'", kInfo}) {
            const ToolRun run = runTool(command + " '" + c.sUrl + "' >/dev/null", out("said.txt"));
            EXPECT_EQ(run.nCode, 1) << run.told();
            EXPECT_NE(run.sErrors.find(": " + c.sSaid), std::string::npos) << run.told();
            EXPECT_EQ(run.sErrors.find("engine error"), std::string::npos) << run.told();
            EXPECT_EQ(run.sErrors.find("unsupported or damaged format"), std::string::npos) << run.told();
        }
    }
    // The same file served plainly plays.
    EXPECT_FALSE(render(f.url("/coded/identity/stereo.wav"), "").empty());
}

} // namespace
