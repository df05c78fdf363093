// What drawing a page costs the frame's thread: its own processor time a frame stays within a
// fixed margin of a plain page's, whatever the page draws (many pictures scaled, large
// backgrounds, thousands of stacked boxes, texts of many runs of faces and glyphs in tiny and huge
// type, texts stacked with shadows, boxes clipped and transformed, clipping elements under many
// stacking levels), changing every frame or not, scrolled or not, its snapshot taken every frame
// (as a push or a pop of the web screen takes it) or not; what the frames draw of it, a share
// each, comes whole in the end, as the page is; ordinary pages are drawn whole in one frame; and a
// snapshot shows the page whole, the process cold or not, its frame's share spent or not, whatever
// loop runs the frames.
#include "../../support/OrdinaryPages.h"
#include "../../support/TextPages.h"
#include "WebViewPictures.h"

#include "ui/View.h"
#include "ui/web/PageStages.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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

// The page as a view drawing it whole in one frame (no share bounding its drawing) shows it,
// scrolled there.
std::vector<uint8_t> wholePixels(FrameLoop& loop, const std::string& html, double offset)
{
    platform::Ref<HtmlWebView> view = screenView();
    view->setDrawShare(0, 0);
    view->loadHTMLString(html, "http://127.0.0.1:9/page");
    settlePictures(loop, *view);
    view->scrollView().setContentOffset({0, offset});
    loop.frame();
    return canvasPixels(*view);
}

// The view's snapshot, as RGBA; kept as a picture under the name, when given (keepPicture()).
std::vector<uint8_t> snapshotPixels(HtmlWebView& view, const std::string& keep = "")
{
    const auto image = view.snapshot();
    if (!keep.empty())
        keepPicture(*image, keep);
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

// How the frames draw a page: its surface as it stands, scrolled a few pixels every frame, or with
// a snapshot of the view taken every frame as well (a web screen pushed or popped takes one).
enum class Way { Still, Scrolled, Snapshots };

const char* nameOf(Way way)
{
    switch (way) {
    case Way::Still:
        return "still";
    case Way::Scrolled:
        return "scrolled";
    case Way::Snapshots:
        return "a snapshot every frame";
    }
    return "?";
}

using testing_support::distinctHan;
using testing_support::repeated;
using testing_support::wordsBox;
const std::string& kHan = testing_support::kHanLetter;
const std::string& kGrin = testing_support::kGrinningFace;
const std::string& kCyrillic = testing_support::kCyrillicLetter;
const std::string& kArabic = testing_support::kArabicLetter;

// A box of pale yellow the size of the screen, under a page's texts.
const std::string kBackdrop = "<div style=\"position:absolute;left:0;top:0;width:320px;height:480px;background:#ffd\"></div>";
// A word of four scripts in three faces (Latin and Cyrillic and Arabic in the page's face, Han in
// the fallback face, an emoji in the colour face), eight times.
const std::string kScripts = repeated("a" + kCyrillic + kArabic + kHan + kGrin + "z", 8);
// 400 boxes stacked, each a different Han letter in 512 px type: each glyph made whole.
const std::string kHugeGlyphs = [] {
    std::string out;
    for (int i = 0; i < 400; ++i)
        out += "<div style=\"position:absolute;left:0;top:40px;font-size:512px\">" + distinctHan(i + 1).substr(3 * static_cast<size_t>(i)) + "</div>";
    return out;
}();

// 32 distinct emoji (U+1F600 on) in 512 px type: each a colour glyph made whole, some tens of
// milliseconds of the frame thread, far more than its count of pixels says; in one word (one
// face's run of 32 glyphs) or one a box, stacked.
// The emoji at U+1F600 + i, or of another block of 64 given its first.
std::string hugeColourGlyph(int i, char32_t first = 0x1F600)
{
    const char32_t c = first + static_cast<char32_t>(i);
    return {'\xF0', static_cast<char>(0x80 | ((c >> 12) & 0x3F)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}
std::string hugeColourWord(int size, char32_t first = 0x1F600)
{
    std::string word;
    for (int i = 0; i < 32; ++i)
        word += hugeColourGlyph(i, first);
    return "<div style=\"position:absolute;left:0;top:40px;white-space:nowrap;font-size:" + std::to_string(size) + "px\">" +
           word + "</div>";
}
std::string hugeColourGlyphs(int size, char32_t first = 0x1F600)
{
    std::string out;
    for (int i = 0; i < 32; ++i)
        out += "<div style=\"position:absolute;left:0;top:0;font-size:" + std::to_string(size) + "px\">" +
               hugeColourGlyph(i, first) + "</div>";
    return out;
}

// The frame thread's processor time over some frames of a page, once it is in (laid out, its
// pictures come): each frame the page's work that came, its timers, its surface drawn again when
// it needs it, and the page scrolled by a few pixels or its snapshot taken, as the way says.
int64_t framesCost(const std::string& html, bool bTimer, Way way, int frames)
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
        if (way == Way::Scrolled)
            view->scrollView().setContentOffset({0, 7.0 * (i + 1)});
        if (way == Way::Snapshots)
            view->snapshot();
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
    // The texts over a coloured box the size of the screen: what shows once their drawing is whole.
    // 300 words of a Latin and a Han letter, 150 times each: 90,000 runs of two faces, each a glyph.
    {"runs of two faces in 1 px type", kBackdrop + testing_support::runsOfTwoFaces(kHan), 1},
    {"runs of emoji in 1 px type", kBackdrop + testing_support::runsOfTwoFaces(kGrin), 1},
    {"runs of several scripts and faces",
     kBackdrop + wordsBox(kScripts, 250, "font-size:3px") + wordsBox(kScripts, 250, "font-size:3px;font-weight:bold") +
         wordsBox(kScripts, 250, "font-size:3px;font-style:italic"),
     1},
    {"huge type of distinct glyphs", kBackdrop + kHugeGlyphs, 1},
    {"huge colour glyphs in one word", kBackdrop + hugeColourWord(512), 1},
    {"huge colour glyphs stacked", kBackdrop + hugeColourGlyphs(512), 1},
    {"stacked texts in tiny type", kBackdrop + testing_support::stackedTexts(repeated(kHan + "a" + kGrin, 30), 600, "font-size:1px"), 1},
    {"stacked texts with shadows",
     kBackdrop + testing_support::stackedTexts("Ravelmoor " + kHan + kHan + " " + kGrin, 900,
                                               "font-size:40px;text-shadow:2px 2px 4px #000;box-shadow:4px 4px 9px #000"),
     1},
    {"clipped and transformed boxes",
     "<div style=\"position:absolute;left:0;top:0;width:320px;height:480px;overflow:hidden;transform:rotate(30deg) scale(3)\">"
     "<div style=\"width:4000px;height:4000px;background:#c63;border:40px solid #36c;border-radius:90px\">" + kHan +
     "</div></div>",
     800},
};

// Pages of clipping elements under many stacking levels: the engine sets each element's clip in
// every pass it draws, a pass for each stacking level. Clips with nothing of a pass within them;
// clips around boxes, one of each level; and around shadowed, transformed texts and huge type.
std::string clippingParagraphs(int paragraphs, int levels)
{
    std::string html = "<style>p{overflow:hidden;margin:0}</style><body>";
    for (int i = 0; i < paragraphs; ++i)
        html += "<p>" + std::to_string(i % 10) + "\n";
    for (int i = 0; i < levels; ++i)
        html += "<div style=\"position:absolute;z-index:" + std::to_string(i + 1) + "\"></div>";
    return html + "</body>";
}
std::string clipsAroundLevels(int rows, int levels, const std::string& style, const std::string& itemStyle,
                              const std::string& content)
{
    std::string html = "<style>.r{position:relative;overflow:hidden;height:12px;" + style +
                       "}.r>i{position:absolute;top:0;font-style:normal;" + itemStyle + "}</style><body style=\"margin:0\">";
    for (int r = 0; r < rows; ++r) {
        html += "<div class=\"r\">";
        for (int i = 0; i < levels; ++i)
            html += "<i style=\"left:" + std::to_string(i * 3 % 300) + "px;z-index:" + std::to_string(i + 1) + "\">" + content + "</i>";
        html += "</div>";
    }
    return html + "</body>";
}

const struct Clipping {
    const char* name;
    std::string html;
} kClipping[] = {
    {"4,000 clipping paragraphs under 100 stacking levels", clippingParagraphs(4'000, 100)},
    {"clips around boxes of 100 stacking levels", clipsAroundLevels(16, 100, "", "width:9px;height:9px;background:#36c", "")},
    {"clips around shadowed, transformed texts of 60 stacking levels",
     clipsAroundLevels(30, 60, "transform:rotate(20deg);box-shadow:3px 3px 6px #000", "text-shadow:2px 2px 4px #000",
                       "Ravelmoor " + kHan + kGrin)},
    {"clips around huge type of 40 stacking levels", clipsAroundLevels(8, 40, "height:300px", "font-size:300px", kHan)},
};

// The margin a frame may cost beyond a plain page's: some milliseconds of the frame thread (the
// pages drew 8 ms a picture, some 2 s a frame).
constexpr int64_t kFrameMarginMicros = 30'000;

// A processor time read on a shared machine is what the work took plus what others cost the
// thread (its caches taken, its processor stolen by the host): others only add to it. A cost
// over its bound is measured again, the same work, up to three tries in all, and the least
// taken.
constexpr int kTries = 3;
int64_t leastOfTries(int64_t bound, const std::function<int64_t(int)>& cost)
{
    int64_t least = cost(0);
    for (int attempt = 1; attempt < kTries && least > bound; ++attempt)
        least = std::min(least, cost(attempt));
    return least;
}

TEST(WebViewDrawingTest, AFramesDrawingCostsThePageNoMoreThanAPlainPagesWithinAMargin)
{
    constexpr int kFrames = 8;
    for (const bool bTimer : {false, true})
        for (const Way way : {Way::Still, Way::Scrolled, Way::Snapshots}) {
            SCOPED_TRACE(std::string(bTimer ? "with a timer, " : "without a timer, ") + nameOf(way));
            const int64_t plain = framesCost(plainPage(bTimer), bTimer, way, kFrames);
            for (const Drawn& drawn : kDrawn) {
                SCOPED_TRACE(drawn.name);
                const int64_t bound = plain + kFrames * kFrameMarginMicros;
                const int64_t cost = leastOfTries(bound, [&](int) {
                    return framesCost(stackedPage(drawn.box, drawn.count, bTimer), bTimer, way, kFrames);
                });
                EXPECT_LE(cost, bound)
                    << "the frame thread spent " << cost / kFrames << " us a frame, a plain page " << plain / kFrames;
            }
        }
}

// The frame thread's processor time drawing the page in the costliest of some frames, from its
// first drawing once it is in, each frame as framesCost()'s (what else a frame does, its script
// and its taking of a new layout, left out: a large page changed every frame has more of it).
int64_t costliestDrawing(const std::string& html, bool bTimer, Way way, int frames)
{
    FrameLoop loop;
    platform::Ref<HtmlWebView> view = screenView();
    view->loadHTMLString(html, "http://127.0.0.1:9/page");
    settle(loop, *view, bTimer);
    int64_t costliest = 0;
    for (int i = 0; i < frames; ++i) {
        loop.frame();
        if (way == Way::Scrolled)
            view->scrollView().setContentOffset({0, 7.0 * (i + 1)});
        const int64_t before = frameThreadMicros();
        drawViews(*view);
        costliest = std::max(costliest, frameThreadMicros() - before);
    }
    return costliest;
}

// Every frame's drawing of a page of clipping elements, from its first (a page of 10,000 clipping
// paragraphs under 100 stacking levels drew whole in its first, some 100 ms of the frame thread,
// and 4,000 of them as long), costs no more than a plain page's costliest, within the margin, the
// page still or scrolled every frame and changed by its timer.
TEST(WebViewDrawingTest, NoFrameOfClippingElementsCostsMoreThanAPlainPagesWithinAMargin)
{
    constexpr int kFrames = 8;
    for (const auto& [bTimer, way] : {std::pair{false, Way::Still}, {true, Way::Scrolled}}) {
        SCOPED_TRACE(std::string(bTimer ? "with a timer, " : "without a timer, ") + nameOf(way));
        const int64_t plain = costliestDrawing(plainPage(bTimer), bTimer, way, kFrames);
        for (const Clipping& page : kClipping) {
            SCOPED_TRACE(page.name);
            const std::string html = bTimer ? "<span id=\"word\">0</span><script>var n = 0; setInterval(function () {"
                                              " document.getElementById('word').innerHTML = String(++n); }, 16);</script>" +
                                                  page.html
                                            : page.html;
            ASSERT_LE(html.size(), platform::ui::PageStages::kPageBytes);
            const int64_t bound = plain + kFrameMarginMicros;
            const int64_t cost = leastOfTries(bound, [&](int) { return costliestDrawing(html, bTimer, way, kFrames); });
            EXPECT_LE(cost, bound) << "the costliest frame's drawing took " << cost << " us of the frame thread, a plain page's "
                                   << plain;
        }
    }
}

// A glyph made whole in huge type costs the frame thread milliseconds, far more than its pixels
// are counted at: no frame draws more than one such glyph past its share. Every frame that draws
// the page, from its first, costs at most the frame's share more than the frame drawing a page of
// one such glyph, within a margin, for 32 of them in one word (one run of a face: it was drawn
// whole in one piece, the frame some 45 ms where one glyph's took 6) or stacked in boxes of their
// own.
TEST(WebViewDrawingTest, NoFrameDrawsMoreThanAHugeGlyphPastItsShare)
{
    const auto worstFrame = [](const std::string& html) {
        FrameLoop loop;
        platform::Ref<HtmlWebView> view = screenView();
        view->loadHTMLString(html, "http://127.0.0.1:9/page");
        settlePictures(loop, *view);
        platform::ui::View& canvas = pageCanvas(*view);
        int64_t worst = 0;
        int frames = 0;
        do {
            const int64_t before = frameThreadMicros();
            loop.frame();
            drawViews(*view);
            worst = std::max(worst, frameThreadMicros() - before);
        } while (canvas.needsDisplay() && ++frames < 1000);
        EXPECT_FALSE(canvas.needsDisplay()) << "the drawing never came whole";
        return worst;
    };
    // A frame's share of the thread's processor time, and some milliseconds for what the last
    // read of its clock misses.
    constexpr int64_t kPastShareMicros = platform::ui::PageStages::kDrawMicrosPerFrame + 10'000;
    // Emoji of their own, a set of 32 for each case and try: the pictures of glyphs another test,
    // case or try drew, at any size, are not read again. One glyph of the set, then its 32.
    constexpr int kSize = 640;
    const struct {
        const char* name;
        std::string (*box)(int, char32_t);
        char32_t sets[kTries];
    } cases[] = {
        {"in one word", hugeColourWord, {0x1F620, 0x1F440, 0x1F460}},
        {"stacked", hugeColourGlyphs, {0x1F340, 0x1F400, 0x1F480}},
    };
    for (const auto& drawn : cases) {
        SCOPED_TRACE(drawn.name);
        std::string least; // what the least try measured
        int64_t leastExcess = INT64_MAX;
        const int64_t excess = leastOfTries(kPastShareMicros, [&](int attempt) {
            const char32_t set = drawn.sets[attempt];
            const int64_t one = worstFrame(stackedPage(kBackdrop + "<div style=\"position:absolute;left:0;top:40px;font-size:" +
                                                           std::to_string(kSize) + "px\">" + hugeColourGlyph(0, set) + "</div>",
                                                       1, false));
            const int64_t worst = worstFrame(stackedPage(kBackdrop + drawn.box(kSize, set), 1, false));
            if (worst - one < leastExcess) {
                leastExcess = worst - one;
                least = "the costliest frame took " + std::to_string(worst) + " us, one glyph's " + std::to_string(one);
            }
            return worst - one;
        });
        EXPECT_LE(excess, kPastShareMicros) << least;
    }
}

// What the frames draw, a share each, is in the end the page as a whole drawing of it shows it:
// pixel for pixel, once the page stays as it is (its pictures scaled by the layout, drawn as
// they are; its texts taken up again where a frame stopped in them), scrolled or not; and a
// snapshot shows what the page's surface shows.
TEST(WebViewDrawingTest, TheFramesSharesOfADrawingComeWholeAsThePageIs)
{
    for (const Drawn& drawn : kDrawn) {
        SCOPED_TRACE(drawn.name);
        FrameLoop loop;
        PictureServer server(platform::RunLoop::current(), 1024, 1024);
        const std::string html = stackedPage(drawn.box, drawn.count, false);
        platform::Ref<HtmlWebView> view = screenView();
        view->loadHTMLString(html, "http://127.0.0.1:9/page");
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
            const std::vector<uint8_t> shown = canvasPixels(*view);
            EXPECT_TRUE(shown == wholePixels(loop, html, offset)) << "drawn otherwise than whole";
            EXPECT_TRUE(shown == snapshotPixels(*view));
        }
    }
}

// A page of three boxes of the screen's size, each of its own colour over the one before, and a
// fourth below them, over a tall page: a drawing of the screen counts some 40,000 of work a box,
// and takes a frame a box within a share of kBoxShare.
const std::string kThreeScreens = [] {
    std::string html = "<body style=\"margin:0\"><div style=\"height:2000px\"></div>";
    const char* colours[] = {"#c33", "#3c3", "#33c", "#cc3"};
    for (int i = 0; i < 4; ++i)
        html += "<div style=\"position:absolute;left:" + std::to_string(i * 10) + "px;top:" + std::to_string(i < 3 ? i * 10 : 480) +
                "px;width:320px;height:480px;background:" + colours[i] + "\">" + std::to_string(i) + "</div>";
    return html + "</body>";
}();
constexpr int64_t kBoxShare = 30'000;

// A snapshot stays as it was taken (a web screen pushed or popped shows it): one taken as soon as a
// page is in shows it whole, though its drawing takes more than a frame's share (a page drawn first
// in the process, cold, or in a slow build), as the page drawn whole shows it. The frames after it
// go without what it took: a snapshot taken while they do shows what the surface shows, and the
// page scrolled is drawn some frames later than in a view that took none.
TEST(WebViewDrawingTest, ASnapshotShowsThePageWholeThoughItsDrawingTakesMoreThanTheFramesShare)
{
    FrameLoop loop;
    const std::string url = "http://127.0.0.1:9/page";
    // Frames until the surface's drawing, scrolled to 200, is whole.
    const auto framesScrolled = [&loop](HtmlWebView& view) {
        view.scrollView().setContentOffset({0, 200});
        int frames = 0;
        do {
            loop.frame();
            drawViews(view);
        } while (pageCanvas(view).needsDisplay() && ++frames < 100);
        return frames;
    };
    platform::Ref<HtmlWebView> plain = screenView();
    plain->setDrawShare(kBoxShare, 0);
    plain->loadHTMLString(kThreeScreens, url);
    settlePictures(loop, *plain);
    int frames = 0;
    do {
        loop.frame();
        drawViews(*plain);
    } while (pageCanvas(*plain).needsDisplay() && ++frames < 100);
    ASSERT_GT(frames, 1) << "the page's drawing takes more than a frame's share";
    const int plainScrolled = framesScrolled(*plain);

    platform::Ref<HtmlWebView> view = screenView();
    view->setDrawShare(kBoxShare, 0);
    view->loadHTMLString(kThreeScreens, url);
    settlePictures(loop, *view);
    const std::vector<uint8_t> whole = wholePixels(loop, kThreeScreens, 0);
    EXPECT_TRUE(snapshotPixels(*view, "snapshot-of-three-screens") == whole) << "the snapshot shows the page otherwise than whole";
    EXPECT_TRUE(canvasPixels(*view) == whole) << "the surface shows otherwise than the snapshot drew";
    view->scrollView().setContentOffset({0, 200});
    loop.frame();
    drawViews(*view);
    EXPECT_TRUE(snapshotPixels(*view) == canvasPixels(*view)) << "a snapshot while the frames pay shows otherwise than the surface";
    EXPECT_GT(framesScrolled(*view), plainScrolled) << "the frames after the snapshot drew as if it took nothing";
}

// A frame is a pass of the run loop, whichever loop: a loop made anew counts its passes from 0
// again, and the view's share is the frame's, not the spent share of another loop's frame of the
// same number (the frame drew nothing, and the drawing took a frame more than in one loop).
TEST(WebViewDrawingTest, AFramesShareIsItsOwnWhateverLoopRunsIt)
{
    const std::string url = "http://127.0.0.1:9/page";
    // Frames of the loop until the view's drawing is whole.
    const auto framesToWhole = [](FrameLoop& loop, HtmlWebView& view) {
        int frames = 0;
        for (; pageCanvas(view).needsDisplay() && frames < 100; ++frames) {
            loop.frameAsItComes();
            drawViews(view);
        }
        return frames;
    };
    int inOneLoop = 0;
    {
        FrameLoop loop;
        platform::Ref<HtmlWebView> view = screenView();
        view->setDrawShare(kBoxShare, 0);
        view->loadHTMLString(kThreeScreens, url);
        settlePictures(loop, *view);
        inOneLoop = framesToWhole(loop, *view);
    }
    platform::Ref<HtmlWebView> view = screenView();
    view->setDrawShare(kBoxShare, 0);
    uint64_t pass = 0;
    {
        FrameLoop first;
        view->loadHTMLString(kThreeScreens, url);
        settlePictures(first, *view);
        first.frameAsItComes();
        pass = platform::RunLoop::current().passes();
        drawViews(*view);  // this frame's share spent
        ASSERT_TRUE(pageCanvas(*view).needsDisplay()) << "the page's drawing takes more than a frame's share";
    }
    FrameLoop second;
    while (platform::RunLoop::current().passes() + 1 < pass)
        second.frameAsItComes();
    EXPECT_EQ(1 + framesToWhole(second, *view), inOneLoop);
    EXPECT_TRUE(canvasPixels(*view) == wholePixels(second, kThreeScreens, 0));
}

// The process's first drawing is cold (its faces and glyphs made for the first time): a snapshot
// taken as soon as an ordinary page of many scripts, emoji and sizes is in, in a process of its
// own, shows it whole, as the page drawn whole shows it.
TEST(WebViewDrawingTest, ASnapshotOfAPageJustInShowsItWholeInAColdProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto snapshotCold = [] {
        std::string html = "<body><h1>Ravelmoor " + kGrin + "</h1>";
        for (int i = 0; i < 4; ++i)
            html += "<p style=\"font-size:" + std::to_string(12 + 4 * i) + "px\">" + distinctHan(24).substr(18 * i) + " " +
                    kArabic + kCyrillic + " <i>towers</i> " + hugeColourGlyph(i * 3) + "<b>" + hugeColourGlyph(i * 3 + 1, 0x1F400) +
                    " bold</b></p>";
        FrameLoop loop;
        platform::Ref<HtmlWebView> view = screenView();
        view->loadHTMLString(html + "</body>", "http://127.0.0.1:9/page");
        settlePictures(loop, *view);
        const bool bWhole = snapshotPixels(*view, "snapshot-cold") == wholePixels(loop, html + "</body>", 0);
        std::fprintf(stderr, "%s\n", bWhole ? "the snapshot is whole" : "the snapshot is not the page drawn whole");
        std::exit(bWhole ? 0 : 1);
    };
    EXPECT_EXIT(snapshotCold(), testing::ExitedWithCode(0), "the snapshot is whole");
}

class WebViewOrdinaryDrawingTest : public WebViewTest {};

// Ordinary pages, in the scripts and sizes pages have (the dashboard's own, the 200 KB article,
// the documentation pages, text in Latin, Han, Arabic, Cyrillic and emoji, headings, links,
// emphasis, tables), are drawn whole in the first frame that draws them, scrolled or not: the
// frame's share bounds hostile pages only. What it shows is the page drawn whole.
TEST_F(WebViewOrdinaryDrawingTest, OrdinaryPagesAreDrawnWholeInOneFrame)
{
    std::string scripts = "<h1>Ravelmoor</h1><h2>" + repeated(kHan, 6) + "</h2>";
    const std::string paragraphs[] = {
        "The towers of the marsh hold the road against the night's walkers; <a href=\"#\">read on</a>.",
        "\xD0\x91\xD0\xB0\xD1\x88\xD0\xBD\xD0\xB8 \xD0\xB4\xD0\xB5\xD1\x80\xD0\xB6\xD0\xB0\xD1\x82 "
        "\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB3\xD1\x83.",
        "\xD8\xA7\xD9\x84\xD8\xA3\xD8\xA8\xD8\xB1\xD8\xA7\xD8\xAC \xD8\xAA\xD8\xAD\xD8\xB1\xD8\xB3 "
        "\xD8\xA7\xD9\x84\xD8\xB7\xD8\xB1\xD9\x8A\xD9\x82.",
        distinctHan(24) + "\xE3\x80\x82",
        "Friends " + kGrin + " and scores \xE2\x9D\xA4\xEF\xB8\x8F " + kGrin + kGrin + " <b>bold</b> <i>italic</i>.",
    };
    for (int i = 0; i < 12; ++i)
        scripts += "<p style=\"font-size:" + std::to_string(11 + i % 6) + "px\">" + paragraphs[i % 5] + "</p>";
    scripts += "<table border=1><tr><td>" + kHan + "</td><td>42</td></tr><tr><td>" + kGrin + "</td><td>" + kArabic +
               "</td></tr></table>";
    testing_support::NamedPages pages = {{"scripts", scripts}, {"article-200k", testing_support::articlePage()}};
    const testing_support::NamedPages docs = testing_support::documentationPages();
    pages.insert(pages.end(), docs.begin(), docs.end());
    for (const auto& [name, html] : pages)
        page(name, html);
    openSession();
    // The view of the test and one drawing whole in every frame, on the same page.
    platform::Ref<HtmlWebView> whole = screenView();
    whole->setDrawShare(0, 0);
    const auto show = [&](const std::function<UrlRequest()>& request) {
        for (HtmlWebView* view : {m_view.get(), whole.get()}) {
            view->loadRequest(request());
            ASSERT_TRUE(waitFor([view] { return !view->isLoading() && settled(*view); }));
        }
    };
    const auto check = [&](const std::string& name) {
        SCOPED_TRACE(name);
        ASSERT_EQ(m_view->title(), whole->title());
        platform::ui::View& canvas = pageCanvas(*m_view);
        for (const double offset : {0.0, 300.0}) {
            m_view->scrollView().setContentOffset({0, offset});
            whole->scrollView().setContentOffset({0, offset});
            nextFrame();
            drawViews(*m_view);
            EXPECT_FALSE(canvas.needsDisplay()) << "not whole in one frame at " << offset;
            EXPECT_TRUE(canvasPixels(*m_view) == canvasPixels(*whole)) << "drawn otherwise at " << offset;
        }
    };
    for (const char* own : {"intro", "webnav", "webnav/2"}) {
        show([&] { return signedRequest(std::string("/pages/") + own); });
        check(own);
    }
    for (const auto& [name, html] : pages) {
        show([&] {
            UrlRequest request;
            request.m_sUrl = url("/web/" + name);
            return request;
        });
        check(name);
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

