// Fuzz target over the tag reader and the MPEG codec: the bytes as they are, and the bytes cut
// into frames behind valid headers (so that the decoder's side information, Huffman data and
// layer II allocations see arbitrary values), each opened, read to the end and seeked.
#include "Codec.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "../MemoryFileTestSupport.h"
#include "codecs/CodecMPEG.h"
#include "codecs/CodecTag.h"
#include "codecs/MpegDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Reads to the end, or nReads buffers.
void readAll(ZVON::Codec* codec, int nReads = 2000)
{
    static unsigned char buffer[8192];
    for (int guard = 0; guard < nReads; ++guard) {
        unsigned int got = 0;
        if (codec->read(buffer, sizeof(buffer), &got) != ZVON_OK || got == 0) {
            break;
        }
    }
}

// Opens `data` with the codec of `description`; the tag reader moves the start as the probe would.
void once(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const uint8_t* data, size_t size, ZVON_MODE mode)
{
    ZVON::Codec* tags = nullptr;
    ZVON::Codec* codec = nullptr;
    if (ZVON::Codec::create(description, nullptr, &codec) != ZVON_OK) {
        return;
    }
    ZVON::MemoryFile* file = nullptr;
    if (zvontest::openMemoryFile(data, size, &file) != ZVON_OK) {
        codec->release();
        return;
    }
    if (ZVON::Codec::create(ZVON::CodecTag::getDescriptionEx(), nullptr, &tags) == ZVON_OK) {
        tags->setFile(file);
        tags->m_oDescription.open(&tags->m_oState, mode, nullptr);
        tags->detachFile();
        tags->release();
    }
    codec->m_nMode = mode;
    codec->setFile(file);
    if (codec->m_oDescription.open(&codec->m_oState, mode, nullptr) == ZVON_OK) {
        readAll(codec);
        const unsigned int length = codec->m_oState.waveformat->lengthpcm;
        // After a seek a few buffers show the decoder's state is sound; reading each to the end
        // again cost most of the run for little new.
        for (unsigned int at : {0u, length / 3, length ? length - 1 : 0u, length + 5}) {
            if (codec->setPosition(0, at, ZVON_TIMEUNIT_PCM) == ZVON_OK) {
                readAll(codec, 2);
            }
        }
        codec->setPosition(0, 100, ZVON_TIMEUNIT_RAWBYTES);
        readAll(codec, 2);
    }
    codec->release();
}

// Valid headers of every kind the decoder takes, to put in front of fuzzed frame bodies.
const uint8_t kHeaders[][4] = {
    {0xFF, 0xFB, 0x90, 0x64},  // MPEG-1 layer III joint stereo 128 kbit/s 44.1 kHz
    {0xFF, 0xFB, 0x50, 0xC4},  // ... mono 64 kbit/s
    {0xFF, 0xFA, 0x90, 0x44},  // ... with a CRC, stereo
    {0xFF, 0xF3, 0x90, 0x74},  // MPEG-2 layer III joint stereo with intensity
    {0xFF, 0xE3, 0x48, 0xC4},  // MPEG-2.5 layer III mono
    {0xFF, 0xFD, 0x80, 0x04},  // MPEG-1 layer II stereo 128 kbit/s
    {0xFF, 0xFD, 0x50, 0xC4},  // ... mono 64 kbit/s
    {0xFF, 0xF5, 0x80, 0x74},  // MPEG-2 layer II joint stereo
};

std::vector<uint8_t> framed(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    if (size == 0) {
        return out;
    }
    const uint8_t* header = kHeaders[data[0] % (sizeof(kHeaders) / sizeof(kHeaders[0]))];
    ZVON::MpegDecoder decoder;
    ZVON::MpegDecoder::Header h;
    if (decoder.decodeHeader(header, &h, true) != ZVON_OK) {
        return out;
    }
    size_t at = 1;
    while (at < size && out.size() < 16 * 1024) {
        out.insert(out.end(), header, header + 4);
        for (int k = 0; k < h.nFrameSize; ++k) {
            out.push_back(data[at++ % size]);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ZVON::ZVON_CODEC_DESCRIPTION_EX* mpeg = ZVON::CodecMPEG::getDescriptionEx();
    once(mpeg, data, size, 0);
    once(mpeg, data, size, ZVON_MODE_ACCURATE_TIME);
    const std::vector<uint8_t> frames = framed(data, size);
    once(mpeg, frames.data(), frames.size(), 0);
    once(mpeg, frames.data(), frames.size(), ZVON_MODE_ACCURATE_TIME);
    return 0;
}
