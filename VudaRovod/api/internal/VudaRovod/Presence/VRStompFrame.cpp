// Building and parsing STOMP frames.
#include "Presence/VRStompFrame.h"

#include "Common/VRUtf8.h"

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

bool VRStompFrame::parse(const std::string& bytes, VRStompFrame& frame)
{
    frame = VRStompFrame();
    if (!VRIsValidUtf8(bytes))
        return false;
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    size_t line = 0;
    if (lines[0].empty())
        ++line;
    if (line >= lines.size())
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
            const size_t colon = text.find(':');
            if (colon == std::string::npos)
                VRStompSetHeader(frame.headers, text, std::string());
            else
                VRStompSetHeader(frame.headers, text.substr(0, colon), text.substr(colon + 1));
        }
    }
    return true;
}
