// RIFF WAVE reading: the chunk walk, format checks, PCM reads, IMA ADPCM block decoding, seeks
// and cue points. Sizes in the file are never trusted: every chunk is read only as far as it
// lies inside the file, and the data chunk is cut to the bytes actually present.
#include "CodecWav.h"
#include "ByteOrder.h"
#include "CodecFileAccess.h"
#include "PoolBytes.h"

#include "File.h"
#include "ImaAdpcm.h"
#include "MemPool.h"
#include "SampleFormat.h"
#include "SoundI.h"
#include "ZvonString.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gWavCodec;

// LIST chunks may hold LIST chunks; deeper nesting than this is not audio metadata but an
// attempt to exhaust the stack.
constexpr int kMaxListDepth = 8;

// The standard subtype identifiers of the extensible format end in these 14 bytes; the first
// two bytes are the plain format tag.
constexpr uint8_t kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

CodecWav::Fields& wavFieldsOf(Codec* codec)
{
    return *codec->extension<CodecWav::Fields>();
}

unsigned int fileSize(Codec* codec)
{
    unsigned int size = 0;
    if (codecFile(codec)->getSize(&size) != ZVON_OK) {
        return 0;
    }
    return size;
}

ZVON_RESULT parseChunkDepth(Codec* codec, CodecWav::Fields& fields, uint32_t size, int depth);

// Whether a chunk's header begins at `at`: four characters of text and a size the file holds.
bool chunkAt(Codec* codec, uint64_t at, uint64_t end)
{
    uint8_t header[8];
    if (at + 8 > end || codecReadAt(codec, at, header, 8) != ZVON_OK) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (header[i] < 0x20 || header[i] > 0x7E) {
            return false;
        }
    }
    return le32(header + 4) <= end - at - 8;
}

} // namespace

CodecWav::WaveFormat CodecWav::WaveFormat::parse(const uint8_t (&chunk)[kFormatChunkBytes])
{
    WaveFormat f;
    f.nTag = le16(chunk + 0);
    f.nChannels = le16(chunk + 2);
    f.nRate = le32(chunk + 4);
    f.nBytesPerSecond = le32(chunk + 8);
    f.nBlockAlign = le16(chunk + 12);
    f.nBits = le16(chunk + 14);
    f.nExtraSize = le16(chunk + 16);
    f.nSamplesPerBlock = le16(chunk + 18);
    f.nChannelMask = le32(chunk + 20);
    std::memcpy(f.aSubtype, chunk + 24, sizeof(f.aSubtype));
    return f;
}

ZVON_CODEC_DESCRIPTION_EX* CodecWav::getDescriptionEx()
{
    return Codec::describe<CodecWav>(gWavCodec, "ZVON Wav Codec", ZVON_SOUND_TYPE_WAV,
                                     ZVON_TIMEUNIT_PCM | ZVON_TIMEUNIT_RAWBYTES);
}

ZVON_RESULT CodecWav::parseChunk(Codec* codec, Fields& fields, uint32_t size)
{
    // A form size of 0 was left open by its writer (into a pipe), as a data size may be: the
    // chunks run to the file's end. A size is a claim like any other: where the chunks it covers
    // hold no format or no data, the walk goes on to the file's end.
    unsigned int start = 0;
    ZVON_RESULT result = codecFile(codec)->tell(&start);
    if (result == ZVON_OK) {
        result = parseChunkDepth(codec, fields, size ? size : 0xFFFFFFFFu, 0);
    }
    if (result == ZVON_OK && size && (!fields.bHaveFormat || !fields.bHaveData)) {
        result = codecSeek(codec, start);
        if (result == ZVON_OK) {
            result = parseChunkDepth(codec, fields, 0xFFFFFFFFu, 0);
        }
    }
    return result;
}

namespace {

ZVON_RESULT parseChunkDepth(Codec* codec, CodecWav::Fields& fields, uint32_t size, int depth)
{
    unsigned int start = 0;
    ZVON_RESULT result = codecFile(codec)->tell(&start);
    if (result != ZVON_OK) {
        return result;
    }
    const uint64_t end = fileSize(codec);
    uint64_t offset = start;
    uint64_t total = 4;  // the form or list type already read
    while (total < size && offset + 8 <= end) {
        uint8_t header[8];
        if (codecSeek(codec, offset) != ZVON_OK || codecReadExact(codec, header, 8) != ZVON_OK) {
            break;
        }
        const uint32_t chunkSize = le32(header + 4);
        const uint64_t dataAt = offset + 8;
        // What of the chunk lies inside the file.
        const uint32_t present = uint32_t(std::min<uint64_t>(chunkSize, end - dataAt));
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (!fields.bHaveFormat) {
                std::memset(fields.aFormatChunk, 0, sizeof(fields.aFormatChunk));
                const unsigned int want = std::min<unsigned int>(present, CodecWav::kFormatChunkBytes);
                result = codecReadExact(codec, fields.aFormatChunk, want);
                if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
                    return result;
                }
                // A format shorter than the basic 16 bytes describes nothing usable.
                fields.bHaveFormat = present >= 16;
            }
        } else if (std::memcmp(header, "fact", 4) == 0) {
            uint8_t word[4];
            if (present >= 4 && codecReadExact(codec, word, 4) == ZVON_OK) {
                fields.nFactLength = le32(word);
            }
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!fields.bHaveData) {
                fields.bHaveData = true;
                fields.nRawLength = present;
                codec->m_nSrcDataOffset = static_cast<unsigned int>(dataAt);
                if (chunkSize == 0 && dataAt < end && end != File::kUnknownLength && !chunkAt(codec, dataAt, end)) {
                    // A writer that could not go back to fill the size in (into a pipe) may leave
                    // it 0: the data runs to the file's end, and nothing after it is a chunk.
                    fields.nRawLength = uint32_t(end - dataAt);
                    break;
                }
            }
        } else if (std::memcmp(header, "LIST", 4) == 0) {
            uint8_t type[4];
            if (present >= 4 && depth < kMaxListDepth && codecReadExact(codec, type, 4) == ZVON_OK) {
                result = parseChunkDepth(codec, fields, present, depth + 1);
                if (result != ZVON_OK) {
                    return result;
                }
            }
        } else if (std::memcmp(header, "cue ", 4) == 0) {
            result = CodecWav::readCue(codec, fields, present);
            if (result != ZVON_OK) {
                return result;
            }
        } else if (std::memcmp(header, "labl", 4) == 0) {
            CodecWav::readLabel(codec, fields, present);
        } else if (std::memcmp(header, "smpl", 4) == 0) {
            uint8_t smpl[60];
            if (present >= sizeof(smpl) && codecReadExact(codec, smpl, sizeof(smpl)) == ZVON_OK && le32(smpl + 28) != 0) {
                fields.nLoopStart = le32(smpl + 44);
                fields.nLoopEnd = le32(smpl + 48);
            }
        }
        const uint64_t advance = 8 + uint64_t(chunkSize) + (chunkSize & 1);
        offset += advance;
        total += advance;
    }
    return ZVON_OK;
}

} // namespace

ZVON_RESULT CodecWav::readCue(Codec* codec, Fields& fields, uint32_t size)
{
    uint8_t word[4];
    if (size < 4 || codecReadExact(codec, word, 4) != ZVON_OK) {
        return ZVON_OK;
    }
    // The count cannot promise more points than the chunk holds.
    const uint32_t count = std::min<uint32_t>(le32(word), (size - 4) / 24);
    ZVON_Memory_FreeAndClear(fields.pSync);
    fields.nSync = 0;
    if (count == 0) {
        return ZVON_OK;
    }
    fields.pSync = static_cast<PendingSync*>(ZVON_Memory_Calloc(poolBytes(count, sizeof(PendingSync))));
    if (!fields.pSync) {
        return ZVON_ERR_MEMORY;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t cue[24];
        if (codecReadExact(codec, cue, sizeof(cue)) != ZVON_OK) {
            break;
        }
        PendingSync& point = fields.pSync[fields.nSync++];
        point.nId = le32(cue + 0);
        point.nOffset = le32(cue + 20);
        point.sName[0] = '\0';
    }
    return ZVON_OK;
}

ZVON_RESULT CodecWav::readLabel(Codec* codec, Fields& fields, uint32_t size)
{
    uint8_t word[4];
    if (size < 4 || codecReadExact(codec, word, 4) != ZVON_OK) {
        return ZVON_OK;
    }
    const uint32_t id = le32(word);
    for (int i = 0; i < fields.nSync; ++i) {
        PendingSync& point = fields.pSync[i];
        if (point.nId != id) {
            continue;
        }
        const unsigned int length = std::min<unsigned int>(size - 4, kSyncNameLength - 1);
        unsigned int got = 0;
        codecFile(codec)->read(point.sName, 1, length, &got);
        point.sName[got] = '\0';
        break;
    }
    return ZVON_OK;
}

ZVON_RESULT CodecWav::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    const ZVON_RESULT result = openInternal(codec, *codec->startOpen<Fields>(ZVON_SOUND_TYPE_WAV), mode);
    return result == ZVON_OK ? result : codec->refuseOpen<CodecWav>(result);
}

ZVON_RESULT CodecWav::openInternal(Codec* codec, Fields& fields, ZVON_MODE mode)
{
    ZVON_CODEC_STATE* state = &codec->m_oState;
    uint8_t header[12];
    if (codecSeek(codec, 0) != ZVON_OK || codecReadExact(codec, header, sizeof(header)) != ZVON_OK ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    codec->m_nSrcDataOffset = 0xFFFFFFFFu;
    ZVON_RESULT result = parseChunk(codec, fields, le32(header + 4));
    if (result != ZVON_OK) {
        return result;
    }
    if (!fields.bHaveFormat || !fields.bHaveData) {
        codec->m_nSrcDataOffset = 0;
        return ZVON_ERR_FORMAT;
    }
    const WaveFormat& fmt = fields.oFormat = WaveFormat::parse(fields.aFormatChunk);
    if (fmt.nChannels == 0 || fmt.nChannels > 16 || fmt.nRate == 0 || fmt.nRate > 0x7FFFFFFF) {
        return ZVON_ERR_FORMAT;
    }
    if (fileSize(codec) == File::kUnknownLength) {
        // A source of no known size (a network stream without a length) cannot bear the data
        // chunk's size out: it is an estimate, and the data plays to where it ends, as a file
        // cut short plays what it holds.
        codec->m_nFlags &= ~Codec::kFlagLengthKnown;
    }
    ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    std::memset(&wf, 0, sizeof(wf));
    wf.channels = fmt.nChannels;
    wf.frequency = int(fmt.nRate);
    wf.lengthbytes = fields.nRawLength;

    uint16_t tag = fmt.nTag;
    if (tag == kTagExtensible) {
        if (fmt.nExtraSize < 22 || std::memcmp(fmt.aSubtype + 2, kSubtypeTail, sizeof(kSubtypeTail)) != 0 ||
            fmt.aSubtype[1] != 0 || (fmt.aSubtype[0] != kTagPCM && fmt.aSubtype[0] != kTagFloat)) {
            return ZVON_ERR_FORMAT;
        }
        tag = fmt.aSubtype[0];
        wf.channelmask = fmt.nChannelMask;
    }
    if (tag == kTagPCM || tag == kTagFloat) {
        if (tag == kTagFloat) {
            if (fmt.nBits != 32) {
                return ZVON_ERR_FORMAT;
            }
            wf.format = ZVON_SOUND_FORMAT_PCMFLOAT;
        } else if (SampleFormat::getIntegerFormatFromBits(int(fmt.nBits), &wf.format) != ZVON_OK) {
            return ZVON_ERR_FORMAT;
        }
        // The frame size follows from the format; a header's own block align may lie.
        wf.blockalign = unsigned(fmt.nChannels) * fmt.nBits / 8;
        wf.lengthpcm = static_cast<unsigned int>(uint64_t(fields.nRawLength) * 8 / fmt.nBits / fmt.nChannels);
    } else if (tag == kTagImaAdpcm || tag == kTagImaAdpcmAlt) {
        unsigned int perBlock = fmt.nSamplesPerBlock;
        const unsigned int most = IMAAdpcm_MaxSamplesPerBlock(fmt.nBlockAlign, fmt.nChannels);
        if (perBlock == 0) {
            perBlock = most;
        }
        if (perBlock == 0 || perBlock > most) {
            return ZVON_ERR_FORMAT;
        }
        fields.nSamplesPerBlock = perBlock;
        fields.bCompressed = (mode & ZVON_MODE_CREATE_COMPRESSED) != 0;
        const uint64_t blocks = fields.nRawLength / fmt.nBlockAlign;
        // Every stored block plays whole; "fact" is kept for callers but does not cut the last.
        const uint64_t frames = blocks * perBlock;
        wf.lengthpcm = static_cast<unsigned int>(std::min<uint64_t>(frames, 0xFFFFFFFEu));
        if (fields.bCompressed) {
            if (fmt.nChannels > 2) {
                return ZVON_ERR_TOO_MANY_CHANNELS;
            }
            wf.format = ZVON_SOUND_FORMAT_IMAADPCM;
            wf.blockalign = fmt.nBlockAlign;
            wf.blockframes = perBlock;
        } else {
            wf.format = ZVON_SOUND_FORMAT_PCM16;
            wf.blockalign = unsigned(fmt.nChannels) * 2 * perBlock;
            fields.nBlockBytes = fmt.nBlockAlign;
            fields.pBlock = static_cast<uint8_t*>(ZVON_Memory_Alloc(int(fields.nBlockBytes)));
            if (!fields.pBlock || codec->allocDecodeBuffer(wf.blockalign) != ZVON_OK) {
                return ZVON_ERR_MEMORY;
            }
        }
    } else {
        // MPEG inside a WAVE (0x50, 0x55) is left for the MPEG codec; others are unknown.
        return ZVON_ERR_FORMAT;
    }
    wf.loopstart = 0;
    wf.loopend = wf.lengthpcm ? wf.lengthpcm - 1 : 0;
    if (fields.nLoopStart < fields.nLoopEnd) {
        wf.loopstart = fields.nLoopStart;
        wf.loopend = fields.nLoopEnd;
        wf.mode = ZVON_MODE_LOOP_NORMAL;
    }
    codec->m_nBlockAlign = wf.blockalign;
    state->waveformat = &wf;
    state->numsubsounds = 0;
    return codecSeek(codec, codec->m_nSrcDataOffset);
}

void CodecWav::freeFields(Fields& fields)
{
    ZVON_Memory_FreeAndClear(fields.pBlock);
    fields.nBlockBytes = 0;
    ZVON_Memory_FreeAndClear(fields.pSync);
    fields.nSync = 0;
}

ZVON_RESULT CodecWav::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = wavFieldsOf(codec);
    *bytesRead = 0;
    if (!state->waveformat) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (fields.nBlockBytes) {
        return readAdpcm(codec, fields, buffer, bytes, bytesRead);
    }
    unsigned int position = 0;
    ZVON_RESULT result = codecFile(codec)->tell(&position);
    if (result != ZVON_OK) {
        return result;
    }
    // Only whole frames are audio: a cut-off last frame is dropped.
    uint64_t playable = fields.nRawLength;
    if (state->waveformat->format != ZVON_SOUND_FORMAT_IMAADPCM) {
        playable = uint64_t(state->waveformat->lengthpcm) * state->waveformat->blockalign;
    }
    const uint64_t end = uint64_t(codec->m_nSrcDataOffset) + playable;
    if (position >= end) {
        return ZVON_ERR_FILE_END;
    }
    const unsigned int want = static_cast<unsigned int>(std::min<uint64_t>(bytes, end - position));
    unsigned int got = 0;
    if (state->waveformat->format == ZVON_SOUND_FORMAT_PCM16) {
        // As 16-bit items, so that a byte-swapping file swaps them.
        unsigned int items = 0;
        result = codecFile(codec)->read(buffer, 2, want / 2, &items);
        got = items * 2;
    } else {
        result = codecFile(codec)->read(buffer, 1, want, &got);
    }
    if (state->waveformat->format == ZVON_SOUND_FORMAT_PCM8) {
        uint8_t* p = static_cast<uint8_t*>(buffer);
        for (unsigned int i = 0; i < got; ++i) {
            p[i] ^= 0x80;  // unsigned to signed: minus 128
        }
    }
    *bytesRead = got;
    if (result != ZVON_OK) {
        return result;
    }
    return want < bytes ? ZVON_ERR_FILE_END : ZVON_OK;
}

ZVON_RESULT CodecWav::readAdpcm(Codec* codec, Fields& fields, void* buffer, unsigned int bytes,
                                unsigned int* bytesRead)
{
    const int channels = fields.oFormat.nChannels;
    const unsigned int out = fields.nSamplesPerBlock * unsigned(channels) * 2;
    if (bytes < out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    unsigned int position = 0;
    ZVON_RESULT result = codecFile(codec)->tell(&position);
    if (result != ZVON_OK) {
        return result;
    }
    // A block that would run past the data chunk is not audio (it is cut short, or other chunks
    // follow the data).
    if (uint64_t(position) + fields.nBlockBytes > uint64_t(codec->m_nSrcDataOffset) + fields.nRawLength) {
        return ZVON_ERR_FILE_END;
    }
    result = codecReadExact(codec, fields.pBlock, fields.nBlockBytes);
    if (result != ZVON_OK) {
        return result;
    }
    int16_t* dest = static_cast<int16_t*>(buffer);
    if (channels == 1) {
        result = IMAAdpcm_DecodeM16(fields.pBlock, dest, 1, fields.nBlockBytes, fields.nSamplesPerBlock, 1);
    } else if (channels == 2) {
        result = IMAAdpcm_DecodeS16(fields.pBlock, dest, 1, fields.nBlockBytes, fields.nSamplesPerBlock);
    } else {
        result = IMAAdpcm_DecodeMulti(fields.pBlock, dest, fields.nBlockBytes, fields.nSamplesPerBlock, channels);
    }
    if (result != ZVON_OK) {
        return result;
    }
    *bytesRead = out;
    return ZVON_OK;
}

ZVON_RESULT CodecWav::setPositionCallback(ZVON_CODEC_STATE* state, int, unsigned int position, ZVON_TIMEUNIT unit)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = wavFieldsOf(codec);
    const ZVON_CODEC_WAVEFORMAT* wf = state->waveformat;
    if (!wf) {
        return ZVON_ERR_INTERNAL;
    }
    const uint64_t data = codec->m_nSrcDataOffset;
    if (unit == ZVON_TIMEUNIT_RAWBYTES) {
        return codecSeek(codec, data + std::min<uint64_t>(position, fields.nRawLength));
    }
    if (unit != ZVON_TIMEUNIT_PCM) {
        return ZVON_ERR_FORMAT;
    }
    position = std::min(position, wf->lengthpcm);
    if (!fields.nBlockBytes) {
        if (wf->format == ZVON_SOUND_FORMAT_IMAADPCM) {
            // Compressed data moves by whole blocks.
            const uint64_t block = fields.nSamplesPerBlock ? position / fields.nSamplesPerBlock : 0;
            return codecSeek(codec, data + block * wf->blockalign);
        }
        return codecSeek(codec, data + uint64_t(position) * wf->blockalign);
    }
    // ADPCM: go to the block holding the frame, then decode and drop the frames before it.
    const unsigned int block = position / fields.nSamplesPerBlock;
    ZVON_RESULT result = codecSeek(codec, data + uint64_t(block) * fields.nBlockBytes);
    if (result != ZVON_OK) {
        return result;
    }
    const unsigned int frameBytes = unsigned(fields.oFormat.nChannels) * 2;
    uint64_t discard = uint64_t(position - block * fields.nSamplesPerBlock) * frameBytes;
    uint8_t scratch[1000];
    const unsigned int piece = sizeof(scratch) - sizeof(scratch) % frameBytes;
    while (discard > 0) {
        const unsigned int n = static_cast<unsigned int>(std::min<uint64_t>(discard, piece));
        unsigned int got = 0;
        result = codec->read(scratch, n, &got);
        if (result != ZVON_OK) {
            return result;
        }
        if (got == 0) {
            break;
        }
        discard -= got;
    }
    return ZVON_OK;
}

ZVON_RESULT CodecWav::soundCreateCallback(ZVON_CODEC_STATE* state, int, Sound* sound)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = wavFieldsOf(codec);
    if (fields.nSync == 0 || !sound) {
        return ZVON_OK;
    }
    SoundI* target = static_cast<SoundI*>(sound);
    ZVON_RESULT result = ZVON_OK;
    for (int i = 0; i < fields.nSync && result == ZVON_OK; ++i) {
        const PendingSync& point = fields.pSync[i];
        result = target->addSyncPoint(point.nOffset, ZVON_TIMEUNIT_PCM, point.sName, nullptr, 0, false);
    }
    if (result == ZVON_OK) {
        result = target->syncPointFixIndices();
    }
    ZVON_Memory_FreeAndClear(fields.pSync);
    fields.nSync = 0;
    return result;
}

ZVON_RESULT CodecWav::canPointCallback(ZVON_CODEC_STATE* state)
{
    Codec* codec = Codec::fromState(state);
    const Fields& fields = wavFieldsOf(codec);
    const uint16_t tag = fields.oFormat.nTag == kTagExtensible ? fields.oFormat.aSubtype[0] : fields.oFormat.nTag;
    if ((tag == kTagPCM || tag == kTagFloat) && fields.oFormat.nBits != 8) {
        return ZVON_OK;
    }
    return ZVON_ERR_MEMORY_CANNOT_POINT;
}

} // namespace ZVON
