// The DLS codec: instrument banks in a "RIFF" form of type "DLS " (level 1). The chunk tree is
// read into instruments (bank, program, key regions with their sample settings and wave links,
// articulation blocks) and a wave pool; every wave is one subsound, read from the file as it is
// stored (8-bit data turned signed). The MIDI codec reads the instruments straight from here.
#pragma once

#include "Codec.h"

#include <cstdint>

namespace ZVON {

// One articulation connection: source and control (CONN_SRC numbers), destination, transform,
// and the scale in the destination's fixed-point units.
struct DLS_CONNECTIONBLOCK {
    uint16_t usSource;
    uint16_t usControl;
    uint16_t usDestination;
    uint16_t usTransform;
    int32_t lScale;
};
static_assert(sizeof(DLS_CONNECTIONBLOCK) == 12, "a connection block is 12 bytes in the file");

// The "wsmp" record as stored, with its first loop. cbSize 0: the record was never given.
struct CodecDLSWaveSample {
    uint32_t cbSize;
    uint16_t usUnityNote;     // MIDI key that plays the wave at its own rate
    int16_t sFineTune;        // cents
    int32_t lAttenuation;     // 1/655360 dB; 10^(value / 13107200) is the gain
    uint32_t fulOptions;
    uint32_t cSampleLoops;
    uint32_t cbLoopSize;
    uint32_t ulLoopType;
    uint32_t ulLoopStart;     // frames
    uint32_t ulLoopLength;    // frames
};
static_assert(sizeof(CodecDLSWaveSample) == 36, "the wave sample record is 36 bytes in the file");

struct CodecDLSRegion {
    uint16_t usKeyLow;
    uint16_t usKeyHigh;
    uint16_t usVelocityLow;
    uint16_t usVelocityHigh;
    uint16_t fusOptions;
    uint16_t usKeyGroup;               // 0: none; notes of one non-zero group cut each other
    CodecDLSWaveSample oSample;        // the region's own settings, cbSize 0 when absent
    uint16_t fusLinkOptions;
    uint16_t usPhaseGroup;
    uint32_t ulChannel;
    uint32_t ulTableIndex;             // wave pool index; 0xFFFFFFFF (or none linked) plays nothing
    bool bLinked;                      // a "wlnk" was read
    int nNumConnections;
    DLS_CONNECTIONBLOCK* pConnections; // owned (pool memory)
};

struct CodecDLSInstrument {
    char szName[256];
    int nNumRegions;
    uint32_t ulBank;                   // MSB x 256 + LSB; bit 31 marks a drum instrument
    uint32_t ulProgram;
    CodecDLSRegion* pRegions;          // owned (pool memory): nNumRegions entries
    int nNumConnections;
    DLS_CONNECTIONBLOCK* pConnections; // owned (pool memory); the instrument's own articulation
};

struct CodecDLSWaveInfo {
    char szName[256];
    uint32_t ulDataOffset;             // file offset of the "data" body
    CodecDLSWaveSample oSample;        // the wave's own "wsmp", cbSize 0 when absent
};

class CodecDLS {
public:
    static constexpr int kPriority = 1700;
    static constexpr uint32_t kDrumBank = 0x80000000u;

    // The codec's description ("ZVON DLS Codec", sound type 6), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();
    // The bank a codec object of this kind holds; null for another kind of codec.
    static CodecDLS* fromCodec(Codec* codec);

    ZVON_RESULT openInternal(Codec* codec);
    ZVON_RESULT closeInternal();
    ZVON_RESULT readInternal(void* buffer, unsigned int bytes, unsigned int* bytesRead);
    ZVON_RESULT setPositionInternal(int subsound, unsigned int position);

    int m_nNumInstruments = 0;
    int m_nCurrentInstrument = 0;
    CodecDLSInstrument* m_pInstruments = nullptr;  // owned (pool memory)
    int m_nNumWaves = 0;
    int m_nCurrentWave = 0;
    CodecDLSWaveInfo* m_pWaveInfo = nullptr;       // owned (pool memory): m_nNumWaves entries
    ZVON_CODEC_WAVEFORMAT* m_pWaveFormats = nullptr;  // owned (pool memory): m_nNumWaves entries
    int m_nCurrentRegion = 0;
    int m_nCurrentSubsound = 0;

private:
    friend class Codec;  // describeWithClose reaches the callbacks
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT closeCallback(ZVON_CODEC_STATE* state);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);

    // Walks the children of a chunk whose body (list type included) is parentSize bytes and
    // starts 4 bytes before the current file position. 0 or the first error.
    ZVON_RESULT parseChunk(const char parentType[4], uint32_t parentSize, int depth);
    ZVON_RESULT readArticulation(uint32_t size);
    // The region the chunks being read describe, or null when the current instrument's header
    // made no room for it.
    CodecDLSRegion* currentRegion() const;

    Codec* m_pCodec = nullptr;     // borrowed; the codec object that holds this bank
    unsigned int m_nFileSize = 0;  // bytes
};

} // namespace ZVON
