// IMA ADPCM blocks are independent: any block decodes from its own header.
#include "decode/DSPCodecADPCM.h"

#include "DSPGraph.h"
#include "ImaAdpcm.h"
#include "SampleSoftware.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ZVON {

ZVON_RESULT DSPCodecADPCM::setSample(const SampleSoftware* sample)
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
    const ZVON_RESULT r = reserveCache(perBlock);
    if (r != ZVON_OK) {
        return r;
    }
    std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
    m_pData = sample->getBuffer();
    m_nBlockBytes = blockBytes;
    resetDecode(unsigned(std::min<uint64_t>(uint64_t(blocks) * perBlock, sample->m_nLength)), sample->m_nChannels,
                perBlock);
    return ZVON_OK;
}

void DSPCodecADPCM::decodeBlock(int64_t block, bool)
{
    const uint8_t* source = m_pData + size_t(block) * m_nBlockBytes;
    const ZVON_RESULT r = m_nChannels == 1
        ? IMAAdpcm_DecodeM16(source, m_pCache, 1, m_nBlockBytes, m_nBlockFrames, 1)
        : IMAAdpcm_DecodeS16(source, m_pCache, 1, m_nBlockBytes, m_nBlockFrames);
    if (r != ZVON_OK) {
        std::memset(m_pCache, 0, size_t(m_nBlockFrames) * size_t(m_nChannels) * sizeof(int16_t));
    }
}

} // namespace ZVON
