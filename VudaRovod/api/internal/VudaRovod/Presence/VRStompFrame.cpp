// Building and parsing STOMP frames.
#include "Presence/VRStompFrame.h"

#include <algorithm>
#include <optional>
#include <string_view>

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

// Splits at every line feed; the text after the last one is the last line.
std::vector<std::string> splitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void addHeaderLine(VRStompFrame& frame, const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        VRStompSetHeader(frame.headers, text, std::string());
    else
        VRStompSetHeader(frame.headers, text.substr(0, colon), text.substr(colon + 1));
}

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

bool VRStompFrame::parse(const std::string& bytes, VRStompFrame& frame)
{
    frame = VRStompFrame();
    const auto head = headerBlock(bytes);
    if (head) {
        if (const std::optional<size_t> length = contentLength(head->first)) {
            const size_t end = head->second + *length;
            if (end >= bytes.size() || bytes[end] != '\0')
                return false;
            std::vector<std::string> lines = splitLines(head->first);
            frame.command = lines[0];
            for (size_t line = 1; line < lines.size(); ++line) {
                if (!lines[line].empty())
                    addHeaderLine(frame, lines[line]);
            }
            frame.body = bytes.substr(head->second, *length);
            frame.body += '\0';
            frame.body += '\n';
            return true;
        }
    }
    const std::vector<std::string> lines = splitLines(std::string_view(bytes).substr(commandStart(bytes)));
    size_t line = 0;
    if (lines[0].empty() && lines.size() == 1)
        return true;
    frame.command = lines[line++];
    bool inBody = false;
    for (; line < lines.size(); ++line) {
        const std::string& text = lines[line];
        if (inBody) {
            frame.body += text;
            frame.body += '\n';
        } else if (text.empty()) {
            inBody = true;
        } else {
            addHeaderLine(frame, text);
        }
    }
    return true;
}
