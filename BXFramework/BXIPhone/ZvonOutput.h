// Where an audio system of the shell sends its mix: the game's sound engine and the player's
// music player each start one this way. The device unless told otherwise; the environment's
// $RAVELMOOR_AUDIO_OUTPUT wins over the shell's choice of output type, and a WAV file given for
// the run (--audio-out) wins over both: every system writes its blocks after the previous one's,
// through the descriptor the shell judged the file by.
// Copies of an output share one record of whether every block reached that file.
#pragma once

#include "zvon.h"

#include <atomic>
#include <memory>
#include <string>

struct ZvonOutput {
    // Not explicit: an output type alone is a whole choice.
    ZvonOutput(ZVON_OUTPUTTYPE eType = ZVON_OUTPUTTYPE_AUTODETECT, std::string sWavFile = {})
        : m_eType(eType), m_sWavFile(std::move(sWavFile))
    {
    }
    // The WAV file written through a descriptor the caller opened and judged (borrowed: it stays
    // open until every system started on this output and its copies is released), never opened
    // by name; name is what messages call it.
    static ZvonOutput toWavDescriptor(int nDescriptor, std::string name)
    {
        ZvonOutput output(ZVON_OUTPUTTYPE_AUTODETECT, std::move(name));
        output.m_nWavDescriptor = nDescriptor;
        return output;
    }
    // The same WAV file and record of it, on another type of output.
    ZvonOutput withType(ZVON_OUTPUTTYPE eType) const
    {
        ZvonOutput other = *this;
        other.m_eType = eType;
        return other;
    }

    ZVON_OUTPUTTYPE m_eType;  // AUTODETECT: the device (or what the environment names)
    std::string m_sWavFile;   // non-empty: the non-real-time WAV writer appending to this file
    int m_nWavDescriptor = -1; // that file's descriptor, when the caller opened it; -1: the writer opens the name

    // A new system with its output chosen, not yet initialised; null when none can be made.
    ZVON::System* create() const;
    // Initialises the system with that many channels. The device opens on a thread of its own:
    // until it is open, and when it never opens (a machine without a sound card, a sound server
    // that does not answer), the system mixes into nothing as time passes.
    ZVON_RESULT start(ZVON::System*& pSystem, int nChannels) const;
    // One update of a system started here. A block the WAV file could not take (a full disk) is
    // remembered: the file is then not whole.
    ZVON_RESULT update(ZVON::System* pSystem) const;
    // Whether the WAV file holds every block the systems started on this output and its copies
    // mixed, with a header that agrees with its length; false, with the reason, when it does not.
    // Read once every system has been released. True without a WAV file.
    bool isWavWhole(std::string* pError) const;

private:
    // The first failure of a system writing the WAV file, ZVON_OK while none; shared by copies.
    std::shared_ptr<std::atomic<int>> m_pWavFailure = std::make_shared<std::atomic<int>>(ZVON_OK);
    void noteWavFailure(ZVON_RESULT nResult) const;
};
