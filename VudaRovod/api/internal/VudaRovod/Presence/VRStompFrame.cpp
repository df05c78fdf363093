// Building and parsing STOMP frames.
#include "Presence/VRStompFrame.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

const std::string* VRStompFindHeader(const VRStompHeaders& headers, const std::string& name)
{
    for (const auto& [key, value] : headers)
        if (key == name)
            return &value;
    return nullptr;
}

void VRStompSetHeader(VRStompHeaders& headers, const std::string& name, const std::string& value)
{
    for (auto& [key, existing] : headers) {
        if (key == name) {
            existing = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

std::string VRStompFrame::build(const std::string& command, const VRStompHeaders& headers, const std::string* body)
{
    std::string frame = command + "\n";
    for (const auto& [name, value] : headers)
        frame += name + ":" + value + "\n";
    if (body != nullptr)
        frame += "\n" + *body;
    frame += "\n";
    frame.push_back('\0');
    return frame;
}

namespace {

// Where a frame's command begins: after any run of line feeds.
size_t commandStart(const std::string& bytes)
{
    const size_t start = bytes.find_first_not_of('\n');
    return start == std::string::npos ? bytes.size() : start;
}

// The announced body length of a header block (command line included), when there is a valid one.
std::optional<size_t> contentLength(std::string_view head)
{
    std::optional<size_t> length;
    size_t line = head.find('\n');
    while (line != std::string_view::npos && line + 1 < head.size()) {
        const size_t next = head.find('\n', line + 1);
        const std::string_view text = head.substr(line + 1, next == std::string_view::npos ? std::string_view::npos : next - line - 1);
        line = next;
        constexpr std::string_view kName = "content-length:";
        if (text.substr(0, kName.size()) != kName)
            continue;
        const std::string_view digits = text.substr(kName.size());
        size_t value = 0;
        bool valid = !digits.empty() && digits.size() <= 9;
        for (char c : digits) {
            if (c < '0' || c > '9')
                valid = false;
            else
                value = value * 10 + static_cast<size_t>(c - '0');
        }
        // A later header of the same name replaces an earlier one.
        length = valid && value <= VRStompFrame::kMaxContentLength ? std::optional<size_t>(value) : std::nullopt;
    }
    return length;
}

// The header block of a frame (from its command to the line feed before the empty line) and
// where its body begins; none while the empty line has not come.
std::optional<std::pair<std::string_view, size_t>> headerBlock(const std::string& bytes)
{
    const size_t start = commandStart(bytes);
    const size_t end = bytes.find("\n\n", start);
    if (end == std::string::npos)
        return std::nullopt;
    return std::make_pair(std::string_view(bytes).substr(start, end + 1 - start), end + 2);
}

// The line of text that begins at pos, up to (not including) the next line feed or the end;
// next is where the line after it begins (past the end when there is none).
std::string_view lineAt(std::string_view text, size_t pos, size_t& next)
{
    const size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
        next = text.size() + 1;
        return text.substr(pos);
    }
    next = end + 1;
    return text.substr(pos, end - pos);
}

// The frame's headers as its lines come, one entry per name: a name seen before takes the later
// value in the earlier place. The names are looked up in a hash table (keys point into the
// frame's bytes, which outlive it), so a frame costs its length, not the square of its headers.
class HeaderCollector {
public:
    HeaderCollector(VRStompHeaders& headers, size_t& comparisons)
        : m_rHeaders(headers), m_index(16, std::hash<std::string_view>(), CountingEqual{&comparisons})
    {
    }

    // False once the frame has more header lines than a frame may have.
    bool add(std::string_view text)
    {
        if (++m_nLines > VRStompFrame::kMaxHeaders)
            return false;
        const size_t colon = text.find(':');
        const std::string_view name = text.substr(0, colon);
        const std::string_view value = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
        const auto [at, added] = m_index.try_emplace(name, m_rHeaders.size());
        if (added)
            m_rHeaders.emplace_back(std::string(name), std::string(value));
        else
            m_rHeaders[at->second].second.assign(value);
        return true;
    }

private:
    struct CountingEqual {
        size_t* m_pCount;  // borrowed
        bool operator()(std::string_view a, std::string_view b) const
        {
            ++*m_pCount;
            return a == b;
        }
    };

    VRStompHeaders& m_rHeaders;  // borrowed: the frame's
    std::unordered_map<std::string_view, size_t, std::hash<std::string_view>, CountingEqual> m_index;  // name -> place
    size_t m_nLines = 0;
};

const char* const kTooManyHeaders = "a frame of more header lines than a frame may have";

} // namespace

size_t VRStompFrame::wholeLength(const std::string& bytes)
{
    const auto head = headerBlock(bytes);
    if (!head)
        return bytes.size();
    const std::optional<size_t> length = contentLength(head->first);
    if (!length)
        return bytes.size();
    return std::max(bytes.size(), head->second + *length + 1);
}

bool VRStompFrame::parse(const std::string& bytes, VRStompFrame& frame, VRStompParseReport* report)
{
    frame = VRStompFrame();
    VRStompParseReport unused;
    VRStompParseReport& out = report != nullptr ? *report : unused;
    out = VRStompParseReport();
    const std::string_view text(bytes);
    HeaderCollector headers(frame.headers, out.nameComparisons);
    const auto head = headerBlock(bytes);
    if (head) {
        if (const std::optional<size_t> length = contentLength(head->first)) {
            const size_t end = head->second + *length;
            if (end >= bytes.size() || bytes[end] != '\0') {
                out.refusal = "a frame whose body does not end at its content-length";
                return false;
            }
            size_t next = 0;
            frame.command = std::string(lineAt(head->first, 0, next));
            while (next < head->first.size()) {
                const std::string_view line = lineAt(head->first, next, next);
                if (!line.empty() && !headers.add(line)) {
                    frame = VRStompFrame();
                    out.refusal = kTooManyHeaders;
                    return false;
                }
            }
            frame.body = bytes.substr(head->second, *length);
            frame.body += '\0';
            frame.body += '\n';
            return true;
        }
    }
    const size_t start = commandStart(bytes);
    // Nothing but line feeds, or a NUL after them: a heart-beat.
    if (start == bytes.size() || (start + 1 == bytes.size() && bytes[start] == '\0'))
        return true;
    size_t next = 0;
    frame.command = std::string(lineAt(text, start, next));
    bool inBody = false;
    while (next <= text.size()) {
        const std::string_view line = lineAt(text, next, next);
        if (inBody) {
            frame.body += line;
            frame.body += '\n';
        } else if (line.empty()) {
            inBody = true;
        } else if (!headers.add(line)) {
            frame = VRStompFrame();
            out.refusal = kTooManyHeaders;
            return false;
        }
    }
    return true;
}
