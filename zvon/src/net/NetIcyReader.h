// The top layer of an ICY reply: the audio out of the body's content, with the metadata block
// the server puts after every interval cut out and handed on whole. It reads the content the
// transfer framing gives (so a block may span chunks, and a chunk may hold several blocks), and
// a read that would block keeps its place inside a block as inside the audio.
#pragma once

#include "ZvonTypes.h"

namespace ZVON {

class NetSocketBuffer;
class NetTransferReader;

class NetIcyReader {
public:
    static constexpr unsigned int kMetadataSize = 255 * 16 + 1;  // the longest block, terminated

    NetIcyReader() = default;
    ~NetIcyReader();
    NetIcyReader(const NetIcyReader&) = delete;
    NetIcyReader& operator=(const NetIcyReader&) = delete;

    // interval 0: no blocks, the content is the audio. ZVON_ERR_MEMORY when the block buffer
    // cannot be had.
    ZVON_RESULT start(unsigned int interval);
    void release();
    unsigned int getInterval() const { return m_nInterval; }

    // Up to bytes of audio. Results as NetTransferReader::read, and ZVON_ERR_NET_SOCKET when the
    // content ends inside a block (its length byte came, not all of it); an end where a block
    // would start, or between audio bytes, is the audio's end. A whole block is handed to
    // onBlock (the text, terminated) before the audio after it.
    template <typename OnBlock>
    ZVON_RESULT read(NetTransferReader& body, NetSocketBuffer& socket, unsigned char* out, unsigned int bytes,
                     unsigned int* delivered, OnBlock onBlock)
    {
        for (;;) {
            bool complete = false;
            const ZVON_RESULT result = step(body, socket, out, bytes, delivered, &complete);
            if (complete) {
                onBlock(m_pBlock);
            }
            if (result != ZVON_OK || *delivered > 0 || bytes == 0) {
                return result;
            }
        }
    }

    bool isCutInsideBlock() const { return m_bCutInsideBlock; }

private:
    // One step: audio bytes, or a whole block (nothing delivered; *complete when it holds text).
    ZVON_RESULT step(NetTransferReader& body, NetSocketBuffer& socket, unsigned char* out, unsigned int bytes,
                     unsigned int* delivered, bool* complete);

    unsigned int m_nInterval = 0;      // audio bytes between blocks; 0 none
    unsigned int m_nAudioLeft = 0;     // audio bytes before the next block
    bool m_bInBlock = false;           // the block's length byte came
    unsigned int m_nBlockBytes = 0;    // the block's length, bytes
    unsigned int m_nBlockGot = 0;      // bytes of it received
    bool m_bCutInsideBlock = false;
    char* m_pBlock = nullptr;          // owned, kMetadataSize bytes while an interval is set
};

} // namespace ZVON
