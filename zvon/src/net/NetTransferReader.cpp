// A body's content out of its transfer framing.
#include "net/NetTransferReader.h"

#include "net/NetSocketBuffer.h"

#include <algorithm>
#include <cstdio>

namespace ZVON {

void NetTransferReader::start(Framing framing, uint64_t length)
{
    // Has to run before the first read of each body, as it also clears a failure kept from the
    // last one. Only a chunked body begins with a line; length matters to kLength alone.
    m_eFraming = framing;
    m_eState = framing == kChunked ? kSizeLine : kData;
    m_nLength = length;
    m_nRead = 0;
    m_nChunkLeft = 0;
    m_nFailure = ZVON_OK;
    m_sFailure[0] = '\0';
}

ZVON_RESULT NetTransferReader::fail(ZVON_RESULT result, const char* why)
{
    // The first failure wins: a later one changes neither the result nor the text.
    if (m_nFailure == ZVON_OK) {
        m_nFailure = result;
        std::snprintf(m_sFailure, sizeof m_sFailure, "%s", why);
    }
    return m_nFailure;
}

ZVON_RESULT NetTransferReader::unexpected(ZVON_RESULT result, const char* where)
{
    // Returned without going through fail(), which would make the pause permanent for this body.
    if (result == ZVON_ERR_NET_WOULD_BLOCK) {
        return result;
    }
    if (result == ZVON_ERR_FILE_END) {
        if (m_eFraming == kToClose) {
            m_eState = kDone;
            return ZVON_ERR_FILE_END;
        }
        char why[sizeof m_sFailure];
        if (m_eFraming == kLength) {
            std::snprintf(why, sizeof why, "the connection closed after %llu of %llu bytes",
                          static_cast<unsigned long long>(m_nRead), static_cast<unsigned long long>(m_nLength));
        } else {
            std::snprintf(why, sizeof why, "the connection closed %s", where);
        }
        return fail(ZVON_ERR_NET_SOCKET, why);
    }
    if (result == ZVON_ERR_HTTP) {
        return fail(ZVON_ERR_HTTP, "a chunk's size line is longer than the line buffer");
    }
    return fail(ZVON_ERR_NET_SOCKET, "the connection failed");
}

ZVON_RESULT NetTransferReader::readChunkSize(NetSocketBuffer& socket)
{
    // Full capacity, because readLine refuses a smaller buffer. It takes 8192 bytes of stack.
    char line[NetSocketBuffer::kCapacity];
    if (m_eState == kDataEnd) {
        // The line end after a chunk's data.
        const ZVON_RESULT result = socket.readLine(line, sizeof line);
        if (result != ZVON_OK) {
            return unexpected(result, "after a chunk's data");
        }
        if (line[0] != '\0') {
            return fail(ZVON_ERR_HTTP, "a chunk's data is longer than its size line says");
        }
        // Moved on before the size line is read: if that read would block, the next call must not
        // look for the data's line end again.
        m_eState = kSizeLine;
    }
    const ZVON_RESULT result = socket.readLine(line, sizeof line);
    if (result != ZVON_OK) {
        return unexpected(result, "where a chunk's size should come");
    }
    // Hexadecimal digits, then (after optional blanks) nothing or ";" and the chunk's extensions,
    // which are ignored.
    uint64_t size = 0;
    int digits = 0;
    const char* c = line;
    for (;; ++c, ++digits) {
        int v;
        if (*c >= '0' && *c <= '9') {
            v = *c - '0';
        } else if (*c >= 'a' && *c <= 'f') {
            v = *c - 'a' + 10;
        } else if (*c >= 'A' && *c <= 'F') {
            v = *c - 'A' + 10;
        } else {
            break;
        }
        // "1a3;x" goes 1, 26, 419 and stops at the semicolon. Checking the limit after each digit
        // keeps size small enough that the next multiplication cannot overflow 64 bits.
        size = size * 16 + uint64_t(v);
        if (size > 0xFFFFFFFFull) {
            return fail(ZVON_ERR_HTTP, "a chunk's size is past 32 bits");
        }
    }
    while (*c == ' ' || *c == '\t') {
        ++c;
    }
    // No digits covers an empty line too, which would otherwise pass as size 0 and end the body
    // early.
    if (digits == 0 || (*c && *c != ';')) {
        return fail(ZVON_ERR_HTTP, "a chunk's size line is not a size");
    }
    if (size == 0) {
        // The last chunk. The trailer section after it holds no content: it is left unread, as
        // the connection closes with the reply.
        m_eState = kDone;
        return ZVON_ERR_FILE_END;
    }
    m_nChunkLeft = size;
    m_eState = kData;
    return ZVON_OK;
}

ZVON_RESULT NetTransferReader::read(NetSocketBuffer& socket, unsigned char* out, unsigned int bytes,
                                    unsigned int* delivered)
{
    *delivered = 0;
    if (m_nFailure != ZVON_OK) {
        return m_nFailure;
    }
    // A kLength body of length 0 ends here without touching the socket.
    if (m_eState == kDone || (m_eFraming == kLength && m_nRead >= m_nLength)) {
        m_eState = kDone;
        return ZVON_ERR_FILE_END;
    }
    if (m_eFraming == kChunked && m_eState != kData) {
        const ZVON_RESULT result = readChunkSize(socket);
        if (result != ZVON_OK) {
            return result;
        }
    }
    // The cap leaves whatever follows the content in the socket buffer: with 10 bytes left in a
    // chunk, a request for 4096 takes 10 at most. As want does not exceed bytes, the cast to
    // unsigned below loses nothing.
    uint64_t want = bytes;
    if (m_eFraming == kLength) {
        want = std::min(want, m_nLength - m_nRead);
    } else if (m_eFraming == kChunked) {
        want = std::min(want, m_nChunkLeft);
    }
    unsigned int got = 0;
    const ZVON_RESULT result = socket.read(out, unsigned(want), &got);
    if (result != ZVON_OK) {
        return unexpected(result, "inside a chunk's data");
    }
    m_nRead += got;
    if (m_eFraming == kChunked) {
        m_nChunkLeft -= got;
        if (m_nChunkLeft == 0) {
            // The line end is left to the next call, so a pause before it does not hold back the
            // data just received.
            m_eState = kDataEnd;
        }
    }
    *delivered = got;
    return ZVON_OK;
}

} // namespace ZVON
