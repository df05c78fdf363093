// IMA ADPCM blocks are independent: any block decodes from its own header.
#include "decode/DSPCodecADPCM.h"

#include "ImaAdpcm.h"
#include "SampleSoftware.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

namespace {

// The frames of one block of the sample's compressed data; 0 where its blocks cannot be decoded.
unsigned int blockFramesOf(const SampleSoftware* sample)
{
    if (!sample || sample->m_eFormat != ZVON_SOUND_FORMAT_IMAADPCM || sample->m_nChannels < 1 ||
        sample->m_nChannels > DSPCodec::kMaxChannels || !sample->getBuffer()) {
        return 0;
    }
    const unsigned int blockBytes = sample->m_nBlockAlign;
    if (blockBytes == 0 || sample->getByteLength() < blockBytes) {
        return 0;
    }
    const unsigned int most = IMAAdpcm_MaxSamplesPerBlock(blockBytes, sample->m_nChannels);
    const unsigned int perBlock = sample->m_nBlockFrames ? sample->m_nBlockFrames : most;
    return perBlock <= most ? perBlock : 0;
}

} // namespace

uint64_t DSPCodecADPCM::framesIn(const SampleSoftware* sample)
{
    const unsigned int perBlock = blockFramesOf(sample);
    return perBlock ? uint64_t(sample->getByteLength() / sample->m_nBlockAlign) * perBlock : 0;
}

ZVON_RESULT DSPCodecADPCM::check(const SampleSoftware* sample, unsigned int* blockFrames) const
{
    const unsigned int perBlock = blockFramesOf(sample);
    if (perBlock == 0 || sample->m_nLength == 0) {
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
    // The sound ends where its whole blocks do, whatever length it was told.
    return unsigned(std::min<uint64_t>(framesIn(sample), sample->m_nLength));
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
