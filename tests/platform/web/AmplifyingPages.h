// Pages that make the HTML parser build far more elements than they have tags, for the tests of
// the parser's bounds.
#pragma once

#include <string>

namespace webtest {

// p, then `open` bold elements of their own ids left open, then `paragraphs` times "<p>x": the
// parser reopens every one of them in each paragraph (400 by 1,000 make 400,000 elements of
// 7.9 KB).
inline std::string reopeningPage(int open, int paragraphs)
{
    std::string html = "<p>";
    for (int i = 0; i < open; ++i)
        html += "<b id=" + std::to_string(i) + ">";
    for (int i = 0; i < paragraphs; ++i)
        html += "<p>x";
    return html;
}

} // namespace webtest
