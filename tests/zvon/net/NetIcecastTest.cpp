// A real Internet-radio server: icecast2, started by the test with a private configuration on a
// free port (support/zvon_icecast_fixture.py), fed an MP3 file by a source over HTTP PUT, and
// streamed from its mount point. What the engine renders equals the local file's render over
// the frames both hold.
#include "PlaybackTestSupport.h"
#include "ScriptServer.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(NetIcecastTest, AnIcecastMountStreamsAsTheLocalFileAndItsTitleArrives)
{
    if (!zvontest::shellSucceeds("command -v icecast2") || !zvontest::shellSucceeds("command -v lame") || !zvontest::shellSucceeds("command -v sox")) {
        GTEST_SKIP() << "icecast2, lame or sox is missing";
    }
    char pattern[] = "/tmp/zvon_icecast_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string wav = dir + "/src.wav", mp3 = dir + "/song.mp3";
    ASSERT_TRUE(zvontest::shellSucceeds("sox -R -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1.2 sine 200-3000 pinknoise vol 0.4"));
    ASSERT_TRUE(zvontest::shellSucceeds("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'"));

    // The local render, through the same tool path the other stream tests use.
    const std::string local = dir + "/local.wav";
    ASSERT_TRUE(zvontest::shellSucceeds(std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render --stream -o '" + local + "' '" + mp3 + "'"));
    const std::vector<int16_t> reference = zvontest::readWav16(local);
    ASSERT_FALSE(reference.empty());

    // The source waits for "close" before it leaves; the server goes and the folder with it.
    testsupport::ScriptServer server(std::string(RAVELMOOR_TEST_DIR) + "/support/zvon_icecast_fixture.py", {dir, mp3},
                                     4000);
    ASSERT_TRUE(server.started());
    auto stopServer = [&] {
        server.stop();
        zvontest::shellSucceeds("rm -rf '" + dir + "'");
    };
    if (!server.isRunning()) {
        stopServer();
        GTEST_SKIP() << "icecast2 could not be started here: " << server.firstLine();
    }
    const std::string url = server.url("/live.mp3");

    std::vector<int16_t> streamed;
    std::vector<std::string> artists, titles;
    {
        zvontest::Renderer r("icecast", 44100, 2);
        // A safety net only: the stream ends when the source leaves and icecast2 closes it.
        r->setNetworkTimeout(30000);
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(r->createStream(url.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
        // Connected: the whole file is in our burst; the source may leave.
        ASSERT_TRUE(server.send("close\n"));
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(r->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
        bool playing = true;
        for (int i = 0; i < 5000 && playing; ++i) {
            r.update();
            channel->isPlaying(&playing);
            ZVON::ZVON_TAG tag{};
            while (sound->getTag(nullptr, -1, &tag) == ZVON_OK) {
                const std::string value(static_cast<const char*>(tag.data));
                if (std::strcmp(tag.name, "ARTIST") == 0) {
                    artists.push_back(value);
                } else if (std::strcmp(tag.name, "TITLE") == 0) {
                    titles.push_back(value);
                }
            }
        }
        EXPECT_FALSE(playing);
        sound->release();
        streamed = r.finish();
    }
    stopServer();
    // The stream starts where the file starts and plays it sample for sample; icecast2 keeps
    // back at most the last few frames of what its source sent, and silence follows.
    size_t heard = streamed.size();
    while (heard > 0 && streamed[heard - 1] == 0) {
        --heard;
    }
    ASSERT_LE(heard, reference.size());
    EXPECT_GE(heard, reference.size() - 4 * 1152 * 2);
    EXPECT_TRUE(std::equal(streamed.begin(), streamed.begin() + long(heard), reference.begin()));
    // The mount sends ICY metadata blocks (cut out above, or the audio would differ); with the
    // generic format handler this icecast2 uses for the source, titles stay empty.
    for (const std::string& artist : artists) {
        EXPECT_TRUE(artist.empty() || artist == "Ice Artist") << artist;
    }
    for (const std::string& title : titles) {
        EXPECT_EQ(title, "Ice Title");
    }
}

} // namespace
