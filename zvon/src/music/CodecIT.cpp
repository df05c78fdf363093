// IT loading: the header and its counts, the optional blocks (plug-ins and channel routing), the
// song message, instruments with their three envelopes, sample headers and data (plain, or
// compressed with the tracker's delta coding), and packed patterns.
#include "music/CodecIT.h"

#include "ByteOrder.h"
#include "CodecFileAccess.h"
#include "DSPI.h"
#include "DSPSoundCard.h"
#include "DSPGraph.h"
#include "MemPool.h"
#include "PoolBytes.h"
#include "SoundI.h"
#include "SystemI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace ZVON {

namespace {

// Kept at file scope because getDescriptionEx hands it to describeSong by reference and returns a
// pointer to a description, which has to outlive the call.
ZVON_CODEC_DESCRIPTION_EX gITCodec;

// The channel pans start at byte 64 and the channel volumes at byte 128, with 64 bytes to a table,
// so the fixed part ends at 128 + 64 = 192. The order list is read straight after it.
constexpr unsigned int kHeaderBytes = 192;
// Ends with the three envelopes: they start at byte 304 and take 82 bytes apiece, and 304 + 3 x 82
// = 550.
constexpr unsigned int kInstrumentBytes = 550;
constexpr unsigned int kItSampleHeaderBytes = 80;
constexpr unsigned int kMidiConfigBytes = 4896;
constexpr int kDefaultVoices = 64;
// Upper bound for the polyphony a caller may ask for; it also bounds the voice state array and,
// when the song uses filters, the number of low-pass units.
constexpr int kMaxVoices = 1024;

// Reads bits least significant first from a block's bytes; past the block's end it reports
// exhaustion instead of reading on.
class BitReader {
public:
    // The byte count is widened before the multiplication, so the bit total cannot wrap for any
    // unsigned int size.
    BitReader(const uint8_t* data, unsigned int bytes) : m_pData(data), m_nBits(uint64_t(bytes) * 8u) {}
    // All or nothing: when fewer than count bits are left, neither the position nor *value changes
    // and the caller gets false. The decoder takes that as the end of its block.
    bool read(int count, uint32_t* value)
    {
        if (m_nAt + uint64_t(count) > m_nBits) {
            return false;
        }
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            const uint64_t bit = m_nAt + uint64_t(i);
            // Bit n of the stream is bit n & 7 of byte n >> 3. Bit 13, for instance, is bit 5 of
            // byte 1, and the first bit read lands in bit 0 of the result.
            v |= uint32_t((m_pData[bit >> 3] >> (bit & 7)) & 1u) << i;
        }
        m_nAt += uint64_t(count);
        *value = v;
        return true;
    }

private:
    const uint8_t* m_pData;
    uint64_t m_nBits;
    uint64_t m_nAt = 0;
};

// The shared body of the 8 and 16-bit decoders: Bits is 8 or 16.
template <int Bits, class T>
ZVON_RESULT decompress(const uint8_t* source, unsigned int sourceBytes, T* destination, unsigned int count,
                       bool doubleDelta, int stride, unsigned int* consumed)
{
    // Set before the parameters are checked, so a caller that adds the count to its position adds
    // 0 after a refused call.
    if (consumed) {
        *consumed = 0;
    }
    if (!destination || (!source && sourceBytes > 0) || stride < 1) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // A block holds this many samples at most, which is 32768 bytes once unpacked in both sample
    // sizes. The last block of a sample may hold fewer.
    constexpr unsigned int kBlockSamples = Bits == 8 ? 32768u : 16384u;
    // One bit more than a sample needs. At this width the extra top bit tells a width change from
    // a plain delta.
    constexpr int kStartWidth = Bits + 1;
    constexpr int kWidthBits = Bits == 8 ? 3 : 4;
    constexpr uint32_t kMask = Bits == 8 ? 0xFFu : 0xFFFFu;
    unsigned int at = 0;
    size_t out = 0;
    while (count > 0) {
        if (at + 2 > sourceBytes) {
            break;  // no block left: the rest of the sample stays silent
        }
        const unsigned int blockBytes = le16(source + at);
        at += 2;
        // Written as a subtraction because at cannot pass sourceBytes here, whereas adding the
        // block size to at might wrap.
        if (blockBytes > sourceBytes - at) {
            break;  // a block running past the data ends the sample
        }
        BitReader bits(source + at, blockBytes);
        // The position moves past the whole block before decoding, so bits left over in it are
        // skipped. The next block, or the other channel's first one, is therefore found at its own
        // size word.
        at += blockBytes;
        const unsigned int blockSamples = std::min(count, kBlockSamples);
        // Width and both running sums start afresh in each block, so no block depends on the one
        // before it.
        int width = kStartWidth;
        uint32_t d1 = 0;
        uint32_t d2 = 0;
        unsigned int made = 0;
        while (made < blockSamples) {
            uint32_t v = 0;
            if (!bits.read(width, &v)) {
                break;
            }
            int32_t delta = 0;
            if (width <= 6) {
                // Widths 1 to 6 reserve the most negative value as a marker, for example 32 at
                // width 6. The new width follows in 3 bits for 8-bit data or 4 bits for 16-bit
                // data.
                if (v == 1u << (width - 1)) {
                    uint32_t w = 0;
                    if (!bits.read(kWidthBits, &w)) {
                        break;
                    }
                    int next = int(w) + 1;
                    // A change to the present width would be pointless, so the codes skip it. At
                    // width 6 a stored 5 gives next = 6, which becomes 7, while a stored 4 gives
                    // 5. Three bits thus reach every width from 1 to 9 except the present one.
                    width = next >= width ? next + 1 : next;
                    continue;
                }
                // Sign extension: the value's top bit is shifted up to bit 31 and brought back
                // arithmetically. At width 5 the value 30 becomes -2.
                delta = int32_t(v << (32 - width)) >> (32 - width);
            } else if (width < kStartWidth) {
                // The middle widths reserve a run of values around the middle of their range as
                // markers. For 8-bit data at width 7, border is (0xFF >> 2) - 4 = 59, so 60 to 67
                // mean next = 1 to 8. A 16-bit block at width 7 has border 55 and the markers 56
                // to 71.
                const uint32_t border = (kMask >> (kStartWidth - width)) - (Bits == 8 ? 4u : 8u);
                if (v > border && v <= border + (Bits == 8 ? 8u : 16u)) {
                    const int next = int(v - border);
                    width = next >= width ? next + 1 : next;
                    continue;
                }
                // A delta as wide as the sample needs no sign extension, because the sums below
                // are masked to the same number of bits.
                delta = width == Bits ? int32_t(v & kMask) : int32_t(v << (32 - width)) >> (32 - width);
            } else if (width == kStartWidth) {
                // At the start width a set top bit means that the low byte plus 1 is the new
                // width: 0x105 gives 6. A result outside 1 to kStartWidth, such as 0 from 0x1FF,
                // can only be damaged data and fails the call.
                if (v & (1u << Bits)) {
                    width = int((v + 1) & 0xFF);
                    if (width < 1 || width > kStartWidth) {
                        return ZVON_ERR_FORMAT;
                    }
                    continue;
                }
                delta = int32_t(v & kMask);
            } else {
                return ZVON_ERR_FORMAT;
            }
            // d1 sums the deltas and d2 sums d1, both wrapping at the sample size. Deltas 1, 1, 1
            // give 1, 2, 3 in the plain form and 1, 3, 6 in the double one.
            d1 = (d1 + uint32_t(delta)) & kMask;
            d2 = (d2 + d1) & kMask;
            const uint32_t sample = doubleDelta ? d2 : d1;
            // The stride leaves room for the other channel. With stride 2, samples 0, 1, 2 land in
            // places 0, 2, 4 from the given start.
            destination[out + size_t(made) * size_t(stride)] = T(sample);
            ++made;
        }
        out += size_t(blockSamples) * size_t(stride);
        count -= blockSamples;
        if (made < blockSamples) {
            break;  // the block's bits ran out: the sample ends with what was decoded
        }
    }
    if (consumed) {
        *consumed = at;
    }
    // Data that ends early still counts as success, and the samples not reached are left
    // untouched. The caller has to supply a zeroed destination if they are to be silent, as
    // readSampleData does.
    return ZVON_OK;
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecIT::getDescriptionEx()
{
    return describeSong<CodecIT>(gITCodec, "ZVON IT Codec", ZVON_SOUND_TYPE_IT);
}

ZVON_RESULT CodecIT::checkHeader(Codec* codec)
{
    return checkSignature(codec, ZVON_SOUND_TYPE_IT, 0, "IMPM", 4);
}

// Decodes one channel, so count is that channel's frames. For stereo, call it once for each
// channel with the destination one sample further on, stride 2, and the source moved on by what
// the former call consumed.
ZVON_RESULT CodecIT::decompress8(const uint8_t* source, unsigned int sourceBytes, int8_t* destination,
                                 unsigned int count, bool doubleDelta, int stride, unsigned int* consumed)
{
    return decompress<8>(source, sourceBytes, destination, count, doubleDelta, stride, consumed);
}

ZVON_RESULT CodecIT::decompress16(const uint8_t* source, unsigned int sourceBytes, int16_t* destination,
                                  unsigned int count, bool doubleDelta, int stride, unsigned int* consumed)
{
    return decompress<16>(source, sourceBytes, destination, count, doubleDelta, stride, consumed);
}

int CodecIT::logPeriod(int note)
{
    // 1712 at note 60, doubling each octave down.
    static const int* table = [] {
        // Filled on the first call and kept for the life of the program. Note 48 gives 3424, note
        // 60 gives 1712 and note 72 gives 856.
        static int t[ITInstrument::kNotes];
        for (int n = 0; n < ITInstrument::kNotes; ++n) {
            t[n] = int(std::lround(1712.0 * std::exp2((60 - n) / 12.0)));
        }
        return t;
    }();
    // Arpeggio and the pitch envelope ask for notes shifted away from a real one, which can fall
    // outside the table; they get its first or last period.
    return table[std::clamp(note, 0, ITInstrument::kNotes - 1)];
}

// Fills rows x kChannels cells that the caller has zeroed, since cells not named in the data are
// not written. Two memories run per channel through the whole pattern: the last mask byte, and the
// last note, instrument, volume and effect. Data that breaks off ends the work quietly and keeps
// what was unpacked so far.
void CodecIT::unpackPattern(const uint8_t* packed, unsigned int bytes, int rows, MusicNote* notes)
{
    uint8_t lastMask[kChannels] = {};
    MusicNote last[kChannels] = {};
    unsigned int at = 0;
    for (int row = 0; row < rows && at < bytes; ++row) {
        MusicNote* cells = notes + size_t(row) * kChannels;
        while (at < bytes) {
            const uint8_t channelByte = packed[at++];
            // A zero byte closes the row. An empty row is therefore one byte long, and the
            // column's memories carry over into the next row.
            if (channelByte == 0) {
                break;
            }
            // The low bits hold the channel plus 1 and bit 7 says that a new mask byte follows.
            // 0x83 is channel 2 with a new mask, while 0x03 is channel 2 with the mask it had last
            // time.
            const int c = (channelByte - 1) & 63;
            if (channelByte & 0x80) {
                if (at >= bytes) {
                    return;
                }
                lastMask[c] = packed[at++];
            }
            const uint8_t mask = lastMask[c];
            MusicNote& cell = cells[c];
            MusicNote& memory = last[c];
            if (mask & 1) {
                if (at >= bytes) {
                    return;
                }
                const uint8_t n = packed[at++];
                // Notes 0..119 are stored + 1; 254 cut and 255 off as they are; the rest is no note.
                memory.note = n < ITInstrument::kNotes ? uint8_t(n + 1) : (n >= kNoteCut ? n : 0);
                cell.note = memory.note;
            }
            if (mask & 2) {
                if (at >= bytes) {
                    return;
                }
                memory.instrument = packed[at++];
                cell.instrument = memory.instrument;
            }
            if (mask & 4) {
                if (at >= bytes) {
                    return;
                }
                const uint8_t v = packed[at++];
                // Stored plus 1 so that 0 can mean an empty volume cell: 64 becomes 65. The player
                // takes the 1 off again before it looks at the value.
                memory.volume = v == 255 ? 0 : uint8_t(v + 1);
                cell.volume = memory.volume;
            }
            if (mask & 8) {
                if (at + 2 > bytes) {
                    return;
                }
                memory.effect = packed[at++];
                memory.param = packed[at++];
                cell.effect = memory.effect;
                cell.param = memory.param;
            }
            // The high four mask bits repeat the channel's remembered values without any bytes in
            // the data. They are handled after the low four, so a value read in this very cell is
            // the one repeated.
            if (mask & 0x10) {
                cell.note = memory.note;
            }
            if (mask & 0x20) {
                cell.instrument = memory.instrument;
            }
            if (mask & 0x40) {
                cell.volume = memory.volume;
            }
            if (mask & 0x80) {
                cell.effect = memory.effect;
                cell.param = memory.param;
            }
        }
    }
}

// Loads the whole song up front. The order counts: the header's limits and version are used by the
// later readers, sample headers create the sounds that the sample data then fills, and the voice
// states come last. An error returns at once with the arrays made so far still in the members,
// where releaseSamples can free them.
ZVON_RESULT CodecIT::openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    unsigned int fileSize = 0;
    codecFile(codec)->getSize(&fileSize);
    uint8_t h[kHeaderBytes];
    ZVON_RESULT r = codecReadAt(codec, 0, h, kHeaderBytes);
    if (r != ZVON_OK) {
        return r;
    }
    if (std::memcmp(h, "IMPM", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    const unsigned int orderCount = le16(h + 32);
    const unsigned int instrumentCount = le16(h + 34);
    const unsigned int sampleCount = le16(h + 36);
    const unsigned int patternCount = le16(h + 38);
    // Counts past the song's tables are not a module this player can read.
    if (orderCount > unsigned(kMaxOrders) || instrumentCount > unsigned(kMaxInstruments) ||
        sampleCount > unsigned(kMaxSamples) || patternCount > unsigned(kMaxPatterns)) {
        return ZVON_ERR_FORMAT;
    }
    std::memcpy(m_sSongName, h + 4, 26);
    // The name field has 26 bytes and need not end in a zero, so one is added.
    m_sSongName[26] = '\0';
    m_nCompatibleVersion = uint16_t(le16(h + 42));
    m_nSongFlags = uint16_t(le16(h + 44));
    // Values out of range are pulled into it here, so the volume formula can count on 0 to 128. A
    // speed of 0 becomes 6 and a tempo under 32 becomes 125.
    m_nDefaultGlobalVolume = uint8_t(std::min(h[48], uint8_t(128)));
    m_nMixVolume = std::min(h[49], uint8_t(128));
    m_nDefaultSpeed = h[50] ? h[50] : 6;
    m_nDefaultBPM = h[51] >= 32 ? h[51] : 125;
    m_fMasterSpeed = 1.0f;
    m_nRestartOrder = 0;
    // The format's full set of columns is always in use. Columns the song does not want are marked
    // disabled by bit 7 of their pan byte and get no output.
    m_nNumChannels = kChannels;
    const unsigned int messageLength = le16(h + 54);
    const unsigned int messageOffset = le32(h + 56);
    for (int c = 0; c < kChannels; ++c) {
        const uint8_t pan = h[64 + c];
        m_aChannelState[c] = ITChannelState();
        m_aChannelState[c].disabled = (pan & 0x80) != 0;
        // 100 (surround) and other values past 64 sound in the middle.
        m_aDefaultPan[c] = (pan & 0x7F) <= 64 ? uint8_t(pan & 0x7F) : 32;
        m_aDefaultVolume[c] = std::min(h[128 + c], uint8_t(64));
    }

    uint8_t orders[kMaxOrders];
    // Places past the stored orders hold 255, the end marker, so a look beyond the list finds the
    // end of the song and not pattern 0.
    std::memset(m_aOrderList, 255, sizeof(m_aOrderList));
    r = codecReadExact(codec, orders, orderCount);
    if (r != ZVON_OK) {
        return r;
    }
    std::memcpy(m_aOrderList, orders, orderCount);
    int last = -1;
    for (int i = 0; i < int(orderCount); ++i) {
        if (orders[i] != 255) {
            last = i;
        }
    }
    // Trailing end markers are dropped but inner ones stay: 0, 1, 255, 2, 255 gives 4 orders, and
    // play still stops at the third. The count is at least 1, so an empty list leaves a single end
    // marker.
    m_nNumOrders = std::max(1, last + 1);

    // Offsets belong to this open.
    uint32_t instrumentOffsets[kMaxInstruments] = {};
    uint32_t sampleOffsets[kMaxSamples] = {};
    uint32_t patternOffsets[kMaxPatterns] = {};
    // One scratch buffer serves the three offset tables. It is sized by kMaxPatterns, so the
    // instrument and sample limits must not grow beyond that one.
    uint8_t raw[4 * kMaxPatterns];
    // Reads the next table from the present file position, so the calls must keep the order of the
    // file: instruments, samples, patterns.
    auto readOffsets = [&](uint32_t* out, unsigned int count) {
        ZVON_RESULT result = codecReadExact(codec, raw, 4 * count);
        for (unsigned int i = 0; result == ZVON_OK && i < count; ++i) {
            out[i] = le32(raw + 4 * i);
        }
        return result;
    };
    r = readOffsets(instrumentOffsets, instrumentCount);
    if (r == ZVON_OK) {
        r = readOffsets(sampleOffsets, sampleCount);
    }
    if (r == ZVON_OK) {
        r = readOffsets(patternOffsets, patternCount);
    }
    if (r != ZVON_OK) {
        return r;
    }
    // The edit history.
    uint8_t historyCount[2] = {};
    // A file that ends here has no optional blocks, and this is not an error: they are passed over
    // and loading goes on.
    if (codecReadExact(codec, historyCount, 2) == ZVON_OK) {
        unsigned int at = 0;
        codecFile(codec)->tell(&at);
        // History entries take 8 bytes and are skipped unread. With a count of 3 the optional
        // blocks start 24 bytes further on.
        const unsigned int limitFrom = at + 8u * le16(historyCount);
        unsigned int limit = fileSize;
        // The optional blocks have no total size of their own, so their room ends where the
        // nearest known data starts: the message, or the first instrument, sample or pattern. An
        // offset of 0 means there is none and does not count.
        for (unsigned int value : {messageOffset, instrumentCount ? instrumentOffsets[0] : 0u,
                                   sampleCount ? sampleOffsets[0] : 0u, patternCount ? patternOffsets[0] : 0u}) {
            if (value != 0) {
                limit = std::min(limit, value);
            }
        }
        r = readOptionalBlocks(codec, limitFrom, limit);
        if (r != ZVON_OK) {
            return r;
        }
    }

    if (messageLength != 0 && messageOffset < fileSize) {
        // The stored length is cut to what the file still holds, which keeps a wild value from
        // asking for more memory than the file could fill.
        const unsigned int length = std::min(messageLength, fileSize - messageOffset);
        auto* text = static_cast<char*>(ZVON_Memory_Alloc(poolBytes(length, 1, 1)));
        if (!text) {
            return ZVON_ERR_MEMORY;
        }
        unsigned int got = 0;
        if (codecSeek(codec, messageOffset) == ZVON_OK) {
            codecFile(codec)->read(text, 1, length, &got);
        }
        // Lines in the message end in a carriage return, which is handed on as a line feed.
        for (unsigned int i = 0; i < got; ++i) {
            if (text[i] == 13) {
                text[i] = 10;
            }
        }
        // got may equal length, so this terminator needs the buffer to have one byte more than the
        // text.
        text[got] = '\0';
        codec->metaData(ZVON_TAGTYPE(9), "Song message", text, got, ZVON_TAGDATATYPE(3), false);
        ZVON_Memory_Free(text);
    }

    r = allocChannels(codec);
    if (r != ZVON_OK) {
        return r;
    }

    m_nNumInstruments = int(instrumentCount);
    if (m_nNumInstruments > 0) {
        m_pInstruments =
            static_cast<ITInstrument*>(ZVON_Memory_Calloc(int(sizeof(ITInstrument)) * m_nNumInstruments));
        if (!m_pInstruments) {
            m_nNumInstruments = 0;
            return ZVON_ERR_MEMORY;
        }
        for (int i = 0; i < m_nNumInstruments; ++i) {
            // The pool gives plain memory, so the objects are constructed in place. releaseSamples
            // runs the matching destructors before it frees the array.
            new (&m_pInstruments[i]) ITInstrument();
        }
    }
    for (int i = 0; i < m_nNumInstruments; ++i) {
        r = readInstrument(codec, instrumentOffsets[i], m_pInstruments[i]);
        if (r != ZVON_OK) {
            return r;
        }
        // Bit 7 of the cutoff byte says the instrument sets a filter. One such instrument is
        // enough for buildGraph to make a low-pass unit for every voice.
        m_bAnyFilter = m_bAnyFilter || (m_pInstruments[i].filterCutoff & 0x80) != 0;
    }

    m_nNumSamples = int(sampleCount);
    // One place more than there are samples: the last holds the file size, so the data loop can
    // look at entry i + 1 for the final sample too.
    unsigned int dataOffsets[kMaxSamples + 1] = {};
    bool compressed[kMaxSamples] = {};
    bool isSigned[kMaxSamples] = {};
    bool doubleDelta[kMaxSamples] = {};
    for (int i = 0; i < m_nNumSamples; ++i) {
        r = readSampleHeader(codec, i, sampleOffsets[i], &dataOffsets[i], &compressed[i], &isSigned[i], &doubleDelta[i]);
        if (r != ZVON_OK) {
            return r;
        }
    }
    dataOffsets[m_nNumSamples] = fileSize;

    // The highest pattern the orders name, with the markers 254 and 255 left out. Orders 0, 5,
    // 254, 2 give 6 patterns.
    int highest = -1;
    for (int i = 0; i < m_nNumOrders; ++i) {
        if (m_aOrderList[i] < 254) {
            highest = std::max<int>(highest, m_aOrderList[i]);
        }
    }
    m_nNumPatterns = highest + 1;
    // Takes the larger of the patterns named and the patterns stored. An order naming a pattern
    // the file lacks then finds an empty one in place of memory past the array.
    m_nNumPatternsAllocated = std::max(m_nNumPatterns, int(patternCount));
    r = readPatterns(codec, patternOffsets, patternCount);
    if (r != ZVON_OK) {
        return r;
    }

    for (int i = 0; i < m_nNumSamples; ++i) {
        // A sample of length 0 got no sound from its header and has no data to read.
        if (!m_aSamples[i].sound) {
            continue;
        }
        const unsigned int offset = dataOffsets[i];
        const unsigned int next = dataOffsets[i + 1];
        // The file states no size for the data, so the distance to the next sample's data is the
        // estimate. With offset 5000, next 4000 and a file of 9000 bytes the distance is no use,
        // and the 4000 bytes to the file's end are taken instead.
        unsigned int available = next > offset ? next - offset : 0;
        if (available == 0 || offset >= fileSize) {
            // The next sample's data does not follow this one: all the rest of the file may be it.
            available = offset < fileSize ? fileSize - offset : 0;
        }
        available = std::min(available, offset < fileSize ? fileSize - offset : 0u);
        r = readSampleData(codec, i, offset, available, compressed[i], isSigned[i], doubleDelta[i]);
        if (r != ZVON_OK) {
            return r;
        }
    }

    // A request of 2000 voices is cut to 1024; none, or a value of 0 or less, gives 64.
    m_nNumVirtualChannels = exinfo && exinfo->maxpolyphony > 0 ? std::min(exinfo->maxpolyphony, kMaxVoices)
                                                                : kDefaultVoices;
    // buildGraph stores each voice's low-pass unit in this array, so the array has to exist before
    // the graph is built.
    m_pVoiceStates = static_cast<ITVoiceState*>(
        ZVON_Memory_Calloc(int(sizeof(ITVoiceState)) * m_nNumVirtualChannels));
    if (!m_pVoiceStates) {
        return ZVON_ERR_MEMORY;
    }
    for (int i = 0; i < m_nNumVirtualChannels; ++i) {
        new (&m_pVoiceStates[i]) ITVoiceState();
    }
    return finishOpen(codec, mode, exinfo, "ZVON IT final mixdown unit");
}

// Walks the blocks between from and limit. Damaged or unknown content ends the scan and the song
// still loads; an error comes back only when a plug-in cannot get its memory or its unit.
ZVON_RESULT CodecIT::readOptionalBlocks(Codec* codec, unsigned int from, unsigned int limit)
{
    unsigned int at = from;
    if (m_nSongFlags & kFlagMidiConfig) {
        at += kMidiConfigBytes;
    }
    uint8_t chunk[8];
    // Reads a chunk's tag and length into chunk. On success position + 8 is within the limit and
    // the file stands at the chunk's body, and the code below relies on both.
    auto peek = [&](unsigned int position) {
        return position + 8 <= limit && codecReadAt(codec, position, chunk, 8) == ZVON_OK;
    };
    // These two name chunks may be absent, but when present they come in this order. Their
    // contents are stepped over.
    for (const char* name : {"PNAM", "CNAM"}) {
        if (peek(at) && std::memcmp(chunk, name, 4) == 0) {
            at += 8 + le32(chunk + 4);
        }
    }
    while (peek(at)) {
        const unsigned int length = le32(chunk + 4);
        const unsigned int body = at + 8;
        // peek made sure that body does not pass limit, so the subtraction cannot wrap, while body
        // + length could.
        if (length > limit - body) {
            break;  // a chunk running past the blocks' room ends the scan
        }
        if (std::memcmp(chunk, "CHFX", 4) == 0) {
            uint8_t entries[4 * kChannels] = {};
            // One 32-bit plug-in number per channel. A short table leaves the remaining channels
            // as they were, and entries past the last channel are ignored.
            const unsigned int count = std::min(length / 4, unsigned(kChannels));
            if (codecReadExact(codec, entries, 4 * count) != ZVON_OK) {
                break;
            }
            for (unsigned int c = 0; c < count; ++c) {
                m_aChannelPlugins[c] = le32(entries + 4 * c);
            }
        } else if (std::memcmp(chunk, "EQFX", 4) == 0) {
            // Stored without effect.
        } else if (chunk[0] == 'F' && chunk[1] == 'X' && chunk[2] >= '0' && chunk[2] <= '9' && chunk[3] >= '0' &&
                   chunk[3] <= '9') {
            // The two digits of the tag are the slot, counted from 0: "FX07" is slot 7. The body
            // must have at least 132 bytes because readMixPlugin looks at the four bytes from 128.
            const int slot = (chunk[2] - '0') * 10 + (chunk[3] - '0');
            if (slot < kMixPlugins && length >= 132) {
                const ZVON_RESULT r = readMixPlugin(codec, slot, length);
                if (r != ZVON_OK) {
                    return r;
                }
            }
        } else {
            break;
        }
        // Computed from the chunk's own length and not from the file position, so a body that was
        // read in part or not at all is still passed correctly.
        at = body + length;
    }
    return ZVON_OK;
}

// Expects the file to stand at the chunk's body and length to be at least 132. An echo is set up
// as a unit; other plug-ins are read and dropped without an error. The buffer is freed on each way
// out.
ZVON_RESULT CodecIT::readMixPlugin(Codec* codec, int slot, unsigned int length)
{
    auto* data = static_cast<uint8_t*>(ZVON_Memory_Alloc(int(length)));
    if (!data) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_RESULT r = codecReadExact(codec, data, length);
    if (r != ZVON_OK) {
        ZVON_Memory_Free(data);
        return ZVON_OK;  // a short chunk is skipped
    }
    // Two checks together: the tag at byte 64 and a parameter block of exactly 24 bytes. The block
    // starts at 132, so its last value ends at 156.
    const bool echo = std::memcmp(data + 64, "Echo", 4) == 0 && le32(data + 128) == 24;
    if (echo) {
        MixPlugin& plugin = m_aMixPlugins[slot];
        plugin.used = true;
        std::memcpy(plugin.info, data, sizeof(plugin.info));
        // A second chunk for the same slot does not make a second unit, since that would drop the
        // pointer to the first without releasing it.
        if (length >= 156 && !plugin.unit) {
            DSPI* unit = nullptr;
            r = codec->m_pSystem ? codec->m_pSystem->createDSPByType(16, &unit) : ZVON_ERR_INTERNAL;
            if (r != ZVON_OK) {
                ZVON_Memory_Free(data);
                return r;
            }
            plugin.unit = unit;
            unit->setDefaults(float(std::max(1, codec->m_pSystem->getMixerRate())), 1.0f, 0.0f, 128);
            // The stored floats are scaled to the unit's ranges: 0.5 becomes 50 in parameters 0
            // and 1 and 1000 in parameters 2 and 3. The last value is passed on as it is.
            unit->setParameter(0, leFloat(data + 136) * 100.0f);
            unit->setParameter(1, leFloat(data + 140) * 100.0f);
            unit->setParameter(2, leFloat(data + 144) * 2000.0f);
            unit->setParameter(3, leFloat(data + 148) * 2000.0f);
            unit->setParameter(4, leFloat(data + 152));
        }
    }
    ZVON_Memory_Free(data);
    return ZVON_OK;
}

// Reads the fixed-size record and brings its fields into range, so that the player can use them as
// table indexes without further tests. The sample numbers in the key map are the exception:
// channelFirstTick compares them with the number of samples.
ZVON_RESULT CodecIT::readInstrument(Codec* codec, unsigned int offset, ITInstrument& ins)
{
    uint8_t h[kInstrumentBytes];
    ZVON_RESULT r = codecReadAt(codec, offset, h, kInstrumentBytes);
    if (r != ZVON_OK) {
        return r;
    }
    if (std::memcmp(h, "IMPI", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    ins.newNoteAction = h[17] & 3;
    ins.duplicateCheckType = h[18] & 3;
    // 0 cuts, 1 releases and 2 fades, as applyAction reads it; a higher value falls back to a cut.
    ins.duplicateCheckAction = h[19] <= 2 ? h[19] : 0;
    ins.fadeOut = int(le16(h + 20));
    ins.pitchPanSeparation = std::clamp(int(int8_t(h[22])), -32, 32);
    ins.pitchPanCenter = std::min<int>(h[23], ITInstrument::kNotes - 1);
    ins.globalVolume = std::min<int>(h[24], 128);
    // With bit 7 set the instrument leaves the pan alone, and the rest of the byte is dropped.
    // Otherwise the value is a pan of 0 to 64.
    ins.defaultPan = (h[25] & 0x80) ? 0x80 : std::min<uint8_t>(h[25], 64);
    ins.filterCutoff = h[58];
    ins.filterResonance = h[59];
    ins.midiChannel = h[60];
    for (int n = 0; n < ITInstrument::kNotes; ++n) {
        // Two bytes a key: the note to play and the sample, counted from 1, with 0 for no sample.
        // Holding the note below kNotes keeps it a valid key for the later lookups.
        ins.keyMap[n][0] = std::min<uint8_t>(h[64 + 2 * n], ITInstrument::kNotes - 1);
        ins.keyMap[n][1] = h[65 + 2 * n];
    }
    ITEnvelope* envelopes[3] = {&ins.volumeEnvelope, &ins.panEnvelope, &ins.pitchEnvelope};
    for (int e = 0; e < 3; ++e) {
        const uint8_t* p = h + 304 + 82 * e;
        ITEnvelope& env = *envelopes[e];
        const uint8_t f = p[0];
        env.numNodes = std::min<uint8_t>(p[1], ITEnvelope::kMaxNodes);
        uint8_t flags = 0;
        // The loop and sustain bits change places on the way in: file bit 2 becomes flag 4 (loop)
        // and file bit 4 becomes flag 2 (sustain). A byte of 3, on with a loop, is kept as 5.
        flags |= (f & 1) ? 1 : 0;
        flags |= (f & 2) ? 4 : 0;
        flags |= (f & 4) ? 2 : 0;
        flags |= (f & 8) ? 8 : 0;
        // This flag turns the third envelope from a pitch bend into a filter movement, and has no
        // meaning in the other two.
        if (e == 2 && (f & 0x80)) {
            flags |= 0x10;
        }
        // An envelope needs two nodes to move between. With fewer, every flag is cleared, which
        // switches it off for the player.
        env.flags = env.numNodes < 2 ? 0 : flags;
        const uint8_t lastNode = uint8_t(std::max(0, env.numNodes - 1));
        // Loop points past the last node would make the walk read beyond the nodes in use, so they
        // are held to it.
        env.loopStart = std::min(p[2], lastNode);
        env.loopEnd = std::min(p[3], lastNode);
        env.sustainStart = std::min(p[4], lastNode);
        env.sustainEnd = std::min(p[5], lastNode);
        // Volume nodes 0..64, pan and pitch nodes -32..32.
        const int low = e == 0 ? 0 : -32;
        const int high = e == 0 ? 64 : 32;
        for (int n = 0; n < ITEnvelope::kMaxNodes; ++n) {
            // A node takes three bytes, a signed value and then a 16-bit tick, after the six bytes
            // of flags, count and loop points.
            env.values[n] = int8_t(std::clamp(int(int8_t(p[6 + 3 * n])), low, high));
            env.ticks[n] = uint16_t(le16(p + 7 + 3 * n));
        }
        // Nodes whose ticks run backwards would hold the walk on one node for ever.
        for (int n = 1; n < env.numNodes; ++n) {
            // Ticks 0, 10, 5 become 0, 10, 10. Nodes that share a tick are passed in one call of
            // processEnvelope.
            env.ticks[n] = std::max(env.ticks[n], env.ticks[n - 1]);
        }
    }
    return ZVON_OK;
}

// Fills the sample's settings, creates its sound when it has a length, and hands back where and
// how its data is stored. The data itself is read later by readSampleData, once every header is
// known.
ZVON_RESULT CodecIT::readSampleHeader(Codec* codec, int index, unsigned int offset, unsigned int* dataOffset,
                                      bool* compressed, bool* isSigned, bool* doubleDelta)
{
    uint8_t h[kItSampleHeaderBytes];
    ZVON_RESULT r = codecReadAt(codec, offset, h, kItSampleHeaderBytes);
    if (r != ZVON_OK) {
        return r;
    }
    if (std::memcmp(h, "IMPS", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    MusicSample& sample = m_aSamples[index];
    ITSampleInfo& info = m_aSampleInfo[index];
    sample = MusicSample();
    info = ITSampleInfo();
    info.globalVolume = std::min<int>(h[17], 64);
    info.flags = h[18];
    sample.defaultVolume = std::min<uint8_t>(h[19], 64);
    char tag[32];
    std::snprintf(tag, sizeof(tag), "Sample name %d", index);
    codec->metaData(ZVON_TAGTYPE(9), tag, h + 20, 26, ZVON_TAGDATATYPE(3), false);
    const uint8_t convert = h[46];
    sample.defaultPan = h[47];
    unsigned int length = le32(h + 48);
    const unsigned int loopBegin = le32(h + 52);
    const unsigned int loopEnd = le32(h + 56);
    // A rate of 0 would divide by zero in the period formulas, so 8363 takes its place.
    sample.middleCRate = le32(h + 60) ? le32(h + 60) : 8363u;
    sample.middleCRate = std::min(sample.middleCRate, 9999999u);
    info.sustainLoopStart = le32(h + 64);
    info.sustainLoopEnd = le32(h + 68);
    *dataOffset = le32(h + 72);
    info.vibratoSpeed = h[76];
    info.vibratoDepth = h[77];
    info.vibratoRate = h[78];
    info.vibratoWaveform = h[79];
    const bool sixteen = (info.flags & 2) != 0;
    const bool stereo = (info.flags & 4) != 0;
    *compressed = (info.flags & 8) != 0;
    *isSigned = (convert & 1) != 0;
    *doubleDelta = *compressed && m_nCompatibleVersion >= 0x215 && (convert & 4) != 0;
    // Holds bytes per sample value in this codec, 2 or 1, despite the name; readSampleData
    // multiplies by it and picks the decoder with it.
    sample.bits = sixteen ? 2 : 1;
    const unsigned int frameBytes = unsigned(sample.bits) * (stereo ? 2u : 1u);
    // A length the file cannot hold is cut to what it could: plain data byte for byte, compressed
    // data at no less than one bit a sample.
    const unsigned int room = bytesPresent(codec, *dataOffset, 0xFFFFFFFFu);
    // With 1000 bytes left in the file, plain 16-bit stereo can have 250 frames and compressed
    // data at most 8000 samples. A damaged length then cannot ask for an enormous buffer.
    const uint64_t most = *compressed ? uint64_t(room) * 8u : uint64_t(room) / frameBytes;
    length = unsigned(std::min<uint64_t>(length, most));
    ZVON_MODE loopMode = (info.flags & 0x10) ? ((info.flags & 0x40) ? ZVON_MODE_LOOP_BIDI : ZVON_MODE_LOOP_NORMAL)
                                             : ZVON_MODE_LOOP_OFF;
    // Both ends are cut to the sample. In 1000 frames a loop from 900 to 1200 keeps 100 of them,
    // and one from 1100 to 1200 keeps none and is switched off.
    unsigned int loopLength = loopEnd > loopBegin ? std::min(loopEnd, length) - std::min(loopBegin, length) : 0u;
    if (loopLength == 0 || loopMode == ZVON_MODE_LOOP_OFF) {
        loopMode = ZVON_MODE_LOOP_OFF;
        // Without a loop the range covers the whole sample. outputNote uses the end of this range
        // as the start for a note played backwards, so it has to be set either way.
        sample.loopStart = 0;
        sample.loopLength = length;
    } else {
        sample.loopStart = loopBegin;
        sample.loopLength = loopLength;
    }
    sample.lengthBytes = length * frameBytes;
    // An empty sample gets no sound. openInternal skips its data, and a note that uses it is given
    // gDummySample.
    if (length == 0) {
        return ZVON_OK;
    }
    return createSampleSound(codec, sample, sixteen ? ZVON_SOUND_FORMAT_PCM16 : ZVON_SOUND_FORMAT_PCM8,
                             stereo ? 2 : 1, length, sample.middleCRate, loopMode);
}

// Reads the stored bytes, turns them into signed, interleaved PCM and fills the sound made for the
// header. Both buffers are freed here on every path.
ZVON_RESULT CodecIT::readSampleData(Codec* codec, int index, unsigned int offset, unsigned int available,
                                    bool compressed, bool isSigned, bool doubleDelta)
{
    MusicSample& sample = m_aSamples[index];
    const int channels = (m_aSampleInfo[index].flags & 4) ? 2 : 1;
    const unsigned int bytes = sample.lengthBytes;
    // Zeroed, so whatever the file or the decoder does not supply is silence.
    auto* pcm = static_cast<uint8_t*>(ZVON_Memory_Calloc(int(bytes)));
    if (!pcm) {
        return ZVON_ERR_MEMORY;
    }
    // The packed size is not stored, so all the bytes that might belong to the sample are read,
    // and the decoder stops when it has enough frames.
    const unsigned int readBytes = compressed ? available : std::min(available, bytes);
    auto* source = static_cast<uint8_t*>(ZVON_Memory_Calloc(int(std::max(readBytes, 1u))));
    if (!source) {
        ZVON_Memory_Free(pcm);
        return ZVON_ERR_MEMORY;
    }
    unsigned int got = 0;
    ZVON_RESULT r = codecSeek(codec, offset);
    if (r == ZVON_OK) {
        r = codecFile(codec)->read(source, 1, readBytes, &got);
        // Reaching the end of the file is accepted, and the sample is built from the bytes that
        // did arrive.
        r = r == ZVON_ERR_FILE_END ? ZVON_OK : r;
    }
    const unsigned int frames = bytes / (unsigned(sample.bits) * unsigned(channels));
    if (r == ZVON_OK && compressed) {
        unsigned int at = 0;
        // The right channel's blocks follow the left channel's, so at moves on by what each call
        // consumed. The start offset c and the stride put the two channels into alternate places.
        for (int c = 0; c < channels && r == ZVON_OK; ++c) {
            unsigned int used = 0;
            if (sample.bits == 2) {
                r = decompress16(source + at, got - at, reinterpret_cast<int16_t*>(pcm) + c, frames, doubleDelta,
                                 channels, &used);
            } else {
                r = decompress8(source + at, got - at, reinterpret_cast<int8_t*>(pcm) + c, frames, doubleDelta,
                                channels, &used);
            }
            at += used;
        }
    } else if (r == ZVON_OK) {
        // All of the left channel, then all of the right: interleaved here.
        const unsigned int width = unsigned(sample.bits);
        for (unsigned int i = 0; i < got / width; ++i) {
            // With 100 stereo frames, stored value 130 is channel 1, frame 30, and goes to place
            // 30 x 2 + 1 = 61.
            const unsigned int channel = i / frames;
            const unsigned int frame = i % frames;
            if (channel >= unsigned(channels)) {
                break;
            }
            uint8_t* to = pcm + (size_t(frame) * unsigned(channels) + channel) * width;
            std::memcpy(to, source + size_t(i) * width, width);
            if (!isSigned) {
                // The last byte of a little-endian value holds its top bit, and flipping that bit
                // moves the middle 0x80 to 0. Compressed data does not come through here and keeps
                // the sign it was decoded with.
                to[width - 1] ^= 0x80;  // unsigned data becomes signed
            }
        }
    }
    ZVON_Memory_Free(source);
    if (r == ZVON_OK) {
        r = fillSampleSound(sample, pcm, bytes);
    }
    ZVON_Memory_Free(pcm);
    return r;
}

ZVON_RESULT CodecIT::readPatterns(Codec* codec, const uint32_t* offsets, unsigned int stored)
{
    m_pPatterns = static_cast<MusicPattern*>(
        ZVON_Memory_Calloc(int(sizeof(MusicPattern)) * std::max(m_nNumPatternsAllocated, 1)));
    if (!m_pPatterns) {
        return ZVON_ERR_MEMORY;
    }
    for (int p = 0; p < m_nNumPatternsAllocated; ++p) {
        MusicPattern& pattern = m_pPatterns[p];
        pattern.rows = 64;  // empty until read: the row lookup gives empty cells
        // The first test also protects the second, since offsets were read for stored patterns
        // only. An offset of 0 is a pattern saved without data; it keeps 64 rows and no notes.
        if (p >= int(stored) || offsets[p] == 0) {
            continue;
        }
        uint8_t h[8];
        ZVON_RESULT r = codecReadAt(codec, offsets[p], h, 8);
        if (r != ZVON_OK) {
            return r;
        }
        const unsigned int packedBytes = le16(h);
        const unsigned int rows = le16(h + 2);
        // The visited-row table holds 256 rows an order.
        if (rows > unsigned(kMaxRows)) {
            return ZVON_ERR_FORMAT;
        }
        pattern.rows = rows == 0 ? 64 : int(rows);
        // Zeroed memory means empty cells, which unpackPattern relies on for the cells its data
        // does not name.
        pattern.notes =
            static_cast<MusicNote*>(ZVON_Memory_Calloc(int(sizeof(MusicNote)) * pattern.rows * kChannels));
        if (!pattern.notes) {
            return ZVON_ERR_MEMORY;
        }
        uint8_t* packed = nullptr;
        unsigned int got = 0;
        // The packed bytes follow the 8-byte pattern header. A block that comes up short is
        // unpacked as far as it goes; the buffer belongs to this function, which frees it after
        // use.
        r = readBlock(codec, packedBytes, &packed, &got);
        if (r != ZVON_OK) {
            return r;
        }
        unpackPattern(packed, got, pattern.rows, pattern.notes);
        ZVON_Memory_Free(packed);
    }
    return ZVON_OK;
}

// Can run after a failed or partial open, and more than once: the arrays freed here are tested
// first, and their pointers cleared afterwards. The units go before the voice states that point at
// the low-pass ones.
void CodecIT::releaseSamples()
{
    releaseUnits();
    MusicSong::releaseSamples();
    if (m_pInstruments) {
        for (int i = 0; i < m_nNumInstruments; ++i) {
            m_pInstruments[i].~ITInstrument();
        }
        ZVON_Memory_Free(m_pInstruments);
        m_pInstruments = nullptr;
    }
    m_nNumInstruments = 0;
    if (m_pVoiceStates) {
        ZVON_Memory_Free(m_pVoiceStates);
        m_pVoiceStates = nullptr;
    }
}

int CodecIT::rowsOfOrder(int order) const
{
    if (order < 0 || order >= m_nNumOrders || !m_pPatterns) {
        return 64;
    }
    const int pattern = m_aOrderList[order];
    // A marker in the list or a pattern that was not allocated counts as 64 empty rows, so callers
    // can compare rows without testing the order first.
    return pattern < m_nNumPatternsAllocated && m_pPatterns[pattern].rows > 0 ? m_pPatterns[pattern].rows : 64;
}

// ---- The private graph: final mixdown (root) <- [echoes on the mix] <- global effect head <-
// channel head <- voices; per-note low-pass units between a voice and the channel head.

ZVON_RESULT CodecIT::makeUnit(int type, DSPI** out)
{
    *out = nullptr;
    // Until the unit is ready *out stays null, so a failed call leaves the member empty and
    // releaseUnits passes over it.
    DSPI* unit = nullptr;
    ZVON_RESULT r = m_pSystem->createDSPByType(type, &unit);
    if (r != ZVON_OK) {
        return r;
    }
    unit->setGraph(m_oGraph.graph());
    unit->setDefaults(float(m_nOutputRate), 1.0f, 0.0f, 128);
    unit->setActive(true);
    *out = unit;
    return ZVON_OK;
}

// Builds the chain from the root downwards and returns the unit that new voices should feed. On an
// error the units made so far stay in the members for releaseUnits.
ZVON_RESULT CodecIT::buildGraph(DSPI** voiceTarget)
{
    ZVON_RESULT r = makeUnit(1, &m_pGlobalEffectUnit);
    if (r == ZVON_OK) {
        r = makeUnit(1, &m_pChannelHeadUnit);
    }
    if (r != ZVON_OK) {
        return r;
    }
    // mixInput is the end of the chain that will feed the root. An echo on the whole mix takes it
    // as input and becomes the new end, so two such echoes run one after the other in slot order.
    DSPI* mixInput = m_pGlobalEffectUnit;
    for (MixPlugin& plugin : m_aMixPlugins) {
        if (!plugin.unit) {
            continue;
        }
        plugin.unit->setGraph(m_oGraph.graph());
        plugin.unit->setDefaults(float(m_nOutputRate), 1.0f, 0.0f, 128);
        plugin.unit->setActive(true);
        plugin.unit->setBypass(plugin.bypass());
        if (plugin.master()) {
            // The echo runs on the whole mix: it takes what fed the root so far.
            r = plugin.unit->addInput(mixInput, nullptr);
            mixInput = plugin.unit;
            m_bEchoOnMix = true;
        } else {
            // Notes routed to it reach it from their voices.
            r = m_pGlobalEffectUnit->addInput(plugin.unit, nullptr);
        }
        if (r != ZVON_OK) {
            return r;
        }
    }
    // Joined to the root only after the loop, when the last unit of the chain is known.
    r = m_oGraph.targetUnit()->addInput(mixInput, nullptr);
    if (r == ZVON_OK) {
        r = m_pGlobalEffectUnit->addInput(m_pChannelHeadUnit, nullptr);
    }
    if (r != ZVON_OK) {
        return r;
    }
    if (m_bAnyFilter) {
        // The voices' filters read side by side, a run of them at a time.
        r = m_oGraph.graph()->allocBatchBuffers();
        if (r != ZVON_OK) {
            return r;
        }
        m_pLowPassUnits = static_cast<DSPI**>(ZVON_Memory_Calloc(poolBytes(uint64_t(m_nNumVirtualChannels), sizeof(DSPI*))));
        if (!m_pLowPassUnits) {
            return ZVON_ERR_MEMORY;
        }
        for (int i = 0; i < m_nNumVirtualChannels; ++i) {
            r = makeUnit(4, &m_pLowPassUnits[i]);
            if (r != ZVON_OK) {
                return r;
            }
            // Counted as soon as the unit exists and before it is connected. If the connection
            // fails, releaseUnits still releases this one and does not touch places that were
            // never filled.
            ++m_nLowPassUnits;
            r = m_pChannelHeadUnit->addInput(m_pLowPassUnits[i], nullptr);
            if (r != ZVON_OK) {
                return r;
            }
            // A voice keeps the same filter for as long as the graph lives; connectLowPass decides
            // note by note whether the sound runs through it.
            m_pVoiceStates[i].lowPass = m_pLowPassUnits[i];
        }
    }
    *voiceTarget = m_pChannelHeadUnit;
    return ZVON_OK;
}

void CodecIT::releaseUnits()
{
    auto release = [](DSPI*& unit) {
        if (unit) {
            // Taken out of the graph before release, so no other unit keeps a link to it. The
            // pointer is cleared afterwards, which lets the function run again without harm.
            unit->disconnectAll(true, true);
            unit->release(true);
            unit = nullptr;
        }
    };
    for (int i = 0; i < m_nLowPassUnits; ++i) {
        release(m_pLowPassUnits[i]);
    }
    ZVON_Memory_Free(m_pLowPassUnits);
    m_pLowPassUnits = nullptr;
    m_nLowPassUnits = 0;
    for (MixPlugin& plugin : m_aMixPlugins) {
        release(plugin.unit);
        plugin.used = false;
    }
    release(m_pChannelHeadUnit);
    release(m_pGlobalEffectUnit);
}

// ---- The player.

ITVoiceState& CodecIT::voiceState(const MusicVirtualChannel& vc)
{
    // Hands out a valid state in every case. Without a voice of its own the caller gets the shared
    // dummy, whose contents mean nothing, so the effects can write to it without a test.
    return vc.isDummy() || !m_pVoiceStates || vc.index >= m_nNumVirtualChannels ? m_oDummyVoiceState
                                                                               : m_pVoiceStates[vc.index];
}

const ITVoiceState& CodecIT::voiceState(const MusicVirtualChannel& vc) const
{
    return const_cast<CodecIT*>(this)->voiceState(vc);
}

const ITInstrument* CodecIT::instrumentOf(const MusicVirtualChannel& vc) const
{
    const int i = voiceState(vc).instrument;
    // Null when the song plays bare samples, when the voice has no instrument yet (-1), or when
    // the number is past the end. Callers take null as a note without envelopes and fade-out.
    return instrumentsInUse() && i >= 0 && i < m_nNumInstruments ? &m_pInstruments[i] : nullptr;
}

int CodecIT::notePeriod(int note, unsigned int middleCRate) const
{
    const unsigned int rate = middleCRate ? middleCRate : 8363u;
    if (m_nSongFlags & kFlagLinear) {
        // Linear periods fall by 64 a semitone and 768 an octave. Note 60 is 3840 for a sample at
        // 8363 Hz and 3072 at 16726 Hz; frequencyOf turns these back into 8363 and 16726 Hz.
        return 7680 - 64 * note - int(std::log(double(rate) / 8363.0) / 0.693147 * 768.0);
    }
    // Amiga periods shrink as the sample's rate grows: note 60 is 1712 at 8363 Hz and 856 at 16726
    // Hz.
    return int(unsigned(logPeriod(note)) * 8363u / rate);
}

float CodecIT::filterHz(int cutoff, int envelopeLevel, bool filterEnvelope) const
{
    // The filter envelope's level runs from -1024 to 1024, so a quarter of it gives -256 to 256,
    // and no envelope counts as fully open. A cutoff of 127 then gives (256 + 256) x 127 = 65024,
    // about 5.1 kHz, or 10.7 kHz with the extended range.
    const int m = filterEnvelope ? envelopeLevel / 4 : 256;
    const double x = double((m + 256) * (cutoff & 0x7F));
    const double divisor = (m_nSongFlags & kFlagExtendedFilter) ? 10240.0 : 12288.0;
    double hz = 110.0 * std::exp2(x / divisor + 0.25);
    hz = std::clamp(hz, 120.0, 20000.0);
    // A cutoff above half the output rate means nothing to a digital filter, so it is held there.
    if (2.0 * hz > double(m_nOutputRate)) {
        hz = m_nOutputRate / 2.0;
    }
    return float(hz);
}

void CodecIT::onPlay()
{
    for (int c = 0; c < kChannels; ++c) {
        const bool disabled = m_aChannelState[c].disabled;
        m_aChannelState[c] = ITChannelState();
        m_aChannelState[c].disabled = disabled;
    }
    for (int i = 0; m_pVoiceStates && i < m_nNumVirtualChannels; ++i) {
        // The unit was assigned when the graph was built and the flag tells how the graph is wired
        // now. Both have to survive the reset, which would otherwise lose the voice's filter.
        DSPI* lowPass = m_pVoiceStates[i].lowPass;
        const bool connected = m_pVoiceStates[i].lowPassConnected;
        m_pVoiceStates[i] = ITVoiceState();
        m_pVoiceStates[i].lowPass = lowPass;
        m_pVoiceStates[i].lowPassConnected = connected;
    }
    m_oDummyVoiceState = ITVoiceState();
    m_nFinePatternDelay = 0;
    m_nGlobalVolumeSlideMemory = 0;
    // A song whose order list names no stored pattern has nothing to play.
    bool playable = false;
    // Looks for one order that names an allocated pattern. Without any, the song is marked
    // finished before its first tick.
    for (int i = 0; i < m_nNumOrders && i < 255; ++i) {
        playable = playable || m_aOrderList[i] < m_nNumPatternsAllocated;
    }
    if (!playable) {
        m_bFinished = true;
        m_bPlaying = false;
    }
}

// Collects the values, beyond the shared ones, that shape how the coming rows sound. A new field
// in the channel or voice state that influences play has to be added here as well.
bool CodecIT::addPassState(MusicPassState& state) const
{
    state.add(m_nMixVolume, m_nFinePatternDelay, m_nGlobalVolumeSlideMemory);
    for (int c = 0; c < m_nNumChannels && c < kChannels; ++c) {
        const ITChannelState& s = m_aChannelState[c];
        state.add(s.mappedSample, s.mappedNote, s.noteVolume, s.volumeDelta, s.highOffset, s.pitchSlideMemory,
                  s.portaReached, s.channelVolumeSlideMemory, s.retriggerCount, s.vibratoKind, s.vibratoWave,
                  s.tremoloWave, s.panbrelloPos, s.panbrelloSpeed, s.panbrelloDepth, s.panbrelloWave,
                  s.specialMemory, s.volumeColumnMemory, s.disabled);
    }
    auto addVoice = [&](const ITVoiceState& v) {
        state.add(v.instrument, v.note, v.sampleNumber, v.newNoteAction, v.envelopeFlags, v.panDelta, v.direction,
                  v.noteGlobalVolume, v.fading, v.filterOn, v.lowPassConnected);
    };
    for (int i = 0; m_pVoiceStates && i < m_nNumVirtualChannels; ++i) {
        addVoice(m_pVoiceStates[i]);
    }
    addVoice(m_oDummyVoiceState);
    return true;
}

ZVON_RESULT CodecIT::updateNote(bool audible)
{
    (void)audible;
    // Skip markers; the end of the list or an end marker ends the song (a song that loops
    // starts again from the restart order: its stream seeks back to the start).
    for (int guard = 0; guard <= kMaxOrders; ++guard) {
        if (m_nOrder < m_nNumOrders && m_aOrderList[m_nOrder] == 254) {
            ++m_nOrder;
            continue;
        }
        break;
    }
    if (m_nOrder >= m_nNumOrders || m_aOrderList[m_nOrder] >= 254) {
        // The song is over: its notes stop now, and a read finds the end of the data.
        if (m_bContinueAfterEnd) {
            // With this setting the end is only flagged and the song is not stopped here;
            // otherwise stop() ends it. Both ways leave the position at the restart order, row 0.
            m_bFinished = true;
        } else {
            stop();
        }
        m_nOrder = m_nRestartOrder;
        m_nNextRow = 0;
        return ZVON_OK;
    }
    // A break to a row past this pattern's end plays its first row.
    if (m_nRow >= rowsOfOrder(m_nOrder)) {
        m_nRow = 0;
    }
    if (visitRow()) {
        return ZVON_OK;
    }
    updateRow(true);
    // Negative means that no jump, break or loop on this row chose where to go next, so this test
    // has to follow updateRow. After row 63 of a 64-row pattern, play moves to row 0 of the next
    // order.
    if (m_nNextRow < 0) {
        m_nNextRow = m_nRow + 1;
        if (m_nNextRow >= rowsOfOrder(m_nOrder)) {
            m_nNextOrder = m_nOrder + 1;
            m_nNextRow = 0;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT CodecIT::updateEffects()
{
    if (!m_bFinished) {
        updateRow(false);
    }
    // The fine delay moves into the pattern delay, so the row's length does not change while the
    // next row starts without it. With speed 6 and a fine delay of 2 this happens at tick 7, and
    // the sum stays 8.
    if (m_nTick + 1 >= m_nSpeed + m_nPatternDelayTicks + m_nFinePatternDelay) {
        // The row's last tick: the fine delay ends with it.
        m_nPatternDelayTicks += m_nFinePatternDelay;
        m_nFinePatternDelay = 0;
    }
    return ZVON_OK;
}

// Runs one tick of the row in two passes. First every column's notes and effects are worked out,
// then the notes are sent to the mixer, so a global volume change in a late column counts for the
// earlier ones on the same tick.
void CodecIT::updateRow(bool rowTick)
{
    (void)rowTick;
    const MusicNote* notes = rowNotes(m_nOrder, m_nRow);
    m_bJumped = false;
    for (int c = 0; c < kChannels; ++c) {
        const MusicNote& cell = cellAt(notes, c);
        ITChannelState& st = m_aChannelState[c];
        int firstTickAt = 0;
        if (cell.effect == 19) {
            const int p = cell.param ? cell.param : st.specialMemory;
            if ((p >> 4) == 0xD) {
                // Effect 19 with a high digit of 13 delays the column: 0xD3 makes tick 3 its first
                // tick and 0xD0 makes it tick 1. When the row ends before that tick, the cell does
                // nothing. A zero parameter takes the remembered command.
                firstTickAt = std::max(1, p & 0x0F);
            }
        }
        if (m_nTick < firstTickAt) {
            continue;  // a delayed note: nothing of the column happens yet
        }
        const bool firstTick = m_nTick == firstTickAt;
        if (firstTick) {
            channelFirstTick(c, cell);
        }
        channelEffects(c, cell, firstTick);
    }
    if (m_bTickAudible) {
        for (int c = 0; c < kChannels; ++c) {
            // A disabled column is only kept from sounding. Its effects have already run above, so
            // its speed changes and pattern jumps still count.
            if (!m_aChannelState[c].disabled) {
                outputChannel(c);
            }
        }
    }
}

void CodecIT::keyOffNote(MusicVirtualChannel& vc)
{
    if (vc.isDummy()) {
        return;
    }
    vc.keyOff = true;
    const ITVoiceState& vs = voiceState(vc);
    const ITInstrument* ins = instrumentOf(vc);
    // Without a running volume envelope, or with one that loops, nothing else would bring the note
    // to an end, so it starts to fade at once. Otherwise the envelope plays on past its sustain
    // and outputNote starts the fade when it stops.
    if (!(vs.envelopeFlags & 1) || (ins && (ins->volumeEnvelope.flags & 4))) {
        voiceState(vc).fading = true;
    }
}

// Uses the numbering of the duplicate check: 0 cuts, 1 releases and anything else fades. A
// new-note action is numbered differently and must not be passed here as it stands.
void CodecIT::applyAction(MusicVirtualChannel& vc, int action)
{
    if (vc.isDummy()) {
        return;
    }
    switch (action) {
    case 0:
        vc.volume = 0;
        vc.noteFlags |= kMusicStop;
        if (m_bTickAudible) {
            vc.channel.stopEx(0);
        }
        break;
    case 1: keyOffNote(vc); break;
    default: voiceState(vc).fading = true; break;
    }
}

// Reads the cell on the column's first tick: it selects instrument and sample, deals with the note
// already playing, starts the new one, and sets volume and note off. Flags raised here are acted
// on later by outputNote. channelEffects runs straight after it and depends on the note period set
// here.
void CodecIT::channelFirstTick(int c, const MusicNote& cell)
{
    MusicChannel& ch = *m_apChannels[c];
    ITChannelState& st = m_aChannelState[c];
    MusicVirtualChannel* vc = currentOrDummy(ch);
    if (ch.lastEffect == 18 && cell.effect != 18) {
        // When tremolo ends, its last offset becomes part of the note's volume: 40 with an offset
        // of -10 goes on at 30.
        st.noteVolume = std::clamp(st.noteVolume + st.volumeDelta, 0, 64);
    }
    st.volumeDelta = 0;
    ch.lastEffect = cell.effect;
    voiceState(*vc).panDelta = 0;
    vc->noteFlags = 0;

    const bool hasNote = cell.note >= 1 && cell.note <= ITInstrument::kNotes;
    bool trigger = false;
    if (hasNote) {
        ch.note = uint8_t(cell.note - 1);
        trigger = true;
    }
    if (cell.instrument) {
        // Selects the instrument; only a note starts one (beside a note off, cut or fade, or
        // alone on a silent column, it starts nothing).
        ch.sampleIndex = uint8_t(cell.instrument - 1);
    }
    const bool instruments = instrumentsInUse();
    // A disabled column or an instrument number past the end still keeps its selection but starts
    // no note.
    if ((instruments && ch.sampleIndex >= m_nNumInstruments) || st.disabled) {
        trigger = false;
    }
    const int v = cell.volume ? cell.volume - 1 : -1;
    // A slide needs a sounding note to start from. With none on the column, the row's note starts
    // in the usual way.
    const bool porta = (cell.effect == 7 || cell.effect == 12 || (v >= 193 && v <= 202)) && !vc->isDummy();

    const ITInstrument* ins = instruments && ch.sampleIndex < m_nNumInstruments ? &m_pInstruments[ch.sampleIndex]
                                                                                : nullptr;
    int sampleNumber = 0;
    int mappedNote = ch.note;
    if (trigger) {
        if (instruments) {
            // The key map may both transpose the note and choose the sample. ch.note keeps the
            // written key, which duplicate checks and the pan separation use, while mappedNote
            // sets the pitch.
            mappedNote = ins ? ins->keyMap[ch.note][0] : ch.note;
            sampleNumber = ins ? ins->keyMap[ch.note][1] : 0;
        } else {
            sampleNumber = ch.sampleIndex + 1;
        }
        if (sampleNumber == 0) {
            trigger = false;
        }
    }
    MusicSample* sample = &gDummySample;
    if (trigger) {
        st.mappedSample = uint8_t(sampleNumber - 1);
        st.mappedNote = uint8_t(mappedNote);
        if (sampleNumber - 1 < m_nNumSamples && m_aSamples[sampleNumber - 1].sound) {
            sample = &m_aSamples[sampleNumber - 1];
        }
        // Set for a sliding note as well: the slide effects copy it as their target, and the
        // sounding note keeps its own period.
        ch.notePeriod = notePeriod(mappedNote, sample->middleCRate);
    }

    if (trigger && !porta) {
        // Duplicate check: notes of the column like the new one get the instrument's action; the
        // foreground note's takes the place of its new-note action.
        int newNoteAction = instruments ? voiceState(*vc).newNoteAction : 0;
        if (ins && ins->duplicateCheckType != 0) {
            LinkedListNode* n = ch.head.getNext();
            while (n != &ch.head) {
                auto* other = static_cast<MusicVirtualChannel*>(n->getData());
                n = n->getNext();
                const ITVoiceState& os = voiceState(*other);
                // Type 1 compares the written key and the instrument, type 2 the sample, and the
                // remaining type the instrument alone.
                const bool same = ins->duplicateCheckType == 1   ? os.note == ch.note && os.instrument == ch.sampleIndex
                                  : ins->duplicateCheckType == 2 ? os.sampleNumber == st.mappedSample
                                                                 : os.instrument == ch.sampleIndex;
                if (!same) {
                    continue;
                }
                if (other == vc) {
                    // Translates between the two numberings. A duplicate action of 1 (release)
                    // becomes new-note action 2 and 2 (fade) becomes 3; 0 cuts in both. New-note
                    // action 1 lets the old note play on.
                    newNoteAction = ins->duplicateCheckAction == 0 ? 0 : ins->duplicateCheckAction + 1;
                } else {
                    applyAction(*other, ins->duplicateCheckAction);
                }
            }
        }
        if (vc->isDummy()) {
            MusicVirtualChannel* spawned = nullptr;
            if (spawnNewVirtualChannel(&ch, sample, &spawned) == ZVON_OK) {
                vc = spawned;
            }
        } else if (newNoteAction != 0) {
            if (newNoteAction == 2) {
                keyOffNote(*vc);
            } else if (newNoteAction == 3) {
                voiceState(*vc).fading = true;
            }
            // The old note goes on sounding in the background with its last volume and a fresh
            // voice takes the new note. If none can be had, the dummy takes its place and the rest
            // of the function works on that.
            vc->background = true;
            // noteVolume still belongs to the old note here, as the new sample's volume is set
            // further down. A silent note would only hold a voice, so it is cut.
            if (st.noteVolume == 0) {
                applyAction(*vc, 0);
            }
            MusicVirtualChannel* spawned = nullptr;
            vc = spawnNewVirtualChannel(&ch, sample, &spawned) == ZVON_OK ? spawned : &m_oDummyVirtualChannel;
        }
        // Looked up again because vc may now be another voice. The state is filled from the new
        // note, including the values that later duplicate checks compare.
        ITVoiceState& vs = voiceState(*vc);
        vs.panDelta = 0;
        vs.direction = 1;
        vs.fading = false;
        vc->background = false;
        vs.instrument = instruments ? ch.sampleIndex : -1;
        vs.note = ch.note;
        vs.sampleNumber = st.mappedSample;
        vs.newNoteAction = ins ? ins->newNoteAction : 0;
        vs.envelopeFlags = ins ? ins->volumeEnvelope.flags : 0;
        vc->sample = sample;
        if (!vc->isDummy()) {
            vc->volume = st.noteVolume;
        }
    }

    if (trigger && !porta) {
        ch.vibratoPos = 0;
        ch.tremoloPos = 0;
        st.panbrelloPos = 0;
        ch.tremorCount = 0;
        st.retriggerCount = 0;
        vc->period = ch.notePeriod;
        vc->pan = ch.pan;
        ITVoiceState& vs = voiceState(*vc);
        vs.direction = 1;
        if (ins && !(ins->defaultPan & 0x80)) {
            // Rounded down in whole numbers: 32 stays 32, while 64 gives 65 and is brought back by
            // the clamp below.
            vc->pan = ins->defaultPan * 64 / 63;
        }
        // Bit 7 has the opposite sense from the instrument's: here it means that the pan is to be
        // used. It replaces both the channel's and the instrument's pan.
        if (sample->defaultPan & 0x80) {
            vc->pan = std::min(sample->defaultPan & 0x7F, 64);
        }
        if (ins) {
            // Notes away from the centre key move to the side. With separation 16 and centre 60,
            // key 72 shifts the pan by 16 x 12 / 8 = 24.
            vc->pan += ins->pitchPanSeparation * (int(ch.note) - ins->pitchPanCenter) / 8;
        }
        vc->pan = std::clamp(vc->pan, 0, 64);
        const int sampleIndex = st.mappedSample;
        const int sampleVolume = sampleIndex < m_nNumSamples ? m_aSampleInfo[sampleIndex].globalVolume : 64;
        // Stays within 0 to 64: a sample at 64 with an instrument at 64 of 128 gives 32. volumeOf
        // counts on this range.
        vs.noteGlobalVolume = ins ? sampleVolume * ins->globalVolume / 128 : sampleVolume;
        vc->autoVibratoPos = 0;
        vc->autoVibratoSweep = 0;
        vc->noteFlags = kMusicTrigger | kMusicPan;
    }
    // A tone portamento normally keeps the envelopes running. They restart under it only when the
    // song has the portamento memory flag.
    if (trigger && ins && (!porta || (m_nSongFlags & kFlagPortaMemory)) && !vc->isDummy()) {
        vc->keyOff = false;
        // A restarted pan envelope holds its first node for one tick more (tick -1), as the
        // modules' trackers place the note.
        if (!(ins->volumeEnvelope.flags & 8)) {
            vc->volumeEnvelope = MusicEnvelopeState();
            vc->volumeEnvelope.level = 64;
        }
        if (!(ins->panEnvelope.flags & 8)) {
            vc->panEnvelope = MusicEnvelopeState();
            vc->panEnvelope.tick = -1;
        }
        if (!(ins->pitchEnvelope.flags & 8)) {
            vc->pitchEnvelope = MusicEnvelopeState();
        }
        voiceState(*vc).fading = false;
        vc->fadeOutVolume = 1024;
        vc->volumeEnvelope.stopped = false;
        vc->panEnvelope.stopped = false;
        vc->autoVibratoPos = 0;
        vc->autoVibratoSweep = 0;
    }
    // An instrument number resets the volume even without a note, using the new sample if one
    // started and the playing one if not. It has to stay behind the trigger code, which still
    // needs the old volume.
    if (cell.instrument) {
        const MusicSample* s = trigger ? sample : vc->sample;
        if (s && s->sound) {
            st.noteVolume = s->defaultVolume;
        }
    }
    // With instruments, a note off releases the note into its envelope or fade. A bare sample has
    // neither, so it stops.
    if (cell.note == kNoteOff) {
        if (instruments) {
            keyOffNote(*vc);
        } else {
            vc->noteFlags |= kMusicStop;
        }
    } else if (cell.note == kNoteCut) {
        vc->noteFlags |= kMusicStop;
    }
}

// v is the cell's value with the stored 1 taken off. 0 to 64 sets the volume, 65 to 84 slides it
// once, 85 to 104 on the later ticks, 105 to 124 bends the pitch, 128 to 192 pans, 193 to 202 is
// tone portamento and 203 to 212 vibrato. Other values do nothing.
void CodecIT::volumeColumn(int c, MusicVirtualChannel& vc, int v, bool firstTick, bool noteByte)
{
    MusicChannel& ch = *m_apChannels[c];
    ITChannelState& st = m_aChannelState[c];
    const bool fg = foreground(vc);
    if (v <= 64) {
        if (firstTick) {
            st.noteVolume = v;
        }
    } else if (v <= 84) {
        if (firstTick) {
            // 65 to 74 go up and 75 to 84 go down: 78 takes 3 off the volume. A step of 0 repeats
            // the remembered one, which the slides on later ticks share.
            const int step = v <= 74 ? v - 65 : v - 75;
            if (step) {
                st.volumeColumnMemory = uint8_t(step);
            }
            const int m = st.volumeColumnMemory;
            st.noteVolume = std::clamp(st.noteVolume + (v <= 74 ? m : -m), 0, 64);
        }
    } else if (v <= 104) {
        const int step = v <= 94 ? v - 85 : v - 95;
        if (firstTick && step) {
            st.volumeColumnMemory = uint8_t(step);
        }
        if (!firstTick) {
            const int m = st.volumeColumnMemory;
            st.noteVolume = std::clamp(st.noteVolume + (v <= 94 ? m : -m), 0, 64);
        }
    } else if (v <= 124) {
        const bool down = v <= 114;
        const int step = down ? v - 105 : v - 115;
        if (step) {
            st.pitchSlideMemory = uint8_t(step);
        }
        if (fg && !firstTick) {
            // A larger period is a lower pitch, so sliding down adds. 107 is a step of 2 and adds
            // 32 on each tick after the first.
            vc.period += (down ? 16 : -16) * st.pitchSlideMemory;
            if (vc.period <= 0) {
                vc.noteFlags |= kMusicStop;
            } else {
                vc.noteFlags |= kMusicFrequency;
            }
        }
    } else if (v >= 128 && v <= 192) {
        if (firstTick) {
            ch.pan = v - 128;
            if (!vc.isDummy()) {
                vc.pan = ch.pan;
                vc.noteFlags |= kMusicPan;
            }
        }
    } else if (v >= 193 && v <= 202) {
        if (firstTick) {
            // The digit counts in steps of 16: 195 gives a speed of 32, and 193 keeps the speed
            // set before. The song flag decides which of two memories holds it, and portamento
            // must read the same one.
            if (v != 193) {
                (m_nSongFlags & kFlagPortaMemory ? ch.portaSpeed : st.pitchSlideMemory) = uint8_t(16 * (v - 193));
            }
            ch.portaTarget = ch.notePeriod;
            // Only a row with a note aims the slide again. Without one, a slide that has arrived
            // stays at rest.
            if (noteByte) {
                st.portaReached = false;
            }
        } else if (fg) {
            portamento(c, vc);
        }
    } else if (v >= 203 && v <= 212) {
        if (firstTick) {
            if (v != 203) {
                ch.vibratoDepth = uint8_t(v - 203);
                st.vibratoKind = 8;
            }
            if (fg && !(m_nSongFlags & kFlagOldEffects)) {
                vibrato(c, vc);
            }
        } else if (fg) {
            vibrato(c, vc);
        }
    }
}

void CodecIT::channelEffects(int c, const MusicNote& cell, bool firstTick)
{
    MusicChannel& ch = *m_apChannels[c];
    ITChannelState& st = m_aChannelState[c];
    MusicVirtualChannel* vcp = currentOrDummy(ch);
    MusicVirtualChannel& vc = *vcp;
    // Every note of the column starts the tick without vibrato; the current one refreshes.
    for (LinkedListNode* n = ch.head.getNext(); n != &ch.head; n = n->getNext()) {
        static_cast<MusicVirtualChannel*>(n->getData())->periodDelta = 0;
    }
    // Pitch and volume are sent on every tick, so the end of a vibrato or arpeggio is heard
    // without a special case.
    vc.noteFlags |= kMusicFrequency | kMusicVolume;
    const bool noteByte = cell.note >= 1 && cell.note <= ITInstrument::kNotes;
    // Comes before the effect column, which therefore works on the volume and pitch the volume
    // column left.
    if (cell.volume) {
        volumeColumn(c, vc, cell.volume - 1, firstTick, noteByte);
    }
    const bool fg = foreground(vc);
    const int p = cell.param;
    const int x = p >> 4;
    const int y = p & 0x0F;
    auto slideVolume = [&](int& value, int memory, int top) { value = slideFineOrTick(value, memory, firstTick, top); };
    switch (cell.effect) {
    case 1:
        if (firstTick && p) {
            m_nSpeed = p;
        }
        break;
    case 2:
        if (firstTick) {
            patternJump(p);
        }
        break;
    case 3:
        if (firstTick) {
            patternBreak(p, rowsOfOrder(m_nOrder));
        }
        break;
    case 4:
    case 11:
    case 12:
        if (firstTick && p) {
            // Effects 4, 11 and 12 share this memory. The last two add a volume slide to a vibrato
            // or tone portamento that runs on its own remembered values.
            ch.volumeSlideMemory = uint8_t(p);
        }
        if (cell.effect == 12 && firstTick) {
            ch.portaTarget = ch.notePeriod;
            if (noteByte) {
                st.portaReached = false;
            }
        }
        if (cell.effect == 11 && fg && (!firstTick || !(m_nSongFlags & kFlagOldEffects))) {
            vibrato(c, vc);
        }
        if (cell.effect == 12 && fg && !firstTick) {
            portamento(c, vc);
        }
        if (fg) {
            slideVolume(st.noteVolume, ch.volumeSlideMemory, 64);
            vc.noteFlags |= kMusicVolume;
        }
        break;
    case 5:
    case 6: {
        if (firstTick && p) {
            st.pitchSlideMemory = uint8_t(p);
        }
        if (!fg) {
            break;
        }
        vc.period = pitchSlide(vc.period, st.pitchSlideMemory, cell.effect == 5 ? 1 : -1, firstTick);
        if (vc.period < 1) {
            vc.noteFlags |= kMusicStop;
        } else {
            vc.noteFlags |= kMusicFrequency;
        }
        break;
    }
    case 7:
        if (firstTick) {
            if (p) {
                (m_nSongFlags & kFlagPortaMemory ? ch.portaSpeed : st.pitchSlideMemory) = uint8_t(p);
            }
            ch.portaTarget = ch.notePeriod;
            if (noteByte) {
                st.portaReached = false;
            }
        } else if (fg) {
            portamento(c, vc);
        }
        break;
    case 8:
    case 21:
        if (firstTick) {
            rememberVibrato(ch, p);
            if (y) {
                st.vibratoKind = uint8_t(cell.effect);
            }
        }
        if (fg && (!firstTick || !(m_nSongFlags & kFlagOldEffects))) {
            vibrato(c, vc);
        }
        break;
    case 9:
        if (firstTick) {
            rememberTremor(ch, p);
        }
        if (fg) {
            // The silence is an offset that cancels the note's volume, so the volume itself is
            // still there when the sounding ticks return.
            st.volumeDelta = tremorSilences(ch) ? -st.noteVolume : 0;
            vc.noteFlags |= kMusicVolume;
        }
        break;
    case 10:
        if (firstTick && p) {
            ch.arpeggioMemory = uint8_t(p);
        }
        if (fg && ch.arpeggioMemory) {
            // One of the steps stored in the parameter, chosen by the tick. In linear mode a
            // semitone is 64 units, so 7 semitones take off 448.
            const int n = arpeggioSemitones(ch.arpeggioMemory, m_nTick);
            if (m_nSongFlags & kFlagLinear) {
                vc.periodDelta -= 64 * n;
            } else {
                const unsigned int rate = vc.sample->middleCRate ? vc.sample->middleCRate : 8363u;
                // Amiga periods are not evenly spaced, so the bend is the difference between two
                // table periods. From note 60 up 12 semitones at 8363 Hz it is 856 - 1712 = -856.
                const int base = int(unsigned(logPeriod(st.mappedNote)) * 8363u / rate);
                const int shifted = int(unsigned(logPeriod(st.mappedNote + n)) * 8363u / rate);
                vc.periodDelta += shifted - base;
            }
            vc.noteFlags |= kMusicFrequency;
        }
        break;
    case 13:
        if (firstTick) {
            ch.defaultVolume = std::min(p, 64);
        }
        break;
    case 14:
        if (firstTick && p) {
            st.channelVolumeSlideMemory = uint8_t(p);
        }
        if (fg) {
            slideVolume(ch.defaultVolume, st.channelVolumeSlideMemory, 64);
        }
        break;
    case 15:
        if (firstTick && vc.sample && vc.sample->sound) {
            remember(ch.offsetMemory, p);
            // The start in frames: with highOffset 1 and an offset memory of 0x10 it is 65536 +
            // 4096 = 69632.
            sampleOffsetWithin(vc, unsigned(st.highOffset) * 65536u + unsigned(ch.offsetMemory) * 256u);
        }
        break;
    case 17:
        if (firstTick) {
            rememberRetrig(ch, p);
        }
        // A new note sets the count to 0, and its first tick only starts the count. It then runs
        // on across rows: with an interval of 3 the note restarts at counts 3, 6, 9.
        if (st.retriggerCount == 0) {
            ++st.retriggerCount;
            break;
        }
        if (fg && ch.retrigTicks) {
            if (st.retriggerCount % ch.retrigTicks == 0) {
                st.noteVolume = retriggerVolume(st.noteVolume, ch.retrigVolume, true);
                // The new voice starts at the note's volume (with the channel, global and mix
                // volumes), whether or not the retrigger changed it.
                vc.noteFlags |= kMusicPan | kMusicTrigger | kMusicVolume;
            }
            ++st.retriggerCount;
        }
        break;
    case 18:
        if (firstTick) {
            rememberTremolo(ch, p);
        }
        if (fg) {
            tremolo(c, vc);
        }
        break;
    case 19: {
        if (firstTick && p) {
            st.specialMemory = uint8_t(p);
        }
        const int m = st.specialMemory;
        const int sx = m >> 4;
        const int sy = m & 0x0F;
        if (sx == 0xC) {
            // The cut comes at tick 1 at the earliest, so 0xC0 and 0xC1 act alike.
            if (m_nTick == std::max(1, sy) || (firstTick && m_nTick > std::max(1, sy))) {
                st.noteVolume = 0;
                vc.noteFlags |= kMusicStop;
            }
            break;
        }
        // The remaining commands of this effect act once per row, on the column's first tick.
        if (!firstTick) {
            break;
        }
        switch (sx) {
        case 3: st.vibratoWave = uint8_t(sy & 3); break;
        case 4: st.tremoloWave = uint8_t(sy & 3); break;
        case 5: st.panbrelloWave = uint8_t(sy & 3); break;
        // Lengthens this row alone by sy ticks; updateEffects clears it on the row's last tick.
        case 6: m_nFinePatternDelay = sy; break;
        case 7:
            if (!instrumentsInUse()) {
                break;
            }
            // 0 to 2 act on the column's background notes with applyAction's numbering. 3 to 6 set
            // the current note's new-note action to 0 to 3, and 7 and 8 switch its volume envelope
            // off and on.
            if (sy <= 2) {
                for (LinkedListNode* n = ch.head.getNext(); n != &ch.head;) {
                    auto* other = static_cast<MusicVirtualChannel*>(n->getData());
                    n = n->getNext();
                    if (other->background) {
                        applyAction(*other, sy);
                    }
                }
            } else if (sy <= 6) {
                voiceState(vc).newNoteAction = uint8_t(sy - 3);
            } else if (sy == 7) {
                voiceState(vc).envelopeFlags &= uint8_t(~1);
            } else if (sy == 8) {
                voiceState(vc).envelopeFlags |= 1;
            }
            break;
        case 8:
            ch.pan = 4 * sy;
            if (fg) {
                vc.pan = ch.pan;
                vc.noteFlags |= kMusicPan;
            }
            break;
        case 9:
            if (fg && (sy == 0xE || sy == 0xF)) {
                voiceState(vc).direction = sy == 0xE ? 1 : -1;
                vc.noteFlags |= kMusicFrequency;
                if (sy == 0xF && !(vc.noteFlags & kMusicTrigger)) {
                    // Turning round needs a fresh start of the sound: outputNote plays it again,
                    // puts the position at the end of its range and gives it a negative frequency.
                    vc.noteFlags |= kMusicTrigger;  // turns round from the sample's end
                }
            }
            break;
        case 0xA: st.highOffset = sy; break;
        case 0xB: patternLoop(ch, sy); break;
        case 0xE: patternDelay(sy); break;
        default: break;
        }
        break;
    }
    case 20:
        // Above 31 the value is the tempo itself. 0x14 adds 4 on each tick after the first, which
        // makes 20 in a row at speed 6, and 0x04 takes 4 off. The slide stays between 32 and 255.
        if (p > 31) {
            if (firstTick) {
                setBPM(p);
            }
        } else if (!firstTick || m_nTick > 0) {
            if (x == 0) {
                setBPM(std::max(32, m_nBPM - y));
            } else if (x == 1) {
                setBPM(std::min(255, m_nBPM + y));
            }
        }
        break;
    case 22:
        if (firstTick) {
            m_nGlobalVolume = std::min(p, 128);
        }
        break;
    case 23:
        if (firstTick && p) {
            m_nGlobalVolumeSlideMemory = uint8_t(p);
        }
        // The global volume belongs to the song, so it slides even when this column has no note.
        slideVolume(m_nGlobalVolume, m_nGlobalVolumeSlideMemory, 128);
        break;
    case 24:
        if (firstTick) {
            ch.pan = p / 4;
            if (fg) {
                vc.pan = p / 4;
                vc.noteFlags |= kMusicPan;
            }
        }
        break;
    case 25:
        if (firstTick) {
            if (x) {
                st.panbrelloSpeed = uint8_t(x);
            }
            if (y) {
                st.panbrelloDepth = uint8_t(y);
            }
        }
        if (fg) {
            panbrello(c, vc);
        }
        break;
    default: break;
    }
}

void CodecIT::portamento(int c, MusicVirtualChannel& vc)
{
    MusicChannel& ch = *m_apChannels[c];
    ITChannelState& st = m_aChannelState[c];
    if (st.portaReached) {
        return;
    }
    // Without its own memory G shares the memory of E and F; once there the note rests until a
    // tone portamento on a row with a note aims it again.
    const int speed = (m_nSongFlags & kFlagPortaMemory) ? ch.portaSpeed : st.pitchSlideMemory;
    // glide moves the period towards the target and reports its arrival. The flag then keeps later
    // calls from changing the period until a slide is aimed again.
    st.portaReached = glide(vc.period, ch.portaTarget, speed);
    vc.noteFlags |= kMusicFrequency;
}

void CodecIT::vibrato(int c, MusicVirtualChannel& vc)
{
    MusicChannel& ch = *m_apChannels[c];
    const ITChannelState& st = m_aChannelState[c];
    // The phase moves on before it is read: the first tick already bends the pitch, as the
    // modules' authors heard it. The bend runs the other way from the other formats', and fine
    // vibrato (U) takes a quarter of the plain one's (H) step, both doubled with old effects.
    ch.vibratoPos = advancePhase(ch.vibratoPos, ch.vibratoSpeed);
    const int factor = (st.vibratoKind == 21 ? 1 : 2) * ((m_nSongFlags & kFlagOldEffects) ? 2 : 1);
    // Subtracted from what is already there, since a vibrato in the volume column and one in the
    // effect column may both run on one tick. channelEffects sets periodDelta to 0 before either.
    vc.periodDelta -= vibratoOffset(st.vibratoWave, ch.vibratoPos, ch.vibratoDepth, factor);
    vc.noteFlags |= kMusicFrequency;
}

void CodecIT::tremolo(int c, MusicVirtualChannel& vc)
{
    MusicChannel& ch = *m_apChannels[c];
    ITChannelState& st = m_aChannelState[c];
    // Waveform 3 is the sine here; the offset rides on the note's volume.
    st.volumeDelta = tremoloOffset(st.tremoloWave, ch.tremoloPos, ch.tremoloDepth, st.noteVolume, false);
    ch.tremoloPos = advancePhase(ch.tremoloPos, ch.tremoloSpeed);
    vc.noteFlags |= kMusicVolume;
}

void CodecIT::panbrello(int c, MusicVirtualChannel& vc)
{
    ITChannelState& st = m_aChannelState[c];
    ITVoiceState& vs = voiceState(vc);
    const int pos = st.panbrelloPos;
    int value = 0;
    switch (st.panbrelloWave) {
    case 0:
    case 3: value = gFineSineTable[pos & 255]; break;
    // A falling ramp, from 64 at position 0 to -63 at 255.
    case 1: value = (128 - pos) / 2; break;
    default: value = pos < 128 ? 64 : -64; break;
    }
    // Held so that the pan with its offset stays within 0 to 64. At full swing depth 15 gives 64 x
    // 15 / 32 = 30, but a note at pan 50 moves by only 14.
    vs.panDelta = std::clamp(value * st.panbrelloDepth / 32, -vc.pan, 64 - vc.pan);
    st.panbrelloPos += st.panbrelloSpeed;
    if (st.panbrelloPos > 255) {
        st.panbrelloPos -= 256;
    }
    vc.noteFlags |= kMusicPan;
}

// Applies the vibrato stored with the sample, apart from the pattern's own. Position and sweep
// belong to the voice, so background notes go on with theirs.
void CodecIT::sampleVibrato(MusicVirtualChannel& vc)
{
    const int index = voiceState(vc).sampleNumber;
    if (index < 0 || index >= m_nNumSamples) {
        return;
    }
    const ITSampleInfo& info = m_aSampleInfo[index];
    if (info.vibratoDepth == 0) {
        return;
    }
    const int pos = vc.autoVibratoPos & 255;
    int value = 0;
    switch (info.vibratoWaveform) {
    case 0:
    case 3: value = gFineSineTable[pos]; break;
    case 1: value = (128 - ((pos + 128) % 256)) / 2; break;
    case 2: value = pos <= 127 ? 64 : -64; break;
    default: break;
    }
    // The sweep scales the depth from 0 at the start of the note to 65536. At full sweep a value
    // of 64 and a depth of 32 give 2^6 x 2^16 x 2^5 >> 23 = 16 period units.
    vc.periodDelta -= int((int64_t(value) * vc.autoVibratoSweep * info.vibratoDepth) >> 23);
    // With a rate of 64 the sweep grows by 128 a tick and is complete after 512 ticks. A rate of 0
    // leaves it at 0 and the vibrato unheard.
    vc.autoVibratoSweep = std::min(65536, vc.autoVibratoSweep + 2 * info.vibratoRate);
    vc.autoVibratoPos += info.vibratoSpeed;
    if (vc.autoVibratoPos > 255) {
        vc.autoVibratoPos -= 256;
    }
    vc.noteFlags |= kMusicFrequency;
}

// Volume and pan nodes are used as stored. Pitch nodes count half semitones and become period
// units, positive for higher, which frequencyOf subtracts from the note's period.
int CodecIT::envelopeNodeValue(const MusicVirtualChannel& vc, const ITEnvelope& env, int node, bool pitch) const
{
    const int value = env.values[node];
    if (!pitch) {
        return value;
    }
    // Linear slides count 768 a period octave, so half a semitone is 32; so does the filter's
    // modifier.
    if ((m_nSongFlags & kFlagLinear) || (env.flags & 0x10)) {
        return value * 32;
    }
    // Amiga periods: the difference between the note's period and that of the note value / 2
    // semitones away (between two notes for an odd value), at the sample's middle-C rate.
    const ITVoiceState& vs = voiceState(vc);
    const ITInstrument* ins = instrumentOf(vc);
    const int note = ins ? ins->keyMap[std::clamp(vs.note, 0, ITInstrument::kNotes - 1)][0] : vs.note;
    const unsigned int rate = vc.sample && vc.sample->middleCRate ? vc.sample->middleCRate : 8363u;
    const auto period = [rate](int k) { return int(unsigned(logPeriod(k)) * 8363u / rate); };
    const int half = value >= 0 ? value / 2 : -((1 - value) / 2);  // rounded down: -7 is -4 and a half step
    if (value % 2 == 0) {
        // With the note at 60 and 8363 Hz, a node of 24 is 12 semitones up: 1712 - 856 = 856.
        return period(note) - period(note + half);
    }
    // An odd node lies between two semitones and takes the average of their periods. From note 60
    // a node of 1 gives 1712 - (1712 + 1616) / 2 = 48.
    return period(note) - (period(note + half) + period(note + half + 1)) / 2;
}

// Advances one envelope by a tick. state.point is the node being approached, value the present
// level in 1/65536 steps and delta its change per tick. Nodes are handled only when the tick
// reaches them; in between, delta is added. The owner's flag is raised so that outputNote sends
// the new level.
void CodecIT::processEnvelope(MusicEnvelopeState& state, MusicVirtualChannel& vc, const ITEnvelope& env, int flags,
                              uint8_t flag, bool volume)
{
    const int n = env.numNodes;
    const bool pitch = flag == kMusicFrequency;
    if (state.point >= n) {
        return;
    }
    // A tick of -1 shows the first node for one tick and sets the clock to 0, so the walk proper
    // begins with the next call.
    if (state.tick < 0) {
        state.level = envelopeNodeValue(vc, env, 0, pitch);
        state.value = state.level * 65536;
        state.tick = 0;
        vc.noteFlags |= flag;
        return;
    }
    if (state.tick == env.ticks[state.point]) {
        // Bounded: each pass moves on a node or jumps back once per loop.
        for (int guard = 0; guard <= 4 * ITEnvelope::kMaxNodes; ++guard) {
            const int v = envelopeNodeValue(vc, env, state.point, pitch);
            if ((flags & 2) && state.point >= env.sustainEnd && !vc.keyOff) {
                // A sustain of a single node holds its value and leaves the tick where it is, so
                // the next call comes back here until the key is released.
                if (env.sustainStart >= env.sustainEnd) {
                    state.level = v;
                    state.value = v * 65536;
                    vc.noteFlags |= flag;
                    return;
                }
                // Jumps back to the start of the sustain and goes round once more, so the slope
                // from that node is set up within the same tick.
                state.point = env.sustainStart;
                state.tick = env.ticks[state.point];
                continue;
            }
            // Tested after the sustain, so a held key keeps to the sustain loop and the ordinary
            // loop takes over once the key is released.
            if ((flags & 4) && state.point >= env.loopEnd) {
                if (env.loopEnd <= env.loopStart) {
                    state.level = envelopeNodeValue(vc, env, env.loopStart, pitch);
                    state.value = state.level * 65536;
                    vc.noteFlags |= flag;
                    return;
                }
                state.point = env.loopStart;
                state.tick = env.ticks[state.point];
                continue;
            }
            if (state.point >= n - 1) {
                state.level = v;
                state.value = v * 65536;
                // The last node keeps its level and stops the envelope. For the volume envelope,
                // outputNote takes this as the start of the fade.
                state.stopped = true;
                vc.noteFlags |= flag;
                return;
            }
            const int next = envelopeNodeValue(vc, env, state.point + 1, pitch);
            const int dx = int(env.ticks[state.point + 1]) - int(env.ticks[state.point]);
            // From 64 at tick 0 to 32 at tick 8 the change is -32 x 65536 / 8, which is 4 levels
            // down a tick. Nodes on the same tick get a change of 0, which avoids a division by
            // zero.
            state.delta = dx > 0 ? (next - v) * 65536 / dx : 0;
            state.value = v * 65536;
            ++state.point;
            // Leaves the loop once the next node lies later in time; a node on the same tick is
            // dealt with at once.
            if (env.ticks[state.point] != state.tick) {
                break;
            }
        }
    } else {
        state.value += state.delta;
        if (volume && state.value < 0) {
            state.value = 0;
        }
    }
    state.level = state.value / 65536;
    ++state.tick;
    vc.noteFlags |= flag;
}

// Needs a voice that is already playing, so it has to follow playSound. Switching off changes the
// flag alone and does not move the voice.
void CodecIT::connectLowPass(MusicVirtualChannel& vc, bool on)
{
    ITVoiceState& vs = voiceState(vc);
    ChannelReal* voice = vc.channel.getVoice(0);
    if (!vs.lowPass || !voice || !m_pChannelHeadUnit) {
        return;
    }
    if (on) {
        voice->moveChannelGroup(m_pChannelHeadUnit, vs.lowPass);
        // Clears what the filter kept from the voice's earlier note, which would otherwise sound
        // at the start of this one.
        vs.lowPass->reset();
    }
    vs.lowPassConnected = on;
}

void CodecIT::outputChannel(int c)
{
    MusicChannel& ch = *m_apChannels[c];
    for (LinkedListNode* n = ch.head.getNext(); n != &ch.head;) {
        auto* vc = static_cast<MusicVirtualChannel*>(n->getData());
        // Steps on before the note is handled, because outputNote ends with a clean-up that may
        // take the note out of this list.
        n = n->getNext();
        outputNote(c, *vc);
    }
}

// Turns a note's state into mixer calls once a tick: envelopes and fade first, then the start of
// the sound, then volume, pan, frequency and filter, and the stop last. Steps above the start only
// raise or clear flags, so a note can begin with its first envelope levels in place.
void CodecIT::outputNote(int c, MusicVirtualChannel& vc)
{
    MusicChannel& ch = *m_apChannels[c];
    ITChannelState& st = m_aChannelState[c];
    ITVoiceState& vs = voiceState(vc);
    const ITInstrument* ins = instrumentOf(vc);
    if (!vc.sample || !vc.sample->sound) {
        vc.noteFlags &= uint8_t(~kMusicTrigger);
    }
    if (ins) {
        // The voice's own copy of the flag decides here, since effect 19 can switch the volume
        // envelope for one note. Pan and pitch envelopes follow the instrument.
        if (vs.envelopeFlags & 1) {
            if (!vc.volumeEnvelope.stopped) {
                processEnvelope(vc.volumeEnvelope, vc, ins->volumeEnvelope, ins->volumeEnvelope.flags, kMusicVolume,
                                true);
            }
            if (vc.volumeEnvelope.stopped) {
                vs.fading = true;
                // An envelope that ends at zero leaves nothing to fade, so the note stops and its
                // voice is freed.
                if (vc.volumeEnvelope.level <= 0) {
                    vc.noteFlags |= kMusicStop;
                }
            }
        }
        if ((ins->panEnvelope.flags & 1) && !vc.panEnvelope.stopped) {
            processEnvelope(vc.panEnvelope, vc, ins->panEnvelope, ins->panEnvelope.flags, kMusicPan, false);
        }
        if ((ins->pitchEnvelope.flags & 1) && !vc.pitchEnvelope.stopped) {
            processEnvelope(vc.pitchEnvelope, vc, ins->pitchEnvelope, ins->pitchEnvelope.flags, kMusicFrequency,
                            false);
        }
        if (vs.fading) {
            // From 1024 with a fade-out of 256 the note passes 768, 512 and 256 and stops on the
            // fourth tick. A fade-out of 0 holds it at its level.
            vc.fadeOutVolume -= ins->fadeOut;
            if (vc.fadeOutVolume <= 0) {
                vc.fadeOutVolume = 0;
                vc.noteFlags |= kMusicStop;
            } else {
                vc.noteFlags |= kMusicVolume;
            }
        }
    }
    sampleVibrato(vc);
    // A total period of 0 stands for no pitch, so the voice keeps the frequency it has.
    if (vc.period + vc.periodDelta == 0) {
        vc.noteFlags &= uint8_t(~kMusicFrequency);
    }
    // A background note keeps the volume it had when it was pushed back, because the column's
    // volume now belongs to the newer note.
    if (!vc.background) {
        vc.volume = st.noteVolume;
        vc.volumeDelta = st.volumeDelta;
    }
    const bool filterEnvelope = ins && (ins->pitchEnvelope.flags & 0x11) == 0x11;
    // Bit 7 must be set for the filter to be used. 255 is that bit with the cutoff fully open,
    // which without a filter envelope changes nothing worth a filter.
    const bool filterOn = ins && (ins->filterCutoff & 0x80) && !(ins->filterCutoff == 255 && !filterEnvelope);
    const bool trigger = (vc.noteFlags & kMusicTrigger) != 0;
    if (trigger) {
        // Has to come first, as the lines below need the voice it creates: the filter connection,
        // the plug-in routing and the start position.
        playSound(vc.sample, &vc, filterOn);
        vs.filterOn = filterOn;
        connectLowPass(vc, filterOn);
        // A note without a filter may go to a mix plug-in: the column's routing, else the
        // instrument's (plug-ins counted from 1; those on the whole mix take no notes).
        const int slot = m_aChannelPlugins[c] ? int(m_aChannelPlugins[c])
                                              : (ins && (ins->midiChannel & 0x80) ? ins->midiChannel & 0x7F : 0);
        ChannelReal* voice = vc.channel.getVoice(0);
        if (!filterOn && voice && slot >= 1 && slot <= kMixPlugins && m_aMixPlugins[slot - 1].unit &&
            !m_aMixPlugins[slot - 1].master()) {
            voice->moveChannelGroup(m_pChannelHeadUnit, m_aMixPlugins[slot - 1].unit);
        }
        // A backward note starts on the last frame of its range: loop start 100 and length 400
        // give frame 499.
        if (vs.direction < 0 && vc.sample->loopStart + vc.sample->loopLength > 0) {
            vc.channel.setPosition(vc.sample->loopStart + vc.sample->loopLength - 1, ZVON_TIMEUNIT_PCM);
        }
    }
    if (vc.noteFlags & kMusicVolume) {
        vc.channel.setVolume(std::clamp(volumeOf(vc, ch), 0.0f, 1.0f));
    }
    if (vc.noteFlags & kMusicPan) {
        vc.channel.setPan(std::clamp(panOf(vc), -1.0f, 1.0f));
    }
    if (vc.noteFlags & kMusicFrequency) {
        vc.channel.setFrequency(frequencyOf(vc));
    }
    if (vs.filterOn && vs.lowPassConnected && ins) {
        // Set on each tick the filter is in use, so the cutoff follows the envelope.
        vs.lowPass->setParameter(0, filterHz(ins->filterCutoff, vc.pitchEnvelope.level, filterEnvelope));
        vs.lowPass->setParameter(1, float(ins->filterResonance & 0x7F));
    }
    if (trigger && vc.channel.getVoiceCount() > 0) {
        // Released from pause only now, with volume, pan, frequency and filter already set, so the
        // first samples do not sound with old values.
        vc.channel.setPaused(false);
        m_oGraph.graph()->flushRequests(true);
    }
    // Handled after the start, so a note that is triggered and stopped on the same tick ends up
    // silent.
    if (vc.noteFlags & kMusicStop) {
        vc.channel.stopEx(0);
        m_oGraph.graph()->flushRequests(true);
        vc.startOffset = 0;
        vs.lowPassConnected = false;
    }
    vc.noteFlags = 0;
    vc.cleanUp();
}

float CodecIT::volumeOf(const MusicVirtualChannel& vc, const MusicChannel& channel) const
{
    const ITVoiceState& vs = voiceState(vc);
    const double note = double(std::clamp(vc.volume + vc.volumeDelta, 0, 64));
    double v = note * vs.noteGlobalVolume * channel.defaultVolume * m_nGlobalVolume * m_nMixVolume;
    if (instrumentOf(vc)) {
        // With every factor at its top the product is 2^32 for note, sample, channel, global and
        // mix volume, times 2^6 for the envelope and 2^10 for the fade. Scaled by 2^-49 that is a
        // gain of 0.5. Without an instrument, 2^32 x 2^-33 gives the same.
        v *= double(std::max(0, vc.volumeEnvelope.level)) * double(vc.fadeOutVolume) * std::ldexp(1.0, -49);
    } else {
        v *= std::ldexp(1.0, -33);
    }
    return float(v) * channel.volume;
}

float CodecIT::panOf(const MusicVirtualChannel& vc) const
{
    int p = vc.pan + voiceState(vc).panDelta;
    if (const ITInstrument* ins = instrumentOf(vc); ins && (ins->panEnvelope.flags & 1)) {
        p += vc.panEnvelope.level;  // -32..32 around the note's pan; the caller keeps the sides
    }
    // 0 is the far left at -1 and 63 the far right at 1, while 64 comes out slightly above 1 and
    // is cut by outputNote.
    return float(p / 31.5 - 1.0);
}

float CodecIT::frequencyOf(const MusicVirtualChannel& vc) const
{
    int p = vc.period + vc.periodDelta;
    const ITInstrument* ins = instrumentOf(vc);
    // The envelope bends the pitch only when it is on and not set to drive the filter; with both
    // flags, filterHz uses its level instead.
    const int bend = ins && (ins->pitchEnvelope.flags & 0x11) == 1 ? vc.pitchEnvelope.level : 0;
    double hz = 0.0;
    p -= bend;
    if (m_nSongFlags & kFlagLinear) {
        // Inverse of the linear form in notePeriod: 3840 gives 8363 Hz and 3072, an octave up,
        // gives 16726 Hz.
        hz = std::trunc(std::exp2((3840.0 - p) / 768.0) * 8363.0);
    } else {
        hz = p > 0 ? double(period2HZ(p)) : 0.0;
    }
    // Very small periods would give enormous rates, so the result is capped before the sign is
    // set. A negative frequency plays the sample backwards.
    hz = std::min(hz, 1e7);
    return float(voiceState(vc).direction < 0 ? -hz : hz);
}

} // namespace ZVON
