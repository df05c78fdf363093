// The description record of a codec kind: its name, version, abilities and callbacks, filled by
// each codec's getDescriptionEx and registered with the plug-in registry.
#pragma once

#include "ZvonTypes.h"

struct ZVON_CODEC_STATE;       // a codec's state record, handed to every callback
struct ZVON_CODEC_WAVEFORMAT;  // length, rate, channels and format of one subsound

namespace ZVON {
class MemoryTracker;
}

using ZVON_CODEC_OPENCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, ZVON_MODE mode,
                                                ZVON_CREATESOUNDEXINFO* exinfo);
using ZVON_CODEC_CLOSECALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state);
using ZVON_CODEC_READCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                                unsigned int* bytesRead);
using ZVON_CODEC_GETLENGTHCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, unsigned int* length,
                                                     ZVON_TIMEUNIT unit);
using ZVON_CODEC_SETPOSITIONCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, int subsound,
                                                       unsigned int position, ZVON_TIMEUNIT unit);
using ZVON_CODEC_GETPOSITIONCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, unsigned int* position,
                                                       ZVON_TIMEUNIT unit);
using ZVON_CODEC_SOUNDCREATECALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, int subsound,
                                                       ZVON::Sound* sound);
using ZVON_CODEC_GETWAVEFORMATCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, int index,
                                                         ZVON_CODEC_WAVEFORMAT* waveformat);
using ZVON_CODEC_RESETCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state);
using ZVON_CODEC_CANPOINTCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state);
using ZVON_CODEC_GETMUSICNUMCHANNELSCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, int* channels);
using ZVON_CODEC_SETMUSICCHANNELVOLUMECALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, int channel,
                                                                 float volume);
using ZVON_CODEC_GETMUSICCHANNELVOLUMECALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, int channel,
                                                                 float* volume);
using ZVON_CODEC_GETHARDWAREMUSICCHANNELCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, ZVON::Channel** channel);
using ZVON_CODEC_UPDATECALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state);
using ZVON_CODEC_GETMEMORYUSEDCALLBACK = ZVON_RESULT (*)(ZVON_CODEC_STATE* state, ZVON::MemoryTracker* tracker);

namespace ZVON {

struct ZVON_CODEC_DESCRIPTION_EX {
    const char* name;                 // borrowed, e.g. "ZVON WAV Codec"
    unsigned int version;             // 0x10100 for the built-in codecs
    int defaultasstream;              // non-zero: a stream unless the caller asked for a sample
    ZVON_TIMEUNIT timeunits;          // units the codec can seek in
    ZVON_CODEC_OPENCALLBACK open;     // 0 accepts the file; ZVON_ERR_FORMAT or ZVON_ERR_FILE_END decline
    ZVON_CODEC_CLOSECALLBACK close;
    ZVON_CODEC_READCALLBACK read;
    ZVON_CODEC_GETLENGTHCALLBACK getlength;
    ZVON_CODEC_SETPOSITIONCALLBACK setposition;
    ZVON_CODEC_GETPOSITIONCALLBACK getposition;
    ZVON_CODEC_SOUNDCREATECALLBACK soundcreate;
    ZVON_CODEC_GETWAVEFORMATCALLBACK getwaveformat;  // null: the codec base's default is installed
    ZVON_SOUND_TYPE type;
    int size;                         // object size in bytes; instances get at least the base codec
    unsigned int handle;              // given by the registry
    ZVON_CODEC_RESETCALLBACK reset;
    ZVON_CODEC_CANPOINTCALLBACK canpoint;  // present when the codec can play data in place
    ZVON_CODEC_GETMUSICNUMCHANNELSCALLBACK getmusicnumchannels;
    ZVON_CODEC_SETMUSICCHANNELVOLUMECALLBACK setmusicchannelvolume;
    ZVON_CODEC_GETMUSICCHANNELVOLUMECALLBACK getmusicchannelvolume;
    ZVON_CODEC_GETHARDWAREMUSICCHANNELCALLBACK gethardwaremusicchannel;  // never called by the core
    ZVON_CODEC_UPDATECALLBACK update;                                    // never called by the core
    ZVON_CODEC_GETMEMORYUSEDCALLBACK getmemoryused;
};

} // namespace ZVON
