// Movie files that cannot be played, or only in part: the player says so once with the finish
// notification (an error with its reason, or an early end), takes its view away and never
// crashes; a file without pictures, a damaged header, cut short, bytes garbled, noise, time
// stamps that jump ahead (which would otherwise hold a picture over the game for minutes).
#include "MovieSupport.h"

#include "movie/FfmpegMoviePlayer.h"
#include "movie/MovieReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using movietest::FakeMainLoop;
using movietest::Heard;
using platform::FfmpegMoviePlayer;

struct DamagedCase {
    const char* pName;
    std::function<std::string(const std::string&)> damage;  // from the good movie's bytes
    bool bMustFail;  // an error, not an early end
};

std::string garbled(std::string bytes, size_t nFrom, size_t nStep, uint32_t nSeed)
{
    std::mt19937 random(nSeed);
    for (size_t i = nFrom; i < bytes.size(); i += nStep)
        bytes[i] = static_cast<char>(random());
    return bytes;
}

TEST(MovieFilesTest, DamagedMoviesFinishOnceWithoutCrashing)
{
    const std::string good = movietest::readFile(movietest::testMovie());
    ASSERT_GT(good.size(), 10000u);
    const std::string wav = movietest::run("ffmpeg -nostdin -loglevel error -f lavfi -i sine=d=0.5 -f wav -");
    ASSERT_FALSE(wav.empty());
    // Time stamps that jump 100 s ahead after the tenth picture.
    const std::string jumpedPath = movietest::tempPath("jumped.mkv");
    ASSERT_FALSE(movietest::run("ffmpeg -nostdin -loglevel error -y -i " + movietest::testMovie() +
                                " -vf \"setpts='if(gte(N,10),PTS+100/TB,PTS)'\" -an -c:v mpeg4 " + jumpedPath + " && echo ok")
                     .empty());
    const std::string jumped = movietest::readFile(jumpedPath);
    std::mt19937 random(11);
    std::string noise(20000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const DamagedCase cases[] = {
        {"empty", [](const std::string&) { return std::string(); }, true},
        {"noise", [&](const std::string&) { return noise; }, true},
        {"text", [](const std::string&) { return std::string("not a movie at all\n"); }, true},
        {"sound only", [&](const std::string&) { return wav; }, true},
        {"header zeroed", [](std::string b) { return b.replace(0, 64, 64, '\0'); }, false},
        {"cut at 1%", [](const std::string& b) { return b.substr(0, b.size() / 100); }, true},
        {"cut at 40%", [](const std::string& b) { return b.substr(0, b.size() * 2 / 5); }, false},
        {"cut at 90%", [](const std::string& b) { return b.substr(0, b.size() * 9 / 10); }, false},
        {"every 97th byte garbled", [](const std::string& b) { return garbled(b, 2000, 97, 3); }, false},
        {"every 7th byte garbled", [](const std::string& b) { return garbled(b, 100, 7, 5); }, false},
        // Plays on: the picture before the jump stays a second at most.
        {"time stamps jumping ahead", [&](const std::string&) { return jumped; }, false},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.pName);
        const std::string path = movietest::tempPath("damaged.m4v");
        movietest::writeFile(path, c.damage(good));
        FakeMainLoop loop;
        testing::internal::CaptureStderr();
        auto player = platform::makeRef<FfmpegMoviePlayer>(path, false);
        Heard heard(player.get());
        loop.pump();
        player->play();
        for (int i = 0; i < 200 && player->state() != FfmpegMoviePlayer::State::Finished; i++)
            loop.advance(33);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(player->state(), FfmpegMoviePlayer::State::Finished);
        ASSERT_FALSE(heard.m_Lines.empty());
        const std::string& last = heard.m_Lines.back();
        EXPECT_EQ(std::count(heard.m_Lines.begin(), heard.m_Lines.end(), last), 1);
        EXPECT_EQ(last.rfind("finish", 0), 0u);
        if (c.bMustFail) {
            EXPECT_EQ(heard.m_Lines, (std::vector<std::string>{"finish 1 error"}));
            // One line on stderr names the file and the reason.
            EXPECT_NE(said.find("movie: " + path + " cannot be played: "), std::string::npos) << said;
        } else {
            EXPECT_TRUE(last == "finish 0" || last == "finish 1 error") << last;
        }
        if (player->view() != nullptr) {
            EXPECT_EQ(player->view()->superview(), nullptr);
        }
    }
}

TEST(MovieFilesTest, APlayerLetGoBeforeItsPreloadIsPreparedAndFinishedQuietly)
{
    FakeMainLoop loop;
    {
        auto player = platform::makeRef<FfmpegMoviePlayer>(movietest::testMovie(), false);
    }
    // Its preparation was already on its way: it runs, says its preload to nobody and goes.
    EXPECT_EQ(loop.m_Loop.pendingCalls(), 1u);
    loop.pump();
    EXPECT_EQ(loop.m_Loop.pendingCalls(), 0u);
}

TEST(MovieFilesTest, TheSoundReaderConvertsToTheRateAskedAndEndsWithTheStream)
{
    for (const int nRate : {22050, 44100, 48000}) {
        platform::MovieAudioReader reader;
        std::string error;
        ASSERT_TRUE(reader.open(movietest::testMovie(), nRate, 1, &error)) << error;
        std::vector<int16_t> all;
        std::vector<int16_t> chunk(1000);
        int n = 0;
        while ((n = reader.read(chunk.data(), 1000)) > 0)
            all.insert(all.end(), chunk.begin(), chunk.begin() + n);
        EXPECT_FALSE(reader.failed());
        // Two seconds, give or take the encoder's priming.
        EXPECT_NEAR(static_cast<double>(all.size()) / nRate, movietest::kSeconds, 0.06) << nRate;
    }
    platform::MovieAudioReader refused;
    std::string error;
    EXPECT_FALSE(refused.open(movietest::testMovie(), 0, 2, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
