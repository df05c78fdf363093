// The picture control against the stand-in service and a plain HTTP server on 127.0.0.1: the
// cache answering a second view at once, default pictures without downloads, pictures that are
// no pictures, cancelled downloads whose replies never arrive, the cross-fade's ticks on a fake
// clock, the mark's minimum size, the spinner, players' pictures, and the rounded clip and the
// photo frame read back from the headless surface.
#include "ApiTestSupport.h"
#include "HeadlessScreen.h"
#include "HttpTestClient.h"

#include "ImageManagement/VRImageCache.h"
#include "ImageManagement/VRImageLoader.h"
#include "ImageManagement/VRImageView.h"
#include "USer/VRUser.h"
#include "clock/Clock.h"
#include "gl/Picture.h"
#include "notify/NotificationCenter.h"
#include "runloop/RunLoop.h"
#include "ui/UiHost.h"
#include "url/FakeUrlLoader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace platform;
using namespace platform::ui;

// Straight RGBA of one colour.
std::vector<uint8_t> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    // Four bytes a pixel with full opacity, so 8 by 6 gives 192 bytes.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
}

// Encodes through a temporary file, since the writer takes a path. mkstemp creates the file under
// a unique name; only that name is needed, so the descriptor is closed at once, and the file is
// deleted after its bytes have been read.
std::string pngBytes(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    char name[] = "/tmp/vrpictureXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    gl::Picture picture{w, h, solid(w, h, r, g, b)};
    EXPECT_TRUE(gl::writePng(picture, name));
    std::ifstream file(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::remove(name);
    return bytes.str();
}

std::string jpegBytes(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    const std::vector<uint8_t> rgba = solid(w, h, r, g, b);
    // JPEG is lossy, so a picture made here can be compared only within a tolerance, unlike one
    // from pngBytes.
    const std::vector<uint8_t> jpeg = Image::fromRgba(w, h, rgba.data())->jpegData(0.9);
    return {jpeg.begin(), jpeg.end()};
}

// A pixel of a picture as straight RGBA.
std::vector<int> pixelOf(const Image& image, int x, int y)
{
    // Returned as ints, so that a failed comparison prints numbers where bytes would print as
    // characters.
    uint8_t p[4];
    image.pixel(x, y, p);
    return {p[0], p[1], p[2], p[3]};
}

// Adds a fresh picture cache to the service fixture. It is made after the base is set up and ended
// before the base goes, so each test starts with nothing cached and its request counts do not
// depend on the tests before it.
class ImageViewTest : public vrtest::PipelineTest {
protected:
    void SetUp() override
    {
        vrtest::PipelineTest::SetUp();
        VRImageCache::initializeCache();
    }
    void TearDown() override
    {
        VRImageCache::shutdownCache();
        vrtest::PipelineTest::TearDown();
    }
    // A view of the given size telling the journal when its picture shows or fails.
    Ref<VRImageView> view(double side = 48)
    {
        auto v = View::make<VRImageView>({0, 0, side, side});
        // The journal is shared by all views of a test, so the counts passed to runUntilCalls are
        // totals over the test, not per view.
        v->setImageDownloadFinishedDelegate(m_pJournal->success());
        return v;
    }
    size_t picturesRequested(const std::string& path) { return requestsTo(path).size(); }
    // The delegate hears of a picture as its cross-fade starts; the view shows it a tick later.
    static void runUntilShown(std::initializer_list<const VRImageView*> views)
    {
        // Measured on the real clock, as these tests run on the main loop. The limit keeps a fade
        // that never ends from hanging the run; the callers' checks on image() then fail.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto fading = [&] {
            return std::any_of(views.begin(), views.end(), [](const VRImageView* v) { return v->fadingImage() != nullptr; });
        };
        while (fading() && std::chrono::steady_clock::now() < deadline)
            RunLoop::main().runFor(10'000);
    }
    static vrtest::ScriptServer& plainServer()
    {
        // Started on first use and kept for the rest of the process, so tests that need it share
        // one server.
        static vrtest::ScriptServer s_server("tests/VudaRovod/support/plain_http_server.py");
        return s_server;
    }
};

TEST_F(ImageViewTest, TheSameAddressTwiceShowsTheCachedPictureAtOnceWithoutDownloading)
{
    Ref<VRImageView> first = view();
    first->setImageUrl("pictures/plain.png");
    EXPECT_TRUE(first->isDownloading());
    runUntilCalls(1);
    runUntilShown({first.get()});
    ASSERT_EQ(m_pJournal->m_calls.size(), 1u);
    EXPECT_EQ(picturesRequested("/pictures/plain.png"), 1u);
    ASSERT_NE(first->image(), nullptr);
    EXPECT_EQ(first->image()->size(), (Size{4, 4}));
    EXPECT_EQ(pixelOf(*first->image(), 1, 1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_FALSE(first->isDownloading());

    Ref<VRImageView> second = view();
    second->setImageUrl("pictures/plain.png");
    // Compared before the loop turns: a cached picture is set during the call itself, with no fade
    // when none is asked for, and is the very object the first view shows.
    EXPECT_EQ(second->image(), first->image());
    EXPECT_EQ(second->imageUrl(), "pictures/plain.png");
    EXPECT_FALSE(second->isDownloading());
    runBriefly();
    // The delegate hears of the cached picture too, so callers need not tell the two cases apart.
    // The request count stays at one.
    EXPECT_EQ(m_pJournal->m_calls.size(), 2u);
    EXPECT_EQ(picturesRequested("/pictures/plain.png"), 1u);

    // After a memory warning the cache is empty and the next view downloads again.
    NotificationCenter::defaultCenter().post(MEMORY_WARNING_NOTIFICATION, nullptr);
    Ref<VRImageView> third = view();
    third->setImageUrl("pictures/plain.png");
    // The first two views still hold the picture, but only the cache is asked, and the warning has
    // emptied it.
    EXPECT_TRUE(third->isDownloading());
    EXPECT_EQ(third->image(), nullptr);
    runUntilCalls(3);
    runUntilShown({third.get()});
    EXPECT_EQ(picturesRequested("/pictures/plain.png"), 2u);
    ASSERT_NE(third->image(), nullptr);
}

TEST_F(ImageViewTest, AnEmptyAddressWithADefaultPictureShowsItAndDownloadsNothing)
{
    Ref<Image> fallback = VRImageLoader::loadImage("VRProfileIconDefault.png");
    ASSERT_TRUE(fallback);
    Ref<VRImageView> v = view();
    v->setDefaultImage(fallback.get());
    // An empty address still means that a picture was asked for: the default shows at once, and
    // neither the delegate nor the service hears of it.
    v->setImageUrl("");
    EXPECT_EQ(v->image(), fallback.get());
    EXPECT_FALSE(v->isDownloading());
    runBriefly();
    EXPECT_TRUE(m_pJournal->m_calls.empty());
    EXPECT_TRUE(m_server.requests().empty());
    // A picture given directly replaces it; none brings the default back.
    Ref<Image> other = VRImageLoader::loadImage("VRProfileIconDefaultSelf.png");
    v->setImage(other.get());
    EXPECT_EQ(v->image(), other.get());
    // Passing null does not leave the view blank; it goes back to the default picture.
    v->setImage(nullptr);
    EXPECT_EQ(v->image(), fallback.get());
}

TEST_F(ImageViewTest, RepliesThatAreNoPicturesShowTheDefaultAndStillTellTheDelegate)
{
    Ref<Image> fallback = VRImageLoader::loadImage("VRProfileIconDefault.png");
    // Three addresses that yield no picture. Each gets its own view, while the journal runs on
    // through the loop, so the expected total rises by one each time.
    const char* paths[] = {"pictures/not-a-picture.png", "pictures/empty.png", "pictures/missing.png"};
    size_t calls = 0;
    for (const char* path : paths) {
        Ref<VRImageView> v = view();
        v->setDefaultImage(fallback.get());
        v->setImage(nullptr);
        v->setImageUrl(path);
        runUntilCalls(++calls);
        ASSERT_EQ(m_pJournal->m_calls.size(), calls) << path;
        EXPECT_EQ(v->image(), fallback.get()) << path;
        EXPECT_FALSE(v->isDownloading()) << path;
        // A failure is not remembered under its address, so a later view asks again.
        EXPECT_EQ(VRImageCache::sharedInstance()->fetch(path), nullptr) << path;
    }
}

TEST_F(ImageViewTest, AbsoluteAddressesComeThroughAPlainServiceInPngAndJpeg)
{
    vrtest::ScriptServer& server = plainServer();
    ASSERT_TRUE(server.isRunning());
    // The test first uploads the pictures to the plain server, and the views then fetch them from
    // the same addresses.
    vrtest::httpPost(server.url("/blobs/green.png"), pngBytes(8, 6, 0, 200, 0));
    vrtest::httpPost(server.url("/blobs/blue.jpg"), jpegBytes(16, 16, 0, 0, 255));
    Ref<VRImageView> png = view();
    png->setImageUrl(server.url("/blobs/green.png"));
    Ref<VRImageView> jpeg = view();
    jpeg->setImageUrl(server.url("/blobs/blue.jpg"));
    // Both downloads are under way together, so the wait is for two calls in either order.
    runUntilCalls(2);
    runUntilShown({png.get(), jpeg.get()});
    ASSERT_NE(png->image(), nullptr);
    EXPECT_EQ(png->image()->size(), (Size{8, 6}));
    EXPECT_EQ(pixelOf(*png->image(), 3, 3), (std::vector<int>{0, 200, 0, 255}));
    ASSERT_NE(jpeg->image(), nullptr);
    EXPECT_EQ(jpeg->image()->size(), (Size{16, 16}));
    const std::vector<int> blue = pixelOf(*jpeg->image(), 8, 8);
    // The compressed blue is not exactly 0, 0, 255, so red may reach 15 and blue must be at least
    // 236.
    EXPECT_LT(blue[0], 16);
    EXPECT_GT(blue[2], 235);
    // For an absolute address the cache key is the whole address, host included.
    EXPECT_EQ(VRImageCache::sharedInstance()->fetch(server.url("/blobs/blue.jpg")), jpeg->image());
    // Nothing of it went to the service.
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(ImageViewTest, TheSpinnerTurnsWhileAPictureWithoutDefaultDownloads)
{
    Ref<VRImageView> v = view();
    v->setShouldShowLoadingIndicator(true);
    v->setImageUrl("pictures/plain.png");
    // The spinner is there as soon as the address is set, before the loop has turned.
    ASSERT_NE(v->loadingView(), nullptr);
    EXPECT_TRUE(v->loadingView()->isAnimating());
    EXPECT_EQ(v->loadingView()->style(), ActivityIndicatorStyle::Gray);
    EXPECT_EQ(v->loadingView()->center(), (Point{24, 24}));
    runUntilCalls(1);
    runUntilShown({v.get()});
    EXPECT_EQ(v->loadingView(), nullptr);
    // Without the spinner asked for, none shows.
    Ref<VRImageView> quiet = view();
    // The first half left this picture in the cache. Without the purge the quiet view would be
    // answered at once and show no spinner for that reason alone.
    VRImageCache::sharedInstance()->purge();
    quiet->setImageUrl("pictures/plain.png");
    EXPECT_EQ(quiet->loadingView(), nullptr);
    // Lets the second download finish, so that it does not outlive the view and the test.
    runUntilCalls(2);
}

TEST_F(ImageViewTest, APlayersPictureTakesItsDefaultMarkAndAddress)
{
    auto local = makeRef<VRUser>();
    // The id "0" selects the picture for the player's own profile; the other player below, with id
    // 77, gets the general one.
    local->setResourceId("0");
    local->setProfilePictureUrl(std::string("pictures/plain.png"));
    local->setUsesFacebookProfilePicture(true);
    Ref<VRImageView> v = view();
    v->useProfilePictureFromUser(local.get());
    // Comparing pointers works because the loader returns the cached object for a name it has
    // loaded before.
    EXPECT_EQ(v->defaultImage(), VRImageLoader::loadImage("VRProfileIconDefaultSelf.png").get());
    EXPECT_TRUE(v->useFacebookOverlay());
    EXPECT_EQ(v->imageUrl(), "pictures/plain.png");
    EXPECT_EQ(v->facebookOverlay(), nullptr);  // not on the default picture
    runUntilCalls(1);
    ASSERT_NE(v->facebookOverlay(), nullptr);
    const Size mark = v->facebookOverlay()->frame().size;
    // One point is left free to the right and below. A mark 16 wide, for example, would start at
    // 48 - 16 - 1 = 31.
    EXPECT_EQ(v->facebookOverlay()->frame().origin, (Point{48 - mark.width - 1, 48 - mark.height - 1}));

    auto other = makeRef<VRUser>();
    other->setResourceId("77");
    // The same view is used again, so nothing of the first player may remain: the mark, the
    // address and the picture all change with the new one, which has no picture of its own.
    v->useProfilePictureFromUser(other.get());
    EXPECT_EQ(v->defaultImage(), VRImageLoader::loadImage("VRProfileIconDefault.png").get());
    EXPECT_FALSE(v->useFacebookOverlay());
    EXPECT_EQ(v->imageUrl(), "");
    EXPECT_EQ(v->image(), v->defaultImage());
    v->useProfilePictureFromUser(nullptr);
    EXPECT_EQ(v->image(), VRImageLoader::loadImage("VRProfileIconDefault.png").get());
}

// Without the network: a fake URL loader on a loop with a fake clock.
class ImageViewOfflineTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each install returns what was there before. TearDown puts the loader and the loop back
        // in reverse order, after the cache has ended.
        m_pPreviousLoop = RunLoop::installMain(&m_loop);
        m_pPreviousLoader = UrlLoader::install(&m_loader);
        VRImageCache::initializeCache();
    }
    void TearDown() override
    {
        VRImageCache::shutdownCache();
        UrlLoader::install(m_pPreviousLoader);
        RunLoop::installMain(m_pPreviousLoop);
    }
    void tick()
    {
        // One microsecond past the interval, so the fade's timer is due when the loop is pumped,
        // and one call here makes one step of the fade.
        m_clock.advanceMicros(VRImageView::kFadeTickMicros + 1);
        m_loop.pump();
    }
    // The order matters: the loop is built on the clock and the loader on the loop, and they are
    // destroyed the other way round.
    FakeClock m_clock{1'000'000};
    RunLoop m_loop{m_clock};
    RunLoop* m_pPreviousLoop = nullptr;
    FakeUrlLoader m_loader{m_loop};
    UrlLoader* m_pPreviousLoader = nullptr;
    Ref<vrtest::Journal> m_pJournal = makeRef<vrtest::Journal>();
};

TEST_F(ImageViewOfflineTest, ACrossFadeOfAQuarterSecondTakesEightTicks)
{
    Ref<Image> old = VRImageLoader::loadImage("VRProfileIconDefault.png");
    Ref<Image> arriving = VRImageLoader::loadImage("VRProfileIconDefaultSelf.png");
    // Stored under a made-up key, so the view finds it in the cache and the loader needs no reply
    // for it.
    VRImageCache::sharedInstance()->store(arriving.get(), "cached");
    auto v = View::make<VRImageView>({0, 0, 48, 48});
    v->setImage(old.get());
    v->setCrossFadeDuration(0.25);
    // The second argument asks for the fade even though the picture is cached; without it a cached
    // picture shows at once.
    v->setImageUrl("cached", true);
    EXPECT_EQ(v->fadingImage(), arriving.get());
    int ticks = 0;
    // The limit of 20 ends the loop if the fade never does, and the count below then fails.
    while (v->fadingImage() != nullptr && ticks < 20) {
        tick();
        ++ticks;
        if (v->fadingImage() != nullptr) {
            // Each tick adds (1/30) / 0.25, about 0.133. After seven ticks the alpha is about
            // 0.933 and the fade goes on; the eighth would bring it past 1, so it ends there and
            // the alpha returns to 0.
            EXPECT_NEAR(v->fadingImageAlpha(), ticks * (1.0 / 30.0) / 0.25, 1e-9);
        }
    }
    EXPECT_EQ(ticks, 8);
    EXPECT_EQ(v->image(), arriving.get());
    EXPECT_EQ(v->fadingImageAlpha(), 0.0);
    // Without a duration the first tick ends the fade.
    v->setCrossFadeDuration(0);
    // The old picture is put back first, so that there is again a change to see when the fade
    // ends.
    v->setImage(old.get());
    v->setImageUrl("cached", true);
    tick();
    EXPECT_EQ(v->image(), arriving.get());
    EXPECT_EQ(v->fadingImage(), nullptr);
}

TEST_F(ImageViewOfflineTest, ANewAddressCancelsTheDownloadWhoseReplyNeverReachesTheView)
{
    // The two replies differ in size, 2 by 2 and 3 by 3, so the size alone tells which one reached
    // the view.
    const std::string red = pngBytes(2, 2, 255, 0, 0);
    m_loader.setReply("http://pictures.example/a.png", {200, {}, red});
    m_loader.setReply("http://pictures.example/b.png", {200, {}, pngBytes(3, 3, 0, 0, 255)});
    auto v = View::make<VRImageView>({0, 0, 48, 48});
    v->setImageDownloadFinishedDelegate(m_pJournal->success());
    v->setImageUrl("http://pictures.example/a.png");
    // Set before the loop has turned, so the first reply is still outstanding when its download is
    // cancelled.
    v->setImageUrl("http://pictures.example/b.png");
    // Enough turns for the reply to arrive and its picture to be shown, and for the first reply to
    // turn up if it had not been cancelled.
    for (int i = 0; i < 5; ++i)
        tick();
    // Both requests reached the loader, yet the journal holds a single call: the cancelled
    // download is not reported, not even as a failure.
    ASSERT_EQ(m_loader.requests().size(), 2u);
    EXPECT_EQ(m_pJournal->m_calls.size(), 1u);
    ASSERT_NE(v->image(), nullptr);
    EXPECT_EQ(v->image()->size(), (Size{3, 3}));
    EXPECT_EQ(VRImageCache::sharedInstance()->fetch("http://pictures.example/a.png"), nullptr);
}

TEST_F(ImageViewOfflineTest, AWebAddressWithoutItsSchemeIsFetchedOverHttp)
{
    // The reply is registered under the full address only, so the picture can arrive only if the
    // view has put the scheme in front.
    m_loader.setReply("http://www.pictures.example/c.png", {200, {}, pngBytes(5, 5, 0, 255, 0)});
    auto v = View::make<VRImageView>({0, 0, 48, 48});
    v->setImageUrl("www.pictures.example/c.png");
    for (int i = 0; i < 3; ++i)
        tick();
    ASSERT_EQ(m_loader.requests().size(), 1u);
    EXPECT_EQ(m_loader.requests()[0].m_sUrl, "http://www.pictures.example/c.png");
    ASSERT_NE(v->image(), nullptr);
    EXPECT_EQ(v->image()->size(), (Size{5, 5}));
    // Cached under the address as it was given.
    EXPECT_EQ(VRImageCache::sharedInstance()->fetch("www.pictures.example/c.png"), v->image());
}

TEST(ImageViewMark, ASmallViewNeverGetsTheMarkAndALargeOneGetsItInItsCorner)
{
    Ref<Image> picture = VRImageLoader::loadImage("VRChallengeIconWon.png");
    ASSERT_TRUE(picture);
    // The limit is a side of 36: 35 lies just below it and 36 is the smallest that gets the mark.
    for (double side : {30.0, 35.0, 36.0, 64.0}) {
        auto v = View::make<VRImageView>({0, 0, side, side});
        v->setUseFacebookOverlay(true);
        v->setImage(picture.get());
        v->addFacebookOverlay();
        if (side < 36) {
            EXPECT_EQ(v->facebookOverlay(), nullptr) << side;
            continue;
        }
        ASSERT_NE(v->facebookOverlay(), nullptr) << side;
        const Rect mark = v->facebookOverlay()->frame();
        EXPECT_EQ(mark.maxX(), side - 1) << side;
        EXPECT_EQ(mark.maxY(), side - 1) << side;
        // A change of frame takes it along; turning it off takes it away.
        v->setFrame({0, 0, side + 10, side});
        // The view is now side + 10 wide, and the mark keeps its one point of distance: side + 10
        // - 1 = side + 9.
        EXPECT_EQ(v->facebookOverlay()->frame().maxX(), side + 9) << side;
        v->setUseFacebookOverlay(false);
        EXPECT_EQ(v->facebookOverlay(), nullptr) << side;
    }
}

TEST(ImageViewDrawing, TheRoundedClipAndThePhotoFrameReadBack)
{
    vrtest::HeadlessScreen screen;
    // Drawing needs a working headless surface; where there is none the test is skipped, not
    // failed.
    if (!screen.isReady())
        GTEST_SKIP() << screen.error();
    // An 8 by 8 picture is enough, since each view scales it to fill its bounds; one flat colour
    // makes every pixel inside predictable.
    const std::vector<uint8_t> red = solid(8, 8, 255, 0, 0);
    Ref<Image> picture = Image::fromRgba(8, 8, red.data());
    auto window = makeRef<Window>();
    auto rounded = View::make<VRImageView>({20, 20, 40, 40});
    rounded->setUnframed(true);
    rounded->setShouldScaleImageToFillRect(true);
    rounded->setImage(picture.get());
    auto sharp = View::make<VRImageView>({100, 20, 40, 40});
    sharp->setUseSharpCorners(true);
    sharp->setShouldScaleImageToFillRect(true);
    sharp->setImage(picture.get());
    auto framed = View::make<VRImageView>({40, 120, 48, 48});
    framed->setShouldScaleImageToFillRect(true);
    framed->setImage(picture.get());
    // The casts give the list a single element type, without which the loop over three different
    // pointers would not compile.
    for (View* v : {static_cast<View*>(rounded.get()), static_cast<View*>(sharp.get()), static_cast<View*>(framed.get())})
        window->addSubview(v);
    EXPECT_EQ(rounded->imageFrame(), nullptr);
    EXPECT_EQ(sharp->imageFrame(), nullptr);
    ASSERT_NE(framed->imageFrame(), nullptr);
    // Around the 48 by 48 view the frame reaches 7 points to the left and 5 above; that leaves 60
    // - 7 - 48 = 5 to the right and 62 - 5 - 48 = 9 below.
    EXPECT_EQ(framed->imageFrame()->frame(), Rect(-7, -5, 60, 62));

    // Drawn over black, so a pixel the picture does not cover reads as 0, 0, 0.
    const gl::Picture fb = screen.draw(*window, 0, 0, 0);
    // The corners are cut on a radius of 5: the corner pixel shows what lies behind, the edges'
    // middles and the pixels just past the arc are the picture's.
    for (auto [x, y] : {std::pair{20, 20}, {59, 20}, {20, 59}, {59, 59}})
        EXPECT_TRUE(vrtest::isNear(fb.at(x, y), 0, 0, 0, 40)) << x << "," << y << ": " << vrtest::describePixel(fb.at(x, y));
    // A view at 20 that is 40 wide ends at pixel 59. The arc's centre is at 25, 25: the middle of
    // pixel 23, 23 is about 2.1 away and inside the radius, that of 20, 20 about 6.4 and outside.
    // The wide tolerance allows for smoothing along the edge.
    for (auto [x, y] : {std::pair{40, 20}, {20, 40}, {59, 40}, {40, 59}, {23, 23}, {40, 40}})
        EXPECT_TRUE(vrtest::isNear(fb.at(x, y), 255, 0, 0, 40)) << x << "," << y << ": " << vrtest::describePixel(fb.at(x, y));
    // Sharp corners fill them.
    EXPECT_TRUE(vrtest::isNear(fb.at(100, 20), 255, 0, 0, 2)) << vrtest::describePixel(fb.at(100, 20));
    // The frame lies around the framed picture, outside its bounds, over what lies behind.
    const uint8_t* left = fb.at(40 - 5, 144);
    // The frame starts at x = 40 - 7 = 33, so pixel 35 lies in its left border, halfway down the
    // view. Over black, a sum above 300 means that something light was drawn there.
    EXPECT_GT(left[0] + left[1] + left[2], 300) << vrtest::describePixel(left);
    // The middle of the framed view, 40 + 24 and 120 + 24, where the picture must not be covered
    // by the frame.
    EXPECT_TRUE(vrtest::isNear(fb.at(64, 144), 255, 0, 0, 2)) << vrtest::describePixel(fb.at(64, 144));
}

} // namespace
