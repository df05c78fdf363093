// The description record of a DSP unit kind and the state record its callbacks receive.
#pragma once

#include "ZvonTypes.h"

namespace ZVON {
class DSPI;
class MemoryTracker;
} // namespace ZVON

// Handed to every callback of a unit: the unit itself (written just before each call), the
// kind's private data and the speaker mask.
struct ZVON_DSP_STATE {
    ZVON::DSPI* instance;   // borrowed
    void* plugindata;       // the kind's own data, owned by the kind
    unsigned short speakermask;
};

// One parameter of a unit kind.
struct ZVON_DSP_PARAMETERDESC {
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description; // may be null
};

using ZVON_DSP_CREATECALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state);
using ZVON_DSP_RELEASECALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state);
using ZVON_DSP_RESETCALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state);
// length in frames; inchannels of in, outchannels of out, both interleaved floats.
using ZVON_DSP_READCALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state, float* in, float* out, unsigned int length,
                                              int inchannels, int outchannels);
using ZVON_DSP_SETPOSITIONCALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state, unsigned int position);
using ZVON_DSP_SETPARAMCALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state, int index, float value);
using ZVON_DSP_GETPARAMCALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state, int index, float* value, char* valuestr);
using ZVON_DSP_DIALOGCALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state, void* hwnd, int show);
using ZVON_DSP_GETMEMORYUSEDCALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state, ZVON::MemoryTracker* tracker);
using ZVON_DSP_UPDATECALLBACK = ZVON_RESULT (*)(ZVON_DSP_STATE* state);

namespace ZVON {

// Unit kinds selected by the category field.
enum ZVON_DSP_CATEGORY : int32_t {
    ZVON_DSP_CATEGORY_FILTER = 0,
    ZVON_DSP_CATEGORY_DECODER_MPEG = 1,
    ZVON_DSP_CATEGORY_DECODER_IMAADPCM = 2,
    ZVON_DSP_CATEGORY_DECODER_RAW = 4,
    ZVON_DSP_CATEGORY_SOUNDCARD = 5,
    ZVON_DSP_CATEGORY_WAVETABLE = 6,
    ZVON_DSP_CATEGORY_RESAMPLER_MULTIINPUT = 7,
};

struct ZVON_DSP_DESCRIPTION_EX {
    char name[32];
    unsigned int version;
    int channels;                     // 0 = any
    ZVON_DSP_CREATECALLBACK create;
    ZVON_DSP_RELEASECALLBACK release;
    ZVON_DSP_RESETCALLBACK reset;
    ZVON_DSP_READCALLBACK read;
    ZVON_DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    const ZVON_DSP_PARAMETERDESC* paramdesc; // numparameters records; borrowed
    ZVON_DSP_SETPARAMCALLBACK setparameter;
    ZVON_DSP_GETPARAMCALLBACK getparameter;
    ZVON_DSP_DIALOGCALLBACK config;
    int configwidth;
    int configheight;
    void* userdata;
    ZVON_SOUND_FORMAT format;         // of the unit's buffers
    int type;                         // built-in kind (1 the empty mixer unit, 1000 a decoder)
    int size;                         // object size in bytes
    ZVON_DSP_CATEGORY category;
    unsigned int resamplerblocklength; // frames per ring block of a resampling unit; 0: the DSP block
    DSPI* soundcard;                  // reference unit of voice units; null: the graph's root
    ZVON_DSP_GETMEMORYUSEDCALLBACK getmemoryused;
    ZVON_DSP_UPDATECALLBACK update;
};

} // namespace ZVON
