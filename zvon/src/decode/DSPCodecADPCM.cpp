// IMA ADPCM blocks are independent: any block decodes from its own header.
#include "decode/DSPCodecADPCM.h"

#include "ImaAdpcm.h"
#include "SampleSoftware.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

ZVON_RESULT DSPCodecADPCM::check(const SampleSoftware* sample, unsigned int* blockFrames) const
{
    if (!sample || sample->m_eFormat != ZVON_SOUND_FORMAT_IMAADPCM || sample->m_nChannels < 1 ||
        sample->m_nChannels > kMaxChannels || !sample->getBuffer() || sample->m_nLength == 0) {
        return ZVON_ERR_FORMAT;
    }
    const unsigned int blockBytes = sample->m_nBlockAlign;
    if (blockBytes == 0 || sample->getByteLength() < blockBytes) {
        return ZVON_ERR_FORMAT;
    }
    const unsigned int most = IMAAdpcm_MaxSamplesPerBlock(blockBytes, sample->m_nChannels);
    const unsigned int perBlock = sample->m_nBlockFrames ? sample->m_nBlockFrames : most;
    if (perBlock == 0 || perBlock > most) {
        return ZVON_ERR_FORMAT;
    }
    *blockFrames = perBlock;
    return ZVON_OK;
}

unsigned int DSPCodecADPCM::pointAt(const SampleSoftware* sample)
{
    m_pData = sample->getBuffer();
    m_nBlockBytes = sample->m_nBlockAlign;
    check(sample, &m_nBlockFrames);
    const unsigned int blocks = sample->getByteLength() / m_nBlockBytes;
    return unsigned(std::min<uint64_t>(uint64_t(blocks) * m_nBlockFrames, sample->m_nLength));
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
