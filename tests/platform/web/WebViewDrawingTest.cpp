// What drawing a page costs the frame's thread: its own processor time a frame stays within a
// fixed margin of a plain page's, whatever the page draws (many pictures scaled, large
// backgrounds, thousands of stacked boxes), changing every frame or not, scrolled or not; and
// what the frames draw of it, a share each, comes whole in the end, as the page is.
#include "WebViewPictures.h"

#include "ui/View.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <time.h>

#include <string>

namespace webtest {
namespace {

int64_t frameThreadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1'000;
}

// The self-drawing views of the tree drawn again as the frame's compositor draws them: those
// that need it, into a surface of their size.
void drawViews(platform::ui::View& view)
{
    if (view.drawsContent() && view.needsDisplay())
        if (cairo_surface_t* drawn = view.renderContent())
            cairo_surface_destroy(drawn);
    for (const auto& sub : view.subviews())
        drawViews(*sub);
}

// The view's page surface (the scroll view's self-drawing child).
platform::ui::View& pageCanvas(HtmlWebView& view)
{
    for (const auto& sub : view.scrollView().subviews())
        if (sub->drawsContent())
            return *sub;
    ADD_FAILURE() << "no page surface";
    return view;
}

// What the page's surface shows now, drawn afresh, as RGBA (the page is opaque: its pixels are
// the same premultiplied or not).
std::vector<uint8_t> canvasPixels(HtmlWebView& view)
{
    platform::ui::View& canvas = pageCanvas(view);
    canvas.setNeedsDisplay();
    cairo_surface_t* drawn = canvas.renderContent();
    const int w = cairo_image_surface_get_width(drawn), h = cairo_image_surface_get_height(drawn);
    const uint8_t* data = cairo_image_surface_get_data(drawn);
    const int stride = cairo_image_surface_get_stride(drawn);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
            pixels.insert(pixels.end(), {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                                         static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 24)});
        }
    cairo_surface_destroy(drawn);
    return pixels;
}

std::vector<uint8_t> snapshotPixels(HtmlWebView& view)
{
    const auto image = view.snapshot();
    std::vector<uint8_t> pixels;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            uint8_t p[4];
            image->pixel(x, y, p);
            pixels.insert(pixels.end(), p, p + 4);
        }
    return pixels;
}

// A page of count boxes of 320 x 480 stacked at the top left, each drawn by the HTML given (a
// box of its own), over a tall page to scroll; its timer, when asked for, changes one word every
// frame. The timer comes before the boxes: thousands of them make more than a page reads.
std::string stackedPage(const std::string& box, int count, bool bTimer)
{
    std::string html = "<title>stack</title><body style=\"margin:0\"><div style=\"height:4000px\">"
                       "<span id=\"word\">0</span></div>";
    if (bTimer)
        html += "<script>var n = 0; setInterval(function () { document.getElementById('word').innerHTML = String(++n); },"
                " 16);</script>";
    for (int i = 0; i < count; ++i)
        html += box;
    return html + "</body>";
}

std::string plainPage(bool bTimer)
{
    return stackedPage("<p>A plain paragraph of words, as an ordinary page has.</p>", 1, bTimer);
}

// Frames until the page is in: read, laid out, its pictures come. A page whose timer changes it
// every frame is laid out again as often as the frames pay for: it is in once its pictures are
// and a layout has come after them.
void settle(FrameLoop& loop, HtmlWebView& view, bool bTimer)
{
    if (!bTimer) {
        settlePictures(loop, view);
        return;
    }
    for (int i = 0; i < 100 && (i < 2 || view.pendingImages() > 0); ++i)
        loop.frame();
    loop.frame();
}

struct Drawn {
    const char* name;
    std::string box;
    int count;
};

// The frame thread's processor time over some frames of a page, once it is in (laid out, its
// pictures come): each frame the page's work that came, its timers, its surface drawn again when
// it needs it, and the page scrolled by a few pixels when asked.
int64_t framesCost(const std::string& html, bool bTimer, bool bScroll, int frames)
{
    FrameLoop loop;
    PictureServer server(platform::RunLoop::current(), 1024, 1024);
    platform::Ref<HtmlWebView> view = screenView();
    view->loadHTMLString(html, "http://127.0.0.1:9/page");
    settle(loop, *view, bTimer);
    drawViews(*view);
    const int64_t before = frameThreadMicros();
    for (int i = 0; i < frames; ++i) {
        loop.frame();
        if (bScroll)
            view->scrollView().setContentOffset({0, 7.0 * (i + 1)});
        drawViews(*view);
    }
    return frameThreadMicros() - before;
}

const Drawn kDrawn[] = {
    {"pictures scaled", "<img src=\"/picture.png\" width=\"320\" height=\"480\" style=\"position:absolute;left:0;top:0\">",
     300},
    {"large backgrounds",
     "<div style=\"position:absolute;left:0;top:0;width:320px;height:480px;background-image:url(/picture.png);"
     "background-size:300px 400px\"></div>",
     100},
    {"stacked boxes", "<div style=\"position:absolute;left:0;top:0;width:320px;height:480px;background:#3366cc\"></div>",
     3000},
};

// The margin a frame may cost beyond a plain page's: some milliseconds of the frame thread (the
// pages drew 8 ms a picture, some 2 s a frame).
constexpr int64_t kFrameMarginMicros = 30'000;

TEST(WebViewDrawingTest, AFramesDrawingCostsThePageNoMoreThanAPlainPagesWithinAMargin)
{
    constexpr int kFrames = 8;
    for (const bool bTimer : {false, true})
        for (const bool bScroll : {false, true}) {
            SCOPED_TRACE(std::string(bTimer ? "with a timer" : "without a timer") + (bScroll ? ", scrolled" : ""));
            const int64_t plain = framesCost(plainPage(bTimer), bTimer, bScroll, kFrames);
            for (const Drawn& drawn : kDrawn) {
                SCOPED_TRACE(drawn.name);
                const int64_t cost = framesCost(stackedPage(drawn.box, drawn.count, bTimer), bTimer, bScroll, kFrames);
                EXPECT_LE(cost, plain + kFrames * kFrameMarginMicros)
                    << "the frame thread spent " << cost / kFrames << " us a frame, a plain page " << plain / kFrames;
            }
        }
}

// What the frames draw, a share each, is in the end the page as a whole drawing of it shows it:
// pixel for pixel, once the page stays as it is (its pictures scaled by the layout, drawn as
// they are), scrolled or not.
TEST(WebViewDrawingTest, TheFramesSharesOfADrawingComeWholeAsThePageIs)
{
    for (const Drawn& drawn : kDrawn) {
        SCOPED_TRACE(drawn.name);
        FrameLoop loop;
        PictureServer server(platform::RunLoop::current(), 1024, 1024);
        platform::Ref<HtmlWebView> view = screenView();
        view->loadHTMLString(stackedPage(drawn.box, drawn.count, false), "http://127.0.0.1:9/page");
        settlePictures(loop, *view);
        for (const double offset : {0.0, 200.0}) {
            view->scrollView().setContentOffset({0, offset});
            platform::ui::View& canvas = pageCanvas(*view);
            int frames = 0;
            do {
                loop.frame();
                drawViews(*view);
            } while (canvas.needsDisplay() && ++frames < 1000);
            EXPECT_GT(frames, 0) << "a drawing of so much takes more than one frame";
            ASSERT_FALSE(canvas.needsDisplay()) << "the drawing never came whole";
            EXPECT_EQ(canvasPixels(*view), snapshotPixels(*view));
        }
    }
}

// A page whose drawing takes several frames and whose timer changes a word every frame is shown,
// changing: the drawings come whole, within some times the frames a drawing of it takes, each
// showing a later word (each change of the page threw away the drawing under way, which never came
// whole: the view stayed white).
TEST(WebViewDrawingTest, APageChangingEveryFrameWhoseDrawingTakesSeveralFramesIsShownChanging)
{
    for (const Drawn& drawn : kDrawn) {
        SCOPED_TRACE(drawn.name);
        // Under the word, so that both show.
        std::string box = drawn.box;
        box.replace(box.find("top:0"), 5, "top:40px");
        FrameLoop loop;
        PictureServer server(platform::RunLoop::current(), 1024, 1024);
        // The frames a drawing of the page takes, the page still.
        int still = 0;
        {
            platform::Ref<HtmlWebView> view = screenView();
            view->loadHTMLString(stackedPage(box, drawn.count, false), "http://127.0.0.1:9/still");
            settlePictures(loop, *view);
            platform::ui::View& canvas = pageCanvas(*view);
            do {
                loop.frame();
                drawViews(*view);
            } while (canvas.needsDisplay() && ++still < 1000);
            ASSERT_GT(still, 1) << "a drawing of so much takes more than one frame";
        }
        platform::Ref<HtmlWebView> view = screenView();
        view->loadHTMLString(stackedPage(box, drawn.count, true), "http://127.0.0.1:9/changing");
        settle(loop, *view, true);
        const auto boxShown = [](const std::vector<uint8_t>& pixels) {
            const uint8_t* p = &pixels[(200 * 320 + 100) * 4];
            return !(p[0] == 255 && p[1] == 255 && p[2] == 255);
        };
        const auto word = [](const std::vector<uint8_t>& pixels) {
            return std::vector<uint8_t>(pixels.begin(), pixels.begin() + 30 * 320 * 4);
        };
        std::vector<std::vector<uint8_t>> words;
        int firstShown = -1;
        const int frames = 4 * still + 8;
        for (int i = 0; i < frames && words.size() < 2; ++i) {
            loop.frame();
            drawViews(*view);
            const std::vector<uint8_t> shown = canvasPixels(*view);
                if (!boxShown(shown))
                continue;
            if (firstShown < 0)
                firstShown = i;
            if (words.empty() || words.back() != word(shown))
                words.push_back(word(shown));
        }
        ASSERT_GE(firstShown, 0) << "no drawing of the page came whole in " << frames << " frames; one takes " << still;
        EXPECT_LE(firstShown, 2 * still + 2) << "one takes " << still;
        EXPECT_GE(words.size(), 2u) << "the page's later words were never shown; first shown " << firstShown << " of " << frames << ", one takes " << still;
    }
}

} // namespace
} // namespace webtest
