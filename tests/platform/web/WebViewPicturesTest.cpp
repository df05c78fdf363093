// A page's pictures as the web view holds them: decoded off the frame's thread, scaled down when
// huge, held to a total per page, and let go when the page is left.
#include "GateRunner.h"
#include "WebViewPictures.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace webtest {
namespace {

// The pictures drawn red, of count stacked as picturesPage puts them.
int redPictures(HtmlWebView& view, int count)
{
    const auto image = view.snapshot();
    int red = 0;
    for (int i = 0; i < count; ++i)
        red += near(pixel(*image, 5, 10 * i + 5), kRedPixel()) ? 1 : 0;
    return red;
}

// A page of 24 distinct pictures of 2048 x 2048 (16 MB each decoded) holds no more than a page's
// total of them, each reduced, none decoded on the frame's thread, and those it holds are drawn;
// leaving it lets them all go, so two more pages of 8 pictures each hold only their own (they held
// all 40); going back fetches the last page's again.
TEST(WebViewPicturesTest, APagesPicturesAreHeldWithinItsTotalAndLetGoWhenItIsLeft)
{
    FrameLoop frames;
    PictureServer server(platform::RunLoop::current());
    platform::Ref<HtmlWebView> view = screenView();
    const uint64_t decodedHere = HtmlWebView::mainThreadPictureBytes();
    const auto settle = [&] {
        frames.frame();
        for (int i = 0; i < 100 && (view->isLayingOut() || view->pendingImages() > 0); ++i)
            frames.frame();
        ASSERT_FALSE(view->isLayingOut());
        ASSERT_EQ(view->pendingImages(), 0u);
    };
    const size_t onePicture = static_cast<size_t>(HtmlWebView::kMaxPicturePixels) * 4;

    view->loadHTMLString(picturesPage("many", 24), "http://127.0.0.1:9/many");
    settle();
    ASSERT_EQ(view->title(), "many");
    const size_t held = view->pictureBytes();
    EXPECT_LE(held, HtmlWebView::kMaxPagePictureBytes);
    EXPECT_GE(held, HtmlWebView::kMaxPagePictureBytes - onePicture) << "as many as the total takes";
    const int shown = redPictures(*view, 24);
    EXPECT_GE(shown, static_cast<int>(HtmlWebView::kMaxPagePictureBytes / onePicture) - 1);
    EXPECT_LT(shown, 24) << "those past the total are refused";

    // Pages of 8 after it: each holds its own 8, scaled down, and nothing of the page before.
    for (const char* name : {"eight", "other"}) {
        SCOPED_TRACE(name);
        view->loadHTMLString(picturesPage(name, 8), std::string("http://127.0.0.1:9/") + name);
        settle();
        ASSERT_EQ(view->title(), name);
        EXPECT_LE(view->pictureBytes(), 8 * onePicture);
        EXPECT_EQ(redPictures(*view, 8), 8);
    }

    view->loadHTMLString("<title>none</title><p>no pictures</p>", "http://127.0.0.1:9/none");
    settle();
    EXPECT_EQ(view->pictureBytes(), 0u) << "a page left lets its pictures go";

    view->goBack();
    settle();
    ASSERT_EQ(view->title(), "other");
    EXPECT_LE(view->pictureBytes(), 8 * onePicture);
    EXPECT_EQ(redPictures(*view, 8), 8);

    EXPECT_EQ(HtmlWebView::mainThreadPictureBytes(), decodedHere) << "no picture was decoded on the frame's thread";
}

// A page's pictures decode no more pixels than a page may have decoded, whatever they keep: a page
// of 12 pictures of 4096 x 2048 (each kept as under a megapixel, so that the page's total of bytes
// let 8 of them be decoded) has 4 of them decoded and shown, the others refused before their
// decoding.
TEST(WebViewPicturesTest, APagesPicturesDecodeNoMorePixelsThanAPageMay)
{
    FrameLoop frames;
    constexpr uint64_t kPixels = 4096 * 2048;
    PictureServer server(platform::RunLoop::current(), 4096, 2048);
    platform::Ref<HtmlWebView> view = screenView();
    const uint64_t before = HtmlWebView::decodedPixels();
    view->loadHTMLString(picturesPage("wide", 12), "http://127.0.0.1:9/wide");
    settlePictures(frames, *view);
    ASSERT_EQ(view->pendingImages(), 0u);
    EXPECT_EQ(server.fetches(), 12u);
    const uint64_t decoded = HtmlWebView::decodedPixels() - before;
    EXPECT_LE(decoded, HtmlWebView::kMaxPageDecodedPixels);
    EXPECT_EQ(decoded, HtmlWebView::kMaxPageDecodedPixels / kPixels * kPixels) << "as many as it may";
    EXPECT_EQ(redPictures(*view, 12), static_cast<int>(HtmlWebView::kMaxPageDecodedPixels / kPixels));
}

// A page of more distinct pictures than a page fetches asks for no more than that (it asked for
// every one, each fetch the frame thread's work and the loader's growing with those under way: 5,000
// took the dashboard 18 s of processor time); those it fetched are drawn, the others not.
TEST(WebViewPicturesTest, APageFetchesNoMoreThanItsNumberOfPictures)
{
    FrameLoop frames;
    PictureServer server(platform::RunLoop::current(), 4, 4);
    platform::Ref<HtmlWebView> view = screenView();
    const int count = static_cast<int>(HtmlWebView::kMaxPagePictures) + 200;
    view->loadHTMLString(picturesPage("lots", count), "http://127.0.0.1:9/lots");
    settlePictures(frames, *view);
    ASSERT_EQ(view->pendingImages(), 0u);
    EXPECT_EQ(server.fetches(), HtmlWebView::kMaxPagePictures);
    EXPECT_EQ(redPictures(*view, 40), 40) << "the first ones are shown";
}

// A page's pictures bring the frame thread no more bytes than a page's may: pictures of 6 MB
// each (a small red PNG and what follows its end), more in all than the page's share, are read as
// far as that share, the fetches then under way given up (every reply was read whole, each
// megabyte some milliseconds of the frame thread); the pictures that came are shown, the others
// not. The next page fetches its own afresh.
TEST(WebViewPicturesTest, APagesPicturesBringTheFrameThreadNoMoreBytesThanAPagesMay)
{
    FrameLoop frames;
    PictureServer server(platform::RunLoop::current());
    constexpr size_t kPictureBytes = 6u << 20;
    constexpr size_t kShare = HtmlWebView::kMaxPageFetchedPictureBytes;
    constexpr int kCount = static_cast<int>(kShare / kPictureBytes) + 4;
    std::string picture = redPng(10, 10);
    picture.resize(kPictureBytes, '\0');
    server.pictures(picture);
    platform::Ref<HtmlWebView> view = screenView();
    view->loadHTMLString(picturesPage("heavy", kCount), "http://127.0.0.1:9/heavy");
    settlePictures(frames, *view);
    ASSERT_EQ(view->pendingImages(), 0u);
    EXPECT_LE(server.deliveredBytes(), kShare + kPictureBytes);
    const int shown = redPictures(*view, kCount);
    EXPECT_EQ(shown, static_cast<int>(kShare / kPictureBytes));
    const uint64_t before = server.deliveredBytes();
    view->loadHTMLString(picturesPage("next", 2), "http://127.0.0.1:9/next");
    settlePictures(frames, *view);
    EXPECT_EQ(server.deliveredBytes() - before, 2 * kPictureBytes);
    EXPECT_EQ(redPictures(*view, 2), 2);
}

// A page whose pictures keep coming is laid out as often as the frames pay for it, as a page that
// changes is: a page of 2,000 rows whose script gives its picture a new address every frame
// (each layout asking for the new one, whose arrival laid the page out at once, whatever the
// frames had paid: a layout every frame or two) lays out no more nodes over 40 frames than their
// budget and the layouts the load and the first picture leave them to pay for.
TEST(WebViewPicturesTest, APageWhosePicturesKeepComingIsLaidOutWithinTheFramesBudget)
{
    FrameLoop frames;
    PictureServer server(platform::RunLoop::current(), 4, 4);
    platform::Ref<HtmlWebView> view = screenView();
    constexpr uint64_t kBudget = 500;
    view->setLayoutBudget(kBudget);
    const std::string rows = numberedRows(2'000);
    view->loadHTMLString("<body style=\"margin:0\"><img id=\"pic\" src=\"/moving/0.png\" style=\"width:10px;height:10px\">" +
                             rows +
                             "<script>var n = 0; setInterval(function () { n++;"
                             " document.getElementById('pic').setAttribute('src', '/moving/' + n + '.png'); }, 16);</script></body>",
                         "http://127.0.0.1:9/moving");
    const uint64_t before = view->layoutWork();
    frames.frame();
    const uint64_t page = view->layoutWork() - before;  // the load's layout: the page's nodes
    ASSERT_GT(page, 2 * kBudget);
    frames.frame();
    constexpr int kFrames = 40;
    const uint64_t start = view->layoutWork();
    const size_t fetched = server.fetches();
    for (int i = 0; i < kFrames; ++i)
        frames.frame();
    EXPECT_LE(view->layoutWork() - start, kBudget * kFrames + 2 * page) << page;
    EXPECT_GT(server.fetches(), fetched + 2) << "its pictures came as it was laid out";
}

// A PNG of w x h straight RGBA pixels, given row by row.
std::string rgbaPng(int w, int h, const std::vector<Rgba>& pixels)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba& p = pixels[static_cast<size_t>(y * w + x)];
            const auto pre = [&](int c) { return static_cast<uint32_t>((c * p.a + 127) / 255); };
            reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                static_cast<uint32_t>(p.a) << 24 | pre(p.r) << 16 | pre(p.g) << 8 | pre(p.b);
        }
    cairo_surface_mark_dirty(surface);
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

struct Reduction {
    const char* name;
    int w, h;
    std::vector<Rgba> pixels;
    int64_t maxPixels;
    int outW, outH;
    std::vector<Rgba> expected;
};

// A picture decoded within a number of pixels is reduced by the least whole factor that fits it,
// each pixel the mean of its block: blocks of one colour keep it, a block half transparent keeps
// its colour (weighted by alpha, not darkened) at half the alpha, blocks at the edges of a size
// the factor does not divide are the smaller means, and a picture within the number is as it was.
TEST(WebViewPicturesTest, APictureDecodedWithinSomePixelsIsReducedToItsBlocksMeans)
{
    const Rgba r{255, 0, 0, 255}, g{0, 255, 0, 255}, b{0, 0, 255, 255}, w{255, 255, 255, 255}, clear{0, 0, 0, 0};
    const Reduction cases[] = {
        {"blocks of one colour", 4, 4, {r, r, g, g, r, r, g, g, b, b, w, w, b, b, w, w}, 4, 2, 2, {r, g, b, w}},
        {"half transparent", 2, 2, {r, clear, clear, r}, 1, 1, 1, {{255, 0, 0, 128}}},
        {"mean of colours", 2, 1, {r, g}, 1, 1, 1, {{128, 128, 0, 255}}},
        {"edges of a size not divided", 3, 3, {r, r, g, r, r, g, b, b, w}, 4, 2, 2, {r, g, b, w}},
        {"factor three", 3, 3, {r, r, r, r, g, r, r, r, r}, 2, 1, 1, {{227, 28, 0, 255}}},
        {"within the number", 2, 2, {r, g, b, w}, 4, 2, 2, {r, g, b, w}},
    };
    for (const Reduction& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Ref<platform::ui::Image> image = platform::ui::Image::fromBytes(rgbaPng(c.w, c.h, c.pixels), c.maxPixels);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width(), c.outW);
        ASSERT_EQ(image->height(), c.outH);
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x) {
                const Rgba got = pixel(*image, x, y);
                const Rgba& want = c.expected[static_cast<size_t>(y * c.outW + x)];
                EXPECT_TRUE(near(got, want, 2) && std::abs(got.a - want.a) <= 2)
                    << x << "," << y << ": " << got.r << " " << got.g << " " << got.b << " " << got.a;
            }
    }
}

// The ways a page is left.
enum class Leave { Link, Script, HistoryBack, ViewGone };

// A page left, whichever way, while its pictures wait to be decoded behind the layout threads and
// a layout of it waits too, drops all of that work at once: none of its pictures is decoded from
// then on and none is waited for, so the next page's reading and layout are the only work run
// until it shows (the reading waited behind every picture of the page left, which decoded to the
// end before it: seconds for pictures that are slow to decode). The layout threads run the work
// in the order it came, the test holding it.
TEST(WebViewPicturesTest, APageLeftLeavesItsPicturesAndLayoutsBehind)
{
    const struct {
        const char* name;
        Leave way;
    } ways[] = {{"a link", Leave::Link},
                {"its script", Leave::Script},
                {"history Back", Leave::HistoryBack},
                {"the view gone", Leave::ViewGone}};
    constexpr int kPictures = 8;
    const std::string next = "<title>B</title><body style=\"margin:0\"><div style=\"width:100px;height:100px;"
                             "background:#0000ff\"></div></body>";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        FrameLoop frames;
        PictureServer server(platform::RunLoop::current(), 256, 256);
        server.page("http://127.0.0.1:9/b", next);
        const auto gate = std::make_shared<GateRunner>();
        platform::Ref<HtmlWebView> view = screenView();
        view->setLayoutRunner(gate);
        const auto runHeld = [&] {
            gate->runAll();
            frames.frameAsItComes();
        };
        if (way.way == Leave::HistoryBack) {
            view->loadHTMLString(next, "http://127.0.0.1:9/b");
            runHeld();
            runHeld();
            ASSERT_EQ(view->title(), "B");
        }
        // A link over the pictures.
        view->loadHTMLString("<title>A</title><body style=\"margin:0\"><a id=\"go\" href=\"/b\" style=\"display:block;"
                             "width:100px;height:40px\">B</a>" +
                                 picturesPage("a", kPictures).substr(std::string("<title>a</title><body style=\"margin:0\">").size()),
                             "http://127.0.0.1:9/a");
        runHeld();  // read: shown, its layout held
        runHeld();  // laid out: its pictures asked for
        for (int i = 0; i < 10 && gate->held() < static_cast<size_t>(kPictures); ++i)
            frames.frameAsItComes();  // fetched: each decode held
        ASSERT_EQ(view->title(), "A");
        ASSERT_EQ(gate->held(), static_cast<size_t>(kPictures));
        ASSERT_EQ(view->pendingImages(), static_cast<size_t>(kPictures));
        // It changes: a layout of it waits behind the decodes.
        view->stringByEvaluatingJavaScript("document.body.appendChild(document.createElement('p'))");
        ASSERT_EQ(gate->held(), static_cast<size_t>(kPictures) + 1);
        const uint64_t decoded = HtmlWebView::decodedPixels();

        platform::Ref<HtmlWebView> shown = view;
        switch (way.way) {
        case Leave::Link:
            view->tap({20, 20});
            break;
        case Leave::Script:
            view->stringByEvaluatingJavaScript("location.href = '/b'");
            frames.frameAsItComes();  // the navigation it asked for
            break;
        case Leave::HistoryBack:
            view->goBack();
            break;
        case Leave::ViewGone:
            view = nullptr;
            shown = screenView();
            shown->setLayoutRunner(gate);
            shown->loadHTMLString(next, "http://127.0.0.1:9/b");
            break;
        }
        if (view != nullptr) {
            EXPECT_EQ(view->pendingImages(), 0u) << "its pictures are dropped as it is left";
        }
        for (int i = 0; i < 10 && (shown->title() != "B" || shown->isLayingOut()); ++i)
            runHeld();
        ASSERT_EQ(shown->title(), "B");
        EXPECT_FALSE(shown->isLayingOut());
        EXPECT_EQ(HtmlWebView::decodedPixels(), decoded) << "a picture of the page left was decoded after it was left";
        EXPECT_TRUE(near(pixel(*shown->snapshot(), 50, 50), {0, 0, 255, 255}));
    }
}

// A page whose next page's load is given up after its pictures were dropped stays,
// and its layout asks for them again: they are shown.
TEST(WebViewPicturesTest, APageThatStaysGetsBackThePicturesItDropped)
{
    FrameLoop frames;
    PictureServer server(platform::RunLoop::current(), 64, 64);
    platform::Ref<HtmlWebView> view = screenView();
    Recorder recorder;
    view->setDelegate(&recorder);
    view->loadHTMLString(picturesPage("stay", 4), "http://127.0.0.1:9/stay");
    frames.frame();
    frames.frame();
    ASSERT_GT(view->pendingImages(), 0u);
    UrlRequest request;
    request.m_sUrl = "http://127.0.0.1:9/next";
    view->loadRequest(request);
    EXPECT_EQ(view->pendingImages(), 0u);
    view->stopLoading();  // the load fails; the page stays
    settlePictures(frames, *view);
    EXPECT_EQ(view->title(), "stay");
    EXPECT_EQ(redPictures(*view, 4), 4);
    view->setDelegate(nullptr);
}

} // namespace
} // namespace webtest
