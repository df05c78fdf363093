// STOMP frames as the presence wire carries them: building outgoing frames byte for byte and
// parsing received ones.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Header lines in wire order. Parsed headers keep the position of a name's first line and the
// value of its last.
using VRStompHeaders = std::vector<std::pair<std::string, std::string>>;

// The value of a header, or null.
const std::string* VRStompFindHeader(const VRStompHeaders& headers, const std::string& name);
// Sets a header: replaces the value in place when the name is there, else appends it.
void VRStompSetHeader(VRStompHeaders& headers, const std::string& name, const std::string& value);

struct VRStompFrame {
    std::string command;
    VRStompHeaders headers;
    std::string body;  // as parsed: keeps the frame's NUL and ends with a line feed

    // The command line, "name:value" lines, when there is a body an empty line and the body, then
    // "\n" and NUL. Without a body the frame ends in two line feeds and NUL.
    static std::string build(const std::string& command, const VRStompHeaders& headers, const std::string* body);

    // Parses the bytes of one frame up to and including its NUL. A leading empty line (what may
    // follow the previous frame's NUL) is dropped; values keep their colons; a line without ":"
    // is a name with an empty value; after the first empty line every line goes to the body
    // followed by "\n". False for bytes that are not UTF-8.
    static bool parse(const std::string& bytes, VRStompFrame& frame);
};
