// The XM codec: modules of up to 64 channels and 128 instruments, each with up to 16 samples (8
// or 16 bits delta-coded, or Ogg Vorbis streams), a 96-note key map, volume and pan envelopes,
// auto-vibrato and fade-out, with patterns of up to 256 rows, played on the tracker core with
// linear or Amiga frequencies and the XM effects 0 to X.
#pragma once

#include "music/MusicSong.h"

namespace ZVON {

// One envelope as stored: up to 12 nodes of (tick, value).
struct MusicEnvelope {
    static constexpr int kMaxPoints = 12;
    uint8_t type = 0;            // bit 0 on, bit 1 sustain, bit 2 loop; 0 with fewer than 2 nodes
    uint8_t numPoints = 0;       // 0..12
    uint16_t points[kMaxPoints][2] = {};  // (tick, value 0..64)
    uint8_t sustain = 0;         // node indices
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
};

struct MusicInstrument {
    static constexpr int kMaxSamples = 16;
    static constexpr int kNotes = 96;
    int numInstrumentSamples = 0;     // 0..16
    MusicSample samples[kMaxSamples]; // sounds owned by the song
    uint8_t keyMap[kNotes] = {};      // sample 0..15 of each note; 16 or more: no sample
    MusicEnvelope volumeEnvelope;     // values 0..64
    MusicEnvelope panEnvelope;        // values 0..64, centre 32
    uint8_t vibratoType = 0;          // 0 sine, 1 square, 2 ramp down, 3 ramp up
    uint8_t vibratoSweep = 0;         // ticks to full depth
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;          // position step per tick, 256 a cycle
    int fadeOut = 0;                  // subtracted from 65536 each tick after key off
};

class CodecXM : public MusicSong {
public:
    static constexpr int kPriority = 1400;
    static constexpr int kMaxInstruments = 128;
    static constexpr int kMaxPatterns = 256;
    static constexpr int kMaxRows = kRowsPerOrder;
    static constexpr uint16_t kFlagLinear = 0x1;  // song flag: the linear frequency table
    static constexpr uint8_t kKeyOff = 255;        // note 97 as patterns hold it

    // The codec's description ("ZVON XM Codec", sound type 21), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();
    // Refuses a file without "Extended Module: " (25), or too short to hold it (22).
    static ZVON_RESULT checkHeader(Codec* codec);
    // Period of a 0-based note in the Amiga table with a fine-tune of -128..127; false (period
    // 0) when the note or the neighbour it reads lies outside the table.
    static bool getAmigaPeriod(int note, int fineTune, int* period);
    // Runs one tick of a streamed song (the hardware music channel's update).
    static ZVON_RESULT updateCallback(ZVON_CODEC_STATE* state);

    ZVON_RESULT openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo) override;
    void releaseSamples() override;
    ZVON_RESULT updateNote(bool audible) override;
    ZVON_RESULT updateEffects() override;
    float volumeOf(const MusicVirtualChannel& vc, const MusicChannel& channel) const override;
    float panOf(const MusicVirtualChannel& vc) const override;
    float frequencyOf(const MusicVirtualChannel& vc) const override;
    int rowsOfOrder(int order) const override;
    // The slide memory, the loop's break row and the fine-tunes effects write into the samples.
    bool addPassState(MusicPassState& state) const override;

    // Period of a 0-based real note (note + relative note) for a sample's fine-tune; 0 when it
    // lies outside the table.
    int notePeriod(int realNote, int fineTune) const;
    // One envelope tick; sets flag in the virtual channel's note flags.
    static void processEnvelope(MusicEnvelopeState& state, MusicVirtualChannel& vc, const MusicEnvelope& envelope,
                                uint8_t flag);
    // Lxx: the envelope moves to tick `position`.
    static void setEnvelopePosition(MusicEnvelopeState& state, const MusicEnvelope& envelope, int position);

    MusicInstrument* m_pInstruments = nullptr;  // owned: m_nNumInstruments
    int m_nNumInstruments = 0;
    uint8_t m_nGlobalVolumeSlideMemory = 0;
    int m_nLoopBreakRow = 0;  // row the next pattern starts on after a pattern loop in this one

private:
    ZVON_RESULT readPattern(Codec* codec, MusicPattern& pattern);
    ZVON_RESULT readInstrument(Codec* codec, int index, uint8_t** work, unsigned int* workSize);
    // A sample header; its loop mode comes back for the data that follows all the headers.
    ZVON_RESULT readSampleHeader(Codec* codec, int instrument, MusicSample& sample, ZVON_MODE* loopMode);
    ZVON_RESULT readSampleData(Codec* codec, MusicSample& sample, ZVON_MODE loopMode, uint8_t** work,
                               unsigned int* workSize);
    // The column's instrument (null for none) and the sample its key map names for the note.
    MusicInstrument* instrumentOf(const MusicChannel& channel, MusicSample** sample);
    MusicVirtualChannel* spawnNewChannel(MusicChannel& channel, MusicVirtualChannel* vc, MusicSample* sample);
    void processNote(const MusicNote& cell, MusicChannel& channel, MusicVirtualChannel& vc,
                     const MusicInstrument* instrument, const MusicSample& sample);
    void processVolumeByte(MusicChannel& channel, MusicVirtualChannel& vc, int volume);
    void instrumentVibrato(MusicVirtualChannel& vc, const MusicInstrument* instrument) const;
};

} // namespace ZVON
