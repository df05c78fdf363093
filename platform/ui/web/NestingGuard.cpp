// A reading of the page's tags beside the parser's own: the elements it holds open, counted so
// that the parser never holds fewer than the count says (where the two might disagree the count
// errs high), and end tags written where the count would pass the limit.
#include "ui/web/NestingGuard.h"
#include "ui/web/AsciiCase.h"
#include "ui/web/PageLayoutBudget.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace platform::ui {

namespace {

thread_local size_t t_nSearched = 0;  // bytes this thread's guards searched through

bool isAmong(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isHeading(std::string_view name)
{
    return isAmong(name, {"h1", "h2", "h3", "h4", "h5", "h6"});
}

// Elements that have no content: nothing stays open.
bool isVoidElement(std::string_view name)
{
    return isAmong(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                          "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Their content is text up to their own end tag (in HTML, not inside svg or math).
bool isRawTextElement(std::string_view name)
{
    return isAmong(name, {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"});
}

bool isFormatting(std::string_view name)
{
    return isAmong(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
}

// The parser's "special" elements: an end tag of another name does not close past them.
bool isSpecial(std::string_view name)
{
    return isHeading(name) ||
           isAmong(name, {"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote",
                          "body", "br", "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div",
                          "dl", "dt", "embed", "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset",
                          "head", "header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li", "link",
                          "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes", "noscript",
                          "object", "ol", "p", "param", "plaintext", "pre", "script", "section", "select", "source",
                          "style", "summary", "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead",
                          "title", "tr", "track", "ul", "wbr", "xmp", "mi", "mo", "mn", "ms", "mtext",
                          "annotation-xml", "foreignobject", "desc"});
}

// Where a search for an element "in scope" stops.
bool isScopeBoundary(std::string_view name)
{
    return isAmong(name, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template", "mi", "mo",
                          "mn", "ms", "mtext", "annotation-xml", "foreignobject", "desc", "title"});
}

// Start tags that first close an open p.
bool closesParagraph(std::string_view name)
{
    return isHeading(name) ||
           isAmong(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
                          "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol",
                          "p", "section", "summary", "ul", "pre", "listing", "form", "plaintext", "table", "hr", "xmp"});
}

// Start tags that end svg or math content.
bool leavesForeignContent(std::string_view name)
{
    return isHeading(name) ||
           isAmong(name, {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em",
                          "embed", "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre",
                          "ruby", "s", "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul",
                          "var"});
}

// Inside these svg and math elements content is HTML again.
bool isIntegrationPoint(std::string_view name)
{
    return isAmong(name, {"foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext", "annotation-xml"});
}

bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The attributes a tag keeps: the parser looks for each among those before it (a tag of n
// attributes costs it n squared: 20,000 took it seconds), so those past are left out.
constexpr size_t kMaxAttributes = 256;

class Guard {
public:
    Guard(std::string_view html, int maxOpen) : m_html(html), m_nMax(static_cast<size_t>(std::max(1, maxOpen))) {}

    std::optional<std::string> run()
    {
        size_t at = 0;
        while (at < m_html.size()) {
            // A step of the page's budget each tag, and each element held that a tag looks
            // through or moves (hundreds, when formatting elements wait to be reopened).
            PageLayoutBudget::step();
            const size_t lt = find('<', at);
            if (lt == std::string_view::npos) {
                text();
                break;
            }
            if (lt > at)
                text();
            at = markup(lt);
        }
        if (!m_bChanged)
            return std::nullopt;
        m_out.append(m_html.substr(m_nCopied));
        return std::move(m_out);
    }

private:
    struct Open {
        std::string tag;
        std::string key;          // tag and attributes as written, for formatting elements
        bool bForeign = false;    // inside svg or math
        bool bFormatting = false; // reopened by the parser when closed by another element's end tag
    };

    // What the parser holds open, at most: open elements and closed formatting elements it
    // will reopen.
    size_t held() const { return m_open.size() + m_closed.size(); }
    bool inForeign() const { return !m_open.empty() && m_open.back().bForeign; }

    void text()
    {
        // Text reopens the formatting elements that were closed around it.
        for (Open& closed : m_closed) {
            PageLayoutBudget::step();
            m_open.push_back(std::move(closed));
        }
        m_closed.clear();
    }

    // Reads the markup at lt (a '<'); answers where reading goes on.
    size_t markup(size_t lt)
    {
        const std::string_view rest = m_html.substr(lt);
        if (rest.size() < 2) {
            text();
            return m_html.size();
        }
        const char c = rest[1];
        if (c == '!') {
            if (rest.substr(0, 4) == "<!--") {
                if (rest.substr(4, 1) == ">")
                    return lt + 5;
                if (rest.substr(4, 2) == "->")
                    return lt + 6;
                // It ends at the first "-->" or "--!>", found in one pass.
                for (size_t at = lt + 4;;) {
                    const size_t dashes = find("--", at);
                    if (dashes == std::string_view::npos)
                        return m_html.size();
                    const std::string_view after = m_html.substr(dashes + 2, 2);
                    if (after.substr(0, 1) == ">")
                        return dashes + 3;
                    if (after == "!>")
                        return dashes + 4;
                    at = dashes + 1;
                }
            }
            return bogusComment(lt);
        }
        if (c == '?')
            return bogusComment(lt);
        if (c == '/') {
            if (rest.size() > 2 && isAsciiLetter(rest[2])) {
                size_t at = lt + 2;
                const std::string name = readName(at);
                bool bSelfClosing = false;
                size_t cut = std::string_view::npos;
                const size_t end = skipAttributes(at, bSelfClosing, cut);
                if (end == std::string_view::npos)
                    return m_html.size();
                endTag(name);
                dropAttributes(cut, end, bSelfClosing);
                return end;
            }
            if (rest.substr(2, 1) == ">")
                return lt + 3;
            return bogusComment(lt);
        }
        if (!isAsciiLetter(c)) {
            text();
            return lt + 1;
        }
        size_t at = lt + 1;
        const std::string name = readName(at);
        const size_t attributes = at;
        bool bSelfClosing = false;
        size_t cut = std::string_view::npos;
        const size_t end = skipAttributes(at, bSelfClosing, cut);
        if (end == std::string_view::npos)
            return m_html.size();  // a tag the page's end cuts off is dropped
        const size_t next =
            startTag(lt, name, m_html.substr(attributes, std::min(cut, end) - attributes), bSelfClosing, end);
        dropAttributes(cut, end, bSelfClosing);
        return next;
    }

    // Leaves out a tag's attributes from cut (npos: none) up to its end (the place after its
    // '>'), keeping its "/>".
    void dropAttributes(size_t cut, size_t end, bool bSelfClosing)
    {
        if (cut == std::string_view::npos)
            return;
        m_out.append(m_html.substr(m_nCopied, cut - m_nCopied));
        m_nCopied = end - (bSelfClosing ? 2 : 1);
        m_bChanged = true;
    }

    size_t bogusComment(size_t lt)
    {
        const size_t end = find('>', lt);
        return end == std::string_view::npos ? m_html.size() : end + 1;
    }

    // m_html.find, with the bytes searched through counted for the tests: what the guard searches
    // through stays a small multiple of the page.
    template <class What>
    size_t find(What what, size_t from) const
    {
        const size_t found = m_html.find(what, from);
        t_nSearched += (found == std::string_view::npos ? m_html.size() : found) - std::min(from, m_html.size());
        return found;
    }

    std::string readName(size_t& at) const
    {
        const size_t start = at;
        while (at < m_html.size() && !isTagSpace(m_html[at]) && m_html[at] != '/' && m_html[at] != '>')
            ++at;
        return asciiLowered(m_html.substr(start, at - start));
    }

    // Skips a tag's attributes from at; answers the place after its '>' (npos when the page ends
    // first), whether it ended in "/>", and where its attribute past the kMaxAttributes-th
    // starts (npos when it has no more).
    size_t skipAttributes(size_t at, bool& bSelfClosing, size_t& cut) const
    {
        const size_t size = m_html.size();
        size_t count = 0;
        while (at < size) {
            const char c = m_html[at];
            if (c == '>')
                return at + 1;
            if (c == '/') {
                bSelfClosing = at + 1 < size && m_html[at + 1] == '>';
                ++at;
                continue;
            }
            if (isTagSpace(c)) {
                ++at;
                continue;
            }
            // A name, then perhaps '=' and a value.
            if (++count == kMaxAttributes + 1)
                cut = at;
            ++at;
            while (at < size && !isTagSpace(m_html[at]) && m_html[at] != '/' && m_html[at] != '>' && m_html[at] != '=')
                ++at;
            while (at < size && isTagSpace(m_html[at]))
                ++at;
            if (at >= size || m_html[at] != '=')
                continue;
            ++at;
            while (at < size && isTagSpace(m_html[at]))
                ++at;
            if (at < size && (m_html[at] == '"' || m_html[at] == '\'')) {
                const size_t close = find(m_html[at], at + 1);
                if (close == std::string_view::npos)
                    return std::string_view::npos;
                at = close + 1;
            } else {
                while (at < size && !isTagSpace(m_html[at]) && m_html[at] != '>')
                    ++at;
            }
        }
        return std::string_view::npos;
    }

    // The index of the nearest open element of that name above any boundary; -1 for none.
    int inScope(std::string_view name, bool (*boundary)(std::string_view)) const
    {
        for (size_t i = m_open.size(); i-- > 0;) {
            if (m_open[i].tag == name)
                return static_cast<int>(i);
            if (boundary(m_open[i].tag))
                return -1;
        }
        return -1;
    }
    int inScope(std::string_view name) const { return inScope(name, isScopeBoundary); }

    // Closes the open elements from the index up; formatting elements closed by another
    // element's end tag stay to be reopened.
    void popTo(int index, bool bOwnEnd = true)
    {
        if (index < 0)
            return;
        const size_t keep = static_cast<size_t>(index);
        for (size_t i = m_open.size(); i-- > keep;) {
            PageLayoutBudget::step();
            if (m_open[i].bFormatting && !(bOwnEnd && i == keep))
                m_closed.push_back(std::move(m_open[i]));
            m_open.pop_back();
        }
    }

    void closeParagraph()
    {
        popTo(inScope("p", [](std::string_view n) { return isScopeBoundary(n) || n == "button"; }));
    }

    // The end of a formatting element: it and what stands above it close, unless a special
    // element stands above it (which the parser keeps open, moved).
    void endFormatting(const std::string& name)
    {
        const int index = inScope(name);
        if (index >= 0) {
            const bool bBlockAbove = std::any_of(m_open.begin() + index + 1, m_open.end(),
                                                 [](const Open& open) { return isSpecial(open.tag); });
            if (bBlockAbove)
                m_open.erase(m_open.begin() + index);
            else
                popTo(index);
            return;
        }
        for (size_t i = m_closed.size(); i-- > 0;)
            if (m_closed[i].tag == name) {
                m_closed.erase(m_closed.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

    void endTag(const std::string& name)
    {
        // Inside svg or math an end tag closes the nearest foreign element of its name.
        for (size_t i = m_open.size(); i-- > 0 && m_open[i].bForeign;)
            if (m_open[i].tag == name) {
                popTo(static_cast<int>(i));
                return;
            }
        if (name == "html" || name == "body" || name == "head" || name == "br" || name == "form")
            return;
        if (name == "p") {
            closeParagraph();
        } else if (name == "li") {
            popTo(inScope(name, [](std::string_view n) { return isScopeBoundary(n) || n == "ol" || n == "ul"; }));
        } else if (isHeading(name)) {
            for (size_t i = m_open.size(); i-- > 0;) {
                if (isHeading(m_open[i].tag)) {
                    popTo(static_cast<int>(i));
                    break;
                }
                if (isScopeBoundary(m_open[i].tag))
                    break;
            }
        } else if (isFormatting(name)) {
            endFormatting(name);
        } else if (isAmong(name, {"table", "tbody", "thead", "tfoot", "tr", "td", "th", "caption", "colgroup", "select",
                                  "template"})) {
            popTo(inScope(name, [](std::string_view n) { return n == "html" || n == "table" || n == "template"; }));
        } else if (isSpecial(name)) {
            popTo(inScope(name));
        } else {
            for (size_t i = m_open.size(); i-- > 0;) {
                if (m_open[i].tag == name) {
                    popTo(static_cast<int>(i));
                    break;
                }
                if (isSpecial(m_open[i].tag))
                    break;
            }
        }
    }

    // Writes end tags before the markup at lt until count more elements may open; with
    // bKeepTable, not those of the table a new table part goes into (that part is then allowed
    // past the limit: a table's parts are at most three).
    void makeRoom(size_t lt, size_t count, bool bKeepTable = false)
    {
        while (held() + count > m_nMax && held() > 0) {
            if (bKeepTable && m_closed.empty() &&
                isAmong(m_open.back().tag, {"table", "tbody", "thead", "tfoot", "tr", "colgroup"}))
                return;
            std::string name;
            if (!m_closed.empty()) {
                name = m_closed.back().tag;
                m_closed.pop_back();
            } else {
                name = m_open.back().tag;
                m_open.pop_back();
            }
            m_out.append(m_html.substr(m_nCopied, lt - m_nCopied));
            m_out += "</" + name + ">";
            m_nCopied = lt;
            m_bChanged = true;
        }
    }

    void push(size_t lt, const std::string& tag, std::string_view attributes = {}, bool bTablePart = false)
    {
        makeRoom(lt, 1, bTablePart);
        Open open;
        open.tag = tag;
        const bool bParentForeign = inForeign() && !isIntegrationPoint(m_open.back().tag);
        open.bForeign = tag == "svg" || tag == "math" || bParentForeign;
        if (!open.bForeign && isFormatting(tag)) {
            open.bFormatting = true;
            open.key = tag + " " + std::string(attributes);
            // The parser keeps no more than three alike to reopen: the oldest is no longer reopened.
            int alike = 0;
            for (const auto* list : {&m_open, &m_closed})
                alike += static_cast<int>(std::count_if(list->begin(), list->end(), [&](const Open& o) {
                    PageLayoutBudget::step();
                    return o.bFormatting && o.key == open.key;
                }));
            if (alike >= 3) {
                const auto same = [&](const Open& o) { return o.bFormatting && o.key == open.key; };
                const auto closed = std::find_if(m_closed.begin(), m_closed.end(), same);
                if (closed != m_closed.end())
                    m_closed.erase(closed);
                else if (const auto opened = std::find_if(m_open.begin(), m_open.end(), same); opened != m_open.end())
                    opened->bFormatting = false;
            }
        }
        m_open.push_back(std::move(open));
    }

    // Reads a start tag; answers where reading goes on.
    size_t startTag(size_t lt, const std::string& name, std::string_view attributes, bool bSelfClosing, size_t end)
    {
        // Inside an integration point the rules are HTML's again.
        const bool bForeign = inForeign() && !isIntegrationPoint(m_open.back().tag);
        if (bForeign && leavesForeignContent(name)) {
            while (inForeign())
                m_open.pop_back();
        }
        if (inForeign() && !isIntegrationPoint(m_open.back().tag)) {
            if (!bSelfClosing)
                push(lt, name);
            return end;
        }
        if (name == "html" || name == "body" || name == "head")
            return end;
        if (closesParagraph(name))
            closeParagraph();
        if (isHeading(name) && !m_open.empty() && isHeading(m_open.back().tag))
            m_open.pop_back();
        if (name == "li" || name == "dd" || name == "dt") {
            for (size_t i = m_open.size(); i-- > 0;) {
                const std::string& tag = m_open[i].tag;
                if (name == "li" ? tag == "li" : (tag == "dd" || tag == "dt")) {
                    popTo(static_cast<int>(i));
                    break;
                }
                if (isSpecial(tag) && tag != "address" && tag != "div" && tag != "p")
                    break;
            }
            closeParagraph();
        }
        if (name == "button")
            popTo(inScope("button"));
        if (name == "a" || name == "nobr")
            endFormatting(name);
        if ((name == "option" || name == "optgroup") && !m_open.empty() && m_open.back().tag == "option")
            m_open.pop_back();
        if (isAmong(name, {"td", "th", "tr", "tbody", "thead", "tfoot", "caption", "colgroup", "col"}))
            return tablePart(lt, name, end);
        if (!closesParagraph(name))
            text();  // the parser reopens closed formatting elements before most elements
        if (name == "plaintext") {
            push(lt, name);
            return m_html.size();  // the rest of the page is its text
        }
        if (isVoidElement(name))
            return end;
        if (isRawTextElement(name)) {
            // A leaf: its text runs to its end tag.
            makeRoom(lt, 1);
            const std::string close = "</" + name;
            for (size_t at = end; at < m_html.size();) {
                const size_t found = find("</", at);
                if (found == std::string_view::npos)
                    break;
                const size_t after = found + close.size();
                if (asciiLowered(m_html.substr(found, close.size())) == close &&
                    (after >= m_html.size() || isTagSpace(m_html[after]) || m_html[after] == '/' || m_html[after] == '>'))
                    return found;
                at = found + 2;
            }
            return m_html.size();
        }
        // A table keeps room for the row group, row and cell its first cell brings.
        if (name == "table")
            makeRoom(lt, 4);
        push(lt, name, attributes);
        return end;
    }

    // Table parts: the parser closes the cell or row before and adds the row and row group a
    // cell or row lacks; outside a table it drops them.
    size_t tablePart(size_t lt, const std::string& name, size_t end)
    {
        const auto tableScope = [](std::string_view n) { return n == "html" || n == "table" || n == "template"; };
        const int table = inScope("table", tableScope);
        if (table < 0)
            return end;
        const bool bGroup = isAmong(name, {"tbody", "thead", "tfoot", "caption", "colgroup", "col"});
        if (bGroup) {
            popTo(table + 1);
        } else {
            for (const char* cell : {"td", "th"})
                popTo(inScope(cell, tableScope));
            if (name == "tr")
                popTo(inScope("tr", tableScope));
        }
        const std::string top = m_open.empty() ? std::string() : m_open.back().tag;
        std::vector<std::string> parts;
        if (name == "td" || name == "th") {
            if (top == "table")
                parts = {"tbody", "tr"};
            else if (top == "tbody" || top == "thead" || top == "tfoot")
                parts = {"tr"};
        } else if (name == "tr" && top == "table") {
            parts = {"tbody"};
        } else if (name == "col") {
            parts = {"colgroup"};
        }
        if (name != "col")
            parts.push_back(name);
        makeRoom(lt, parts.size(), true);
        for (const std::string& part : parts)
            push(lt, part, {}, true);
        return end;
    }

    std::string_view m_html;
    size_t m_nMax;
    std::vector<Open> m_open;
    std::vector<Open> m_closed;  // formatting elements closed by another's end tag, oldest first
    std::string m_out;
    size_t m_nCopied = 0;
    bool m_bChanged = false;
};

} // namespace

std::optional<std::string> boundNesting(std::string_view html, int maxOpen)
{
    return Guard(html, maxOpen).run();
}

size_t nestingGuardBytesSearched()
{
    return t_nSearched;
}

} // namespace platform::ui
