// The middle layer of an HTTP reply: the body's content out of its transfer framing (a
// Content-Length, chunks, or the connection's close), over the buffered connection. Every state
// survives a silent connection: a read that would block returns, and the next goes on in the
// same place (inside a size line, a chunk's data or its line end).
#pragma once

#include "ZvonTypes.h"

#include <cstdint>

namespace ZVON {

class NetSocketBuffer;

class NetTransferReader {
public:
    enum Framing : int { kToClose = 0, kLength = 1, kChunked = 2 };

    void start(Framing framing, uint64_t length);

    // Up to bytes of the body's content. ZVON_OK when *delivered > 0; ZVON_ERR_FILE_END at the
    // body's end (its length, the last chunk, the close of a body of neither);
    // ZVON_ERR_NET_WOULD_BLOCK with the place kept. A body that fails (ZVON_ERR_NET_SOCKET: the
    // connection closed before its end or failed; ZVON_ERR_HTTP: framing that is not HTTP's)
    // gives that result now and at every call after, and failure() says why.
    ZVON_RESULT read(NetSocketBuffer& socket, unsigned char* out, unsigned int bytes, unsigned int* delivered);

    ZVON_RESULT getFailure() const { return m_nFailure; }
    const char* failure() const { return m_sFailure; }
    Framing getFraming() const { return m_eFraming; }

private:
    enum State : int { kSizeLine, kData, kDataEnd, kDone };

    ZVON_RESULT fail(ZVON_RESULT result, const char* why);
    // The socket's result where the framing wanted more (not ZVON_OK): the end of a body of no
    // length, a would-block, or a failure saying where it happened.
    ZVON_RESULT unexpected(ZVON_RESULT result, const char* where);
    ZVON_RESULT readChunkSize(NetSocketBuffer& socket);

    Framing m_eFraming = kToClose;
    State m_eState = kData;
    uint64_t m_nLength = 0;         // kLength: the announced content bytes
    uint64_t m_nRead = 0;           // content bytes delivered
    uint64_t m_nChunkLeft = 0;      // kChunked in kData: bytes left in the chunk
    ZVON_RESULT m_nFailure = ZVON_OK;
    char m_sFailure[96] = {};
};

} // namespace ZVON
