// A page's pictures as the web view holds them: decoded off the frame's thread, scaled down when
// huge, held to a total per page, and let go when the page is left.
#include "WebViewTestSupport.h"

#include "url/FakeUrlLoader.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace webtest {
namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A PNG of w x h pixels of one red (a few tens of kilobytes at 2048 x 2048, 4 x w x h bytes decoded).
std::string redPng(int w, int h)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}


// The pictures of a page named prefix: count of them, each its own address, stacked 10 px apart
// at the left, each drawn 10 x 10.
std::string picturesPage(const std::string& prefix, int count)
{
    std::string html = "<title>" + prefix + "</title><body style=\"margin:0\">";
    for (int i = 0; i < count; ++i)
        html += "<img src=\"/" + prefix + "/" + std::to_string(i) +
                ".png\" style=\"display:block;width:10px;height:10px\">";
    return html + "</body>";
}

// The loader installed for one test: every picture of the pages is a red PNG of 2048 x 2048 (16 MB
// decoded, four times a reduced picture's bytes: past the pixels a picture keeps, so each is reduced,
// and at a quarter of the decoding of a larger one).
class PictureServer {
public:
    explicit PictureServer(platform::RunLoop& loop, int w = 2048, int h = 2048)
        : m_loader(loop), m_pPrevious(platform::UrlLoader::install(&m_loader))
    {
        platform::FakeUrlLoader::Reply reply;
        reply.m_headers = {{"Content-Type", "image/png"}};
        reply.m_sBody = redPng(w, h);
        m_loader.setDefaultReply(reply);
    }
    ~PictureServer() { platform::UrlLoader::install(m_pPrevious); }
    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;
    // The pictures asked for so far.
    size_t fetches() const { return m_loader.requests().size(); }

private:
    platform::FakeUrlLoader m_loader;
    platform::UrlLoader* m_pPrevious;
};

// A web view of the portrait screen's size, laid out.
platform::Ref<HtmlWebView> screenView()
{
    platform::Ref<HtmlWebView> view = platform::makeRef<HtmlWebView>();
    view->setFrame({{0, 0}, {320, 480}});
    view->layoutIfNeeded();
    return view;
}

// Frames until the view has laid its page out and has its pictures (100 at most; two at least,
// the page read in the first).
void settlePictures(FrameLoop& frames, HtmlWebView& view)
{
    for (int i = 0; i < 100 && (i < 2 || view.isLayingOut() || view.pendingImages() > 0); ++i)
        frames.frame();
}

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

} // namespace
} // namespace webtest
