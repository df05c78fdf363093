// HTML and CSS drawn by the web view, checked where the CSS fixes the answer: a box with a set
// position and size is painted there and nowhere beside it, text of a set colour lies inside its
// box, a picture shows its pixels. Each page (pages/NAME.html) is served by the stand-in service
// and each picture written out (webview-NAME.png); scripts/webview-compare draws the same pages
// beside headless Chromium's for a person to compare.
#include "WebViewTestSupport.h"

#include "ui/Font.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

namespace webtest {
namespace {

// What a page must show: pixels of the colour exactly filling the rectangle (kBox: its inside is
// that colour and the pixels just around it are not; with bFreeY only its size and x are
// checked, wherever it lies down the page; kFill: its inside is that colour, whatever lies
// around it), or lying only inside it (kText: some pixels of the colour are there, none
// elsewhere, and they reach at least nMinHeight rows; kAbsent: no pixel of the colour anywhere).
// The pages named script-* build what they show with their scripts.
struct Check {
    enum Kind { kBox, kFill, kText, kAbsent } kind;
    Rgba colour;
    int x = 0, y = 0, w = 0, h = 0;
    bool bFreeY = false;
    int nMinHeight = 0;
};

// The page is pages/NAME.html beside this file (scripts/webview-compare shows the same files).
struct PageCase {
    const char* name;
    std::vector<Check> checks;
};

std::string pageSource(const std::string& name)
{
    std::ifstream in(std::string(RAVELMOOR_TEST_DIR) + "/pages/" + name + ".html", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGreen{0, 128, 0, 255};
const Rgba kLime{0, 255, 0, 255};
const Rgba kYellow{255, 255, 0, 255};
const Rgba kLinkColour{0, 0, 238, 255};

const std::vector<PageCase>& pageCases()
{
    static const std::vector<PageCase> s_cases = {
        {"block-widths-and-margins",
         {{Check::kBox, kRed, 20, 10, 100, 50}, {Check::kBox, kBlue, 40, 75, 60, 30}}},
        {"padding-and-borders",
         {{Check::kBox, kRed, 22, 22, 50, 20}, {Check::kBox, kBlue, 8, 8, 78, 4}}},
        {"absolute-position",
         {{Check::kBox, kLime, 150, 200, 40, 40}}},
        {"inline-blocks-side-by-side",
         {{Check::kBox, kRed, 0, 0, 30, 20, true}, {Check::kBox, kBlue, 30, 0, 45, 20, true}}},
        {"inline-text-flows-in-a-fixed-width",
         {{Check::kText, kBlue, 0, 0, 100, 160, false, 40}}},
        {"fonts-and-sizes",
         {{Check::kText, kRed, 0, 0, 90, 40, false, 20},
          {Check::kText, kBlue, 0, 36, 50, 18, false, 6},
          {Check::kText, kGreen, 0, 50, 80, 28, false, 12}}},
        {"colours",
         {{Check::kBox, kGreen, 0, 0, 50, 50}, {Check::kText, kYellow, 0, 50, 100, 40, false, 10}}},
        {"pictures",
         {{Check::kBox, kRed, 10, 10, 40, 40}, {Check::kBox, kRed, 100, 10, 4, 4}, {Check::kBox, kRed, 200, 10, 32, 24}}},
        {"links",
         {{Check::kText, kLinkColour, 0, 0, 100, 30, false, 10}}},
        {"tables",
         {{Check::kBox, kRed, 0, 0, 50, 30}, {Check::kBox, kBlue, 50, 0, 70, 30}, {Check::kBox, kGreen, 0, 30, 120, 20}}},
        {"forms",
         {{Check::kBox, kRed, 10, 20, 104, 2}, {Check::kText, kYellow, 10, 60, 80, 30, false, 5}}},
        {"huge-offsets",
         {{Check::kBox, kLime, 20, 20, 40, 40}, {Check::kAbsent, kRed}, {Check::kAbsent, kBlue}}},
        {"huge-box",
         {{Check::kFill, kRed, 0, 30, 320, 450}, {Check::kText, kBlue, 0, 0, 60, 30, false, 10},
          {Check::kAbsent, kLime}, {Check::kAbsent, kYellow}}},
        {"huge-picture",
         {{Check::kBox, kRed, 0, 0, 320, 100}}},
        {"script-style",
         {{Check::kBox, kRed, 20, 0, 60, 40}, {Check::kBox, kLime, 100, 40, 30, 25}, {Check::kAbsent, kBlue}}},
        {"script-inner-html",
         {{Check::kBox, kBlue, 100, 10, 40, 30}, {Check::kBox, kLime, 10, 60, 50, 20}, {Check::kAbsent, kRed}}},
        {"script-create-and-remove",
         {{Check::kBox, kBlue, 20, 100, 60, 10},
          {Check::kBox, kBlue, 20, 115, 80, 10},
          {Check::kBox, kLime, 20, 130, 40, 10},
          {Check::kAbsent, kRed}}},
        {"script-class-list",
         {{Check::kBox, kLime, 0, 0, 100, 20}, {Check::kAbsent, kRed}}},
        {"script-query-selector",
         {{Check::kBox, kBlue, 0, 0, 100, 20},
          {Check::kBox, kYellow, 0, 20, 50, 20},
          {Check::kBox, kBlue, 0, 40, 100, 20},
          {Check::kBox, kLime, 0, 60, 100, 20}}},
        {"script-listeners",
         {{Check::kBox, kBlue, 0, 0, 90, 60}, {Check::kAbsent, kRed}}},
    };
    return s_cases;
}

// The smallest rectangle holding every pixel near the colour inside the area; w 0 when none.
struct Found {
    int x = INT_MAX, y = INT_MAX, right = -1, bottom = -1, count = 0;
};
Found find(const platform::ui::Image& image, const Rgba& colour, int tolerance)
{
    Found f;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(pixel(image, x, y), colour, tolerance)) {
                f.x = std::min(f.x, x);
                f.y = std::min(f.y, y);
                f.right = std::max(f.right, x + 1);
                f.bottom = std::max(f.bottom, y + 1);
                ++f.count;
            }
    return f;
}

class WebViewPagesTest : public WebViewTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(WebViewPagesTest, DrawsWhatTheCssFixes)
{
    const PageCase& c = GetParam();
    openSession();
    const std::string html = pageSource(c.name);
    ASSERT_FALSE(html.empty()) << c.name;
    page(c.name, html);
    loadAndWait("/web/" + std::string(c.name));
    ASSERT_EQ(m_recorder.m_nFinished, 1) << events();
    EXPECT_EQ(m_view->scriptLog(), std::vector<std::string>{}) << "the page's scripts ran without an error";
    const auto image = picture(c.name);
    ASSERT_EQ(image->width(), 320);
    ASSERT_EQ(image->height(), 480);
    for (const Check& check : c.checks) {
        SCOPED_TRACE(::testing::Message() << "colour " << check.colour.r << "," << check.colour.g << ","
                                          << check.colour.b << " at " << check.x << "," << check.y << " "
                                          << check.w << "x" << check.h);
        if (check.kind == Check::kAbsent) {
            EXPECT_EQ(find(*image, check.colour, 4).count, 0);
        } else if (check.kind == Check::kFill) {
            for (int y = check.y; y < check.y + check.h; ++y)
                for (int x = check.x; x < check.x + check.w; ++x)
                    ASSERT_TRUE(near(pixel(*image, x, y), check.colour, 4)) << "at " << x << "," << y;
        } else if (check.kind == Check::kBox) {
            // Everything of this colour in the box's column band (or the whole picture) is the box.
            const Found f = find(*image, check.colour, 4);
            ASSERT_GT(f.count, 0);
            if (check.bFreeY) {
                // Only the boxes of one colour in this case: x and size are what the CSS fixes.
                EXPECT_EQ(f.x, check.x);
                EXPECT_EQ(f.right - f.x, check.w);
                EXPECT_EQ(f.bottom - f.y, check.h);
                EXPECT_EQ(f.count, check.w * check.h);
                continue;
            }
            for (int y = check.y; y < check.y + check.h; ++y)
                for (int x = check.x; x < check.x + check.w; ++x)
                    ASSERT_TRUE(near(pixel(*image, x, y), check.colour, 4)) << "inside at " << x << "," << y;
            // Just outside, left, right, above and below.
            const int midX = check.x + check.w / 2;
            const int midY = check.y + check.h / 2;
            for (auto [x, y] : {std::pair{check.x - 1, midY}, std::pair{check.x + check.w, midY},
                                std::pair{midX, check.y - 1}, std::pair{midX, check.y + check.h}})
                if (x >= 0 && y >= 0 && x < image->width() && y < image->height()) {
                    EXPECT_FALSE(near(pixel(*image, x, y), check.colour, 4)) << "outside at " << x << "," << y;
                }
        } else {
            const Found f = find(*image, check.colour, 40);
            ASSERT_GT(f.count, 0) << "no text of the colour";
            EXPECT_GE(f.x, check.x);
            EXPECT_GE(f.y, check.y);
            EXPECT_LE(f.right, check.x + check.w);
            EXPECT_LE(f.bottom, check.y + check.h);
            EXPECT_GE(f.bottom - f.y, check.nMinHeight);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, WebViewPagesTest, ::testing::ValuesIn(pageCases()),
                         [](const ::testing::TestParamInfo<PageCase>& param) {
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The input's toolkit text field stands where the layout puts the input, inside its border.
TEST_F(WebViewTest, TextFieldsStandWhereTheLayoutPutsTheInputs)
{
    openSession();
    page("fields", R"html(<body style="margin:0"><p style="margin:0;height:37px">Name</p>
        <input id="name" value="Ann" style="width:120px;height:22px;padding:0;border:1px solid black">
        <input id="pw" type="password" value="secret" style="position:absolute;left:50px;top:300px"></body>)html");
    loadAndWait("/web/fields");
    platform::ui::TextField* name = m_view->textFieldForElement("name");
    platform::ui::TextField* password = m_view->textFieldForElement("pw");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(name->text(), "Ann");
    EXPECT_TRUE(password->isSecureTextEntry());
    const platform::ui::Rect frame = name->frame();
    EXPECT_GE(frame.origin.x, 0);
    EXPECT_GE(frame.origin.y, 37);
    EXPECT_LE(frame.origin.x + frame.size.width, 122);
    EXPECT_LE(frame.origin.y + frame.size.height, 37 + 24 + 6);
    EXPECT_GT(frame.size.width, 100);
    EXPECT_GE(password->frame().origin.x, 50);
    EXPECT_GE(password->frame().origin.y, 300);
    picture("text-fields");
}

// Text the page's faces lack comes from the fallback faces, as in the toolkit's own labels:
// emoji in their colours, Chinese as its own glyphs. Missing glyphs would all be the same box
// in the text's colour: no colour at all, and "日本語" drawn like "日日日".
TEST_F(WebViewTest, EmojiAndChineseInAPageAreDrawnAsGlyphsNotBoxes)
{
    ASSERT_TRUE(platform::ui::Font::hasFallbackFace());
    openSession();
    page("fallback-faces", R"html(<body style="margin:0;background:white;color:black;font-size:32px">
        <div style="position:absolute;left:0;top:0">&#x1F409;&#x1F525;</div>
        <div style="position:absolute;left:0;top:100px">日本語</div>
        <div style="position:absolute;left:0;top:200px">日日日</div></body>)html");
    loadAndWait("/web/fallback-faces");
    ASSERT_EQ(m_recorder.m_nFinished, 1) << events();
    const auto image = picture("fallback-faces");
    // The emoji row: pixels far from any grey, over the width of two emoji.
    int coloured = 0, left = INT_MAX, right = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < image->width(); ++x) {
            const Rgba p = pixel(*image, x, y);
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 80) {
                ++coloured;
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
        }
    EXPECT_GT(coloured, 200) << "the emoji are drawn in colour";
    EXPECT_GT(right - left, 40) << "both emoji are drawn";
    // The two Chinese rows: the same first glyph, different second and third ones.
    int sameStart = 0, differentRest = 0, inked = 0;
    for (int y = 100; y < 160; ++y)
        for (int x = 0; x < 120; ++x) {
            const Rgba a = pixel(*image, x, y);
            const Rgba b = pixel(*image, x, y + 100);
            inked += a.r < 128 ? 1 : 0;
            const int differs = near(a, b, 16) ? 0 : 1;
            if (x < 28)
                sameStart += differs;
            else
                differentRest += differs;
        }
    EXPECT_GT(inked, 100) << "the Chinese text is drawn";
    EXPECT_EQ(sameStart, 0) << "the first glyphs are the same character";
    EXPECT_GT(differentRest, 50) << "different characters draw differently";
}

} // namespace
} // namespace webtest
