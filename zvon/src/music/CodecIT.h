// The IT codec: modules of 64 channels with up to 99 instruments (new-note actions, duplicate
// checks, volume, pan and pitch or filter envelopes of 25 nodes, a 120-note key map) and up to
// 255 samples (8 or 16 bits, mono or stereo, plain or compressed with the tracker's delta coding
// and its double-delta variant), played on the tracker core with up to 64 virtual channels of two
// voices, linear or Amiga frequencies, the effects A to Z with the S commands and the volume
// column, per-note resonant low-pass units and echo plug-ins on the whole mix.
#pragma once

#include "music/MusicSong.h"

namespace ZVON {

class DSPI;

// One envelope as stored: up to 25 nodes of (value, tick). Flags are re-coded on reading:
// 1 on, 2 sustain loop, 4 loop, 8 carry, 0x10 (pitch envelope only) drives the filter.
struct ITEnvelope {
    static constexpr int kMaxNodes = 25;
    uint8_t flags = 0;
    uint8_t numNodes = 0;
    int8_t values[kMaxNodes] = {};
    uint16_t ticks[kMaxNodes] = {};
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
    uint8_t sustainStart = 0;
    uint8_t sustainEnd = 0;
};

struct ITInstrument {
    static constexpr int kNotes = 120;
    uint8_t newNoteAction = 0;       // 0 cut, 1 continue, 2 note off, 3 fade
    uint8_t duplicateCheckType = 0;  // 0 off, 1 note, 2 sample, 3 instrument
    uint8_t duplicateCheckAction = 0;  // 0 cut, 1 note off, 2 fade
    int fadeOut = 0;                 // subtracted from 1024 each tick while fading
    int pitchPanSeparation = 0;      // -32..32
    int pitchPanCenter = 60;         // note 0..119
    int globalVolume = 128;          // 0..128
    uint8_t defaultPan = 0x80;       // bit 7: off; else 0..64
    int filterCutoff = 0;            // bit 7: filter on; low 7 bits the cutoff
    int filterResonance = 0;         // low 7 bits
    uint8_t midiChannel = 0;         // bit 7: route to the mix plug-in of the low 7 bits
    uint8_t keyMap[kNotes][2] = {};  // (mapped note, sample from 1; 0 none)
    ITEnvelope volumeEnvelope;
    ITEnvelope panEnvelope;
    ITEnvelope pitchEnvelope;
};

// What a sample holds beyond the shared record.
struct ITSampleInfo {
    uint8_t flags = 0;               // the file's sample flags
    int globalVolume = 64;           // 0..64
    unsigned int sustainLoopStart = 0;  // frames
    unsigned int sustainLoopEnd = 0;
    uint8_t vibratoSpeed = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
    uint8_t vibratoWaveform = 0;
};

// A pattern column's IT state beyond the shared channel record.
struct ITChannelState {
    uint8_t mappedSample = 0;        // 0-based sample of the last note
    uint8_t mappedNote = 0;          // the note after the key map, 0..119
    int noteVolume = 0;              // 0..64
    int volumeDelta = 0;             // tremolo or tremor offset
    int highOffset = 0;              // SAx
    uint8_t pitchSlideMemory = 0;    // E, F (and G without the separate memory)
    bool portaReached = false;
    uint8_t channelVolumeSlideMemory = 0;
    int retriggerCount = 0;
    uint8_t vibratoKind = 8;         // 8 H, 21 U
    uint8_t vibratoWave = 0;
    uint8_t tremoloWave = 0;
    int panbrelloPos = 0;            // 0..255
    uint8_t panbrelloSpeed = 0;
    uint8_t panbrelloDepth = 0;
    uint8_t panbrelloWave = 0;
    uint8_t specialMemory = 0;
    uint8_t volumeColumnMemory = 0;
    bool disabled = false;           // header pan bit 7: effects run, nothing sounds
};

// A sounding note's IT state beyond the shared virtual channel.
struct ITVoiceState {
    int instrument = -1;             // 0-based; -1 none
    int note = 0;                    // 0..119
    int sampleNumber = -1;           // 0-based
    uint8_t newNoteAction = 0;
    uint8_t envelopeFlags = 0;       // the instrument's volume envelope flags (S77/S78 change bit 0)
    int panDelta = 0;                // panbrello
    int direction = 1;               // 1 forward, -1 backward
    int noteGlobalVolume = 64;       // 0..64
    bool fading = false;
    bool filterOn = false;
    DSPI* lowPass = nullptr;         // borrowed from the song's table; in the graph while filtering
    bool lowPassConnected = false;
};

class CodecIT : public MusicSong {
public:
    static constexpr int kPriority = 1500;
    static constexpr int kChannels = 64;
    static constexpr int kMaxInstruments = 256;
    static constexpr int kMaxSamples = 255;
    static constexpr int kMaxPatterns = 256;
    static constexpr int kMaxRows = kRowsPerOrder;
    static constexpr int kMixPlugins = 50;
    static constexpr uint16_t kFlagInstruments = 0x4;
    static constexpr uint16_t kFlagLinear = 0x8;
    static constexpr uint16_t kFlagOldEffects = 0x10;
    static constexpr uint16_t kFlagPortaMemory = 0x20;  // G has its own memory; envelopes restart under G
    static constexpr uint16_t kFlagMidiConfig = 0x80;
    static constexpr uint16_t kFlagExtendedFilter = 0x1000;
    static constexpr uint8_t kNoteCut = 254;
    static constexpr uint8_t kNoteOff = 255;

    // The codec's description ("ZVON IT Codec", sound type 10), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();
    // Refuses a file without "IMPM" after reading 4 bytes, before anything is allocated.
    static ZVON_RESULT checkHeader(Codec* codec);

    // The tracker compression of one channel: `count` samples from the blocks at source (which
    // holds `sourceBytes`), written every `stride` samples from destination. Each block's
    // 16-bit byte count and its bits stay within the source: a block that runs short ends the
    // sample with what was decoded (the rest stays as it was). ZVON_ERR_FORMAT for a bit width
    // outside the coding; *consumed tells the bytes used.
    static ZVON_RESULT decompress8(const uint8_t* source, unsigned int sourceBytes, int8_t* destination,
                                   unsigned int count, bool doubleDelta, int stride, unsigned int* consumed);
    static ZVON_RESULT decompress16(const uint8_t* source, unsigned int sourceBytes, int16_t* destination,
                                    unsigned int count, bool doubleDelta, int stride, unsigned int* consumed);
    // Unpacks one pattern's rows (64 cells a row) from its packed bytes, each pattern starting
    // with clear masks; rows past the packed bytes stay empty.
    static void unpackPattern(const uint8_t* packed, unsigned int bytes, int rows, MusicNote* notes);
    // Amiga-mode period of note 0..119 for a sample of middle-C rate 8363 (note 60: 1712).
    static int logPeriod(int note);

    CodecIT()
    {
        m_pSamples = m_aSamples;
        m_nSampleSlots = kMaxSamples + 1;
    }

    ZVON_RESULT openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo) override;
    void releaseSamples() override;
    ZVON_RESULT updateNote(bool audible) override;
    ZVON_RESULT updateEffects() override;
    float volumeOf(const MusicVirtualChannel& vc, const MusicChannel& channel) const override;
    float panOf(const MusicVirtualChannel& vc) const override;
    float frequencyOf(const MusicVirtualChannel& vc) const override;
    int rowsOfOrder(int order) const override;
    void onPlay() override;
    bool effectsWhenSilent() const override { return true; }
    // The channel and note states, the mix volume, the fine delay and the slide memory (the units
    // of the graph, filters and echoes, tell their own).
    bool addPassState(MusicPassState& state) const override;

    // The period of a mapped note for a sample's middle-C rate, in the song's table.
    int notePeriod(int note, unsigned int middleCRate) const;
    // The cutoff in Hz of a filtering note (with the pitch envelope's level when it drives the filter).
    float filterHz(int cutoff, int envelopeLevel, bool filterEnvelope) const;
    ITVoiceState& voiceState(const MusicVirtualChannel& vc);
    const ITVoiceState& voiceState(const MusicVirtualChannel& vc) const;
    ITChannelState& channelState(int c) { return m_aChannelState[c]; }
    bool usesLowPass() const { return m_pLowPassUnits != nullptr; }
    bool hasEchoOnMix() const { return m_bEchoOnMix; }
    // The song's mix plug-ins: a record for each "Echo" chunk read, with a unit when the chunk
    // held its parameters.
    bool hasMixPlugin(int slot) const { return slot >= 0 && slot < kMixPlugins && m_aMixPlugins[slot].used; }
    DSPI* mixPluginUnit(int slot) const { return hasMixPlugin(slot) ? m_aMixPlugins[slot].unit : nullptr; }
    uint32_t channelPlugin(int c) const { return m_aChannelPlugins[c]; }

    ITInstrument* m_pInstruments = nullptr;     // owned: m_nNumInstruments
    int m_nNumInstruments = 0;
    MusicSample m_aSamples[kMaxSamples + 1];    // sounds owned by the song
    ITSampleInfo m_aSampleInfo[kMaxSamples + 1];
    int m_nMixVolume = 128;
    int m_nFinePatternDelay = 0;
    uint8_t m_nGlobalVolumeSlideMemory = 0;
    uint16_t m_nCompatibleVersion = 0;

private:
    struct MixPlugin {
        bool used = false;
        DSPI* unit = nullptr;       // owned; the echo; null when the chunk held no parameters
        uint8_t info[128] = {};     // the information block as stored
        bool master() const { return (info[8] & 1) != 0; }
        bool bypass() const { return (info[8] & 2) != 0; }
    };

    ZVON_RESULT readOptionalBlocks(Codec* codec, unsigned int from, unsigned int limit);
    ZVON_RESULT readMixPlugin(Codec* codec, int slot, unsigned int length);
    ZVON_RESULT readInstrument(Codec* codec, unsigned int offset, ITInstrument& ins);
    ZVON_RESULT readSampleHeader(Codec* codec, int index, unsigned int offset, unsigned int* dataOffset,
                                 bool* compressed, bool* isSigned, bool* doubleDelta);
    ZVON_RESULT readSampleData(Codec* codec, int index, unsigned int offset, unsigned int available,
                               bool compressed, bool isSigned, bool doubleDelta);
    ZVON_RESULT readPatterns(Codec* codec, const uint32_t* offsets, unsigned int stored);
    ZVON_RESULT buildGraph(DSPI** voiceTarget) override;
    // Makes a mixing unit of the private graph, active at the output rate.
    ZVON_RESULT makeUnit(int type, DSPI** out);
    void releaseUnits();

    // The per-tick work of every column (the first tick of a row included).
    void updateRow(bool firstTickOfRow);
    void channelFirstTick(int c, const MusicNote& cell);
    void channelEffects(int c, const MusicNote& cell, bool firstTick);
    void volumeColumn(int c, MusicVirtualChannel& vc, int v, bool firstTick, bool noteByte);
    // Gives every note of the column to the output stage.
    void outputChannel(int c);
    void outputNote(int c, MusicVirtualChannel& vc);
    void keyOffNote(MusicVirtualChannel& vc);
    void applyAction(MusicVirtualChannel& vc, int action);  // 0 cut, 1 note off, 2 fade
    void processEnvelope(MusicEnvelopeState& state, MusicVirtualChannel& vc, const ITEnvelope& env, int flags,
                         uint8_t flag, bool clampAtZero);
    int envelopeNodeValue(const MusicVirtualChannel& vc, const ITEnvelope& env, int node, bool pitch) const;
    void sampleVibrato(MusicVirtualChannel& vc);
    void portamento(int c, MusicVirtualChannel& vc);
    // H and U (the kind the column's last depth came with), with their phase.
    void vibrato(int c, MusicVirtualChannel& vc);
    void tremolo(int c, MusicVirtualChannel& vc);
    void panbrello(int c, MusicVirtualChannel& vc);
    bool foreground(const MusicVirtualChannel& vc) const { return !vc.isDummy() && !vc.background; }
    const ITInstrument* instrumentOf(const MusicVirtualChannel& vc) const;
    bool instrumentsInUse() const { return (m_nSongFlags & kFlagInstruments) != 0; }
    void connectLowPass(MusicVirtualChannel& vc, bool on);

    ITChannelState m_aChannelState[kChannels];
    ITVoiceState* m_pVoiceStates = nullptr;     // owned: m_nNumVirtualChannels
    ITVoiceState m_oDummyVoiceState;
    DSPI* m_pGlobalEffectUnit = nullptr;        // owned: mixes into the root (or the echoes on the mix)
    DSPI* m_pChannelHeadUnit = nullptr;         // owned: the voices mix into it
    DSPI** m_pLowPassUnits = nullptr;           // owned: one per virtual channel when any instrument filters
    int m_nLowPassUnits = 0;
    MixPlugin m_aMixPlugins[kMixPlugins];
    uint32_t m_aChannelPlugins[kChannels] = {};
    bool m_bEchoOnMix = false;
    bool m_bAnyFilter = false;
};

} // namespace ZVON
