// The MPEG audio frame decoder: headers, layer III and the synthesis filter bank (layer II
// lives in MpegLayer2.cpp). Single-precision floats throughout.
#include "codecs/MpegDecoder.h"

#include "codecs/MpegBitReader.h"
#include "codecs/MpegKernelLanes.h"
#include "codecs/MpegKernels.h"
#include "codecs/MpegTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace ZVON {

namespace {

// Bits per scale factor in MPEG-1, indexed by the granule's 4-bit nScaleCompress: kSlen1 for the
// lower bands, kSlen2 for the upper ones. Index 11 gives 3 bits below and 1 bit above. A width of
// 0 reads nothing and yields a factor of 0.
const int kSlen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
const int kSlen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
// Added to the long-band scale factors by dequantize when nPreflag is set, which lowers the gain
// of the upper bands without spending bits on it.
const int kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// MPEG-2 scale factors per slen group, by [table][long, short, mixed][group].
const int kLsfBands[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// Frequency bands of the frame's rate and the line where a mixed block's long part ends.
int mixedLongEnd(int freqIndex)
{
    return freqIndex == 8 ? 72 : 36;
}

} // namespace

// The tables and kernels are shared objects that the decoder only points to. The stream state
// proper is cleared by reset(), which leaves m_aHybridOut alone, so that array gets its first
// values here.
MpegDecoder::MpegDecoder() : m_pTables(&mpegTables()), m_pKernels(&mpegKernels())
{
    std::memset(m_aHybridOut, 0, sizeof(m_aHybridOut));  // the scratch slots too
    reset();
}

// Returns to the state before any frame: no layer chosen, an empty bit reservoir, and silent
// overlap and synthesis histories. Needed when the input jumps, since each of these carries data
// from one frame into the next.
void MpegDecoder::reset()
{
    m_nLayerLock = 0;
    m_nMainHeld = 0;
    m_bHaveFrame = false;
    std::memset(m_aMain, 0, sizeof(m_aMain));
    std::memset(m_aXr, 0, sizeof(m_aXr));
    std::memset(m_aOverlap, 0, sizeof(m_aOverlap));
    std::memset(m_aSynthV, 0, sizeof(m_aSynthV));
    m_aSynthPos[0] = m_aSynthPos[1] = 0;
    m_aNonZero[0] = m_aNonZero[1] = 0;
}

// Parses and checks the four header bytes, and needs all four to be readable. The result goes to
// m_oHeader, which the other methods read, and also to `header` if given. A refused header leaves
// m_oHeader as it was.
ZVON_RESULT MpegDecoder::decodeHeader(const uint8_t* bytes, Header* header, bool skipLayer2Checks)
{
    const MpegTables& t = *m_pTables;
    const uint32_t h = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    // The sync pattern is 11 set bits. The next bit down separates MPEG-2.5 (clear) from MPEG-1
    // and MPEG-2 (set), so it can't be part of the test.
    if ((h & 0xFFE00000u) != 0xFFE00000u) {
        return ZVON_ERR_FORMAT;
    }
    Header f;
    if (h & (1u << 20)) {
        f.nLsf = (h & (1u << 19)) ? 0 : 1;
    } else {
        if (h & (1u << 19)) {
            return ZVON_ERR_FORMAT;  // the reserved version
        }
        f.nLsf = 1;
        f.nMpeg25 = 1;
    }
    // The field counts downwards: 3 is layer I, 2 is layer II, 1 is layer III, and 0 is reserved
    // and comes out as 4. Just 2 and 3 pass.
    f.nLayer = 4 - int((h >> 17) & 3);
    if (f.nLayer != 2 && f.nLayer != 3) {
        return ZVON_ERR_FORMAT;
    }
    // The first header to get this far fixes the layer until reset(). From then on a header of the
    // other layer is refused, which helps to reject sync patterns that turn up inside audio data.
    if (m_nLayerLock == 0) {
        m_nLayerLock = f.nLayer;
    } else if (f.nLayer != m_nLayerLock) {
        return ZVON_ERR_FORMAT;
    }
    const int rate = int((h >> 10) & 3);
    if (rate == 3) {
        return ZVON_ERR_FORMAT;
    }
    // Rate tables are laid out in threes: 0 to 2 for MPEG-1, 3 to 5 for MPEG-2, 6 to 8 for
    // MPEG-2.5. The second rate of MPEG-2 is thus index 4.
    f.nFreqIndex = f.nMpeg25 ? rate + 6 : rate + 3 * f.nLsf;
    // The bit is inverted in the stream: a clear bit means that a 16-bit CRC follows the header.
    f.nProtection = (h & (1u << 16)) ? 0 : 1;
    f.nBitrateIndex = int((h >> 12) & 15);
    f.nPadding = int((h >> 9) & 1);
    f.nMode = int((h >> 6) & 3);
    f.nModeExt = int((h >> 4) & 3);
    f.nChannels = f.nMode == 3 ? 1 : 2;
    // Index 0 is the free format, whose frame size can't be worked out from the header, and 15 is
    // not a valid rate.
    if (f.nBitrateIndex == 0 || f.nBitrateIndex == 15) {
        return ZVON_ERR_FORMAT;
    }
    const int kbps = t.aBitrate[f.nLsf][f.nLayer][f.nBitrateIndex];
    if (f.nLayer == 2) {
        if (!skipLayer2Checks) {
            if (f.nChannels == 1 && kbps > 192) {
                return ZVON_ERR_FORMAT;
            }
            if (f.nChannels == 2 && (kbps == 32 || kbps == 48 || kbps == 56 || kbps == 80)) {
                return ZVON_ERR_FORMAT;
            }
        }
        // The mode extension has a meaning in joint stereo (mode 1) only. This test applies to
        // layer II even when skipLayer2Checks is set.
        if (f.nMode != 1 && f.nModeExt != 0) {
            return ZVON_ERR_FORMAT;
        }
    }
    const int freq = t.aFreqs[f.nFreqIndex];
    // Integer division drops the fraction, which the padding byte makes up for over time. At 128
    // kbps and 44100 Hz, 18432000 / 44100 gives 417, so nFrameSize is 413 without padding and 414
    // with it: the 4 header bytes are not counted.
    int size = f.nLayer == 2 ? kbps * 144000 / freq : kbps * 144000 / (freq << f.nLsf);
    size = size + f.nPadding - 4;
    if (size <= 15 || size + 4 > kMaxFrameBytes) {
        return ZVON_ERR_FORMAT;
    }
    f.nFrameSize = size;
    m_oHeader = f;
    if (header) {
        *header = f;
    }
    return ZVON_OK;
}

// The mean frame size in bytes for a header's layer and rate at another bitrate index. Unlike
// nFrameSize it keeps the fraction, counts the 4 header bytes and ignores padding: 128 kbps at
// 44100 Hz gives about 417.96. An index outside 1 to 14 gives 0.
double MpegDecoder::frameBytesAt(const Header& shape, int bitrateIndex) const
{
    if (bitrateIndex < 1 || bitrateIndex > 14) {
        return 0.0;
    }
    const MpegTables& t = *m_pTables;
    const double kbps = t.aBitrate[shape.nLsf][shape.nLayer][bitrateIndex];
    const int freq = t.aFreqs[shape.nFreqIndex];
    // As decodeHeader sizes them: a layer III frame of the low rates holds half the samples.
    return kbps * 144000.0 / double(shape.nLayer == 2 ? freq : freq << shape.nLsf);
}

// Decodes one frame, which must start at its header, into interleaved 16-bit samples. `samples`
// gets the count per channel and stays 0 on an error. For layer III, `out` needs room for up to
// 1152 samples per output channel. Frames must come in stream order, since the reservoir, overlap
// and synthesis history carry over.
ZVON_RESULT MpegDecoder::decodeFrame(const uint8_t* frame, int frameBytes, int16_t* out, int outChannels, int* samples)
{
    *samples = 0;
    if (!out || !frame || outChannels < 1 || outChannels > 2) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (frameBytes < 4) {
        return ZVON_ERR_FORMAT;
    }
    m_pKernels = &mpegKernels();
    const int lock = m_nLayerLock;
    // The layer II limits on bitrate and channel mode are skipped here, so such a frame is decoded
    // as long as its other fields pass.
    ZVON_RESULT result = decodeHeader(frame, nullptr, true);
    m_nLayerLock = lock ? lock : m_nLayerLock;
    if (result != ZVON_OK) {
        return result;
    }
    // Both sizes leave out the header. If the caller passes less than a whole frame, decoding goes
    // on with the bytes at hand.
    const int body = std::min(m_oHeader.nFrameSize, frameBytes - 4);
    if (m_oHeader.nLayer == 3) {
        return decodeLayer3(frame + 4, body, outChannels, out, samples);
    }
    return decodeLayer2(frame + 4, body, outChannels, out, samples);
}

// Reads the layer III side information into one Granule per granule and channel. The bits are
// consumed in full even when a value is bad, and the error is returned at the end. For MPEG-1
// stereo that is 9 + 3 + 8 + 4 * 59 = 256 bits, or 32 bytes.
ZVON_RESULT MpegDecoder::readSideInfo(MpegBitReader& bits, Granule (*granules)[2], int* mainDataBegin, int scfsi[2][4])
{
    const Header& h = m_oHeader;
    const int channels = h.nChannels;
    const int count = h.nLsf ? 1 : 2;
    // The low-rate versions have one granule, an 8-bit back pointer and no scfsi flags, so scfsi
    // keeps the zeros its caller set. The bits skipped after the pointer are private bits.
    if (h.nLsf) {
        *mainDataBegin = bits.get(8);
        bits.skip(channels == 1 ? 1 : 2);
    } else {
        *mainDataBegin = bits.get(9);
        bits.skip(channels == 1 ? 5 : 3);
        for (int ch = 0; ch < channels; ++ch) {
            for (int b = 0; b < 4; ++b) {
                scfsi[ch][b] = bits.get1();
            }
        }
    }
    const MpegTables& t = *m_pTables;
    bool bad = false;
    for (int gr = 0; gr < count; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            Granule& g = granules[gr][ch];
            g = Granule{};
            g.nPart23 = bits.get(12);
            g.nBigValues = bits.get(9);
            g.nGlobalGain = bits.get(8);
            g.nScaleCompress = bits.get(h.nLsf ? 9 : 4);
            g.nWindowSwitching = bits.get1();
            // Big values come in pairs, so 288 of them already fill all 576 lines.
            if (g.nBigValues > 288) {
                bad = true;
            }
            // Both branches take 22 bits, so the flags after them sit at the same place either
            // way.
            if (g.nWindowSwitching) {
                g.nBlockType = bits.get(2);
                g.nMixed = bits.get1();
                g.aTable[0] = bits.get(5);
                g.aTable[1] = bits.get(5);
                // Window switching sends two tables only. With region 2 starting at 576,
                // dequantize finds the third region empty and never uses this entry.
                g.aTable[2] = 0;
                for (int w = 0; w < 3; ++w) {
                    g.aSubblockGain[w] = bits.get(3);
                }
                if (g.nBlockType == 0) {
                    bad = true;
                }
                if (g.nBlockType == 2 || !h.nLsf) {
                    // Short blocks start region 1 at the fourth short band: 36 lines (72 at 8 kHz).
                    g.nRegion1Start = (h.nFreqIndex == 8 && g.nBlockType == 2) ? 72 : 36;
                } else {
                    g.nRegion1Start = h.nFreqIndex == 8 ? 108 : 54;
                }
                g.nRegion2Start = 576;
            } else {
                for (int r = 0; r < 3; ++r) {
                    g.aTable[r] = bits.get(5);
                }
                // Both counts are stored less one. Values of 7 and 3 start region 1 at band 8 and
                // region 2 at band 12; the largest, 15 and 7, would give band 24 and are held at
                // 22.
                const int region0 = bits.get(4);
                const int region1 = bits.get(3);
                // Counts that run past the band table end at its last line.
                g.nRegion1Start = t.aLongBands[h.nFreqIndex][std::min(region0 + 1, 22)];
                g.nRegion2Start = t.aLongBands[h.nFreqIndex][std::min(region0 + region1 + 2, 22)];
            }
            // The low-rate versions send no preflag bit; readScaleFactorsMpeg2 may set the flag
            // later from nScaleCompress.
            g.nPreflag = h.nLsf ? 0 : bits.get1();
            g.nScaleScale = bits.get1();
            g.nCount1Table = bits.get1();
        }
    }
    return bad ? ZVON_ERR_FILE_BAD : ZVON_OK;
}

// Reads one channel's MPEG-1 scale factors from the main data. `first` is the same channel's
// granule 0, passed for granule 1 only, so that long blocks can reuse its factors.
void MpegDecoder::readScaleFactorsMpeg1(MpegBitReader& bits, Granule& g, int gr, int, const int scfsi[4], Granule* first)
{
    const int slen1 = kSlen1[g.nScaleCompress & 15];
    const int slen2 = kSlen2[g.nScaleCompress & 15];
    if (g.nWindowSwitching && g.nBlockType == 2) {
        int band = 0;
        // A mixed block has eight long bands for its low lines and then short bands from 3 up, as
        // short bands 0 to 2 would cover the lines that the long part already holds.
        if (g.nMixed) {
            for (; band < 8; ++band) {
                g.aLong[band] = bits.get(slen1);
            }
            band = 3;
        }
        for (; band < 12; ++band) {
            const int slen = band < 6 ? slen1 : slen2;
            for (int w = 0; w < 3; ++w) {
                g.aShort[band][w] = bits.get(slen);
            }
        }
        // The top short band has no factor in the stream. The same holds for long band 21 below.
        for (int w = 0; w < 3; ++w) {
            g.aShort[12][w] = 0;
        }
        return;
    }
    const int groups[5] = {0, 6, 11, 16, 21};
    for (int b = 0; b < 4; ++b) {
        const int slen = b < 2 ? slen1 : slen2;
        for (int band = groups[b]; band < groups[b + 1]; ++band) {
            // A set scfsi flag means that this group of bands is not in the stream for granule 1:
            // the values are copied and no bits are read. Reading them anyway would shift all the
            // data that follows.
            if (gr == 1 && first && scfsi[b]) {
                g.aLong[band] = first->aLong[band];
            } else {
                g.aLong[band] = bits.get(slen);
            }
        }
    }
    g.aLong[21] = 0;
}

// MPEG-2 packs four bit widths and the choice of band table into the 9-bit nScaleCompress. The
// ranges of the value pick the table and mixed-radix arithmetic recovers the widths. The right
// channel of an intensity frame uses its own split, since its factors serve as stereo positions.
void MpegDecoder::readScaleFactorsMpeg2(MpegBitReader& bits, Granule& g, bool intensityChannel)
{
    int slen[4] = {};
    int table = 0;
    int sfc = g.nScaleCompress;
    if (intensityChannel) {
        // The lowest bit selects the set of intensity ratios that stereo() uses; the remaining 8
        // bits hold the widths. A value of 100 gives 100 / 36 = 2, 28 / 6 = 4 and 100 % 6 = 4.
        g.nIntensityScale = sfc & 1;
        sfc >>= 1;
        if (sfc < 180) {
            slen[0] = sfc / 36;
            slen[1] = (sfc % 36) / 6;
            slen[2] = sfc % 6;
            table = 3;
        } else if (sfc < 244) {
            sfc -= 180;
            slen[0] = (sfc % 64) >> 4;
            slen[1] = (sfc % 16) >> 2;
            slen[2] = sfc % 4;
            table = 4;
        } else {
            sfc -= 244;
            slen[0] = sfc / 3;
            slen[1] = sfc % 3;
            table = 5;
        }
    } else if (sfc < 400) {
        // For example 250: 250 >> 4 is 15, which gives widths 3 and 0, and the low four bits, 10,
        // give 2 and 2.
        slen[0] = (sfc >> 4) / 5;
        slen[1] = (sfc >> 4) % 5;
        slen[2] = (sfc & 15) >> 2;
        slen[3] = sfc & 3;
        table = 0;
    } else if (sfc < 500) {
        sfc -= 400;
        slen[0] = (sfc >> 2) / 5;
        slen[1] = (sfc >> 2) % 5;
        slen[2] = sfc & 3;
        table = 1;
    } else {
        sfc -= 500;
        slen[0] = std::min(sfc / 3, 4);
        slen[1] = sfc % 3;
        table = 2;
        // This range stands for the preflag, which has no bit of its own in MPEG-2.
        g.nPreflag = 1;
    }
    const bool shortBlocks = g.nWindowSwitching && g.nBlockType == 2;
    const int kind = shortBlocks ? (g.nMixed ? 2 : 1) : 0;
    int slot = 0;
    // `slot` counts factors across all four groups, while the width changes from group to group. A
    // group of width 0 still advances it, and its factors become 0.
    for (int k = 0; k < 4; ++k) {
        const int count = kLsfBands[table][kind][k];
        for (int i = 0; i < count; ++i, ++slot) {
            const int value = bits.get(slen[k]);
            if (kind == 0) {
                if (slot < 22) {
                    g.aLong[slot] = value;
                }
            } else if (kind == 2 && slot < 6) {
                g.aLong[slot] = value;
            } else {
                // Short factors are stored window by window within a band. In a mixed block the
                // first six slots are long bands, so slot 6 maps to 9, which is band 3, window 0;
                // slot 10 maps to 13, which is band 4, window 1.
                const int s = kind == 2 ? slot - 6 + 9 : slot;
                if (s / 3 < 13) {
                    g.aShort[s / 3][s % 3] = value;
                }
            }
        }
    }
}

// Decodes one channel's spectrum into m_aXr up to bit position `end` and scales it. It returns how
// many lines were decoded, zeros among them; the lines from there to 575 are cleared. The reader
// may stop short of `end` or past it, so the caller has to set the position afterwards.
int MpegDecoder::dequantize(MpegBitReader& bits, size_t end, Granule& g, int ch)
{
    const MpegTables& t = *m_pTables;
    const int freq = m_oHeader.nFreqIndex;
    // The Huffman pass leaves +-|x|^(4/3) in xr; the gains of the bands follow in a second pass.
    float* xr = m_aXr[ch];
    const float* pow43 = t.aPow43;
    // |x|^(4/3) with the sign bit of a stream's sign bit (1 negative), as the float it is.
    auto signedPow = [pow43](int magnitude, uint32_t sign) {
        return std::bit_cast<float>(std::bit_cast<uint32_t>(pow43[magnitude]) | (sign << 31));
    };
    const int bigEnd = std::min(g.nBigValues * 2, 576);
    // Clamping keeps the three region ends in rising order and within the big values, whatever the
    // side information says. A region may then be empty.
    const int region1 = std::min(g.nRegion1Start, bigEnd);
    const int region2 = std::min(std::max(g.nRegion2Start, region1), bigEnd);
    int i = 0;
    // Pairs are read while the granule's bits last: a pair that would start at or past `end`
    // belongs to the next channel's data, so the lines from there on are zero (and no
    // quadruples follow).
    bool exhausted = false;
    for (int r = 0; r < 3 && !exhausted; ++r) {
        const int regionEnd = r == 0 ? region1 : r == 1 ? region2 : bigEnd;
        const MpegTables::Huffman& table = t.aBig[g.aTable[r] & 31];
        // A table without code bits stands for a region of zeros and takes nothing from the
        // stream.
        if (table.nPrimaryBits == 0) {
            for (; i < regionEnd; ++i) {
                xr[i] = 0.0f;
            }
            continue;
        }
        const uint32_t* entries = table.pEntries;
        const int primary = table.nPrimaryBits;
        const int linBits = table.nLinBits;
        for (; i < regionEnd; i += 2) {
            if (bits.pos() >= end) {
                exhausted = true;
                break;
            }
            // One look at the stream serves the whole pair: a code of up to 19 bits and two
            // values of up to 13 linbits and a sign each fit in the 57 bits it holds.
            const uint64_t word = bits.peekWide();
            const uint32_t top = uint32_t(word >> 32);
            uint32_t e = entries[top >> (32 - primary)];
            // The top bit marks a code longer than the primary index. Such an entry links to a
            // second table: its low 16 bits are the offset there and bits 16 to 20 say how many
            // further bits index it.
            if (e & 0x80000000u) {
                const int subBits = int((e >> 16) & 31);
                e = entries[(e & 0xFFFF) + ((top << primary) >> (32 - subBits))];
            }
            // Without branches on the values, which the stream makes unpredictable: a value
            // of 15 in a table with linbits takes them (a shift by 63 reads none), a non-zero
            // value takes a sign bit, and zero stays +0.
            int used = int((e >> 16) & 0xFF);
            int x = int((e >> 4) & 15);
            int y = int(e & 15);
            const int xLin = x == 15 ? linBits : 0;
            // Shifting in two steps avoids a shift by 64, which is undefined, when there are no
            // linbits. With 4 linbits reading 0110, x becomes 15 + 6 = 21. With 13 it can reach 15
            // + 8191 = 8206, which aPow43 must cover.
            x += int(((word << used) >> 1) >> (63 - xLin));
            used += xLin;
            const float vx = signedPow(x, uint32_t((word << used) >> 63) & uint32_t(x != 0));
            used += x != 0;
            const int yLin = y == 15 ? linBits : 0;
            y += int(((word << used) >> 1) >> (63 - yLin));
            used += yLin;
            const float vy = signedPow(y, uint32_t((word << used) >> 63) & uint32_t(y != 0));
            used += y != 0;
            bits.skip(size_t(used));
            xr[i] = vx;
            xr[i + 1] = vy;
        }
    }
    // Quadruples: one look gives the code, its signs and the four lines.
    const uint16_t* quads = t.aCount1Fast[g.nCount1Table & 1];
    // The bound of 572 leaves room for the four lines that each pass writes.
    while (i <= 572 && bits.pos() < end) {
        // An entry holds the number of bits used, signs included, in its low four bits and the row
        // of line values above them.
        const uint32_t e = quads[bits.peek() >> (32 - MpegTables::kCount1LookBits)];
        const int used = int(e & 15);
        if (bits.pos() + size_t(used) > end && i + 4 <= 572) {
            // The last quadruple ran past the granule's bits: it is not part of the data. The
            // one that fills the spectrum's last lines is kept all the same, as the reference
            // decoder keeps it (its loop ends on the line count before it looks at the bits).
            break;
        }
        bits.skip(size_t(used));
        std::memcpy(xr + i, t.aCount1Values[e >> 4], sizeof(t.aCount1Values[0]));
        i += 4;
    }
    const int nonZero = i;
    // Requantise: times 2 to the gain less the scale factors, in quarter steps; one factor per
    // band (and window).
    const int base = g.nGlobalGain - 210;
    // Each scale factor step is 2 or 4 quarter steps, that is a division by the square root of 2
    // or by 2.
    const int shift = g.nScaleScale ? 4 : 2;
    // The exponent is in quarter powers of two. The clamp keeps the index inside the 512-entry
    // table for extreme combinations of gain and scale factors.
    auto gainOf = [&](int exponent) {
        return t.aGainPow2[std::clamp(exponent + MpegTables::kGainOffset, 0, 511)];
    };
    auto fill = [&](int from, int to, float gain) {
        // Lines past nonZero still hold the previous granule's values, so they are left out here
        // and cleared at the end.
        const int last = std::min(to, nonZero);
        for (int k = from; k < last; ++k) {
            xr[k] *= gain;
        }
    };
    const bool shortBlocks = g.nWindowSwitching && g.nBlockType == 2;
    int line = 0;
    if (!shortBlocks || g.nMixed) {
        const int longEnd = shortBlocks ? mixedLongEnd(freq) : 576;
        for (int band = 0; band < 22 && line < longEnd && line < nonZero; ++band) {
            const int bandEnd = std::min(t.aLongBands[freq][band + 1], longEnd);
            // With a global gain of 190, nScaleScale 0, a factor of 2 and the preflag in band 17,
            // the exponent is -20 - 2 * (2 + 3) = -30, a gain of 2 to the -7.5.
            fill(line, bandEnd, gainOf(base - shift * (g.aLong[band] + (g.nPreflag ? kPretab[band] : 0))));
            line = bandEnd;
        }
        line = std::min(line, nonZero);
        // The short part starts at a fixed line, even if the long loop ended early because the
        // decoded lines ran out.
        if (shortBlocks) {
            line = mixedLongEnd(freq);
        }
    }
    if (shortBlocks) {
        int band = g.nMixed ? 3 : 0;
        if (g.nMixed && freq == 8) {
            band = 6;
        }
        for (; band < 13 && line < nonZero; ++band) {
            const int width = t.aShortBands[freq][band + 1] - t.aShortBands[freq][band];
            for (int w = 0; w < 3 && line < 576; ++w) {
                const int windowEnd = std::min(line + width, 576);
                // One step of subblock gain is 8 quarter steps, so it divides its window by 4. At
                // this stage the lines of a band lie window after window, `width` lines for each.
                fill(line, windowEnd, gainOf(base - 8 * g.aSubblockGain[w] - shift * g.aShort[band][w]));
                line = windowEnd;
            }
        }
    }
    // The last band can end beyond the decoded lines. With nonZero at 100 and a band ending at
    // 110, clearing has to start at 100, or ten old values would survive.
    line = std::min(line, nonZero);
    for (; line < 576; ++line) {
        xr[line] = 0.0f;
    }
    return nonZero;
}

// Turns joint stereo lines into left and right, in place. Both channels must be dequantized first
// and neither reordered yet, as the short-block code relies on the window-after-window layout. The
// right channel's scale factors supply the intensity positions.
void MpegDecoder::stereo(Granule& right, bool ms, bool intensity)
{
    const MpegTables& t = *m_pTables;
    const int freq = m_oHeader.nFreqIndex;
    float* l = m_aXr[0];
    float* r = m_aXr[1];
    // Lines coded as intensity stereo (true) are left out of mid/side.
    bool isLine[576] = {};
    if (intensity) {
        const bool lsf = m_oHeader.nLsf != 0;
        // Positions from 7 (MPEG-1) or 16 (MPEG-2) up mark a band without intensity coding.
        const int limit = lsf ? 16 : 7;
        // Spreads the left channel's lines over both channels by the ratios for `position`. A band
        // with a position at or past the limit stays unmarked, so mid/side still applies to it.
        auto apply = [&](int start, int count, int position) {
            if (position >= limit) {
                return;
            }
            float kl;
            float kr;
            if (lsf) {
                kl = t.aLsfIntensity[right.nIntensityScale][position][0];
                kr = t.aLsfIntensity[right.nIntensityScale][position][1];
            } else {
                kl = t.aTan[position & 15][0];
                kr = t.aTan[position & 15][1];
            }
            for (int k = start; k < start + count && k < 576; ++k) {
                const float v = l[k];
                l[k] = v * kl;
                r[k] = v * kr;
                isLine[k] = true;
            }
        };
        const bool shortBlocks = right.nWindowSwitching && right.nBlockType == 2;
        if (shortBlocks) {
            // Per window: bands above the right channel's last non-zero band.
            const int firstBand = right.nMixed ? 3 : 0;
            // Each window has its own intensity limit, because the right channel may end at a
            // different band in each.
            for (int w = 0; w < 3; ++w) {
                int lastNonZero = firstBand - 1;
                for (int band = firstBand; band < 13; ++band) {
                    const int width = t.aShortBands[freq][band + 1] - t.aShortBands[freq][band];
                    const int start = 3 * t.aShortBands[freq][band] + w * width;
                    for (int k = 0; k < width; ++k) {
                        if (r[start + k] != 0.0f) {
                            lastNonZero = band;
                            break;
                        }
                    }
                }
                for (int band = lastNonZero + 1; band < 13; ++band) {
                    const int width = t.aShortBands[freq][band + 1] - t.aShortBands[freq][band];
                    const int start = 3 * t.aShortBands[freq][band] + w * width;
                    // Band 12 has no scale factor of its own and takes the position of band 11.
                    // Long blocks do the same below with bands 21 and 20.
                    const int source = band == 12 ? 11 : band;
                    apply(start, width, right.aShort[source][w]);
                }
            }
        } else {
            int lastNonZero = -1;
            for (int k = 575; k >= 0; --k) {
                if (r[k] != 0.0f) {
                    lastNonZero = k;
                    break;
                }
            }
            // Finds the band that holds the last non-zero line, then steps to the one after it.
            // With band edges 0, 4, 8, 12 and a last line of 5, that is band 1, so intensity
            // starts at band 2. An all-zero right channel starts at band 0.
            int band = 0;
            while (band < 22 && t.aLongBands[freq][band + 1] <= lastNonZero) {
                ++band;
            }
            if (lastNonZero >= 0) {
                ++band;
            }
            for (; band < 22; ++band) {
                const int start = t.aLongBands[freq][band];
                const int width = t.aLongBands[freq][band + 1] - start;
                const int source = band == 21 ? 20 : band;
                apply(start, width, right.aLong[source]);
            }
        }
    }
    if (ms) {
        const float half = 0.70710678118654752f;
        // Above both counts the two channels are zero, and mid/side would leave them so.
        const int lines = std::max(m_aNonZero[0], m_aNonZero[1]);
        for (int k = 0; k < lines; ++k) {
            if (!isLine[k]) {
                const float m = l[k];
                const float s = r[k];
                l[k] = (m + s) * half;
                r[k] = (m - s) * half;
            }
        }
    }
    // Either channel may now have values where only the other had them, so both take the same
    // count. The antialiasing and hybrid steps rely on it to decide which subbands to work on.
    const int lines = intensity ? 576 : std::max(m_aNonZero[0], m_aNonZero[1]);
    m_aNonZero[0] = m_aNonZero[1] = lines;
}

void MpegDecoder::reorder(const Granule& g, int ch)
{
    if (!(g.nWindowSwitching && g.nBlockType == 2)) {
        return;
    }
    const MpegTables& t = *m_pTables;
    const int freq = m_oHeader.nFreqIndex;
    float* xr = m_aXr[ch];
    float copy[576];
    // Source and target positions overlap within a band, so the lines are read from a copy.
    std::memcpy(copy, xr, sizeof(copy));
    int band = g.nMixed ? (freq == 8 ? 6 : 3) : 0;
    for (; band < 13; ++band) {
        const int start = t.aShortBands[freq][band];
        const int width = t.aShortBands[freq][band + 1] - start;
        for (int w = 0; w < 3; ++w) {
            for (int k = 0; k < width; ++k) {
                xr[3 * (start + k) + w] = copy[3 * start + w * width + k];
            }
        }
    }
}

// The number of lines, in whole subbands, that can be non-zero once antialiasing is done. 100
// decoded lines reach into 6 subbands, and the result is 7 * 18 = 126.
int MpegDecoder::activeLines(const Granule& g, int nonZero)
{
    if (g.nWindowSwitching && g.nBlockType == 2) {
        return 576;  // reordering spreads the lines over every subband
    }
    // Antialiasing reaches one subband further.
    return std::min(576, ((nonZero + 17) / 18 + 1) * 18);
}

// Applies eight butterflies across each boundary between neighbouring subbands, working outwards
// from the boundary. It must run before hybrid, which transforms these lines.
void MpegDecoder::antialias(const Granule& g, int ch)
{
    const MpegTables& t = *m_pTables;
    int boundaries = 31;
    if (g.nWindowSwitching && g.nBlockType == 2) {
        // Short blocks get no antialiasing. A mixed block gets it only between subbands 0 and 1,
        // the two that hybrid transforms as long blocks.
        boundaries = g.nMixed ? 1 : 0;
    } else {
        // Boundaries with nothing but zeros on both sides are skipped. 100 lines give 6
        // boundaries, the last between subbands 5 and 6.
        boundaries = std::min(31, (m_aNonZero[ch] + 17) / 18);
    }
    float* xr = m_aXr[ch];
    for (int sb = 1; sb <= boundaries; ++sb) {
        for (int i = 0; i < 8; ++i) {
            const float a = xr[18 * sb - 1 - i];
            const float b = xr[18 * sb + i];
            xr[18 * sb - 1 - i] = a * t.aAntialiasCs[i] - b * t.aAntialiasCa[i];
            xr[18 * sb + i] = b * t.aAntialiasCs[i] + a * t.aAntialiasCa[i];
        }
    }
}

// Transforms each subband's 18 lines into 36 windowed values. The first half is added to the tail
// saved from the previous granule and becomes 18 time samples in m_aHybridOut; the second half
// becomes the new tail. Granules of a channel must therefore pass through once each and in order.
void MpegDecoder::hybrid(const Granule& g, int ch)
{
    const MpegTables& t = *m_pTables;
    const float* xr = m_aXr[ch];
    const int active = (activeLines(g, m_aNonZero[ch]) + 17) / 18;
    const bool shortBlocks = g.nWindowSwitching && g.nBlockType == 2;
    for (int sb = 0; sb < 32; ++sb) {
        float* overlap = m_aOverlap[ch][sb];
        float y[36];
        // An empty subband needs no transform, but still goes through the overlap step below,
        // which plays out the old tail and replaces it with zeros.
        if (sb >= active) {
            std::memset(y, 0, sizeof(y));
        } else {
            const float* x = xr + 18 * sb;
            const int type = (g.nMixed && sb < 2) ? 0 : (g.nWindowSwitching ? g.nBlockType : 0);
            if (shortBlocks && type == 2) {
                std::memset(y, 0, sizeof(y));
                for (int w = 0; w < 3; ++w) {
                    // 12-point IMDCT from a 6-point DCT-IV z: y[n] = z[n + 3], -z[8 - n], -z[n - 9].
                    float z[6];
                    for (int m = 0; m < 6; ++m) {
                        float sum = 0.0f;
                        for (int k = 0; k < 6; ++k) {
                            sum += x[3 * k + w] * t.aDct4Short[m][k];
                        }
                        z[m] = sum;
                    }
                    const float* window = t.aImdctWindow[2];
                    // The three 12-value windows start at 6, 12 and 18, so neighbours overlap by
                    // six values and have to be added up. The first and last six values of y stay
                    // zero.
                    float* out = y + 6 + 6 * w;
                    for (int n = 0; n < 3; ++n) {
                        out[n] += z[n + 3] * window[n];
                    }
                    for (int n = 3; n < 9; ++n) {
                        out[n] -= z[8 - n] * window[n];
                    }
                    for (int n = 9; n < 12; ++n) {
                        out[n] -= z[n - 9] * window[n];
                    }
                }
            } else {
                // 36-point IMDCT from an 18-point DCT-IV z: y[n] = z[n + 9], -z[26 - n], -z[n - 27].
                // The matrix is symmetric: row k holds every output's factor for input k.
                alignas(32) float z[24];
                m_pKernels->dct4Long(x, t.aDct4Long, z);
                const float* window = t.aImdctWindow[type == 2 ? 0 : type];
                for (int n = 0; n < 9; ++n) {
                    y[n] = z[n + 9] * window[n];
                }
                for (int n = 9; n < 27; ++n) {
                    y[n] = -z[26 - n] * window[n];
                }
                for (int n = 27; n < 36; ++n) {
                    y[n] = -z[n - 27] * window[n];
                }
            }
        }
        // Odd subbands are frequency-inverted: every odd sample changes sign. Worked in local
        // arrays, which the compiler knows alias nothing, so that the loops are vectorised.
        const uint32_t invert = uint32_t(sb & 1) << 31;
        uint32_t sums[18];
        for (int n = 0; n < 18; ++n) {
            // The mask is all ones for odd n and zero for even n, so only odd samples of odd
            // subbands have their sign bit flipped.
            sums[n] = std::bit_cast<uint32_t>(y[n] + overlap[n]) ^ (invert & (0u - uint32_t(n & 1)));
        }
        // The old tail has been used by now; saving the new one any earlier would destroy it.
        std::memcpy(overlap, y + 18, 18 * sizeof(float));
        std::memcpy(m_aHybridOut[ch][sb], sums, sizeof(sums));
    }
}

// Puts 64 new values at the front of the channel's history and returns a pointer to it. From there
// the newest vector comes first, followed by the older ones, 1024 values in all.
const float* MpegDecoder::pushSynthesis(const float* vector, int ch)
{
    // The position moves down, so older vectors lie at higher addresses. From 0 the mask wraps it
    // to 960, and the two copies then fill 960 to 1023 and 1984 to 2047.
    const int pos = (m_aSynthPos[ch] - 64) & 1023;
    m_aSynthPos[ch] = pos;
    // The history is kept twice over (at pos and pos + 1024), so reads never wrap.
    float* fresh = m_aSynthV[ch] + pos;
    std::memcpy(fresh, vector, 64 * sizeof(float));
    std::memcpy(fresh + 1024, vector, 64 * sizeof(float));
    return fresh;
}

// Makes 32 samples from one time slot's vector. Each call advances the channel's history, so it
// has to run exactly once per slot and in time order.
void MpegDecoder::windowOut(const float* vector, int ch, int16_t* out, int stride)
{
    const float* history = pushSynthesis(vector, ch);
    // The kernel writes its samples side by side; the loop then spreads them out to the output's
    // channel spacing.
    alignas(32) int16_t pcm[32];
    m_pKernels->synthesisWindow(vector, history, m_pTables->aSynthWindow, pcm);
    for (int j = 0; j < 32; ++j) {
        out[j * stride] = pcm[j];
    }
}

// Synthesis of a single time slot from 32 subband samples. It shares the window step and history
// with synthesizeGranule, which does the same for 18 slots at once.
void MpegDecoder::synthesize(const float* subbands, int ch, int16_t* out, int stride)
{
    float x[32];
    mpegDctLanes<32>(subbands, x, m_pTables->aDctCos, 0);
    alignas(32) float vector[64];
    mpegHistoryLanes(x, vector);
    windowOut(vector, ch, out, stride);
}

// Turns one channel's m_aHybridOut into 576 samples. The DCTs don't depend on each other and can
// be done together, but the windows use the shared history.
void MpegDecoder::synthesizeGranule(int ch, int16_t* out, int stride)
{
    // The DCTs of all 18 time slots side by side, then each slot's window in order.
    alignas(32) float vectors[24][64];
    m_pKernels->synthesisDct(&m_aHybridOut[ch][0][0], m_pTables->aDctCos, &vectors[0][0]);
    for (int ts = 0; ts < 18; ++ts) {
        windowOut(vectors[ts], ch, out + ts * 32 * stride, stride);
    }
}

// Decodes a layer III frame body: side information, then for each granule the scale factors and
// spectrum of all channels, stereo, reordering, antialiasing, the hybrid transform and synthesis.
// Main data is gathered in m_aMain, since a frame's data may start in the bytes of earlier frames.
ZVON_RESULT MpegDecoder::decodeLayer3(const uint8_t* body, int bodyBytes, int outChannels, int16_t* out, int* samples)
{
    const Header& h = m_oHeader;
    const int channels = h.nChannels;
    const int granuleCount = h.nLsf ? 1 : 2;
    MpegBitReader side(body, size_t(bodyBytes));
    if (h.nProtection) {
        // The CRC is stepped over, not compared.
        side.skip(16);
    }
    Granule granules[2][2];
    int mainDataBegin = 0;
    int scfsi[2][4] = {};
    ZVON_RESULT result = readSideInfo(side, granules, &mainDataBegin, scfsi);
    const int sideBytes = int((side.pos() + 7) / 8);
    const int mainBytes = bodyBytes - sideBytes;
    // Returning here leaves the reservoir and the filter histories as the last good frame left
    // them.
    if (result != ZVON_OK || mainBytes < 0) {
        return ZVON_ERR_FILE_BAD;
    }
    // The main data may begin in earlier frames; without them, it is read from this frame's
    // own bytes.
    int start = m_nMainHeld;
    if (m_bHaveFrame && mainDataBegin <= m_nMainHeld) {
        // The back pointer counts from the end of the held bytes: with 500 held and a pointer of
        // 200, reading starts at byte 300.
        start = m_nMainHeld - mainDataBegin;
    }
    // Appended behind the held bytes so that the data reads as one run. m_aMain must have room for
    // kReservoirBytes plus the main data of the largest frame that decodeHeader lets through.
    std::memcpy(m_aMain + m_nMainHeld, body + sideBytes, size_t(mainBytes));
    const int total = m_nMainHeld + mainBytes;
    std::memset(m_aMain + total, 0, sizeof(m_aMain) - size_t(total));
    MpegBitReader bits(m_aMain, size_t(total));
    bits.setPos(size_t(start) * 8);

    const bool ms = h.nMode == 1 && (h.nModeExt & 2);
    const bool intensity = h.nMode == 1 && (h.nModeExt & 1);
    for (int gr = 0; gr < granuleCount; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            Granule& g = granules[gr][ch];
            // nPart23 counts the scale factors as well as the Huffman data, so the end is measured
            // from before the scale factors.
            const size_t part2 = bits.pos();
            if (h.nLsf) {
                readScaleFactorsMpeg2(bits, g, intensity && ch == 1);
            } else {
                readScaleFactorsMpeg1(bits, g, gr, ch, scfsi[ch], gr == 1 ? &granules[0][ch] : nullptr);
            }
            const size_t end = part2 + size_t(g.nPart23);
            m_aNonZero[ch] = dequantize(bits, end, g, ch);
            // Skips any bits left unused, or steps back if the last code ran over, so that the
            // next channel starts at its proper place.
            bits.setPos(end);
        }
        // Stereo needs the spectra of both channels, which is why it waits until the loop above is
        // done.
        if (channels == 2 && (ms || intensity)) {
            stereo(granules[gr][1], ms, intensity);
        }
        for (int ch = 0; ch < channels; ++ch) {
            reorder(granules[gr][ch], ch);
            antialias(granules[gr][ch], ch);
            hybrid(granules[gr][ch], ch);
        }
        int16_t* granuleOut = out + gr * 576 * outChannels;
        // A stereo stream with one output channel gives the left channel alone; there is no
        // downmix.
        for (int ch = 0; ch < std::min(channels, outChannels); ++ch) {
            synthesizeGranule(ch, granuleOut + ch, outChannels);
        }
        // Mono into two output channels: each sample is copied to the right. decodeFrame allows at
        // most two, so the fixed step of 2 holds.
        if (channels < outChannels) {
            for (int j = 0; j < 576; ++j) {
                granuleOut[j * 2 + 1] = granuleOut[j * 2];
            }
        }
    }
    // Keep the tail of the main data for the next frame's reservoir.
    const int keep = std::min(total, kReservoirBytes);
    std::memmove(m_aMain, m_aMain + total - keep, size_t(keep));
    m_nMainHeld = keep;
    m_bHaveFrame = true;
    *samples = granuleCount * 576;
    return ZVON_OK;
}

} // namespace ZVON
