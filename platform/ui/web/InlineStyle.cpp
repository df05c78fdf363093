// Reading and writing the declarations of a style attribute.
#include "ui/web/InlineStyle.h"
#include "ui/web/AsciiCase.h"

#include <algorithm>
#include <cctype>

namespace platform::ui {

namespace {

// Gives a view into the caller's text rather than a copy, so it is valid only as long as that
// text; text that is all whitespace comes back empty.
std::string_view trimmed(std::string_view text)
{
    // The cast matters because isspace is undefined for negative values, which bytes of non-ASCII
    // text are where char is signed.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The declarations' texts: split at semicolons outside quotes and brackets (url(data:...;...)).
std::vector<std::string_view> pieces(std::string_view style)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i < style.size(); ++i) {
        const char c = style[i];
        if (quote != 0) {
            // Skips the escaped character, so an escaped quote does not end the string; after a
            // trailing backslash the loop simply ends.
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Kept at 0 or above: a stray closing bracket would otherwise leave the depth
            // negative, and no later semicolon would split.
            depth = std::max(0, depth - 1);
        } else if (c == ';' && depth == 0) {
            out.push_back(style.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last declaration needs no semicolon. After a closing one this piece is empty, and
    // inlineStyleDeclarations drops it for having no colon.
    out.push_back(style.substr(std::min(start, style.size())));
    return out;
}

std::string written(const std::vector<std::pair<std::string, std::string>>& declarations)
{
    std::string out;
    for (const auto& [name, value] : declarations) {
        if (!out.empty())
            out += ' ';
        out += name + ": " + value + ';';
    }
    return out;
}

} // namespace

// Keeps names in the order they first appear, a later duplicate replacing the value in place:
// "color:red;top:0;COLOR:blue" gives color blue, then top 0.
std::vector<std::pair<std::string, std::string>> inlineStyleDeclarations(std::string_view style)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (std::string_view piece : pieces(style)) {
        const size_t colon = piece.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string name = asciiLowered(trimmed(piece.substr(0, colon)));
        const std::string_view value = trimmed(piece.substr(colon + 1));
        if (name.empty() || value.empty())
            continue;
        const auto it = std::find_if(out.begin(), out.end(), [&](const auto& d) { return d.first == name; });
        if (it != out.end())
            it->second = value;
        else
            out.emplace_back(name, std::string(value));
    }
    return out;
}

// Returns the value without its priority, so "red ! important" gives "red"; a name not declared
// gives an empty string.
std::string inlineStyleProperty(std::string_view style, std::string_view name)
{
    const std::string wanted = asciiLowered(name);
    for (const auto& [key, value] : inlineStyleDeclarations(style))
        if (key == wanted) {
            std::string_view shown = value;
            const size_t bang = shown.rfind('!');
            if (bang != std::string_view::npos && asciiLowered(trimmed(shown.substr(bang + 1))) == "important")
                shown = trimmed(shown.substr(0, bang));
            // Copied because the view points into the temporary list, which dies on return.
            return std::string(shown);
        }
    return {};
}

// An empty value removes the property, a known one keeps its place and a new one goes last. The
// whole attribute is rewritten, so pieces that did not parse are lost.
std::string withInlineStyleProperty(std::string_view style, std::string_view name, std::string_view value)
{
    const std::string key = asciiLowered(trimmed(name));
    const std::string_view text = trimmed(value);
    auto declarations = inlineStyleDeclarations(style);
    const auto it = std::find_if(declarations.begin(), declarations.end(), [&](const auto& d) { return d.first == key; });
    if (text.empty()) {
        if (it != declarations.end())
            declarations.erase(it);
    } else if (it != declarations.end()) {
        it->second = text;
    } else {
        declarations.emplace_back(key, std::string(text));
    }
    return written(declarations);
}

// Each capital becomes a hyphen and its lowercase letter: backgroundColor gives background-color.
// Any character that is not a letter, digit, hyphen or underscore makes the result empty.
std::string cssPropertyName(std::string_view scriptName)
{
    if (scriptName == "cssFloat")
        return "float";
    if (scriptName.empty())
        return {};
    std::string out;
    for (char c : scriptName) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isupper(u)) {
            out += '-';
            out += static_cast<char>(std::tolower(u));
        } else if (std::isalnum(u) || c == '-' || c == '_') {
            out += c;
        } else {
            return {};
        }
    }
    // Vendor names: webkitTransform is -webkit-transform.
    for (const char* vendor : {"webkit-", "moz-", "ms-", "o-"})
        if (out.rfind(vendor, 0) == 0)
            return '-' + out;
    // WebkitTransform arrives here already as -webkit-transform, its capital having supplied the
    // leading hyphen.
    return out;
}

} // namespace platform::ui
