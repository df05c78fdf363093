// AIFF and AIFC reading: the chunk walk, the "COMM" description with its extended-precision
// rate, and byte-swapped sample reads. Chunk sizes are never trusted past the end of the file.
#include "codecs/CodecAIFF.h"
#include "ByteOrder.h"
#include "CodecFileAccess.h"

#include "File.h"
#include "SampleFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gAiffCodec;

CodecAIFF::Fields& aiffFieldsOf(Codec* codec)
{
    return *codec->extension<CodecAIFF::Fields>();
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecAIFF::getDescriptionEx()
{
    return Codec::describe<CodecAIFF>(gAiffCodec, "ZVON AIFF Codec", ZVON_SOUND_TYPE_AIFF, ZVON_TIMEUNIT_PCM);
}

double CodecAIFF::ConvertFromIeeeExtended(const uint8_t* bytes)
{
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    const uint32_t high = be32(bytes + 2);
    const uint32_t low = be32(bytes + 6);
    if ((exponent == 0 && high == 0 && low == 0) || exponent == 0x7FFF) {
        return 0.0;
    }
    double value = std::ldexp(double(high), exponent - 16383 - 31) + std::ldexp(double(low), exponent - 16383 - 63);
    return (bytes[0] & 0x80) ? -value : value;
}

ZVON_RESULT CodecAIFF::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    return openInternal(codec, *codec->startOpen<Fields>(ZVON_SOUND_TYPE_AIFF));
}

ZVON_RESULT CodecAIFF::readComm(Codec* codec, Fields& fields, uint32_t size)
{
    // An AIFC description is read only as far as its chunk goes: the compression name after the
    // type is of any length, and short files end right behind it.
    uint8_t comm[kAifcCommBytes] = {};
    const unsigned int need = fields.bAifc ? 22 : 18;
    if (size < need) {
        return ZVON_ERR_FORMAT;
    }
    const unsigned int want = fields.bAifc ? std::min<unsigned int>(size, kAifcCommBytes) : 18;
    ZVON_RESULT result = codecReadExact(codec, comm, want);
    if (result != ZVON_OK) {
        return result;
    }
    if (fields.bAifc) {
        if (std::memcmp(comm + 18, "sowt", 4) == 0) {
            fields.bLittleEndian = true;
        } else if (std::memcmp(comm + 18, "NONE", 4) != 0) {
            return ZVON_ERR_FORMAT;
        }
    }
    ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    const double rate = ConvertFromIeeeExtended(comm + 8);
    if (!std::isfinite(rate) || rate < 1.0 || rate > kMaxRate) {
        return ZVON_ERR_FORMAT;
    }
    wf.frequency = int(rate);
    wf.channels = be16(comm);
    if (SampleFormat::getIntegerFormatFromBits(int(be16(comm + 6)), &wf.format) != ZVON_OK) {
        return ZVON_ERR_FORMAT;
    }
    return wf.channels > 0 ? ZVON_OK : ZVON_ERR_FORMAT;
}

ZVON_RESULT CodecAIFF::openInternal(Codec* codec, Fields& fields)
{
    ZVON_RESULT result = codecSeek(codec, 0);
    if (result != ZVON_OK) {
        return result;
    }
    uint8_t head[12];
    result = codecReadExact(codec, head, 8);
    if (result != ZVON_OK) {
        return result;
    }
    if (std::memcmp(head, "FORM", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    result = codecReadExact(codec, head + 8, 4);
    if (result != ZVON_OK) {
        return result;
    }
    if (std::memcmp(head + 8, "AIFC", 4) == 0) {
        fields.bAifc = true;
    } else if (std::memcmp(head + 8, "AIFF", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    unsigned int fileSize = 0;
    codecFile(codec)->getSize(&fileSize);
    wf.lengthbytes = fileSize;
    const bool seekable = codecFile(codec)->isSeekable();
    if (fileSize == File::kUnknownLength) {
        // A source of no known size (a network stream without a length) cannot bear the sound
        // data's size out: it is an estimate, and the data plays to where it ends.
        codec->m_nFlags &= ~Codec::kFlagLengthKnown;
    }

    // The walk ends at the form's end or the file's, whichever comes first: a form size larger
    // than the file does not fail a file whose chunks were all read.
    // A size of 0 (of the form, or of the sound data) was left open by a writer that could not go
    // back to fill it in (into a pipe): it runs to the file's end.
    // The form's size is a claim too: where the chunks it covers hold no description or no sound
    // data, the walk goes on to the file's end (a file that can seek and has one).
    const uint64_t formEnd = be32(head + 4) ? std::min<uint64_t>(uint64_t(be32(head + 4)) + 8, fileSize) : fileSize;
    const bool toFileEnd = seekable && fileSize != File::kUnknownLength && formEnd < fileSize;
    uint64_t offset = 12;
    bool haveComm = false;
    uint64_t end = formEnd;
    for (;;) {
        if (offset + 8 > end) {
            if (!toFileEnd || end == fileSize || (haveComm && fields.bHaveData)) {
                break;
            }
            end = fileSize;
            continue;
        }
        uint8_t chunk[8];
        result = codecSeek(codec, offset);
        if (result == ZVON_OK) {
            result = codecReadExact(codec, chunk, 8);
        }
        if (result != ZVON_OK) {
            return result;
        }
        const uint64_t body = offset + 8;
        const bool open = be32(chunk + 4) == 0 && std::memcmp(chunk, "SSND", 4) == 0 && fileSize != File::kUnknownLength;
        const uint32_t size = open ? uint32_t(fileSize > body ? fileSize - body : 0) : be32(chunk + 4);
        const uint32_t present = uint32_t(std::min<uint64_t>(size, fileSize > body ? fileSize - body : 0));
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            result = readComm(codec, fields, present);
            if (result != ZVON_OK) {
                return result;
            }
            haveComm = true;
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            if (!fields.bHaveData) {
                // The samples begin the offset word's count of bytes after the two words (the
                // block size is not used). The data is cut to what the file holds: nothing for a
                // chunk shorter than the words, or an offset past its end.
                uint32_t skip = 0;
                if (present >= 8) {
                    uint8_t words[8];
                    result = codecReadExact(codec, words, 8);
                    if (result != ZVON_OK) {
                        return result;
                    }
                    skip = std::min(be32(words), present - 8);
                }
                wf.lengthbytes = present >= 8 ? present - 8 - skip : 0;
                codec->m_nSrcDataOffset = unsigned(body + 8 + skip);
                fields.bHaveData = true;
            }
            if (!seekable) {
                break;
            }
        }
        offset = body + size + (size & 1);
    }
    if (!fields.bHaveData) {
        codec->m_nSrcDataOffset = 0;
        return ZVON_ERR_FILE_BAD;
    }
    if (!haveComm) {
        return ZVON_ERR_FORMAT;
    }
    result = SampleFormat::getSamplesFromBytes(wf.lengthbytes, &wf.lengthpcm, wf.channels, wf.format);
    if (result != ZVON_OK) {
        return result;
    }
    result = SampleFormat::getBytesFromSamples(1, &wf.blockalign, wf.channels, wf.format);
    if (result != ZVON_OK) {
        return result;
    }
    wf.loopstart = 0;
    wf.loopend = wf.lengthpcm ? wf.lengthpcm - 1 : 0;
    result = codecSeek(codec, codec->m_nSrcDataOffset);
    if (result != ZVON_OK) {
        return result;
    }
    codec->m_oState.numsubsounds = 0;
    codec->m_oState.waveformat = &wf;
    return ZVON_OK;
}

ZVON_RESULT CodecAIFF::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = aiffFieldsOf(codec);
    *bytesRead = 0;
    if (!state->waveformat) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    const unsigned int sampleBytes = wf.format == ZVON_SOUND_FORMAT_PCM8    ? 1
                                     : wf.format == ZVON_SOUND_FORMAT_PCM16 ? 2
                                     : wf.format == ZVON_SOUND_FORMAT_PCM24 ? 3
                                                                            : 4;
    // Whole samples only, so that every swap below has its bytes.
    bytes -= bytes % sampleBytes;
    // The sound ends with the "SSND" data, not with the chunks after it.
    unsigned int at = 0;
    ZVON_RESULT result = codecFile(codec)->tell(&at);
    if (result != ZVON_OK) {
        return result;
    }
    const uint64_t dataEnd = uint64_t(codec->m_nSrcDataOffset) + wf.lengthbytes;
    if (at >= dataEnd) {
        return ZVON_ERR_FILE_END;
    }
    bytes = unsigned(std::min<uint64_t>(bytes, dataEnd - at));
    unsigned int got = 0;
    result = codecFile(codec)->read(buffer, 1, bytes, &got);
    if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
        return result;
    }
    got -= got % sampleBytes;
    *bytesRead = got;
    if (!fields.bLittleEndian) {
        uint8_t* p = static_cast<uint8_t*>(buffer);
        if (sampleBytes == 2) {
            for (unsigned int i = 0; i < got; i += 2) {
                std::swap(p[i], p[i + 1]);
            }
        } else if (sampleBytes == 3) {
            for (unsigned int i = 0; i < got; i += 3) {
                std::swap(p[i], p[i + 2]);
            }
        } else if (sampleBytes == 4) {
            for (unsigned int i = 0; i < got; i += 4) {
                std::swap(p[i], p[i + 3]);
                std::swap(p[i + 1], p[i + 2]);
            }
        }
    }
    return result;
}

ZVON_RESULT CodecAIFF::setPositionCallback(ZVON_CODEC_STATE* state, int, unsigned int position, ZVON_TIMEUNIT unit)
{
    Codec* codec = Codec::fromState(state);
    if (!state->waveformat) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (unit != ZVON_TIMEUNIT_PCM) {
        return ZVON_ERR_FORMAT;
    }
    const ZVON_CODEC_WAVEFORMAT& wf = aiffFieldsOf(codec).oWaveFormat;
    unsigned int offset = 0;
    ZVON_RESULT result = SampleFormat::getBytesFromSamples(position, &offset, wf.channels, wf.format);
    if (result != ZVON_OK) {
        return result;
    }
    return codecSeek(codec, uint64_t(codec->m_nSrcDataOffset) + offset);
}

} // namespace ZVON
