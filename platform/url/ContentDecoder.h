// Decoding a reply body sent with a Content-Encoding, as it arrives: gzip and deflate through zlib,
// with a stream cut short or followed by other bytes told from a whole one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ContentDecoder {
public:
    enum class Coding { Identity, Gzip, Deflate };

    // What a request asks for in Accept-Encoding: the codings decoded here.
    static constexpr const char* kAcceptEncoding = "gzip, deflate";

    // The coding a Content-Encoding header names (none given, "identity": Identity); nothing for a
    // coding not decoded here (never asked for).
    static std::optional<Coding> codingOf(const std::string* contentEncoding);

    explicit ContentDecoder(Coding coding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Decodes the bytes and hands what they give to the sink, in pieces of at most 64 KB; a sink
    // answering false stops the decoding (and this answers false). False too, with the reason in
    // error(), when the stream is damaged or bytes follow its end.
    bool feed(std::string_view bytes, const std::function<bool(std::string_view)>& sink);
    // Whether the body ended where its stream does (a body of no bytes at all included); when not,
    // error() says so.
    bool finish();
    const std::string& error() const { return m_sError; }

private:
    struct Stream;

    Coding m_coding;
    std::unique_ptr<Stream> m_pStream;  // the zlib state, made at the first byte
    bool m_bEnded = false;              // the stream reached its end
    bool m_bStarted = false;            // a byte of the body arrived
    std::string m_sFirstByte;           // a deflate body's first byte, until its second arrives
    std::string m_sError;
};

} // namespace platform
