// Sound banks for the ZSB tests, written from a table: PCM, float, IMA ADPCM (encoded here), MPEG
// frames, full or basic headers, 0xFFFF sizes, sync points and a key; and an IMA ADPCM decoder of
// the tests' own, independent of the engine's.
#pragma once

#include "CodecFileTestSupport.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zsbtest {

using filetest::Bytes;

// Builds sound bank files in memory and converts PCM to IMA ADPCM and back, so that a test knows
// what the stored bytes should decode to. Test signals become stored bytes through bytesOf16 or
// imaEncode and go into a Sample; Bank then joins its own header, the sample headers and the data,
// and enciphers the result last when it has a key. Encoder and decoder share one predictor and
// step index model, and both must be given the same channel count and layout.
constexpr int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
// Indexed by the step index, which decode keeps within 0 to 88, the last entry here.
constexpr int kImaStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The state that one code hands to the next. Both fields have to be set from a block's header
// before its first code.
struct Ima {
    int nPredictor = 0;
    int nIndex = 0;
    int decode(int code)
    {
        // The step is read before the index moves, so a code changes the step of the next one.
        // From predictor 0 and index 0 (step 7), code 7 adds 0 + 1 + 3 + 7 = 11 and moves the
        // index to 8.
        const int step = kImaStep[nIndex];
        int diff = step >> 3;
        if (code & 1) diff += step >> 2;
        if (code & 2) diff += step >> 1;
        if (code & 4) diff += step;
        nPredictor += (code & 8) ? -diff : diff;
        // Keeps the predictor in 16-bit range, so the callers' casts to int16_t lose nothing.
        nPredictor = std::clamp(nPredictor, -32768, 32767);
        nIndex = std::clamp(nIndex + kImaIndex[code & 15], 0, 88);
        return nPredictor;
    }
    int encode(int sample)
    {
        // Picks the code greedily, from the largest part of the step down. With predictor 0 and
        // index 8 (step 16), sample 30 leaves 14, then 6, and gives code 7, which decodes to 2 + 4
        // + 8 + 16 = 30.
        const int step = kImaStep[nIndex];
        int diff = sample - nPredictor;
        int code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        if (diff >= step) { code |= 4; diff -= step; }
        if (diff >= step / 2) { code |= 2; diff -= step / 2; }
        if (diff >= step / 4) { code |= 1; }
        // Called for its effect on the state: the encoder goes on from the value a decoder will
        // have, not from the true sample, so rounding errors do not pile up.
        decode(code);
        return code;
    }
};

// One channel's 36-byte block of 64 samples: the first sample and the step index, then 63 codes
// (low nibble first) and one unused nibble.
inline Bytes imaBlock(const int16_t* samples, int stride, int& index)
{
    // Must start as zeros, because the codes are ORed in; byte 3 stays zero.
    Bytes block(36, 0);
    Ima ima;
    ima.nPredictor = samples[0];
    ima.nIndex = index;
    block[0] = uint8_t(samples[0]);
    block[1] = uint8_t(uint16_t(samples[0]) >> 8);
    block[2] = uint8_t(index);
    for (int i = 1; i < 64; ++i) {
        const int code = ima.encode(samples[i * stride]);
        // Codes 1 and 2 share byte 4, low nibble first; code 63 takes the low nibble of byte 35.
        block[4 + size_t(i - 1) / 2] |= uint8_t((i - 1) % 2 ? code << 4 : code);
    }
    // The step index carries over to this channel's next block. The predictor does not, since each
    // block stores its first sample whole.
    index = ima.nIndex;
    return block;
}

inline std::vector<int16_t> imaDecodeBlock(const uint8_t* block)
{
    std::vector<int16_t> out;
    Ima ima;
    // The cast restores the sign: bytes 0x18 0xFC give 0xFC18, which is -1000.
    ima.nPredictor = int16_t(block[0] | (block[1] << 8));
    // Used as a table index before any clamping, so the stored byte must be at most 88.
    ima.nIndex = block[2];
    out.push_back(int16_t(ima.nPredictor));
    for (int i = 1; i < 64; ++i) {
        const int byte = block[4 + (i - 1) / 2];
        out.push_back(int16_t(ima.decode((i - 1) % 2 ? byte >> 4 : byte & 15)));
    }
    return out;
}

// kStereoInterleaved alternates 4-byte groups of two channels and needs both. The other two share
// one path, which for a single channel leaves the block as it is.
enum class Layout { kMono, kStereoInterleaved, kByteInterleaved };

// Interleaved PCM of `channels` channels (whole blocks of 64 frames) as stored ADPCM.
inline Bytes imaEncode(const std::vector<int16_t>& pcm, int channels, Layout layout)
{
    Bytes out;
    std::vector<int> index(size_t(channels), 0);
    const size_t frames = pcm.size() / size_t(channels);
    // Frames after the last whole block are dropped: 130 frames give two blocks and lose two
    // frames.
    for (size_t f = 0; f + 64 <= frames; f += 64) {
        std::vector<Bytes> blocks;
        for (int c = 0; c < channels; ++c) {
            blocks.push_back(imaBlock(&pcm[f * size_t(channels) + size_t(c)], channels, index[size_t(c)]));
        }
        if (layout == Layout::kStereoInterleaved) {
            out.insert(out.end(), blocks[0].begin(), blocks[0].begin() + 4);
            out.insert(out.end(), blocks[1].begin(), blocks[1].begin() + 4);
            for (int g = 0; g < 8; ++g) {
                out.insert(out.end(), blocks[0].begin() + 4 + 4 * g, blocks[0].begin() + 8 + 4 * g);
                out.insert(out.end(), blocks[1].begin() + 4 + 4 * g, blocks[1].begin() + 8 + 4 * g);
            }
        } else {
            for (size_t j = 0; j < 36; ++j) {
                for (int c = 0; c < channels; ++c) {
                    // Byte j of channel c lands at j * channels + c, so byte 5 of the second of
                    // two channels is at 11.
                    out.push_back(blocks[size_t(c)][j]);
                }
            }
        }
    }
    return out;
}

// The tests' own decoding of stored ADPCM to interleaved PCM.
inline std::vector<int16_t> imaDecode(const Bytes& data, int channels, Layout layout)
{
    std::vector<int16_t> out;
    const size_t blockBytes = 36 * size_t(channels);
    for (size_t at = 0; at + blockBytes <= data.size(); at += blockBytes) {
        std::vector<std::vector<int16_t>> decoded;
        for (int c = 0; c < channels; ++c) {
            uint8_t block[36];
            if (layout == Layout::kStereoInterleaved) {
                std::memcpy(block, &data[at + 4 * size_t(c)], 4);
                for (int g = 0; g < 8; ++g) {
                    // Skips both 4-byte headers, then 8 bytes per pair of groups: group 2 of the
                    // second channel starts at 8 + 16 + 4 = 28.
                    std::memcpy(block + 4 + 4 * g, &data[at + 8 + 8 * size_t(g) + 4 * size_t(c)], 4);
                }
            } else {
                for (size_t j = 0; j < 36; ++j) {
                    block[j] = data[at + j * size_t(channels) + size_t(c)];
                }
            }
            decoded.push_back(imaDecodeBlock(block));
        }
        for (int i = 0; i < 64; ++i) {
            for (int c = 0; c < channels; ++c) {
                out.push_back(decoded[size_t(c)][size_t(i)]);
            }
        }
    }
    return out;
}

struct Sample {
    // At most 30 bytes, the width of the header's name field; a name that fills it has no
    // terminator.
    std::string sName;
    uint32_t nMode = 0x10;
    int nChannels = 1;
    int nFrequency = 22050;
    uint16_t nVolume = 255;
    uint16_t nPan = 128;
    uint16_t nPriority = 128;
    float fMin = 1.0f;
    float fMax = 1.0f;
    uint32_t nLoopStart = 0;
    uint32_t nLoopEnd = 0;
    uint32_t nLength = 0;  // samples
    // A sample that shares data still needs its bytes here, because its header takes the stored
    // size from them.
    Bytes aData;           // stored; shared with the previous sample when sName is empty
    // Offset and name; a name may have at most 256 bytes. Any entry makes headerBlock set the top
    // bit of the written mode.
    std::vector<std::pair<uint32_t, std::string>> aSync;
    bool bExtendedSize = false;  // size field 0xFFFF with the size at offset 72
};

inline void put16(Bytes& b, uint32_t v)
{
    filetest::putLe16(b, v);
}

inline void put32(Bytes& b, uint32_t v)
{
    filetest::putLe32(b, v);
}

inline void putFloat(Bytes& b, float f)
{
    // Passes the bits on unchanged: 1.0f is written as the word 0x3F800000.
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}

inline uint8_t reverseBits(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        // Bit i moves to bit 7 - i, so 0x13 becomes 0xC8; a second call restores the byte.
        r = uint8_t(r | (((b >> i) & 1) << (7 - i)));
    }
    return r;
}

struct Bank {
    std::string sMagic = "ZSB4";
    uint32_t nVersion = 0x40001;
    uint32_t nBankMode = 0;
    std::vector<Sample> aSamples;
    std::string sKey;  // enciphers the whole file (XOR first) when set
    uint8_t nTag = 0;  // in the unread part of the bank header: tells equal banks apart

    Bytes headerBlock() const
    {
        Bytes block;
        for (size_t i = 0; i < aSamples.size(); ++i) {
            const Sample& s = aSamples[i];
            // With this mode bit, samples after the first get 8 bytes, length and stored size, and
            // their other fields are not written.
            if (i > 0 && (nBankMode & 0x2)) {
                put32(block, s.nLength);
                put32(block, unsigned(s.aData.size()));
                continue;
            }
            Bytes h;
            Bytes sync;
            uint32_t mode = s.nMode;
            if (!s.aSync.empty()) {
                mode |= 0x80000000u;
                filetest::putText(sync, "SYNC");
                put32(sync, unsigned(s.aSync.size()));
                for (const auto& [offset, name] : s.aSync) {
                    put32(sync, offset);
                    if (!(mode & 0x4000)) {
                        Bytes text(256, 0);
                        std::copy(name.begin(), name.end(), text.begin());
                        sync.insert(sync.end(), text.begin(), text.end());
                    }
                }
            }
            const uint32_t size = unsigned(80 + sync.size());
            // An extended header is padded to at least 65,536 bytes, more than the 16-bit size
            // field can express; the word at offset 72 then gives the real size.
            const uint32_t step = s.bExtendedSize ? std::max<uint32_t>(size, 0x10000) : size;
            put16(h, s.bExtendedSize ? 0xFFFF : size);
            Bytes name(30, 0);
            std::copy(s.sName.begin(), s.sName.end(), name.begin());
            h.insert(h.end(), name.begin(), name.end());
            put32(h, s.nLength);
            put32(h, unsigned(s.aData.size()));
            put32(h, s.nLoopStart);
            put32(h, s.nLoopEnd);
            put32(h, mode);
            put32(h, uint32_t(s.nFrequency));
            put16(h, s.nVolume);
            put16(h, s.nPan);
            put16(h, s.nPriority);
            put16(h, uint32_t(s.nChannels));
            putFloat(h, s.fMin);
            putFloat(h, s.fMax);
            put32(h, s.bExtendedSize ? step : 0);
            put16(h, 0);
            put16(h, 0);
            h.insert(h.end(), sync.begin(), sync.end());
            h.resize(step, 0);
            block.insert(block.end(), h.begin(), h.end());
        }
        return block;
    }

    Bytes bytes() const
    {
        const Bytes block = headerBlock();
        Bytes data;
        for (const Sample& s : aSamples) {
            // Has to agree with headerBlock: a nameless sample adds no data of its own, except
            // with basic headers, which carry no names after the first.
            if (!s.sName.empty() || (nBankMode & 0x2)) {
                data.insert(data.end(), s.aData.begin(), s.aData.end());
            }
        }
        Bytes b;
        filetest::putText(b, sMagic.c_str());
        put32(b, unsigned(aSamples.size()));
        put32(b, unsigned(block.size()));
        put32(b, unsigned(data.size()));
        put32(b, nVersion);
        put32(b, nBankMode);
        if (sMagic != "ZSB3") {
            b.resize(48, 0);
            b[47] = nTag;
        }
        b.insert(b.end(), block.begin(), block.end());
        b.insert(b.end(), data.begin(), data.end());
        if (!sKey.empty()) {
            for (size_t i = 0; i < b.size(); ++i) {
                // Runs last, over headers and data alike, with the key repeating from the start of
                // the file. Bits are reversed before the XOR, so a reader undoes the XOR first.
                b[i] = uint8_t(reverseBits(b[i]) ^ uint8_t(sKey[i % sKey.size()]));
            }
        }
        return b;
    }
};

// Deterministic test signals.
inline std::vector<int16_t> signal16(size_t frames, int channels, int seed)
{
    std::vector<int16_t> out;
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Each channel has its own sine frequency, so swapped channels show. With a seed of 0
            // or more, values stay within -8000 to 8199 and cannot overflow.
            out.push_back(int16_t(int(8000.0 * std::sin(double(f) * 0.05 * (c + 1) + seed)) + (int(f * 37 + c * 11 + seed) % 200)));
        }
    }
    return out;
}

inline Bytes bytesOf16(const std::vector<int16_t>& pcm)
{
    Bytes b(pcm.size() * 2);
    std::memcpy(b.data(), pcm.data(), b.size());
    return b;
}

// A mono 16-bit PCM sample of `frames` frames of the test signal, named.
inline Sample pcmSample(const std::string& name, uint32_t frames)
{
    // The seed is fixed, so two samples of equal length hold the same data; 100 frames give 200
    // bytes.
    Sample s;
    s.sName = name;
    s.nLength = frames;
    s.aData = bytesOf16(signal16(frames, 1, 1));
    return s;
}

} // namespace zsbtest
