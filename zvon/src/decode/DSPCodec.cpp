// Decoding in the mixer: the resampler asks for a block, the unit takes any seek or loop count
// the voice posted, then decodes ADPCM blocks into its cache and copies frames out, wrapping at
// the loop end while loops remain and ending at the sound's last frame.
#include "decode/DSPCodec.h"

#include "DSPGraph.h"
#include "ImaAdpcm.h"
#include "MemPool.h"
#include "SampleSoftware.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ZVON {

DSPCodec::~DSPCodec()
{
    ZVON_Memory_Free(m_pCache);
}

ZVON_DSP_DESCRIPTION_EX DSPCodec::makeDescription(ZVON_DSP_CATEGORY category, unsigned int blockFrames)
{
    ZVON_DSP_DESCRIPTION_EX d = {};
    std::strcpy(d.name, "ZVON DSP Codec");
    d.version = 0x10100;
    d.channels = kMaxChannels;
    d.read = readCallback;
    d.type = 1000;
    d.size = int(sizeof(DSPCodec));
    d.format = ZVON_SOUND_FORMAT_PCM16;
    d.category = category;
    d.resamplerblocklength = blockFrames;
    return d;
}

ZVON_RESULT DSPCodec::alloc(const ZVON_DSP_DESCRIPTION_EX* description)
{
    ZVON_RESULT r = DSPResampler::alloc(description);
    if (r != ZVON_OK) {
        return r;
    }
    // The ring is sized for two channels; a mono sample uses half of each frame slot's room.
    m_oDescription.channels = 0;
    if (!m_pCache) {
        m_pCache = static_cast<int16_t*>(ZVON_Memory_Calloc(int(kCachedFrames * kMaxChannels * sizeof(int16_t))));
        if (!m_pCache) {
            return ZVON_ERR_MEMORY;
        }
        m_nCacheFrames = kCachedFrames;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPCodec::release(bool freeThis)
{
    ZVON_Memory_Free(m_pCache);
    m_pCache = nullptr;
    m_nCacheFrames = 0;
    return DSPResampler::release(freeThis);
}

ZVON_RESULT DSPCodec::setSample(const SampleSoftware* sample)
{
    if (!sample || sample->m_eFormat != ZVON_SOUND_FORMAT_IMAADPCM || sample->m_nChannels < 1 ||
        sample->m_nChannels > kMaxChannels || !sample->getBuffer() || sample->m_nLength == 0) {
        return ZVON_ERR_FORMAT;
    }
    const unsigned int blockBytes = sample->m_nBlockAlign;
    const unsigned int bytes = sample->getByteLength();
    if (blockBytes == 0 || bytes < blockBytes) {
        return ZVON_ERR_FORMAT;
    }
    const unsigned int blocks = bytes / blockBytes;
    const unsigned int most = IMAAdpcm_MaxSamplesPerBlock(blockBytes, sample->m_nChannels);
    const unsigned int perBlock = sample->m_nBlockFrames ? sample->m_nBlockFrames : most;
    if (perBlock == 0 || perBlock > most) {
        return ZVON_ERR_FORMAT;
    }
    if (perBlock > m_nCacheFrames) {
        // A rare file with huge blocks: the cache grows once, here on the application thread.
        auto* bigger = static_cast<int16_t*>(ZVON_Memory_Calloc(int(perBlock * kMaxChannels * sizeof(int16_t))));
        if (!bigger) {
            return ZVON_ERR_MEMORY;
        }
        std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
        ZVON_Memory_Free(m_pCache);
        m_pCache = bigger;
        m_nCacheFrames = perBlock;
    }
    std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
    m_pData = sample->getBuffer();
    m_nDataBytes = bytes;
    m_nBlockBytes = blockBytes;
    m_nBlockFrames = perBlock;
    m_nLength = unsigned(std::min<uint64_t>(uint64_t(blocks) * perBlock, sample->m_nLength));
    m_nChannels = sample->m_nChannels;
    m_nRingChannels = m_nChannels;
    m_nDecodePosition = 0;
    m_nCachedBlock = -1;
    m_nSeekRequest = -1;
    m_nSeekSeen = m_nSeekSerial;
    m_nLoopSeen = m_nLoopSerial;
    m_nLoopsLeft = -1;
    setSourceLength(m_nLength);
    resetRing();
    m_nSourcePosition = 0;
    return ZVON_OK;
}

void DSPCodec::postSeek(unsigned int frame)
{
    std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
    m_nSeekRequest = frame;
    ++m_nSeekSerial;
}

void DSPCodec::postLoopCount(int count)
{
    std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
    m_nLoopRequest = count;
    ++m_nLoopSerial;
}

ZVON_RESULT DSPCodec::readCallback(ZVON_DSP_STATE* state, float*, float* out, unsigned int length, int, int)
{
    return static_cast<DSPCodec*>(state->instance)->readInternal(reinterpret_cast<int16_t*>(out), length);
}

ZVON_RESULT DSPCodec::decode(int16_t* out, uint64_t position, unsigned int frames)
{
    const int ch = m_nChannels;
    while (frames > 0) {
        const int64_t block = int64_t(position / m_nBlockFrames);
        if (block != m_nCachedBlock) {
            const uint8_t* source = m_pData + size_t(block) * m_nBlockBytes;
            ZVON_RESULT r = ch == 1 ? IMAAdpcm_DecodeM16(source, m_pCache, 1, m_nBlockBytes, m_nBlockFrames, 1)
                                    : IMAAdpcm_DecodeS16(source, m_pCache, 1, m_nBlockBytes, m_nBlockFrames);
            if (r != ZVON_OK) {
                // A damaged block plays as silence.
                std::memset(m_pCache, 0, size_t(m_nBlockFrames) * size_t(ch) * sizeof(int16_t));
            }
            m_nCachedBlock = block;
        }
        const unsigned int inBlock = unsigned(position % m_nBlockFrames);
        const unsigned int n = std::min(frames, m_nBlockFrames - inBlock);
        std::memcpy(out, m_pCache + size_t(inBlock) * size_t(ch), size_t(n) * size_t(ch) * sizeof(int16_t));
        out += size_t(n) * size_t(ch);
        position += n;
        frames -= n;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPCodec::readInternal(int16_t* out, unsigned int frames)
{
    const int ch = m_nChannels;
    if ((getFlags() & kFlagDisconnectPending) || !m_pData) {
        std::memset(out, 0, size_t(frames) * size_t(ch) * sizeof(int16_t));
        return m_pData ? ZVON_OK : ZVON_ERR_FILE_END;
    }
    // Of several seeks posted since the last block, only the latest counts.
    if (m_nSeekSeen != m_nSeekSerial) {
        m_nSeekSeen = m_nSeekSerial;
        if (m_nSeekRequest >= 0) {
            m_nDecodePosition = std::min<uint64_t>(uint64_t(m_nSeekRequest), m_nLength);
        }
    }
    if (m_nLoopSeen != m_nLoopSerial) {
        m_nLoopSeen = m_nLoopSerial;
        m_nLoopsLeft = m_nLoopRequest;
    }
    const DSPPlayState& play = getPlayState();
    while (frames > 0) {
        const bool looping = (play.mode & (ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI)) && m_nLoopsLeft != 0 &&
                             play.loopLength > 0 && uint64_t(play.loopStart) + play.loopLength <= m_nLength;
        const uint64_t end = looping ? uint64_t(play.loopStart) + play.loopLength : m_nLength;
        if (m_nDecodePosition >= end) {
            if (!looping) {
                std::memset(out, 0, size_t(frames) * size_t(ch) * sizeof(int16_t));
                return ZVON_ERR_FILE_END;
            }
            m_nDecodePosition = play.loopStart;
            if (m_nLoopsLeft > 0) {
                --m_nLoopsLeft;
            }
            continue;
        }
        const unsigned int n = unsigned(std::min<uint64_t>(frames, end - m_nDecodePosition));
        decode(out, m_nDecodePosition, n);
        m_nDecodePosition += n;
        out += size_t(n) * size_t(ch);
        frames -= n;
    }
    return ZVON_OK;
}

} // namespace ZVON
