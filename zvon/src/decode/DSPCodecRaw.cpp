// Raw PCM blocks: each decodes on its own, so a jump costs nothing; the last block is cut at the
// data's end and the rest of it is silence.
#include "decode/DSPCodecRaw.h"

#include "DSPConvert.h"
#include "DSPFinite.h"
#include "SampleFormat.h"
#include "SampleSoftware.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

// Accepts a sample only if it holds at least one whole frame, which for 16-bit stereo is 2 x 2 = 4
// bytes. The range test relies on the PCM formats being numbered in one run.
ZVON_RESULT DSPCodecRaw::check(const SampleSoftware* sample, unsigned int* blockFrames) const
{
    int bits = 0;
    if (!sample || sample->m_eFormat < ZVON_SOUND_FORMAT_PCM8 || sample->m_eFormat > ZVON_SOUND_FORMAT_PCMFLOAT ||
        sample->m_nChannels < 1 || sample->m_nChannels > kMaxChannels || !sample->getBuffer() ||
        sample->m_nLength == 0 || SampleFormat::getBitsFromFormat(sample->m_eFormat, &bits) != ZVON_OK || bits <= 0 ||
        sample->getByteLength() < unsigned(bits / 8) * unsigned(sample->m_nChannels)) {
        return ZVON_ERR_FORMAT;
    }
    *blockFrames = kBlockFrames;
    return ZVON_OK;
}

// Call it only for a sample check accepted: otherwise the bit count may be 0 and the division
// below fails. A trailing part of a frame is dropped, so 1,001 bytes of 16-bit mono give at most
// 500 frames.
unsigned int DSPCodecRaw::pointAt(const SampleSoftware* sample)
{
    int bits = 0;
    SampleFormat::getBitsFromFormat(sample->m_eFormat, &bits);
    m_pData = sample->getBuffer();
    m_nDataBytes = sample->getByteLength();
    m_nFormat = sample->m_eFormat;
    m_nFrameBytes = unsigned(bits / 8) * unsigned(sample->m_nChannels);
    m_nBlockFrames = kBlockFrames;
    return std::min(m_nDataBytes / m_nFrameBytes, sample->m_nLength);
}

void DSPCodecRaw::decodeBlock(int64_t block, bool)
{
    const unsigned int ch = unsigned(m_nChannels);
    const uint64_t first = uint64_t(block) * kBlockFrames;
    const uint64_t available = uint64_t(m_nDataBytes) / m_nFrameBytes;
    // With 600 frames of data, block 2 starts at 512 and gets 88 frames; block 3 starts at 768 and
    // gets none.
    const unsigned int frames = first < available ? unsigned(std::min<uint64_t>(kBlockFrames, available - first)) : 0;
    if (frames > 0) {
        // Through float, so every format takes the one conversion the mixer uses.
        const uint8_t* source = m_pData + first * m_nFrameBytes;
        ZVON_DSP_Convert(m_afScratch, source, ZVON_SOUND_FORMAT_PCMFLOAT, m_nFormat, frames * ch, 1, 1, 1.0f);
        // Only float data can carry NaN or infinity, and these must go before the conversion to
        // integers.
        if (m_nFormat == ZVON_SOUND_FORMAT_PCMFLOAT)
            ZVON_DSP_SilenceNonFinite(m_afScratch, size_t(frames) * ch);
        ZVON_DSP_Convert(m_pCache, m_afScratch, ZVON_SOUND_FORMAT_PCM16, ZVON_SOUND_FORMAT_PCMFLOAT, frames * ch, 1, 1,
                         1.0f);
    }
    // Clears what the data did not fill, so no samples of the block decoded before remain in the
    // cache.
    std::memset(m_pCache + size_t(frames) * ch, 0, size_t(kBlockFrames - frames) * ch * sizeof(int16_t));
}

} // namespace ZVON
