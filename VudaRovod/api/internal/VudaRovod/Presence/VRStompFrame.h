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

    // Bodies announced longer than this are not waited for: the frame ends at its first NUL.
    static constexpr size_t kMaxContentLength = 16 * 1024 * 1024;
    // The most a frame may take up to its first NUL: the longest body waited for and 64 KiB of
    // command and header lines. A peer that sends more without a NUL is cut off, so a server that
    // never ends its frame cannot fill the memory.
    static constexpr size_t kMaxFrameLength = kMaxContentLength + 64 * 1024;

    // Parses the bytes of one frame up to and including its NUL. Leading line feeds (heart-beats
    // and what may follow the previous frame's NUL) are dropped; values keep their colons; a line
    // without ":" is a name with an empty value. With a "content-length" header the body is that
    // many bytes (NULs included) followed by the frame's NUL and "\n"; otherwise every line after
    // the first empty one goes to the body followed by "\n". Bytes that are not UTF-8 are parsed
    // all the same. False when the bytes after a content-length body are not the frame's NUL.
    static bool parse(const std::string& bytes, VRStompFrame& frame);
    // How many bytes the frame that begins these bytes (read up to a NUL) takes: more than were
    // read when its "content-length" announces a body that runs past that NUL, else their size.
    static size_t wholeLength(const std::string& bytes);
};
