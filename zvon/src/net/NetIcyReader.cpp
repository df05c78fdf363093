// ICY metadata blocks cut out of a body's content.
#include "net/NetIcyReader.h"

#include "MemPool.h"
#include "net/NetTransferReader.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

NetIcyReader::~NetIcyReader()
{
    release();
}

ZVON_RESULT NetIcyReader::start(unsigned int interval)
{
    // A buffer from an earlier start is kept and used again. With interval 0 none is allocated,
    // and step hands every read straight to the body.
    m_nInterval = interval;
    m_nAudioLeft = interval;
    m_bInBlock = false;
    m_nBlockBytes = m_nBlockGot = 0;
    m_bCutInsideBlock = false;
    if (interval && !m_pBlock) {
        m_pBlock = static_cast<char*>(ZVON_Memory_Alloc(int(kMetadataSize)));
        if (!m_pBlock) {
            return ZVON_ERR_MEMORY;
        }
    }
    return ZVON_OK;
}

void NetIcyReader::release()
{
    ZVON_Memory_Free(m_pBlock);
    m_pBlock = nullptr;
}

ZVON_RESULT NetIcyReader::step(NetTransferReader& body, NetSocketBuffer& socket, unsigned char* out,
                               unsigned int bytes, unsigned int* delivered, bool* complete)
{
    *delivered = 0;
    *complete = false;
    if (m_nInterval == 0 || m_nAudioLeft > 0) {
        // Capped at the audio left, so a block's length byte cannot land in out. With an interval
        // of 16000 and full reads of 4096, the fourth read asks for 3712.
        const unsigned int want = m_nInterval ? std::min(bytes, m_nAudioLeft) : bytes;
        const ZVON_RESULT result = body.read(socket, out, want, delivered);
        if (m_nInterval) {
            m_nAudioLeft -= std::min(m_nAudioLeft, *delivered);
        }
        return result;
    }
    // The server puts a block after every interval whatever the audio is: it is always cut out.
    unsigned int got = 0;
    if (!m_bInBlock) {
        unsigned char units = 0;
        const ZVON_RESULT result = body.read(socket, &units, 1, &got);
        if (result != ZVON_OK) {
            return result;  // an end here is the stream's end: no block was begun
        }
        // Clearing the whole buffer terminates the text at every length: the longest block, 255
        // units, fills 4080 of the 4081 bytes.
        std::memset(m_pBlock, 0, kMetadataSize);
        m_bInBlock = true;
        m_nBlockBytes = unsigned(units) * 16;
        m_nBlockGot = 0;
    }
    // A length byte of 3 means 48 bytes to collect; 0 skips the loop, and complete stays false. A
    // would-block returns with m_bInBlock and m_nBlockGot kept, so the next step does not read the
    // length byte again.
    while (m_nBlockGot < m_nBlockBytes) {
        const ZVON_RESULT result = body.read(socket, reinterpret_cast<unsigned char*>(m_pBlock) + m_nBlockGot,
                                             m_nBlockBytes - m_nBlockGot, &got);
        if (result == ZVON_ERR_FILE_END) {
            m_bCutInsideBlock = true;
            return ZVON_ERR_NET_SOCKET;
        }
        if (result != ZVON_OK) {
            return result;
        }
        m_nBlockGot += got;
    }
    // Nothing was delivered, so read() hands on the block and steps again for audio.
    m_bInBlock = false;
    m_nAudioLeft = m_nInterval;
    *complete = m_nBlockBytes > 0;
    return ZVON_OK;
}

} // namespace ZVON
