// The description record of an output kind (device, silent, WAV writer...): its callbacks for
// drivers, mixing, samples and recording, registered with the plug-in registry.
#pragma once

#include "ZvonTypes.h"

#include <cstdint>

// Defines the table of function pointers through which the engine talks to an output kind. Output
// keeps a copy of the table and passes its own state record as the first argument of each driver
// call; a callback reaches its object through that record's instance. Most entries may be null:
// Output takes a missing init, start, stop, update, close or reverb as success, while recording
// needs its start, position and lock callbacks together. Mixing can also run the other way, with a
// driver calling readfrommixer in the state record.
struct ZVON_OUTPUT_STATE;        // an output's state record, handed to every callback
struct ZVON_REVERB_PROPERTIES;
struct ZVON_CODEC_WAVEFORMAT;

// A driver's unique identifier.
struct ZVON_GUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

namespace ZVON {
class Sample;
// Declared inside the namespace, unlike the state record above, so the callback types outside it
// have to write ZVON:: in front.
struct ZVON_RECORDING_INFO;
} // namespace ZVON

using ZVON_OUTPUT_GETNUMDRIVERSCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, int* count);
using ZVON_OUTPUT_GETDRIVERNAMECALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, int driver, char* name,
                                                          int nameLength);
using ZVON_OUTPUT_GETDRIVERCAPSCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, int driver, unsigned int* caps);
using ZVON_OUTPUT_INITCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, int driver, ZVON_INITFLAGS flags,
                                                 int* rate, int outputChannels, ZVON_SOUND_FORMAT* format,
                                                 int dspBufferLength, int dspNumBuffers, void* extraDriverData);
using ZVON_OUTPUT_CLOSECALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state);
using ZVON_OUTPUT_UPDATECALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state);
using ZVON_OUTPUT_GETHANDLECALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, void** handle);
using ZVON_OUTPUT_GETPOSITIONCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, unsigned int* frames);
using ZVON_OUTPUT_LOCKCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, unsigned int offset, unsigned int length,
                                                 void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2);
using ZVON_OUTPUT_UNLOCKCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, void* ptr1, void* ptr2,
                                                   unsigned int len1, unsigned int len2);
using ZVON_OUTPUT_GETSAMPLEMAXCHANNELSCALLBACK = int (*)(ZVON_OUTPUT_STATE* state, ZVON_MODE mode,
                                                         ZVON_SOUND_FORMAT format);
using ZVON_OUTPUT_GETDRIVERINFOCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, int driver, char* name,
                                                          int nameLength, ZVON_GUID* guid);
using ZVON_OUTPUT_INITEXCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, int driver, ZVON_INITFLAGS flags,
                                                   int* rate, int outputChannels, ZVON_SOUND_FORMAT* format,
                                                   ZVON_SPEAKERMODE* speakerMode, int dspBufferLength,
                                                   int dspNumBuffers, void* reserved1, void* reserved2,
                                                   void* extraDriverData);
using ZVON_OUTPUT_STARTCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state);
using ZVON_OUTPUT_STOPCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state);
using ZVON_OUTPUT_CREATESAMPLECALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, ZVON_MODE mode,
                                                         ZVON_CODEC_WAVEFORMAT* waveformat, ZVON::Sample** sample);
using ZVON_OUTPUT_POSTMIXCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state);
using ZVON_OUTPUT_RECORDGETNUMDRIVERSCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, int* count);
using ZVON_OUTPUT_RECORDGETDRIVERINFOCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, int driver, char* name,
                                                                int nameLength, ZVON_GUID* guid);
using ZVON_OUTPUT_RECORDSTARTCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, ZVON::ZVON_RECORDING_INFO* info,
                                                        ZVON::Sound* sound, bool loop);
using ZVON_OUTPUT_RECORDSTOPCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, ZVON::ZVON_RECORDING_INFO* info);
using ZVON_OUTPUT_RECORDGETPOSITIONCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state,
                                                              ZVON::ZVON_RECORDING_INFO* info, unsigned int* position);
using ZVON_OUTPUT_RECORDLOCKCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, ZVON::ZVON_RECORDING_INFO* info,
                                                       unsigned int offset, unsigned int length, void** ptr1,
                                                       void** ptr2, unsigned int* len1, unsigned int* len2);
using ZVON_OUTPUT_RECORDUNLOCKCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, ZVON::ZVON_RECORDING_INFO* info,
                                                         void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
using ZVON_OUTPUT_REVERBCALLBACK = ZVON_RESULT (*)(ZVON_OUTPUT_STATE* state, const ZVON_REVERB_PROPERTIES* props);

namespace ZVON {

// Start from a zeroed record, as Output::describe does: a null pointer is how an absent callback
// is recognised, so an uninitialised one would be called.
struct ZVON_OUTPUT_DESCRIPTION_EX {
    const char* name;             // borrowed
    // Output::describe fills in 0x10100.
    unsigned int version;
    int polling;                  // non-zero: the engine's mixer thread drives mixing
    ZVON_OUTPUT_GETNUMDRIVERSCALLBACK getnumdrivers;
    ZVON_OUTPUT_GETDRIVERNAMECALLBACK getdrivername;
    ZVON_OUTPUT_GETDRIVERCAPSCALLBACK getdrivercaps;
    // Gets the rate and sample format by pointer, so it can change them, but no speaker mode; an
    // output that must see that one supplies initex.
    ZVON_OUTPUT_INITCALLBACK init;
    ZVON_OUTPUT_CLOSECALLBACK close;
    ZVON_OUTPUT_UPDATECALLBACK update;
    ZVON_OUTPUT_GETHANDLECALLBACK gethandle;
    ZVON_OUTPUT_GETPOSITIONCALLBACK getposition;
    // Offsets and lengths are in bytes when Output::lockRing does the work, and a region that
    // crosses the end comes back in two parts.
    ZVON_OUTPUT_LOCKCALLBACK lock;
    ZVON_OUTPUT_UNLOCKCALLBACK unlock;
    ZVON_OUTPUTTYPE type;
    int size;                     // object size in bytes
    unsigned int handle;          // given by the registry
    // Returns its number directly instead of a ZVON_RESULT, so it has no way to report an error
    // code.
    ZVON_OUTPUT_GETSAMPLEMAXCHANNELSCALLBACK getsamplemaxchannels;
    ZVON_OUTPUT_GETDRIVERINFOCALLBACK getdriverinfo;
    ZVON_OUTPUT_INITEXCALLBACK initex;   // used instead of init when present
    // Called by the base Output::start, which is virtual: a derived output may override it and
    // never come here.
    ZVON_OUTPUT_STARTCALLBACK start;
    ZVON_OUTPUT_STOPCALLBACK stop;
    ZVON_OUTPUT_CREATESAMPLECALLBACK createsample;
    // Called once per Output::mix, after the last block and under the DSP and mix locks.
    ZVON_OUTPUT_POSTMIXCALLBACK postmix;
    // Without it the driver count stays 0 and recordStart refuses every driver with
    // ZVON_ERR_INVALID_PARAM.
    ZVON_OUTPUT_RECORDGETNUMDRIVERSCALLBACK recordgetnumdrivers;
    ZVON_OUTPUT_RECORDGETDRIVERINFOCALLBACK recordgetdriverinfo;
    // Called before the recording is listed; on failure Output frees the record, so the driver
    // must not keep the pointer.
    ZVON_OUTPUT_RECORDSTARTCALLBACK recordstart;
    // Optional. The record is already off the list when this runs and is freed right after it
    // returns, so the driver must let go of it here.
    ZVON_OUTPUT_RECORDSTOPCALLBACK recordstop;
    // Gives the capture position in frames within the driver's ring. recordUpdate compares it with
    // the read position to learn how much is new.
    ZVON_OUTPUT_RECORDGETPOSITIONCALLBACK recordgetposition;
    // Takes offset and length in bytes, unlike the frame positions kept in the record. The parts
    // it returns must be writable, since 8-bit data is converted in place.
    ZVON_OUTPUT_RECORDLOCKCALLBACK recordlock;
    // Optional; when present it gets back the same pointers and lengths the lock gave out, and an
    // error from it ends the read.
    ZVON_OUTPUT_RECORDUNLOCKCALLBACK recordunlock;
    ZVON_OUTPUT_REVERBCALLBACK reverb;
};

} // namespace ZVON
