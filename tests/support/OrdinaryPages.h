// Ordinary web pages, as the dashboard's web views meet them: the web view's test pages, an
// article of about 200 KB, and real documentation pages installed on the machine. A bound on a
// page's layout must leave every one of them as it is; the benchmarks time them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// (name, HTML) of the pages, in name order.
using NamedPages = std::vector<std::pair<std::string, std::string>>;

inline std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The web view's test pages (tests/platform/web/pages/*.html), each by its name.
inline NamedPages webTestPages()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(RAVELMOOR_SOURCE_DIR) + "/tests/platform/web/pages"))
        if (entry.path().extension() == ".html")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    NamedPages pages;
    for (const auto& file : files)
        pages.emplace_back(file.stem().string(), fileText(file));
    return pages;
}

// An article of about 200 KB: headings, paragraphs with links and emphasis, lists, quotes and a
// table every few sections, styled by a sheet of ordinary rules.
inline std::string articlePage()
{
    std::string html = "<html><head><title>Article</title><style>body { font-family: sans-serif; margin: 6px }"
                       " h2 { color: #333; border-bottom: 1px solid #ccc } p.lead { font-size: 1.1em }"
                       " .note { background: #ffd; padding: 4px } td, th { padding: 2px 4px } a:hover { color: red }"
                       " ul li { margin: 2px 0 } blockquote p { font-style: italic }</style></head><body>";
    for (int section = 0; html.size() < 200'000; ++section) {
        html += "<h2 id=\"s" + std::to_string(section) + "\">Section " + std::to_string(section) + "</h2>";
        html += "<p class=\"lead\">The opening of section " + std::to_string(section) +
                ", with <a href=\"#s0\">a link back</a> and <em>a few words</em> in <strong>emphasis</strong>.</p>";
        for (int p = 0; p < 4; ++p)
            html += "<p>Paragraph " + std::to_string(p) + " tells of towers and the paths beside them, of guilds that "
                    "hold the slots and of waves that walk the roads, at a length that fills several lines of the "
                    "dashboard's narrow screen. <span class=\"note\">A note.</span></p>";
        html += "<ul><li>One point</li><li>Another, <a href=\"#\">linked</a></li><li>A third</li></ul>";
        if (section % 3 == 0)
            html += "<blockquote><p>A quotation set apart.</p></blockquote><table><tr><th>Map</th><th>Score</th></tr>"
                    "<tr><td>Helegom</td><td>1200</td></tr><tr><td>Morvath</td><td>900</td></tr></table>";
    }
    return html + "</body></html>";
}

// Real documentation pages the machine has installed, from packages the build's list installs
// (scripts/packages.txt): the memory checker's release notes, generated from DocBook, past the
// 256 KB a web view reads, and the relay tool's manual page (240 KB of definition lists). Those
// missing (a machine that installs no documentation) are left out.
inline NamedPages documentationPages()
{
    const struct {
        const char* name;
        const char* file;
    } files[] = {
        {"doc-checker-news", "/usr/share/doc/valgrind/html/dist.news.html"},
        {"doc-relay-manual", "/usr/share/doc/socat/socat.html"},
    };
    NamedPages pages;
    for (const auto& [name, file] : files) {
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            pages.emplace_back(name, fileText(file));
    }
    return pages;
}

} // namespace testing_support
