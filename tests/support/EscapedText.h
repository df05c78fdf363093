// Bytes put into one line of a line-based exchange with a test's Python partner: backslash, LF
// and tab (and NUL, where the partner's reader turns "\0" back) written as backslash escapes.
#pragma once

#include <string>
#include <string_view>

inline void appendEscaped(std::string& out, std::string_view text, bool bEscapeNul)
{
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\0' && bEscapeNul)
            out += "\\0";
        else
            out += c;
    }
}
