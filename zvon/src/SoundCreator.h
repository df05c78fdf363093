// Sound creation: the file device for a name or block, the codec probe, and the sample loaded
// whole or the stream with its ring; non-blocking opens hand the same work to a loader thread.
#pragma once

#include "ZvonTypes.h"

#include "Codec.h"

namespace ZVON {

class Codec;
class File;
class PluginFactory;
class SampleSoftware;
class SoundI;
class SystemI;

class SoundCreator {
public:
    // What creation needs of the system. fromSystem reads them from a running system; tests fill
    // them by hand (a null system means a software-only engine).
    struct Settings {
        SystemI* pSystem = nullptr;              // borrowed
        PluginFactory* pFactory = nullptr;       // borrowed; the registered codecs
        int nMaxInputChannels = 6;
        float fDistanceFactor = 1.0f;            // units per metre
        unsigned int nStreamFileBufferSize = 16384;          // in nStreamFileBufferUnit
        ZVON_TIMEUNIT nStreamFileBufferUnit = ZVON_TIMEUNIT_RAWBYTES;
        unsigned int nDefaultDecodeMs = 400;     // a stream ring's length when the caller sets none
    };
    static Settings fromSystem(SystemI* system);

    // Front end: argument checks, then the work at once or, with ZVON_MODE_NONBLOCKING, on the
    // shared loader thread, or on one of its own for a sound over the network (the sound comes
    // back at once in open state 1, ready or failed later).
    static ZVON_RESULT createSound(const Settings& settings, const char* nameOrData, ZVON_MODE mode,
                                   ZVON_CREATESOUNDEXINFO* exinfo, SoundI** sound);
    // The work. With async, *sound is the placeholder that the work fills in.
    static ZVON_RESULT createSoundInternal(const Settings& settings, const char* nameOrData, ZVON_MODE mode,
                                           ZVON_CREATESOUNDEXINFO* exinfo, bool async, SoundI** sound);
    // An empty software sample of the wave format.
    static ZVON_RESULT createSample(const Settings& settings, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& waveformat,
                                    SoundI** sample);
    // Reads a decoded sample's frames into it from frame 0, growing it as they come; `got` gets
    // the frames read. The length the codec told is a hint for the first size only
    // (firstDecodedFrames): the reading stops at it only while the codec holds it final (a song,
    // whose reading would otherwise go round, reads no further than its end) and goes on to the
    // data's end where it is an estimate or unknown, or once the data read contradicts it (the
    // codec clears kFlagLengthKnown as it reads, as an MP3 whose frames outnumber their count
    // does). The sample ends where the data ends, always: a length the data falls short of gives
    // way (SoundI::endAtData) and adds no silence. So memory follows the data decoded, never a
    // length the file claims: a header that names a billion frames over a few kilobytes costs
    // the kilobytes' frames, and one that names a few more seconds than the data holds plays
    // the data and stops.
    static ZVON_RESULT loadDecoded(SampleSoftware* sample, Codec* codec, unsigned int length, unsigned int* got);
    // The frames a decoded sample of `length` frames (a hint) is first made with.
    static unsigned int firstDecodedFrames(unsigned int length);
    // The wave format a sample of the codec's `wf` is made with before its data is read: decoded,
    // at most firstDecodedFrames long (it grows as its data comes); kept compressed, no more
    // bytes than the file holds after the data's start. No length or size a file claims sizes it.
    static ZVON_CODEC_WAVEFORMAT firstSize(Codec* codec, const ZVON_CODEC_WAVEFORMAT& wf, bool decoded);
    // Reads the data of a sample made with firstSize (its codec set, positioned at the start of
    // its data) into it: decoded (loadDecoded) or the compressed bytes, which then hold the frames
    // the mixer's units decode of them; either way the sample ends where its data does
    // (SoundI::endAtData). Every sample made of a codec's data, at once or later (a subsound),
    // is read here. A transfer cut short fails it.
    static ZVON_RESULT loadData(SampleSoftware* sample, const ZVON_CODEC_WAVEFORMAT& wf, bool decoded);
    // The device a sound of this name and mode reads from, not yet opened (ZVON_ERR_MEMORY,
    // ZVON_ERR_UNSUPPORTED for network names: this build has no network file).
    static ZVON_RESULT chooseFile(const char* nameOrData, ZVON_MODE mode, const ZVON_CREATESOUNDEXINFO* exinfo,
                                  File** file);
};

} // namespace ZVON
