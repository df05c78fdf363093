// The lowest layer of an HTTP reply: the connection's bytes in a buffer, taken out as lines (the
// status line, headers, chunk sizes) or as runs of bytes. A read that meets a silent connection
// (a would-block) keeps every byte it had: a line half received stays in the buffer, and the next
// call goes on where this one stopped. What is taken out, as lines and runs, is the connection's
// bytes in order, none lost or repeated, however the receives split them and wherever one would
// block (the network tests read every framing with a pause before each byte in turn, and one
// byte per receive).
#pragma once

#include "ZvonTypes.h"

namespace ZVON {

// Where the bytes come from: one receive of what the connection has, at least one byte unless
// it fails. ZVON_ERR_FILE_END when the peer closed, ZVON_ERR_NET_WOULD_BLOCK when nothing came
// within the time-out, ZVON_ERR_NET_SOCKET when the connection failed.
class NetReceiver {
public:
    virtual ZVON_RESULT receiveSome(void* buffer, unsigned int bytes, unsigned int* received) = 0;

protected:
    ~NetReceiver() = default;
};

class NetSocketBuffer {
public:
    // The longest line taken, its line end included; a longer one is not HTTP.
    static constexpr unsigned int kCapacity = 8192;

    explicit NetSocketBuffer(NetReceiver* receiver) : m_pReceiver(receiver) {}
    ~NetSocketBuffer();
    NetSocketBuffer(const NetSocketBuffer&) = delete;
    NetSocketBuffer& operator=(const NetSocketBuffer&) = delete;

    // Empties the buffer for a new connection; allocates it the first time (ZVON_ERR_MEMORY).
    ZVON_RESULT reset();
    void release();

    // One line, its line feed and carriage returns dropped, into out (terminated; outSize at
    // least kCapacity). ZVON_OK for a whole line; ZVON_ERR_HTTP for a line longer than the
    // buffer (nothing is taken); otherwise the receiver's result, with the part of the line
    // received so far kept for the next call.
    ZVON_RESULT readLine(char* out, unsigned int outSize);
    // Up to bytes of what is buffered or, when nothing is, of one receive. ZVON_OK when
    // *delivered > 0; otherwise the receiver's result.
    ZVON_RESULT read(unsigned char* out, unsigned int bytes, unsigned int* delivered);

private:
    // One receive into the free end of the buffer (moved to its start first).
    ZVON_RESULT fill();

    NetReceiver* m_pReceiver;          // borrowed; the file that owns this buffer
    unsigned char* m_pData = nullptr;  // owned, kCapacity bytes once reset
    unsigned int m_nStart = 0;         // first unread byte
    unsigned int m_nEnd = 0;           // one past the last received byte, m_nStart..kCapacity
    unsigned int m_nScanned = 0;       // bytes after m_nStart already searched for a line feed
};

} // namespace ZVON
