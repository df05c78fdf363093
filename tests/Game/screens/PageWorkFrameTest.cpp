// On the virtual clock every frame waits (in real time, bounded) for the web pages' work under way,
// so that a run repeats frame for frame. A page left is no longer waited for: whichever way it is
// left, and whether its pictures were still being fetched or already being decoded, the frames
// after it decode none of its pictures that had not begun and show the next page within the frames
// an ordinary page takes. A quit signal that comes while a frame waits for a page's work (a picture
// slow to decode) ends the wait: the frame thread waits in short pieces, each after a look for a
// quit, and waits no more once the signal came. The waits are counted as the frame thread asked
// for them (PageTask::awaitTally), never timed.
#include "../../support/HeldWork.h"
#include "../../support/PngPictures.h"
#include "../../support/WaitUntil.h"
#include "AppDelegate.h"
#include "Game.h"

#include "runloop/RunLoop.h"
#include "ui/web/HtmlWebView.h"
#include "ui/web/PageLayoutRunner.h"
#include "ui/web/PageTask.h"
#include "url/FakeUrlLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using platform::ui::HtmlWebView;
using platform::ui::PageTask;

class PageWorkFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-pagework-XXXXXX").string();
        m_Dir = mkdtemp(pattern.data());
        unsetenv("RAVELMOOR_AUDIO_OUTPUT");
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    // The game headless on the virtual clock, without the social client.
    ShellOptions options() const
    {
        ShellOptions options;
        options.m_bHeadless = true;
        options.m_bVirtualClock = true;
        options.m_sDataDir = (m_Dir / "data").string();
        options.m_bSocialApproval = false;
        options.m_nSeed = 5;
        return options;
    }

    std::filesystem::path m_Dir;
};

enum class Leave { Link, Script, HistoryBack };
enum class Moment { Fetching, Decoding };

TEST_F(PageWorkFrames, APageLeftWhileItsPicturesComeIsNotWaitedFor)
{
    const struct {
        const char* name;
        Leave way;
        Moment moment;
    } cases[] = {
        {"a link, its pictures fetched", Leave::Link, Moment::Fetching},
        {"a link, its pictures decoding", Leave::Link, Moment::Decoding},
        // Its script's navigation is taken up in the next pass of the loop, after the pictures'
        // replies come in it and are handed to the decoders.
        {"its script, its pictures decoding", Leave::Script, Moment::Decoding},
        {"history Back, its pictures fetched", Leave::HistoryBack, Moment::Fetching},
        {"history Back, its pictures decoding", Leave::HistoryBack, Moment::Decoding},
    };
    // Eight pictures of 2048 x 2048 (the page's pixels to decode, all of them), each its own.
    constexpr int kPictures = 8;
    constexpr uint64_t kPicturePixels = 2048 * 2048;
    std::string pageA = "<title>A</title><body style=\"margin:0\"><a href=\"/b\" style=\"display:block;width:100px;"
                        "height:40px\">B</a>";
    for (int i = 0; i < kPictures; ++i)
        pageA += "<img src=\"/pictures/" + std::to_string(i) + ".png\" style=\"display:block;width:10px;height:10px\">";
    const std::string pageB = "<title>B</title><body style=\"margin:0\"><p>An ordinary page.</p>";

    AppDelegate delegate(options(), [] { return std::make_unique<Game>(); }, nullptr);
    std::string error;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching(error)) << error;
    delegate.renderScene();

    platform::FakeUrlLoader loader(platform::RunLoop::main());
    platform::UrlLoader* previous = platform::UrlLoader::install(&loader);
    struct Restore {
        platform::UrlLoader* previous;
        ~Restore() { platform::UrlLoader::install(previous); }
    } restore{previous};
    platform::FakeUrlLoader::Reply picture;
    picture.m_headers = {{"Content-Type", "image/png"}};
    picture.m_sBody = testing_support::redPng(2048, 2048);
    loader.setDefaultReply(picture);
    for (const auto& [path, html] : {std::pair{"/a", pageA}, std::pair{"/b", pageB}}) {
        platform::FakeUrlLoader::Reply reply;
        reply.m_headers = {{"Content-Type", "text/html"}};
        reply.m_sBody = html;
        loader.setReply(std::string("http://127.0.0.1:9") + path, reply);
    }
    const auto load = [](HtmlWebView& view, const char* path) {
        platform::UrlRequest request;
        request.m_sUrl = std::string("http://127.0.0.1:9") + path;
        view.loadRequest(request);
    };
    // The frames until the view shows that title (30 at most).
    const auto framesUntil = [&delegate](HtmlWebView& view, const char* title) {
        int frames = 0;
        for (; frames < 30 && (view.title() != title || view.isLoading()); ++frames)
            delegate.renderScene();
        return frames;
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Ref<HtmlWebView> view = platform::makeRef<HtmlWebView>();
        view->setFrame({{0, 0}, {320, 480}});
        view->layoutIfNeeded();
        // The ordinary page first: the frames it takes to show, and the history Back goes to.
        load(*view, "/b");
        const int ordinary = framesUntil(*view, "B");
        ASSERT_EQ(view->title(), "B");

        load(*view, "/a");
        for (int i = 0; i < 30 && view->pendingImages() == 0; ++i)
            delegate.renderScene();
        ASSERT_EQ(view->title(), "A");
        ASSERT_GT(view->pendingImages(), 0u) << "its pictures were never asked for";
        // The frame after that takes their replies and hands them to the decoders, which the
        // frame after it would wait for.
        if (c.moment == Moment::Decoding && c.way != Leave::Script) {
            delegate.renderScene();
            ASSERT_FALSE(HtmlWebView::awaitLayouts(0)) << "its pictures are not being decoded";
        }
        ASSERT_GT(view->pendingImages(), 0u);
        const uint64_t decoded = HtmlWebView::decodedPixels();

        switch (c.way) {
        case Leave::Link:
            view->tap({20, 20});
            break;
        case Leave::Script:
            view->stringByEvaluatingJavaScript("location.href = '/b'");
            break;
        case Leave::HistoryBack:
            view->goBack();
            break;
        }
        const int frames = framesUntil(*view, "B");
        ASSERT_EQ(view->title(), "B");
        // (A script's navigation takes one pass more to begin.)
        EXPECT_LE(frames, ordinary + (c.way == Leave::Script ? 1 : 0)) << "the page left held the next one";
        // The decoders that had taken a picture up may finish it; no other picture of the page
        // left is decoded, and none fetched is handed to them.
        const uint64_t after = HtmlWebView::decodedPixels() - decoded;
        if (c.moment == Moment::Fetching)
            EXPECT_EQ(after, 0u) << "a picture of the page left was decoded after it was left";
        else
            EXPECT_LE(after, platform::ui::PageLayoutRunner::kThreads * kPicturePixels)
                << after / kPicturePixels << " pictures of the page left were decoded after it was left";
    }
}

// A frame waits for a page's work that takes long (a picture slow to decode: here, work held until
// the test lets it go); a quit signal comes once the frame thread waits for it. Every wait the
// frame thread asked for was one short piece, and once the signal came it began none: the frame
// under way and the frames after it end without waiting for the work.
TEST_F(PageWorkFrames, AQuitSignalEndsTheVirtualClocksWaitForAPagesWork)
{
    AppDelegate delegate(options(), [] { return std::make_unique<Game>(); }, nullptr);
    std::string error;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching(error)) << error;
    delegate.renderScene();

    // Let go whatever the test's end.
    const auto held = std::make_shared<testing_support::HeldWork>();
    struct Release {
        std::shared_ptr<testing_support::HeldWork> held;
        ~Release()
        {
            held->release();
            testing_support::waitUntil([this] { return held->nRunning == 0; },
                                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        }
    } release{held};
    auto slow = std::make_unique<PageTask>(platform::ui::PageLayoutRunner::shared(), [held] {
        held->hold();
        return PageTask::HandOver();
    });

    const PageTask::AwaitTally before = PageTask::awaitTally();
    std::atomic<bool> bRaised{false};
    std::atomic<bool> bStop{false};
    PageTask::AwaitTally atSignal;
    std::thread signaller([&] {
        if (testing_support::waitUntil([&] { return bStop || PageTask::awaitTally().calls > before.calls; },
                                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }) &&
            !bStop) {
            std::raise(SIGTERM);
            // Taken after the signal: what the frame thread asks for after this, it asked for
            // knowing of the signal (or in the instant between a look and its piece).
            atSignal = PageTask::awaitTally();
            bRaised = true;
        }
    });
    for (int i = 0; i < 300 && !bRaised; i++)
        delegate.renderScene();
    bStop = true;
    signaller.join();
    ASSERT_TRUE(bRaised) << "the frame thread never waited for the page's work";
    for (int i = 0; i < 3; i++)
        delegate.renderScene();
    const PageTask::AwaitTally after = PageTask::awaitTally();
    delegate.finishRun();
    EXPECT_EQ(held->nRunning, 1) << "the work waited for ended before the frames did";

    const uint64_t calls = atSignal.calls - before.calls;
    EXPECT_LE(atSignal.askedMicros - before.askedMicros, calls * AppDelegate::QUIT_LOOK_MS * 1000)
        << "a wait longer than a look for a quit: " << (atSignal.askedMicros - before.askedMicros) / 1000 << " ms in "
        << calls << " waits";
    EXPECT_LE(after.calls - atSignal.calls, 1u) << "the frame thread went on waiting after the quit signal, "
                                                << (after.askedMicros - atSignal.askedMicros) / 1000 << " ms";
    slow.reset();
}

} // namespace
