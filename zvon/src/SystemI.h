// The audio engine's root object behind the public System handle: it owns the output, the
// plug-in registry, the mixer graph with its soundcard unit, the voice outputs, the listeners,
// the speaker layout and the stream thread, and keeps the locks they share.
#pragma once

#include "CancelSignal.h"
#include "DSPDescription.h"
#include "DSPGraph.h"
#include "LinkedListNode.h"
#include "Thread.h"
#include "TimeStamp.h"
#include "zvon.h"
#include "geometry/GeometryMgr.h"
#include "reverb/ReverbI.h"

#include <cstdint>
#include <mutex>

namespace ZVON {

class DSPCodec;
class DSPCodecPool;

class DSPFilter;
class DSPI;
class ChannelTable;
class ChannelStream;
class DSPSoundCard;
class Output;
class OutputEmulated;
class OutputSoftware;
class PluginFactory;
class SoundGroupI;
class SoundI;

struct Listener {
    ZVON_VECTOR m_oPosition = {0.0f, 0.0f, 0.0f};
    ZVON_VECTOR m_oPositionLast = {0.0f, 0.0f, 0.0f};
    ZVON_VECTOR m_oVelocity = {0.0f, 0.0f, 0.0f};
    ZVON_VECTOR m_oVelocityLast = {0.0f, 0.0f, 0.0f};
    ZVON_VECTOR m_oUp = {0.0f, 1.0f, 0.0f};
    ZVON_VECTOR m_oUpLast = {0.0f, 1.0f, 0.0f};
    ZVON_VECTOR m_oForward = {0.0f, 0.0f, 1.0f};
    ZVON_VECTOR m_oForwardLast = {0.0f, 0.0f, 1.0f};
    ZVON_VECTOR m_oRight = {1.0f, 0.0f, 0.0f};
    bool m_bMoved = false;    // position or velocity changed since the last update
    bool m_bTurned = false;   // forward or up changed since the last update
};

struct Speaker {
    ZVON_SPEAKER m_eSpeaker = ZVON_SPEAKER_FRONT_LEFT;
    ZVON_VECTOR m_oPosition = {0.0f, 0.0f, 0.0f};  // x right, z forward; y unused
    int m_nAngle = 0;                               // whole degrees 0..359, 0 straight ahead
    bool m_bActive = false;
};

class SystemI : public System {
public:
    static constexpr int kMaxSystems = 15;
    static constexpr int kMaxListeners = 4;
    static constexpr int kMaxChannels = 4095;
    // Names the output a system opens when the application sets none: a type number, or one of
    // "device", "nosound", "wavwriter", "nosound_nrt", "wavwriter_nrt".
    static constexpr const char* kOutputEnvironment = "RAVELMOOR_AUDIO_OUTPUT";

    SystemI();
    ~SystemI();

    // A new system in the library's list with the lowest free index 1..15. ZVON_ERR_MEMORY when
    // fifteen exist (*out is then null).
    static ZVON_RESULT create(SystemI** out);
    // ZVON_ERR_INVALID_HANDLE unless the handle is a system in the library's list.
    static ZVON_RESULT validate(System* handle, SystemI** out);
    static ZVON_RESULT getInstance(int index, SystemI** out);
    // True when some system in the library's list satisfies owns(SystemI&): how a handle is
    // checked before it is dereferenced.
    template <class Owns>
    static bool anySystem(Owns owns)
    {
        for (int i = 1; i <= kMaxSystems; ++i) {
            SystemI* system = nullptr;
            if (getInstance(i, &system) == ZVON_OK && system && owns(*system)) {
                return true;
            }
        }
        return false;
    }
    static int countSystems();

    ZVON_RESULT init(int channelCount, ZVON_INITFLAGS flags, void* driverData);
    ZVON_RESULT update();
    ZVON_RESULT close() { return closeEx(false); }
    ZVON_RESULT closeEx(bool keepOutput);
    // Closes, frees the registry and the object. A failing close keeps the system.
    ZVON_RESULT release();

    ZVON_RESULT setOutput(ZVON_OUTPUTTYPE type);
    ZVON_RESULT getOutputType(ZVON_OUTPUTTYPE* type) const;
    ZVON_RESULT setSoftwareFormat(int rate, ZVON_SOUND_FORMAT format, int outputChannels, int maxInputChannels,
                                  int resampleMethod);
    ZVON_RESULT getSoftwareFormat(int* rate, ZVON_SOUND_FORMAT* format, int* outputChannels, int* maxInputChannels,
                                  int* resampleMethod, int* bits) const;
    ZVON_RESULT setSoftwareChannels(int count);
    ZVON_RESULT setDSPBufferSize(unsigned int length, int count);
    ZVON_RESULT getDSPBufferSize(unsigned int* length, int* count) const;
    ZVON_RESULT setSpeakerMode(ZVON_SPEAKERMODE mode);
    ZVON_SPEAKERMODE getSpeakerMode() const { return m_eSpeakerMode; }
    // x right and y forward, in any unit (only the direction counts).
    ZVON_RESULT set3DSpeakerPosition(ZVON_SPEAKER speaker, float x, float y, bool active);
    const Speaker& getSpeaker(int speaker) const { return m_aSpeakers[speaker]; }
    // The active positioned speakers in ascending angle order (the panner's ring).
    int getSortedSpeakerCount() const { return m_nSortedSpeakers; }
    const Speaker* getSortedSpeaker(int index) const { return m_apSortedSpeakers[index]; }

    ZVON_RESULT set3DSettings(float doppler, float distanceFactor, float rolloffScale);
    ZVON_RESULT get3DSettings(float* doppler, float* distanceFactor, float* rolloffScale) const;
    ZVON_RESULT set3DNumListeners(int count);
    ZVON_RESULT get3DNumListeners(int* count) const;
    ZVON_RESULT set3DListenerAttributes(int listener, const ZVON_VECTOR* pos, const ZVON_VECTOR* vel,
                                        const ZVON_VECTOR* forward, const ZVON_VECTOR* up);
    ZVON_RESULT get3DListenerAttributes(int listener, ZVON_VECTOR* pos, ZVON_VECTOR* vel, ZVON_VECTOR* forward,
                                        ZVON_VECTOR* up) const;
    ZVON_RESULT getListenerObject(int index, Listener** out);

    ZVON_RESULT getDSPHead(DSPI** out) const;
    ZVON_RESULT lockDSP();
    ZVON_RESULT unlockDSP();
    ZVON_RESULT getDSPClock(unsigned int* hi, unsigned int* lo) const;
    ZVON_RESULT getCPUUsage(float* dsp, float* stream, float* update, float* total);
    ZVON_RESULT getHardwareChannels(int* num2d, int* num3d, int* total);
    // Recording from the output's input driver into a sound (see Output::recordStart).
    // ZVON_ERR_UNINITIALISED before init.
    ZVON_RESULT recordStart(int driver, Sound* sound, bool loop);
    // ZVON_ERR_INVALID_PARAM for a driver the output does not have; nothing to stop is success.
    ZVON_RESULT recordStop(int driver);
    // Frames written into the sound so far (wrapping with a looping recording); false when the
    // driver records nothing.
    ZVON_RESULT getRecordPosition(int driver, unsigned int* position, bool* recording);
    // Type 1 is an empty mixing unit; other types the first registered unit kind of that type.
    // Units belong to the caller, who releases them; those left at close are released then,
    // since they cannot outlive the graph they are part of.
    ZVON_RESULT createDSPByType(int type, DSPI** out);
    ZVON_RESULT createDSP(const ZVON_DSP_DESCRIPTION_EX* description, DSPI** out);
    // The unit behind a public DSP handle, when a live system lists it (a unit made by
    // createDSP, or the system's soundcard or group target); ZVON_ERR_INVALID_HANDLE otherwise.
    static ZVON_RESULT findDSP(DSP* handle, DSPI** out);
    // Places unit directly below the output unit above the chain that starts at `bottom` (units
    // added before stay nearer to bottom, so they process first); the edit is queued. `room`: as
    // for DSPI::insertInputBetween.
    static ZVON_RESULT addDSPAbove(DSPI* bottom, DSPI* unit, int room = 0);

    // A description of a built-in unit: name (at most 31 characters kept), version and format.
    static ZVON_DSP_DESCRIPTION_EX describeUnit(const char* name, ZVON_SOUND_FORMAT format);

    // Sound groups (made by init with the master group; the others by createSoundGroup) and the
    // system's sound list, both under SoundGroupI::getSoundListLock().
    ZVON_RESULT createSoundGroup(const char* name, SoundGroupI** out);
    SoundGroupI* getMasterSoundGroupI() const { return m_pMasterSoundGroup; }
    bool ownsSoundGroup(const SoundGroup* group) const;
    LinkedListNode* getLimitedSoundGroups() { return &m_oLimitedSoundGroups; }
    LinkedListNode* getOtherSoundGroups() { return &m_oOtherSoundGroups; }
    // A sound the caller created joins the list (and its initial group, or none for the master).
    void addSound(SoundI* sound, SoundGroup* initialGroup);
    template <class F>
    void forEachSound(F f)
    {
        for (LinkedListNode* n = m_oSoundHead.getNext(); n != &m_oSoundHead; n = n->getNext()) {
            f(*static_cast<SoundI*>(n->getData()));
        }
    }
    // Whether sound is one of the system's listed sounds or a subsound of one.
    bool ownsSound(const Sound* sound) const;
    // Releases every sound still listed: the system's release frees what it owns, and the
    // handles are refused from then on.
    void releaseSounds();
    // Frees the master group and every group left.
    void releaseSoundGroups();

    // A distance law for every 3D channel in place of their own; null for none.
    void set3DRolloffCallback(ZVON_3D_ROLLOFFCALLBACK callback) { m_pfnRolloff = callback; }
    ZVON_3D_ROLLOFFCALLBACK get3DRolloffCallback() const { return m_pfnRolloff; }
    // Audibility at or below which a channel goes virtual with ZVON_INIT_VOL0_BECOMES_VIRTUAL.
    float getVirtualVoiceThreshold() const { return m_fVirtualThreshold; }
    // The software voices' angle filter with ZVON_INIT_SOFTWARE_HRTF: degrees of the full angle
    // at which the cutoff starts to fall and where it reaches the low-pass frequency (Hz).
    float getLowPassAngle(int which) const { return which == 0 ? m_fLowPassAngle0 : m_fLowPassAngle1; }
    float getLowPassFrequency() const { return m_fLowPassFrequency; }

    // Reverbs: the global reverb (instances 0..3), the 3D reverb master that 3D channels feed,
    // and the 3D reverbs in the list. Setting an instance's properties makes its unit the first
    // time it has an environment (or when forced), under the channel-group target, and has
    // every channel apply its properties for that instance again.
    ReverbI& getGlobalReverb() { return m_oGlobalReverb; }
    ReverbI& get3DReverb() { return m_o3DReverb; }
    ZVON_RESULT setReverbProperties(const ZVON_REVERB_PROPERTIES* props, bool force = false);
    ZVON_RESULT getReverbProperties(ZVON_REVERB_PROPERTIES* props) const;
    ZVON_RESULT set3DReverbProperties(const ZVON_REVERB_PROPERTIES* props, bool force = false);
    ZVON_RESULT get3DReverbProperties(ZVON_REVERB_PROPERTIES* props) const;
    // An environment other than -1 switches 3D reverb on.
    ZVON_RESULT setReverbAmbientProperties(const ZVON_REVERB_PROPERTIES* props);
    ZVON_RESULT getReverbAmbientProperties(ZVON_REVERB_PROPERTIES* props) const;
    ZVON_RESULT set3DReverbActive(bool active);
    ZVON_RESULT get3DReverbActive(bool* active) const;
    bool is3DReverbActive() const { return m_b3DReverbActive; }
    ZVON_RESULT count3DPhysicalReverbs(int* count) const;
    ZVON_RESULT count3DVirtualReverbs(int* count) const;
    // Gains and blend of the 3D reverbs at listener 0: each reverb's distance gain, lowered by
    // the geometry between listener and reverb; virtual ones blended into the master.
    ZVON_RESULT update3DReverbs();
    ZVON_RESULT createReverb(ZVON_REVERB_MODE mode, ReverbI** out);
    // Properties of a 3D reverb of the list; one with a unit of its own gets it now.
    ZVON_RESULT setReverbObjectProperties(ReverbI* reverb, const ZVON_REVERB_PROPERTIES* props);
    // The 3D reverb behind a public handle, when a live system lists it.
    static ZVON_RESULT findReverb(Reverb* handle, ReverbI** out);
    template <class F>
    void forEach3DReverb(F f)
    {
        for (LinkedListNode* n = m_o3DReverbs.getNext(); n != &m_o3DReverbs;) {
            LinkedListNode* next = n->getNext();
            f(*static_cast<ReverbI*>(n->getData()));
            n = next;
        }
    }

    bool isInitialised() const { return m_bInitialised; }
    // A blocking open counts itself from its start to its end, so that a close (or release)
    // ends it through the release signal, which every file the system's sounds read follows,
    // and waits for it to leave before the sounds go. beginOpen counts nothing and answers false
    // once the close has begun; each true is matched by one endOpen, the open's last touch of
    // the system.
    bool beginOpen();
    void endOpen() { --m_nOpensInProgress; }
    // The first step of a close: every read and network wait of the system's files ends at once,
    // a blocking open on another thread included, which is waited for, so that nothing the close
    // frees is still in its hands. Lowered again when the close ends.
    void stopOpens();
    const CancelSignal& getReleaseSignal() const { return m_oReleaseSignal; }
    bool isReleasing() const { return m_oReleaseSignal.isRaised(); }
    ZVON_INITFLAGS getFlags() const { return m_nFlags; }
    GeometryMgr& getGeometryMgr() { return m_oGeometryMgr; }
    // ZVON_ERR_ALREADY_INITIALISED after init.
    ZVON_RESULT setProfilePort(unsigned short port);
    int getLogicalChannelCount() const { return m_nNumChannels; }
    int getIndex() const { return m_nIndex; }
    int getMixerRate() const { return m_nMixerRate; }
    int getOutputChannels() const { return m_nOutputChannels; }
    int getMaxInputChannels() const { return m_nMaxInputChannels; }
    ZVON_SOUND_FORMAT getMixerFormat() const { return m_eMixerFormat; }
    Output* getOutput() const { return m_pOutput; }
    OutputSoftware* getSoftwareOutput() const { return m_pSoftware; }
    OutputEmulated* getEmulatedOutput() const { return m_pEmulated; }
    // Decoding units for samples kept compressed (IMA ADPCM): the pool is made when the first
    // such sample is created (32 units of 64-frame blocks), and lends a unit to each voice that
    // plays one. ZVON_ERR_FORMAT for a format without units; ZVON_ERR_VOICE_POOL_INDEX when
    // every unit is lent.
    static constexpr int kADPCMUnits = 32;
    static constexpr unsigned int kADPCMBlockFrames = 64;
    static constexpr int kMPEGUnits = 16;
    static constexpr unsigned int kMPEGBlockFrames = 1152;
    ZVON_RESULT initDSPCodecPool(ZVON_SOUND_FORMAT format);
    ZVON_RESULT allocateDSPCodec(ZVON_SOUND_FORMAT format, DSPCodec** out);
    ZVON_RESULT areAnyDSPCodecsFree(ZVON_SOUND_FORMAT format) const;
    DSPCodecPool* getDSPCodecPool(ZVON_SOUND_FORMAT format) const;
    DSPGraph& getGraph() { return m_oGraph; }
    // The stream voices the stream thread services (every 10 ms, and before each block a
    // non-real-time output mixes, so a render never waits on the thread).
    void updateStreams();
    void addStreamVoice(ChannelStream* voice);
    void removeStreamVoice(ChannelStream* voice);
    std::recursive_mutex& getStreamListLock() { return m_oStreamListLock; }
    std::recursive_mutex& getStreamUpdateLock() { return m_oStreamUpdateLock; }
    std::recursive_mutex& getStreamSeekLock() { return m_oStreamSeekLock; }
    // True on the thread that initialised the system (the application's).
    bool isOwnThread() const;
    DSPSoundCard* getSoundCard() const { return m_pSoundCard; }
    DSPFilter* getGroupTarget() const { return m_pGroupTarget; }
    PluginFactory* getPluginFactory() const { return m_pPluginFactory; }
    // The logical channels and channel groups; null until they are set up.
    ChannelTable* getChannelTable() const { return m_pChannelTable; }
    void setChannelTable(ChannelTable* table) { m_pChannelTable = table; }
    std::recursive_mutex& getDSPLock() { return m_oDSPLock; }
    // Stamped by whoever mixes, under the DSP lock.
    TimeStamp& getMixerStamp() { return m_oMixerStamp; }
    uint64_t getDSPClockFrames() const { return m_oGraph.getDSPClock(); }
    void addDSPClock(uint64_t frames) { m_oGraph.setDSPClock(m_oGraph.getDSPClock() + frames); }
    unsigned int getDSPBlockLength() const { return m_nDSPBufferLength; }
    int getDSPBlockCount() const { return int(m_nDSPBufferTotal / m_nDSPBufferLength); }
    int getNumListeners() const { return m_nNumListeners; }
    const Listener& getListener(int index) const { return m_aListeners[index]; }
    void setUserData(void* data) { m_pUserData = data; }
    void* getUserData() const { return m_pUserData; }

private:
    // driveOutput: run the output's update (where non-real-time outputs mix a block).
    ZVON_RESULT updateInternal(bool driveOutput);
    ZVON_RESULT setUpPlugins();
    // The output type "platform default" stands for: the environment's choice, else the device.
    static ZVON_OUTPUTTYPE defaultOutputType();
    ZVON_RESULT initOutput(void* driverData);
    ZVON_RESULT createMixer();
    // A unit of class T in pool memory, in this system's graph, allocated from the description.
    template <class T>
    ZVON_RESULT makeUnit(const ZVON_DSP_DESCRIPTION_EX& description, T** out);
    void sortSpeakerList();
    // The reverbs' part of init and close.
    ZVON_RESULT initReverbs();
    void releaseReverbs();
    // Makes the instance's unit when it has none (and force or an environment asks for one),
    // mixes it into the channel-group target and re-applies every channel's properties.
    ZVON_RESULT prepareReverbUnit(ReverbI& reverb, int instance, bool wanted);
    static void streamThreadCallback(void* self);
    void releaseOutput();

    LinkedListNode m_oNode;             // in the library's list of systems; data = this
    bool m_bInitialised = false;
    CancelSignal m_oReleaseSignal;      // raised while the system closes
    std::atomic<int> m_nOpensInProgress{0};  // blocking opens running; see beginOpen
    bool m_bPluginsSetUp = false;
    unsigned int m_nInitThreadId = 0;
    ZVON_INITFLAGS m_nFlags = 0;
    int m_nIndex = 0;                   // 1..15
    int m_nNumChannels = 0;             // logical channels asked for by init
    unsigned short m_nProfilePort = 0;  // the statistics server's port; 0: the default
    bool m_bProfiling = false;          // this system started (or shares) the statistics server

    Output* m_pOutput = nullptr;        // owned (pool memory, released through its release())
    ZVON_OUTPUTTYPE m_eOutputType = ZVON_OUTPUTTYPE_AUTODETECT;
    unsigned int m_nOutputHandle = 0;   // registry handle of the output's description
    ZVON_SOUND_FORMAT m_eMixerFormat = ZVON_SOUND_FORMAT_PCM16;
    int m_nMixerRate = 24000;           // Hz
    int m_nMaxInputChannels = 6;
    int m_nOutputChannels = 2;
    int m_nDriver = 0;
    int m_nResampleMethod = 1;          // 0 none, 1 linear
    unsigned int m_nDSPBufferLength = 1024;  // frames per mix block
    unsigned int m_nDSPBufferTotal = 4096;   // frames in all blocks; blocks = total / length
    int m_nSoftwareVoices = 64;

    OutputSoftware* m_pSoftware = nullptr;   // owned
    OutputEmulated* m_pEmulated = nullptr;   // owned
    DSPCodecPool* m_pCodecPoolADPCM = nullptr;  // owned; made on first need
    DSPCodecPool* m_pCodecPoolMPEG = nullptr;   // owned; made on first need
    std::mutex m_oCodecPoolLock;             // making the pools
    DSPGraph m_oGraph;                  // scratch and level buffers, connection and mix locks, edit queue
    std::recursive_mutex m_oDSPLock;    // lockDSP; held by the mixer for a whole mix
    DSPSoundCard* m_pSoundCard = nullptr;    // owned; the graph's root
    DSPFilter* m_pGroupTarget = nullptr;     // owned; input of the soundcard, target of channel groups
    PluginFactory* m_pPluginFactory = nullptr;  // owned
    ChannelTable* m_pChannelTable = nullptr;  // borrowed; set up and released by the channel layer
    LinkedListNode m_oDSPHead;          // units made by createDSP and not yet released by their caller
    GeometryMgr m_oGeometryMgr;         // occlusion geometry; its objects live until released or the system goes

    TimeStamp m_oMixerStamp;
    TimeStamp m_oUpdateStamp;
    TimeStamp m_oStreamStamp;

    Listener m_aListeners[kMaxListeners];
    int m_nNumListeners = 1;
    float m_fDistanceFactor = 1.0f;     // units per metre
    float m_fRolloffScale = 1.0f;
    float m_fDopplerScale = 1.0f;

    ZVON_SPEAKERMODE m_eSpeakerMode = ZVON_SPEAKERMODE_STEREO;
    Speaker m_aSpeakers[ZVON_SPEAKER_COUNT];
    const Speaker* m_apSortedSpeakers[ZVON_SPEAKER_COUNT] = {};
    int m_nSortedSpeakers = 0;

    uint64_t m_nLastUpdateMs = 0;       // 0 = never updated
    bool m_bUpdatedOnce = false;
    unsigned int m_nDeviceCheckMs = 0;  // accumulates update time towards the next device-list check

    Thread m_oStreamThread;             // "ZVON stream thread", every 10 ms
    bool m_bStreamThreadStarted = false;
    bool m_bOutputInitialised = false;  // its init ran, so close must run
    bool m_bOutputStarted = false;      // its start ran, so stop must run
    std::recursive_mutex m_oStreamListLock;
    std::recursive_mutex m_oStreamUpdateLock;
    std::recursive_mutex m_oStreamSeekLock;
    LinkedListNode m_oStreamVoices;     // the stream voices bound to channels; data = the voice
    void* m_pUserData = nullptr;        // the caller's

    LinkedListNode m_oSoundHead;        // sounds the caller created; data = the sound
    LinkedListNode m_oLimitedSoundGroups;  // groups with an audible limit; data = the group
    LinkedListNode m_oOtherSoundGroups;    // groups without one (the master among them)
    SoundGroupI* m_pMasterSoundGroup = nullptr;  // owned (pool memory) from init to close
    ZVON_3D_ROLLOFFCALLBACK m_pfnRolloff = nullptr;
    float m_fVirtualThreshold = 0.0f;
    float m_fLowPassAngle0 = 180.0f;    // degrees
    float m_fLowPassAngle1 = 360.0f;    // degrees
    float m_fLowPassFrequency = 4000.0f;  // Hz

    ReverbI m_oGlobalReverb;            // instances 0..3
    ReverbI m_o3DReverb;                // the 3D reverb master
    LinkedListNode m_o3DReverbs;        // 3D reverbs made by createReverb; data = the reverb
    bool m_b3DReverbActive = false;
    ZVON_REVERB_PROPERTIES m_oAmbientReverb = ReverbI::defaultProperties();
};

} // namespace ZVON
