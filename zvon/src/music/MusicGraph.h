// The private stereo graph a song mixes its voices in: the graph itself, the sound-card unit at its
// root that the voices feed, one block of float scratch for output in another sample format, and
// the pool of software voices the song's notes take.
#pragma once

#include "ZvonTypes.h"

namespace ZVON {

class ChannelPool;
class ChannelSoftware;
class DSPGraph;
class DSPI;
class DSPSoundCard;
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

    // Makes the pool of count software voices feeding target, none of them sent to a reverb.
    // On failure what was made stays until releaseVoices().
    ZVON_RESULT createVoices(SystemI* system, int count, DSPI* target);
    // Frees the pool and every voice made; safe to call more than once.
    void releaseVoices();

    DSPGraph* graph() const { return m_pGraph; }
    DSPSoundCard* targetUnit() const { return m_pTargetUnit; }
    ChannelPool* channelPool() const { return m_pChannelPool; }
    ChannelSoftware* voices() const { return m_pVoices; }

private:
    DSPGraph* m_pGraph = nullptr;          // owned: the private graph the voices live in
    DSPSoundCard* m_pTargetUnit = nullptr; // owned; root of the private graph
    float* m_pMixBuffer = nullptr;         // owned: one block of stereo floats for conversion
    ChannelPool* m_pChannelPool = nullptr; // owned
    ChannelSoftware* m_pVoices = nullptr;  // owned array
    int m_nConstructedVoices = 0;          // of m_pVoices, for a half-finished open
};

} // namespace ZVON
