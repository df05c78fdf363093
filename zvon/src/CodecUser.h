// The user codec: stands for a sound whose samples the caller produces through its PCM read
// callback; it only describes the format the create-info states.
#pragma once

#include "Codec.h"

namespace ZVON {

class CodecUser {
public:
    // The codec's description ("ZVON User Reader Codec", sound type 19), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();

    struct Fields {
        ZVON_CODEC_WAVEFORMAT oWaveFormat;
    };

private:
    friend class Codec;  // describe, closeFields and refuseOpen reach the callbacks and freeFields
    static ZVON_RESULT openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);
};

} // namespace ZVON
