// The tools on the formats of this folder: zvon-render plays Ogg Vorbis, FLAC and AIFF files (as
// sample and as stream) to the samples their reference decoders give, and zvon-info lists a
// playlist's entries.
#include "CodecFileTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace filetest;

// One WAV source is encoded three ways, and each result is rendered twice, as a sample and as a
// stream. FLAC and AIFF lose nothing, so they must give back the source's own samples; Vorbis is
// lossy, so oggdec's decoding is its reference.
TEST(FormatToolsTest, ZvonRenderPlaysOggFlacAndAiffAsTheirDecodersDo)
{
    if (!have("sox") || !have("oggenc") || !have("oggdec") || !have("flac")) {
        GTEST_SKIP() << "sox, vorbis-tools or flac is not installed";
    }
    const std::string wav = temp("source.wav");
    // A sweep on one channel and noise on the other make swapped channels show; -R makes sox
    // repeat the same noise on every run. 0.4 s at 32000 Hz is 12800 frames of 4 bytes, 51200
    // bytes in all.
    ASSERT_TRUE(run("sox -R -n -r 32000 -c 2 -b 16 '" + wav + "' synth 0.4 sine 300-900 pinknoise gain -6"));
    const std::string ogg = temp("a.ogg");
    const std::string flac = temp("a.flac");
    const std::string aiff = temp("a.aiff");
    ASSERT_TRUE(run("oggenc -Q -q 4 -o '" + ogg + "' '" + wav + "'"));
    ASSERT_TRUE(run("flac --silent -f -o '" + flac + "' '" + wav + "'"));
    ASSERT_TRUE(run("sox '" + wav + "' '" + aiff + "'"));
    const std::string oggRaw = temp("ogg.raw");
    // With -R oggdec writes bare samples without a WAV header, so the file is compared whole, not
    // through wavData.
    ASSERT_TRUE(run("oggdec -Q -R -o '" + oggRaw + "' '" + ogg + "'"));
    const Bytes exact = wavData(readFile(wav));
    const struct {
        const char* sName;
        std::string sFile;
        Bytes aReference;
    } cases[] = {{"ogg", ogg, readFile(oggRaw)}, {"flac", flac, exact}, {"aiff", aiff, exact}};
    for (const auto& c : cases) {
        for (const char* options : {"", "--stream"}) {
            SCOPED_TRACE(std::string(c.sName) + " " + options);
            // Each mode writes its own file, so a stream render cannot pass on what the sample
            // render left behind.
            const std::string out = temp(std::string(c.sName) + (*options ? "_stream" : "") + ".wav");
            ASSERT_EQ(status("'" + kRender + "' " + options + " -o '" + out + "' '" + c.sFile + "'"), 0);
            const Bytes rendered = wavData(readFile(out));
            ASSERT_EQ(rendered.size(), c.aReference.size());
            EXPECT_TRUE(rendered == c.aReference);
        }
    }
}

TEST(FormatToolsTest, ZvonInfoListsAPlaylistsEntries)
{
    const std::string list = temp("list.m3u");
    const std::string text = "#EXTM3U\n#EXTINF:123,Artist - Title\n/music/a.mp3\n#EXTINF:-1,Radio\nhttp://r/s\n";
    writeFile(list, Bytes(text.begin(), text.end()));
    const std::string plain = temp("plain.m3u");
    // With no #EXTM3U line and no #EXTINF, the entry gives a FILE tag alone.
    writeFile(plain, Bytes{'a', '.', 'o', 'g', 'g', '\n'});
    const std::string out = capture("'" + kInfo + "' '" + list + "' '" + plain + "'");
    // Each entry's tags come as LENGTH, TITLE, FILE, in list order, and the length -1 is printed
    // as it stands.
    const std::string expected = "file: " + list +
                                 "\ntype: 15\nformat: 0\nchannels: 0\nfrequency: 0\nlength_pcm: 0\nlength_ms: unknown\n"
                                 "subsounds: 0\n"
                                 "tag: 8 LENGTH = 123\ntag: 8 TITLE = Artist - Title\ntag: 8 FILE = /music/a.mp3\n"
                                 "tag: 8 LENGTH = -1\ntag: 8 TITLE = Radio\ntag: 8 FILE = http://r/s\n"
                                 "file: " + plain +
                                 "\ntype: 15\nformat: 0\nchannels: 0\nfrequency: 0\nlength_pcm: 0\nlength_ms: unknown\n"
                                 "subsounds: 0\ntag: 8 FILE = a.ogg\n";
    EXPECT_EQ(out, expected);
    // No subsounds: --subsounds adds nothing.
    EXPECT_EQ(capture("'" + kInfo + "' --subsounds '" + list + "' '" + plain + "'"), expected);
}

} // namespace
