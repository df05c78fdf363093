// Where an audio system of the shell sends its mix: the game's sound engine and the player's
// music player each start one this way. The device unless told otherwise; the environment's
// $RAVELMOOR_AUDIO_OUTPUT wins over the shell's choice of output type, and a WAV file given for
// the run (--audio-out) wins over both: every system writes its blocks after the previous one's.
#pragma once

#include "zvon.h"

#include <string>

struct ZvonOutput {
    // Not explicit: an output type alone is a whole choice.
    ZvonOutput(ZVON_OUTPUTTYPE eType = ZVON_OUTPUTTYPE_AUTODETECT, std::string sWavFile = {})
        : m_eType(eType), m_sWavFile(std::move(sWavFile))
    {
    }

    ZVON_OUTPUTTYPE m_eType;  // AUTODETECT: the device (or what the environment names)
    std::string m_sWavFile;   // non-empty: the non-real-time WAV writer appending to this file

    // A new system with its output chosen, not yet initialised; null when none can be made.
    ZVON::System* create() const;
    // Initialises the system with that many channels. A device that does not open on a machine
    // without a sound card falls back to SDL's dummy driver (the system is then made anew, so
    // pSystem may change; after a failure it holds the last system made, or null).
    ZVON_RESULT start(ZVON::System*& pSystem, int nChannels) const;
};
