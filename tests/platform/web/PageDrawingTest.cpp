// A page's drawing spread over frames, as the frames' shares spread it: stopped after any
// operation or piece of text (a clip or its end, in any stacking level, within clips within
// clips, boxes fixed to the view among them) it goes on as the page drawn whole; no frame draws
// more than one operation past its share, its clock read as the clock of a frame that tells time
// by what is drawn; and a word drawn in pieces, in one frame or over many, is the word as the
// toolkit draws a line whole.
#include "../../support/TextPages.h"

#include "clock/Clock.h"
#include "ui/Font.h"
#include "ui/web/PageLayout.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace webtest {
namespace {

using platform::ui::Font;
using platform::ui::PageDrawPlace;
using platform::ui::PageDrawShare;
using platform::ui::PageLayout;
using testing_support::repeated;

constexpr int kWidth = 320;
constexpr int kHeight = 480;

std::unique_ptr<PageLayout> laidOut(const std::string& html)
{
    platform::ui::PageLayoutRequest request;
    request.html = html;
    request.baseUrl = "http://127.0.0.1:9/";
    request.width = kWidth;
    request.viewportHeight = kHeight;
    platform::ui::PageLayoutResult result = PageLayout::make(std::move(request));
    EXPECT_EQ(result.end, platform::ui::PageLayoutEnd::Finished);
    return std::move(result.layout);
}

// A white surface of the view's size.
struct Surface {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    Surface()
    {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    ~Surface() { cairo_surface_destroy(surface); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    uint32_t at(int x, int y) const
    {
        cairo_surface_flush(surface);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface))[x];
    }
    std::vector<uint32_t> pixels() const
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                out.push_back(at(x, y));
        return out;
    }
};

// One frame's drawing of the part of the page scrolled to y, going on from where the frames
// before left it.
void drawFrame(PageLayout& layout, Surface& into, double y, PageDrawShare* share)
{
    cairo_t* cr = cairo_create(into.surface);
    layout.draw(cr, {0, -y}, {{0, y}, {static_cast<double>(kWidth), static_cast<double>(kHeight)}}, share);
    cairo_destroy(cr);
}

std::vector<uint32_t> drawnWhole(PageLayout& layout, double y)
{
    Surface surface;
    drawFrame(layout, surface, y, nullptr);
    return surface.pixels();
}

// The page drawn a frame at a time, each frame's share as the share given makes it; the frames.
int drawInFrames(PageLayout& layout, Surface& into, double y, const PageDrawShare& each, int most = 1'000'000)
{
    PageDrawPlace place;
    int frames = 0;
    for (bool bWhole = false; !bWhole && frames < most; ++frames) {
        PageDrawShare share = each;
        share.from = place;
        drawFrame(layout, into, y, &share);
        place = share.reached;
        bWhole = share.complete;
    }
    return frames;
}

// Coloured boxes of 14 px, one at each place given, each of its own stacking level (the engine
// draws a pass of the page for each), within clipping boxes nested depth deep.
std::string boxesInClips(const std::vector<std::pair<int, int>>& places, int depth, const std::string& inner = "")
{
    std::string html = "<body style=\"margin:0\">";
    for (int i = 0; i < depth; ++i)
        html += "<div style=\"position:relative;overflow:hidden;margin:" + std::to_string(i == 0 ? 0 : 1) +
                "px;height:" + std::to_string(kHeight - 2 * i) + "px\">";
    for (size_t i = 0; i < places.size(); ++i)
        html += "<div style=\"position:absolute;left:" + std::to_string(places[i].first) + "px;top:" +
                std::to_string(places[i].second) + "px;width:14px;height:14px;z-index:" + std::to_string(i + 1) +
                ";background:rgb(" + std::to_string(40 + i * 7 % 200) + ",60,160)\"></div>";
    html += inner;
    for (int i = 0; i < depth; ++i)
        html += "</div>";
    return html + "</body>";
}

std::vector<std::pair<int, int>> grid(int count)
{
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < count; ++i)
        places.push_back({4 + i % 15 * 20, 4 + i / 15 * 20});
    return places;
}

TEST(PageDrawingTest, ADrawingStoppedAfterAnyOperationOrPieceGoesOnAsTheWholeDrawing)
{
    const std::string han = testing_support::distinctHan(40);
    const struct {
        const char* name;
        std::string html;
    } pages[] = {
        {"boxes in clips in stacking levels", boxesInClips(grid(120), 3)},
        {"boxes past their clips",
         boxesInClips({{-6, 10}, {310, 40}, {100, 472}, {-20, -20}, {150, 150}, {319, 479}}, 6,
                      "<p style=\"overflow:hidden;width:60px;white-space:nowrap\">clipped words of a line too long</p>")},
        {"texts and a fixed box within clips",
         boxesInClips(grid(30), 4,
                      "<div style=\"position:fixed;left:20px;top:300px;width:200px;height:40px;background:#cc6;z-index:7\">"
                      "fixed</div>" +
                          repeated("<p style=\"overflow:hidden;height:18px;position:relative;z-index:2\">" + han +
                                       " words <b>bold</b> <i>" + repeated("ffjy", 12) + "</i></p>",
                                   30))},
        {"clipping paragraphs down a long page",
         "<body>" +
             repeated("<p style=\"overflow:hidden;white-space:nowrap;border:2px solid #36c\">A paragraph clipped at its "
                      "edge, with words enough to run past it " + testing_support::kGrinningFace + "</p>",
                      60) +
             "<div style=\"position:absolute;top:20px;left:10px;z-index:3;overflow:hidden;width:100px;height:80px\">"
             "<div style=\"position:relative;z-index:4;background:#9c9;height:300px\">deep</div></div></body>"},
        {"long words in clips",
         boxesInClips(grid(8), 2,
                      "<div style=\"position:absolute;top:200px;font-size:40px;font-style:italic;z-index:9;white-space:nowrap\">" +
                          repeated("fifty", 9) + "</div><div style=\"position:absolute;top:300px;font-size:200px\">" +
                          han.substr(0, 9) + "</div>")},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const std::unique_ptr<PageLayout> layout = laidOut(page.html);
        ASSERT_NE(layout, nullptr);
        for (const double y : {0.0, 250.0}) {
            SCOPED_TRACE(y);
            // A share of one unit of work: each frame draws one operation, or one piece of a text.
            PageDrawShare each;
            each.share = 1;
            Surface surface;
            const int frames = drawInFrames(*layout, surface, y, each);
            if (y == 0) {
                EXPECT_GT(frames, 10);
            }
            EXPECT_TRUE(surface.pixels() == drawnWhole(*layout, y)) << "drawn otherwise than whole, in " << frames << " frames";
        }
    }
}

// A frame's clock that tells the time by the boxes painted on the surface: a millisecond for each
// of the grid's boxes painted so far. A frame whose share is some milliseconds is spent as its last
// box is painted, whatever else it draws (the clips around the boxes, in every stacking level).
class PaintedBoxesClock final : public platform::Clock {
public:
    PaintedBoxesClock(const Surface& surface, std::vector<std::pair<int, int>> places)
        : m_surface(surface), m_places(std::move(places))
    {
    }
    int64_t monotonicMicros() const override { return threadMicros(); }
    int64_t wallMicros() const override { return threadMicros(); }
    int64_t threadMicros() const override { return static_cast<int64_t>(painted()) * 1'000; }
    int painted() const
    {
        return static_cast<int>(std::count_if(m_places.begin(), m_places.end(), [this](const std::pair<int, int>& place) {
            return m_surface.at(place.first + 7, place.second + 7) != 0xFFFFFFFF;
        }));
    }

private:
    const Surface& m_surface;
    std::vector<std::pair<int, int>> m_places;
};

TEST(PageDrawingTest, NoFrameDrawsMoreThanOneOperationPastItsShare)
{
    const std::vector<std::pair<int, int>> places = grid(200);
    for (const int depth : {0, 1, 5}) {
        SCOPED_TRACE(std::to_string(depth) + " clips deep");
        const std::unique_ptr<PageLayout> layout = laidOut(boxesInClips(places, depth));
        ASSERT_NE(layout, nullptr);
        Surface surface;
        const PaintedBoxesClock clock(surface, places);
        for (const int boxes : {1, 5}) {
            SCOPED_TRACE(std::to_string(boxes) + " boxes a share");
            Surface drawn;
            const PaintedBoxesClock frameClock(drawn, places);
            PageDrawPlace place;
            int frames = 0;
            for (bool bWhole = false; !bWhole && frames < 1000; ++frames) {
                const int before = frameClock.painted();
                PageDrawShare share;
                share.from = place;
                share.micros = boxes * 1'000;
                share.clock = &frameClock;
                drawFrame(*layout, drawn, 0, &share);
                place = share.reached;
                bWhole = share.complete;
                EXPECT_LE(frameClock.painted() - before, boxes + 1) << "frame " << frames;
                if (!bWhole) {
                    EXPECT_GE(frameClock.painted() - before, boxes) << "frame " << frames;
                }
            }
            EXPECT_EQ(frameClock.painted(), static_cast<int>(places.size()));
            EXPECT_TRUE(drawn.pixels() == drawnWhole(*layout, 0)) << "drawn otherwise than whole";
        }
    }
}

// A word whose glyphs overlap across the end of a piece (italics, bold, huge type, joined
// scripts, emoji sequences), drawn a piece at a time, in one frame or a piece a frame, lays every
// glyph as the toolkit's line drawn whole lays it, pixel for pixel: its pieces' coverage laid
// together, not composited piece by piece (edges that overlap laid twice).
TEST(PageDrawingTest, AWordDrawnInPiecesIsTheWordAsALineDrawnWhole)
{
    const std::string persian = "\xD9\xBE\xDA\x98\xD9\x88\xD9\x87\xD8\xB4\xDA\xAF\xD8\xB1\xDB\x8C";
    const std::string keycap = "1\xEF\xB8\x8F\xE2\x83\xA3#\xEF\xB8\x8F\xE2\x83\xA3";
    const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    const struct {
        const char* name;
        Font::Face face;
        int size;
        std::string word;
    } words[] = {
        {"Latin", Font::Face::System, 16, "Ravelmoor"},
        {"Latin, 70 letters", Font::Face::System, 16, repeated("towers", 12)},
        {"bold, 48 letters", Font::Face::Bold, 16, repeated("ffjy", 12)},
        {"italic, 45 letters", Font::Face::Italic, 40, repeated("fifty", 9)},
        {"italic in huge type", Font::Face::Italic, 300, "VTA"},
        {"Persian, 40 letters", Font::Face::System, 40, repeated(persian, 5)},
        {"keycaps", Font::Face::System, 40, repeated(keycap, 12)},
        {"skin tones", Font::Face::System, 40, repeated(thumbs, 20)},
        {"Han in huge type", Font::Face::Bold, 200, testing_support::distinctHan(3)},
    };
    for (const auto& word : words) {
        SCOPED_TRACE(word.name);
        const char* style = word.face == Font::Face::Bold ? "font-weight:bold;" : word.face == Font::Face::Italic ? "font-style:italic;" : "";
        const std::unique_ptr<PageLayout> layout =
            laidOut("<body style=\"margin:0\"><div style=\"position:absolute;left:4px;top:60px;white-space:nowrap;color:#1a3366;" +
                    std::string(style) + "font-size:" + std::to_string(word.size) + "px\">" + word.word + "</div></body>");
        ASSERT_NE(layout, nullptr);
        // The toolkit's line, at the page's pen: the text's box at the top of its line, the
        // baseline its ascent down.
        Surface line;
        {
            const platform::Ref<Font> font = Font::make(word.face, word.size);
            cairo_t* cr = cairo_create(line.surface);
            cairo_set_source_rgb(cr, 0x1a / 255.0, 0x33 / 255.0, 0x66 / 255.0);
            cairo_move_to(cr, 4, 60 + std::lround(font->ascent()));
            font->showText(cr, word.word);
            cairo_destroy(cr);
        }
        EXPECT_TRUE(drawnWhole(*layout, 0) == line.pixels()) << "drawn in one frame otherwise";
        PageDrawShare each;
        each.share = 1;
        Surface surface;
        drawInFrames(*layout, surface, 0, each);
        EXPECT_TRUE(surface.pixels() == line.pixels()) << "drawn over frames otherwise";
    }
}

} // namespace
} // namespace webtest
