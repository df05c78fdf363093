// The MPEG audio decoder's shared tables: rates, bitrates, scale-factor bands, the Huffman
// decoding tables, power and window tables. Built once, on first use, by whichever thread gets
// there first; read-only afterwards, so decoders on several threads share them.
#pragma once

#include <cstdint>

namespace ZVON {

struct MpegTables {
    // A Huffman decoding table: a primary lookup on the next `nPrimaryBits` bits; an entry is
    // either a leaf (bit 31 clear: length in bits 16..23, x in bits 4..7, y in bits 0..3) or a
    // link (bit 31 set: subtable offset in bits 0..15, its index bits in bits 16..20).
    struct Huffman {
        const uint32_t* pEntries = nullptr;  // borrowed; into aHuffmanEntries
        int nPrimaryBits = 0;                // 0: the table decodes nothing (tables 0, 4, 14)
        int nLinBits = 0;
    };
    static constexpr int kHuffmanEntries = 16384;

    int aFreqs[9];                 // Hz, by version-adjusted sampling index
    int aBitrate[2][4][16];        // kbit/s by [low sampling frequency][layer][index]; 0 invalid
    int aLongBands[9][23];         // start line of each long scale-factor band, last = 576
    int aShortBands[9][14];        // start line of each short band (per window), last = 192

    Huffman aBig[32];              // big-value tables; 4 and 14 decode nothing
    Huffman aCount1[2];            // quadruple tables A and B
    // A quadruple with its signs in one look: the next 10 bits give, by table, the bits used
    // (code and signs, bits 0..3) and the quadruple (bits 4..11, index into aCount1Values).
    static constexpr int kCount1LookBits = 10;
    uint16_t aCount1Fast[2][1 << kCount1LookBits];
    // The four lines of a quadruple: 0 or +-1 (as aPow43[1] with the sign), by the value bits
    // (bit 3 the first line) and the sign bits (bit 7 the first line's) of its index.
    alignas(16) float aCount1Values[256][4];
    uint32_t aHuffmanEntries[kHuffmanEntries];

    float aPow43[8207];            // i^(4/3)
    static constexpr int kGainOffset = 400;
    float aGainPow2[512];          // 2^((i - kGainOffset) / 4): exponents in quarter steps
    float aAntialiasCs[8];
    float aAntialiasCa[8];
    float aImdctWindow[4][36];     // by block type; type 2 uses the first 12 values
    // The long and short IMDCTs are DCT-IVs of 18 and 6 points, unfolded by symmetry.
    // cos(pi/72 (2m + 1)(2k + 1)), [k][m]; rows padded with zeros to 24 (three vectors of
    // eight, or five of four and scratch).
    alignas(32) float aDct4Long[18][24];
    float aDct4Short[6][6];        // cos(pi/24 (2m + 1)(2k + 1)), [m][k]
    float aTan[16][2];             // MPEG-1 intensity ratios (left, right) by position 0..6
    float aLsfIntensity[2][32][2]; // MPEG-2 intensity ratios by [scale][position]

    float aSynthWindow[512];       // the synthesis window
    float aDctCos[5][16];          // 1 / (2 cos((2k + 1) pi / (64 >> i))), halving DCT stages

    // Layer II: quantisation classes and allocation tables.
    struct QuantClass {
        int nSteps;                // quantisation levels
        int nBits;                 // bits per sample, or per group of three when grouped
        bool bGrouped;
        float fC;                  // requantisation factor
        float fD;
    };
    QuantClass aQuant[17];
    float aScaleFactor[64];        // 2 * 2^(-i/3)
};

// The tables, built on the first call (thread-safe).
const MpegTables& mpegTables();

} // namespace ZVON
