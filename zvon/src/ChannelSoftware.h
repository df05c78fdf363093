// The software voice: plays a sample held in memory by wiring its wavetable unit under a head
// unit that feeds its channel group's mixing unit, and turns the channel's volume, pan and
// frequency into the head connection's levels and the wavetable's speed.
#pragma once

#include "ChannelRealManual3D.h"
#include "DSPFilter.h"
#include "DSPPlayState.h"
#include "DSPResamplerMultiInput.h"
#include "DSPWaveTable.h"
#include "effects/DSPLowPassSimple.h"

namespace ZVON {

class DSPConnectionI;
class DSPGraph;
class DSPCodec;
class ReverbI;
class StateSink;

class ChannelSoftware : public ChannelRealManual3D {
public:
    static constexpr const char* kHeadName = "ZVON Channel DSPHead Unit";

    ChannelSoftware() = default;
    ~ChannelSoftware() override;

    // target: the unit the voice mixes into until a channel names its group's unit.
    ZVON_RESULT init(int index, SystemI* system, Output* output, DSPI* target) override;
    ZVON_RESULT close() override;
    // Binds the wavetable to the source sample (a SampleSoftware) and queues head and
    // wavetable into the group's unit, both inactive until start.
    ZVON_RESULT alloc() override;
    // Plays unit instead of a sound: unit -> resampler -> head -> group target.
    ZVON_RESULT alloc(DSPI* unit) override;
    ZVON_RESULT start() override;
    ZVON_RESULT stop() override;
    ZVON_RESULT setPaused(bool paused) override;
    ZVON_RESULT getPaused(bool* paused) override;
    // The channel's whole gain (its volume times its groups', 0 when muted) becomes the head
    // connection's mix.
    ZVON_RESULT setVolume(float volume) override;
    // Hz, negative backwards; clamped to the voice's range.
    ZVON_RESULT setFrequency(float frequency) override;
    ZVON_RESULT setPan(float pan, float frontBack) override;
    ZVON_RESULT setSpeakerMix(float fl, float fr, float c, float lfe, float bl, float br, float sl,
                              float sr) override;
    // One speaker's row of levels (a level per sound channel). A 2D channel routed by a levels
    // array sends its whole array; a 3D voice builds its matrix row by row.
    ZVON_RESULT setSpeakerLevels(int speaker, const float* levels, int count) override;
    // The channel's start, end and pause clocks into the playback record.
    ZVON_RESULT setDSPClockDelay() override;
    ZVON_RESULT setPosition(unsigned int position, ZVON_TIMEUNIT unit) override;
    ZVON_RESULT getPosition(unsigned int* position, ZVON_TIMEUNIT unit) override;
    ZVON_RESULT setLoopPoints(unsigned int start, unsigned int length) override;
    ZVON_RESULT setLoopCount(int count) override;
    ZVON_RESULT setMode(ZVON_MODE mode) override;
    ZVON_RESULT isPlaying(bool* playing, bool includeAllocated) override;
    ZVON_RESULT getDSPHead(DSPI** head) override;
    ZVON_RESULT getSpectrum(float* spectrum, int count, int channel, int window) override;
    ZVON_RESULT getWaveData(float* data, int count, int channel) override;

    // Levels set before the voice is first heard apply at once instead of ramping from the last
    // play's.
    void settleLevels() override;
    // Moves the head from the old group's unit to the new one, keeping its levels.
    ZVON_RESULT moveChannelGroup(DSPI* from, DSPI* to) override;

    // Reverb sends: a connection from the voice's reverb source (what it plays, or the unit the
    // record names as connection point) into every reverb unit, its level from the record's
    // room level and the channel's volume, distance and occlusion.
    ZVON_RESULT setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* props) override;
    // Connects source to every reverb instance that has a unit (presence gain 1).
    ZVON_RESULT addToReverbs(DSPI* source);
    // The send levels into each instance of reverb that has a unit; volume is the channel's
    // whole gain.
    ZVON_RESULT updateReverbMix(ReverbI* reverb, float volume);
    DSPI* getReverbSource() const { return m_pReverbSource; }

    static constexpr unsigned int kHistoryFrames = 16384;  // frames of output a voice keeps for queries

    // The unit the voice's output leaves from (its connection into the group's unit).
    const DSPI* headUnit() const { return &m_oHead; }
    // True when the voice adds nothing to the mix and will not until it plays again, unless its
    // channel changes it: it is stopped, paused, played out or at a mix of 0 with no ramp left.
    bool silentUntilChanged() const;
    // Adds to sink everything of the voice that shapes what it mixes from now on (what it plays,
    // where and how fast, its loop and levels, and what its channel's settings add), the
    // connection into its group's unit included. False for a voice this cannot put in bytes: one
    // that plays a unit or compressed data, or filters through its low-pass unit.
    bool addMixState(StateSink& sink) const;

private:
    // Gives a lent decoding unit back to its pool, out of the graph and finished.
    void releaseCodecUnit();
    // Starts the head's history when it keeps none and, under the mix lock (the mixer writes
    // it), answers read(ring, write position, length in frames, floats per frame).
    template <class F>
    ZVON_RESULT readHistory(int channel, F read);
    void updatePlayState();
    // The playback record afresh, with the channel's start, end and pause clocks.
    void resetPlayState();
    // The head into the group's unit (or the default target), reverb sends from reverbSource;
    // the gain back at 1.
    ZVON_RESULT connectHead(DSPI* reverbSource);
    // Wires source -> (low-pass ->) head.
    ZVON_RESULT connectSource(DSPI* source);
    // The low-pass unit's cutoff from occlusion x low-pass gain and the angle; bypassed at full
    // bandwidth.
    void updateLowPass(float occlusion);
    // False for voices that never send: voice flag 0x800, voices other than a channel's first,
    // and voices of a private graph (a song's).
    bool sendsToReverbs() const;
    // Calls f(reverb, instance) for every reverb instance that has a unit: the global reverb's,
    // the 3D master's and those of 3D reverbs with a unit of their own.
    template <class F>
    void forEachReverbUnit(F f);
    ZVON_RESULT connectReverb(ReverbI& reverb, int instance, DSPI* source);
    // Takes the reverb source out of every reverb unit and forgets it.
    void removeReverbSends();
    // What the voice plays becomes its reverb source, connected to every reverb unit (unless
    // the voice never sends).
    ZVON_RESULT bindReverbSource(DSPI* source);
    // Sends set before the voice is first heard take their levels at once.
    void settleReverbSends();
    ZVON_RESULT updateReverbMixes(float volume);
    // The direct levels also become the levels of sends without a connection point.
    void applyLevelsToReverbs(const float* levels, int columns);

    DSPFilter m_oHead;                     // created in place by init
    DSPWaveTable m_oWaveTable;             // created in place by init
    DSPResamplerMultiInput m_oResampler;   // created in place by init; plays a unit at the channel's frequency
    // With ZVON_INIT_SOFTWARE_OCCLUSION or ZVON_INIT_SOFTWARE_HRTF: between the sample's unit and
    // the head, it turns occlusion, the low-pass gain and the voice's angle into a cutoff.
    DSPLowPassSimple m_oLowPass;
    bool m_bLowPass = false;               // m_oLowPass was created
    DSPWaveData m_oWaveData;               // what the wavetable reads; points into the sample
    DSPPlayState m_oPlayState;             // loop and clock settings the wavetable follows
    DSPConnectionI* m_pHeadConnection = nullptr;  // borrowed from the graph's pool; null unbound
    DSPGraph* m_pGraph = nullptr;          // borrowed; the graph of the target given to init
    DSPI* m_pDefaultTarget = nullptr;      // borrowed; the target given to init
    DSPI* m_pTarget = nullptr;             // borrowed; the unit the head feeds now
    float m_fGain = 1.0f;                  // last gain set, 0..1
    float m_afRows[8 * 16] = {};           // speaker rows set one by one (8 speakers x 16 channels)
    DSPCodec* m_pCodecUnit = nullptr;      // lent by the system's pool while a compressed sample plays
    DSPI* m_pReverbSource = nullptr;       // borrowed; the unit feeding the reverb units, null unconnected
    bool m_bReady = false;                 // init created both units
};

} // namespace ZVON
