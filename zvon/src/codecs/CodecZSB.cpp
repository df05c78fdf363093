// ZSB sound banks: the bank header (descrambled when a key is given), the sample-header block
// with its bounds checks and the shared cache of header blocks, the per-sample wave formats,
// reads of PCM, float, IMA ADPCM and MPEG data spread to the bank's largest channel count, seeks
// per subsound, and the sample defaults and sync points given to each sound.
#include "codecs/CodecZSB.h"
#include "ByteOrder.h"
#include "CodecFileAccess.h"
#include "PoolBytes.h"

#include "File.h"
#include "ImaAdpcm.h"
#include "MemPool.h"
#include "MemoryTracker.h"
#include "MemoryFile.h"
#include "SampleFormat.h"
#include "SoundI.h"
#include "codecs/CodecMPEG.h"
#include "codecs/MpegDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace ZVON {

// A bank's parsed sample headers. Shared between banks whose bank header and header block are
// equal (version 0x40000 on); owned by its one bank otherwise.
struct CodecZSB::CacheEntry {
    uint8_t aKey[kBankHeaderBytes];  // the bank header
    uint8_t* pOriginal;      // the header block as read: the rest of the key
    uint8_t* pBlock;         // the header block the bank uses (distance defaults, speaker bits)
    uint32_t nBlockBytes;
    int nSamples;
    uint32_t* pHeaderAt;     // per sample: offset in the block of its header (full or basic)
    uint32_t* pDataOffset;   // per sample: file offset of its data
    int32_t* pSyncAt;        // per sample: offset in the block of its "SYNC" block, -1 without
    int nReferences;
    bool bLinked;            // in the process-wide list
    CacheEntry* pNext;
};

namespace {

ZVON_CODEC_DESCRIPTION_EX gZsbCodec;

// The process-wide list of shared entries; banks open and close on any thread.
std::mutex gCacheLock;
CodecZSB::CacheEntry* gCacheHead = nullptr;
int gCacheCount = 0;

CodecZSB::Fields& zsbFieldsOf(Codec* codec)
{
    return *codec->extension<CodecZSB::Fields>();
}

void putLeFloat(uint8_t* p, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(bits >> (8 * i));
    }
}

void freeEntry(CodecZSB::CacheEntry* entry)
{
    if (!entry) {
        return;
    }
    ZVON_Memory_Free(entry->pOriginal);
    ZVON_Memory_Free(entry->pBlock);
    ZVON_Memory_Free(entry->pHeaderAt);
    ZVON_Memory_Free(entry->pDataOffset);
    ZVON_Memory_Free(entry->pSyncAt);
    ZVON_Memory_Free(entry);
}

// Walks the header block: each header and "SYNC" block must lie inside it.
ZVON_RESULT parseBlock(CodecZSB::CacheEntry& e, uint32_t bankMode, uint64_t firstData)
{
    uint64_t running = firstData;
    uint64_t at = 0;
    const uint64_t end = e.nBlockBytes;
    for (int i = 0; i < e.nSamples; ++i) {
        if (i == 0 || !(bankMode & CodecZSB::kBankBasicHeaders)) {
            if (at + CodecZSB::kFullHeaderBytes > end) {
                return ZVON_ERR_FILE_BAD;
            }
            const uint8_t* h = e.pOriginal + at;
            uint64_t step = le16(h);
            if (step == 0xFFFF) {
                step = le32(h + 72);
                if (step < 0xFFFF) {
                    return ZVON_ERR_UNSUPPORTED;
                }
            }
            // A header shorter than its fields would overlap the next one.
            if (step < CodecZSB::kFullHeaderBytes) {
                return ZVON_ERR_FILE_BAD;
            }
            if (le16(h + 62) == 0) {
                return ZVON_ERR_FILE_BAD;
            }
            if (h[2] == 0) {
                // No name: the previous sample's data.
                if (i == 0) {
                    return ZVON_ERR_FILE_BAD;
                }
                e.pDataOffset[i] = e.pDataOffset[i - 1];
            } else {
                e.pDataOffset[i] = uint32_t(std::min<uint64_t>(running, 0xFFFFFFFFu));
                running += le32(h + 36);
            }
            e.pSyncAt[i] = -1;
            const uint32_t mode = le32(h + 48);
            if ((mode & CodecZSB::kSampleSync) && at + CodecZSB::kFullHeaderBytes + 8 <= end &&
                std::memcmp(h + CodecZSB::kFullHeaderBytes, "SYNC", 4) == 0) {
                const uint64_t count = le32(h + CodecZSB::kFullHeaderBytes + 4);
                const uint64_t entry = (mode & CodecZSB::kSampleUnnamedSync) ? 4 : 4 + CodecZSB::kSyncNameBytes;
                if (at + CodecZSB::kFullHeaderBytes + 8 + count * entry > end) {
                    return ZVON_ERR_FILE_BAD;
                }
                e.pSyncAt[i] = int32_t(at + CodecZSB::kFullHeaderBytes);
            }
            e.pHeaderAt[i] = uint32_t(at);
            at += step;
        } else {
            if (at + CodecZSB::kBasicHeaderBytes > end) {
                return ZVON_ERR_FILE_BAD;
            }
            e.pHeaderAt[i] = uint32_t(at);
            e.pSyncAt[i] = -1;
            e.pDataOffset[i] = uint32_t(std::min<uint64_t>(running, 0xFFFFFFFFu));
            running += le32(e.pOriginal + at + 4);
            at += CodecZSB::kBasicHeaderBytes;
        }
    }
    return ZVON_OK;
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecZSB::getDescriptionEx()
{
    return Codec::describe<CodecZSB>(gZsbCodec, "ZVON ZSB Codec", ZVON_SOUND_TYPE_ZSB,
                                     ZVON_TIMEUNIT_PCM | ZVON_TIMEUNIT_RAWBYTES);
}

int CodecZSB::cacheEntries()
{
    std::lock_guard<std::mutex> lock(gCacheLock);
    return gCacheCount;
}

const uint8_t* CodecZSB::headerBlock(Codec* codec)
{
    const Fields& fields = zsbFieldsOf(codec);
    return fields.pEntry ? fields.pEntry->pBlock : nullptr;
}

ZVON_RESULT CodecZSB::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    Codec* codec = Codec::fromState(state);
    Fields* fields = codec->startOpen<Fields>(ZVON_SOUND_TYPE_ZSB);
    fields->nMpegSample = -1;
    fields->nOpenMode = mode;
    fields->bSeekable = codecFile(codec)->isSeekable();
    const ZVON_RESULT result = openInternal(codec, *fields, mode, exinfo);
    return result == ZVON_OK ? result : codec->refuseOpen<CodecZSB>(result);
}

ZVON_RESULT CodecZSB::openInternal(Codec* codec, Fields& fields, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    File* file = codecFile(codec);
    ZVON_RESULT result = codecSeek(codec, 0);
    if (result != ZVON_OK) {
        return result;
    }
    uint8_t* header = fields.aBankHeader;
    unsigned int got = 0;
    result = file->read(header, 1, kBankHeaderBytes, &got);
    if (got < kBankHeaderBytes) {
        return result != ZVON_OK ? result : ZVON_ERR_FILE_BAD;
    }
    const bool magic = std::memcmp(header, "ZSB4", 4) == 0 || std::memcmp(header, "ZSB3", 4) == 0;
    if (!magic && exinfo && exinfo->encryptionkey && exinfo->encryptionkey[0]) {
        // The file layer undid the default order (bit reversal, then XOR); banks are enciphered
        // XOR first: redo the header and read the rest in that order.
        const char* key = exinfo->encryptionkey;
        const size_t length = std::min<size_t>(std::strlen(key), 32);
        uint8_t redone[kBankHeaderBytes];
        for (unsigned int i = 0; i < kBankHeaderBytes; ++i) {
            const uint8_t k = uint8_t(key[i % length]);
            redone[i] = reverseBits(uint8_t(k ^ reverseBits(uint8_t(k ^ header[i]))));
        }
        if (std::memcmp(redone, "ZSB4", 4) == 0 || std::memcmp(redone, "ZSB3", 4) == 0) {
            std::memcpy(header, redone, sizeof(redone));
            file->setKeyXorFirst(true);
        }
    }
    if (std::memcmp(header, "ZSB3", 4) == 0) {
        result = file->seek(-24, 1);
        if (result != ZVON_OK) {
            return result;
        }
    } else if (std::memcmp(header, "ZSB4", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    fields.nSamples = int(le32(header + 4));
    fields.nVersion = le32(header + 16);
    fields.nBankMode = le32(header + 20);
    if (fields.nVersion <= kMinVersion) {
        return ZVON_ERR_VERSION;
    }
    codec->m_nSrcDataOffset = 0;
    if (fields.nSamples < 1) {
        return ZVON_ERR_FILE_BAD;
    }
    if (fields.nBankMode & kBankRefused) {
        return ZVON_ERR_FORMAT;
    }
    if ((fields.nBankMode & kBankNoSoftware) && (mode & (ZVON_MODE_CREATE_STREAM | ZVON_MODE_SOFTWARE))) {
        return ZVON_ERR_FORMAT;
    }
    result = readHeaders(codec, fields, exinfo);
    if (result != ZVON_OK) {
        return result;
    }
    const CacheEntry& e = *fields.pEntry;
    codec->m_nSrcDataOffset = e.pDataOffset[0];

    // Every sample's checks, and the largest channel count the bank delivers.
    for (int i = 0; i < fields.nSamples; ++i) {
        const uint8_t* full = e.pBlock + ((fields.nBankMode & kBankBasicHeaders) ? e.pHeaderAt[0] : e.pHeaderAt[i]);
        const uint32_t sampleMode = le32(full + 48);
        const int channels = le16(full + 62);
        if (sampleMode & kSampleForeign) {
            return ZVON_ERR_FORMAT;
        }
        if ((sampleMode & kSampleMpeg) && channels > 2 &&
            (!(mode & ZVON_MODE_CREATE_STREAM) || channels > kMaxMpegChannels)) {
            // Several streams decode only into a stream's buffer, not into a sample.
            return ZVON_ERR_TOO_MANY_CHANNELS;
        }
        if ((sampleMode & kSampleAdpcm) && channels > 16) {
            return ZVON_ERR_TOO_MANY_CHANNELS;
        }
        fields.nLargestChannels = std::max(fields.nLargestChannels, channels);
    }
    fields.pWaveFormats =
        static_cast<ZVON_CODEC_WAVEFORMAT*>(ZVON_Memory_Calloc(int(sizeof(ZVON_CODEC_WAVEFORMAT)) * fields.nSamples));
    if (!fields.pWaveFormats) {
        return ZVON_ERR_MEMORY;
    }
    bool adpcm = false;
    for (int i = 0; i < fields.nSamples; ++i) {
        result = describe(codec, fields, i, &fields.pWaveFormats[i]);
        if (result != ZVON_OK) {
            return result;
        }
        boundByData(codec, fields, i, &fields.pWaveFormats[i]);
        const uint8_t* full = e.pBlock + ((fields.nBankMode & kBankBasicHeaders) ? e.pHeaderAt[0] : e.pHeaderAt[i]);
        adpcm = adpcm || (le32(full + 48) & kSampleAdpcm);
    }
    for (int i = 0; i < fields.nSamples; ++i) {
        if (fields.pWaveFormats[i].format == ZVON_SOUND_FORMAT_MPEG) {
            result = scanMpegFrames(codec, fields, i);
            if (result != ZVON_OK) {
                return result;
            }
            // Kept as frames, it holds no more than they decode to (decoded at load, the data
            // shows the same as it is read).
            ZVON_CODEC_WAVEFORMAT& wf = fields.pWaveFormats[i];
            const MpegFrames& table = fields.pMpegFrames[i];
            const uint64_t held = uint64_t(table.nFrames) * table.nFrameSamples;
            if (held < wf.lengthpcm) {
                wf.lengthpcm = unsigned(held);
                wf.loopend = std::min(wf.loopend, wf.lengthpcm ? wf.lengthpcm - 1 : 0);
                wf.loopstart = std::min(wf.loopstart, wf.loopend);
            }
        }
    }
    if (adpcm) {
        // One decoded block of every channel at a time.
        result = codec->allocDecodeBuffer(unsigned(std::max(fields.nLargestChannels, 2)) * kAdpcmBlockFrames * 2);
        if (result != ZVON_OK) {
            return result;
        }
    }
    codec->m_oState.waveformat = fields.pWaveFormats;
    codec->m_oState.numsubsounds = fields.nSamples;
    return codecSeek(codec, codec->m_nSrcDataOffset);
}

ZVON_RESULT CodecZSB::readHeaders(Codec* codec, Fields& fields, ZVON_CREATESOUNDEXINFO* exinfo)
{
    const ZVON_MODE mode = fields.nOpenMode;
    File* file = codecFile(codec);
    const uint32_t blockBytes = le32(fields.aBankHeader + 8);
    unsigned int at = 0;
    unsigned int size = 0;
    ZVON_RESULT result = file->tell(&at);
    if (result == ZVON_OK) {
        result = file->getSize(&size);
    }
    if (result != ZVON_OK) {
        return result;
    }
    // A block the file cannot hold, or with less room than its samples' headers need, is
    // refused before anything is allocated.
    if (blockBytes == 0 || blockBytes > 0x7FFFFFFFu || uint64_t(at) + blockBytes > size ||
        uint64_t(fields.nSamples) > blockBytes / kBasicHeaderBytes + 1) {
        return ZVON_ERR_FILE_BAD;
    }
    uint8_t* block = static_cast<uint8_t*>(ZVON_Memory_Alloc(int(blockBytes)));
    if (!block) {
        return ZVON_ERR_MEMORY;
    }
    result = codecReadExact(codec, block, blockBytes);
    if (result != ZVON_OK) {
        ZVON_Memory_Free(block);
        return result == ZVON_ERR_FILE_END ? ZVON_ERR_FILE_BAD : result;
    }
    const bool cached = fields.nVersion >= kLongHeaderVersion;
    const uint64_t headerBytes = cached ? kBankHeaderBytes : 24;
    std::lock_guard<std::mutex> lock(gCacheLock);
    CacheEntry* entry = nullptr;
    if (cached) {
        for (CacheEntry* e = gCacheHead; e; e = e->pNext) {
            if (std::memcmp(e->aKey, fields.aBankHeader, kBankHeaderBytes) == 0 && e->nBlockBytes == blockBytes &&
                std::memcmp(e->pOriginal, block, blockBytes) == 0) {
                entry = e;
                break;
            }
        }
    }
    if (entry) {
        ZVON_Memory_Free(block);
        ++entry->nReferences;
    } else {
        entry = static_cast<CacheEntry*>(ZVON_Memory_Calloc(int(sizeof(CacheEntry))));
        if (!entry) {
            ZVON_Memory_Free(block);
            return ZVON_ERR_MEMORY;
        }
        entry->pOriginal = block;
        entry->nBlockBytes = blockBytes;
        entry->nSamples = fields.nSamples;
        std::memcpy(entry->aKey, fields.aBankHeader, kBankHeaderBytes);
        const int n = fields.nSamples;
        entry->pBlock = static_cast<uint8_t*>(ZVON_Memory_Alloc(int(blockBytes)));
        entry->pHeaderAt = static_cast<uint32_t*>(ZVON_Memory_Calloc(poolBytes(uint64_t(n), sizeof(uint32_t))));
        entry->pDataOffset = static_cast<uint32_t*>(ZVON_Memory_Calloc(poolBytes(uint64_t(n), sizeof(uint32_t))));
        entry->pSyncAt = static_cast<int32_t*>(ZVON_Memory_Calloc(poolBytes(uint64_t(n), sizeof(int32_t))));
        if (!entry->pBlock || !entry->pHeaderAt || !entry->pDataOffset || !entry->pSyncAt) {
            freeEntry(entry);
            return ZVON_ERR_MEMORY;
        }
        std::memcpy(entry->pBlock, block, blockBytes);
        result = parseBlock(*entry, fields.nBankMode, headerBytes + blockBytes);
        if (result != ZVON_OK) {
            freeEntry(entry);
            return result;
        }
        entry->nReferences = 1;
        if (cached) {
            entry->bLinked = true;
            entry->pNext = gCacheHead;
            gCacheHead = entry;
            ++gCacheCount;
        }
    }
    fields.pEntry = entry;
    // Distance defaults and the create-info's speaker map, in the block this bank uses.
    const int map = exinfo ? exinfo->speakermap : 0;
    static const uint32_t kSpeakerBits[] = {kSampleSpeaker1, kSampleSpeaker2, kSampleSpeaker3};
    for (int i = 0; i < fields.nSamples; ++i) {
        if (i > 0 && (fields.nBankMode & kBankBasicHeaders)) {
            break;
        }
        uint8_t* h = entry->pBlock + entry->pHeaderAt[i];
        if (leFloat(h + 64) == leFloat(h + 68)) {
            putLeFloat(h + 64, 1.0f);
            putLeFloat(h + 68, 10000.0f);
        }
        uint32_t sampleMode = le32(h + 48);
        if (map >= 1 && map <= 3) {
            sampleMode |= kSpeakerBits[map - 1];
        }
        if (mode & ZVON_MODE_2D) {
            // A sound opened as 2D plays its 3D samples in 2D.
            if (sampleMode & kSampleHardware3D) {
                sampleMode = (sampleMode & ~kSampleHardware3D) | kSampleHardware2D;
            }
            if (sampleMode & kSampleSoftware3D) {
                sampleMode = (sampleMode & ~kSampleSoftware3D) | kSampleSoftware2D;
            }
        }
        for (int b = 0; b < 4; ++b) {
            h[48 + b] = uint8_t(sampleMode >> (8 * b));
        }
    }
    return ZVON_OK;
}

namespace {

// An ADPCM sample whose stored blocks the mixer's decoding units can play as they are: asked for
// by the sound's mode, mono or in stereo blocks, and not spread to more channels.
bool keptCompressed(const CodecZSB::Fields& fields, uint32_t sampleMode, int channels)
{
    return (fields.nOpenMode & ZVON_MODE_CREATE_COMPRESSED) && (sampleMode & CodecZSB::kSampleAdpcm) &&
           channels == fields.nLargestChannels &&
           (channels == 1 || (channels == 2 && (sampleMode & CodecZSB::kSampleAdpcmStereo)));
}

// An MPEG sample the mixer's decoding units can play from its frames: asked for by a sound that
// is not a stream, one or two channels, not spread to more channels, and of a file that can go
// back. The open walks the frames of every such sample and comes back to the first one's data,
// further than the last 32 KB a file over the network keeps once the samples pass them; there a
// bank's MPEG samples are decoded as they load, whatever their size, so that how a bank is held
// does not hang on how large it is.
bool mpegKeptCompressed(const CodecZSB::Fields& fields, uint32_t sampleMode, int channels)
{
    return (fields.nOpenMode & ZVON_MODE_CREATE_COMPRESSED) && !(fields.nOpenMode & ZVON_MODE_CREATE_STREAM) &&
           (sampleMode & CodecZSB::kSampleMpeg) && channels <= 2 && channels == fields.nLargestChannels &&
           fields.bSeekable;
}

} // namespace

ZVON_RESULT CodecZSB::describe(Codec*, Fields& fields, int index, ZVON_CODEC_WAVEFORMAT* wf)
{
    const CacheEntry& e = *fields.pEntry;
    const bool basic = (fields.nBankMode & kBankBasicHeaders) != 0;
    const uint8_t* full = e.pBlock + (basic ? e.pHeaderAt[0] : e.pHeaderAt[index]);
    const uint32_t sampleMode = le32(full + 48);
    std::memset(wf, 0, sizeof(*wf));
    std::memcpy(wf->name, full + 2, 30);
    if (sampleMode & kSamplePcm8) {
        wf->format = ZVON_SOUND_FORMAT_PCM8;
    } else if (sampleMode & kSampleFloat) {
        wf->format = ZVON_SOUND_FORMAT_PCMFLOAT;
    } else if (sampleMode & (kSamplePcm16 | kSampleAdpcm | kSampleMpeg)) {
        wf->format = ZVON_SOUND_FORMAT_PCM16;  // compressed data is decoded here
    } else {
        return ZVON_ERR_FORMAT;
    }
    // Every sample is delivered at the bank's largest channel count (fewer are spread).
    wf->channels = fields.nLargestChannels;
    wf->frequency = int(le32(full + 52));
    if (basic && index > 0) {
        const uint8_t* h = e.pBlock + e.pHeaderAt[index];
        wf->lengthpcm = le32(h);
        wf->lengthbytes = le32(h + 4);
        wf->loopstart = 0;
        wf->loopend = wf->lengthpcm ? wf->lengthpcm - 1 : 0;
    } else {
        wf->lengthpcm = le32(full + 32);
        wf->lengthbytes = le32(full + 36);
        wf->loopstart = le32(full + 40);
        wf->loopend = le32(full + 44);
        if (wf->loopend == 0 || wf->loopend >= wf->lengthpcm) {
            wf->loopend = wf->lengthpcm ? wf->lengthpcm - 1 : 0;
        }
        wf->loopstart = std::min(wf->loopstart, wf->loopend);
    }
    if (sampleMode & kSampleLoopNormal) {
        wf->mode = ZVON_MODE_LOOP_NORMAL;
    } else if (sampleMode & kSampleLoopBidi) {
        wf->mode = ZVON_MODE_LOOP_BIDI;
    }
    // Where the sample was meant to play: hardware 3D or 2D, else software, 2D or 3D as marked.
    if (sampleMode & kSampleHardware3D) {
        wf->mode |= ZVON_MODE_HARDWARE | ZVON_MODE_3D;
    } else if (sampleMode & kSampleHardware2D) {
        wf->mode |= ZVON_MODE_HARDWARE | ZVON_MODE_2D;
    } else {
        wf->mode |= ZVON_MODE_SOFTWARE;
        if (sampleMode & kSampleSoftware2D) {
            wf->mode |= ZVON_MODE_2D;
        } else if (sampleMode & kSampleSoftware3D) {
            wf->mode |= ZVON_MODE_3D;
        }
    }
    ZVON_RESULT result = SampleFormat::getBytesFromSamples(1, &wf->blockalign, wf->channels, wf->format);
    if (result != ZVON_OK) {
        return result;
    }
    if (keptCompressed(fields, sampleMode, le16(full + 62))) {
        wf->format = ZVON_SOUND_FORMAT_IMAADPCM;
        wf->blockalign = kAdpcmBlockBytes * unsigned(wf->channels);
        wf->blockframes = kAdpcmBlockFrames;
    } else if (mpegKeptCompressed(fields, sampleMode, le16(full + 62))) {
        wf->format = ZVON_SOUND_FORMAT_MPEG;
        wf->mode |= ZVON_MODE_CREATE_COMPRESSED;
        wf->blockalign = unsigned(wf->channels) * 2304;
    }
    if (sampleMode & kSampleSpeaker1) {
        wf->channelmask = 0x10000000;
    } else if (sampleMode & kSampleSpeaker2) {
        wf->channelmask = 0x20000000;
    } else if (sampleMode & kSampleSpeaker3) {
        wf->channelmask = 0x40000000;
    } else if (wf->channels == 4) {
        wf->channelmask = 0x33;
    } else if (wf->channels == 6) {
        wf->channelmask = 0x3F;
    }
    return ZVON_OK;
}

namespace {

// What one sample is: its full header (the first one in basic-header banks), its own channel
// count and the bytes one stored sample of one channel takes.
struct SampleView {
    const uint8_t* pFull;
    uint32_t nMode;
    int nChannels;
    unsigned int nSampleBytes;  // 1, 2 or 4 for PCM and float; 0 for ADPCM and MPEG
    uint32_t nDataOffset;
    uint32_t nStoredBytes;
};

SampleView viewOf(const CodecZSB::Fields& fields, int index)
{
    const CodecZSB::CacheEntry& e = *fields.pEntry;
    const bool basic = (fields.nBankMode & CodecZSB::kBankBasicHeaders) != 0;
    SampleView v;
    v.pFull = e.pBlock + (basic ? e.pHeaderAt[0] : e.pHeaderAt[index]);
    v.nMode = le32(v.pFull + 48);
    v.nChannels = le16(v.pFull + 62);
    v.nSampleBytes = (v.nMode & CodecZSB::kSamplePcm8)                               ? 1
                     : (v.nMode & CodecZSB::kSampleFloat)                            ? 4
                     : (v.nMode & (CodecZSB::kSampleAdpcm | CodecZSB::kSampleMpeg)) ? 0
                                                                                     : 2;
    v.nDataOffset = e.pDataOffset[index];
    v.nStoredBytes = basic && index > 0 ? le32(e.pBlock + e.pHeaderAt[index] + 4) : le32(v.pFull + 36);
    return v;
}

} // namespace

namespace {

// Whether the `bytes` bytes (at most a padding's) at file offset `at` are all zero; false where
// they cannot be read.
bool zeroBytes(Codec* codec, uint64_t at, unsigned int bytes)
{
    uint8_t data[CodecZSB::kPaddingBytes];
    if (bytes > sizeof(data) || (bytes && codecReadAt(codec, at, data, bytes) != ZVON_OK)) {
        return false;
    }
    return std::all_of(data, data + bytes, [](uint8_t b) { return b == 0; });
}

} // namespace

void CodecZSB::boundByData(Codec* codec, const Fields& fields, int index, ZVON_CODEC_WAVEFORMAT* wf)
{
    const SampleView v = viewOf(fields, index);
    unsigned int size = 0;
    if (codecFile(codec)->getSize(&size) != ZVON_OK || size == File::kUnknownLength) {
        return;
    }
    const unsigned int present = v.nDataOffset < size ? std::min(v.nStoredBytes, size - v.nDataOffset) : 0u;
    wf->lengthbytes = present;
    uint64_t held = wf->lengthpcm;
    if (v.nSampleBytes) {
        // Stored data may be padded to a boundary after the frames the header counts: up to a
        // sector of zero bytes is padding. Anything else the header leaves out is frames of the
        // sample, which play (a length of none included: no sample holds nothing but padding).
        // A source that cannot seek is looked at only as far as the open can come back from to
        // the first sample's data; further on, a length of padding's shape stands as told.
        const unsigned int frameBytes = unsigned(v.nChannels) * v.nSampleBytes;
        const uint64_t frames = present / frameBytes;
        const uint64_t after = frames > wf->lengthpcm ? (frames - wf->lengthpcm) * frameBytes : 0;
        const uint64_t padding = uint64_t(v.nDataOffset) + uint64_t(wf->lengthpcm) * frameBytes;
        const uint64_t end = padding + after;
        const bool inReach = end <= codec->m_nSrcDataOffset || end - codec->m_nSrcDataOffset <= codecFile(codec)->getReachBack();
        const bool borneOut = wf->lengthpcm > 0 && wf->lengthpcm <= frames && after < kPaddingBytes &&
                              (!inReach || zeroBytes(codec, padding, unsigned(after)));
        held = borneOut ? wf->lengthpcm : frames;
    } else if (v.nMode & kSampleAdpcm) {
        const uint64_t frames = uint64_t(present / (kAdpcmBlockBytes * unsigned(v.nChannels))) * kAdpcmBlockFrames;
        // The encoder's end may leave part of the last block unused, never more.
        const bool borneOut = wf->lengthpcm <= frames && uint64_t(wf->lengthpcm) + kAdpcmBlockFrames > frames;
        held = borneOut ? wf->lengthpcm : frames;
    }
    if (held == wf->lengthpcm) {
        return;
    }
    wf->lengthpcm = unsigned(held);
    wf->loopend = std::min(wf->loopend, wf->lengthpcm ? wf->lengthpcm - 1 : 0);
    wf->loopstart = std::min(wf->loopstart, wf->loopend);
}

namespace {

// Spreads `frames` frames of `from` channels to `to` channels in place, from the end backwards:
// one channel is copied into every channel, otherwise the missing channels are silent.
void spread(uint8_t* data, unsigned int frames, int from, int to, unsigned int element)
{
    if (from >= to) {
        return;
    }
    for (unsigned int f = frames; f-- > 0;) {
        uint8_t sample[4];
        for (int ch = to - 1; ch >= 0; --ch) {
            uint8_t* dest = data + (size_t(f) * unsigned(to) + unsigned(ch)) * element;
            if (from == 1) {
                std::memcpy(sample, data + size_t(f) * element, element);
                std::memcpy(dest, sample, element);
            } else if (ch < from) {
                std::memmove(dest, data + (size_t(f) * unsigned(from) + unsigned(ch)) * element, element);
            } else {
                std::memset(dest, 0, element);
            }
        }
    }
}

} // namespace

ZVON_RESULT CodecZSB::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = zsbFieldsOf(codec);
    *bytesRead = 0;
    if (!fields.pEntry) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const int index = codec->m_nCurrentSubsound;
    const SampleView v = viewOf(fields, index);
    const int largest = fields.nLargestChannels;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    File* file = codecFile(codec);
    if ((v.nMode & kSampleMpeg) && !mpegKeptCompressed(fields, v.nMode, v.nChannels)) {
        if (fields.nMpegSample != index) {
            const ZVON_RESULT opened = openMpeg(codec, fields, index);
            if (opened != ZVON_OK) {
                return opened;
            }
        }
        if (fields.pMultiDecoders) {
            // Whole sample frames of every channel, a stretch of frames decoded as needed.
            const unsigned int frameBytes = unsigned(fields.nMultiChannels) * 2;
            unsigned int done = 0;
            ZVON_RESULT result = ZVON_OK;
            while (done + frameBytes <= bytes) {
                if (fields.nMultiRead == fields.nMultiFrames) {
                    result = decodeStretch(fields);
                    if (result != ZVON_OK) {
                        break;
                    }
                }
                const unsigned int frames =
                    std::min((bytes - done) / frameBytes, fields.nMultiFrames - fields.nMultiRead);
                std::memcpy(out + done, fields.pMultiPcm + size_t(fields.nMultiRead) * unsigned(fields.nMultiChannels),
                            size_t(frames) * frameBytes);
                fields.nMultiRead += frames;
                done += frames * frameBytes;
            }
            *bytesRead = done;
            return done ? ZVON_OK : result;
        }
        const unsigned int want = bytes / (unsigned(largest) * 2) * unsigned(v.nChannels) * 2;
        unsigned int got = 0;
        const ZVON_RESULT result = fields.pMpeg->read(out, want, &got);
        const unsigned int frames = got / (unsigned(v.nChannels) * 2);
        spread(out, frames, v.nChannels, largest, 2);
        *bytesRead = frames * unsigned(largest) * 2;
        return result;
    }
    // The sample ends with its data, not with the next sample's.
    unsigned int at = 0;
    ZVON_RESULT result = file->tell(&at);
    if (result != ZVON_OK) {
        return result;
    }
    const uint64_t end = uint64_t(v.nDataOffset) + v.nStoredBytes;
    if (at >= end || at < v.nDataOffset) {
        return ZVON_ERR_FILE_END;
    }
    const uint64_t left = end - at;
    if (keptCompressed(fields, v.nMode, v.nChannels) || mpegKeptCompressed(fields, v.nMode, v.nChannels)) {
        // The stored blocks or frames, for the decoding units.
        unsigned int got = 0;
        result = file->read(out, 1, unsigned(std::min<uint64_t>(bytes, left)), &got);
        *bytesRead = got;
        return result;
    }
    if (v.nMode & kSampleAdpcm) {
        const unsigned int blockBytes = kAdpcmBlockBytes * unsigned(v.nChannels);
        if (bytes < kAdpcmBlockFrames * 2 * unsigned(largest) || blockBytes > sizeof(fields.aAdpcm)) {
            return ZVON_ERR_INVALID_PARAM;
        }
        if (left < blockBytes) {
            return ZVON_ERR_FILE_END;
        }
        result = codecReadExact(codec, fields.aAdpcm, blockBytes);
        if (result != ZVON_OK) {
            return result;
        }
        int16_t* pcm = reinterpret_cast<int16_t*>(out);
        if (v.nChannels == 1) {
            result = IMAAdpcm_DecodeM16(fields.aAdpcm, pcm, 1, kAdpcmBlockBytes, kAdpcmBlockFrames, 1);
        } else if (v.nChannels == 2 && (v.nMode & kSampleAdpcmStereo)) {
            result = IMAAdpcm_DecodeS16(fields.aAdpcm, pcm, 1, blockBytes, kAdpcmBlockFrames);
        } else {
            // Channel k's block is byte-interleaved: its byte j is at j x channels + k.
            uint8_t one[kAdpcmBlockBytes];
            for (int k = 0; k < v.nChannels && result == ZVON_OK; ++k) {
                for (unsigned int j = 0; j < kAdpcmBlockBytes; ++j) {
                    one[j] = fields.aAdpcm[j * unsigned(v.nChannels) + unsigned(k)];
                }
                result = IMAAdpcm_DecodeM16(one, pcm + k, 1, kAdpcmBlockBytes, kAdpcmBlockFrames, v.nChannels);
            }
        }
        if (result != ZVON_OK) {
            return result;
        }
        spread(out, kAdpcmBlockFrames, v.nChannels, largest, 2);
        *bytesRead = kAdpcmBlockFrames * unsigned(largest) * 2;
        return ZVON_OK;
    }
    const unsigned int frameIn = unsigned(v.nChannels) * v.nSampleBytes;
    const unsigned int frameOut = unsigned(largest) * v.nSampleBytes;
    const unsigned int frames = unsigned(std::min<uint64_t>(bytes / frameOut, left / frameIn));
    if (frames == 0) {
        return left < frameIn ? ZVON_ERR_FILE_END : ZVON_OK;
    }
    unsigned int got = 0;
    result = file->read(out, 1, frames * frameIn, &got);
    if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
        return result;
    }
    const unsigned int whole = got / frameIn;
    const unsigned int n = whole * frameIn;
    if (v.nSampleBytes == 1) {
        for (unsigned int i = 0; i < n; ++i) {
            out[i] ^= 0x80;  // stored unsigned, delivered signed
        }
    } else if (fields.nBankMode & kBankBigEndian) {
        for (unsigned int i = 0; i + v.nSampleBytes <= n; i += v.nSampleBytes) {
            std::reverse(out + i, out + i + v.nSampleBytes);
        }
    }
    spread(out, whole, v.nChannels, largest, v.nSampleBytes);
    *bytesRead = whole * frameOut;
    return whole ? ZVON_OK : ZVON_ERR_FILE_END;
}

ZVON_RESULT CodecZSB::openMpeg(Codec* codec, Fields& fields, int index)
{
    closeMpeg(fields);
    const SampleView v = viewOf(fields, index);
    // The sample's frames, read whole, as a file of their own for an MPEG codec.
    unsigned int size = 0;
    codecFile(codec)->getSize(&size);
    const unsigned int bytes =
        v.nDataOffset < size ? unsigned(std::min<uint64_t>(v.nStoredBytes, size - v.nDataOffset)) : 0;
    if (bytes == 0) {
        return ZVON_ERR_FILE_END;
    }
    fields.pMpegData = static_cast<uint8_t*>(ZVON_Memory_Alloc(int(bytes)));
    if (!fields.pMpegData) {
        return ZVON_ERR_MEMORY;
    }
    fields.nMpegDataBytes = bytes;
    ZVON_RESULT result = codecSeek(codec, v.nDataOffset);
    if (result == ZVON_OK) {
        result = codecReadExact(codec, fields.pMpegData, bytes);
    }
    if (result != ZVON_OK) {
        closeMpeg(fields);
        return result;
    }
    if (v.nChannels > 2) {
        const int channels = v.nChannels;
        fields.pMultiDecoders = static_cast<MpegDecoder*>(ZVON_Memory_Alloc(poolBytes(uint64_t(channels), sizeof(MpegDecoder))));
        fields.pMultiPcm = static_cast<int16_t*>(
            ZVON_Memory_Alloc(poolBytes(uint64_t(channels) * MpegDecoder::kMaxSamplesPerFrame, sizeof(int16_t))));
        if (!fields.pMultiDecoders || !fields.pMultiPcm) {
            closeMpeg(fields);
            return ZVON_ERR_MEMORY;
        }
        for (int ch = 0; ch < channels; ++ch) {
            new (&fields.pMultiDecoders[ch]) MpegDecoder();
        }
        fields.nMultiChannels = channels;
        fields.nMultiAt = 0;
        fields.nMultiFrames = fields.nMultiRead = 0;
        fields.nMpegSample = index;
        return ZVON_OK;
    }
    MemoryFile* file = ZVON_Object_Alloc(MemoryFile);
    if (!file) {
        closeMpeg(fields);
        return ZVON_ERR_MEMORY;
    }
    result = file->open(fields.pMpegData, bytes, false, nullptr);
    if (result != ZVON_OK) {
        file->close();
        ZVON_Object_Free(file);
        closeMpeg(fields);
        return result;
    }
    // One copy of the description for every bank, made once (banks open on any thread).
    static const ZVON_CODEC_DESCRIPTION_EX kMpegDescription = *CodecMPEG::getDescriptionEx();
    result = Codec::create(&kMpegDescription, codec->m_pSystem, &fields.pMpeg);
    if (result != ZVON_OK) {
        file->close();
        ZVON_Object_Free(file);
        closeMpeg(fields);
        return result;
    }
    Codec* mpeg = fields.pMpeg;
    mpeg->m_nFlags = unsigned(Codec::kFlagLengthKnown) | unsigned(CodecMPEG::kFlagBank) |
                     ((fields.nBankMode & kBankMpegPadded) ? CodecMPEG::kFlagBankEven : 0u);
    mpeg->setFile(file);
    result = mpeg->m_oDescription.open(&mpeg->m_oState, 0, nullptr);
    if (result != ZVON_OK || mpeg->m_oState.waveformat->channels != v.nChannels) {
        closeMpeg(fields);
        return result != ZVON_OK ? result : ZVON_ERR_FORMAT;
    }
    fields.nMpegSample = index;
    return ZVON_OK;
}

ZVON_RESULT CodecZSB::scanMpegFrames(Codec* codec, Fields& fields, int index)
{
    const SampleView v = viewOf(fields, index);
    if (!fields.pMpegFrames) {
        fields.pMpegFrames = static_cast<MpegFrames*>(ZVON_Memory_Calloc(int(sizeof(MpegFrames)) * fields.nSamples));
        if (!fields.pMpegFrames) {
            return ZVON_ERR_MEMORY;
        }
    }
    MpegFrames& table = fields.pMpegFrames[index];
    // The stored frames, read whole for the walk (the file may hold less than the header says).
    unsigned int size = 0;
    codecFile(codec)->getSize(&size);
    const unsigned int bytes =
        v.nDataOffset < size ? unsigned(std::min<uint64_t>(v.nStoredBytes, size - v.nDataOffset)) : 0;
    if (bytes < 4) {
        return ZVON_ERR_FILE_BAD;
    }
    uint8_t* data = static_cast<uint8_t*>(ZVON_Memory_Alloc(int(bytes)));
    // At most one frame per 20 bytes (the smallest frame the decoder takes, header included).
    table.nCapacity = bytes / 20 + 1;
    table.pOffsets = static_cast<uint32_t*>(ZVON_Memory_Alloc(int(sizeof(uint32_t) * table.nCapacity)));
    if (!data || !table.pOffsets) {
        ZVON_Memory_Free(data);
        return ZVON_ERR_MEMORY;
    }
    ZVON_RESULT result = codecSeek(codec, v.nDataOffset);
    if (result == ZVON_OK) {
        result = codecReadExact(codec, data, bytes);
    }
    // Frame after frame; bytes that start no frame (a padding byte, damage) are slid over, as the
    // embedded codec's reader does. Only whole frames of the sample's channel count count. A
    // first frame that is a "Xing", "Info" or "VBRI" frame describes the data and holds no audio:
    // the embedded codec skips it, and so do the frames kept.
    MpegDecoder decoder;
    unsigned int at = 0;
    bool first = true;
    while (result == ZVON_OK && at + 4 <= bytes) {
        MpegDecoder::Header h;
        decoder.clearLayerLock();
        if (decoder.decodeHeader(data + at, &h, true) == ZVON_OK && h.nChannels == v.nChannels &&
            uint64_t(at) + 4 + unsigned(h.nFrameSize) <= bytes) {
            const int frameBytes = 4 + h.nFrameSize;
            if (first) {
                first = false;
                CodecMPEG::Fields described{};
                if (CodecMPEG::decodeXingHeader(data + at, frameBytes, h, described) == ZVON_OK) {
                    at += unsigned(frameBytes);
                    continue;
                }
            }
            const unsigned int samples = h.nLayer == 3 && h.nLsf ? 576 : 1152;
            if (table.nFrames == 0) {
                table.nFrameSamples = samples;
            }
            if (samples == table.nFrameSamples) {
                table.pOffsets[table.nFrames++] = at;
                at += unsigned(frameBytes);
                continue;
            }
        }
        ++at;
    }
    ZVON_Memory_Free(data);
    if (result == ZVON_OK && table.nFrames == 0) {
        result = ZVON_ERR_FILE_BAD;
    }
    return result;
}

const CodecZSB::MpegFrames* CodecZSB::mpegFramesOfSound(const SoundI* sound)
{
    Codec* codec = sound ? sound->m_pCodec : nullptr;
    if (!codec || codec->m_oDescription.open != &CodecZSB::openCallback) {
        return nullptr;
    }
    const Fields& fields = zsbFieldsOf(codec);
    const int index = sound->m_nSubSoundIndex;
    if (!fields.pMpegFrames || index < 0 || index >= fields.nSamples || !fields.pMpegFrames[index].pOffsets ||
        !fields.pWaveFormats || fields.pWaveFormats[index].format != ZVON_SOUND_FORMAT_MPEG) {
        return nullptr;
    }
    return &fields.pMpegFrames[index];
}

namespace {

// The next frame at or after `at` of at most `room` channels that lies whole in the data; bytes
// that start no frame (padding, damage) are slid over. Its offset, or `bytes` when none is left.
unsigned int nextFrame(MpegDecoder& decoder, const uint8_t* data, unsigned int bytes, unsigned int at, int room,
                       MpegDecoder::Header* h)
{
    for (; at + 4 <= bytes; ++at) {
        decoder.clearLayerLock();
        if (decoder.decodeHeader(data + at, h, true) == ZVON_OK && h->nChannels <= room &&
            uint64_t(at) + 4 + unsigned(h->nFrameSize) <= bytes) {
            return at;
        }
    }
    return bytes;
}

unsigned int frameSamples(const MpegDecoder::Header& h)
{
    return h.nLayer == 3 && h.nLsf ? 576 : 1152;
}

} // namespace

ZVON_RESULT CodecZSB::decodeStretch(Fields& fields)
{
    // Stream after stream until every channel is covered: each takes the next frame, whose
    // header says whether it carries one channel or two, and decodes it into its channels'
    // places with the decoder of its first channel.
    const int channels = fields.nMultiChannels;
    const uint8_t* data = fields.pMpegData;
    const unsigned int bytes = fields.nMpegDataBytes;
    int16_t frame[MpegDecoder::kMaxSamplesPerFrame * 2];
    unsigned int frames = 0;
    for (int ch = 0; ch < channels;) {
        MpegDecoder& decoder = fields.pMultiDecoders[ch];
        MpegDecoder::Header h;
        const unsigned int at = nextFrame(decoder, data, bytes, fields.nMultiAt, channels - ch, &h);
        if (at >= bytes) {
            fields.nMultiAt = bytes;
            return ZVON_ERR_FILE_END;
        }
        fields.nMultiAt = at + 4 + unsigned(h.nFrameSize);
        int samples = 0;
        if (decoder.decodeFrame(data + at, 4 + h.nFrameSize, frame, h.nChannels, &samples) != ZVON_OK || samples == 0) {
            // A damaged frame is a frame's length of silence.
            samples = int(frameSamples(h));
            std::memset(frame, 0, sizeof(int16_t) * size_t(samples) * size_t(h.nChannels));
        }
        if (ch == 0) {
            frames = unsigned(samples);
        }
        // A stream whose frames are of another length than the first's is cut or padded.
        for (unsigned int i = 0; i < frames; ++i) {
            for (int k = 0; k < h.nChannels; ++k) {
                fields.pMultiPcm[size_t(i) * unsigned(channels) + unsigned(ch + k)] =
                    i < unsigned(samples) ? frame[size_t(i) * unsigned(h.nChannels) + unsigned(k)] : 0;
            }
        }
        ch += h.nChannels;
    }
    fields.nMultiFrames = frames;
    fields.nMultiRead = 0;
    return ZVON_OK;
}

ZVON_RESULT CodecZSB::seekStreams(Fields& fields, unsigned int position)
{
    // The stretches are walked by their headers to the one holding the position; the decoders
    // start afresh a few stretches before it (their reservoirs and overlaps rebuilt by those,
    // which are dropped), then the samples before the position in its stretch are dropped.
    const int channels = fields.nMultiChannels;
    const uint8_t* data = fields.pMpegData;
    const unsigned int bytes = fields.nMpegDataBytes;
    MpegDecoder& scanner = fields.pMultiDecoders[0];
    unsigned int starts[CodecMPEG::kBankPreRollFrames + 1] = {};
    unsigned int held = 0;
    uint64_t skipped = 0;
    unsigned int at = 0;
    bool found = false;
    while (!found) {
        const unsigned int start = at;
        unsigned int samples = 0;
        bool whole = true;
        for (int ch = 0; ch < channels && whole;) {
            MpegDecoder::Header h;
            at = nextFrame(scanner, data, bytes, at, channels - ch, &h);
            whole = at < bytes;
            if (whole) {
                samples = ch == 0 ? frameSamples(h) : samples;
                at += 4 + unsigned(h.nFrameSize);
                ch += h.nChannels;
            }
        }
        if (!whole) {
            break;
        }
        if (held == CodecMPEG::kBankPreRollFrames + 1) {
            std::memmove(starts, starts + 1, sizeof(unsigned int) * (held - 1));
            --held;
        }
        starts[held++] = start;
        found = skipped + samples > position;
        if (!found) {
            skipped += samples;
        }
    }
    for (int ch = 0; ch < channels; ++ch) {
        fields.pMultiDecoders[ch].reset();
    }
    fields.nMultiFrames = fields.nMultiRead = 0;
    if (!found) {
        fields.nMultiAt = bytes;  // past the end: nothing more to read
        return ZVON_OK;
    }
    fields.nMultiAt = starts[0];
    ZVON_RESULT result = ZVON_OK;
    for (unsigned int k = 0; k < held && result == ZVON_OK; ++k) {
        result = decodeStretch(fields);
    }
    fields.nMultiRead = unsigned(std::min<uint64_t>(position - skipped, fields.nMultiFrames));
    return result;
}

void CodecZSB::closeMpeg(Fields& fields)
{
    if (fields.pMpeg) {
        fields.pMpeg->release();  // closes and frees its memory file
        fields.pMpeg = nullptr;
    }
    if (fields.pMultiDecoders) {
        for (int ch = 0; ch < fields.nMultiChannels; ++ch) {
            fields.pMultiDecoders[ch].~MpegDecoder();
        }
        ZVON_Memory_FreeAndClear(fields.pMultiDecoders);
    }
    ZVON_Memory_FreeAndClear(fields.pMultiPcm);
    fields.nMultiChannels = 0;
    fields.nMultiFrames = fields.nMultiRead = 0;
    ZVON_Memory_FreeAndClear(fields.pMpegData);
    fields.nMpegDataBytes = 0;
    fields.nMpegSample = -1;
}

ZVON_RESULT CodecZSB::setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                          ZVON_TIMEUNIT unit)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = zsbFieldsOf(codec);
    if (!fields.pEntry) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (subsound < 0 || subsound >= fields.nSamples) {
        return ZVON_ERR_INVALID_POSITION;
    }
    codec->m_nCurrentSubsound = subsound;
    const SampleView v = viewOf(fields, subsound);
    if (unit == ZVON_TIMEUNIT_RAWBYTES) {
        return codecSeek(codec, uint64_t(v.nDataOffset) + position);
    }
    if (unit != ZVON_TIMEUNIT_PCM) {
        return ZVON_ERR_FORMAT;
    }
    if (mpegKeptCompressed(fields, v.nMode, v.nChannels)) {
        // The frame holding the position; the decoding units find their own way from there.
        const MpegFrames& table = fields.pMpegFrames[subsound];
        const uint64_t frame = table.nFrameSamples ? position / table.nFrameSamples : 0;
        return codecSeek(codec, uint64_t(v.nDataOffset) + (frame < table.nFrames ? table.pOffsets[frame] : v.nStoredBytes));
    }
    if (v.nMode & kSampleMpeg) {
        if (fields.nMpegSample != subsound) {
            const ZVON_RESULT opened = openMpeg(codec, fields, subsound);
            if (opened != ZVON_OK) {
                return opened;
            }
        }
        if (fields.pMultiDecoders) {
            return seekStreams(fields, position);
        }
        return fields.pMpeg->setPosition(0, position, ZVON_TIMEUNIT_PCM);
    }
    if (keptCompressed(fields, v.nMode, v.nChannels)) {
        const uint64_t blocks = position / kAdpcmBlockFrames;
        return codecSeek(codec, uint64_t(v.nDataOffset) + blocks * kAdpcmBlockBytes * unsigned(v.nChannels));
    }
    if (v.nMode & kSampleAdpcm) {
        const uint64_t blocks = position / kAdpcmBlockFrames;
        ZVON_RESULT result =
            codecSeek(codec, uint64_t(v.nDataOffset) + blocks * kAdpcmBlockBytes * unsigned(v.nChannels));
        // The samples before the position in its block are decoded and dropped.
        uint64_t discard = uint64_t(position % kAdpcmBlockFrames) * unsigned(fields.nLargestChannels) * 2;
        uint8_t scratch[1000];
        while (result == ZVON_OK && discard > 0) {
            unsigned int got = 0;
            result = codec->read(scratch, unsigned(std::min<uint64_t>(discard, sizeof(scratch))), &got);
            if (got == 0) {
                break;
            }
            discard -= std::min<uint64_t>(got, discard);
        }
        return result;
    }
    return codecSeek(codec, uint64_t(v.nDataOffset) + uint64_t(position) * unsigned(v.nChannels) * v.nSampleBytes);
}

ZVON_RESULT CodecZSB::getPositionCallback(ZVON_CODEC_STATE*, unsigned int*, ZVON_TIMEUNIT)
{
    // Positions are the mixer's; no sample format of this platform is answered here.
    return ZVON_ERR_INVALID_PARAM;
}

ZVON_RESULT CodecZSB::soundCreateCallback(ZVON_CODEC_STATE* state, int subsound, Sound* sound)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = zsbFieldsOf(codec);
    if (!fields.pEntry || !sound || subsound < 0 || subsound >= fields.nSamples) {
        return ZVON_OK;
    }
    SoundI* target = static_cast<SoundI*>(sound);
    const SampleView v = viewOf(fields, subsound);
    const uint8_t* h = v.pFull;
    const int frequency = int(le32(h + 52));
    const float volume = float(le16(h + 56)) / 255.0f;
    const int rawPan = le16(h + 58);
    const float pan = rawPan == 0 ? -1.0f : rawPan == 255 ? 1.0f : rawPan == 128 ? 0.0f : float(rawPan) / 255.0f * 2.0f - 1.0f;
    ZVON_RESULT result = target->setDefaults(frequency > 0 ? float(frequency) : 44100.0f, std::min(volume, 1.0f),
                                             std::clamp(pan, -1.0f, 1.0f), int(le16(h + 60)));
    if (result != ZVON_OK) {
        return result;
    }
    result = target->set3DMinMaxDistance(leFloat(h + 64), leFloat(h + 68));
    if (result != ZVON_OK && result != ZVON_ERR_NO_EFFECT) {
        return result;
    }
    int count = 0;
    getNumSyncPoints(codec, subsound, &count);
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        unsigned int offset = 0;
        getSyncPointData(codec, subsound, i, &name, &offset);
        result = target->addSyncPoint(offset, ZVON_TIMEUNIT_PCM, name, nullptr, 0, false);
        if (result != ZVON_OK) {
            return result;
        }
    }
    return count ? target->syncPointFixIndices() : ZVON_OK;
}

ZVON_RESULT CodecZSB::getNumSyncPoints(Codec* codec, int subsound, int* count)
{
    const Fields& fields = zsbFieldsOf(codec);
    *count = 0;
    if (!fields.pEntry || subsound < 0 || subsound >= fields.nSamples || fields.pEntry->pSyncAt[subsound] < 0) {
        return ZVON_OK;
    }
    *count = int(std::min<uint32_t>(le32(fields.pEntry->pBlock + fields.pEntry->pSyncAt[subsound] + 4), 0x7FFFFFFF));
    return ZVON_OK;
}

ZVON_RESULT CodecZSB::getSyncPointData(Codec* codec, int subsound, int index, const char** name,
                                       unsigned int* offset)
{
    const Fields& fields = zsbFieldsOf(codec);
    int count = 0;
    getNumSyncPoints(codec, subsound, &count);
    if (index < 0 || index >= count) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const SampleView v = viewOf(fields, subsound);
    const bool unnamed = (v.nMode & kSampleUnnamedSync) != 0;
    const uint8_t* entry =
        fields.pEntry->pBlock + fields.pEntry->pSyncAt[subsound] + 8 + size_t(index) * (unnamed ? 4 : 4 + kSyncNameBytes);
    *offset = le32(entry);
    // A name fills its 256 bytes at most; the last byte ends it.
    *name = unnamed || entry[4] == 0 || entry[4 + kSyncNameBytes - 1] != 0 ? nullptr
                                                                            : reinterpret_cast<const char*>(entry + 4);
    return ZVON_OK;
}

ZVON_RESULT CodecZSB::resetCallback(ZVON_CODEC_STATE* state)
{
    Fields& fields = zsbFieldsOf(Codec::fromState(state));
    if (fields.pMultiDecoders) {
        return seekStreams(fields, 0);
    }
    return fields.pMpeg ? fields.pMpeg->reset() : ZVON_OK;
}

ZVON_RESULT CodecZSB::canPointCallback(ZVON_CODEC_STATE* state)
{
    Fields& fields = zsbFieldsOf(Codec::fromState(state));
    if (!fields.pEntry) {
        return ZVON_ERR_MEMORY_CANNOT_POINT;
    }
    // Data that is decoded, made signed, swapped or spread here is not the file's bytes.
    if (fields.nBankMode & kBankBigEndian) {
        return ZVON_ERR_MEMORY_CANNOT_POINT;
    }
    for (int i = 0; i < fields.nSamples; ++i) {
        const SampleView v = viewOf(fields, i);
        if (v.nSampleBytes != 2 && v.nSampleBytes != 4) {
            return ZVON_ERR_MEMORY_CANNOT_POINT;
        }
        if (v.nChannels != fields.nLargestChannels) {
            return ZVON_ERR_MEMORY_CANNOT_POINT;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT CodecZSB::getMemoryUsedCallback(ZVON_CODEC_STATE* state, MemoryTracker* tracker)
{
    Fields& fields = zsbFieldsOf(Codec::fromState(state));
    // The codec object and its decode buffer are the codec base's; here what the bank adds.
    uint64_t bytes = 0;
    if (const CacheEntry* e = fields.pEntry) {
        // The three per-sample arrays and the header block with its unaltered copy (shared
        // ones counted by every bank that uses them).
        bytes += uint64_t(e->nSamples) * (sizeof(*e->pHeaderAt) + sizeof(*e->pDataOffset) + sizeof(*e->pSyncAt));
        bytes += 2 * uint64_t(e->nBlockBytes);
    }
    if (fields.pWaveFormats) {
        bytes += uint64_t(fields.nSamples) * sizeof(ZVON_CODEC_WAVEFORMAT);
    }
    if (fields.pMpegFrames) {
        bytes += uint64_t(fields.nSamples) * sizeof(MpegFrames);
        for (int i = 0; i < fields.nSamples; ++i) {
            bytes += uint64_t(fields.pMpegFrames[i].nCapacity) * sizeof(uint32_t);
        }
    }
    bytes += fields.nMpegDataBytes;
    if (fields.pMultiDecoders) {
        bytes += uint64_t(fields.nMultiChannels) *
                 (sizeof(MpegDecoder) + sizeof(int16_t) * MpegDecoder::kMaxSamplesPerFrame);
    }
    {
        // Every cache entry of the process, as each bank sees the whole cache.
        std::lock_guard<std::mutex> lock(gCacheLock);
        bytes += uint64_t(gCacheCount) * sizeof(CacheEntry);
    }
    trackerAdd(tracker, MemoryTracker::kCodecs, unsigned(std::min<uint64_t>(bytes, 0xFFFFFFFFu)));
    if (fields.pMpeg && tracker) {
        // The embedded codec is this bank's alone: cleared and counted with it, once a pass.
        fields.pMpeg->getMemoryUsed(nullptr);
        return fields.pMpeg->getMemoryUsed(tracker);
    }
    return ZVON_OK;
}

void CodecZSB::freeFields(Fields& fields)
{
    closeMpeg(fields);
    if (CacheEntry* entry = fields.pEntry) {
        std::lock_guard<std::mutex> lock(gCacheLock);
        if (--entry->nReferences <= 0) {
            if (entry->bLinked) {
                for (CacheEntry** link = &gCacheHead; *link; link = &(*link)->pNext) {
                    if (*link == entry) {
                        *link = entry->pNext;
                        break;
                    }
                }
                --gCacheCount;
            }
            freeEntry(entry);
        }
        fields.pEntry = nullptr;
    }
    if (fields.pMpegFrames) {
        for (int i = 0; i < fields.nSamples; ++i) {
            ZVON_Memory_Free(fields.pMpegFrames[i].pOffsets);
        }
        ZVON_Memory_FreeAndClear(fields.pMpegFrames);
    }
    ZVON_Memory_FreeAndClear(fields.pWaveFormats);
}

} // namespace ZVON
