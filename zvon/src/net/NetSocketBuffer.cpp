// Buffered reads of a reply's bytes that survive a silent connection.
#include "net/NetSocketBuffer.h"

#include "MemPool.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

NetSocketBuffer::~NetSocketBuffer()
{
    release();
}

ZVON_RESULT NetSocketBuffer::reset()
{
    // The allocation is kept between connections, while bytes left unread from the last one are
    // dropped. After release() this has to run again, as fill() refuses to receive without a
    // buffer.
    m_nStart = m_nEnd = m_nScanned = 0;
    if (!m_pData) {
        m_pData = static_cast<unsigned char*>(ZVON_Memory_Alloc(int(kCapacity)));
    }
    return m_pData ? ZVON_OK : ZVON_ERR_MEMORY;
}

void NetSocketBuffer::release()
{
    ZVON_Memory_Free(m_pData);
    m_pData = nullptr;
    m_nStart = m_nEnd = m_nScanned = 0;
}

ZVON_RESULT NetSocketBuffer::fill()
{
    if (!m_pData) {
        return ZVON_ERR_NET_SOCKET;
    }
    // The ranges may overlap, hence memmove. m_nScanned counts from m_nStart, so it stays right
    // after the move.
    if (m_nStart > 0) {
        std::memmove(m_pData, m_pData + m_nStart, m_nEnd - m_nStart);
        m_nEnd -= m_nStart;
        m_nStart = 0;
    }
    if (m_nEnd == kCapacity) {
        return ZVON_ERR_HTTP;
    }
    unsigned int got = 0;
    const ZVON_RESULT result = m_pReceiver->receiveSome(m_pData + m_nEnd, kCapacity - m_nEnd, &got);
    m_nEnd += std::min(got, kCapacity - m_nEnd);
    // Bytes that came count as success whatever the result beside them. Success without bytes
    // becomes a failure, or readLine would loop on it.
    return got > 0 ? ZVON_OK : result == ZVON_OK ? ZVON_ERR_NET_SOCKET : result;
}

ZVON_RESULT NetSocketBuffer::readLine(char* out, unsigned int outSize)
{
    // The longest line is kCapacity - 1 characters before its feed, so kCapacity leaves room for
    // the terminator.
    if (!out || outSize < kCapacity) {
        return ZVON_ERR_INVALID_PARAM;
    }
    out[0] = '\0';
    for (;;) {
        const unsigned char* begin = m_pData ? m_pData + m_nStart : nullptr;
        const unsigned int held = m_nEnd - m_nStart;
        // Only new bytes are searched: with 100 held and no feed among them, 20 more arriving
        // means a search of those 20.
        const void* feed = begin ? std::memchr(begin + m_nScanned, '\n', held - m_nScanned) : nullptr;
        if (feed) {
            const unsigned int length = unsigned(static_cast<const unsigned char*>(feed) - begin);
            unsigned int n = 0;
            for (unsigned int i = 0; i < length; ++i) {
                if (begin[i] != '\r') {
                    out[n++] = char(begin[i]);
                }
            }
            out[n] = '\0';
            // The line "abc", carriage return, line feed has length 4: out gets 3 characters and
            // m_nStart moves by 5.
            m_nStart += length + 1;
            m_nScanned = 0;
            return ZVON_OK;
        }
        m_nScanned = held;
        if (held == kCapacity) {
            return ZVON_ERR_HTTP;
        }
        const ZVON_RESULT result = fill();
        if (result != ZVON_OK) {
            return result;
        }
    }
}

ZVON_RESULT NetSocketBuffer::read(unsigned char* out, unsigned int bytes, unsigned int* delivered)
{
    *delivered = 0;
    if (bytes == 0) {
        return ZVON_OK;
    }
    if (m_nStart == m_nEnd) {
        m_nStart = m_nEnd = m_nScanned = 0;
        const ZVON_RESULT result = fill();
        if (result != ZVON_OK) {
            return result;
        }
    }
    const unsigned int n = std::min(bytes, m_nEnd - m_nStart);
    std::memcpy(out, m_pData + m_nStart, n);
    m_nStart += n;
    // The count was relative to the old m_nStart, so it has to start again.
    m_nScanned = 0;
    *delivered = n;
    return ZVON_OK;
}

} // namespace ZVON
