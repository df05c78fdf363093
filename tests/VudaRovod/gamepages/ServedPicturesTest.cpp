// The game catalogue's pictures as the player sees them: the game tab's featured-games banner and
// the games-discovery page's category, picture link, news item and game each draw the picture the
// service gives out (its own, on this machine), not the default picture or an empty frame.
#include "GamePagesTestSupport.h"
#include "HeadlessScreen.h"

#include "ImageManagement/VRImageView.h"

#include "ui/TableView.h"

#include <cairo.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

// The service's picture file, decoded; null when it cannot be read.
using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
Surface servedPicture(const std::string& name)
{
    const std::string path = std::string(RAVELMOOR_STAND_IN_PICTURES) + "/" + name;
    Surface surface(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return Surface(nullptr, &cairo_surface_destroy);
    cairo_surface_flush(surface.get());
    return surface;
}

// The share of the picture's pixels that the screen shows as they are (each channel within 12)
// with the picture's top left corner at the point.
double shownShare(const gl::Picture& screen, Point at, cairo_surface_t* picture)
{
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const uint8_t* data = cairo_image_surface_get_data(picture);
    const int x0 = static_cast<int>(at.x);
    const int y0 = static_cast<int>(at.y);
    int same = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (x0 + x < 0 || y0 + y < 0 || x0 + x >= screen.nWidth || y0 + y >= screen.nHeight)
                continue;
            // Cairo's words: alpha, red, green, blue from the high byte; the pictures are opaque.
            uint32_t word = 0;
            std::memcpy(&word, data + y * stride + x * 4, 4);
            const int r = static_cast<int>((word >> 16) & 0xff);
            const int g = static_cast<int>((word >> 8) & 0xff);
            const int b = static_cast<int>(word & 0xff);
            same += vrtest::isNear(screen.at(x0 + x, y0 + y), r, g, b, 12) ? 1 : 0;
        }
    return static_cast<double>(same) / (width * height);
}

// The picture views under the view, in drawing order.
void collectPictureViews(View& view, std::vector<VRImageView*>& found)
{
    if (auto* picture = dynamic_cast<VRImageView*>(&view))
        found.push_back(picture);
    for (const Ref<View>& child : view.subviews())
        collectPictureViews(*child, found);
}

// The picture view whose address is the service's picture of that name, or null.
VRImageView* showing(View& root, const std::string& name)
{
    std::vector<VRImageView*> all;
    collectPictureViews(root, all);
    const std::string tail = "/pictures/" + name;
    for (VRImageView* view : all) {
        const std::string& url = view->imageUrl();
        if (url.size() >= tail.size() && url.compare(url.size() - tail.size(), tail.size(), tail) == 0)
            return view;
    }
    return nullptr;
}

class ServedPicturesTest : public vrtest::GamePagesTest {
};

TEST_F(ServedPicturesTest, TheFeaturedBannerAndTheDiscoveryPageDrawTheServicesPictures)
{
    vrtest::HeadlessScreen screen;
    if (!screen.isReady())
        GTEST_SKIP() << "no headless surface: " << screen.error();
    struct Case {
        const char* what;
        std::function<void()> show;
        std::vector<std::string> pictures;  // the service's files the screen shows
    };
    Ref<TableViewCell> banner;
    const Case cases[] = {
        {"the game tab's featured-games banner",
         [&] {
             // The strip's cell across the top of the screen, its picture as wide as the screen.
             banner = VRControllerLoader::loadCell("FeaturedGame", nullptr);
             ASSERT_TRUE(banner);
             banner->setFrame({0, 0, 320, 42});
             m_pWindow->addSubview(banner.get());
         },
         {"featured-banner.png"}},
        {"the games-discovery page",
         [&] {
             if (banner)
                 banner->removeFromSuperview();
             show(VRControllerLoader::load("GameDiscovery", nullptr).get());
         },
         {"category-new.png", "discovery-banner.png", "news-update.png", "game-skerry.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        runUntilQuiet();
        // Every picture downloaded, and each cross-fade over.
        runUntil([&] {
            std::vector<VRImageView*> all;
            collectPictureViews(*m_pWindow, all);
            for (VRImageView* view : all)
                if (view->isDownloading())
                    return false;
            return true;
        });
        settle(1.5);
        const gl::Picture shown = screen.draw(*m_pWindow);
        for (const std::string& name : c.pictures) {
            VRImageView* view = showing(*m_pWindow, name);
            SCOPED_TRACE(name);
            ASSERT_NE(view, nullptr) << "no picture on the screen shows the service's " << name;
            const Surface served = servedPicture(name);
            ASSERT_TRUE(served) << "cannot read " << name;
            // Each picture's size is its view's: drawn at its place, pixel for pixel.
            const Rect place = view->convertRectTo(view->bounds(), nullptr);
            EXPECT_EQ(place.size.width, cairo_image_surface_get_width(served.get()));
            EXPECT_EQ(place.size.height, cairo_image_surface_get_height(served.get()));
            EXPECT_GE(shownShare(shown, place.origin, served.get()), 0.9) << "the screen does not show the picture at "
                                                                          << place.origin.x << ", " << place.origin.y;
        }
    }
    if (banner)
        banner->removeFromSuperview();
}

} // namespace
