// DLS bank reading: the recursive chunk walk, the instrument, region and wave tables sized by the
// counts the bank announces, and the wave reads. Nothing past the file or past an announced table
// is stored: a chunk whose body would run past the file's end stops the walk of its list, a
// chunk for an instrument, region or wave beyond its table is skipped, and names longer than
// their 256-byte fields are cut.
#include "music/CodecDLS.h"

#include "ByteOrder.h"
#include "CodecFileAccess.h"
#include "MemPool.h"
#include "PoolBytes.h"
#include "SampleFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gDlsCodec;

// Lists nest no deeper than this; deeper lists are skipped (a hostile file cannot exhaust the
// stack).
constexpr int kMaxDepth = 16;
constexpr unsigned int kMaxNameBytes = 255;  // plus the terminator

// Compares exactly four bytes, so ids straight from the file need no terminator, and shorter names
// must be padded with spaces, as in "ins " and "DLS ".
bool is(const char* id, const char* name)
{
    return std::memcmp(id, name, 4) == 0;
}

// The 36-byte wave sample record from up to 36 bytes of a chunk (the rest stays zero).
CodecDLSWaveSample parseWaveSample(const uint8_t* b)
{
    // The offsets are fixed and reach byte 35, so the caller must supply a full 36-byte buffer,
    // zeroed where the chunk was shorter. Only the first loop record, at bytes 20 to 35, is kept,
    // whatever cSampleLoops says.
    CodecDLSWaveSample s = {};
    s.cbSize = le32(b);
    s.usUnityNote = le16(b + 4);
    // The cast restores the sign that le16 drops: 0xFFFF becomes -1. The attenuation below gets
    // the same treatment at 32 bits.
    s.sFineTune = int16_t(le16(b + 6));
    s.lAttenuation = int32_t(le32(b + 8));
    s.fulOptions = le32(b + 12);
    s.cSampleLoops = le32(b + 16);
    s.cbLoopSize = le32(b + 20);
    s.ulLoopType = le32(b + 24);
    s.ulLoopStart = le32(b + 28);
    s.ulLoopLength = le32(b + 32);
    return s;
}

// Both arguments are references, so the owner's pointer and count are reset together and never
// disagree. Callers also pass owners that never had any blocks.
void freeConnections(DLS_CONNECTIONBLOCK*& blocks, int& count)
{
    ZVON_Memory_FreeAndClear(blocks);
    count = 0;
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecDLS::getDescriptionEx()
{
    // The extension size makes room for a CodecDLS with each Codec; openCallback and fromCodec
    // both reach the bank through that extension.
    return Codec::describeWithClose<CodecDLS>(gDlsCodec, "ZVON DLS Codec", ZVON_SOUND_TYPE_DLS, ZVON_TIMEUNIT_PCM,
                                              Codec::extensionSize(int(sizeof(CodecDLS))));
}

CodecDLS* CodecDLS::fromCodec(Codec* codec)
{
    // The open callback identifies the codec's kind. With any other callback the extension would
    // hold some other type, so the cast must not happen.
    if (!codec || codec->m_oDescription.open != &CodecDLS::openCallback) {
        return nullptr;
    }
    return codec->extension<CodecDLS>();
}

// Mode and extra info are ignored; the bank is recognised from the file's contents alone.
ZVON_RESULT CodecDLS::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    return codec->startOpen<CodecDLS>(ZVON_SOUND_TYPE_DLS)->openInternal(codec);
}

ZVON_RESULT CodecDLS::openInternal(Codec* codec)
{
    // Set before anything else because parseChunk and readArticulation reach the file through
    // m_pCodec.
    m_pCodec = codec;
    codec->m_nSrcDataOffset = 0;
    // The state shows no subsounds and no formats until the whole walk has succeeded, so a failed
    // open publishes no half-filled table.
    codec->m_oState.numsubsounds = 0;
    codec->m_oState.waveformat = nullptr;
    m_nNumInstruments = 0;
    m_nNumWaves = 0;
    uint8_t head[8];
    ZVON_RESULT result = codecReadAt(codec, 0, head, 8);
    if (result != ZVON_OK) {
        return result;
    }
    if (!is(reinterpret_cast<const char*>(head), "RIFF")) {
        return ZVON_ERR_FORMAT;
    }
    char form[4];
    // Reads on from the 8-byte header and leaves the file at byte 12, just past the form type,
    // which is where parseChunk expects to start.
    result = codecReadExact(codec, form, 4);
    if (result != ZVON_OK) {
        return result;
    }
    if (!is(form, "DLS ")) {
        return ZVON_ERR_FORMAT;
    }
    // Needed before the walk: parseChunk checks chunk bodies against this size and caps the
    // announced table counts by it.
    codecFile(codec)->getSize(&m_nFileSize);
    m_nCurrentWave = 0;
    m_nCurrentInstrument = 0;
    m_nCurrentRegion = 0;
    // The RIFF body is walked like any other list, with "DLS " as the parent type and depth 0.
    result = parseChunk(form, le32(head + 4), 0);
    if (result != ZVON_OK) {
        return result;
    }
    // A bank with waves but no instruments is refused too.
    if (m_nNumInstruments <= 0) {
        return ZVON_ERR_FORMAT;
    }
    // Subsounds are the waves, not the instruments. The published pointer is borrowed: CodecDLS
    // keeps the table and closeInternal frees it.
    codec->m_oState.numsubsounds = m_nNumWaves;
    codec->m_oState.waveformat = m_pWaveFormats;
    return ZVON_OK;
}

// Gives null when either index is past its table. The instrument test comes first so that
// m_pInstruments is not indexed out of range, and a region count of 0 keeps pRegions from being
// touched.
CodecDLSRegion* CodecDLS::currentRegion() const
{
    if (m_nCurrentInstrument < m_nNumInstruments &&
        m_nCurrentRegion < m_pInstruments[m_nCurrentInstrument].nNumRegions) {
        return &m_pInstruments[m_nCurrentInstrument].pRegions[m_nCurrentRegion];
    }
    return nullptr;
}

// Reads an "art1" body: header size, block count, then 12-byte connection blocks. The file must
// stand at the start of the body. Leaving early with ZVON_OK is harmless to the walk, since
// parseChunk finds the next chunk by absolute offset.
ZVON_RESULT CodecDLS::readArticulation(uint32_t size)
{
    uint8_t header[8];
    if (size < 8) {
        return ZVON_OK;
    }
    ZVON_RESULT result = codecReadExact(m_pCodec, header, 8);
    if (result != ZVON_OK) {
        return result;
    }
    // A claimed header size below 8 counts as 8, which keeps headerSize - 8 from wrapping; the
    // test after it does the same for size - headerSize. With size 44, headerSize 8 and 10 blocks
    // claimed, (44 - 8) / 12 = 3 are read.
    const uint32_t headerSize = std::max<uint32_t>(le32(header), 8);
    if (headerSize >= size) {
        return ZVON_OK;
    }
    // No more blocks than the chunk holds, whatever the count claims.
    const uint32_t count = std::min<uint32_t>(le32(header + 4), (size - headerSize) / 12);
    // Eight header bytes are already consumed, so only the rest is skipped: a header size of 12
    // moves the file 4 bytes on, to the first block.
    unsigned int at = 0;
    codecFile(m_pCodec)->tell(&at);
    result = codecSeek(m_pCodec, uint64_t(at) + (headerSize - 8));
    if (result != ZVON_OK) {
        return result;
    }

    DLS_CONNECTIONBLOCK** target = nullptr;
    int* targetCount = nullptr;
    if (m_nCurrentInstrument >= m_nNumInstruments) {
        return ZVON_OK;
    }
    CodecDLSInstrument& instrument = m_pInstruments[m_nCurrentInstrument];
    // The region index picks the owner. With 2 regions, indices 0 and 1 select a region; after
    // both "rgn " lists have been counted the index is 2 and the blocks go to the instrument
    // itself.
    if (m_nCurrentRegion < instrument.nNumRegions && instrument.pRegions) {
        target = &instrument.pRegions[m_nCurrentRegion].pConnections;
        targetCount = &instrument.pRegions[m_nCurrentRegion].nNumConnections;
    } else {
        target = &instrument.pConnections;
        targetCount = &instrument.nNumConnections;
    }
    // A later "art1" for the same owner replaces the earlier blocks, even when it brings none.
    freeConnections(*target, *targetCount);
    if (count == 0) {
        return ZVON_OK;
    }
    auto* blocks = static_cast<DLS_CONNECTIONBLOCK*>(ZVON_Memory_Calloc(poolBytes(count, sizeof(DLS_CONNECTIONBLOCK))));
    if (!blocks) {
        return ZVON_ERR_MEMORY;
    }
    // The blocks are handed to the owner only after every one has been read. On a failed read they
    // are freed here and the owner keeps the null pointer and zero count set above.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t b[12];
        result = codecReadExact(m_pCodec, b, 12);
        if (result != ZVON_OK) {
            ZVON_Memory_Free(blocks);
            return result;
        }
        blocks[i].usSource = le16(b);
        blocks[i].usControl = le16(b + 2);
        blocks[i].usDestination = le16(b + 4);
        blocks[i].usTransform = le16(b + 6);
        blocks[i].lScale = int32_t(le32(b + 8));
    }
    *target = blocks;
    *targetCount = int(count);
    return ZVON_OK;
}

// Walks the children of one list and recurses into nested ones. The file must stand just past the
// list's type, and parentSize counts those 4 type bytes. The m_nCurrent indices carry the walk's
// state across levels and say which table slot a chunk fills.
ZVON_RESULT CodecDLS::parseChunk(const char parentType[4], uint32_t parentSize, int depth)
{
    unsigned int start = 0;
    ZVON_RESULT result = codecFile(m_pCodec)->tell(&start);
    if (result != ZVON_OK) {
        return result;
    }
    // The body begins with the 4-byte list type, already read.
    const uint64_t bodyStart = uint64_t(start) - 4;
    // Counts from the list type, and each child adds its 8-byte header, its body and a pad byte
    // when the size is odd: a body of 5 bytes advances it by 14. It is 64 bits wide, so a huge
    // size cannot wrap it and loop forever.
    uint64_t used = 4;
    while (used + 8 <= parentSize) {
        const uint64_t at = bodyStart + used;
        if (at + 8 > m_nFileSize) {
            break;
        }
        uint8_t header[8];
        // Reads at an absolute offset, so it does not matter where the previous chunk's branch or
        // a nested walk left the file.
        result = codecReadAt(m_pCodec, at, header, 8);
        if (result != ZVON_OK) {
            return result;
        }
        const char* id = reinterpret_cast<const char*>(header);
        const uint32_t size = le32(header + 4);
        // The sum is done in 64 bits; in 32 bits a size near 0xFFFFFFFF would wrap and pass.
        // Stopping is not an error, so what was read before stays.
        if (at + 8 + size > m_nFileSize) {
            break;  // a body past the file's end: the walk of this list stops here
        }

        if (is(id, "colh")) {
            // Once the table exists, later "colh" chunks are ignored, as resizing would lose the
            // instruments already read.
            if (size >= 4 && !m_pInstruments) {
                uint8_t b[4];
                result = codecReadExact(m_pCodec, b, 4);
                if (result != ZVON_OK) {
                    return result;
                }
                // Each instrument takes at least a list and its header in the file.
                const uint32_t count = std::min<uint32_t>(le32(b), m_nFileSize / 24);
                // The cap ties memory to the file's real size: a 2400-byte file gets at most 100
                // instruments, whatever it announces. A count of 0 leaves the table null.
                if (count > 0) {
                    m_pInstruments = static_cast<CodecDLSInstrument*>(
                        ZVON_Memory_Calloc(poolBytes(count, sizeof(CodecDLSInstrument))));
                    if (!m_pInstruments) {
                        return ZVON_ERR_MEMORY;
                    }
                }
                // Set only after the allocation succeeded, so index checks and closeInternal never
                // see a count without its table.
                m_nNumInstruments = int(count);
            }
        } else if (is(id, "ptbl")) {
            // Only the count at byte 4 is used. Waves take slots in the order their "wave" lists
            // appear, not by the offsets that follow in this chunk.
            if (size >= 8 && !m_pWaveInfo) {
                uint8_t b[8];
                result = codecReadExact(m_pCodec, b, 8);
                if (result != ZVON_OK) {
                    return result;
                }
                // Each wave takes at least a list, a format and a data chunk.
                const uint32_t count = std::min<uint32_t>(le32(b + 4), m_nFileSize / 36);
                if (count > 0) {
                    // Two parallel tables with one index: the formats the codec state publishes,
                    // and the bank's private data. If only one allocation succeeds, its member
                    // still holds it for closeInternal.
                    m_pWaveFormats = static_cast<ZVON_CODEC_WAVEFORMAT*>(
                        ZVON_Memory_Calloc(poolBytes(count, sizeof(ZVON_CODEC_WAVEFORMAT))));
                    m_pWaveInfo = static_cast<CodecDLSWaveInfo*>(ZVON_Memory_Calloc(poolBytes(count, sizeof(CodecDLSWaveInfo))));
                    if (!m_pWaveFormats || !m_pWaveInfo) {
                        return ZVON_ERR_MEMORY;
                    }
                }
                m_nNumWaves = int(count);
            }
        } else if (is(id, "LIST")) {
            char type[4];
            if (size >= 4) {
                // Consuming the type here puts the file where the recursive call needs it. The
                // size is passed on unchanged because it includes these 4 bytes.
                result = codecReadExact(m_pCodec, type, 4);
                if (result != ZVON_OK) {
                    return result;
                }
                if (depth < kMaxDepth) {
                    result = parseChunk(type, size, depth + 1);
                    if (result != ZVON_OK) {
                        return result;
                    }
                }
                // Counted after the list's children are read, so they see their own index: the
                // first wave's chunks fill slot 0, then the index becomes 1. Lists too deep to
                // enter are counted as well, which keeps later ones in their proper slots.
                if (is(type, "wave")) {
                    ++m_nCurrentWave;
                } else if (is(type, "ins ")) {
                    ++m_nCurrentInstrument;
                } else if (is(type, "rgn ")) {
                    ++m_nCurrentRegion;
                }
            }
        } else if (is(id, "insh") && is(parentType, "ins ")) {
            // Creates the region table, so this header must come before the instrument's "rgn "
            // lists; until then currentRegion has no slot for them.
            if (size >= 12 && m_nCurrentInstrument < m_nNumInstruments) {
                uint8_t b[12];
                result = codecReadExact(m_pCodec, b, 12);
                if (result != ZVON_OK) {
                    return result;
                }
                CodecDLSInstrument& instrument = m_pInstruments[m_nCurrentInstrument];
                if (instrument.pRegions) {
                    // A second header replaces the first one's regions.
                    for (int r = 0; r < instrument.nNumRegions; ++r) {
                        // Each region owns its connection blocks, so they go before the array that
                        // holds the pointers to them.
                        freeConnections(instrument.pRegions[r].pConnections, instrument.pRegions[r].nNumConnections);
                    }
                    ZVON_Memory_FreeAndClear(instrument.pRegions);
                }
                // Each region takes at least a list and its header in the file.
                const uint32_t regions = std::min<uint32_t>(le32(b), m_nFileSize / 24);
                instrument.ulBank = le32(b + 4);
                instrument.ulProgram = le32(b + 8);
                // Zero while the new array is being made, so a failed allocation leaves a null
                // table with a matching count.
                instrument.nNumRegions = 0;
                if (regions > 0) {
                    instrument.pRegions =
                        static_cast<CodecDLSRegion*>(ZVON_Memory_Calloc(poolBytes(regions, sizeof(CodecDLSRegion))));
                    if (!instrument.pRegions) {
                        return ZVON_ERR_MEMORY;
                    }
                    for (uint32_t r = 0; r < regions; ++r) {
                        // Zeroed memory would read as a link to wave 0. This value stays until a
                        // "wlnk" chunk stores a real index and sets bLinked.
                        instrument.pRegions[r].ulTableIndex = 0xFFFFFFFFu;
                    }
                }
                instrument.nNumRegions = int(regions);
                // Region numbering restarts for each instrument here, not when the "ins " list
                // ends.
                m_nCurrentRegion = 0;
            }
        } else if ((is(id, "rgnh") || is(id, "wlnk")) && is(parentType, "rgn ")) {
            // The region's header or its wave link: 12 bytes each (a shorter chunk is skipped).
            CodecDLSRegion* region = size >= 12 ? currentRegion() : nullptr;
            if (region) {
                uint8_t b[12];
                result = codecReadExact(m_pCodec, b, 12);
                if (result != ZVON_OK) {
                    return result;
                }
                if (is(id, "rgnh")) {
                    region->usKeyLow = le16(b);
                    region->usKeyHigh = le16(b + 2);
                    region->usVelocityLow = le16(b + 4);
                    region->usVelocityHigh = le16(b + 6);
                    region->fusOptions = le16(b + 8);
                    region->usKeyGroup = le16(b + 10);
                } else {
                    region->fusLinkOptions = le16(b);
                    region->usPhaseGroup = le16(b + 2);
                    region->ulChannel = le32(b + 4);
                    region->ulTableIndex = le32(b + 8);
                    region->bLinked = true;
                }
            }
        } else if (is(id, "wsmp") && (is(parentType, "wave") || is(parentType, "rgn "))) {
            // A short chunk leaves the tail zero, so one that ends before byte 16 yields no loops.
            uint8_t b[36] = {};
            const unsigned int want = std::min<uint32_t>(size, 36);
            result = codecReadExact(m_pCodec, b, want);
            if (result != ZVON_OK) {
                return result;
            }
            const CodecDLSWaveSample sample = parseWaveSample(b);
            if (is(parentType, "wave")) {
                if (m_nCurrentWave < m_nNumWaves) {
                    m_pWaveInfo[m_nCurrentWave].oSample = sample;
                    if (sample.cSampleLoops != 0) {
                        ZVON_CODEC_WAVEFORMAT& wf = m_pWaveFormats[m_nCurrentWave];
                        // The loop end is inclusive: start 100 and length 50 give 149. The mode
                        // flag also tells the "data" branch to leave these points alone, so the
                        // two chunks may come in either order.
                        wf.mode = ZVON_MODE_LOOP_NORMAL;
                        wf.loopstart = sample.ulLoopStart;
                        wf.loopend = sample.ulLoopStart + sample.ulLoopLength - 1;
                    }
                }
            } else if (CodecDLSRegion* region = currentRegion()) {
                // Kept with the region only; the wave's own loop points are not changed.
                region->oSample = sample;
            }
        } else if (is(id, "art1")) {
            // No parent type is checked: readArticulation chooses the owner from the current
            // indices.
            result = readArticulation(size);
            if (result != ZVON_OK) {
                return result;
            }
        } else if (is(id, "fmt ") && is(parentType, "wave")) {
            if (size >= 16 && m_nCurrentWave < m_nNumWaves) {
                uint8_t b[16];
                result = codecReadExact(m_pCodec, b, 16);
                if (result != ZVON_OK) {
                    return result;
                }
                const uint16_t tag = le16(b);
                const uint16_t bits = le16(b + 14);
                ZVON_CODEC_WAVEFORMAT& wf = m_pWaveFormats[m_nCurrentWave];
                wf.channels = le16(b + 2);
                // Clamped so that a rate above 0x7FFFFFFF does not turn negative in the int field.
                wf.frequency = int(std::min<uint32_t>(le32(b + 4), 0x7FFFFFFF));
                wf.blockalign = le16(b + 12);
                // Depths 8, 16 and 24 decide by themselves; the tag matters only at 32 and 4 bits.
                // So 32 bits with tag 3 is float, while 4 bits with tag 2 matches nothing and
                // becomes ZVON_SOUND_FORMAT_NONE.
                wf.format = bits == 8                 ? ZVON_SOUND_FORMAT_PCM8
                            : bits == 16              ? ZVON_SOUND_FORMAT_PCM16
                            : bits == 24              ? ZVON_SOUND_FORMAT_PCM24
                            : bits == 32 && tag == 1  ? ZVON_SOUND_FORMAT_PCM32
                            : bits == 32 && tag == 3  ? ZVON_SOUND_FORMAT_PCMFLOAT
                            : bits == 4 && tag == 0x6666 ? ZVON_SOUND_FORMAT_BLOCK28
                            : bits == 4 && tag == 0x7777 ? ZVON_SOUND_FORMAT_BLOCK14
                                                          : ZVON_SOUND_FORMAT_NONE;
                // A missing block size is worked out as the bytes of one sample over all channels,
                // 4 for 16-bit stereo. Without a known format or channels there is nothing to work
                // from and it stays 0.
                if (wf.blockalign == 0 && wf.format != ZVON_SOUND_FORMAT_NONE && wf.channels > 0) {
                    SampleFormat::getBytesFromSamples(1, &wf.blockalign, wf.channels, wf.format);
                }
            }
        } else if (is(id, "data") && is(parentType, "wave")) {
            if (m_nCurrentWave < m_nNumWaves) {
                ZVON_CODEC_WAVEFORMAT& wf = m_pWaveFormats[m_nCurrentWave];
                // The sample count depends on the format, so "fmt " has to come before "data";
                // otherwise the length in samples stays 0 while the length in bytes is still
                // recorded.
                wf.lengthbytes = size;
                wf.lengthpcm = 0;
                if (wf.channels > 0 && wf.format != ZVON_SOUND_FORMAT_NONE) {
                    SampleFormat::getSamplesFromBytes(size, &wf.lengthpcm, wf.channels, wf.format);
                }
                // Only the body's absolute file offset is kept; the samples stay in the file until
                // readInternal fetches them.
                m_pWaveInfo[m_nCurrentWave].ulDataOffset = unsigned(at + 8);
                // Without a loop from "wsmp" the points span the whole wave: 1000 samples give 0
                // to 999. An empty wave gets 0, as 0 - 1 would wrap.
                if (!(wf.mode & ZVON_MODE_LOOP_NORMAL)) {
                    wf.loopstart = 0;
                    wf.loopend = wf.lengthpcm ? wf.lengthpcm - 1 : 0;
                }
            }
        } else if (is(id, "INAM") && is(parentType, "INFO")) {
            char* name = nullptr;
            ZVON_CODEC_WAVEFORMAT* wave = nullptr;
            // "INFO" does not say whom it names, so the indices decide. While instruments remain,
            // the name goes to the current one; once all are counted, to the current wave; after
            // the last wave it is dropped.
            if (m_nCurrentInstrument < m_nNumInstruments) {
                name = m_pInstruments[m_nCurrentInstrument].szName;
            } else if (m_nCurrentWave < m_nNumWaves) {
                name = m_pWaveInfo[m_nCurrentWave].szName;
                wave = &m_pWaveFormats[m_nCurrentWave];
            }
            if (name) {
                const unsigned int want = std::min<uint32_t>(size, kMaxNameBytes);
                // Clearing all 256 bytes removes an earlier, longer name and leaves the
                // terminator, since at most 255 bytes are read over it.
                std::memset(name, 0, 256);
                result = codecReadExact(m_pCodec, name, want);
                if (result != ZVON_OK) {
                    return result;
                }
                if (wave) {
                    // Waves carry the name twice; this copy is the one visible through the
                    // published formats.
                    std::memcpy(wave->name, name, 256);
                }
            }
        }
        // "vers", "msyn", "dlid", the other INFO texts and anything unknown: skipped by size.
        used += 8 + uint64_t(size) + (size & 1);
    }
    return ZVON_OK;
}

ZVON_RESULT CodecDLS::closeCallback(ZVON_CODEC_STATE* state)
{
    CodecDLS* bank = fromCodec(Codec::fromState(state));
    // Cleared before the table behind it is freed, so the state never points at released memory.
    state->waveformat = nullptr;
    return bank ? bank->closeInternal() : ZVON_OK;
}

// Frees from the inside out: region connections, regions, instrument connections, then the
// instrument table. The counts steer these loops and are therefore reset last.
ZVON_RESULT CodecDLS::closeInternal()
{
    ZVON_Memory_FreeAndClear(m_pWaveFormats);
    if (m_pInstruments) {
        for (int i = 0; i < m_nNumInstruments; ++i) {
            CodecDLSInstrument& instrument = m_pInstruments[i];
            for (int r = 0; instrument.pRegions && r < instrument.nNumRegions; ++r) {
                freeConnections(instrument.pRegions[r].pConnections, instrument.pRegions[r].nNumConnections);
            }
            ZVON_Memory_Free(instrument.pRegions);
            freeConnections(instrument.pConnections, instrument.nNumConnections);
        }
        ZVON_Memory_FreeAndClear(m_pInstruments);
    }
    ZVON_Memory_FreeAndClear(m_pWaveInfo);
    m_nNumInstruments = 0;
    m_nNumWaves = 0;
    return ZVON_OK;
}

ZVON_RESULT CodecDLS::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    CodecDLS* bank = fromCodec(Codec::fromState(state));
    if (!bank) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return bank->readInternal(buffer, bytes, bytesRead);
}

// Reads from wherever the file stands, so setPositionInternal must have chosen the wave and moved
// the file there. No separate read cursor is kept.
ZVON_RESULT CodecDLS::readInternal(void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    *bytesRead = 0;
    if (m_nCurrentSubsound < 0 || m_nCurrentSubsound >= m_nNumWaves) {
        return ZVON_ERR_INVALID_POSITION;
    }
    const ZVON_CODEC_WAVEFORMAT& wf = m_pWaveFormats[m_nCurrentSubsound];
    unsigned int at = 0;
    ZVON_RESULT result = codecFile(m_pCodec)->tell(&at);
    if (result != ZVON_OK) {
        return result;
    }
    // A wave ends with its "data" chunk, not with the chunks after it.
    const uint64_t dataEnd = uint64_t(m_pWaveInfo[m_nCurrentSubsound].ulDataOffset) + wf.lengthbytes;
    if (at >= dataEnd) {
        return ZVON_ERR_FILE_END;
    }
    // With data ending at 1500 and the file at 1400, a request for 300 bytes becomes 100.
    bytes = unsigned(std::min<uint64_t>(bytes, dataEnd - at));
    unsigned int got = 0;
    result = codecFile(m_pCodec)->read(buffer, 1, bytes, &got);
    // The file's end is not a failure yet: the bytes that did arrive must still be converted and
    // reported.
    if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
        return result;
    }
    if (wf.format == ZVON_SOUND_FORMAT_PCM8) {
        // Stored unsigned, played signed.
        auto* p = static_cast<uint8_t*>(buffer);
        for (unsigned int i = 0; i < got; ++i) {
            // Moves the midpoint from 128 to 0: stored 0 becomes -128, 128 becomes 0 and 255
            // becomes 127.
            p[i] = uint8_t(p[i] - 128);
        }
    }
    *bytesRead = got;
    // Compared with the clipped request, so a read that stops exactly at the wave's end can still
    // succeed; the next call then reports the end.
    return got < bytes ? ZVON_ERR_FILE_END : result;
}

// The time unit is ignored; the position is taken as PCM samples, the unit given in the
// description.
ZVON_RESULT CodecDLS::setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position, ZVON_TIMEUNIT)
{
    CodecDLS* bank = fromCodec(Codec::fromState(state));
    if (!bank) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return bank->setPositionInternal(subsound, position);
}

ZVON_RESULT CodecDLS::setPositionInternal(int subsound, unsigned int position)
{
    const int count = m_pCodec->m_oState.numsubsounds;
    // A published count of 0 lets any non-negative index through here; the later check against
    // m_nNumWaves is what protects the wave tables.
    if (subsound < 0 || (count != 0 && subsound >= count)) {
        return ZVON_ERR_INVALID_POSITION;
    }
    // Without seeking nothing is changed, not even m_nCurrentSubsound.
    if (!codecFile(m_pCodec)->isSeekable()) {
        return ZVON_OK;
    }
    if (subsound >= m_nNumWaves) {
        return ZVON_ERR_INVALID_POSITION;
    }
    m_nCurrentSubsound = subsound;
    const ZVON_CODEC_WAVEFORMAT& wf = m_pWaveFormats[subsound];
    unsigned int offset = 0;
    // With an unknown format samples cannot be turned into bytes, so the position is dropped and
    // the wave starts at its beginning. For 16-bit stereo, sample 100 lies 400 bytes into the
    // data.
    if (wf.channels > 0 && wf.format != ZVON_SOUND_FORMAT_NONE) {
        SampleFormat::getBytesFromSamples(position, &offset, wf.channels, wf.format);
    }
    return codecSeek(m_pCodec, uint64_t(m_pWaveInfo[subsound].ulDataOffset) + offset);
}

} // namespace ZVON
