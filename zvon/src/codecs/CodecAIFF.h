// The AIFF codec: uncompressed AIFF and AIFC ("NONE" big-endian, "sowt" little-endian) files of
// 8, 16, 24 or 32-bit integer samples, delivered in the machine's byte order.
#pragma once

#include "Codec.h"

#include <cstdint>

namespace ZVON {

class CodecAIFF {
public:
    static constexpr int kPriority = 1000;
    static constexpr unsigned int kAifcCommBytes = 279;  // the most of an AIFC "COMM" kept
    static constexpr double kMaxRate = 768000.0;         // Hz; higher rates are damaged headers

    // The codec's description ("ZVON AIFF Codec", sound type 2), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

    // 10 bytes of an 80-bit big-endian IEEE extended number; 0 for zero, infinities and NaNs.
    static double ConvertFromIeeeExtended(const uint8_t* bytes);

    // The codec's own fields, after the codec base.
    struct Fields {
        ZVON_CODEC_WAVEFORMAT oWaveFormat;
        bool bAifc;           // the form type was "AIFC"
        bool bLittleEndian;   // the AIFC compression was "sowt"
        bool bHaveData;       // an "SSND" chunk set the data offset
    };

private:
    friend class Codec;  // describe, closeFields and refuseOpen reach the callbacks and freeFields
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);

    static ZVON_RESULT openInternal(Codec* codec, Fields& fields);
    static ZVON_RESULT readComm(Codec* codec, Fields& fields, uint32_t size);
};

} // namespace ZVON
