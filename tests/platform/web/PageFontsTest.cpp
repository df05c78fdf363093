// The frame's thread never waits on a page's layout thread for fonts: an ordinary page in large
// Han type is drawn frame after frame, each frame in a few milliseconds of the wall's time, while
// a layout thread measures pages of thousands of distinct glyphs in the same type, and while a
// layout thread is held inside its font work for as long as the test likes. What a processor
// clock cannot see (a frame asleep on a lock) is measured here on the wall's clock, against a wait
// the old way made unbounded.
#include "../../support/TextPages.h"
#include "WebViewPictures.h"

#include "ui/Utf8.h"
#include "ui/web/PageLayoutRunner.h"

#include <cairo.h>
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace webtest {
namespace {

using Clock = std::chrono::steady_clock;

// A hold on FreeType's glyph loading, the font work every measure and every drawing of a glyph
// not yet made comes to: while closed, a thread other than the one that closed it (the frame's)
// that loads a glyph in type of the size held waits there, holding whatever it holds, until the
// test opens it or kLimit passes (then the hold opens by itself, and says it overran).
class GlyphHold {
public:
    static constexpr auto kLimit = std::chrono::seconds(20);

    static GlyphHold& instance()
    {
        static GlyphHold s_hold;
        return s_hold;
    }
    void close(int pixels)
    {
        std::lock_guard lock(m_mutex);
        m_frameThread = std::this_thread::get_id();
        m_nPixels = pixels;
        m_bOverran = false;
        m_bClosed.store(true);
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_bClosed.store(false);
        m_changed.notify_all();
    }
    // Whether a thread is waiting in the hold now, waiting until one is for at most timeout.
    bool awaitHeld(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_nHeld > 0; });
    }
    bool holding()
    {
        std::lock_guard lock(m_mutex);
        return m_nHeld > 0;
    }
    // Whether a thread held went on by itself, the test not having opened the hold in time.
    bool overran()
    {
        std::lock_guard lock(m_mutex);
        return m_bOverran;
    }
    void pass(FT_Face face)
    {
        if (!m_bClosed.load())
            return;
        std::unique_lock lock(m_mutex);
        if (!m_bClosed.load() || std::this_thread::get_id() == m_frameThread || face->size == nullptr ||
            face->size->metrics.y_ppem != m_nPixels)
            return;
        ++m_nHeld;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, kLimit, [this] { return !m_bClosed.load(); })) {
            m_bOverran = true;
            m_bClosed.store(false);
            m_changed.notify_all();
        }
        --m_nHeld;
        m_changed.notify_all();
    }

private:
    std::atomic<bool> m_bClosed{false};
    std::mutex m_mutex;  // guards what follows
    std::condition_variable m_changed;
    std::thread::id m_frameThread;
    int m_nPixels = 0;  // the size of type held, pixels a line
    int m_nHeld = 0;
    bool m_bOverran = false;
};

} // namespace
} // namespace webtest

// Every glyph FreeType loads in this program, ours and Cairo's, comes through the hold first.
extern "C" FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyphIndex, FT_Int32 loadFlags)
{
    using Load = FT_Error (*)(FT_Face, FT_UInt, FT_Int32);
    static const auto s_load = reinterpret_cast<Load>(dlsym(RTLD_NEXT, "FT_Load_Glyph"));
    if (s_load == nullptr) {
        std::fprintf(stderr, "FreeType's FT_Load_Glyph is not there to pass on to\n");
        std::abort();
    }
    webtest::GlyphHold::instance().pass(face);
    return s_load(face, glyphIndex, loadFlags);
}

namespace webtest {
namespace {

using testing_support::distinctHan;

// Letters the fallback face has, each a glyph of its own: the 20,992 Han letters of the basic
// block, then the 11,172 Hangul syllables.
constexpr int kHanLetters = 20992;
constexpr int kLetters = kHanLetters + 11172;

// count of those letters from the one at place on (coming round after the last).
std::string lettersFrom(int place, int count)
{
    std::u32string letters;
    for (int i = 0; i < count; ++i) {
        const int at = (place + i) % kLetters;
        letters += at < kHanLetters ? 0x4E00 + static_cast<char32_t>(at) : 0xAC00 + static_cast<char32_t>(at - kHanLetters);
    }
    return platform::ui::encodeUtf8(letters);
}

// Far past a frame's wall time on a busy machine, far short of the hold's.
constexpr int64_t kFrameWallLimitMicros = 5'000'000;

std::string typeOf(int pixels)
{
    return pixels > 0 ? "font-size:" + std::to_string(pixels) + "px" : "";
}

// The frame's page: an ordinary page of Latin words and Han letters in type of pixels, some
// screens long.
std::string framePage(int pixels)
{
    return "<body style=\"margin:0;" + typeOf(pixels) + "\">" +
           testing_support::repeated("<p>Ravelmoor " + distinctHan(12) + " towers</p>", 12) + "</body>";
}

// A page of words of distinct letters, each word letters long, in type of pixels (0: the
// default): the letters after those the counter next gave out before (none measured before in
// the program, until they come round).
std::string distinctWordsPage(std::atomic<int>& next, int words, int letters, int pixels)
{
    const int first = next.fetch_add(words * letters) % kLetters;
    std::string html = "<body style=\"" + typeOf(pixels) + "\">";
    for (int i = 0; i < words; ++i)
        html += lettersFrom(first + i * letters, letters) + " ";
    return html + "</body>";
}

// A frame of the page scrolled by a few pixels (its surface drawn anew); the wall's time it took,
// microseconds.
int64_t drawFrame(FrameLoop& loop, HtmlWebView& view)
{
    const Clock::time_point start = Clock::now();
    loop.frameAsItComes();
    view.scrollView().setContentOffset({0, view.scrollView().contentOffset().y > 0 ? 0.0 : 7.0});
    for (const auto& sub : view.scrollView().subviews())
        if (sub->drawsContent()) {
            sub->setNeedsDisplay();
            if (cairo_surface_t* drawn = sub->renderContent())
                cairo_surface_destroy(drawn);
        }
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// A layout of the page on the process's layout threads, as a web view starts one; the future
// holds whether it finished.
std::future<bool> layOut(const std::string& html)
{
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> finished = done->get_future();
    platform::ui::PageLayoutRequest request;
    request.html = html;
    request.baseUrl = "http://127.0.0.1:9/page";
    request.width = 320;
    request.viewportHeight = 480;
    platform::ui::PageLayoutRunner::shared()->start([done, request = std::move(request)]() mutable {
        const platform::ui::PageLayoutResult result = platform::ui::PageLayout::make(std::move(request));
        done->set_value(result.layout != nullptr);
    });
    return finished;
}

// A layout thread held inside its font work in the frame's type, for as long as the test holds
// it, takes nothing the frame's thread waits for: the frames go on drawing the page in that type,
// each in the wall time of a drawing, while the layout waits (where the frame's drawing waited for
// the layout's fonts, the first frame lasted the hold's whole twenty seconds). Each run takes
// letters and a size of type of its own: the layout must come to a glyph no one made before.
TEST(PageFonts, FramesAreDrawnWhileALayoutThreadIsHeldInItsFontWork)
{
    static int s_nRun = 0;
    static std::atomic<int> s_nextLetter{0};
    const int pixels = 41 + s_nRun++ % 17;  // not the other test's sizes
    FrameLoop loop;
    platform::Ref<HtmlWebView> view = screenView();
    view->loadHTMLString(framePage(pixels), "http://127.0.0.1:9/frame");
    settlePictures(loop, *view);
    drawFrame(loop, *view);

    GlyphHold& hold = GlyphHold::instance();
    hold.close(pixels);
    std::future<bool> layout = layOut(distinctWordsPage(s_nextLetter, 4, 50, pixels));
    const bool bHeld = hold.awaitHeld(std::chrono::seconds(60));
    int64_t worst = 0;
    for (int i = 0; bHeld && i < 30; ++i)
        worst = std::max(worst, drawFrame(loop, *view));
    const bool bStillHeld = hold.holding();
    hold.open();
    const bool bFinished = layout.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    ASSERT_TRUE(bHeld) << "the layout never came to its glyphs";
    EXPECT_TRUE(bStillHeld && !hold.overran()) << "the frames waited for the layout thread held in its font work";
    // A frame of this page is some milliseconds of drawing (150 ms at worst on two busy cores); one
    // that waited for the layout held lasts the hold's twenty seconds.
    std::printf("the worst frame beside the layout held: %.1f ms of the wall's time\n", worst / 1000.0);
    EXPECT_LT(worst, kFrameWallLimitMicros) << "worst frame " << worst / 1000 << " ms of the wall's time";
    ASSERT_TRUE(bFinished) << "the layout did not end once let go";
    EXPECT_TRUE(layout.get());
}

// Layouts of pages of thousands of distinct glyphs, two at a time on the layout threads, in the
// type of the page the frames draw and in the default type, beside the frames: every frame is
// drawn in the wall time of a drawing and every layout ends (where the two shared Cairo's fonts, a
// frame waited for a layout's hundreds of milliseconds, and the two could wait for each other for
// good). By hand (RAVELMOOR_WEB_EXHAUSTIVE) the pages are 72 KB, four words of 6,000 letters (24,000
// glyphs, more than Cairo keeps), laid out for 10 s.
TEST(PageFonts, FramesGoOnBesideLayoutsOfManyDistinctGlyphs)
{
    const bool bLong = exhaustive();
    const int letters = bLong ? 6000 : 1500;
    const auto runFor = bLong ? std::chrono::seconds(10) : std::chrono::seconds(0);
    const int leastLayouts = bLong ? 2 : 4;
    static std::atomic<int> s_nextLetter{0};
    FrameLoop loop;
    platform::Ref<HtmlWebView> view = screenView();
    view->loadHTMLString(framePage(40), "http://127.0.0.1:9/frame");
    settlePictures(loop, *view);
    drawFrame(loop, *view);

    const Clock::time_point start = Clock::now();
    std::vector<std::future<bool>> layouts;
    int frames = 0, finished = 0, ended = 0;
    int64_t worst = 0;
    const auto layoutsDone = [&] {
        for (std::future<bool>& layout : layouts)
            if (layout.valid() && layout.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                finished += layout.get() ? 1 : 0;
                ++ended;
            }
        std::erase_if(layouts, [](const std::future<bool>& layout) { return !layout.valid(); });
    };
    for (int started = 0; Clock::now() - start < std::chrono::minutes(5);) {
        layoutsDone();
        const bool bMore = started < leastLayouts || Clock::now() - start < runFor;
        if (!bMore && layouts.empty())
            break;
        while (bMore && layouts.size() < 2) {
            // Every other page in the frame's own type, the rest in the default.
            layouts.push_back(layOut(distinctWordsPage(s_nextLetter, 4, letters, started % 2 == 0 ? 40 : 0)));
            ++started;
        }
        worst = std::max(worst, drawFrame(loop, *view));
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    std::printf("%d layouts beside %d frames, the worst %.1f ms of the wall's time\n", ended, frames, worst / 1000.0);
    EXPECT_TRUE(layouts.empty()) << "layouts still running after five minutes";
    EXPECT_EQ(finished, ended);
    EXPECT_GE(ended, leastLayouts);
    // Only a wait of seconds fails here: the old way's frames waited hundreds of milliseconds, as a
    // busy machine may keep a frame, and the deadlock never returned (the case's limit names it).
    EXPECT_LT(worst, kFrameWallLimitMicros) << "worst frame " << worst / 1000 << " ms of the wall's time";
}

} // namespace
} // namespace webtest
