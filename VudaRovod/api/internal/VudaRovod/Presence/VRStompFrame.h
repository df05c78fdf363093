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

// Why a received frame was refused, and what parsing it cost.
struct VRStompParseReport {
    std::string refusal;         // empty when the bytes gave a frame (or a heart-beat)
    size_t nameComparisons = 0;  // header names compared to keep one entry per name
};

struct VRStompFrame {
    std::string command;
    VRStompHeaders headers;
    std::string body;  // as parsed: keeps the frame's NUL and ends with a line feed

    // The command line, "name:value" lines, when there is a body an empty line and the body, then
    // "\n" and NUL. Without a body the frame ends in two line feeds and NUL.
    static std::string build(const std::string& command, const VRStompHeaders& headers, const std::string* body);

    // A NUL alone (after any line feeds) is the peer's heart-beat, not a frame: it parses to an
    // empty command, which is never dispatched.
    bool isHeartBeat() const { return command.empty(); }

    // Bodies announced longer than this are not waited for: the frame ends at its first NUL.
    static constexpr size_t kMaxContentLength = 16 * 1024 * 1024;
    // The most a frame may take up to its first NUL: the longest body waited for and 64 KiB of
    // command and header lines. A peer that sends more without a NUL is cut off, so a server that
    // never ends its frame cannot fill the memory.
    static constexpr size_t kMaxFrameLength = kMaxContentLength + 64 * 1024;
    // The most header lines a frame may have, as its length is bounded: a frame with more is
    // refused (the presence wire's frames carry a handful).
    static constexpr size_t kMaxHeaders = 1000;

    // Parses the bytes of one frame up to and including its NUL. Leading line feeds (heart-beats
    // and what may follow the previous frame's NUL) are dropped; values keep their colons; a line
    // without ":" is a name with an empty value. With a "content-length" header the body is that
    // many bytes (NULs included) followed by the frame's NUL and "\n"; otherwise every line after
    // the first empty one goes to the body followed by "\n". Bytes that are not UTF-8 are parsed
    // all the same. A name given again keeps its first place and takes the later value. The cost is
    // linear in the bytes. False (the report says why) when the bytes after a content-length body
    // are not the frame's NUL, or when the frame has more than kMaxHeaders header lines.
    static bool parse(const std::string& bytes, VRStompFrame& frame, VRStompParseReport* report = nullptr);
    // How many bytes the frame that begins these bytes (read up to a NUL) takes: more than were
    // read when its "content-length" announces a body that runs past that NUL, else their size.
    static size_t wholeLength(const std::string& bytes);
};
