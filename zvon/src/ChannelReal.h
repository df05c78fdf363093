// The voice base: the object that renders one channel of playback. A logical channel drives its
// voices through these virtual operations; the software voice, the stream voice, the virtual
// voice and the tracker voices each override what they can do.
#pragma once

#include "ZvonTypes.h"

#include <cstdint>

namespace ZVON {

class ChannelPool;
class DSPGraph;
class DSPI;
struct ZVON_DSP_DESCRIPTION_EX;
class Output;
class SoundI;
class SystemI;

// What a logical channel shares with its voices: the settings they render, its 3D results and
// its speaker levels. Owned by the logical channel; voices only borrow it while bound.
struct ChannelState {
    static constexpr uint32_t kFlagHoldPosition = 0x4;  // put on a virtual voice as it started

    float m_fVolume = 1.0f;            // 0..1
    float m_fFrequency = 0.0f;         // Hz; negative plays backwards
    float m_fDopplerFactor = 1.0f;
    float m_fPan = 0.0f;               // -1 left .. 1 right
    float m_afSpeakerMix[8] = {};      // stored speaker mix, one level per ZVON_SPEAKER
    float* m_pLevels = nullptr;        // borrowed; 8 speaker rows x m_nLevelColumns input channels
    int m_nLevelColumns = 0;
    int m_nRouting = 0;                // 0 pan, 1 speaker mix, 2 levels array
    float m_f3DPanLevel = 1.0f;        // 0 plain 2D routing .. 1 fully positioned
    ZVON_VECTOR m_oPosition = {0.0f, 0.0f, 0.0f};  // world units
    bool m_bMuted = false;             // muted itself or through a group
    uint32_t m_nFlags = 0;
    uint64_t m_nStartClock = 0;        // DSP clock (frames) at which playback begins; 0 at once
    uint64_t m_nEndClock = 0;          // DSP clock (frames) at which playback ends; 0 none
    uint64_t m_nPauseClock = 0;        // DSP clock (frames) at which playback pauses; 0 none
    DSPI* m_pGroupTarget = nullptr;    // borrowed; the unit the channel's group mixes into
    float m_fDistanceGain = 1.0f;
    float m_fDirectOcclusion = 0.0f;   // geometry and caller's combined: 1 - (1 - g) x (1 - u)
    float m_fDirectGain = 1.0f;
    float m_fConeGain = 1.0f;
    float m_fLowPassGain = 1.0f;       // 0..1; with a voice's low-pass unit it lowers the cutoff
    float m_fReverbOcclusion = 0.0f;   // geometry and caller's combined, as the direct one
    int m_nChannelIndex = 0;           // the logical channel's index (its reverb records)
};

// What a voice needs to know of the sound it plays (the sound object itself is opaque here).
struct VoiceSource {
    SoundI* m_pSound = nullptr;        // borrowed
    int m_nChannels = 0;               // of the sound (of its owner for a subsound)
    float m_fFrequency = 0.0f;         // default rate, Hz
    ZVON_SOUND_FORMAT m_eFormat = ZVON_SOUND_FORMAT_NONE;
    uint32_t m_nLength = 0;            // PCM frames
    uint32_t m_nSpeakerMask = 0;       // ZVON_SPEAKERMAP_MASK_* marks
    bool m_bStream = false;

    // The source of a play of sound.
    static VoiceSource of(SoundI* sound);
};

class ChannelReal {
public:
    // Voice flags.
    static constexpr uint32_t kFlagAllocated = 0x10;  // handed out, not yet started; counts as playing
    static constexpr uint32_t kFlagPaused = 0x20;
    static constexpr uint32_t kFlagStarted = 0x40;
    static constexpr uint32_t kFlagStopped = 0x80;
    static constexpr uint32_t kFlagInUse = 0x100;     // held by a logical channel
    static constexpr uint32_t kFlagNoReverb = 0x800;
    static constexpr uint32_t kFlagBound = 0x2000;
    static constexpr uint32_t kFlagFlushRing = 0x4000;

    ChannelReal();
    virtual ~ChannelReal() = default;
    ChannelReal(const ChannelReal&) = delete;
    ChannelReal& operator=(const ChannelReal&) = delete;

    virtual ZVON_RESULT set2DFreqVolumePanFor3D() { return ZVON_OK; }
    virtual bool isStream() const { return false; }
    virtual ZVON_RESULT init(int index, SystemI* system, Output* output, DSPI* target);
    virtual ZVON_RESULT close() { return stop(); }
    virtual ZVON_RESULT alloc();
    // Binds the voice to a unit played instead of a sound (set with setDSP first).
    virtual ZVON_RESULT alloc(DSPI*) { return alloc(); }
    virtual ZVON_RESULT start() { return ZVON_OK; }
    virtual ZVON_RESULT update(int /*elapsedMs*/) { return ZVON_OK; }
    virtual ZVON_RESULT updateStream() { return ZVON_OK; }
    virtual ZVON_RESULT stop();
    virtual ZVON_RESULT setPaused(bool paused);
    virtual ZVON_RESULT getPaused(bool* paused);
    virtual ZVON_RESULT setVolume(float) { return ZVON_OK; }
    virtual ZVON_RESULT setFrequency(float) { return ZVON_OK; }
    // pan -1..1 left to right, frontBack -1..1 back to front.
    virtual ZVON_RESULT setPan(float, float) { return ZVON_OK; }
    virtual ZVON_RESULT setSpeakerMix(float fl, float fr, float c, float lfe, float bl, float br, float sl, float sr);
    virtual ZVON_RESULT setSpeakerLevels(int speaker, const float* levels, int count);
    virtual ZVON_RESULT updateSpeakerLevels(float volume);
    virtual ZVON_RESULT setPosition(unsigned int position, ZVON_TIMEUNIT unit);
    virtual ZVON_RESULT getPosition(unsigned int* position, ZVON_TIMEUNIT unit);
    // start and length in PCM frames.
    virtual ZVON_RESULT setLoopPoints(unsigned int start, unsigned int length);
    virtual ZVON_RESULT setLoopCount(int count);
    virtual ZVON_RESULT set3DOcclusion(float direct, float reverb);
    // The parent's start, end and pause clocks changed.
    virtual ZVON_RESULT setDSPClockDelay() { return ZVON_OK; }
    virtual ZVON_RESULT isPlaying(bool* playing, bool includeAllocated);
    virtual ZVON_RESULT isVirtual(bool* isVirtual);
    virtual ZVON_RESULT getDSPHead(DSPI** head);
    // Only software voices keep a history of what they played.
    virtual ZVON_RESULT getSpectrum(float*, int, int, int) { return ZVON_ERR_NEEDS_SOFTWARE; }
    virtual ZVON_RESULT getWaveData(float*, int, int) { return ZVON_ERR_NEEDS_SOFTWARE; }
    virtual ZVON_RESULT setMode(ZVON_MODE mode);
    // Levels set before the voice is first heard apply at once instead of ramping.
    virtual void settleLevels() {}
    // The channel moved to another group: voices in the mixer follow its unit.
    virtual ZVON_RESULT moveChannelGroup(DSPI* /*from*/, DSPI* /*to*/) { return ZVON_OK; }
    // The channel's reverb record: stored on the global reverb instances its flags name (0
    // when none) and its direct level taken as the direct gain; voices that mix also send.
    virtual ZVON_RESULT setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* props);
    // The record of the global reverb instance the flags name (0 when none).
    virtual ZVON_RESULT getReverbProperties(ZVON_REVERB_CHANNELPROPERTIES* props);

    // Binds the voice to a logical channel's state and to what it plays (both borrowed).
    void setParent(ChannelState* parent) { m_pParent = parent; }
    ChannelState* getParent() const { return m_pParent; }
    void setSource(const VoiceSource& source);
    const VoiceSource& getSource() const { return m_oSource; }
    // The start of a play: parent, source and unit (null for a sound) taken, the voice marked in
    // use, allocated and paused, neither stopped nor started.
    void bindPlay(ChannelState* parent, const VoiceSource& source, DSPI* unit);
    void setDSP(DSPI* dsp) { m_pDSP = dsp; }
    DSPI* getDSP() const { return m_pDSP; }
    void setPool(ChannelPool* pool) { m_pPool = pool; }
    const ChannelPool* getPool() const { return m_pPool; }
    void setSubIndex(int index) { m_nSubIndex = index; }

    uint32_t getFlags() const { return m_nFlags; }
    void setFlags(uint32_t flags) { m_nFlags |= flags; }
    void clearFlags(uint32_t flags) { m_nFlags &= ~flags; }
    ZVON_MODE getMode() const { return m_nMode; }
    uint32_t getPositionFrames() const { return m_nPosition; }
    int getPoolIndex() const { return m_nPoolIndex; }
    int getLoopCount() const { return m_nLoopCount; }
    uint32_t getLoopStart() const { return m_nLoopStart; }
    uint32_t getLoopLength() const { return m_nLoopLength; }
    float getMinFrequency() const { return m_fMinFrequency; }
    float getMaxFrequency() const { return m_fMaxFrequency; }

protected:
    // Channels of what is played: the sound's, else the unit's; 0 with neither, and for a unit
    // as wide as its input (every effect unit), whose connection then keeps its default mapping.
    int sourceChannels() const;
    // Whether the voice has a sound or a unit to play.
    bool hasSource() const { return m_oSource.m_pSound || m_pDSP; }
    // Makes a unit the voice holds in place, in `graph` and of the voice's system.
    ZVON_RESULT allocUnit(DSPI& unit, DSPGraph* graph, const ZVON_DSP_DESCRIPTION_EX* description);

    SystemI* m_pSystem = nullptr;      // borrowed
    int m_nSubIndex = 0;               // voice number within its logical channel
    ChannelPool* m_pPool = nullptr;    // borrowed; null outside a pool
    ChannelState* m_pParent = nullptr; // borrowed; null while free
    Output* m_pOutput = nullptr;       // borrowed
    VoiceSource m_oSource;
    DSPI* m_pDSP = nullptr;            // borrowed; a unit played instead of a sound
    ZVON_MODE m_nMode = 0;
    uint32_t m_nFlags = 0;
    int m_nPoolIndex = 0;
    uint32_t m_nPosition = 0;          // PCM frames
    int m_nDirection = 0;              // 0 forwards, 1 backwards
    int m_nLoopCount = -1;             // -1 for ever
    uint32_t m_nLoopStart = 0;         // PCM frames
    uint32_t m_nLoopLength = 0;        // PCM frames
    float m_fMaxFrequency = 1000000.0f; // Hz
    float m_fMinFrequency = 100.0f;     // Hz
    bool m_bCounted = false;           // alloc counted this voice in its pool's in-use number
};

} // namespace ZVON
