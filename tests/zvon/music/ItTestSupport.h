// Test support for the IT codec: a writer that builds IT files byte by byte from tables of
// samples (plain or compressed by its own encoder of the tracker's delta coding), instruments
// with envelopes and key maps, packed patterns and optional blocks.
#pragma once

#include "XmTestSupport.h"

#include <map>

namespace musictest {

// Bits written least significant first.
class ItBitWriter {
public:
    // Takes the low `count` bits of value, at most 32, and ignores the rest. For example, put(5,
    // 3) and then put(3, 2) fill one byte with 0x05 | 0x18 = 0x1D, and the next bit goes to
    // position 5.
    void put(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (m_nBit == 0) {
                m_aBytes.push_back(0);
            }
            m_aBytes.back() = uint8_t(m_aBytes.back() | (((value >> i) & 1u) << m_nBit));
            m_nBit = (m_nBit + 1) & 7;
        }
    }
    // A last byte that is only partly filled is included, with its unused high bits zero.
    const Bytes& bytes() const { return m_aBytes; }

private:
    Bytes m_aBytes;
    // The next free bit in the last byte; 0 means that byte is full or none exists yet, so put
    // starts a new one.
    int m_nBit = 0;
};

// The tracker's compression of one channel of `bits` (8 or 16) signed values: blocks of 32,768
// (8-bit) or 16,384 (16-bit) values, each a 16-bit byte count and its bits, with the bit width
// changing as the deltas need. With doubleDelta the second differences are coded.
inline Bytes itCompress(const std::vector<int>& values, int bits, bool doubleDelta)
{
    const unsigned int blockSamples = bits == 8 ? 32768u : 16384u;
    // One bit more than the sample, 9 or 17. The extra top bit tells a width change from a value.
    const int full = bits + 1;
    const uint32_t mask = bits == 8 ? 0xFFu : 0xFFFFu;
    // The smallest width that holds d (as a signed value of the sample width), and whether
    // width w holds it.
    auto fits = [&](int w, int d) {
        if (w == full) {
            return true;
        }
        const int half = 1 << (w - 1);
        // The code with only the top bit set announces a width change, so the value -half cannot
        // be stored. Width 6 holds -31 to 31, and width 1 holds only 0.
        if (w <= 6) {
            return d > -half && d < half;
        }
        // Wider codes keep a run of 8 (8-bit) or 16 (16-bit) codes around the sign change for
        // width changes, half of them on each side. At width 7 with 8 bits that leaves -60 to 59.
        const int room = bits == 8 ? 4 : 8;
        return d >= -half + room && d <= half - room - 1;
    };
    Bytes out;
    for (size_t start = 0; start < values.size(); start += blockSamples) {
        const size_t end = std::min(values.size(), start + blockSamples);
        ItBitWriter writer;
        // Each block begins at full width with both sums at zero, so it can be decoded without the
        // block before it.
        int width = full;
        int previous = 0;
        int previousDelta = 0;
        for (size_t i = start; i < end; ++i) {
            const int value = values[i];
            int delta = value - previous;
            previous = value;
            if (doubleDelta) {
                // Codes the change of the delta: 10, 20, 30 gives deltas 10, 10, 10 and second
                // differences 10, 0, 0.
                const int second = delta - previousDelta;
                previousDelta = delta;
                delta = second;
            }
            // Wrap into the sample width's signed range.
            delta = int(uint32_t(delta) & mask);
            if (delta >= int(mask / 2 + 1)) {
                delta -= int(mask) + 1;
            }
            // Ends at full width at the latest, since that width takes any delta.
            int wanted = 1;
            while (!fits(wanted, delta)) {
                ++wanted;
            }
            // Widening is forced, but narrowing waits until at least 2 bits are saved, because the
            // change itself costs bits. After this test `wanted` always differs from `width`,
            // which the codes below depend on.
            if (!fits(width, delta) || wanted + 2 <= width) {
                // Change the width to `wanted`.
                if (width <= 6) {
                    // The marker is followed by the new width in 3 or 4 bits. Nobody changes to
                    // the current width, so it is left out of the numbering: from width 5, widths
                    // 1 to 4 are 0 to 3 and 6 to 9 are 4 to 7.
                    writer.put(1u << (width - 1), width);
                    writer.put(uint32_t(wanted < width ? wanted - 1 : wanted - 2), bits == 8 ? 3 : 4);
                } else if (width < full) {
                    // The reserved codes start just above the border, again skipping the current
                    // width. At width 7 with 8 bits the border is 63 - 4 = 59, so a change to
                    // width 3 is code 62 and one to width 9 is code 67.
                    const uint32_t border = (mask >> (full - width)) - (bits == 8 ? 4u : 8u);
                    writer.put(border + uint32_t(wanted < width ? wanted : wanted - 1), width);
                } else {
                    // The set top bit marks the change and the low bits hold the width less one,
                    // so going from 9 to 3 writes 0x102.
                    writer.put((1u << bits) | uint32_t(wanted - 1), width);
                }
                width = wanted;
            }
            // At full width the mask clears the extra top bit, so the code cannot be taken for a
            // width change.
            writer.put(uint32_t(delta) & (width == full ? mask : (1u << width) - 1u), width);
        }
        const Bytes& block = writer.bytes();
        // The byte count goes before the bits, low byte first, so a reader can find the next block
        // without decoding this one.
        out.push_back(uint8_t(block.size()));
        out.push_back(uint8_t(block.size() >> 8));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// One sample as the test describes it; ItFile::write turns it into an 80-byte header and a data
// block. Loop positions are in frames, and an end is one past the last looped frame, as itTone
// sets it.
struct ItSample {
    std::vector<int> aValues;         // signed; stereo: all left then all right
    bool bSixteen = false;
    bool bStereo = false;
    bool bCompressed = false;
    bool bDoubleDelta = false;
    bool bSigned = true;
    bool bLoop = false;
    bool bPingPong = false;
    bool bSustain = false;
    unsigned int nLoopBegin = 0;
    unsigned int nLoopEnd = 0;
    unsigned int nSustainBegin = 0;
    unsigned int nSustainEnd = 0;
    // The playing rate in Hz at middle C.
    unsigned int nMiddleC = 8363;
    int nVolume = 64;
    int nGlobalVolume = 64;
    int nPan = 32;                    // used with bUsePan
    bool bUsePan = false;
    int nVibratoSpeed = 0;
    int nVibratoDepth = 0;
    int nVibratoRate = 0;
    int nVibratoWave = 0;
    long nLengthClaim = -1;           // -1: frames of aValues
    // A stereo sample has two values to a frame, so 200 values are 100 frames.
    unsigned int frames() const { return unsigned(aValues.size() / (bStereo ? 2 : 1)); }
};

// One envelope block of an instrument. The loop and sustain fields are node indexes, not ticks. A
// block has room for 25 nodes; with more, write still stores the full count but only the first 25
// nodes.
struct ItEnvelope {
    std::vector<std::pair<int, int>> aNodes;  // (tick, value)
    int nFlags = 0;                   // as stored: 1 on, 2 loop, 4 sustain loop, 8 carry, 0x80 filter
    int nLoopStart = 0;
    int nLoopEnd = 0;
    int nSustainStart = 0;
    int nSustainEnd = 0;
};

// The fields go nearly unchanged into the 550-byte instrument block, so flag bits such as bit 7 of
// the pan and cutoff must be set by the caller.
struct ItInstrument {
    int nNewNoteAction = 0;
    int nDuplicateCheckType = 0;
    int nDuplicateCheckAction = 0;
    int nFadeOut = 0;
    int nPitchPanSeparation = 0;
    int nPitchPanCenter = 60;
    int nGlobalVolume = 128;
    int nDefaultPan = 0x80 | 32;     // bit 7: off
    int nCutoff = 0;                 // bit 7: on
    int nResonance = 0;
    int nMidiChannel = 0;
    std::pair<int, int> aKeyMap[120];  // (note, sample from 1)
    ItEnvelope oVolume;
    ItEnvelope oPan;
    ItEnvelope oPitch;
    // Maps each of the 120 keys to its own note and the same sample, so an instrument plays at
    // normal pitch unless a test changes the map.
    explicit ItInstrument(int sample = 1)
    {
        for (int n = 0; n < 120; ++n) {
            aKeyMap[n] = {n, sample};
        }
    }
};

// One cell; a negative field is absent. Notes 0..119, 254 cut, 255 off.
struct ItCell {
    // itNote fills these fields by position, so their order must stay as it is.
    int nNote = -1;
    int nInstrument = 0;
    int nVolume = -1;                // the volume column value 0..212
    int nEffect = 0;                 // 1 = A .. 26 = Z; 0 none
    int nParam = 0;
};

// The map is sorted by row and then channel, which is the order packPattern needs. Cells at or
// beyond nRows are not written.
struct ItPattern {
    int nRows = 64;
    bool bOffsetZero = false;        // stored with offset 0: 64 empty rows
    std::map<std::pair<int, int>, ItCell> aCells;  // (row, channel)
    bool bRepeatMasks = true;        // pack with remembered masks and values where they repeat
};

// Builds a cell that plays sample or instrument 1 unless told otherwise; the volume column and
// effect stay absent by default.
inline ItCell itNote(int note, int instrument = 1, int volume = -1, int effect = 0, int param = 0)
{
    return {note, instrument, volume, effect, param};
}

// Describes a whole IT module; write() makes the bytes. Each claim field replaces one count in the
// header when it is not negative, while the tables still follow the real vectors, so a test can
// make the header disagree with the contents.
struct ItFile {
    std::string sName = "fixture";
    // The instrument bit, 0x4, is not set here, because write() adds it when the module has
    // instruments.
    int nFlags = 0x1 | 0x8;          // stereo, linear slides
    int nCompatible = 0x214;
    int nGlobalVolume = 128;
    int nMixVolume = 128;
    int nSpeed = 6;
    int nTempo = 125;
    uint8_t aPan[64];
    uint8_t aVolume[64];
    std::vector<int> aOrders = {0, 255};
    std::vector<ItSample> aSamples;
    std::vector<ItInstrument> aInstruments;
    std::vector<ItPattern> aPatterns = {ItPattern()};
    Bytes aBlocks;                    // written after the edit history
    std::string sMessage;
    int nOrderClaim = -1;
    int nInstrumentClaim = -1;
    int nSampleClaim = -1;
    int nPatternClaim = -1;

    // Sets all 64 channels to centre pan (32) and full volume (64).
    ItFile()
    {
        std::memset(aPan, 32, sizeof(aPan));
        std::memset(aVolume, 64, sizeof(aVolume));
    }

    // Adds patterns up to the one asked for. Just reading a cell creates it, but a cell with all
    // fields absent is skipped when the pattern is packed.
    ItCell& cell(int pattern, int row, int channel)
    {
        while (int(aPatterns.size()) <= pattern) {
            aPatterns.emplace_back();
        }
        return aPatterns[size_t(pattern)].aCells[{row, channel}];
    }

    // Overwrites 4 bytes that already exist, low byte first. write() uses it to fill in offsets
    // left as zero until the place they point to is known.
    static void set32(Bytes& b, size_t at, unsigned int v)
    {
        for (int i = 0; i < 4; ++i) {
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
        }
    }

    // A chunk of the optional blocks: identifier and body.
    void addBlock(const char* id, const Bytes& body)
    {
        aBlocks.insert(aBlocks.end(), id, id + 4);
        put32(aBlocks, unsigned(body.size()));
        aBlocks.insert(aBlocks.end(), body.begin(), body.end());
    }

    // An "Echo" plug-in chunk for slot nn: mix, feedback, left and right delay (0..1 of 2 s),
    // pan delay; master routes it over the whole mix. A body shorter than 156 bytes is cut.
    void addEcho(int slot, float mix, float feedback, float left, float right, bool master, size_t bodyBytes = 156)
    {
        // The body is a 128-byte description, two 32-bit words and five floats: 128 + 8 + 20 = 156
        // bytes.
        Bytes body(128, 0);
        body[8] = master ? 1 : 0;
        std::memcpy(body.data() + 64, "Echo", 4);
        // Counts the bytes after it: the zero word and the five floats, 4 + 20 = 24.
        put32(body, 24);
        put32(body, 0);
        for (float f : {mix, feedback, left, right, 0.0f}) {
            uint32_t bits = 0;
            std::memcpy(&bits, &f, 4);
            put32(body, bits);
        }
        // Shortens the chunk for tests of cut bodies, or pads it with zeros. addBlock stores the
        // size after this, so the chunk itself stays consistent.
        body.resize(bodyBytes, 0);
        // The slot becomes two digits, so slot 3 is "FX03"; it has to lie between 0 and 99.
        const char id[5] = {'F', 'X', char('0' + slot / 10), char('0' + slot % 10), 0};
        addBlock(id, body);
    }

    // Writes, for each filled cell, a channel byte, a mask if it changed, and the fields that are
    // new. With note 60 and instrument 1 in channel 0 on three rows, row 0 is 81 03 3C 01 00, row
    // 1 is 81 30 00 and row 2 is 01 00, all in hex. Channels must be 0 to 63, as they index the
    // tables below.
    Bytes packPattern(const ItPattern& p) const
    {
        Bytes out;
        uint8_t lastMask[64] = {};
        bool maskKnown[64] = {};
        ItCell last[64];
        bool known[64][4] = {};  // note, instrument, volume, effect: read once since the pattern began
        for (int row = 0; row < p.nRows; ++row) {
            for (auto it = p.aCells.lower_bound({row, 0}); it != p.aCells.end() && it->first.first == row; ++it) {
                const int c = it->first.second;
                const ItCell& cell = it->second;
                const bool repeat = p.bRepeatMasks;
                // A field can be left out only if this channel has stored it before. Without
                // `known`, a value equal to the default of `last` would be taken as a repeat of
                // something the reader never saw.
                const bool same[4] = {repeat && known[c][0] && cell.nNote == last[c].nNote,
                                      repeat && known[c][1] && cell.nInstrument == last[c].nInstrument,
                                      repeat && known[c][2] && cell.nVolume == last[c].nVolume,
                                      repeat && known[c][3] && cell.nEffect == last[c].nEffect &&
                                          cell.nParam == last[c].nParam};
                const bool present[4] = {cell.nNote >= 0, cell.nInstrument > 0, cell.nVolume >= 0, cell.nEffect > 0};
                uint8_t mask = 0;
                for (int f = 0; f < 4; ++f) {
                    if (present[f]) {
                        // Bits 0 to 3 say that the data follows, bits 4 to 7 that the channel's
                        // last value is used again. Effect and parameter share one bit, so both
                        // have to match.
                        mask |= uint8_t(same[f] ? 0x10 << f : 1 << f);
                    }
                }
                // Nothing is written for an empty cell, and the remembered mask stays as it was.
                if (mask == 0) {
                    continue;
                }
                const bool newMask = !(repeat && maskKnown[c] && lastMask[c] == mask);
                // Channels are stored from 1 because a zero byte ends the row. Bit 7 says that a
                // mask byte follows.
                out.push_back(uint8_t((c + 1) | (newMask ? 0x80 : 0)));
                if (newMask) {
                    out.push_back(mask);
                }
                if (mask & 0x01) {
                    out.push_back(uint8_t(cell.nNote));
                    last[c].nNote = cell.nNote;
                    known[c][0] = true;
                }
                if (mask & 0x02) {
                    out.push_back(uint8_t(cell.nInstrument));
                    last[c].nInstrument = cell.nInstrument;
                    known[c][1] = true;
                }
                if (mask & 0x04) {
                    out.push_back(uint8_t(cell.nVolume));
                    last[c].nVolume = cell.nVolume;
                    known[c][2] = true;
                }
                if (mask & 0x08) {
                    out.push_back(uint8_t(cell.nEffect));
                    out.push_back(uint8_t(cell.nParam));
                    last[c].nEffect = cell.nEffect;
                    last[c].nParam = cell.nParam;
                    known[c][3] = true;
                }
                lastMask[c] = mask;
                maskKnown[c] = true;
            }
            // Written for empty rows too, so the reader can count the rows.
            out.push_back(0);
        }
        return out;
    }

    // Compression takes one channel at a time, so a stereo sample becomes the blocks of the left
    // channel followed by those of the right. Plain data keeps the order of aValues, which is also
    // left, then right.
    static Bytes sampleData(const ItSample& s)
    {
        const int width = s.bSixteen ? 2 : 1;
        if (s.bCompressed) {
            Bytes out;
            const size_t frames = s.frames();
            for (int c = 0; c < (s.bStereo ? 2 : 1); ++c) {
                std::vector<int> channel(s.aValues.begin() + long(c * frames), s.aValues.begin() + long((c + 1) * frames));
                const Bytes part = itCompress(channel, s.bSixteen ? 16 : 8, s.bDoubleDelta);
                out.insert(out.end(), part.begin(), part.end());
            }
            return out;
        }
        Bytes out;
        for (int v : s.aValues) {
            // Unsigned storage shifts the values up by half the range, so -128 is stored as 0 in 8
            // bits and -32768 as 0 in 16 bits.
            const int stored = s.bSigned ? v : v + (width == 2 ? 32768 : 128);
            if (width == 2) {
                put16(out, unsigned(stored) & 0xFFFF);
            } else {
                out.push_back(uint8_t(stored));
            }
        }
        return out;
    }

    // Lays the file out as header, orders, offset table, edit history, optional blocks, message,
    // instruments, sample headers, patterns and sample data. The table is first filled with zeros,
    // and each entry is set when its item is reached. The order of instruments, samples and
    // patterns in the table must match the indexes used below.
    Bytes write() const
    {
        const size_t orders = aOrders.size();
        const size_t instruments = aInstruments.size();
        const size_t samples = aSamples.size();
        const size_t patterns = aPatterns.size();
        Bytes out(192, 0);
        std::memcpy(out.data(), "IMPM", 4);
        // Takes at most 25 characters, so the 26-byte name field always ends in a zero.
        std::memcpy(out.data() + 4, sName.data(), std::min<size_t>(sName.size(), 25));
        auto set16 = [&](size_t at, unsigned int v) {
            out[at] = uint8_t(v);
            out[at + 1] = uint8_t(v >> 8);
        };
        set16(32, unsigned(nOrderClaim >= 0 ? nOrderClaim : int(orders)));
        set16(34, unsigned(nInstrumentClaim >= 0 ? nInstrumentClaim : int(instruments)));
        set16(36, unsigned(nSampleClaim >= 0 ? nSampleClaim : int(samples)));
        set16(38, unsigned(nPatternClaim >= 0 ? nPatternClaim : int(patterns)));
        set16(40, 0x0214);
        set16(42, unsigned(nCompatible));
        set16(44, unsigned(nFlags | (instruments ? 0x4 : 0)));
        set16(46, 0x2);  // an edit history follows
        out[48] = uint8_t(nGlobalVolume);
        out[49] = uint8_t(nMixVolume);
        out[50] = uint8_t(nSpeed);
        out[51] = uint8_t(nTempo);
        out[52] = 128;
        std::memcpy(out.data() + 64, aPan, 64);
        std::memcpy(out.data() + 128, aVolume, 64);
        for (int o : aOrders) {
            out.push_back(uint8_t(o));
        }
        const size_t offsetsAt = out.size();
        // Sized by the real counts, whatever the header claims.
        out.resize(out.size() + 4 * (instruments + samples + patterns), 0);
        put16(out, 0);  // edit history: no entries
        out.insert(out.end(), aBlocks.begin(), aBlocks.end());
        if (!sMessage.empty()) {
            set16(54, unsigned(sMessage.size()));
            set32(out, 56, unsigned(out.size()));
            out.insert(out.end(), sMessage.begin(), sMessage.end());
        }
        for (size_t i = 0; i < instruments; ++i) {
            const ItInstrument& ins = aInstruments[i];
            set32(out, offsetsAt + 4 * i, unsigned(out.size()));
            // The pointer h is taken after the resize, since growing the buffer can move it.
            // Nothing is appended while h is in use.
            const size_t at = out.size();
            out.resize(at + 550, 0);
            uint8_t* h = out.data() + at;
            std::memcpy(h, "IMPI", 4);
            h[17] = uint8_t(ins.nNewNoteAction);
            h[18] = uint8_t(ins.nDuplicateCheckType);
            h[19] = uint8_t(ins.nDuplicateCheckAction);
            h[20] = uint8_t(ins.nFadeOut);
            h[21] = uint8_t(ins.nFadeOut >> 8);
            h[22] = uint8_t(int8_t(ins.nPitchPanSeparation));
            h[23] = uint8_t(ins.nPitchPanCenter);
            h[24] = uint8_t(ins.nGlobalVolume);
            h[25] = uint8_t(ins.nDefaultPan);
            h[28] = 0x14;
            h[29] = 0x02;
            h[30] = uint8_t(samples);
            h[58] = uint8_t(ins.nCutoff);
            h[59] = uint8_t(ins.nResonance);
            h[60] = uint8_t(ins.nMidiChannel);
            h[61] = 0xFF;
            for (int n = 0; n < 120; ++n) {
                h[64 + 2 * n] = uint8_t(ins.aKeyMap[n].first);
                h[65 + 2 * n] = uint8_t(ins.aKeyMap[n].second);
            }
            const ItEnvelope* envelopes[3] = {&ins.oVolume, &ins.oPan, &ins.oPitch};
            for (int e = 0; e < 3; ++e) {
                // The three envelopes take 82 bytes each from offset 304, and 304 + 3 * 82 = 550
                // is exactly the block size.
                uint8_t* p = h + 304 + 82 * e;
                const ItEnvelope& env = *envelopes[e];
                p[0] = uint8_t(env.nFlags);
                p[1] = uint8_t(env.aNodes.size());
                p[2] = uint8_t(env.nLoopStart);
                p[3] = uint8_t(env.nLoopEnd);
                p[4] = uint8_t(env.nSustainStart);
                p[5] = uint8_t(env.nSustainEnd);
                for (size_t n = 0; n < env.aNodes.size() && n < 25; ++n) {
                    // A node is a signed value byte and then a 16-bit tick, which is the other way
                    // round from the pairs in aNodes.
                    p[6 + 3 * n] = uint8_t(int8_t(env.aNodes[n].second));
                    p[7 + 3 * n] = uint8_t(env.aNodes[n].first);
                    p[8 + 3 * n] = uint8_t(env.aNodes[n].first >> 8);
                }
            }
        }
        // Remembers where each header is, because the data offset inside it is known only after
        // the patterns have been written.
        std::vector<size_t> headerAt(samples);
        for (size_t i = 0; i < samples; ++i) {
            const ItSample& s = aSamples[i];
            set32(out, offsetsAt + 4 * (instruments + i), unsigned(out.size()));
            headerAt[i] = out.size();
            out.resize(out.size() + 80, 0);
            uint8_t* h = out.data() + headerAt[i];
            std::memcpy(h, "IMPS", 4);
            h[17] = uint8_t(s.nGlobalVolume);
            // Bit 0 says that the sample has data and is always set, even for an empty sample.
            h[18] = uint8_t(1 | (s.bSixteen ? 2 : 0) | (s.bStereo ? 4 : 0) | (s.bCompressed ? 8 : 0) |
                            (s.bLoop ? 0x10 : 0) | (s.bSustain ? 0x20 : 0) | (s.bPingPong ? 0x40 : 0));
            h[19] = uint8_t(s.nVolume);
            h[46] = uint8_t((s.bSigned ? 1 : 0) | (s.bDoubleDelta ? 4 : 0));
            h[47] = uint8_t(s.nPan | (s.bUsePan ? 0x80 : 0));
            set32(out, headerAt[i] + 48, unsigned(s.nLengthClaim >= 0 ? unsigned(s.nLengthClaim) : s.frames()));
            set32(out, headerAt[i] + 52, s.nLoopBegin);
            set32(out, headerAt[i] + 56, s.nLoopEnd);
            set32(out, headerAt[i] + 60, s.nMiddleC);
            set32(out, headerAt[i] + 64, s.nSustainBegin);
            set32(out, headerAt[i] + 68, s.nSustainEnd);
            h = out.data() + headerAt[i];
            h[76] = uint8_t(s.nVibratoSpeed);
            h[77] = uint8_t(s.nVibratoDepth);
            h[78] = uint8_t(s.nVibratoRate);
            h[79] = uint8_t(s.nVibratoWave);
        }
        for (size_t p = 0; p < patterns; ++p) {
            const ItPattern& pattern = aPatterns[p];
            // The table entry stays zero, which the format reads as an empty pattern of 64 rows,
            // whatever nRows says.
            if (pattern.bOffsetZero) {
                continue;
            }
            set32(out, offsetsAt + 4 * (instruments + samples + p), unsigned(out.size()));
            const Bytes packed = packPattern(pattern);
            // The 8-byte pattern header holds the packed size without the header itself, the row
            // count and 4 unused bytes.
            put16(out, unsigned(packed.size()));
            put16(out, unsigned(pattern.nRows));
            put32(out, 0);
            out.insert(out.end(), packed.begin(), packed.end());
        }
        for (size_t i = 0; i < samples; ++i) {
            // Sample data comes last, so a file cut near its end keeps its headers and patterns
            // and loses only sample data.
            set32(out, headerAt[i] + 72, unsigned(out.size()));
            const Bytes data = sampleData(aSamples[i]);
            out.insert(out.end(), data.begin(), data.end());
        }
        return out;
    }
};

// A looping 8-bit sine of `period` frames (`cycles` cycles), or about 0.2 s at 8363 Hz unlooped.
inline ItSample itTone(bool loop, int period = 32, int volume = 64)
{
    ItSample s;
    // Whole cycles let the loop join without a step. At period 32 the looped tone has 8 * 32 = 256
    // frames and the unlooped one 50 * 32 = 1600, about 0.19 s. The division drops the remainder,
    // so a period above 1600 would give no unlooped cycles.
    s.aValues = sineValues(period, loop ? 8 : 1600 / period, 100);
    s.nVolume = volume;
    if (loop) {
        s.bLoop = true;
        s.nLoopEnd = unsigned(s.aValues.size());
    }
    return s;
}

} // namespace musictest
