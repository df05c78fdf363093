// The private stereo graph a song mixes its voices in: the graph itself, the sound-card unit at its
// root that the voices feed, one block of float scratch for output in another sample format, and
// the pool of software voices the song's notes take; and the read and seek loops the MIDI and
// tracker songs share, tick by tick through the graph.
#pragma once

#include "Codec.h"
#include "ZvonTypes.h"

#include <algorithm>

namespace ZVON {

class ChannelPool;
class ChannelSoftware;
class DSPGraph;
class DSPI;
class DSPSoundCard;
class StateSink;
class SystemI;

class MusicGraph {
public:
    MusicGraph() = default;
    MusicGraph(const MusicGraph&) = delete;
    MusicGraph& operator=(const MusicGraph&) = delete;

    // Builds the graph at outputRate (Hz) with room for voices software voices, its root unit
    // named unitName and the conversion block. On failure what was made stays until release().
    ZVON_RESULT create(SystemI* system, const char* unitName, int outputRate, int voices);
    // Pulls frames of interleaved stereo into out, in format; frameBytes is one frame's size there.
    ZVON_RESULT render(unsigned char* out, unsigned int frames, ZVON_SOUND_FORMAT format, unsigned int frameBytes);
    // Frees the unit, the graph and the block; safe to call more than once.
    void release();

    // A song's output: stereo at rate in the format exinfo names, else floats for a software
    // sound and 16-bit samples otherwise. ZVON_ERR_FORMAT when that format has no frame size.
    static ZVON_RESULT describeOutput(ZVON_CODEC_WAVEFORMAT& wf, int rate, ZVON_MODE mode,
                                      const ZVON_CREATESOUNDEXINFO* exinfo);

    // Renders frames of wf into out (none when out is null) under the system's DSP lock, tick by
    // tick, counting each render in mixTick. framesLeft holds what is left of the current tick;
    // when it is used up nextTick(framesDone) moves the song on and sets it again, or returns
    // what ends the read. With flush the graph takes in its pending requests before each render.
    template <class NextTick>
    ZVON_RESULT pull(SystemI* system, unsigned char* out, unsigned int frames, const ZVON_CODEC_WAVEFORMAT& wf,
                     bool flush, int& framesLeft, unsigned int& mixTick, NextTick nextTick)
    {
        unsigned int done = 0;
        while (done < frames) {
            if (framesLeft <= 0) {
                const ZVON_RESULT r = nextTick(done);
                if (r != ZVON_OK) {
                    return r;
                }
            }
            const unsigned int n = std::min(unsigned(framesLeft), frames - done);
            if (out) {
                const ZVON_RESULT r = renderLocked(system, out, n, wf, flush);
                ++mixTick;
                if (r != ZVON_OK) {
                    return r;
                }
                out += size_t(n) * wf.blockalign;
            }
            framesLeft -= int(n);
            done += n;
        }
        return ZVON_OK;
    }

    // Runs update() until pcmPosition (frames, which update moves on) reaches position, or stops
    // growing: a position past what a song can count.
    template <class Update>
    static ZVON_RESULT advanceTo(const unsigned int& pcmPosition, unsigned int position, Update update)
    {
        while (pcmPosition < position) {
            const unsigned int before = pcmPosition;
            const ZVON_RESULT r = update();
            if (r != ZVON_OK) {
                return r;
            }
            if (pcmPosition <= before) {
                break;
            }
        }
        return ZVON_OK;
    }

    // Makes the pool of count software voices feeding target, none of them sent to a reverb.
    // On failure what was made stays until releaseVoices().
    ZVON_RESULT createVoices(SystemI* system, int count, DSPI* target);
    // Frees the pool and every voice made; safe to call more than once.
    void releaseVoices();

    // What the song tells of each voice for addMixState: its place, the same for two voices the
    // song would use alike (a note's two voices take turns: which one played the last note does
    // not matter, only that it did), and whether a channel of the song still holds it.
    struct VoiceRole {
        int place;
        bool held;
    };
    // Adds to sink the state of the graph that shapes the song's next frames: each unit from the
    // root down with its flags and what it keeps, each edge's levels in the order its unit mixes
    // them, and the voices by their places. roles has an entry per voice, byPlace the voice at
    // each place. A voice no channel holds that is silent until played again adds nothing to the
    // mix whatever it keeps, and is left out. False when the graph cannot be put in bytes: edits
    // wait to be applied, or a unit cannot tell its state.
    bool addMixState(StateSink& sink, const VoiceRole* roles, const int* byPlace) const;
    int voiceCount() const { return m_nConstructedVoices; }

    DSPGraph* graph() const { return m_pGraph; }
    DSPSoundCard* targetUnit() const { return m_pTargetUnit; }
    ChannelPool* channelPool() const { return m_pChannelPool; }
    ChannelSoftware* voices() const { return m_pVoices; }

private:
    // Index of the voice whose output leaves from unit, -1 for another unit.
    int voiceOfHead(const DSPI* unit) const;
    bool addUnitState(StateSink& sink, const DSPI& unit, const VoiceRole* roles, int depth) const;
    ZVON_RESULT renderLocked(SystemI* system, unsigned char* out, unsigned int frames, const ZVON_CODEC_WAVEFORMAT& wf,
                             bool flush);

    DSPGraph* m_pGraph = nullptr;          // owned: the private graph the voices live in
    DSPSoundCard* m_pTargetUnit = nullptr; // owned; root of the private graph
    float* m_pMixBuffer = nullptr;         // owned: one block of stereo floats for conversion
    ChannelPool* m_pChannelPool = nullptr; // owned
    ChannelSoftware* m_pVoices = nullptr;  // owned array
    int m_nConstructedVoices = 0;          // of m_pVoices, for a half-finished open
};

} // namespace ZVON
