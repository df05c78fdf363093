// Self-drawing views on Cairo, read back by pixel: rounded rectangles leave their corners alone,
// gradients run between their two stops, stretchable pictures keep their caps at any size,
// pictures centre and tile, a rounded-rect button's background picture takes the place of its
// white body, and the drawing is kept until the view asks to be redrawn.
#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform::ui {
namespace {

// A view that draws with a function given by the test.
class Canvas : public View {
public:
    std::function<void(GraphicsContext&, const Rect&)> draw;
    int nDraws = 0;
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override
    {
        ++nDraws;
        if (draw)
            draw(context, rect);
    }
};

bool near(const uint8_t* p, int r, int g, int b, int a, int tolerance = 2)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance &&
           std::abs(p[3] - a) <= tolerance;
}

TEST(Drawing, RoundedRectanglesLeaveTheirCornerPixelsUntouched)
{
    auto canvas = View::make<Canvas>({0, 0, 60, 40});
    canvas->draw = [](GraphicsContext& c, const Rect& r) {
        c.beginPath();
        c.addRoundedRect(r, 10);
        c.setFillColour({0, 0.5, 1, 1});
        c.fillPath();
    };
    const test::Pixels p = test::renderView(*canvas);
    ASSERT_EQ(p.nWidth, 60);
    for (auto [x, y] : {std::pair{0, 0}, {59, 0}, {0, 39}, {59, 39}, {1, 1}, {58, 1}})
        EXPECT_EQ(p.at(x, y)[3], 0) << x << "," << y;
    for (auto [x, y] : {std::pair{30, 20}, {0, 20}, {59, 20}, {30, 0}, {30, 39}, {5, 5}})
        EXPECT_TRUE(near(p.at(x, y), 0, 128, 255, 255)) << x << "," << y;
}

TEST(Drawing, TwoStopGradientsAndArcs)
{
    auto canvas = View::make<Canvas>({0, 0, 10, 101});
    canvas->draw = [](GraphicsContext& c, const Rect& r) {
        c.drawLinearGradient({0, 0.5}, {1, 0, 0, 1}, {0, r.size.height - 0.5}, {0, 0, 1, 1});
    };
    const test::Pixels p = test::renderView(*canvas);
    EXPECT_TRUE(near(p.at(5, 0), 255, 0, 0, 255));
    EXPECT_TRUE(near(p.at(5, 100), 0, 0, 255, 255));
    EXPECT_TRUE(near(p.at(5, 50), 128, 0, 128, 255, 3));

    auto arc = View::make<Canvas>({0, 0, 40, 40});
    arc->draw = [](GraphicsContext& c, const Rect&) {
        c.beginPath();
        c.moveTo({20, 20});
        c.addArc({20, 20}, 15, 0, 3.14159265 / 2);  // the quarter below and right of the centre
        c.closePath();
        c.setFillColour(Colour::black());
        c.fillPath();
    };
    const test::Pixels q = test::renderView(*arc);
    EXPECT_EQ(q.at(28, 28)[3], 255);
    EXPECT_EQ(q.at(12, 12)[3], 0);
    EXPECT_EQ(q.at(28, 12)[3], 0);
}

TEST(Drawing, ClipsLimitLaterDrawing)
{
    auto canvas = View::make<Canvas>({0, 0, 20, 20});
    canvas->draw = [](GraphicsContext& c, const Rect& r) {
        c.clipToRect({5, 5, 10, 10});
        c.setFillColour(Colour::white());
        c.fillRect(r);
    };
    const test::Pixels p = test::renderView(*canvas);
    EXPECT_EQ(p.at(4, 10)[3], 0);
    EXPECT_EQ(p.at(5, 10)[3], 255);
    EXPECT_EQ(p.at(14, 14)[3], 255);
    EXPECT_EQ(p.at(15, 14)[3], 0);
}

// A 9 x 9 picture: four red columns, one green, four blue; the rows likewise yellow on top,
// the middle row plain and cyan at the bottom where the columns are green.
Ref<Image> capsPicture()
{
    std::vector<uint8_t> rgba(9 * 9 * 4);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            uint8_t* p = &rgba[(y * 9 + x) * 4];
            p[3] = 255;
            if (x < 4)
                p[0] = 255;
            else if (x == 4)
                p[1] = 255;
            else
                p[2] = 255;
            if (x == 4 && y < 4)
                p[0] = 255;  // yellow top cap in the middle column
            if (x == 4 && y > 4)
                p[2] = 255;  // cyan bottom cap
        }
    return Image::fromRgba(9, 9, rgba.data());
}

TEST(Drawing, StretchablePicturesKeepTheirCapsAtAnySize)
{
    const Ref<Image> caps = capsPicture()->stretchable(4, 4);
    ASSERT_TRUE(caps);
    for (Size size : {Size{9, 9}, Size{10, 11}, Size{40, 20}, Size{200, 97}}) {
        auto view = View::make<ImageView>({{0, 0}, size});
        view->setImage(caps);
        const test::Pixels p = test::renderView(*view);
        const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        for (int x = 0; x < w; ++x) {
            const uint8_t* mid = p.at(x, h / 2);
            if (x < 4)
                EXPECT_TRUE(near(mid, 255, 0, 0, 255)) << x;
            else if (x >= w - 4)
                EXPECT_TRUE(near(mid, 0, 0, 255, 255)) << x;
            else
                EXPECT_TRUE(near(mid, 0, 255, 0, 255)) << x;
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* col = p.at(w / 2, y);
            if (y < 4)
                EXPECT_TRUE(near(col, 255, 255, 0, 255)) << y;
            else if (y >= h - 4)
                EXPECT_TRUE(near(col, 0, 255, 255, 255)) << y;
            else
                EXPECT_TRUE(near(col, 0, 255, 0, 255)) << y;
        }
    }
}

// A button from an interface file is a rounded-rect one; with a background picture only the
// picture is drawn, in every state: disabled, at half strength over what lies beneath (here
// nothing), never over the rounded body's white, which would wash the picture and its title out.
TEST(Drawing, ARoundedRectButtonsBackgroundPictureTakesThePlaceOfItsBody)
{
    std::vector<uint8_t> rgba(8 * 40 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 120;
        rgba[i + 1] = 132;
        rgba[i + 2] = 126;
        rgba[i + 3] = 255;
    }
    const Ref<Image> bevel = Image::fromRgba(8, 40, rgba.data())->stretchable(0, 1);
    for (bool bEnabled : {true, false}) {
        SCOPED_TRACE(bEnabled ? "enabled" : "disabled");
        auto button = View::make<Button>({0, 0, 120, 40});
        button->applyInterfaceDefaults();
        ASSERT_EQ(button->buttonType(), ButtonType::RoundedRect);
        button->setEnabled(bEnabled);
        button->setNormalBackgroundImage(bevel);
        const test::Pixels p = test::renderView(*button);
        for (auto [x, y] : {std::pair{60, 20}, {2, 2}, {117, 37}, {0, 20}})
            EXPECT_TRUE(near(p.at(x, y), 120, 132, 126, bEnabled ? 255 : 128)) << x << "," << y;
        // Without a picture the white body is drawn (the corners stay clear).
        auto plain = View::make<Button>({0, 0, 120, 40});
        plain->applyInterfaceDefaults();
        plain->setEnabled(bEnabled);
        const test::Pixels q = test::renderView(*plain);
        EXPECT_TRUE(near(q.at(60, 20), 255, 255, 255, 255));
        EXPECT_EQ(q.at(0, 0)[3], 0);
    }
}

TEST(Drawing, PicturesCentreAndTile)
{
    const Ref<Image> picture = capsPicture();
    auto canvas = View::make<Canvas>({0, 0, 21, 21});
    canvas->draw = [&](GraphicsContext& c, const Rect& r) { c.drawImage(*picture, r, ImageFit::Centre); };
    test::Pixels p = test::renderView(*canvas);
    EXPECT_EQ(p.at(5, 10)[3], 0);          // left of the centred picture (x 6..14)
    EXPECT_TRUE(near(p.at(6, 10), 255, 0, 0, 255));
    EXPECT_TRUE(near(p.at(14, 10), 0, 0, 255, 255));
    EXPECT_EQ(p.at(15, 10)[3], 0);
    canvas->draw = [&](GraphicsContext& c, const Rect& r) { c.drawImage(*picture, r, ImageFit::Tile); };
    canvas->setNeedsDisplay();
    p = test::renderView(*canvas);
    for (int x = 0; x < 21; ++x) {
        const int u = x % 9;
        const uint8_t* px = p.at(x, 4);
        if (u < 4) {
            EXPECT_TRUE(near(px, 255, 0, 0, 255)) << x;
        } else if (u > 4) {
            EXPECT_TRUE(near(px, 0, 0, 255, 255)) << x;
        }
    }
}

TEST(ImageViews, ContentModesPlaceThePicture)
{
    auto view = View::make<ImageView>({0, 0, 100, 50});
    view->setImage(capsPicture());
    struct Case {
        ContentMode mode;
        Rect expected;
    } cases[] = {
        {ContentMode::ScaleToFill, {0, 0, 100, 50}},     {ContentMode::ScaleAspectFit, {25, 0, 50, 50}},
        {ContentMode::ScaleAspectFill, {0, -25, 100, 100}}, {ContentMode::Center, {45, 20, 9, 9}},
        {ContentMode::TopLeft, {0, 0, 9, 9}},            {ContentMode::BottomRight, {91, 41, 9, 9}},
        {ContentMode::Top, {45, 0, 9, 9}},               {ContentMode::Left, {0, 20, 9, 9}},
    };
    for (const Case& c : cases) {
        view->setContentMode(c.mode);
        EXPECT_EQ(view->imageRect(), c.expected) << static_cast<int>(c.mode);
    }
    EXPECT_EQ(ImageView::withImage(capsPicture())->frame(), Rect(0, 0, 9, 9));
}

} // namespace
} // namespace platform::ui
