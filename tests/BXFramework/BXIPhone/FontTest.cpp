// The three fonts: lookup by name, measuring, fitting, wrapping, and drawing read back.
#include "RenderFixture.h"

#include "BXFont.h"
#include "GLBMFont.h"
#include "GLFont.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Loads the fonts on a fresh screen, then checks them in two ways: by the numbers that measuring
// and splitting return, and by pixels read back after drawing. SetUp finds the three font pointers
// the tests share. The split helper turns a font's line list into plain strings and frees it,
// while litColumns and redRange reduce a screenshot to a pair of numbers. The measured widths
// carry over: a W is 12 wide in m_pComic, and the cut points, text rectangles and glyph positions
// further down follow from that.
class FontTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_pGraphics->loadFonts();
        m_pComic = m_pGraphics->getFont("ComicSansMS9");
        m_pErin = m_pGraphics->getFont("ErinGoBragh19");
        m_pBook = m_pGraphics->getFont("BookAntiqua19");
        // A fatal failure here makes GoogleTest skip the test body, so the tests may use the three
        // pointers unchecked.
        ASSERT_TRUE(m_pComic && m_pErin && m_pBook);
    }

    std::vector<std::string> split(BXFont* pFont, const char* pText, int nWidth)
    {
        BXVector lines;
        pFont->splitText(pText, lines, nWidth);
        std::vector<std::string> result;
        // Copied into strings first, because freeSplitText below leaves the list empty.
        for (int i = 0; i < lines.size(); ++i)
            result.emplace_back(lines.at<char>(i));
        pFont->freeSplitText(lines);
        EXPECT_EQ(lines.size(), 0);
        return result;
    }

    // Columns of the screen row band [y, y + h) with any lit pixel: first and last, or -1.
    std::pair<int, int> litColumns(const platform::gl::Picture& shot, int y, int h)
    {
        // A dark band gives {-1, -1}. The lower bounds that callers put on the first column catch
        // that; an upper bound alone would pass with nothing drawn.
        int nFirst = -1, nLast = -1;
        for (int x = 0; x < shot.nWidth; ++x)
            for (int row = y; row < y + h; ++row) {
                const uint8_t* p = shot.at(x, row);
                // The three channels are summed, so a grey of 20, 20, 20 makes 60 and still counts
                // as dark. One lit pixel settles the column.
                if (p[0] + p[1] + p[2] > 60) {
                    if (nFirst < 0)
                        nFirst = x;
                    nLast = x;
                    break;
                }
            }
        return {nFirst, nLast};
    }

    // The least and the most red of the screen's pixels in [x0, x1) x [y0, y1).
    static std::pair<int, int> redRange(const platform::gl::Picture& shot, int x0, int y0, int x1, int y1)
    {
        int nLeast = 255, nMost = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                nLeast = std::min(nLeast, static_cast<int>(shot.at(x, y)[0]));
                nMost = std::max(nMost, static_cast<int>(shot.at(x, y)[0]));
            }
        return {nLeast, nMost};
    }

    BXFont* m_pComic = nullptr;
    BXFont* m_pErin = nullptr;
    BXFont* m_pBook = nullptr;
};

TEST_F(FontTest, FontsAreFoundByNameInAnyCase)
{
    EXPECT_EQ(m_pGraphics->getFont("comicsansms9"), m_pComic);
    EXPECT_EQ(m_pGraphics->getFont("BOOKANTIQUA19"), m_pBook);
    EXPECT_EQ(m_pGraphics->getFont("Helvetica"), nullptr);
    EXPECT_EQ(m_pGraphics->getFont(nullptr), nullptr);
    EXPECT_EQ(m_pComic->getLineHeight(), 16);
    EXPECT_EQ(m_pErin->getLineHeight(), 19);
    EXPECT_EQ(m_pBook->getLineHeight(), 18);
    EXPECT_TRUE(static_cast<GLFont*>(m_pComic)->hasPicture());
    EXPECT_TRUE(static_cast<GLBMFont*>(m_pErin)->hasPicture());
}

TEST_F(FontTest, GlyphTableMeasures)
{
    struct Case {
        const char* pText;
        int nWidth;
    };
    // Control characters, 0x7F and both UTF-8 bytes of an accented letter add no width, so those
    // strings measure the same 16 as AB. The literals are split before B because B is a hex digit
    // and would join the escape.
    for (const Case& c : {Case{"AB", 16}, Case{" ", 7}, Case{"I", 7}, Case{"W", 12}, Case{"i", 4}, Case{".", 3},
                          Case{"", 0}, Case{"A\x01" "B", 16}, Case{"A\xC3\xA9" "B", 16}, Case{"A\x7F" "B", 16}})
        EXPECT_EQ(m_pComic->stringWidth(c.pText), c.nWidth) << c.pText;
    EXPECT_EQ(m_pComic->stringWidth("WAB", 1, 2), 16);
    EXPECT_EQ(m_pComic->charWidth('W'), 12);
    EXPECT_EQ(m_pComic->charWidth(200), 0);
    // A byte above 127 held in a signed char arrives as a negative number, so that must measure 0
    // too.
    EXPECT_EQ(m_pComic->charWidth(-5), 0);
}

TEST_F(FontTest, CharFitCountsWhatFits)
{
    struct Case {
        BXFont* pFont;
        const char* pText;
        int nWidth;
        int nFit;
    };
    // A bitmap font of three glyphs with xadvance 12 and no picture: measurable, invisible.
    const int glyphs[] = {'W', 0, 0, 10, 10, 0, 0, 12, 'i', 20, 0, 2, 10, 0, 0, 4, ' ', 30, 0, 1, 0, 0, 0, 5};
    ::testing::internal::CaptureStderr();
    // The 3 must match the rows of eight numbers above, which begin with the character and end
    // with its advance. A missing picture does not stop construction, it only writes to stderr.
    GLBMFont twelve("NoSuchFontPicture", 14, 10, 3, glyphs);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Image is Null"), std::string::npos);
    // The two kinds of font count differently. In m_pComic a W must end within the width: 24 holds
    // two, 11 none. The bitmap font's results fit counting glyphs that start at or before the
    // width: starts 0, 12 and 24 all count for 24, only 0 counts for 5.
    for (const Case& c : {Case{m_pComic, "WWW", 24, 2}, Case{m_pComic, "WWW", 36, 3}, Case{m_pComic, "WWW", 11, 0},
                          Case{m_pComic, "", 10, 0}, Case{&twelve, "WWW", 24, 3}, Case{&twelve, "WWW", 36, 3},
                          Case{&twelve, "WWW", 5, 1}})
        EXPECT_EQ(c.pFont->charFit(c.pText, c.nWidth), c.nFit) << c.pText << " in " << c.nWidth;
    EXPECT_EQ(twelve.stringWidth("W i"), 21);
    // Measuring stops at a control character.
    EXPECT_EQ(twelve.stringWidth("WW\nW"), 24);
    EXPECT_EQ(twelve.stringWidth("W?W"), 24) << "a character without a glyph is skipped";
    twelve.draw(m_pGraphics.get(), 0, 0, "WWW", 0, 0);
    EXPECT_EQ(m_pGraphics->getDrawCallCount(), 0);
}

TEST_F(FontTest, SplitTextBreaksAtBarsAndWidths)
{
    struct Case {
        const char* pText;
        int nWidth;
        std::vector<std::string> lines;
    };
    // A bar breaks the line, and so does a backslash followed by CR LF, with none of those
    // characters kept. The space at a wrap is dropped, but text that fits keeps its spaces.
    const Case cases[] = {
        {"one|two", 200, {"one", "two"}},
        {"a||b", 200, {"a", "", "b"}},
        {"fits as it is", 200, {"fits as it is"}},
        {"  spaced   out  ", 400, {"  spaced   out  "}},
        {"first\\\r\nsecond", 400, {"first", "second"}},
        // Word wrapping: "aaa bbb" is 2 * 21 + 7 = 49 wide ('a' 7, space 7).
        {"aaa bbb ccc", 49, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 48, {"aaa", "bbb", "ccc"}},
        {"aaa|", 100, {"aaa"}}, // an empty last line is not kept
        {"|aaa", 100, {"", "aaa"}},
        // A word wider than the line is cut into pieces that fit: W is 12 wide.
        {"WWWWWWW", 24, {"WW", "WW", "WW", "W"}},
        {"ab WWWWW", 24, {"ab", "WW", "WW", "W"}},
        {"W", 5, {"W"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = split(m_pComic, c.pText, c.nWidth);
        EXPECT_EQ(lines, c.lines) << "\"" << c.pText << "\" at " << c.nWidth;
        for (const std::string& line : lines) {
            // A single glyph may be wider than the line, as W is at 5, so widths under 12 are left
            // out.
            if (line.find(' ') == std::string::npos && lines.size() > 1 && c.nWidth >= 12) {
                EXPECT_LE(m_pComic->stringWidth(line.c_str()), c.nWidth) << line;
            }
        }
    }
}

TEST_F(FontTest, SplitTextNeverMakesEmptyPiecesOfLongWords)
{
    // Where not even one m fits, the splitter must still take a character for each line, or it
    // would never get through the word. The sizes must add up to 200, so no character is lost or
    // doubled.
    const std::string word(200, 'm');
    for (int nWidth : {1, 5, 13, 50}) {
        const std::vector<std::string> lines = split(m_pComic, word.c_str(), nWidth);
        size_t nTotal = 0;
        for (const std::string& line : lines) {
            EXPECT_FALSE(line.empty()) << nWidth;
            nTotal += line.size();
        }
        EXPECT_EQ(nTotal, word.size()) << nWidth;
    }
}

TEST_F(FontTest, GlyphTableTextTakesTheColour)
{
    m_pGraphics->clearScreen(1, 1, 1);
    // Colour 0: opaque black.
    m_pGraphics->drawText(10, 10, "WWW", 0x00000000, m_pComic, BXGraphics::ALIGN_LEFT);
    // The rectangle is the text's own: three W of 12 reach from x 10 to 46, and the line height of
    // 16 from y 10 to 26.
    EXPECT_LE(redRange(screen(), 10, 10, 46, 26).first, 4) << "the darkest of the text";
    EXPECT_EQ(m_pGraphics->getDrawCallCount(), 3);
}

TEST_F(FontTest, TranslucentTextIsHalfTransparent)
{
    // White at alpha 128 over black and over blue: the background shows through by half.
    m_pGraphics->clearScreen(0, 0, 0);
    m_pGraphics->drawText(10, 10, "WWWW", 0x80FFFFFF, m_pComic, BXGraphics::ALIGN_LEFT);
    EXPECT_NEAR(redRange(screen(), 10, 10, 58, 26).second, 128, 3) << "the brightest of the text";

    m_pGraphics->clearScreen(0, 0, 1);
    m_pGraphics->drawText(10, 10, "WWWW", 0x80FFFFFF, m_pComic, BXGraphics::ALIGN_LEFT);
    const auto shot = screen();
    // White and the background both have full blue, so half of each gives 128 + 127 = 255. The
    // reddest pixel is where the text covers best. If nothing is drawn, nBlueThere stays 0 and the
    // check fails.
    int nBest = 0;
    int nBlueThere = 0;
    for (int y = 10; y < 26; ++y)
        for (int x = 10; x < 58; ++x)
            if (shot.at(x, y)[0] > nBest) {
                nBest = shot.at(x, y)[0];
                nBlueThere = shot.at(x, y)[2];
            }
    EXPECT_NEAR(nBlueThere, 255, 3);
}

TEST_F(FontTest, AlignmentShiftsByTheWidth)
{
    const int nWidth = m_pComic->stringWidth("Mmm");
    m_pGraphics->drawText(200, 10, "Mmm", 0x00FFFFFF, m_pComic, BXGraphics::ALIGN_LEFT);
    m_pGraphics->drawText(200, 40, "Mmm", 0x00FFFFFF, m_pComic, BXGraphics::ALIGN_RIGHT);
    m_pGraphics->drawText(200, 70, "Mmm", 0x00FFFFFF, m_pComic, BXGraphics::ALIGN_CENTER);
    const auto shot = screen();
    const auto left = litColumns(shot, 10, 16);
    const auto right = litColumns(shot, 40, 16);
    const auto centre = litColumns(shot, 70, 16);
    EXPECT_GE(left.first, 200);
    EXPECT_LT(left.second, 200 + nWidth);
    EXPECT_GE(right.first, 200 - nWidth);
    EXPECT_LT(right.second, 200);
    EXPECT_GE(centre.first, 200 - (nWidth >> 1));
    EXPECT_LT(centre.second, 200 - (nWidth >> 1) + nWidth);
    // The ink may begin a little to the right of the text's start. That gap must be equal in all
    // three rows, which pins the shift to the exact pixel.
    EXPECT_EQ(right.first - (200 - nWidth), left.first - 200);
    EXPECT_EQ(centre.first - (200 - (nWidth >> 1)), left.first - 200);
}

TEST_F(FontTest, DrawLimitDropsGlyphsOutsideTheLimits)
{
    // "WWWW" from x 100: glyphs at 100, 112, 124, 136, each 11 wide; only 112 and 124 fit 110..136.
    m_pComic->drawLimit(m_pGraphics.get(), 100, 10, "WWWW", 0x00FFFFFF, 110, 136, BXGraphics::ALIGN_LEFT);
    EXPECT_EQ(m_pGraphics->getDrawCallCount(), 2);
    const auto lit = litColumns(screen(), 10, 16);
    // Glyphs are dropped whole, not clipped: a cut through the first W could light column 110.
    EXPECT_GE(lit.first, 112);
    EXPECT_LT(lit.second, 136);
}

TEST_F(FontTest, BitmapFontsShowTheirOwnColours)
{
    m_pGraphics->clearScreen(0, 0, 0);
    // The colour argument is not used: blue text stays the picture's gold.
    m_pGraphics->drawText(20, 20, "HELLO", 0x00FF0000, m_pErin, BXGraphics::ALIGN_LEFT);
    const auto shot = screen();
    int nGold = 0;
    for (int y = 20; y < 39; ++y)
        for (int x = 20; x < 20 + m_pErin->stringWidth("HELLO"); ++x) {
            const uint8_t* p = shot.at(x, y);
            nGold += p[0] > 200 && p[1] > 150 && p[2] < 140;
        }
    EXPECT_GT(nGold, 30);
    EXPECT_EQ(m_pGraphics->getDrawCallCount(), 5);
}

} // namespace
