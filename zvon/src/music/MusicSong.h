// The tracker player core shared by the module formats: the records every format fills (notes,
// patterns, samples, music channels, virtual channels), the sequencer's timing and per-tick
// skeleton, and the song's private mixing graph (a root unit, a channel group, a pool of software
// voices, two per virtual channel) that every read pulls tick by tick.
#pragma once

#include "ChannelGroupI.h"
#include "ChannelI.h"
#include "ChannelReal.h"
#include "Codec.h"
#include "DSPGraph.h"
#include "LinkedListNode.h"
#include "music/MusicEffects.h"
#include "music/MusicGraph.h"
#include "music/MusicPassState.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace ZVON {

class DSPI;
class DSPSoundCard;
class MusicSong;
class SoundI;

// One sample slot. middleCRate is the rate in Hz at which the reference note plays.
struct MusicSample {
    SoundI* sound = nullptr;         // owned by the song; null for an empty slot
    unsigned int middleCRate = 8363; // Hz
    uint8_t defaultVolume = 0;       // 0..64 (a file may store more; it is kept)
    uint8_t defaultPan = 128;        // 0 left .. 255 right (formats with sample pans)
    unsigned int loopStart = 0;      // frames
    unsigned int loopLength = 0;     // frames; the whole sample when it does not loop
    int relativeNote = 0;            // semitones added to the played note (XM)
    int fineTune = 0;                // -128..127, 1/128 of a semitone (XM)
    unsigned int lengthBytes = 0;    // stored data bytes (XM)
    int bits = 1;                    // bytes per value: 1 for 8-bit, 2 for 16-bit data
    int channels = 1;                // 2 for stereo XM data (all left, then all right)
};

// One cell of a pattern: five bytes in file order.
struct MusicNote {
    uint8_t note;        // 0 none; the format's numbering (1-based), 255 note cut in S3M
    uint8_t instrument;  // 1-based; 0 none
    uint8_t volume;      // volume column + 1; 0 none (formats without one store 0)
    uint8_t effect;
    uint8_t param;
};
static_assert(sizeof(MusicNote) == 5, "a note is five bytes");

struct MusicPattern {
    int rows = 0;
    MusicNote* notes = nullptr;  // owned (pool memory): rows x numChannels, row-major
};

struct MusicEnvelopeState {
    int tick = 0;       // envelope position in ticks
    int point = 0;      // node the envelope moves towards
    int value = 0;      // 16.16 fixed point
    int level = 0;      // integer value applied
    int delta = 0;      // 16.16 change per tick
    bool stopped = false;
};

// Pending changes the apply step carries to a virtual channel's voice.
enum : uint8_t {
    kMusicFrequency = 0x1,
    kMusicVolume = 0x2,
    kMusicPan = 0x4,
    kMusicTrigger = 0x8,
    kMusicStop = 0x20,
};

// One playing note: a logical channel driving one of two voices, with the note's state.
struct MusicVirtualChannel {
    LinkedListNode node;             // in its music channel's list; data = this; unlinked points to itself
    int index = 0;                   // in the song's pool, and of its logical channel
    bool inUse = false;              // taken by spawnNewVirtualChannel
    bool voiceFlip = false;          // the next note uses the second voice
    ChannelI channel;                // drives the voice
    MusicSample* sample = nullptr;   // borrowed; what plays
    MusicSong* song = nullptr;       // borrowed; the owner
    bool background = false;
    uint8_t noteFlags = 0;           // kMusic* bits
    int period = 0;                  // quarter Amiga units
    int volume = 0;                  // 0..64
    int pan = 128;                   // 0..255
    int volumeDelta = 0;             // tremolo offset added to volume
    int periodDelta = 0;             // vibrato or arpeggio offset added to period
    unsigned int startOffset = 0;    // frame of the next trigger; cleared after use
    MusicEnvelopeState volumeEnvelope;
    MusicEnvelopeState panEnvelope;
    MusicEnvelopeState pitchEnvelope;
    int fadeOutVolume = 1024;
    int autoVibratoPos = 0;
    int autoVibratoSweep = 0;
    bool keyOff = false;

    // Clears the note state (not the list links, index, song nor the logical channel).
    void clearState();
    // Returns a finished virtual channel to the pool; one still sounding stays.
    ZVON_RESULT cleanUp();
    bool isDummy() const;
};

// One pattern column. Its list holds the virtual channels playing for it; the first is the
// current one, and an empty list means the column has no sounding note.
struct MusicChannel {
    LinkedListNode head;
    uint8_t sampleIndex = 0;     // 0-based sample (or instrument)
    uint8_t note = 0;            // last note that triggered (the format's numbering)
    int notePeriod = 0;          // period of that note
    uint8_t lastEffect = 0;
    int pan = 128;               // 0..255, from the song's default pans at play
    int offsetMemory = 0;
    int defaultVolume = 64;
    float volume = 1.0f;         // 0..1, setMusicChannelVolume; survives a restart
    int portaTarget = 0;
    uint8_t portaSpeed = 0;
    int8_t vibratoPos = 0;       // -32..31
    uint8_t vibratoSpeed = 0;
    uint8_t vibratoDepth = 0;
    int8_t tremoloPos = 0;       // -32..31
    uint8_t tremoloSpeed = 0;
    uint8_t tremoloDepth = 0;
    int loopRow = 0;
    int loopCount = 0;
    uint8_t waveControl = 0;     // low nibble vibrato, high nibble tremolo waveform; 4..15 keep the phase
    // S3M effect memories.
    uint8_t portaMemory = 0;     // E and F
    uint8_t volumeSlideMemory = 0;  // D, K and L
    uint8_t retrigVolume = 0;
    uint8_t retrigTicks = 0;
    uint8_t tremorCount = 0;
    uint8_t tremorOn = 0;
    uint8_t tremorOff = 0;
    uint8_t arpeggioMemory = 0;
    // XM memories.
    uint8_t realNote = 0;            // note + the sample's relative note, 0-based
    uint8_t portaUpMemory = 0;
    uint8_t portaDownMemory = 0;
    uint8_t finePortaUpMemory = 0;
    uint8_t finePortaDownMemory = 0;
    uint8_t extraFineUpMemory = 0;
    uint8_t extraFineDownMemory = 0;
    uint8_t fineVolumeMemory = 0;
    uint8_t panSlideMemory = 0;

    // The column's current virtual channel; null when nothing sounds.
    MusicVirtualChannel* current() const
    {
        return head.isEmpty() ? nullptr : static_cast<MusicVirtualChannel*>(head.getNext()->getData());
    }
    // Clears every field except the list and volume.
    void clearState();
    // The vibrato and tremolo waveforms 0..15 (4 and up keep their phase on a new note).
    void setVibratoWaveform(int waveform) { waveControl = uint8_t((waveControl & 0xF0) | (waveform & 0x0F)); }
    void setTremoloWaveform(int waveform) { waveControl = uint8_t((waveControl & 0x0F) | (waveform & 0x0F) << 4); }
    // A new note or instrument: the vibrato and tremolo start their waves again, unless their
    // waveform keeps the phase.
    void restartWaves()
    {
        if ((waveControl & 0x0F) < 4) {
            vibratoPos = 0;
        }
        if ((waveControl >> 4) < 4) {
            tremoloPos = 0;
        }
    }
};

// The voice a streamed song is played on (XM); its start, stop, pause and volume drive the song.
class ChannelMusic : public ChannelReal {
public:
    ChannelMusic() = default;
    ~ChannelMusic() override = default;
    ZVON_RESULT start() override;
    ZVON_RESULT updateStream() override;
    ZVON_RESULT stop() override;
    ZVON_RESULT setPaused(bool paused) override;
    ZVON_RESULT setVolume(float volume) override;

    MusicSong* m_pSong = nullptr;  // borrowed; the owner
};

// Shared read-only tables.
extern const uint8_t gSineTable[32];
extern const int8_t gFineSineTable[256];
extern const int gPeriodTable[134];
extern const unsigned int gFineTuneRates[16];
constexpr int kPeriodTableNotes = 132;  // entries that hold periods; 132 and 133 are 0

// A stand-in so that effect code never tests for null: the dummy sample plays nothing (read
// only; each song has a dummy virtual channel of its own, MusicSong::dummyVirtualChannel).
extern MusicSample gDummySample;

// The song: the sequencer and its mixing graph; the effect steps the formats share come from
// MusicEffects.
class MusicSong : public MusicEffects {
public:
    static constexpr int kMaxChannels = 64;
    static constexpr int kMaxOrders = 256;
    static constexpr int kRowsPerOrder = 256;  // flags per order in the visited-row table
    static constexpr unsigned int kUnknownLength = 0xFFFFFFFFu;
    // The module players split a centred note's amplitude between the two sides where our voices
    // keep its power (each side sqrt(1/2) of the voice): S3M and XM voices are scaled by this so
    // that a centred note plays at the players' level and a mix that fits their range fits ours.
    static constexpr float kCentredLevel = 0.70710678f;

    MusicSong();
    virtual ~MusicSong() = default;
    MusicSong(const MusicSong&) = delete;
    MusicSong& operator=(const MusicSong&) = delete;

    ZVON_RESULT play(bool fromOpen);
    ZVON_RESULT stop();
    ZVON_RESULT setBPM(int bpm);
    // ZVON_ERR_CHANNEL_ALLOC-like 33 when every virtual channel is in use (nothing changes).
    ZVON_RESULT spawnNewVirtualChannel(MusicChannel* channel, MusicSample* sample, MusicVirtualChannel** out);
    ZVON_RESULT playSound(MusicSample* sample, MusicVirtualChannel* vc, bool addChannelUnit);
    static ZVON_RESULT fineTune2Hz(unsigned char fineTune, unsigned int* hz);
    static int period2HZ(int period) { return 14317056 / period; }

    ZVON_RESULT getLengthInternal(unsigned int* out, ZVON_TIMEUNIT unit) const;
    ZVON_RESULT getPositionInternal(unsigned int* out, ZVON_TIMEUNIT unit) const;
    ZVON_RESULT setMusicChannelVolumeInternal(int channel, float volume);
    ZVON_RESULT getMusicChannelVolumeInternal(int channel, float* volume) const;
    ZVON_RESULT getHardwareMusicChannel(ChannelReal** out);

    // The skeleton shared by the formats.
    ZVON_RESULT readInternal(void* buffer, unsigned int bytes, unsigned int* bytesRead);
    ZVON_RESULT setPositionInternal(unsigned int position, ZVON_TIMEUNIT unit);
    ZVON_RESULT calculateLength();
    ZVON_RESULT update(bool audible);
    // The apply step on a column's current virtual channel (the dummy's changes go nowhere).
    void applyNote(MusicChannel& channel);

    // Callbacks every format's description points at; the song is the state's plugin data.
    static MusicSong* fromState(ZVON_CODEC_STATE* state) { return static_cast<MusicSong*>(state->plugindata); }
    static ZVON_RESULT closeCallback(ZVON_CODEC_STATE* state);
    static ZVON_RESULT readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead);
    static ZVON_RESULT setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit);
    static ZVON_RESULT getLengthCallback(ZVON_CODEC_STATE* state, unsigned int* length, ZVON_TIMEUNIT unit);
    static ZVON_RESULT getPositionCallback(ZVON_CODEC_STATE* state, unsigned int* position, ZVON_TIMEUNIT unit);
    static ZVON_RESULT getMusicNumChannelsCallback(ZVON_CODEC_STATE* state, int* channels);
    static ZVON_RESULT setMusicChannelVolumeCallback(ZVON_CODEC_STATE* state, int channel, float volume);
    static ZVON_RESULT getMusicChannelVolumeCallback(ZVON_CODEC_STATE* state, int channel, float* volume);
    static ZVON_RESULT getHardwareMusicChannelCallback(ZVON_CODEC_STATE* state, Channel** channel);
    // The probe every format with a fixed signature shares: records type on the codec, then reads
    // bytes (at most 32) at offset of a file that has flags and compares them with signature.
    static ZVON_RESULT checkSignature(Codec* codec, ZVON_SOUND_TYPE type, unsigned int offset, const char* signature,
                                      unsigned int bytes);
    // A format's description, filled on the first call only: its name and type, an open that
    // makes a song of type T in the codec's memory (openSong), what every song format shares
    // (version, units, the callbacks above) and what finish(description) adds.
    template <class T, class Finish = void (*)(ZVON_CODEC_DESCRIPTION_EX&)>
    static ZVON_CODEC_DESCRIPTION_EX* describeSong(ZVON_CODEC_DESCRIPTION_EX& description, const char* name,
                                                   ZVON_SOUND_TYPE type,
                                                   Finish finish = [](ZVON_CODEC_DESCRIPTION_EX&) {});
    // Opens a song of type T in the codec's memory: construction, T::openInternal, and on
    // failure everything given back so that the probe can move on.
    template <class T>
    static ZVON_RESULT openSong(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo);

    // The format's parts.
    virtual ZVON_RESULT openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo) = 0;
    // Releases the sample sounds (and instruments) the format made; by default the sounds of
    // the sample slots the format handed over.
    virtual void releaseSamples() { releaseSampleSounds(m_pSamples, m_nSampleSlots); }
    virtual ZVON_RESULT updateNote(bool audible) = 0;
    virtual ZVON_RESULT updateEffects() = 0;
    virtual float volumeOf(const MusicVirtualChannel& vc, const MusicChannel& channel) const = 0;
    virtual float panOf(const MusicVirtualChannel& vc) const;
    virtual float frequencyOf(const MusicVirtualChannel& vc) const;
    // Rows of the pattern an order plays (MOD and S3M: 64).
    virtual int rowsOfOrder(int order) const;
    // Called at the end of play, once the shared state is reset (the format resets its own).
    virtual void onPlay() {}
    // True when the ticks after a row's first run their effects during a silent length
    // measurement too (formats whose effects change the tempo there).
    virtual bool effectsWhenSilent() const { return false; }
    // Adds the format's own playback state (what the shared records do not hold) to state, for
    // the seek's comparison of two passes; false when the song's state cannot be put in bytes.
    virtual bool addPassState(MusicPassState& state) const
    {
        (void)state;
        return true;
    }
    // Builds the format's units between the voices and the root unit once the private graph
    // exists; *voiceTarget is the unit the voices mix into (the root unit by default).
    virtual ZVON_RESULT buildGraph(DSPI** voiceTarget);

    // Opening's common tail: wave format, private graph, voices, length, play.
    ZVON_RESULT finishOpen(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo, const char* unitName);
    // Frees what the song allocated (safe on a half-opened song).
    void closeSong();
    // A column's current virtual channel, or the dummy with the dummy sample.
    MusicVirtualChannel* currentOrDummy(MusicChannel& channel);
    // The virtual channel a note starts on: vc itself, or when vc is the dummy a virtual channel
    // spawned for the column (the dummy still when every one is in use, and the note is lost).
    MusicVirtualChannel* noteChannel(MusicChannel& channel, MusicVirtualChannel* vc, MusicSample* sample);
    // Sample slot index (0-based) of the format's sample array, or the dummy sample from
    // m_nNumSamples on.
    MusicSample* sampleAt(int index) const
    {
        return index >= 0 && index < m_nNumSamples ? &m_pSamples[index] : &gDummySample;
    }
    // Makes a sample's sound: frames of the format and channel count, played at frequency Hz,
    // looping with loopMode over the sample's loopStart and loopLength (ZVON_MODE_LOOP_OFF: once
    // through). The data is filled in afterwards (lock, or fillSampleSound).
    static ZVON_RESULT createSampleSound(Codec* codec, MusicSample& sample, ZVON_SOUND_FORMAT format, int channels,
                                         unsigned int frames, unsigned int frequency, ZVON_MODE loopMode);
    // Of `claimed` bytes of a sample's data from file offset `offset` (a length its header
    // gives), those the file holds: every format sizes its samples' memory by this, never by the
    // claim (a header may name two gigabytes in a file of four kilobytes).
    static unsigned int bytesPresent(Codec* codec, uint64_t offset, uint64_t claimed);
    // Reads up to `bytes` from the file's position into new pool memory *data (at least one byte
    // of it) that the caller frees; *got is what the file held, a file that ends early being no
    // error. On failure nothing stays allocated.
    static ZVON_RESULT readBlock(Codec* codec, unsigned int bytes, uint8_t** data, unsigned int* got);
    // Copies bytes of PCM into the start of a sample's sound: the sound's data (endSampleAtData).
    static ZVON_RESULT fillSampleSound(MusicSample& sample, const void* pcm, unsigned int bytes);
    // The sample's sound holds `frames` frames of data from its start: it ends where they do
    // (SoundI::endAtData, where every sound's length meets its data), and the sample's loop
    // with it.
    static void endSampleAtData(MusicSample& sample, unsigned int frames);
    // Note cut: silences the note on tick `tick` of the row.
    void noteCut(MusicVirtualChannel& vc, int tick) const;
    // Set speed: a parameter above 31 is a tempo in BPM, 1..31 ticks a row, 0 nothing.
    void setSpeedOrBPM(int param);
    // Position jump to row 0 of an order, marking the row jumped; an order past the song's last is
    // the first, or with wrap false (XM) itself, which ends the song once the row has played.
    void patternJump(int order, bool wrap = true);
    // Pattern delay: the row plays `rows` times more, at the speed the row leaves: a later column
    // of the same row may set the speed, so the delay is counted again once the row's first tick
    // is over.
    void patternDelay(int rows)
    {
        m_nPatternDelayRows = rows;
        m_nPatternDelayTicks = rows * m_nSpeed;
    }
    // Pattern break to a row (0 from rows on) of the next order, or of the order a jump earlier on
    // the same row chose; an order past the song's last wraps to the first. MOD, S3M and XM write the row
    // as the decimal digits xy of the parameter and break to row 0 past 63; IT writes it whole and
    // breaks to row 0 past the pattern's end.
    void patternBreak(int row, int rows);
    // The pattern loop effect: y 0 marks the current row as the loop start, y > 0 jumps back
    // there y times.
    void patternLoop(MusicChannel& channel, int y);
    // Releases the sounds of samples[0..count) (the format's releaseSamples).
    static void releaseSampleSounds(MusicSample* samples, int count);
    // Marks (order, row) visited; true when it was already: the song has come round and is
    // finished.
    bool visitRow();
    void clearVisited(int order, int fromRow, int toRow);
    // Plays the song on silently for frames frames, as a read would (going round at its end when
    // the sound loops); whole passes are skipped where that is exact (see the comment inside).
    ZVON_RESULT seekForward(unsigned int frames);
    // The frame a read has reached since play.
    unsigned int currentFrame() const
    {
        return m_nFrameBase + m_nPCMPosition - unsigned(std::max(m_nSamplesLeftInTick, 0));
    }
    // The frame a read has reached since the song last started from its top (its place in the
    // song, once a looping seek has gone round its end).
    unsigned int songFrame() const { return m_nPCMPosition - unsigned(std::max(m_nSamplesLeftInTick, 0)); }
    // The whole state that shapes the song's next frames, in bytes: the sequencer's, every column's,
    // note's and the format's own, the sample tunings effects rewrite, the shared random
    // generator, and the mix (its units, voices and levels). kNotNow while the graph has edits to
    // apply; kNever for a song whose state cannot be put in bytes (see addPassState and
    // MusicGraph::addMixState).
    enum class PassCapture { kCaptured, kNotNow, kNever };
    PassCapture capturePassState(MusicPassState& state) const;
    // Makes the m_nNumChannels music channels at open, and tells the codec's tags their number.
    ZVON_RESULT allocChannels(Codec* codec);
    // Every channel of a pattern cell lookup; null when the pattern is absent.
    const MusicNote* rowNotes(int order, int row) const;
    // Column c of a row rowNotes gave; an empty cell when the row is absent (null).
    static const MusicNote& cellAt(const MusicNote* notes, int c);
    // One pass of a row's tick over the columns: column(c, cell, channel, vc) for each column c
    // with its cell (an empty one where the row is absent) and its current virtual channel (the
    // dummy when nothing sounds); then, with apply, the column's changes go to its voice.
    template <class Column>
    void forEachColumn(const MusicNote* notes, bool apply, Column& column)
    {
        for (int c = 0; c < m_nNumChannels; ++c) {
            MusicChannel& channel = *m_apChannels[c];
            column(c, cellAt(notes, c), channel, currentOrDummy(channel));
            if (apply) {
                applyNote(channel);
            }
        }
    }
    // A tick's start on a column after the row's first: the offsets and the pending changes of
    // the tick before clear.
    static void beginTick(MusicVirtualChannel& vc)
    {
        vc.volumeDelta = 0;
        vc.periodDelta = 0;
        vc.noteFlags = 0;
    }
    // A row's start on a column: the volume a tremolo (tremoloEffect) left behind is kept when the
    // row's effect is another, the effect is remembered, and the note's offsets and flags clear.
    static void beginRow(MusicChannel& channel, MusicVirtualChannel& vc, uint8_t effect, uint8_t tremoloEffect);
    // What a row's start on a column leaves: the column's sample, and the note's volume, period
    // and pan before the row, which a note delay puts back.
    struct RowStart {
        MusicSample* sample;
        int volume;
        int period;
        int pan;
    };
    // A row's start in a format without instruments (MOD, S3M): the cell's sample becomes the
    // column's, then beginRow.
    RowStart startRow(const MusicNote& cell, MusicChannel& channel, MusicVirtualChannel& vc, uint8_t tremoloEffect);
    // A row's first tick in such a format: nothing when the row was visited before (the song has
    // come round); else on each column startRow, then column(c, cell, channel, vc, start) plays
    // the cell, and with apply its changes go to the column's voice.
    template <class Column>
    void playRow(bool apply, uint8_t tremoloEffect, Column& column)
    {
        if (visitRow()) {
            return;
        }
        auto started = [&](int c, const MusicNote& cell, MusicChannel& channel, MusicVirtualChannel* vc) {
            column(c, cell, channel, vc, startRow(cell, channel, *vc, tremoloEffect));
        };
        forEachColumn(rowNotes(m_nOrder, m_nRow), apply, started);
    }
    // What the row step of the extended effects takes from the format.
    struct ExtendedQuirks {
        bool memories;        // XM: fine portamento and fine volume slides of y 0 reuse their last y
        bool sampleFineTune;  // XM: 5 sets the playing sample's fine-tune; MOD and S3M retune the
                              // row's sample's middle-C rate
        bool restoresPan;     // XM: the note delay's hold puts the pan back too
    };
    // The row step of the extended effect xy (MOD's and XM's E; S3M's S renumbered as E): 1 and 2
    // fine portamento up and down by y * 4 periods, 4 and 7 the vibrato and tremolo waveforms, 5
    // the fine-tune, 6 the pattern loop, 8 the pan y * 16, 10 and 11 fine volume slides up and
    // down, 13 a note delay's hold (the note's volume and period before the row put back, the
    // row's changes held back), 14 the pattern delay. False for another x: the format's own.
    bool extendedRow(int x, int y, MusicChannel& channel, MusicVirtualChannel& vc, const RowStart& before,
                     const ExtendedQuirks& quirks);
    // The tick step of the extended effect xy (MOD's and XM's E, S3M's S) after a row's first: C
    // cuts the note on tick y; 9 re-sends retriggerFlags every y ticks (S3M, whose retrigger is an
    // effect of its own, gives none); D starts the row's note on tick y (startNote() answers the
    // virtual channel it plays on) and holds back what the tick changed on the row's other ticks.
    template <class StartNote>
    void extendedTick(int x, int y, MusicVirtualChannel*& vc, uint8_t retriggerFlags, StartNote startNote) const;
    // What the tick step of the effects MOD and XM number alike takes from the format.
    struct TickQuirks {
        int portaUp;             // the portamentos' speeds and the volume slide's xy: MOD's row
        int portaDown;           // parameter, XM's memories
        int volumeSlide;
        uint8_t retriggerFlags;  // what the retrigger (E9y) re-sends
    };
    // One tick after a row's first of the effects MOD and XM number alike: 1 and 2 portamento up
    // and down, 3 tone portamento, 4 vibrato, 5 and 6 tone portamento and vibrato with the volume
    // slide, 7 tremolo (waveform 3 a sine), 10 the volume slide, 14 extendedTick. The portamentos
    // drop a period offset the tick set before them (XM's volume column vibrato). False for
    // another effect, which the format plays itself.
    template <class StartNote>
    bool tickSharedEffect(const MusicNote& cell, MusicChannel& channel, MusicVirtualChannel*& vc,
                          const TickQuirks& quirks, StartNote startNote);
    // One tick of the arpeggio xy (MOD's and XM's 0, S3M's J; param 0 does nothing): the period
    // offset of the note arpeggioSemitones up, periodOf(note) the format's period of a note (0 past
    // its table, where the base note sounds; with baseOnTable, XM's, also for a base past it), or 64
    // periods a semitone with linearPeriods. A tick of 0 semitones keeps the offset the tick set
    // before (XM's volume column vibrato).
    template <class PeriodOf>
    void arpeggio(MusicVirtualChannel& vc, int param, int note, bool linearPeriods, bool baseOnTable,
                  PeriodOf periodOf) const;

    // State, shared part.
    MusicSample* m_pSamples = nullptr;              // borrowed: the format's own sample array, or null
    int m_nSampleSlots = 0;                         // entries of m_pSamples
    SystemI* m_pSystem = nullptr;                   // borrowed
    Codec* m_pCodec = nullptr;                      // borrowed; the codec object that holds the song
    ZVON_CODEC_WAVEFORMAT* m_pWaveFormat = nullptr; // owned (pool memory)
    char m_sSongName[256] = {};
    MusicPattern* m_pPatterns = nullptr;            // owned: m_nNumPatternsAllocated entries
    MusicGraph m_oGraph;                            // the private graph the voices live in
    uint8_t* m_pVisitedRows = nullptr;              // owned: numOrders x 256 flags, or null
    uint8_t m_aOrderList[kMaxOrders] = {};
    int m_nNumChannels = 0;                         // 1..64
    MusicChannel* m_apChannels[kMaxChannels] = {};  // owned
    int m_nNumVirtualChannels = 0;
    MusicVirtualChannel* m_pVirtualChannels = nullptr;  // owned array
    // Takes the effects of columns without a sounding note and notes that find no room, so that
    // effect code never tests for null. One per song: songs play on several threads at once.
    MusicVirtualChannel m_oDummyVirtualChannel;
    ChannelGroupI m_oChannelGroup;                  // every voice of the song; its target is the root unit
    bool m_bGroupReady = false;
    ChannelMusic m_oHardwareChannel;
    int m_nSamplesLeftInTick = 0;                   // frames
    int m_nSamplesPerTick = 0;                      // frames at the output rate
    unsigned int m_nPCMPosition = 0;                // frames of every tick run since play (or since a seek went round)
    unsigned int m_nFrameBase = 0;                  // frames of the passes a seek went round (or skipped) since play
    uint64_t m_nTicksRun = 0;                       // ticks update() has run since the open
    unsigned int m_nMixTick = 0;
    int m_nDefaultSpeed = 6;
    int m_nDefaultBPM = 125;
    uint8_t m_aDefaultPan[kMaxChannels] = {};       // 0..255
    uint8_t m_aDefaultVolume[kMaxChannels] = {};
    uint8_t m_nDefaultGlobalVolume = 64;
    int m_nNumOrders = 0;
    int m_nNumPatterns = 0;
    int m_nNumPatternsAllocated = 0;
    int m_nNumSamples = 0;
    int m_nRestartOrder = 0;
    float m_fMasterSpeed = 1.0f;                    // tempo multiplier; 0 renders nothing
    float m_fPanSeparation = 0.8f;
    int m_nGlobalVolume = 64;
    bool m_bPlaying = false;
    bool m_bFinished = false;
    bool m_bContinueAfterEnd = false;
    bool m_bTickAudible = true;                     // the running tick drives the voices
    int m_nTick = 0;
    int m_nSpeed = 6;                               // ticks per row
    int m_nBPM = 125;
    int m_nRow = 0;
    int m_nOrder = 0;
    int m_nPatternDelayTicks = 0;
    int m_nPatternDelayRows = 0;                    // a delay the running row's first tick asked for
    int m_nNextRow = -1;                            // -1: none pending
    int m_nNextOrder = -1;
    bool m_bJumped = false;                         // a position jump on the running row chose m_nNextOrder
    uint16_t m_nSongFlags = 0;
    int m_nOutputRate = 48000;                      // Hz

private:

    int m_nConstructedVirtualChannels = 0;  // of m_pVirtualChannels
    // Owned (pool memory), an entry per voice: capturePassState's account of the voices.
    MusicGraph::VoiceRole* m_pVoiceRoles = nullptr;
    int* m_pVoicesByPlace = nullptr;
};

template <class T, class Finish>
ZVON_CODEC_DESCRIPTION_EX* MusicSong::describeSong(ZVON_CODEC_DESCRIPTION_EX& description, const char* name,
                                                   ZVON_SOUND_TYPE type, Finish finish)
{
    return Codec::describeOnce(description, [&](ZVON_CODEC_DESCRIPTION_EX& d) {
        Codec::describe(d, name, type,
                        ZVON_TIMEUNIT_PCM | ZVON_TIMEUNIT_MODORDER | ZVON_TIMEUNIT_MODROW | ZVON_TIMEUNIT_MODPATTERN,
                        Codec::extensionSize(int(sizeof(T))), &openSong<T>, &closeCallback, &readCallback,
                        &setPositionCallback);
        d.defaultasstream = 1;
        d.getlength = &getLengthCallback;
        Codec::describeOptional<MusicSong>(d);
        finish(d);
    });
}

template <class StartNote>
void MusicSong::extendedTick(int x, int y, MusicVirtualChannel*& vc, uint8_t retriggerFlags, StartNote startNote) const
{
    if (x == 12) {
        noteCut(*vc, y);
    } else if (x == 9) {
        if (y && m_nTick % y == 0) {
            vc->noteFlags |= retriggerFlags;
        }
    } else if (x == 13) {
        if (m_nTick == y) {
            vc = startNote();
        } else {
            vc->noteFlags &= uint8_t(~(kMusicVolume | kMusicFrequency | kMusicPan | kMusicTrigger));
        }
    }
}

template <class StartNote>
bool MusicSong::tickSharedEffect(const MusicNote& cell, MusicChannel& ch, MusicVirtualChannel*& vc,
                                 const TickQuirks& quirks, StartNote startNote)
{
    auto volumeSlide = [&]() {
        vc->volume = slideUpOrDown(vc->volume, quirks.volumeSlide, 64);
        vc->noteFlags |= kMusicVolume;
    };
    switch (cell.effect) {
    case 1:
        vc->periodDelta = 0;
        vc->period = portaUp(vc->period, quirks.portaUp);
        vc->noteFlags |= kMusicFrequency;
        return true;
    case 2:
        vc->periodDelta = 0;
        vc->period = portaDown(vc->period, quirks.portaDown);
        vc->noteFlags |= kMusicFrequency;
        return true;
    case 3:
        vc->periodDelta = 0;
        portamento(ch, *vc);
        return true;
    case 4: vibrato(ch, *vc, 4); return true;
    case 5:
        vc->periodDelta = 0;
        portamento(ch, *vc);
        volumeSlide();
        return true;
    case 6:
        vibrato(ch, *vc, 4);
        volumeSlide();
        return true;
    case 7: tremolo(ch, *vc, false); return true;
    case 10: volumeSlide(); return true;
    case 14: extendedTick(cell.param >> 4, cell.param & 0x0F, vc, quirks.retriggerFlags, startNote); return true;
    default: return false;
    }
}

template <class PeriodOf>
void MusicSong::arpeggio(MusicVirtualChannel& vc, int param, int note, bool linearPeriods, bool baseOnTable,
                         PeriodOf periodOf) const
{
    if (param) {
        const int offset = arpeggioSemitones(param, m_nTick);
        if (offset && linearPeriods) {
            vc.periodDelta = -offset * 64;
        } else if (offset) {
            const int base = periodOf(note);
            const int shifted = periodOf(note + offset);
            vc.periodDelta = shifted && (base || !baseOnTable) ? shifted - base : 0;
        }
        vc.noteFlags |= kMusicFrequency;
    }
}

template <class T>
ZVON_RESULT MusicSong::openSong(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    Codec* codec = Codec::fromState(state);
    state->numsubsounds = 0;
    state->waveformat = nullptr;
    // Foreign files are turned away before anything is made.
    const ZVON_RESULT check = T::checkHeader(codec);
    if (check != ZVON_OK) {
        return check;
    }
    T* song = new (codec->extension<T>()) T();
    state->plugindata = static_cast<MusicSong*>(song);
    const ZVON_RESULT result = song->openInternal(codec, mode, exinfo);
    if (result != ZVON_OK) {
        closeCallback(state);
    }
    return result;
}

} // namespace ZVON
