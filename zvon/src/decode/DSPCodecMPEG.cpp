// MPEG frames decoded one per block: the frame table of the sample's codec finds frame n, so a
// jump costs the pre-roll frames only and lands on the same samples a whole decode gives.
#include "decode/DSPCodecMPEG.h"

#include "Codec.h"
#include "SampleSoftware.h"
#include "codecs/CodecMPEG.h"
#include "codecs/CodecZSB.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

bool DSPCodecMPEG::frameTable(const SampleSoftware* sample, FrameTable* table)
{
    // The MPEG codec's for a file, the bank's for a subsound of a sound bank.
    if (const CodecMPEG::Fields* fields = CodecMPEG::fieldsOfSound(sample)) {
        table->pOffsets = fields->pFrameOffsets;
        table->nFrames = fields->nFrames;
        table->nFrameSamples = fields->nPcmFrameBytes / 2 / unsigned(sample->m_nChannels);
        table->pFile = fields;
        table->bBank = false;
    } else if (const CodecZSB::MpegFrames* frames = CodecZSB::mpegFramesOfSound(sample)) {
        table->pOffsets = frames->pOffsets;
        table->nFrames = frames->nFrames;
        table->nFrameSamples = frames->nFrameSamples;
        table->bBank = true;
    } else {
        return false;
    }
    return table->pOffsets && table->nFrames > 0 && table->nFrameSamples > 0 &&
           table->nFrameSamples <= MpegDecoder::kMaxSamplesPerFrame;
}

ZVON_RESULT DSPCodecMPEG::check(const SampleSoftware* sample, unsigned int* blockFrames) const
{
    FrameTable table;
    if (!sample || sample->m_eFormat != ZVON_SOUND_FORMAT_MPEG || sample->m_nChannels < 1 ||
        sample->m_nChannels > kMaxChannels || !sample->getBuffer() || sample->m_nLength == 0 ||
        !frameTable(sample, &table)) {
        return ZVON_ERR_FORMAT;
    }
    *blockFrames = table.nFrameSamples;
    return ZVON_OK;
}

uint64_t DSPCodecMPEG::framesIn(const SampleSoftware* sample)
{
    FrameTable table;
    if (!sample || sample->m_nChannels < 1 || !frameTable(sample, &table)) {
        return 0;
    }
    const uint64_t decoded = uint64_t(table.nFrames) * table.nFrameSamples;
    return table.pFile ? CodecMPEG::playedOf(*table.pFile, decoded) : decoded;
}

unsigned int DSPCodecMPEG::pointAt(const SampleSoftware* sample)
{
    FrameTable table;
    frameTable(sample, &table);
    m_pData = sample->getBuffer();
    m_nDataBytes = sample->getByteLength();
    m_pFrameOffsets = table.pOffsets;
    m_nFrames = table.nFrames;
    m_pFile = table.pFile;
    m_bBank = table.bBank;
    m_nBlockFrames = table.nFrameSamples;
    // The sound ends where its frames do, whatever length it was told.
    return unsigned(std::min<uint64_t>(sample->m_nLength, framesIn(sample)));
}

uint64_t DSPCodecMPEG::decodedAt(uint64_t position, uint64_t* run) const
{
    // A file's frames play as its codec reads them: after the encoder's delay, without the
    // padding where the frame count places it (the data may go on after it).
    return m_pFile ? CodecMPEG::decodedAt(*m_pFile, position, run) : DSPCodec::decodedAt(position, run);
}

void DSPCodecMPEG::decodeFrame(int64_t index, int16_t* out)
{
    const size_t silence = size_t(m_nBlockFrames) * size_t(m_nChannels) * sizeof(int16_t);
    if (index < 0 || index >= int64_t(m_nFrames)) {
        std::memset(out, 0, silence);
        return;
    }
    const unsigned int at = m_pFrameOffsets[index];
    MpegDecoder::Header header;
    if (uint64_t(at) + 4 > m_nDataBytes || m_oDecoder.decodeHeader(m_pData + at, &header, m_bBank) != ZVON_OK ||
        uint64_t(at) + 4 + unsigned(header.nFrameSize) > m_nDataBytes ||
        header.nFrameSize + 4 > MpegDecoder::kMaxFrameBytes) {
        std::memset(out, 0, silence);
        return;
    }
    const int bytes = header.nFrameSize + 4;
    std::memcpy(m_aFrame, m_pData + at, size_t(bytes));
    int samples = 0;
    if (m_oDecoder.decodeFrame(m_aFrame, bytes, out, m_nChannels, &samples) != ZVON_OK || samples == 0) {
        std::memset(out, 0, silence);
    }
}

void DSPCodecMPEG::decodeBlock(int64_t block, bool next)
{
    if (!next) {
        // A jump: the decoder starts afresh a few frames before and throws those away.
        m_oDecoder.reset();
        for (int64_t k = std::max<int64_t>(0, block - kPreRollFrames); k < block; ++k) {
            decodeFrame(k, m_aDiscard);
        }
    }
    decodeFrame(block, m_pCache);
}

} // namespace ZVON
