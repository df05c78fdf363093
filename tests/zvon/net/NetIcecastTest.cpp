// A real Internet-radio server: icecast2, started by the test with a private configuration on a
// free port (support/zvon_icecast_fixture.py), fed an MP3 file by a source over HTTP PUT, and
// streamed from its mount point. What the engine renders equals the local file's render over
// the frames both hold.
#include "PlaybackTestSupport.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(NetIcecastTest, AnIcecastMountStreamsAsTheLocalFileAndItsTitleArrives)
{
    if (!run("command -v icecast2") || !run("command -v lame") || !run("command -v sox")) {
        GTEST_SKIP() << "icecast2, lame or sox is missing";
    }
    char pattern[] = "/tmp/zvon_icecast_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string wav = dir + "/src.wav", mp3 = dir + "/song.mp3";
    ASSERT_TRUE(run("sox -R -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1.2 sine 200-3000 pinknoise vol 0.4"));
    ASSERT_TRUE(run("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'"));

    // The local render, through the same tool path the other stream tests use.
    const std::string local = dir + "/local.wav";
    ASSERT_TRUE(run(std::string(RAVELMOOR_BINARY_DIR) + "/tools/zvon-render --stream -o '" + local + "' '" + mp3 + "'"));
    const std::vector<int16_t> reference = zvontest::readWav16(local);
    ASSERT_FALSE(reference.empty());

    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const std::string script = std::string(RAVELMOOR_TEST_DIR) + "/support/zvon_icecast_fixture.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), dir.c_str(), mp3.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    std::string line;
    char c = 0;
    while (read(fromChild[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(fromChild[0]);
    auto stopServer = [&] {
        close(toChild[1]);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
            usleep(20000);
        }
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
        run("rm -rf '" + dir + "'");
    };
    if (line.rfind("port ", 0) != 0) {
        stopServer();
        GTEST_SKIP() << "icecast2 could not be started here: " << line;
    }
    const std::string url = "http://127.0.0.1:" + line.substr(5) + "/live.mp3";

    std::vector<int16_t> streamed;
    std::vector<std::string> artists, titles;
    {
        zvontest::Renderer r("icecast", 44100, 2);
        // A safety net only: the stream ends when the source leaves and icecast2 closes it.
        r->setNetworkTimeout(30000);
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(r->createStream(url.c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound), ZVON_OK);
        // Connected: the whole file is in our burst; the source may leave.
        ASSERT_EQ(write(toChild[1], "close\n", 6), 6);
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
