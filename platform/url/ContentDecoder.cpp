// Reply bodies through zlib's inflate. A gzip body may hold several members one after the other;
// a deflate body is one stream, in the zlib format HTTP names deflate or, as some servers send it,
// bare.
#include "url/ContentDecoder.h"

#include "url/UrlTypes.h"

#include <zlib.h>

#include <vector>

namespace platform {

struct ContentDecoder::Stream {
    z_stream z{};
    bool bOpen = false;
    std::vector<char> out = std::vector<char>(64 * 1024);  // decoded bytes on their way to the sink
    ~Stream()
    {
        if (bOpen)
            inflateEnd(&z);
    }
};

std::optional<ContentDecoder::Coding> ContentDecoder::codingOf(const std::string* contentEncoding)
{
    const std::string_view coding = contentEncoding != nullptr ? trimSpaceAndTab(*contentEncoding) : std::string_view();
    if (coding.empty() || equalsIgnoringCase(coding, "identity"))
        return Coding::Identity;
    if (equalsIgnoringCase(coding, "gzip") || equalsIgnoringCase(coding, "x-gzip"))
        return Coding::Gzip;
    if (equalsIgnoringCase(coding, "deflate"))
        return Coding::Deflate;
    return std::nullopt;
}

ContentDecoder::ContentDecoder(Coding coding) : m_coding(coding) {}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::feed(std::string_view bytes, const std::function<bool(std::string_view)>& sink)
{
    if (bytes.empty())
        return true;
    m_bStarted = true;
    if (m_coding == Coding::Identity)
        return sink(bytes);
    std::string start;  // holds the bytes while they are decoded, when a kept first byte leads them
    if (!m_pStream) {
        // A deflate body's first two bytes tell its form: kept until both are here.
        if (m_coding == Coding::Deflate && !m_sFirstByte.empty()) {
            start = m_sFirstByte + std::string(bytes);
            bytes = start;
            m_sFirstByte.clear();
        }
        if (m_coding == Coding::Deflate && bytes.size() < 2) {
            m_sFirstByte = std::string(bytes);
            return true;
        }
        m_pStream = std::make_unique<Stream>();
        // A zlib header is a method byte of 8 with a check over the first two bytes; anything
        // else in a deflate body is a bare stream.
        const auto first = static_cast<unsigned char>(bytes[0]);
        const bool zlibHeader =
            m_coding == Coding::Deflate && (first & 0x0f) == 8 && ((first << 8) | static_cast<unsigned char>(bytes[1])) % 31 == 0;
        const int windowBits = m_coding == Coding::Gzip ? 16 + MAX_WBITS : zlibHeader ? MAX_WBITS : -MAX_WBITS;
        if (inflateInit2(&m_pStream->z, windowBits) != Z_OK) {
            m_sError = "the decoder could not start";
            return false;
        }
        m_pStream->bOpen = true;
    }
    z_stream& z = m_pStream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::vector<char>& out = m_pStream->out;
    for (;;) {
        if (m_bEnded) {
            if (z.avail_in == 0)
                break;
            // Only another gzip member may follow a gzip member; nothing follows a deflate stream.
            if (m_coding != Coding::Gzip || z.next_in[0] != 0x1f || inflateReset(&z) != Z_OK) {
                m_sError = "bytes follow the end of the compressed body";
                return false;
            }
            m_bEnded = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            m_sError = "the compressed body is damaged";
            return false;
        }
        const size_t produced = out.size() - z.avail_out;
        if (produced > 0 && !sink(std::string_view(out.data(), produced)))
            return false;
        m_bEnded = result == Z_STREAM_END;
        // On while input is left, or while the output filled up (more may wait inside zlib);
        // Z_BUF_ERROR says nothing more can be done with what was given.
        if (result == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out != 0 && !m_bEnded))
            break;
    }
    return true;
}

bool ContentDecoder::finish()
{
    if (m_coding == Coding::Identity || !m_bStarted || m_bEnded)
        return true;
    m_sError = "the compressed body is cut short";
    return false;
}

} // namespace platform
