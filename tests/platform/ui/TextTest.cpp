// Text: UTF-8 decoding, measurement (off the drawing thread as on it, as drawn) and the line break
// modes as a table, and every drawn text pixel inside the measured rectangle.
#include "UiTestSupport.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/MeasuringFaces.h"
#include "ui/TextLayout.h"
#include "ui/Utf8.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform::ui {
namespace {

const std::string ELLIPSIS = "\xE2\x80\xA6";
const std::string SENTENCE = "The quick brown fox jumps over the lazy dog";

TEST(Utf8, InvalidSequencesAreDroppedWholeCharactersKept)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                     // été
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},         // two CJK characters
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},                       // a four-byte character
        {"a\x80" "b", "ab"},                                              // stray continuation
        {"a\xC3", "a"},                                                   // cut off at the end
        {"a\xE6\x97" "b", "ab"},                                          // cut off in the middle
        {"\xC0\xAF", ""},                                                 // overlong '/'
        {"\xED\xA0\x80x", "x"},                                           // a surrogate
        {"\xF4\x90\x80\x80y", "y"},                                       // past U+10FFFF
        {"\xFF\xFEz", "z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitizeUtf8(c.in), c.out) << c.in;
    EXPECT_EQ(decodeUtf8("\xC3\xA9\xE6\x97\xA5").size(), 2u);
}

TEST(Fonts, TheThreeFacesMeasureDifferentlyAndScaleWithSize)
{
    const auto regular = Font::systemFont(17);
    const auto bold = Font::boldSystemFont(17);
    const auto italic = Font::italicSystemFont(17);
    const double w = regular->widthOf(SENTENCE);
    EXPECT_GT(w, 250);
    EXPECT_LT(w, 450);
    EXPECT_GT(bold->widthOf(SENTENCE), w);
    EXPECT_NE(italic->widthOf("Wavy"), 0.0);
    EXPECT_NEAR(Font::systemFont(34)->widthOf(SENTENCE), 2 * w, 0.05 * w);
    EXPECT_GE(regular->lineHeight(), 17);
    EXPECT_EQ(regular->lineHeight(), regular->ascent() + regular->descent());
    // Accented and multi-byte characters take room; invalid bytes take none.
    EXPECT_GT(regular->widthOf("\xC3\xA9\xC3\xA8\xC3\xBC"), 0);
    EXPECT_EQ(regular->widthOf("ab\xFF"), regular->widthOf("ab"));
    EXPECT_TRUE(Font::parse("bold 12")->isEqual(*Font::boldSystemFont(12)));
    EXPECT_FALSE(Font::parse("bold"));
}

// A text's measure on a thread that only measures (as a web page's layout thread measures) is
// what the drawing's own fonts measure it at, to the last bit: the sum of the runs' advances as
// Cairo's text extents give them, the ink as their union, the ascent and descent as Cairo's font
// extents give them. Over lines of many scripts, faces and sizes (whole and not, 1 to 512 px);
// measured off the drawing thread first, before the drawing has made its fonts, and again on it.
TEST(Fonts, TextIsMeasuredOffTheDrawingThreadAtTheWidthItIsDrawn)
{
    ASSERT_TRUE(Font::hasFallbackFace());
    std::string distinct;  // 400 Han letters, each another glyph
    for (char32_t ch = 0x6C00; ch < 0x6C00 + 400; ++ch)
        distinct += encodeUtf8(std::u32string(1, ch));
    const std::vector<std::string> lines = {
        SENTENCE,
        "AVAWTo Ty. LT yV f\xEF\xAC\x81 e\xCC\x81 n\xCC\x83 \xC3\x85ngstr\xC3\xB6m",     // kerning pairs, a ligature, combining marks
        "\xD0\x91\xD0\xB0\xD1\x88\xD0\xBD\xD1\x8F \xCE\xA0\xCF\x8D\xCF\x81\xCE\xB3\xCE\xBF\xCF\x82",  // Cyrillic, Greek
        "\xD8\xA8\xD8\xB1\xD8\xAC \xD8\xA7\xD9\x84\xD9\x82\xD9\x84\xD8\xB9\xD8\xA9 \xDA\xAF\xDA\x86 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",  // Arabic, Persian, Hebrew
        "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80 \xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2",  // Devanagari, Thai
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",  // Japanese, Korean
        distinct,
        // Emoji: a face, a heart asked for as one, a family joined, a flag, a keycap, a skin tone.
        "\xF0\x9F\x98\x80\xE2\x9D\xA4\xEF\xB8\x8F \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 "
        "1\xEF\xB8\x8F\xE2\x83\xA3 \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD",
        "Ann \xE4\xB8\xAD\xF0\x9F\x98\x80 \xD0\xB1\xD8\xB9\xE4\xB8\xAD z \xE2\x9C\x93 42",  // faces changing within words
        "a\x80\xE4\xB8\xAD\xC3 b\xF0\x9F\x98\x80\xFF c",  // invalid bytes between
        " ",
        "",
    };
    std::vector<Ref<Font>> fonts;
    for (const Font::Face face : {Font::Face::System, Font::Face::Bold, Font::Face::Italic, Font::Face::BoldItalic})
        for (const double size : {1.0, 7.0, 12.5, 13.0, 16.0, 17.0, 24.0, 37.7109375, 40.0, 100.77, 300.0, 512.0})
            fonts.push_back(Font::make(face, size));
    struct Measure {
        double width = 0;
        Font::LineExtent extent;
        bool operator==(const Measure& other) const
        {
            return width == other.width && extent.width == other.extent.width && extent.offset == other.extent.offset;
        }
    };
    struct Heights {
        double ascent = 0, descent = 0, line = 0;
    };
    const auto measureAll = [&](std::vector<Measure>& measures, std::vector<Heights>& heights) {
        for (const Ref<Font>& font : fonts) {
            heights.push_back({font->ascent(), font->descent(), font->lineHeight()});
            for (const std::string& line : lines)
                measures.push_back({font->widthOf(line), font->lineExtent(line)});
        }
    };
    std::vector<Measure> offThread;
    std::vector<Heights> offThreadHeights;
    std::thread([&] { measureAll(offThread, offThreadHeights); }).join();
    std::vector<Measure> onThread;
    std::vector<Heights> onThreadHeights;
    measureAll(onThread, onThreadHeights);

    size_t at = 0;
    for (size_t f = 0; f < fonts.size(); ++f) {
        const Ref<Font>& font = fonts[f];
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(font->scaledFont(), &extents);
        for (const Heights& heights : {offThreadHeights[f], onThreadHeights[f]}) {
            EXPECT_EQ(heights.ascent, std::ceil(extents.ascent)) << font->description();
            EXPECT_EQ(heights.descent, std::ceil(extents.descent)) << font->description();
            EXPECT_EQ(heights.line, std::ceil(extents.ascent) + std::ceil(extents.descent)) << font->description();
        }
        for (const std::string& line : lines) {
            SCOPED_TRACE(font->description() + ": " + line.substr(0, 40));
            // The drawing's fonts: each run in the face that draws it.
            Measure drawn;
            double inkLeft = 0, inkRight = 0;
            bool bInked = false;
            for (const Font::Run& run : font->runs(line)) {
                cairo_text_extents_t part;
                cairo_scaled_font_text_extents(run.font, run.text.c_str(), &part);
                if (part.width > 0) {
                    const double left = drawn.width + part.x_bearing, right = left + part.width;
                    inkLeft = bInked ? std::min(inkLeft, left) : left;
                    inkRight = bInked ? std::max(inkRight, right) : right;
                    bInked = true;
                }
                drawn.width += part.x_advance;
            }
            drawn.extent.width = std::ceil(drawn.width);
            if (bInked && inkRight - inkLeft > 0) {
                drawn.extent.offset = inkLeft < 0 ? std::ceil(-inkLeft) + 1 : 0;
                drawn.extent.width = std::max(std::ceil(drawn.width), std::ceil(inkLeft + (inkRight - inkLeft)) + 1) + drawn.extent.offset;
            }
            EXPECT_TRUE(offThread[at] == drawn) << "measured off the drawing thread " << offThread[at].width << " wide, "
                                                << offThread[at].extent.width << " with its ink, drawn " << drawn.width << ", "
                                                << drawn.extent.width;
            EXPECT_TRUE(onThread[at] == drawn) << "measured on the drawing thread " << onThread[at].width << ", drawn "
                                               << drawn.width;
            ++at;
        }
    }
}

// However many threads measure, one after another or at once, the faces open in the process are
// those of the threads measuring now and a few kept for later ones; and what a thread keeps of
// the glyphs it measured stays bounded, however many distinct glyphs it measures.
TEST(Fonts, TheFacesOpenStayBoundedAsMeasuringThreadsComeAndGo)
{
    const auto measureOn = [](int threads) {
        std::vector<std::thread> running;
        for (int i = 0; i < threads; ++i)
            running.emplace_back([i] { EXPECT_GT(Font::make(Font::Face::Bold, 10.0 + i)->widthOf(SENTENCE), 0); });
        for (std::thread& thread : running)
            thread.join();
    };
    for (int round = 0; round < 40; ++round)
        measureOn(1);
    measureOn(12);
    measureOn(3);
    // The calling thread's own set is in use; the ended threads' are kept (a few) or closed.
    EXPECT_GT(Font::systemFont(17)->widthOf(SENTENCE), 0);
    EXPECT_LE(MeasuringFaces::openSets(), 1 + MeasuringFaces::kKeptSets);
    EXPECT_GE(MeasuringFaces::openSets(), 1);

    // 20,000 distinct Han letters in two sizes: more glyphs than a set keeps.
    std::thread([] {
        std::string han;
        for (char32_t ch = 0x4E00; ch < 0x4E00 + 20000; ++ch)
            han += encodeUtf8(std::u32string(1, ch));
        size_t most = 0;
        for (const double size : {15.0, 16.0}) {
            EXPECT_GT(Font::systemFont(size)->widthOf(han), 20000 * size * 0.5);
            most = std::max(most, MeasuringFaces::ofThisThread().keptGlyphs());
        }
        EXPECT_LE(most, MeasuringFaces::kKeptGlyphs);
        EXPECT_GT(most, 10000u);
    }).join();
}

std::string joined(const TextLayout& layout, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < layout.lines.size(); ++i)
        out += (i > 0 ? separator : "") + layout.lines[i].text;
    return out;
}

TEST(LineBreaks, EveryModeAsATable)
{
    const auto font = Font::systemFont(17);
    const double width = 120;
    struct Case {
        LineBreakMode mode;
        int maxLines;
    } cases[] = {
        {LineBreakMode::WordWrap, 0},         {LineBreakMode::CharacterWrap, 0},   {LineBreakMode::Clip, 1},
        {LineBreakMode::HeadTruncation, 1},   {LineBreakMode::TailTruncation, 1},  {LineBreakMode::MiddleTruncation, 1},
        {LineBreakMode::WordWrap, 2},         {LineBreakMode::TailTruncation, 2},  {LineBreakMode::Clip, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)) + " lines " + std::to_string(c.maxLines));
        const TextLayout layout = layoutText(SENTENCE, *font, width, c.mode, c.maxLines);
        ASSERT_FALSE(layout.lines.empty());
        if (c.maxLines > 0) {
            EXPECT_LE(static_cast<int>(layout.lines.size()), c.maxLines);
        }
        EXPECT_EQ(layout.size.height, layout.lineHeight * static_cast<double>(layout.lines.size()));
        EXPECT_LE(layout.size.width, width);
        const std::string first = layout.lines.front().text;
        const std::string last = layout.lines.back().text;
        for (size_t i = 0; i + 1 < layout.lines.size(); ++i)
            EXPECT_LE(layout.lines[i].width, width) << layout.lines[i].text;
        switch (c.mode) {
        case LineBreakMode::WordWrap:
            if (c.maxLines == 0) {
                EXPECT_EQ(joined(layout, " "), SENTENCE) << joined(layout, "|");  // nothing lost, broken only at spaces
                EXPECT_GE(layout.lines.size(), 3u);
            } else {
                EXPECT_EQ(SENTENCE.rfind(joined(layout, " "), 0), 0u);  // the start of the text
            }
            break;
        case LineBreakMode::CharacterWrap:
            EXPECT_EQ(joined(layout, ""), SENTENCE);
            // Lines are filled: the next character would not have fitted.
            EXPECT_GT(font->lineExtent(first + SENTENCE[first.size()]).width, width);
            break;
        case LineBreakMode::Clip:
            if (c.maxLines == 1) {
                EXPECT_EQ(first, SENTENCE);  // the drawing cuts it
                EXPECT_EQ(layout.size.width, width);
            } else {
                EXPECT_EQ(joined(layout, " "), SENTENCE) << joined(layout, "|");  // the rest rides on the last line
                EXPECT_GT(layout.lines.back().width, width);
            }
            break;
        case LineBreakMode::HeadTruncation:
            EXPECT_EQ(first.rfind(ELLIPSIS, 0), 0u);
            EXPECT_TRUE(SENTENCE.ends_with(first.substr(ELLIPSIS.size())));
            EXPECT_LE(layout.lines[0].width, width);
            break;
        case LineBreakMode::TailTruncation:
            EXPECT_TRUE(last.ends_with(ELLIPSIS)) << last;
            EXPECT_LE(layout.lines.back().width, width);
            if (c.maxLines == 1) {
                EXPECT_EQ(SENTENCE.rfind(first.substr(0, first.size() - ELLIPSIS.size()), 0), 0u);
            }
            break;
        case LineBreakMode::MiddleTruncation: {
            const size_t at = first.find(ELLIPSIS);
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(SENTENCE.rfind(first.substr(0, at), 0), 0u);
            EXPECT_TRUE(SENTENCE.ends_with(first.substr(at + ELLIPSIS.size())));
            EXPECT_LE(layout.lines[0].width, width);
            break;
        }
        }
    }
}

TEST(LineBreaks, ShortTextLineFeedsAndLongWords)
{
    const auto font = Font::systemFont(17);
    // Text that fits is never truncated.
    EXPECT_EQ(layoutText("Fox", *font, 120, LineBreakMode::TailTruncation, 1).lines[0].text, "Fox");
    // Line feeds always break; a tail-truncated text that lost a paragraph says so.
    const TextLayout two = layoutText("One\nTwo", *font, 200, LineBreakMode::WordWrap, 0);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.lines[1].text, "Two");
    EXPECT_EQ(layoutText("One\nTwo", *font, 200, LineBreakMode::TailTruncation, 1).lines[0].text, "One" + ELLIPSIS);
    // A word longer than the line breaks by character.
    const TextLayout word = layoutText("Incomprehensibilities", *font, 60, LineBreakMode::WordWrap, 0);
    EXPECT_GT(word.lines.size(), 2u);
    EXPECT_EQ(joined(word, ""), "Incomprehensibilities");
    // Multi-byte characters are never split.
    const TextLayout cjk = layoutText("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xC3\xA9\xC3\xA9", *font, 20,
                                      LineBreakMode::CharacterWrap, 0);
    for (const TextLine& line : cjk.lines)
        EXPECT_EQ(sanitizeUtf8(line.text), line.text);
    EXPECT_EQ(joined(cjk, ""), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xC3\xA9\xC3\xA9");
}

TEST(TextDrawing, EveryInkedPixelLiesInsideTheMeasuredRectangle)
{
    struct Case {
        Font::Face face;
        double size;
        std::string text;
        LineBreakMode mode;
        int maxLines;
        double width;
        TextAlignment alignment;
    } cases[] = {
        {Font::Face::System, 17, SENTENCE, LineBreakMode::WordWrap, 0, 150, TextAlignment::Left},
        {Font::Face::Bold, 14, SENTENCE, LineBreakMode::CharacterWrap, 0, 100, TextAlignment::Center},
        {Font::Face::Italic, 20, SENTENCE, LineBreakMode::TailTruncation, 1, 180, TextAlignment::Right},
        {Font::Face::System, 12, "g\xC3\xA9j\xC3\xA0 y\xC3\xBC Qp|", LineBreakMode::MiddleTruncation, 1, 400,
         TextAlignment::Left},
        {Font::Face::Bold, 30, "Wj", LineBreakMode::HeadTruncation, 1, 400, TextAlignment::Center},
        // Characters of the fallback face between DejaVu's.
        {Font::Face::System, 20, "Aster \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E 42", LineBreakMode::WordWrap, 1, 300,
         TextAlignment::Left},
        {Font::Face::Bold, 16, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E gj",
         LineBreakMode::CharacterWrap, 0, 60, TextAlignment::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto font = Font::make(c.face, c.size);
        const TextLayout layout = layoutText(c.text, *font, c.width, c.mode, c.maxLines);
        const int margin = 40;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(c.width) + 2 * margin,
                                                              static_cast<int>(layout.size.height) + 2 * margin);
        cairo_t* cr = cairo_create(surface);
        {
            GraphicsContext context(cr);
            context.setFillColour(Colour::black());
            context.drawTextLayout(layout, {margin, margin, c.width, layout.size.height}, *font, c.alignment);
        }
        cairo_destroy(cr);
        const test::Pixels pixels = test::readSurface(surface);
        cairo_surface_destroy(surface);
        // The measured box, placed as the alignment places the widest line.
        double x0 = margin;
        if (c.alignment == TextAlignment::Center)
            x0 = margin;  // centred lines stay inside the full width
        const Rect box{x0, margin, c.alignment == TextAlignment::Left ? layout.size.width : c.width, layout.size.height};
        int inked = 0;
        int outside = 0;
        for (int y = 0; y < pixels.nHeight; ++y)
            for (int x = 0; x < pixels.nWidth; ++x)
                if (pixels.at(x, y)[3] != 0) {
                    ++inked;
                    if (!box.contains({x + 0.5, y + 0.5})) {
                        ++outside;
                        ADD_FAILURE() << "ink at " << x << "," << y << " alpha " << int(pixels.at(x, y)[3]) << " box " << toString(box);
                    }
                }
        EXPECT_GT(inked, 20);
        EXPECT_EQ(outside, 0) << c.text << " " << static_cast<int>(c.mode);
    }
}

// Characters DejaVu lacks come from the fallback face, one by one, between DejaVu's: drawn as
// glyphs (three different characters look different, where DejaVu alone draws three equal
// boxes) and measured run by run.
TEST(TextDrawing, ChineseAndJapaneseAreDrawnFromTheFallbackFaceNotAsBoxes)
{
    ASSERT_TRUE(Font::hasFallbackFace()) << "fonts-wqy-microhei (scripts/packages.txt) is not installed";
    const auto font = Font::make(Font::Face::System, 20);
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
    const std::string repeated = "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5";  // 日日日
    const auto draw = [&](const std::string& text, bool dejaVuOnly) {
        const TextLayout layout = layoutText(text, *font, 400, LineBreakMode::WordWrap, 1);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 60);
        cairo_t* cr = cairo_create(surface);
        if (dejaVuOnly) {
            cairo_set_scaled_font(cr, font->scaledFont());
            cairo_move_to(cr, 10, 10 + layout.ascent);
            cairo_show_text(cr, text.c_str());
        } else {
            GraphicsContext context(cr);
            context.setFillColour(Colour::black());
            context.drawTextLayout(layout, {10, 10, 180, layout.size.height}, *font, TextAlignment::Left);
        }
        cairo_destroy(cr);
        const test::Pixels pixels = test::readSurface(surface);
        cairo_surface_destroy(surface);
        return pixels;
    };
    const auto differing = [](const test::Pixels& a, const test::Pixels& b) {
        int count = 0;
        for (int y = 0; y < a.nHeight; ++y)
            for (int x = 0; x < a.nWidth; ++x)
                count += std::abs(int(a.at(x, y)[3]) - int(b.at(x, y)[3])) > 64 ? 1 : 0;
        return count;
    };
    const test::Pixels glyphs = draw(japanese, false);
    EXPECT_GT(differing(glyphs, draw(repeated, false)), 30) << "three characters, not three missing-glyph boxes";
    EXPECT_EQ(differing(draw(japanese, true), draw(repeated, true)), 0) << "DejaVu alone draws the same box thrice";
    EXPECT_GT(differing(glyphs, draw(japanese, true)), 30);

    // Mixed with Latin text: each character from the face that has it, the whole measured as drawn.
    const std::string mixed = "Aster " + japanese + " 42";
    const std::vector<Font::Run> runs = font->runs(mixed);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "Aster ");
    EXPECT_EQ(runs[1].text, japanese);
    EXPECT_EQ(runs[2].text, " 42");
    EXPECT_EQ(runs[0].font, runs[2].font);
    EXPECT_NE(runs[0].font, runs[1].font);
    EXPECT_DOUBLE_EQ(font->widthOf(mixed), font->widthOf("Aster ") + font->widthOf(japanese) + font->widthOf(" 42"));
    // (That the mixed line is drawn inside its measured rectangle is a case of the test above.)
}

// Emoji come from the colour emoji face, in colour and at the text's size, between DejaVu's
// letters (DejaVu alone draws a black box); a line of them stays inside its measured box.
TEST(TextDrawing, EmojiAreDrawnInColourAtTheTextsSizeNotAsBoxes)
{
    const std::string grin = "\xF0\x9F\x98\x80";   // grinning face
    const std::string heart = "\xE2\x9D\xA4\xEF\xB8\x8F";  // red heart with its emoji selector
    for (const double size : {12.0, 15.0, 24.0}) {
        auto label = View::make<Label>({0, 0, 200, 40});
        label->setFont(Font::boldSystemFont(size));
        label->setText("Ann " + grin + heart + " B");
        const test::Pixels pixels = test::renderView(*label);
        // Coloured pixels (the face's yellow, the heart's red): none where a box is drawn.
        int top = pixels.nHeight, bottom = -1, coloured = 0;
        for (int y = 0; y < pixels.nHeight; ++y)
            for (int x = 0; x < pixels.nWidth; ++x) {
                const uint8_t* p = pixels.at(x, y);
                if (p[3] > 128 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 100) {
                    ++coloured;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        ASSERT_GT(coloured, static_cast<int>(size)) << "no colour at size " << size
                                                     << " (fonts-noto-color-emoji, scripts/packages.txt)";
        // As tall as the text's letters, give or take: not the face's own 109-pixel bitmaps.
        const double height = bottom - top + 1;
        EXPECT_GE(height, 0.6 * size) << size;
        EXPECT_LE(height, 1.4 * size) << size;
        const double advance = label->font().widthOf(grin);
        EXPECT_GE(advance, 0.8 * size) << size;
        EXPECT_LE(advance, 1.6 * size) << size;
        // The runs: DejaVu, the emoji face, DejaVu.
        const std::vector<Font::Run> runs = label->font().runs(label->text());
        ASSERT_EQ(runs.size(), 3u) << size;
        EXPECT_EQ(runs[0].font, runs[2].font);
        EXPECT_NE(runs[1].font, runs[0].font);
        // The heart's selector asked for the emoji; it is not drawn itself.
        EXPECT_EQ(runs[1].text, grin + "\xE2\x9D\xA4");
    }
}

// A line drawn a piece at a time (as a web page's drawing spread over frames draws it), cut
// anywhere, is the line drawn whole, pixel for pixel, in every face at ordinary sizes, and its
// pieces end where the line ends in type of 1 px too (whose advances are not whole pixels); the
// line measures what it draws. Lines of one face are drawn whole by Cairo itself in one call as well. Pieces never hold more characters than asked, nor two faces, and cover every
// character of the line once.
TEST(TextDrawing, ALineDrawnPieceByPieceIsTheLineDrawnWhole)
{
    ASSERT_TRUE(Font::hasFallbackFace());
    const std::string han = "\xE4\xB8\xAD";           // 中
    const std::string grin = "\xF0\x9F\x98\x80";     // grinning face
    const std::string heart = "\xE2\x9D\xA4\xEF\xB8\x8F";  // red heart, asked for as an emoji
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man, joiner, woman
    std::string alternating, longLatin;
    for (int i = 0; i < 40; ++i)
        alternating += "a" + han;
    for (int i = 0; i < 30; ++i)
        longLatin += "pieces of a line ";
    struct Line {
        const char* name;
        std::string text;
        bool bOneFace;  // drawn by DejaVu alone
    } lines[] = {
        {"Latin", "Ravelmoor's towers, fifty-two", true},
        {"Cyrillic", "\xD0\x91\xD0\xB0\xD1\x88\xD0\xBD\xD1\x8F \xD0\xB8 \xD1\x81\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB0", true},
        {"Arabic", "\xD8\xA8\xD8\xB1\xD8\xAC \xD8\xA7\xD9\x84\xD9\x82\xD9\x84\xD8\xB9\xD8\xA9", true},
        {"long Latin", longLatin, true},
        {"Han", han + han + "\xE6\x97\xA5\xE6\x9C\xAC", false},
        {"alternating faces", alternating, false},
        {"emoji", "Ann " + grin + heart + " " + family + " B", false},
        {"invalid bytes between", "a\x80" + han + "\xC3" + "b" + grin + "\xFF" + "c", false},
    };
    for (const auto& [face, size] : {std::pair{Font::Face::System, 1.0}, {Font::Face::System, 13.0}, {Font::Face::Bold, 16.0},
                                     {Font::Face::Italic, 17.0}, {Font::Face::System, 30.0}}) {
        const Ref<Font> font = Font::make(face, size);
        for (const Line& line : lines) {
            SCOPED_TRACE(std::string(line.name) + " at " + font->description());
            const auto draw = [&](const std::function<double(cairo_t*)>& paint) {
                cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1200, 80);
                cairo_t* cr = cairo_create(surface);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_move_to(cr, 3, 50);
                const double end = paint(cr);
                cairo_destroy(cr);
                const test::Pixels pixels = test::readSurface(surface);
                cairo_surface_destroy(surface);
                return std::make_pair(pixels.rgba, end);
            };
            const auto whole = draw([&](cairo_t* cr) {
                font->showText(cr, line.text);
                double x = 0, y = 0;
                cairo_get_current_point(cr, &x, &y);
                return x;
            });
            // Cairo keeps its point to a 256th of a pixel.
            EXPECT_NEAR(whole.second - 3, font->widthOf(line.text), 1.0 / 256) << "measured as drawn";
            if (line.bOneFace) {
                const auto cairoWhole = draw([&](cairo_t* cr) {
                    cairo_set_scaled_font(cr, font->scaledFont());
                    cairo_show_text(cr, sanitizeUtf8(line.text).c_str());
                    return 0.0;
                });
                EXPECT_TRUE(cairoWhole.first == whole.first) << "one face, drawn by Cairo in one call";
            }
            // Every character but the selectors and joiners, which have no glyph here.
            const std::u32string all = decodeUtf8(line.text);
            const auto chars = static_cast<size_t>(std::count_if(all.begin(), all.end(), [](char32_t ch) {
                return ch != 0xFE0E && ch != 0xFE0F && ch != 0x200D;
            }));
            for (const size_t most : {size_t{1}, size_t{2}, size_t{7}, size_t{32}}) {
                SCOPED_TRACE("pieces of " + std::to_string(most));
                size_t drawn = 0;
                const auto pieces = draw([&](cairo_t* cr) {
                    Font::Pen pen = Font::Pen::at(3, 50);
                    for (size_t at = 0; at < line.text.size();) {
                        const Font::Piece piece = font->piece(line.text, at, most);
                        EXPECT_GT(piece.next, at);
                        at = piece.next;
                        if (piece.chars == 0)
                            break;
                        EXPECT_LE(piece.chars, most);
                        EXPECT_EQ(decodeUtf8(piece.text).size(), piece.chars);
                        drawn += piece.chars;
                        Font::showPiece(cr, piece, pen);
                    }
                    return pen.endX;
                });
                // In 1 px type the glyphs of a line pile on the same pixels, and Cairo composites
                // the glyphs of one call together: there the pieces' glyphs land where the line's
                // do, composited piece by piece.
                if (size > 1) {
                    EXPECT_TRUE(pieces.first == whole.first) << "drawn otherwise";
                }
                EXPECT_DOUBLE_EQ(pieces.second, whole.second) << "the pen ends elsewhere";
                EXPECT_EQ(drawn, chars) << "characters drawn twice or left out";
            }
        }
    }
}

TEST(Label, SizeThatFitsAndVerticalCentring)
{
    auto label = View::make<Label>({0, 0, 100, 60});
    label->setText(SENTENCE);
    const Size one = label->sizeThatFits({100, 60});
    EXPECT_EQ(one.height, label->font().lineHeight());
    EXPECT_EQ(one.width, label->font().lineExtent(SENTENCE).width);
    label->setNumberOfLines(0);
    const Size wrapped = label->sizeThatFits({100, 1000});
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, 2 * label->font().lineHeight());
    label->setNumberOfLines(1);
    label->setText("Hi");
    const Rect r = label->textRect();
    EXPECT_NEAR(r.midY(), 30, 1.0);
    // The drawn label: white background is not drawn by the label itself; the ink is its text.
    label->setTextColour({1, 0, 0, 1});
    label->setShadowColour({0, 0, 1, 1});
    label->setShadowOffset({0, 2});
    const test::Pixels pixels = test::renderView(*label);
    int red = 0, blue = 0;
    for (int y = 0; y < pixels.nHeight; ++y)
        for (int x = 0; x < pixels.nWidth; ++x) {
            const uint8_t* p = pixels.at(x, y);
            if (p[3] > 200 && p[0] > 200 && p[2] < 50)
                ++red;
            if (p[3] > 200 && p[2] > 200 && p[0] < 50) {
                ++blue;
                EXPECT_GE(y, r.minY());  // the shadow is below the text
            }
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(blue, 2);
}

} // namespace
} // namespace platform::ui
