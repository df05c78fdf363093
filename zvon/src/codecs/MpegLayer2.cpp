// Layer II of the MPEG audio decoder: bit allocation, scale factors, grouped and plain samples.
#include "codecs/MpegDecoder.h"

#include "codecs/MpegBitReader.h"
#include "codecs/MpegTables.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

namespace {

// One subband's allocation: bits of the allocation field and, for each allocation above 0,
// the quantisation class (index into the table's classes: 3, 5, 7, 9, 15, 31 ... 65535 levels).
struct AllocRow {
    int nBits;
    // Indexed by the field's value less 1. A 4-bit field reaches all 15 entries, a 3-bit one the
    // first 7 and a 2-bit one the first 3.
    int aClass[15];
};

const AllocRow kRowA = {4, {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
const AllocRow kRowB = {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16}};
const AllocRow kRowC = {3, {0, 1, 2, 3, 4, 5, 16}};
const AllocRow kRowD = {2, {0, 1, 16}};
const AllocRow kRowE = {4, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
const AllocRow kRowF = {3, {0, 1, 3, 4, 5, 6, 7}};
const AllocRow kRowG = {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
const AllocRow kRowI = {2, {0, 1, 3}};

// The five allocation tables: 27 and 30 subbands for high rates, 8 and 12 for low rates
// (MPEG-1), 30 for MPEG-2 and 2.5.
const AllocRow* rowOf(int table, int sb)
{
    // Tables 0 and 1 share their rows, as do 2 and 3; within a pair only kSubbandLimit differs.
    switch (table) {
    case 0:
    case 1:
        return sb < 3 ? &kRowA : sb < 11 ? &kRowB : sb < 23 ? &kRowC : &kRowD;
    case 2:
    case 3:
        return sb < 2 ? &kRowE : &kRowF;
    default:
        return sb < 4 ? &kRowG : sb < 11 ? &kRowF : &kRowI;
    }
}

const int kSubbandLimit[5] = {27, 30, 8, 12, 30};

} // namespace

ZVON_RESULT MpegDecoder::decodeLayer2(const uint8_t* body, int bodyBytes, int outChannels, int16_t* out, int* samples)
{
    const MpegTables& t = *m_pTables;
    const Header& h = m_oHeader;
    const int channels = h.nChannels;
    MpegBitReader bits(body, size_t(bodyBytes));
    // The CRC is stepped over, not compared.
    if (h.nProtection) {
        bits.skip(16);
    }
    // Table choice by bitrate per channel and rate.
    int table = 4;
    if (!h.nLsf) {
        // The choice goes by the rate of one channel: 192 kbit/s in stereo is 96 each, which takes
        // table 1 (30 subbands) at 44.1 kHz but table 0 (27) at 48 kHz.
        const int perChannel = t.aBitrate[0][2][h.nBitrateIndex] / channels;
        const int freq = t.aFreqs[h.nFreqIndex];
        if ((freq == 48000 && perChannel >= 56) || (perChannel >= 56 && perChannel <= 80)) {
            table = 0;
        } else if (freq != 48000 && perChannel >= 96) {
            table = 1;
        } else if (freq != 32000 && perChannel <= 48) {
            table = 2;
        } else {
            table = 3;
        }
    }
    const int limit = kSubbandLimit[table];
    // From `bound` up, joint stereo channels share their samples. A mode extension of 0 gives 4
    // and 3 gives 16, capped because the low-rate tables stop at 8 or 12 subbands.
    const int bound = h.nMode == 1 ? std::min(4 * (h.nModeExt + 1), limit) : limit;

    int alloc[2][32] = {};   // quantisation class + 1; 0: no samples
    for (int sb = 0; sb < limit; ++sb) {
        const AllocRow* row = rowOf(table, sb);
        if (sb < bound) {
            for (int ch = 0; ch < channels; ++ch) {
                const int a = bits.get(row->nBits);
                // The 1 added keeps class 0 apart from "no samples": in kRowB a field of 1 means
                // class 0 and is stored as 1.
                alloc[ch][sb] = a ? row->aClass[std::min(a - 1, 14)] + 1 : 0;
            }
        } else {
            const int a = bits.get(row->nBits);
            alloc[0][sb] = alloc[1][sb] = a ? row->aClass[std::min(a - 1, 14)] + 1 : 0;
        }
    }
    // The stream holds all selectors before the first scale factor, so this pass cannot be merged
    // with the next. Subbands without samples have neither.
    int scfsi[2][32] = {};
    for (int sb = 0; sb < limit; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (alloc[ch][sb]) {
                scfsi[ch][sb] = bits.get(2);
            }
        }
    }
    float scale[2][32][3] = {};
    for (int sb = 0; sb < limit; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (!alloc[ch][sb]) {
                continue;
            }
            int s[3];
            // The selector says which of the frame's three parts share a scale factor, so 3, 2, 1
            // or 2 of them are read for 0 to 3. Reading a wrong number would shift everything
            // after it.
            switch (scfsi[ch][sb]) {
            case 0:
                s[0] = bits.get(6);
                s[1] = bits.get(6);
                s[2] = bits.get(6);
                break;
            case 1:
                s[0] = s[1] = bits.get(6);
                s[2] = bits.get(6);
                break;
            case 2:
                s[0] = s[1] = s[2] = bits.get(6);
                break;
            default:
                s[0] = bits.get(6);
                s[1] = s[2] = bits.get(6);
                break;
            }
            for (int p = 0; p < 3; ++p) {
                scale[ch][sb][p] = t.aScaleFactor[s[p] & 63];
            }
        }
    }
    // Reads three successive samples of one subband and requantises them as fC * level - fD,
    // leaving the scale factor to the caller.
    auto readTriple = [&](int cls, float* v) {
        const MpegTables::QuantClass& q = t.aQuant[cls];
        if (q.bGrouped) {
            // A group packs three levels as digits in base nSteps, the first sample lowest. With 3
            // steps, code 17 gives 2, 2, 1. The remainder keeps each level below nSteps even for a
            // code no valid triple has.
            int code = bits.get(q.nBits);
            for (int k = 0; k < 3; ++k) {
                v[k] = q.fC * float(code % q.nSteps) - q.fD;
                code /= q.nSteps;
            }
        } else {
            for (int k = 0; k < 3; ++k) {
                v[k] = q.fC * float(bits.get(q.nBits)) - q.fD;
            }
        }
    };
    for (int gr = 0; gr < 12; ++gr) {
        // Twelve rounds of three slots of 32 samples make the 1,152; each scale factor part covers
        // four rounds, or 384 samples.
        const int part = gr / 4;
        // Subbands without an allocation are never written below, so without this they would
        // repeat the round before.
        std::memset(m_aSubband, 0, sizeof(m_aSubband));
        for (int sb = 0; sb < limit; ++sb) {
            if (sb < bound) {
                for (int ch = 0; ch < channels; ++ch) {
                    if (alloc[ch][sb]) {
                        float v[3];
                        readTriple(alloc[ch][sb] - 1, v);
                        for (int k = 0; k < 3; ++k) {
                            m_aSubband[ch][k][sb] = v[k] * scale[ch][sb][part];
                        }
                    }
                }
            } else if (alloc[0][sb]) {
                float v[3];
                // The shared triple is read once, outside the channel loop, and then scaled by
                // each channel's own factors, which were sent separately even here.
                readTriple(alloc[0][sb] - 1, v);
                for (int ch = 0; ch < channels; ++ch) {
                    for (int k = 0; k < 3; ++k) {
                        m_aSubband[ch][k][sb] = v[k] * scale[ch][sb][part];
                    }
                }
            }
        }
        for (int k = 0; k < 3; ++k) {
            // For two output channels, round 1 and k = 2 start at (3 + 2) * 32 * 2 = 320 values
            // into `out`.
            int16_t* slot = out + (gr * 3 + k) * 32 * outChannels;
            // With stereo going to one channel, the right channel's bits have still been read, to
            // keep the position, but it is not synthesised and its history does not move on.
            for (int ch = 0; ch < std::min(channels, outChannels); ++ch) {
                synthesize(m_aSubband[ch][k], ch, slot + ch, outChannels);
            }
            // A single channel is synthesised into the even places and copied to the odd ones, so
            // its filter runs once.
            if (channels < outChannels) {
                for (int j = 0; j < 32; ++j) {
                    slot[j * 2 + 1] = slot[j * 2];
                }
            }
        }
    }
    // A layer II frame leaves nothing for a following layer III frame's reservoir.
    m_nMainHeld = 0;
    m_bHaveFrame = true;
    *samples = 1152;
    return ZVON_OK;
}

} // namespace ZVON
