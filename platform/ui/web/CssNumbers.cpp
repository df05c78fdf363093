// CSS numbers rewritten for the layout engine: a small scanner that knows CSS's tokens well
// enough to find the numbers (not inside strings, comments, url(), #hash words or names).
#include "ui/web/CssNumbers.h"

#include "ui/web/AsciiCase.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace platform::ui {

namespace {

bool isNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Pixels per unit of the length units, the font-relative ones at the largest font size; 0 for a
// unit that is not a length's.
double pixelsPerUnit(std::string_view unit, bool bFontSize)
{
    struct Unit {
        const char* name;
        double pixels;
    };
    static const std::array<Unit, 15> s_units = {{{"px", 1},
                                                  {"pt", 96.0 / 72},
                                                  {"pc", 16},
                                                  {"in", 96},
                                                  {"cm", 96 / 2.54},
                                                  {"mm", 96 / 25.4},
                                                  {"q", 96 / 101.6},
                                                  {"vw", 100},
                                                  {"vh", 100},
                                                  {"vmin", 100},
                                                  {"vmax", 100},
                                                  {"em", 0},
                                                  {"rem", 0},
                                                  {"ex", 0},
                                                  {"ch", 0}}};
    for (const Unit& u : s_units) {
        if (unit != u.name)
            continue;
        if (u.pixels > 0)
            return u.pixels;
        // A font size in em is of the parent's size (the default's where nothing set it);
        // any other length in em may be of the largest font.
        return bFontSize ? 16 : kMaxCssFontPixels;
    }
    return 0;
}

// The largest magnitude the number may have with the unit ("" none, "%") in the property.
double limitOf(std::string_view unit, std::string_view property)
{
    const bool bFontSize = property == "font-size" || property == "font";
    const double pixels = bFontSize ? kMaxCssFontPixels : kMaxCssLengthPixels;
    if (unit == "%")
        return bFontSize ? pixels / 16 * 100 : 6'400;  // a share of a length at most 64 times it
    if (unit.empty()) {
        if (property == "z-index" || property == "font-weight")
            return 2'147'483'647;  // whole numbers the engine reads as an int
        if (property == "line-height" || property == "font")
            return kMaxCssLengthPixels / kMaxCssFontPixels;  // times the font size
        return kMaxCssLengthPixels;  // a length in pixels, where the engine takes one bare
    }
    const double perUnit = pixelsPerUnit(unit, bFontSize);
    return perUnit > 0 ? pixels / perUnit : 2'147'483'647;
}

// The number in plain decimals: whole, or with up to six decimals and no trailing zeros.
std::string plainNumber(double value)
{
    std::array<char, 64> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6).ptr;
    std::string text(buffer.data(), end);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}

bool isCssSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether one of the selectors of a rule's prelude (as written out) is past the bounds.
bool selectorTooLarge(std::string_view prelude)
{
    size_t bytes = 0;
    int parts = 0;
    bool bInPart = false;
    int nesting = 0;  // parentheses and brackets
    for (size_t at = 0; at < prelude.size(); ++at) {
        const char c = prelude[at];
        if (c == '/' && at + 1 < prelude.size() && prelude[at + 1] == '*') {
            const size_t end = prelude.find("*/", at + 2);
            at = end == std::string_view::npos ? prelude.size() : end + 1;
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t end = at + 1;
            while (end < prelude.size() && prelude[end] != c)
                end += prelude[end] == '\\' ? 2 : 1;
            bytes += std::min(end, prelude.size() - 1) - at + 1;
            at = end;
            continue;
        }
        if (c == '\\') {
            ++at;
            bytes += 2;
            continue;
        }
        if (c == '(' || c == '[')
            ++nesting;
        else if ((c == ')' || c == ']') && nesting > 0)
            --nesting;
        if (nesting == 0 && c == ',') {
            bytes = 0;
            parts = 0;
            bInPart = false;
            continue;
        }
        const bool bBoundary = nesting == 0 && (isCssSpace(c) || c == '>' || c == '+' || c == '~');
        if (bBoundary) {
            bInPart = false;
        } else if (!bInPart) {
            bInPart = true;
            ++parts;
        }
        if (!isCssSpace(c))
            ++bytes;
        if (bytes > kMaxSelectorBytes || parts > kMaxSelectorParts)
            return true;
    }
    return false;
}

struct Scanner {
    std::string_view css;
    size_t i = 0;
    std::string out;
    size_t ruleStart = 0;  // where the rule (or declaration) being written began in out
    std::string lastName;  // the last name read, lower case
    std::string property;  // the declaration's property, lower case, while its value is read

    void copyTo(size_t end)
    {
        end = std::min(end, css.size());
        out.append(css.substr(i, end - i));
        i = end;
    }

    // A name (with escapes) from i; copied.
    void name()
    {
        const size_t start = i;
        while (i < css.size()) {
            if (css[i] == '\\' && i + 1 < css.size())
                i += 2;
            else if (isNameChar(css[i]))
                ++i;
            else
                break;
        }
        if (i == start)
            ++i;  // a backslash that ends the text escapes nothing
        out.append(css.substr(start, i - start));
        lastName = asciiLowered(css.substr(start, i - start));
    }

    // A number from i: sign, digits, decimals, exponent, then its unit; rewritten when it has an
    // exponent or passes its limit.
    void number()
    {
        const size_t start = i;
        if (css[i] == '+' || css[i] == '-')
            ++i;
        while (i < css.size() && isDigit(css[i]))
            ++i;
        if (i + 1 < css.size() && css[i] == '.' && isDigit(css[i + 1])) {
            ++i;
            while (i < css.size() && isDigit(css[i]))
                ++i;
        }
        bool bExponent = false;
        if (i < css.size() && (css[i] == 'e' || css[i] == 'E')) {
            size_t at = i + 1;
            if (at < css.size() && (css[at] == '+' || css[at] == '-'))
                ++at;
            if (at < css.size() && isDigit(css[at])) {
                bExponent = true;
                i = at;
                while (i < css.size() && isDigit(css[i]))
                    ++i;
            }
        }
        const std::string_view spelled = css.substr(start, i - start);
        const size_t unitStart = i;
        if (i < css.size() && css[i] == '%') {
            ++i;
        } else if (i < css.size() && (isNameStart(css[i]) || (css[i] == '-' && i + 1 < css.size() && isNameStart(css[i + 1])))) {
            while (i < css.size() && isNameChar(css[i]))
                ++i;
        }
        const std::string unit = asciiLowered(css.substr(unitStart, i - unitStart));
        std::string_view digits = spelled;
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        double value = 0;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (parsed.ec == std::errc::result_out_of_range) {
            // Beyond a double: as large as there is, or nothing for an exponent below its range.
            const size_t e = digits.find_first_of("eE");
            const bool bTiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
            value = bTiny ? 0.0 : digits.front() == '-' ? -HUGE_VAL : HUGE_VAL;
        }
        const double limit = limitOf(unit, property);
        const bool bClamped = std::fabs(value) > limit;
        if (bClamped)
            value = std::copysign(limit, value);
        if (bExponent || bClamped)
            out += plainNumber(value);
        else
            out.append(spelled);
        out.append(css.substr(unitStart, i - unitStart));
    }

    // A quoted string from i, through its closing quote (or the end); copied.
    void quoted()
    {
        const char quote = css[i];
        size_t end = i + 1;
        while (end < css.size() && css[end] != quote && css[end] != '\n')
            end += css[end] == '\\' ? 2 : 1;
        copyTo(end + 1);
    }

    // Skips the block opening at i, through its closing brace (or the end), writing nothing.
    void skipBlock()
    {
        int depth = 0;
        while (i < css.size()) {
            const char c = css[i];
            if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
                const size_t end = css.find("*/", i + 2);
                i = end == std::string_view::npos ? css.size() : end + 2;
                continue;
            }
            if (c == '"' || c == '\'') {
                size_t end = i + 1;
                while (end < css.size() && css[end] != c && css[end] != '\n')
                    end += css[end] == '\\' ? 2 : 1;
                i = std::min(end + 1, css.size());
                continue;
            }
            ++i;
            if (c == '\\')
                ++i;
            else if (c == '{')
                ++depth;
            else if (c == '}' && --depth == 0)
                return;
        }
    }

    // A block opens at i: the rule it belongs to is left out when its selector is too large.
    bool dropRule()
    {
        const std::string_view prelude = std::string_view(out).substr(std::min(ruleStart, out.size()));
        const size_t first = prelude.find_first_not_of(" \t\r\n\f");
        if (first == std::string_view::npos || prelude[first] == '@' || !selectorTooLarge(prelude))
            return false;
        out.resize(ruleStart);
        skipBlock();
        ruleStart = out.size();
        return true;
    }

    void run()
    {
        while (i < css.size()) {
            const char c = css[i];
            const char next = i + 1 < css.size() ? css[i + 1] : '\0';
            const char after = i + 2 < css.size() ? css[i + 2] : '\0';
            if (c == '/' && next == '*') {
                const size_t end = css.find("*/", i + 2);
                copyTo(end == std::string_view::npos ? css.size() : end + 2);
            } else if (c == '"' || c == '\'') {
                quoted();
            } else if (c == '#') {
                ++i;
                out += c;
                name();
            } else if (isDigit(c) || (c == '.' && isDigit(next)) ||
                       ((c == '+' || c == '-') && (isDigit(next) || (next == '.' && isDigit(after))))) {
                number();
            } else if (isNameStart(c) || c == '\\' || (c == '-' && (isNameStart(next) || next == '-' || next == '\\'))) {
                name();
                if (lastName == "url" && i < css.size() && css[i] == '(') {
                    // An address without quotes may hold anything up to its parenthesis; a
                    // quoted one is read as a string.
                    const size_t open = css.find_first_not_of(" \t\r\n\f", i + 1);
                    if (open == std::string_view::npos || (css[open] != '"' && css[open] != '\'')) {
                        const size_t end = css.find(')', i);
                        copyTo(end == std::string_view::npos ? css.size() : end + 1);
                    }
                }
            } else {
                if (c == '{' && dropRule())
                    continue;
                if (c == ':')
                    property = lastName;
                else if (c == ';' || c == '{' || c == '}')
                    property.clear();
                out += c;
                ++i;
                if (c == ';' || c == '{' || c == '}')
                    ruleStart = out.size();
            }
        }
    }
};

} // namespace

std::string layoutCss(std::string_view css)
{
    Scanner scanner{css};
    scanner.out.reserve(css.size());
    scanner.run();
    return std::move(scanner.out);
}

} // namespace platform::ui
