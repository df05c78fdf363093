// CSS as the layout is given it: exponents written out and lengths clamped where they stand for
// lengths, everything that only looks like a number (colours, names, strings, addresses,
// comments) kept as the page wrote it. What the layout then draws is checked by the page tests
// (huge-box, huge-offsets).
#include "ui/web/CssNumbers.h"

#include "../../support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>

namespace platform::ui {
namespace {

struct Rewrite {
    const char* css;
    const char* expected;
};

TEST(CssNumbersTest, LengthsAreWrittenOutAndClampedAndNothingElseChanges)
{
    const Rewrite cases[] = {
        // Exponents written out; lengths of every unit clamped to the same pixels.
        {"width:1e9px;height:1E3px", "width:16777216px;height:1000px"},
        {"left:1e15px;top:-1e15px", "left:16777216px;top:-16777216px"},
        {"margin:1e+2px 2.5e-1em -.5e1pt", "margin:100px 0.25em -5pt"},
        {"left:-2147483648px;width:4294967296in", "left:-16777216px;width:174762.666667in"},
        {"top:1e400px;left:-1e400px;width:1e-400px", "top:16777216px;left:-16777216px;width:0px"},
        {"width:99999999999999999999999em", "width:1677.7216em"},
        {"width:1e9%;height:50%", "width:6400%;height:50%"},
        // Font sizes stop at 10,000 pixels; a bare number in line-height multiplies the font.
        {"font-size:1e9px;line-height:1e9", "font-size:10000px;line-height:1677.7216"},
        {"font:bold 1e6px/1e6 serif", "font:bold 10000px/1677.7216 serif"},
        {"font-size:1e6em", "font-size:625em"},
        {"z-index:1e12;z-index:2147483647", "z-index:2147483647;z-index:2147483647"},
        // Numbers that need nothing keep their spelling.
        {"width:100.50px;margin:+3px -0.0em", "width:100.50px;margin:+3px -0.0em"},
        {"li:nth-child(2n+1) { padding: .5em }", "li:nth-child(2n+1) { padding: .5em }"},
        // Not numbers at all.
        {"color:#1e3;background:#1e9e9e", "color:#1e3;background:#1e9e9e"},
        {".c1e9px, #x1e9 { content: \"1e9px\"; }", ".c1e9px, #x1e9 { content: \"1e9px\"; }"},
        {"background:url(a1e9.png) 1e2px 0", "background:url(a1e9.png) 100px 0"},
        {"background:url( 'b).png' ) 1e2px", "background:url( 'b).png' ) 100px"},
        {"/* width:1e9px */ width:1e1px", "/* width:1e9px */ width:10px"},
        {"font-family:'1e9px', serif", "font-family:'1e9px', serif"},
        {"transform:rotate(1e1deg);width:1emx", "transform:rotate(10deg);width:1emx"},
        {"@media (max-width: 1e3px) { p { width: 2e1px } }", "@media (max-width: 1000px) { p { width: 20px } }"},
        // Broken text passes through whole.
        {"width: 1e", "width: 1e"},
        {"content: \"unclosed 1e9px", "content: \"unclosed 1e9px"},
        {"a\\31 e9px: 1e9", "a\\31 e9px: 16777216"},
        {"width:1e1px\\", "width:10px\\"},
        {"\\", "\\"},
        {"", ""},
    };
    for (const Rewrite& c : cases)
        EXPECT_EQ(layoutCss(c.css), c.expected) << c.css;
    // Cut anywhere, a text with nothing to rewrite passes through as it is.
    for (const Rewrite& c : cases) {
        const std::string_view text = c.css;
        if (text != c.expected)
            continue;
        for (size_t length = 0; length <= text.size(); ++length)
            EXPECT_EQ(layoutCss(text.substr(0, length)), text.substr(0, length));
    }
}

// A rule whose selector holds more parts or bytes than a selector may is left out, block and all
// (the rules around it kept), counted per selector of a list, whatever its combinators; a
// selector at the bounds, the preludes of at-rules and rules inside them that fit are kept.
TEST(CssNumbersTest, RulesWithSelectorsPastTheBoundsAreLeftOut)
{
    const auto parts = [](int count, const char* joint) {
        std::string selector = "div";
        for (int i = 1; i < count; ++i)
            selector += std::string(joint) + "div";
        return selector;
    };
    const std::string atBound = parts(kMaxSelectorParts, " ");
    const std::string classes(kMaxSelectorBytes - 1, 'c');
    const struct {
        std::string css;
        std::string expected;
    } cases[] = {
        {"p{color:red}" + atBound + "{color:blue}a{x:1}", "p{color:red}" + atBound + "{color:blue}a{x:1}"},
        {"p{color:red}" + parts(kMaxSelectorParts + 1, " ") + "{color:blue}a{x:1}", "p{color:red}a{x:1}"},
        {"p{}" + parts(kMaxSelectorParts + 1, ">") + "{width:1e9px}a{}", "p{}a{}"},
        {"p{}" + parts(kMaxSelectorParts + 1, " + ") + "{}a{}", "p{}a{}"},
        {"p{}" + parts(kMaxSelectorParts + 1, "~") + "{}a{}", "p{}a{}"},
        {"p{}\n" + parts(30'000, " ") + " { color: red }\na{}", "p{}\na{}"},
        // Per selector of a list; one past the bound drops the whole rule.
        {"b, " + atBound + "{x:1}", "b, " + atBound + "{x:1}"},
        {"b, " + parts(kMaxSelectorParts + 1, " ") + ", i {x:1} u{}", " u{}"},
        // Parts inside brackets and parentheses are one part.
        {"a[title=\"" + std::string(40, ' ') + "\"]{x:1}", "a[title=\"" + std::string(40, ' ') + "\"]{x:1}"},
        {"." + classes + "{x:1}", "." + classes + "{x:1}"},
        {"p{}." + classes + "c{x:1}", "p{}"},
        // Braces in strings and comments of a block left out do not end it early.
        {"q{}" + parts(40, " ") + "{content:\"}\";/* } */}r{}", "q{}r{}"},
        {"@media screen{" + parts(40, " ") + "{a:1}p{b:2}}", "@media screen{p{b:2}}"},
        {"@media screen and (min-width: 1px) { p { b: 2 } }", "@media screen and (min-width: 1px) { p { b: 2 } }"},
        // An unclosed block left out runs to the end.
        {"s{}" + parts(40, " ") + "{x:1", "s{}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layoutCss(c.css), c.expected) << c.css.substr(0, 200);
}

TEST(CssNumbersTest, NumbersAreReadAndWrittenAlikeUnderADecimalCommaLocale)
{
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!useDecimalCommaLocale(LC_NUMERIC))
        GTEST_SKIP() << "no locale with a decimal comma";
    const std::string written = layoutCss("margin:2.5e-1em 1.5e9px");
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(written, "margin:0.25em 16777216px");
}

} // namespace
} // namespace platform::ui
