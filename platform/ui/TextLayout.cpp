// Text laid out in lines.
#include "ui/TextLayout.h"

#include "ui/Utf8.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Turns UTF-8 text into measured lines ready for drawing. layoutText decodes the text, splits it
// at line feeds, wraps each paragraph unless only one line is allowed, then reworks the last line
// as the mode asks and encodes and measures the result. wrap and truncate both judge fit through
// width, so they agree on what is too wide. measureText only turns a height into a line limit and
// returns the size of that same layout. Nothing is kept between calls.
constexpr char32_t ELLIPSIS = U'\u2026';

// Text is cut as code points and encoded only here for the font, so a cut at any index never
// splits a character's bytes.
double width(const Font& font, std::u32string_view text)
{
    return font.lineExtent(encodeUtf8(text)).width;
}

bool isSpace(char32_t ch)
{
    return ch == U' ' || ch == U'\t';
}

// The longest prefix of text (at least one character) that fits in maxWidth.
size_t fittingPrefix(const Font& font, std::u32string_view text, double maxWidth)
{
    size_t n = 0;
    while (n < text.size() && width(font, text.substr(0, n + 1)) <= maxWidth)
        ++n;
    // One character is returned even when none fits, so that wrap shortens its paragraph on each
    // pass and ends. Only an empty text gives 0.
    return std::max<size_t>(n, std::min<size_t>(1, text.size()));
}

// Breaks one paragraph (no line feeds) into lines no wider than maxWidth.
std::vector<std::u32string> wrap(const Font& font, std::u32string_view para, double maxWidth, bool bByWord)
{
    std::vector<std::u32string> lines;
    if (para.empty()) {
        // An empty paragraph still takes a line; without it, blank lines between line feeds would
        // vanish.
        lines.emplace_back();
        return lines;
    }
    while (!para.empty()) {
        if (width(font, para) <= maxWidth) {
            lines.emplace_back(para);
            break;
        }
        size_t nFit = fittingPrefix(font, para, maxWidth);
        size_t nCut = nFit;
        // With "ab cd" and nFit 4 the search goes back from index 4 to the space at 2, leaving
        // "ab" and then "cd". Index 0 is not tried, so the cut is never empty. Without a space
        // nCut stays nFit and the word is broken.
        if (bByWord) {
            // Break at the last space inside the fitting part, or at a space right after it.
            for (size_t i = std::min(nFit, para.size() - 1); i > 0; --i)
                if (isSpace(para[i])) {
                    nCut = i;
                    break;
                }
        }
        std::u32string_view line = para.substr(0, nCut);
        para.remove_prefix(nCut);
        // Word wrapping swallows the spaces at a break; character wrapping keeps every character.
        if (bByWord) {
            while (!line.empty() && isSpace(line.back()))
                line.remove_suffix(1);
            while (!para.empty() && isSpace(para.front()))
                para.remove_prefix(1);
        }
        lines.emplace_back(line);
    }
    return lines;
}

std::u32string truncate(const Font& font, std::u32string_view line, double maxWidth, LineBreakMode mode)
{
    if (width(font, line) <= maxWidth)
        return std::u32string(line);
    const std::u32string ellipsis(1, ELLIPSIS);
    // The lone ellipsis is the fallback when no character fits beside it, so the result can be
    // wider than maxWidth.
    std::u32string best = ellipsis;
    const size_t n = line.size();
    // Keep as many characters as fit next to the ellipsis (k kept, growing while it fits).
    for (size_t k = 1; k < n; ++k) {
        std::u32string candidate;
        if (mode == LineBreakMode::HeadTruncation) {
            candidate = ellipsis + std::u32string(line.substr(n - k));
        } else if (mode == LineBreakMode::MiddleTruncation) {
            // An odd character goes to the head: "abcdef" with k = 3 gives two from the head and
            // one from the tail, "ab…f".
            const size_t nHead = (k + 1) / 2;
            const size_t nTail = k - nHead;
            candidate = std::u32string(line.substr(0, nHead)) + ellipsis + std::u32string(line.substr(n - nTail));
        } else {
            std::u32string_view head = line.substr(0, k);
            while (!head.empty() && isSpace(head.back()))
                head.remove_suffix(1);
            candidate = std::u32string(head) + ellipsis;
        }
        if (width(font, candidate) > maxWidth)
            break;
        best = std::move(candidate);
    }
    return best;
}

} // namespace

TextLayout layoutText(std::string_view text, const Font& font, double maxWidth, LineBreakMode mode, int maxLines)
{
    TextLayout layout;
    layout.lineHeight = font.lineHeight();
    layout.ascent = font.ascent();
    // The negated test also turns NaN into 0; an infinite width passes unchanged.
    if (!(maxWidth > 0.0))
        maxWidth = 0.0;
    const std::u32string all = decodeUtf8(text);
    std::vector<std::u32string> paragraphs;
    {
        size_t start = 0;
        // Running i up to the size itself closes the last paragraph. Empty text gives one empty
        // paragraph, and "a\n" gives "a" and an empty one.
        for (size_t i = 0; i <= all.size(); ++i)
            if (i == all.size() || all[i] == U'\n') {
                paragraphs.emplace_back(all.substr(start, i - start));
                start = i + 1;
            }
    }
    const bool bWrap = maxLines != 1;
    std::vector<std::u32string> lines;
    std::u32string rest;  // what did not fit, carried onto the last line when it is cut
    bool bCut = false;
    for (size_t p = 0; p < paragraphs.size() && !bCut; ++p) {
        std::vector<std::u32string> wrapped;
        if (bWrap)
            wrapped = wrap(font, paragraphs[p], maxWidth, mode != LineBreakMode::CharacterWrap);
        else
            wrapped.push_back(paragraphs[p]);
        for (size_t i = 0; i < wrapped.size(); ++i) {
            if (maxLines > 0 && static_cast<int>(lines.size()) == maxLines) {
                // With maxLines 2 and wrapped lines "one", "two" and "three", rest becomes "
                // three", and a truncating mode then shortens "two three".
                bCut = true;
                // The remainder of this paragraph joins the last line.
                for (size_t j = i; j < wrapped.size(); ++j)
                    rest += U' ' + wrapped[j];
                break;
            }
            lines.push_back(std::move(wrapped[i]));
        }
        // The limit was met exactly at a paragraph's end. Stopping here keeps the next paragraph's
        // text out of rest, so it does not run on in the last line.
        if (!bCut && maxLines > 0 && static_cast<int>(lines.size()) == maxLines && p + 1 < paragraphs.size())
            bCut = true;
    }
    if (!lines.empty()) {
        std::u32string& last = lines.back();
        switch (mode) {
        case LineBreakMode::WordWrap:
        case LineBreakMode::CharacterWrap:
            break;
        case LineBreakMode::Clip:
            last += rest;
            break;
        case LineBreakMode::HeadTruncation:
        case LineBreakMode::MiddleTruncation:
        case LineBreakMode::TailTruncation:
        {
            std::u32string line = last + rest;
            // A tail-truncated text that lost whole paragraphs ends with the ellipsis too.
            if (bCut && mode == LineBreakMode::TailTruncation && width(font, line) <= maxWidth)
                line += ELLIPSIS;
            // If the ellipsis added above makes the line too wide, truncate cuts it off with the
            // characters before it and adds its own, so there are not two.
            last = truncate(font, line, maxWidth, mode);
        }
            break;
        }
    }
    double widest = 0.0;
    for (const std::u32string& line : lines) {
        TextLine out;
        out.text = encodeUtf8(line);
        const Font::LineExtent extent = font.lineExtent(out.text);
        out.width = extent.width;
        out.offset = extent.offset;
        widest = std::max(widest, out.width);
        layout.lines.push_back(std::move(out));
    }
    // The width is capped before rounding: a widest line of 120.3 within 100.5 gives 101.
    layout.size = {std::ceil(std::min(widest, maxWidth)), std::ceil(layout.lineHeight * static_cast<double>(lines.size()))};
    return layout;
}

Size measureText(std::string_view text, const Font& font, Size constraint, LineBreakMode mode)
{
    int maxLines = 0;
    const double lineHeight = font.lineHeight();
    // A height of 50 with lines of 14.5 allows 3 lines. Less than one line's height still allows
    // 1, which also turns wrapping off. An infinite, NaN or non-positive height sets no limit.
    if (std::isfinite(constraint.height) && constraint.height > 0.0 && lineHeight > 0.0)
        maxLines = std::max(1, static_cast<int>(std::floor(constraint.height / lineHeight)));
    return layoutText(text, font, constraint.width, mode, maxLines).size;
}

} // namespace platform::ui
