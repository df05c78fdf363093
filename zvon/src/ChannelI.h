// The logical channel behind the public Channel handle: what a caller holds while a sound plays.
// It keeps the wanted state (volume, frequency, pan, pause, mute, loops, group, sync-point
// progress) and forwards every change to the voice that produces the sound, a software voice or
// a virtual one, so that the channel can move between the two without losing anything.
#pragma once

#include "ChannelReal.h"
#include "LinkedListNode.h"
#include "zvon.h"

#include <cstdint>

namespace ZVON {

class ChannelGroupI;
class ChannelTable;
class ReverbI;
class SoundGroupI;
class SoundI;
class SystemI;

// What a channel carries across a change of voices.
struct ZVON_CHANNEL_INFO {
    float* pLevels = nullptr;      // the channel's speaker-levels array (routing kind 2), kept
    unsigned int nPosition = 0;    // PCM frames
    unsigned int nLoopStart = 0;   // PCM frames
    unsigned int nLoopLength = 0;  // PCM frames; 0 when the voice had none
    ChannelReal* pVoice = nullptr; // voice 0 before the move
    SoundI* pSound = nullptr;
    DSPI* pDSP = nullptr;          // the unit played when there is no sound
    int nLoopCount = -1;
    bool bMuted = false;
    bool bPaused = false;
    ZVON_MODE nMode = 0;           // loop and 2D/3D bits the caller may have changed since the play
};

class ChannelI {
public:
    // A handle from an earlier play than the one the channel last stopped.
    static constexpr ZVON_RESULT kErrChannelStolen = static_cast<ZVON_RESULT>(11);
    static constexpr int kMaxVoices = 16;

    // Channel flags.
    static constexpr uint32_t kFlagPaused = 0x1;
    static constexpr uint32_t kFlagVirtualAtStart = 0x4;   // put on a virtual voice as it started
    static constexpr uint32_t kFlagMoved = 0x10;           // 3D position changed since the last 3D update
    static constexpr uint32_t kFlagKeepVirtual = 0x40;     // never a candidate for a real voice
    static constexpr uint32_t kFlagJustStarted = 0x100;    // voices exist but wait for the first unpause
    static constexpr uint32_t kFlagPauseClock = 0x200;     // a pause clock is set
    static constexpr uint32_t kFlagEndDelay = 0x400;       // finished, still playing out its end delay

    // stopEx options.
    static constexpr unsigned int kStopRestamp = 0x01;     // old handles fail from now on
    static constexpr unsigned int kStopFree = 0x02;        // back to the free list
    static constexpr unsigned int kStopForgetCallback = 0x04;
    static constexpr unsigned int kStopCallEnd = 0x08;
    static constexpr unsigned int kStopLeaveGroup = 0x10;
    static constexpr unsigned int kStopRespectDelay = 0x20;
    static constexpr unsigned int kStopSyncFirst = 0x40;
    static constexpr unsigned int kStopCaller = 0x5F;      // the public stop()
    static constexpr unsigned int kStopFinished = 0x7F;    // the update's stop of a finished channel

    // Callback types.
    static constexpr int kCallbackEnd = 0;
    static constexpr int kCallbackVirtualSwap = 1;
    static constexpr int kCallbackSyncPoint = 2;
    static constexpr int kCallbackOcclusion = 3;   // data1, data2: the direct and reverb targets, float*

    // Geometry occlusion moves towards its targets by this much per elapsed millisecond.
    static constexpr float kOcclusionStepPerMs = 0.002f;
    // Speed of sound in metres per second (times the distance factor gives units per second).
    static constexpr float kSpeedOfSound = 340.0f;

    ChannelI() = default;
    ChannelI(const ChannelI&) = delete;
    ChannelI& operator=(const ChannelI&) = delete;

    // Places the channel in its system's table with reference stamp 1.
    void init(int index, SystemI* system, ChannelTable* table);

    // The channel a public handle names. Stamp 0 always validates; the handle of the play that
    // was stopped last gives ZVON_ERR_INVALID_HANDLE, older ones kErrChannelStolen.
    static ZVON_RESULT validate(const Channel* handle, ChannelI** out);
    Channel* getHandle() const;
    // The next stamp (1..65535, wrapping past 65535 to 1). newHandle: a new play's handle;
    // otherwise the current handle moves one stamp on without a new one being issued.
    void referenceStamp(bool newHandle);
    uint32_t getHandleValue() const { return m_nHandle; }

    // Voices, attached by the system before play.
    void attachVoice(int subIndex, ChannelReal* voice);
    void detachVoices() { m_nVoices = 0; }
    void setVirtualAtStart(bool on) { on ? m_nFlags |= kFlagVirtualAtStart : m_nFlags &= ~kFlagVirtualAtStart; }
    int getVoiceCount() const { return m_nVoices; }
    ChannelReal* getVoice(int index) const { return index >= 0 && index < m_nVoices ? m_apVoices[index] : nullptr; }

    // Starts the sound on the attached voices from its defaults, paused until setPaused(false)
    // when asked. startMuted: a sound group over its audible limit decides what is heard.
    // reset: a new play takes the sound's 3D settings and clears delays and occlusion; a move
    // between voices keeps them.
    ZVON_RESULT play(SoundI* sound, bool paused, bool startMuted, bool reset = true);
    // Plays a unit instead of a sound: one voice at the unit's default frequency, volume, pan and
    // priority; it plays until stopped.
    ZVON_RESULT play(DSPI* unit, bool paused, bool startMuted, bool reset = true);
    DSPI* getCurrentDSP() const { return m_pDSP; }
    ZVON_RESULT stop() { return stopEx(kStopCaller); }
    ZVON_RESULT stopEx(unsigned int options);
    // The per-update work: geometry occlusion and its smoothing, the end delay, the 3D gains
    // and pitch, the voices' levels, sync points, virtual voices' positions, and the channel's
    // place in the priority list. force: occlusion jumps to its targets (also for a paused
    // voice). elapsedMs >= 0; 0 refreshes at once.
    ZVON_RESULT update(int elapsedMs, bool force = false);
    // Distance gain, cone gain and Doppler factor from the listeners (only when the channel or
    // a listener moved).
    ZVON_RESULT calcVolumeAndPitchFor3D(int elapsedMs);
    // 0..1: how loud the channel is heard (withFade: including a sound group's muting fade).
    ZVON_RESULT getAudibilityInternal(float* out, bool withFade) const;
    ZVON_RESULT getAudibility(float* out) const { return getAudibilityInternal(out, true); }
    // The virtual decision (with ZVON_INIT_VOL0_BECOMES_VIRTUAL) and the priority-list key.
    ZVON_RESULT updatePosition();
    // true: the channel moves onto a virtual voice and stays there; false: the system's update
    // may give it a real voice again.
    ZVON_RESULT forceVirtual(bool on);

    ZVON_RESULT setPaused(bool paused);
    ZVON_RESULT getPaused(bool* paused) const;
    ZVON_RESULT setVolume(float volume);
    ZVON_RESULT getVolume(float* volume) const;
    ZVON_RESULT setFrequency(float frequency);
    ZVON_RESULT getFrequency(float* frequency) const;
    ZVON_RESULT setPan(float pan);
    ZVON_RESULT getPan(float* pan) const;
    ZVON_RESULT setMute(bool mute);
    ZVON_RESULT getMute(bool* mute) const;
    ZVON_RESULT setPriority(int priority);
    ZVON_RESULT getPriority(int* priority) const;
    ZVON_RESULT setPosition(unsigned int position, ZVON_TIMEUNIT unit);
    ZVON_RESULT getPosition(unsigned int* position, ZVON_TIMEUNIT unit) const;
    ZVON_RESULT setLoopCount(int count);
    ZVON_RESULT getLoopCount(int* count) const;
    ZVON_RESULT setLoopPoints(unsigned int start, ZVON_TIMEUNIT startUnit, unsigned int end, ZVON_TIMEUNIT endUnit);
    ZVON_RESULT setMode(ZVON_MODE mode);
    ZVON_RESULT getMode(ZVON_MODE* mode) const;
    ZVON_RESULT isPlaying(bool* playing);
    ZVON_RESULT isVirtual(bool* isVirtual) const;
    ZVON_RESULT set3DAttributes(const ZVON_VECTOR* pos, const ZVON_VECTOR* vel);
    ZVON_RESULT get3DAttributes(ZVON_VECTOR* pos, ZVON_VECTOR* vel) const;
    // Distances in world units, 0 <= min <= max.
    ZVON_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    ZVON_RESULT get3DMinMaxDistance(float* minDistance, float* maxDistance) const;
    // Angles in degrees 0..360 (inside <= outside), outside volume 0..1.
    ZVON_RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    ZVON_RESULT get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume) const;
    ZVON_RESULT set3DConeOrientation(const ZVON_VECTOR* orientation);
    ZVON_RESULT get3DConeOrientation(ZVON_VECTOR* orientation) const;
    // Points (x distance rising, y volume 0..1) stay the caller's; null with 0 removes the curve.
    ZVON_RESULT set3DCustomRolloff(ZVON_VECTOR* points, int count);
    ZVON_RESULT get3DCustomRolloff(ZVON_VECTOR** points, int* count) const;
    // The caller's occlusion 0..1 of the direct and reverb paths, on top of the geometry's.
    ZVON_RESULT set3DOcclusion(float direct, float reverb);
    ZVON_RESULT get3DOcclusion(float* direct, float* reverb) const;
    // Geometry occlusion now (alsoTargets: also where smoothing heads).
    ZVON_RESULT set3DOcclusionInternal(float direct, float reverb, bool alsoTargets);
    ZVON_RESULT get3DGeometryOcclusion(float* direct, float* reverb) const;
    ZVON_RESULT set3DDopplerLevel(float level);  // 0..5
    ZVON_RESULT get3DDopplerLevel(float* level) const;
    ZVON_RESULT set3DPanLevel(float level);      // 0..1
    ZVON_RESULT get3DPanLevel(float* level) const;
    // Forwarded to every voice (get: voice 0).
    ZVON_RESULT setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* props);
    ZVON_RESULT getReverbProperties(ZVON_REVERB_CHANNELPROPERTIES* props) const;
    // How much of a sound at position reaches a reverb: 1 for the 3D reverb master; for a 3D
    // reverb its distance gain, lowered by the geometry between the position and the reverb.
    ZVON_RESULT calculate3DReverbGain(const ReverbI* reverb, const ZVON_VECTOR* position, float* gain) const;
    ZVON_RESULT setLowPassGain(float gain);      // 0..1
    ZVON_RESULT getLowPassGain(float* gain) const;
    // The results of the last 3D update.
    float getDistanceGain() const { return m_oState.m_fDistanceGain; }
    float getConeGain() const { return m_oState.m_fConeGain; }
    float getDopplerFactor() const { return m_oState.m_fDopplerFactor; }
    float getDistance() const { return m_fDistance; }
    // type 0: end delay in milliseconds (hi); 1, 2, 3: start, end and pause clock in output
    // samples of the DSP clock (hi << 32 | lo).
    ZVON_RESULT setDelay(ZVON_DELAYTYPE type, unsigned int hi, unsigned int lo);
    ZVON_RESULT getDelay(ZVON_DELAYTYPE type, unsigned int* hi, unsigned int* lo) const;
    // Eight levels 0..5 in speaker order.
    ZVON_RESULT setSpeakerMix(const float levels[8], bool apply = true);
    ZVON_RESULT getSpeakerMix(float levels[8]) const;
    // One speaker's row: a level 0..1 for each input channel.
    ZVON_RESULT setSpeakerLevels(int speaker, const float* levels, int count, bool apply = true);
    ZVON_RESULT getSpeakerLevels(int speaker, float* levels, int count) const;
    // The sound group's muting fade, 0..1, and where it heads.
    float getFadeGain() const { return m_fFadeGain; }
    void setFadeTarget(float target) { m_fFadeTarget = target; }
    float getFadeTarget() const { return m_fFadeTarget; }
    void setFadeGain(float gain) { m_fFadeGain = gain; }
    SoundGroupI* getSoundGroup() const;
    uint32_t getSortKey() const { return m_oPriorityNode.getPriority(); }
    // The channel leaves its group for group (null: the master group) and takes on its state.
    ZVON_RESULT setChannelGroup(ChannelGroupI* group);
    ChannelGroupI* getChannelGroup() const { return m_pGroup; }
    ZVON_RESULT getDSPHead(DSPI** head) const;
    // The first voice's spectrum and wave data (see Channel).
    ZVON_RESULT getSpectrum(float* spectrum, int count, int channel, int window) const;
    ZVON_RESULT getWaveData(float* data, int count, int channel) const;
    ZVON_RESULT setCallback(ZVON_CHANNEL_CALLBACK callback);
    SoundI* getCurrentSound() const { return m_pSound; }
    int getIndex() const { return m_nIndex; }
    void setUserData(void* data) { m_pUserData = data; }
    void* getUserData() const { return m_pUserData; }

    // Group changes re-applied to the voices: volume and mute, pitch, pause.
    ZVON_RESULT applyVolume();
    ZVON_RESULT applyFrequency();
    ZVON_RESULT applyPaused();
    // The voices hear the combined occlusion: the geometry's, the caller's and the group's
    // factors.
    ZVON_RESULT applyOcclusion();
    // The group's list takes the channel without re-applying anything (used on release).
    void joinGroup(ChannelGroupI* group);

    // What survives a move between a virtual and a real voice.
    using Info = ZVON_CHANNEL_INFO;
    Info getInfo() const;
    ZVON_RESULT getChannelInfo(Info* info) const;
    // Plays the same sound again on newly attached voices and restores the info.
    ZVON_RESULT resumeOnVoices(const Info& info);
    ZVON_RESULT setChannelInfo(const Info& info) { return resumeOnVoices(info); }

    uint32_t getFlags() const { return m_nFlags; }
    void clearFlags(uint32_t flags) { m_nFlags &= ~flags; }
    // Sort key of the priority list: priority x 1001 + 1000 - audibility in thousandths, so
    // priority decides first and the louder of equal priorities sorts first.
    unsigned int sortKey() const;

    LinkedListNode m_oNode;                 // in the table's free or in-use list; data = this
    SortedLinkedListNode m_oPriorityNode;   // in the table's priority list; data = this
    LinkedListNode m_oGroupNode;            // in the group's channel list; data = this

private:
    // Calls f(voice) for every voice in turn; answers the first failure (ZVON_OK when every call
    // succeeds, and without voices).
    template <class F>
    ZVON_RESULT forEachVoice(F f)
    {
        ZVON_RESULT result = ZVON_OK;
        for (int i = 0; i < m_nVoices; ++i) {
            const ZVON_RESULT r = f(*m_apVoices[i]);
            if (r != ZVON_OK && result == ZVON_OK) {
                result = r;
            }
        }
        return result;
    }
    ZVON_RESULT callCallback(int type, void* data1, void* data2);
    bool is3D() const;
    ZVON_RESULT applyRouting();
    void reset3D(const SoundI* sound);
    // The start of both plays: what the channel plays (a sound or a unit), its state and flags
    // afresh (reset) or kept for a move between voices.
    void beginPlay(SoundI* sound, DSPI* unit, bool reset);
    // The end of both plays, once the voices hold their source: the channel's settings given to
    // them, the voices started, the sound's count of players and sync points (of a sound) updated.
    ZVON_RESULT startVoices(int priority, float frequency, float volume, float pan, bool paused, bool startMuted,
                            bool reset);
    // A new play starts from the default record on every reverb instance with a unit (and the
    // four global ones).
    void resetReverbProperties();
    // Stores the channel's gain into the 3D reverb master and each 3D reverb with a unit.
    void updateReverbPresence(const ZVON_VECTOR& position);
    void releaseLevels();
    // Start, end and pause clocks into the voices' playback records.
    ZVON_RESULT applyClocks();
    void updateSyncPoints(bool reseat);
    float groupVolume() const;
    float groupDirectFactor() const;
    float groupReverbFactor() const;
    bool groupMuted() const;
    bool groupPaused() const;

    int m_nIndex = 0;
    SystemI* m_pSystem = nullptr;           // borrowed
    ChannelTable* m_pTable = nullptr;       // borrowed; the system's
    uint32_t m_nHandle = 0;                 // system index << 28 | channel index << 16 | stamp
    uint32_t m_nLastHandle = 0;             // the handle given out for the last play
    int m_nVoices = 0;
    ChannelReal* m_apVoices[kMaxVoices] = {};  // borrowed; owned by the outputs
    ChannelState m_oState;                  // what the voices read while bound
    uint32_t m_nFlags = 0;
    SoundI* m_pSound = nullptr;             // borrowed; what plays now
    DSPI* m_pDSP = nullptr;                 // borrowed; the unit played instead of a sound
    ChannelGroupI* m_pGroup = nullptr;      // borrowed
    float m_fVolume = 1.0f;                 // 0..1, the caller's
    float m_fFrequency = 44100.0f;          // Hz, the caller's
    float m_fPan = 0.0f;                    // -1..1
    bool m_bMuted = false;                  // the caller's own mute
    int m_nPriority = 128;                  // 0 most important .. 256
    int m_nLoopCount = -1;
    ZVON_VECTOR m_oVelocity = {0.0f, 0.0f, 0.0f};
    float m_fMinDistance = 1.0f;            // world units
    float m_fMaxDistance = 1e9f;
    float m_fConeInside = 360.0f;           // degrees
    float m_fConeOutside = 360.0f;
    float m_fConeOutsideVolume = 1.0f;
    ZVON_VECTOR m_oConeOrientation = {0.0f, 0.0f, 1.0f};
    ZVON_VECTOR* m_pRolloffPoints = nullptr;  // borrowed from the caller (through the sound)
    int m_nRolloffPoints = 0;
    float m_fDistance = 0.0f;               // to the nearest listener at the last 3D update
    float m_fGeometryDirect = 0.0f;         // geometry occlusion now, 0..1
    float m_fGeometryReverb = 0.0f;
    float m_fGeometryDirectTarget = 0.0f;   // where smoothing heads
    float m_fGeometryReverbTarget = 0.0f;
    float m_fUserDirect = 0.0f;             // the caller's occlusion, 0..1
    float m_fUserReverb = 0.0f;
    float m_fDopplerLevel = 1.0f;
    float m_fFadeGain = 1.0f;               // sound-group muting fade now, 0..1
    float m_fFadeTarget = 1.0f;
    unsigned int m_nEndDelayMs = 0;         // left to count down once the voices have finished
    bool m_bEndDelayHolding = false;        // finished, held as playing by the end delay
    uint64_t m_nStartClock = 0;             // DSP clock samples; 0 none
    uint64_t m_nEndClock = 0;
    uint64_t m_nPauseClock = 0;
    int m_nNextSync = -1;                   // index of the next sync point to pass; -1 none
    unsigned int m_nLastSyncPosition = 0;   // PCM frames at the last check
    ZVON_CHANNEL_CALLBACK m_pfnCallback = nullptr;
    void* m_pUserData = nullptr;            // the caller's
};

} // namespace ZVON
