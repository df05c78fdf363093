// The output base: the object behind the system's chosen output type. It holds a copy of its
// description (every driver call goes through it), the voice pools, and the mix that pulls the
// graph through the soundcard unit block by block into the output's sample format.
#pragma once

#include "LinkedListNode.h"
#include "OutputDescription.h"
#include "Plugin.h"
#include "ZvonTypes.h"

#include <cstdint>

namespace ZVON {
class ChannelPool;
class ChannelReal;
class Output;
} // namespace ZVON

// Handed to every callback of an output's description; instance is set before each call.
struct ZVON_OUTPUT_STATE {
    void* plugindata;          // the kind's own data
    ZVON::Output* instance;    // borrowed
    // Mixes frames into buffer in the output's format (outputs that mix on demand call it).
    ZVON_RESULT (*readfrommixer)(ZVON_OUTPUT_STATE* state, void* buffer, unsigned int frames);
};

namespace ZVON {

// One recording in progress: where the driver's capture ring is read and the sound written.
struct ZVON_RECORDING_INFO {
    LinkedListNode m_oNode;            // in the output's recording list; data = this
    int m_nDriver = 0;
    unsigned int m_nWritePosition = 0; // frames into the target sound
    bool m_bLoop = false;
    ZVON_SOUND_FORMAT m_eFormat = ZVON_SOUND_FORMAT_PCM16;  // of the driver's data
    unsigned int m_nReadPosition = 0;  // frames into the driver's ring
    unsigned int m_nRingLength = 0;    // frames
    Sound* m_pSound = nullptr;         // borrowed
    int m_nRate = 0;                   // Hz, the driver's
    int m_nChannels = 1;               // of the sound, and so of the driver's data
    float* m_pTemp = nullptr;          // owned (pool memory); m_nTempFrames x m_nChannels floats
    unsigned int m_nTempFrames = 0;
};

class Output : public Plugin {
public:
    Output();
    ~Output() override;

    // Copies the description the system chose; its callbacks drive this object from now on.
    void setDescription(const ZVON_OUTPUT_DESCRIPTION_EX& description) { m_oDescription = description; }
    const ZVON_OUTPUT_DESCRIPTION_EX& getDescription() const { return m_oDescription; }
    ZVON_OUTPUT_STATE* prepareState();

    // Voices for a sound: count voices from the 3D pool when mode has ZVON_MODE_3D, else from
    // the 2D pool. ZVON_ERR_VOICE_POOL_INDEX when the output has no such pool.
    virtual ZVON_RESULT getFreeChannel(ZVON_MODE mode, ChannelReal** list, int count, int channels, int* found,
                                       bool flag);

    // Driver steps through the description; an absent callback is success.
    ZVON_RESULT callInit(int driver, ZVON_INITFLAGS flags, int* rate, int channels, ZVON_SOUND_FORMAT* format,
                         ZVON_SPEAKERMODE* speakerMode, unsigned int blockLength, int blockCount, void* extra);
    // Starts mixing: the start callback, else the engine's own mixer thread for polled outputs.
    virtual ZVON_RESULT start();
    virtual ZVON_RESULT stop();
    ZVON_RESULT callUpdate();
    ZVON_RESULT callClose();
    // Hands the global reverb's stored properties to an output that applies reverb itself; an
    // output without a reverb callback (every built-in one) takes nothing and answers ZVON_OK.
    ZVON_RESULT callReverb(const ZVON_REVERB_PROPERTIES* props);

    // Mixes frames into buffer (interleaved, in the system's mixer format): queued graph edits
    // first, then the DSP lock and the mix lock for all blocks. ZVON_ERR_INVALID_PARAM for no
    // frames or no buffer, nothing mixed.
    ZVON_RESULT mix(void* buffer, unsigned int frames);
    static ZVON_RESULT mixCallback(ZVON_OUTPUT_STATE* state, void* buffer, unsigned int frames);

    // Recording from a driver into a sound (made with the length to fill; looping wraps round,
    // otherwise recording stops at its end). Starting a driver that records already restarts it.
    // ZVON_ERR_INVALID_PARAM for no sound, a sound without length or a driver out of range;
    // ZVON_ERR_UNSUPPORTED when the output cannot record.
    ZVON_RESULT recordStart(int driver, Sound* sound, bool loop);
    ZVON_RESULT recordStop(ZVON_RECORDING_INFO* info);
    ZVON_RESULT recordGetInfo(int driver, ZVON_RECORDING_INFO** info);
    // Moves what every driver captured since the last call into its sound (run by the mix).
    ZVON_RESULT recordUpdate();
    ZVON_RESULT recordFill(ZVON_RECORDING_INFO* info, unsigned int frames);
    // Reads frames from the driver's ring as floats into out (the shape of a unit's read, so
    // that a resampling unit could pull it; in and inchannels are not used).
    ZVON_RESULT recordRead(ZVON_RECORDING_INFO* info, float* in, float* out, unsigned int frames, int inchannels,
                           int outchannels);

    ChannelPool* m_pChannelPool = nullptr;    // borrowed; voices for 2D sounds
    ChannelPool* m_pChannelPool3D = nullptr;  // borrowed; voices for 3D sounds
    int m_nExtraBlocks = 0;                   // added to the block count of polled outputs
    void* m_pMusicGroup = nullptr;            // borrowed; the channel group named "music"
    int m_nHardware2D = 0;                    // hardware voices; none on this platform
    int m_nHardware3D = 0;
    int m_nHardwareTotal = 0;
    unsigned int m_nMixTick = 1;              // numbers the blocks; handed to the units' execute
    int m_nRecordingsActive = 0;
    LinkedListNode m_oRecordHead;             // sentinel of ZVON_RECORDING_INFO nodes

protected:
    // A description with the fields every built-in output fills: one driver, the software
    // formats as its capabilities, name, type, object size, version 0x10100, not polled.
    static ZVON_OUTPUT_DESCRIPTION_EX describe(const char* name, ZVON_OUTPUTTYPE type, int size);
    // Pieces of description callbacks that several outputs share.
    static ZVON_RESULT oneDriver(ZVON_OUTPUT_STATE* state, int* count);
    static ZVON_RESULT softwareCaps(ZVON_OUTPUT_STATE* state, int driver, unsigned int* caps);
    // Copies at most length - 1 characters and terminates (nothing for a null name or length < 1).
    static void copyDriverName(char* name, int length, const char* text);
    // Replaces *buffer (pool memory, may be null) with zeroed room for frames frames; *bytes is
    // its size, 0 when it could not be had (ZVON_ERR_MEMORY, *buffer null).
    static ZVON_RESULT reallocFrames(void** buffer, unsigned int frames, int channels, ZVON_SOUND_FORMAT format,
                                     unsigned int* bytes);
    // The region [offset, offset + length) of a ring of size bytes, offset taken modulo the size
    // and split in two at the ring's end.
    static ZVON_RESULT lockRing(void* ring, unsigned int size, unsigned int offset, unsigned int length, void** ptr1,
                                void** ptr2, unsigned int* len1, unsigned int* len2);
    template <class T>
    static T* self(ZVON_OUTPUT_STATE* state) { return static_cast<T*>(state->instance); }

    ZVON_OUTPUT_STATE m_oState = {nullptr, nullptr, &Output::mixCallback};
    ZVON_OUTPUT_DESCRIPTION_EX m_oDescription = {};
};

} // namespace ZVON
