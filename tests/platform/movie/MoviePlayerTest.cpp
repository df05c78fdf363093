// The FFmpeg movie player on a movie FFmpeg's command-line tool made: preparing on the next turn,
// the pictures the clock asks for (against FFmpeg's own decoding), the view over the window,
// upright and letterboxed, the sound on the device, the controls and the end.
#include "MovieSupport.h"

#include "../../support/WaitUntil.h"

#include "movie/FfmpegMoviePlayer.h"
#include "movie/MovieView.h"
#include "ui/UiHost.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using movietest::FakeMainLoop;
using movietest::Heard;
using platform::FfmpegMoviePlayer;
using platform::MovieScalingMode;
using platform::ui::Rect;

// The right end of the white bar in the picture's bar rows, in picture pixels (0: no bar).
int barEnd(const platform::ui::Image& picture)
{
    const int y = static_cast<int>((76 + 4) * picture.height() / movietest::kHeight);
    int end = 0;
    for (int x = 0; x < picture.width(); x++) {
        uint8_t rgba[4];
        picture.pixel(x, y, rgba);
        if (rgba[0] > 200 && rgba[1] > 200 && rgba[2] > 200)
            end = x + 1;
    }
    return end;
}

// The window shown over the game for a test's life.
class ScopedWindow {
public:
    // Landscape, as the game's window over the game is.
    ScopedWindow() : m_pWindow(platform::makeRef<platform::ui::Window>())
    {
        m_pWindow->setOrientation(platform::ui::InterfaceOrientation::Landscape);
        platform::ui::UiHost::shared().setWindow(m_pWindow.get());
    }
    ~ScopedWindow() { platform::ui::UiHost::shared().setWindow(nullptr); }
    platform::ui::Window& operator*() const { return *m_pWindow; }
    platform::ui::Window* operator->() const { return m_pWindow.get(); }

private:
    platform::Ref<platform::ui::Window> m_pWindow;
};

// The test movie prepared and playing in the window, on the fake main loop.
struct PlayingInWindow {
    PlayingInWindow()
    {
        loop.pump();
        player->play();
    }
    FakeMainLoop loop;  // first: the player takes the main loop it finds
    ScopedWindow window;
    platform::Ref<FfmpegMoviePlayer> player = platform::makeRef<FfmpegMoviePlayer>(movietest::testMovie(), false);
    Heard heard{player.get()};
};

TEST(MovieViewTest, PicturesFitTheScreenByTheScalingMode)
{
    const struct {
        double fAspect;
        double fWidth, fHeight;  // natural size
        MovieScalingMode mode;
        Rect expected;
    } cases[] = {
        {16.0 / 9.0, 320, 180, MovieScalingMode::AspectFit, {0, 25, 480, 270}},    // bars above and below
        {4.0 / 3.0, 320, 240, MovieScalingMode::AspectFit, {27, 0, 427, 320}},     // bars at the sides
        {1.5, 480, 320, MovieScalingMode::AspectFit, {0, 0, 480, 320}},
        {16.0 / 9.0, 320, 180, MovieScalingMode::AspectFill, {-45, 0, 569, 320}},  // cropped at the sides
        {16.0 / 9.0, 320, 180, MovieScalingMode::Fill, {0, 0, 480, 320}},
        {16.0 / 9.0, 320, 180, MovieScalingMode::None, {80, 70, 320, 180}},
        {1000.0, 4000, 4, MovieScalingMode::AspectFill, {-1808, 0, 4096, 320}},    // kept within the scaler's reach
    };
    for (const auto& c : cases) {
        const Rect r = platform::MovieView::fitPicture({480, 320}, c.fAspect, {c.fWidth, c.fHeight}, c.mode);
        EXPECT_EQ(r, c.expected) << c.fAspect << " mode " << static_cast<int>(c.mode) << ": " << platform::ui::toString(r);
    }
    EXPECT_TRUE(platform::MovieView::fitPicture({480, 320}, 0.0, {0, 0}, MovieScalingMode::AspectFit).isEmpty());
}

TEST(FfmpegMoviePlayerTest, PicturesFollowTheClockAndMatchFfmpegsOwnDecoding)
{
    FakeMainLoop loop;
    auto player = platform::makeRef<FfmpegMoviePlayer>(movietest::testMovie(), false);
    Heard heard(player.get());
    EXPECT_TRUE(heard.m_Lines.empty());  // prepared on the loop's next turn, not at once
    loop.pump();
    ASSERT_EQ(heard.m_Lines, (std::vector<std::string>{"preload"}));
    ASSERT_EQ(player->state(), FfmpegMoviePlayer::State::Prepared);
    EXPECT_NEAR(player->duration(), movietest::kSeconds, 0.05);
    player->play();
    platform::MovieView& view = *player->view();
    // 16:9 on the 480 x 320 screen: the full width, black bars of 25 rows above and below.
    EXPECT_EQ(view.pictureRect(), (Rect{0, 25, 480, 270}));
    ASSERT_NE(view.picture(), nullptr);
    EXPECT_EQ(barEnd(*view.picture()), 0);
    for (int i = 0; i < 100; i++)
        loop.advance(10);  // exactly 1 s
    EXPECT_NEAR(player->currentTime(), 1.0, 1e-9);
    ASSERT_NE(view.picture(), nullptr);
    const platform::ui::Image& picture = *view.picture();
    ASSERT_EQ(picture.width(), 480);
    ASSERT_EQ(picture.height(), 270);
    // A quarter of the way: the bar reaches a quarter of the width.
    EXPECT_NEAR(barEnd(picture), 480.0 / movietest::kSeconds, 6);
    EXPECT_GE(player->picturesShown(), 25);
    // FFmpeg's own decoding of the picture at 1 s, scaled alike, agrees pixel by pixel.
    const std::string reference =
        movietest::run("ffmpeg -nostdin -loglevel error -ss 1.0 -i " + movietest::testMovie() +
                       " -frames:v 1 -s 480x270 -sws_flags bilinear -f rawvideo -pix_fmt rgba -");
    ASSERT_EQ(reference.size(), 480u * 270u * 4u);
    double fSum = 0;
    int nFar = 0;
    for (int y = 0; y < 270; y++)
        for (int x = 0; x < 480; x++) {
            uint8_t rgba[4];
            picture.pixel(x, y, rgba);
            for (int k = 0; k < 3; k++) {
                const int d = std::abs(rgba[k] - static_cast<uint8_t>(reference[(static_cast<size_t>(y) * 480 + x) * 4 + k]));
                fSum += d;
                nFar += d > 48 ? 1 : 0;
            }
        }
    EXPECT_LT(fSum / (480.0 * 270 * 3), 3.0);
    EXPECT_LT(nFar, 480 * 3);  // only along the bar's moving edge, if anywhere
}

TEST(FfmpegMoviePlayerTest, TheViewCoversTheWindowUprightAndTheEndTakesItAway)
{
    PlayingInWindow playing;
    auto& [loop, window, player, heard] = playing;
    platform::MovieView* view = player->view();
    ASSERT_EQ(view->superview(), &*window);
    // The window is landscape (480 x 320), shown upright on the screen: the view covers it, each
    // screen pixel the view's point under it.
    EXPECT_EQ(view->bounds().size, (platform::ui::Size{480, 320}));
    EXPECT_TRUE(view->transform().isIdentity());
    for (const platform::ui::Point screen : {platform::ui::Point{0, 0}, platform::ui::Point{479, 0}, platform::ui::Point{0, 319}}) {
        const platform::ui::Point inView = view->convertPointTo({screen.x + 0.5, screen.y + 0.5}, nullptr);
        const platform::ui::Point inWindow = window->pointFromScreen(static_cast<int>(screen.x), static_cast<int>(screen.y));
        EXPECT_NEAR(inView.x, inWindow.x, 1e-6) << screen.x << "," << screen.y;
        EXPECT_NEAR(inView.y, inWindow.y, 1e-6) << screen.x << "," << screen.y;
    }
    const int nSteps = static_cast<int>(movietest::kSeconds * 1000 / 30);
    for (int i = 0; i < nSteps - 1; i++)
        loop.advance(30);  // 30 ms before the end: the last picture shows
    EXPECT_EQ(heard.m_Lines, (std::vector<std::string>{"preload"}));
    EXPECT_NEAR(barEnd(*view->picture()), 480, 12);
    loop.advance(30);
    loop.advance(30);
    EXPECT_EQ(heard.m_Lines, (std::vector<std::string>{"preload", "finish 0"}));
    EXPECT_EQ(player->state(), FfmpegMoviePlayer::State::Finished);
    EXPECT_EQ(view->superview(), nullptr);
    for (int i = 0; i < 10; i++)
        loop.advance(100);
    EXPECT_EQ(heard.m_Lines.size(), 2u);  // said once
}

// Waits (on the wall clock, as the device opens on a thread of its own) until the player's sound
// device has ended its opening.
bool waitForSound(const FfmpegMoviePlayer& player)
{
    return testing_support::waitUntil([&] { return !player.isSoundOpening(); },
                                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}

// Zero crossings upward of the left channel of interleaved stereo samples.
int crossings(const std::vector<int16_t>& samples)
{
    int n = 0;
    for (size_t k = 2; k < samples.size(); k += 2)
        n += samples[k - 2] < 0 && samples[k] >= 0 ? 1 : 0;
    return n;
}

TEST(FfmpegMoviePlayerTest, TheSoundGoesToTheDeviceWhilePlayingAndTheDeviceGoesAtTheEnd)
{
    FakeMainLoop loop;
    movietest::ScopedCountedDevices devices;
    auto player = platform::makeRef<FfmpegMoviePlayer>(movietest::testMovie(), true);
    loop.pump();
    ASSERT_TRUE(waitForSound(*player));
    ASSERT_EQ(movietest::CountedDevice::s_nAlive, 1);
    platform::FakeAudioDevice& device = movietest::CountedDevice::s_pLatest.load()->m_Fake;
    EXPECT_TRUE(device.isOpen());
    EXPECT_FALSE(device.isStarted());  // silent until it plays
    player->play();
    EXPECT_TRUE(device.isStarted());
    const int nRate = device.getFormat().rate;
    const int nChannels = device.getFormat().channels;
    ASSERT_EQ(nChannels, 2);
    // A tenth of a second at a time, as the device would take it, while the clock goes on.
    std::vector<int16_t> left;
    for (int i = 0; i < 10; i++) {
        const std::vector<int16_t> samples = device.pull(nRate / 10);
        for (size_t k = 0; k < samples.size(); k += 2) {
            left.push_back(samples[k]);
            ASSERT_NEAR(samples[k], samples[k + 1], 16);  // the tone on both sides
        }
        loop.advance(100);
    }
    // One second of the 440 Hz tone: its zero crossings, and its level as FFmpeg decodes it.
    const std::string reference = movietest::run("ffmpeg -nostdin -loglevel error -i " + movietest::testMovie() +
                                                 " -map 0:a -t 1 -f s16le -ac 2 -ar " + std::to_string(nRate) + " -");
    ASSERT_GT(reference.size(), 4u * 1000);
    int nReferencePeak = 0;
    for (size_t k = 0; k + 1 < reference.size(); k += 4)
        nReferencePeak = std::max(nReferencePeak, std::abs(static_cast<int>(static_cast<int16_t>(
                                                       static_cast<uint8_t>(reference[k]) | static_cast<uint8_t>(reference[k + 1]) << 8))));
    int nCrossings = 0;
    int nPeak = 0;
    for (size_t k = 1; k < left.size(); k++) {
        nCrossings += left[k - 1] < 0 && left[k] >= 0 ? 1 : 0;
        nPeak = std::max(nPeak, std::abs(static_cast<int>(left[k])));
    }
    EXPECT_NEAR(nCrossings, movietest::kToneHz, 3);
    EXPECT_NEAR(nPeak, nReferencePeak, nReferencePeak / 20);
    for (int i = 0; i < static_cast<int>(movietest::kSeconds * 10); i++)
        loop.advance(100);
    EXPECT_EQ(player->state(), FfmpegMoviePlayer::State::Finished);
    EXPECT_TRUE(platform::awaitAudioDeviceCloses(std::chrono::seconds(10))) << "the device is closed on a thread of its own";
    EXPECT_EQ(movietest::CountedDevice::s_nAlive, 0);
}

// A sound server that accepts and never answers holds the device's open for half a minute: the
// movie plays on meanwhile, picture after picture on the clock, and its sound joins where the
// movie has got to once the device opens. (The player opened its device on the frame's thread,
// so the first picture stayed until the server gave up.) A movie that ends, or is stopped, while
// its device still opens lets the device go once the open returns.
TEST(FfmpegMoviePlayerTest, ASoundDeviceSlowToOpenNeverHoldsThePictures)
{
    for (const bool bPlayToTheEnd : {false, true}) {
        SCOPED_TRACE(bPlayToTheEnd ? "the device opens while the movie plays" : "stopped while the device opens");
        FakeMainLoop loop;
        movietest::ScopedCountedDevices devices;
        const auto gate = std::make_shared<platform::AudioOpenGate>();
        movietest::CountedDevice::s_pOpenGate = gate;
        auto player = platform::makeRef<FfmpegMoviePlayer>(movietest::testMovie(), true);
        Heard heard(player.get());
        loop.pump();
        player->play();
        ASSERT_TRUE(testing_support::waitUntil([&] { return gate->arrived() == 1; },
                                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
        for (int i = 0; i < 20; i++)
            loop.advance(50);  // one second with the device still opening
        EXPECT_EQ(player->state(), FfmpegMoviePlayer::State::Playing);
        EXPECT_GE(player->picturesShown(), 28) << "the pictures of the first second";
        EXPECT_TRUE(player->isSoundOpening());
        if (!bPlayToTheEnd) {
            player->stop();
            EXPECT_EQ(heard.m_Lines, (std::vector<std::string>{"preload", "finish 2"}));
            gate->release();
            EXPECT_TRUE(testing_support::waitUntil([] { return movietest::CountedDevice::s_nAlive == 0; },
                                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }))
                << "the device opened after the stop is closed and let go";
            continue;
        }
        gate->release();
        ASSERT_TRUE(waitForSound(*player));
        // The next turn takes the device and passes over the sound up to where the movie is, half
        // a second of it a turn (a device half a minute late would otherwise cost one frame half
        // a minute of decoding): at 1.01, 1.02 and 1.03 s, when it is there and starts.
        loop.advance(10);
        ASSERT_EQ(movietest::CountedDevice::s_nAlive, 1);
        platform::FakeAudioDevice& device = movietest::CountedDevice::s_pLatest.load()->m_Fake;
        int nTurns = 1;
        for (; !device.isStarted() && nTurns < 10; ++nTurns)
            loop.advance(10);
        ASSERT_TRUE(device.isStarted());
        EXPECT_EQ(nTurns, 3) << "turns to catch up";
        // The sound joined at the movie's 1.03 s: what is left of the 4 s tone is under 3 s of
        // it. Taken faster than the clock moves (a quarter of a second at every 10 ms turn, the
        // player keeping that much ahead), it ends where the movie's sound ends.
        std::vector<int16_t> heardSamples;
        const int nRate = device.getFormat().rate;
        for (int i = 0; i < 20; i++) {
            const std::vector<int16_t> samples = device.pull(nRate / 4);
            heardSamples.insert(heardSamples.end(), samples.begin(), samples.end());
            loop.advance(10);
        }
        size_t nLastLoud = 0;
        for (size_t k = 0; k < heardSamples.size(); k += 2)
            if (std::abs(heardSamples[k]) > 1000)
                nLastLoud = k / 2;
        EXPECT_NEAR(static_cast<double>(nLastLoud) / nRate, movietest::kSeconds - 1.03, 0.06)
            << "seconds of the tone heard";
        const std::vector<int16_t> first(heardSamples.begin(), heardSamples.begin() + 2 * nRate);
        EXPECT_NEAR(crossings(first), movietest::kToneHz, 3);
        for (int i = 0; i < 40; i++)
            loop.advance(100);
        EXPECT_EQ(heard.m_Lines, (std::vector<std::string>{"preload", "finish 0"}));
        EXPECT_TRUE(platform::awaitAudioDeviceCloses(std::chrono::seconds(10)));
        EXPECT_EQ(movietest::CountedDevice::s_nAlive, 0);
    }
}

// A sound server that stops answering mid-movie holds the device's close for as long as it does
// not answer: stopping the movie (as a minimise or a tap on Done does) never waits for it, and the
// device is let go once the server answers again. (The player closed its device on the frame's
// thread, so the stop, and the game, waited for the server.)
TEST(FfmpegMoviePlayerTest, ASoundServerThatStopsAnsweringNeverHoldsTheStop)
{
    FakeMainLoop loop;
    movietest::ScopedCountedDevices devices;
    const auto gate = std::make_shared<platform::AudioOpenGate>(std::chrono::seconds(5));
    movietest::CountedDevice::s_pCloseGate = gate;
    auto player = platform::makeRef<FfmpegMoviePlayer>(movietest::testMovie(), true);
    Heard heard(player.get());
    loop.pump();
    player->play();
    ASSERT_TRUE(waitForSound(*player));
    for (int i = 0; i < 10; i++)
        loop.advance(50);
    ASSERT_EQ(movietest::CountedDevice::s_nAlive, 1);
    ASSERT_TRUE(movietest::CountedDevice::s_pLatest.load()->m_Fake.isStarted());

    player->stop();  // on the old code this waited at the gate until its safety net
    EXPECT_EQ(heard.m_Lines, (std::vector<std::string>{"preload", "finish 2"}));
    EXPECT_EQ(gate->passed(), 0) << "the stop waited for the device to close";
    EXPECT_FALSE(gate->endedBySafetyNet());
    gate->release();  // the server answers again
    EXPECT_TRUE(testing_support::waitUntil([] { return movietest::CountedDevice::s_nAlive == 0; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }))
        << "the device is closed and let go once the server answers";
    EXPECT_TRUE(platform::awaitAudioDeviceCloses(std::chrono::seconds(10)));
}

TEST(FfmpegMoviePlayerTest, OnSdlsOwnDeviceTheSoundPlaysAlongAndTheDeviceIsLetGo)
{
    // SDL's dummy driver takes the sound on a thread of its own, at its own pace, as a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FakeMainLoop loop;
    auto player = platform::makeRef<FfmpegMoviePlayer>(movietest::testMovie(), true);
    Heard heard(player.get());
    loop.pump();
    player->play();
    for (int i = 0; i < static_cast<int>(movietest::kSeconds * 1000 / 25) + 4; i++) {
        loop.advance(25);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the device's thread takes its turn
    }
    EXPECT_EQ(heard.m_Lines, (std::vector<std::string>{"preload", "finish 0"}));
    EXPECT_EQ(player->state(), FfmpegMoviePlayer::State::Finished);
}

TEST(FfmpegMoviePlayerTest, ATapShowsDoneAndTheProgressWhichHideAgainAndDoneFinishes)
{
    PlayingInWindow playing;
    auto& [loop, window, player, heard] = playing;
    platform::MovieView* view = player->view();
    EXPECT_FALSE(view->areControlsShown());
    const platform::ui::Point middle = view->convertPointTo({240, 200}, nullptr);
    // The movie takes the touch: none reaches the game.
    EXPECT_TRUE(window->touchDown(middle));
    EXPECT_TRUE(window->touchUp(middle));
    EXPECT_TRUE(view->areControlsShown());
    for (int i = 0; i < 20; i++)
        loop.advance(25);  // 0.5 s
    EXPECT_NEAR(view->controls()->fraction(), 0.5 / movietest::kSeconds, 0.02);
    for (int i = 0; i < 100; i++)
        loop.advance(25);  // 3 s after the tap
    EXPECT_FALSE(view->areControlsShown());
    window->touchDown(middle);
    window->touchUp(middle);
    ASSERT_TRUE(view->areControlsShown());
    platform::ui::Button* done = view->controls()->doneButton();
    const platform::ui::Point onDone = done->convertPointTo({done->bounds().midX(), done->bounds().midY()}, nullptr);
    EXPECT_TRUE(window->touchDown(onDone));
    EXPECT_TRUE(window->touchUp(onDone));
    loop.pump();
    EXPECT_EQ(heard.m_Lines, (std::vector<std::string>{"preload", "finish 2"}));  // the player exited
    EXPECT_EQ(view->superview(), nullptr);
}

TEST(FfmpegMoviePlayerTest, PlayAskedBeforeThePreloadStartsOnceReady)
{
    FakeMainLoop loop;
    auto player = platform::makeRef<FfmpegMoviePlayer>(movietest::testMovie(), false);
    player->play();
    EXPECT_EQ(player->state(), FfmpegMoviePlayer::State::Preparing);
    loop.pump();
    EXPECT_EQ(player->state(), FfmpegMoviePlayer::State::Playing);
    player->stop();
    EXPECT_EQ(player->state(), FfmpegMoviePlayer::State::Finished);
}

} // namespace
