// The raw codec: headerless sample data whose format the create-info states.
#pragma once

#include "Codec.h"

namespace ZVON {

class CodecRaw {
public:
    // The codec's description ("ZVON Raw Codec", sound type 16), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

    // The codec's own fields, after the codec base.
    struct Fields {
        ZVON_CODEC_WAVEFORMAT oWaveFormat;
        unsigned int nSamplesPerBlock;   // IMA ADPCM: 64 frames per block
    };

private:
    friend class Codec;  // describe, closeFields and refuseOpen reach the callbacks and freeFields
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);
    static ZVON_RESULT canPointCallback(ZVON_CODEC_STATE* state);
};

} // namespace ZVON
