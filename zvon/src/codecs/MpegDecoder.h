// One MPEG audio decoder state (layers II and III, MPEG-1, MPEG-2 and MPEG-2.5): frame header
// checks, the layer III bit reservoir, Huffman decoding, stereo processing, the hybrid filter
// bank and the polyphase synthesis, giving interleaved 16-bit PCM a frame at a time.
// Every read from the stream is bounded: a damaged or crafted frame decodes to a gap or noise,
// never to an access outside the state's buffers or the shared tables.
#pragma once

#include "ZvonResult.h"

#include <cstddef>
#include <cstdint>

namespace ZVON {

class MpegBitReader;
struct MpegKernels;
struct MpegTables;

class MpegDecoder {
public:
    // The largest frame the decoder takes, header included: MPEG-2.5 layer II at 160 kbit/s
    // and 8 kHz with padding is 2,881 bytes.
    static constexpr int kMaxFrameBytes = 2888;
    static constexpr int kMaxSamplesPerFrame = 1152;  // per channel
    // Bytes of earlier main data a layer III frame may reach back into (9-bit pointer).
    static constexpr int kReservoirBytes = 512;

    // Header fields of the last header decoded.
    struct Header {
        int nLsf = 0;            // 1 for MPEG-2 and 2.5
        int nMpeg25 = 0;
        int nLayer = 0;          // 2 or 3
        int nProtection = 0;     // 1: a 16-bit CRC follows the header
        int nBitrateIndex = 0;
        int nFreqIndex = 0;      // 0..8: 44.1, 48, 32, 22.05, 24, 16, 11.025, 12, 8 kHz
        int nPadding = 0;
        int nMode = 0;           // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
        int nModeExt = 0;
        int nChannels = 0;
        int nFrameSize = 0;      // bytes after the 4-byte header
    };

    MpegDecoder();

    // Back to the start state: no reservoir, no overlap, silent synthesis history. The layer
    // lock is cleared too.
    void reset();
    void clearLayerLock() { m_nLayerLock = 0; }
    int layerLock() const { return m_nLayerLock; }

    // Checks and decodes a 4-byte header. ZVON_OK or ZVON_ERR_FORMAT. With `skipLayer2Checks`
    // the layer II bitrate/mode table is not applied (the mode extension rule still is).
    // Sets the layer lock when none is set; a header of another layer is refused.
    ZVON_RESULT decodeHeader(const uint8_t* bytes, Header* header, bool skipLayer2Checks = false);

    // Decodes one whole frame (header + `header.nFrameSize` body bytes) into interleaved 16-bit
    // PCM with `outChannels` channels per frame (1 or 2; a stereo frame into one channel keeps
    // the left). `samples` gets the frames produced per channel (0 for a failed frame).
    // ZVON_OK, ZVON_ERR_FORMAT (header), ZVON_ERR_FILE_BAD (damaged side information or main
    // data) or ZVON_ERR_INVALID_PARAM (null output).
    ZVON_RESULT decodeFrame(const uint8_t* frame, int frameBytes, int16_t* out, int outChannels, int* samples);

    const Header& lastHeader() const { return m_oHeader; }

    // Bytes of a frame of `shape`'s version, layer and rate at bitrate `bitrateIndex` (1..14),
    // header included, without the padding byte and before the rounding down to whole bytes
    // that gives each frame its size: the average size of such frames where padding keeps the
    // bitrate exact. 0 for an index outside 1..14.
    double frameBytesAt(const Header& shape, int bitrateIndex) const;

private:
    struct Granule {
        int nPart23 = 0;
        int nBigValues = 0;
        int nGlobalGain = 0;
        int nScaleCompress = 0;
        int nWindowSwitching = 0;
        int nBlockType = 0;
        int nMixed = 0;
        int aTable[3] = {};
        int aSubblockGain[3] = {};
        int nRegion1Start = 0;   // lines
        int nRegion2Start = 0;
        int nPreflag = 0;
        int nScaleScale = 0;
        int nCount1Table = 0;
        int aLong[22] = {};          // scale factors of the long bands
        int aShort[13][3] = {};      // ... of the short bands, per window
        int nIntensityScale = 0;     // MPEG-2 intensity: 0 or 1, the ratio step
    };

    ZVON_RESULT decodeLayer3(const uint8_t* body, int bodyBytes, int outChannels, int16_t* out, int* samples);
    ZVON_RESULT decodeLayer2(const uint8_t* body, int bodyBytes, int outChannels, int16_t* out, int* samples);

    ZVON_RESULT readSideInfo(MpegBitReader& bits, Granule (*granules)[2], int* mainDataBegin, int scfsi[2][4]);
    void readScaleFactorsMpeg1(MpegBitReader& bits, Granule& g, int gr, int ch, const int scfsi[4], Granule* first);
    void readScaleFactorsMpeg2(MpegBitReader& bits, Granule& g, bool intensityChannel);
    // Huffman and requantisation of one channel of one granule into m_aXr[ch]; the bits end at
    // `end`. Returns the number of lines that may be non-zero.
    int dequantize(MpegBitReader& bits, size_t end, Granule& g, int ch);
    void stereo(Granule& right, bool ms, bool intensity);
    void reorder(const Granule& g, int ch);
    static int activeLines(const Granule& g, int nonZero);
    void antialias(const Granule& g, int ch);
    void hybrid(const Granule& g, int ch);
    // The polyphase synthesis: one time slot's 32 subbands (layer II), or a granule's 18 slots
    // from m_aHybridOut (layer III), to PCM at `out`, a sample every `stride`.
    void synthesize(const float* subbands, int ch, int16_t* out, int stride);
    void synthesizeGranule(int ch, int16_t* out, int stride);
    // Adds a 64-float vector to the channel's history; returns where the window reads it.
    const float* pushSynthesis(const float* vector, int ch);
    // Adds the vector to the history and writes the window's 32 samples.
    void windowOut(const float* vector, int ch, int16_t* out, int stride);

    const MpegTables* m_pTables;  // the shared tables, looked up once
    const MpegKernels* m_pKernels;  // of the vector level in use, looked up per frame
    Header m_oHeader;
    int m_nLayerLock = 0;

    // Layer III main data: the earlier frames' bytes, then the current frame's.
    uint8_t m_aMain[kReservoirBytes + kMaxFrameBytes + 16];
    int m_nMainHeld = 0;       // bytes of earlier main data in m_aMain
    bool m_bHaveFrame = false; // a frame was decoded since the last reset

    float m_aXr[2][576];
    int m_aNonZero[2];         // lines of each channel that may be non-zero
    // [ch][subband][time]: 18 slots and 6 of scratch, so that the synthesis transforms eight
    // slots at a time (its loads take any alignment: the state lives where its owner puts it).
    float m_aHybridOut[2][32][24];
    float m_aOverlap[2][32][18];
    // Polyphase history: 16 vectors of 64 per channel, newest at m_aSynthPos[ch], stored twice
    // (the second copy 1,024 floats on) so that a window of 1,024 never wraps.
    float m_aSynthV[2][2048];
    int m_aSynthPos[2];
    // Layer II subband samples of one block of three: [ch][part][subband].
    float m_aSubband[2][3][32];
};

} // namespace ZVON
