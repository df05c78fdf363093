// The S3M codec: modules of up to 32 channels and 99 samples (8 or 16 bits, mono or stereo)
// with packed 64-row patterns, played on the tracker core with the S3M effects A to X.
#pragma once

#include "music/MusicSong.h"

namespace ZVON {

class CodecS3M : public MusicSong {
public:
    static constexpr int kPriority = 1300;
    static constexpr int kMaxSamples = 99;
    static constexpr int kMaxPatterns = 256;
    static constexpr int kMaxFileChannels = 32;
    static constexpr unsigned int kHeaderBytes = 96;  // through the channel settings

    // Song flags.
    static constexpr uint16_t kFlagFastSlides = 0x1;

    // The codec's description ("ZVON S3M Codec", sound type 17), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();
    // Refuses a file without "SCRM" at 44 (25), or too short to hold it (22), allocating nothing.
    static ZVON_RESULT checkHeader(Codec* codec);
    // A packed note byte as the player numbers notes: 0 none, 1.. (octave x 12 + semitone + 1),
    // 255 note cut. Notes beyond the period table are no notes.
    static uint8_t noteFromByte(uint8_t value);
    // Period of a 0-based note for a sample of `rate` Hz at middle C; 0 past the table.
    static int notePeriod(int note, unsigned int rate);
    // The mix level the header's master volume byte gives (bit 7, the stereo flag, aside): 64 is
    // 1.0 and the level follows the byte, which is taken as 16 below 16 and as 48 when 0, as the
    // module players take it.
    static float masterLevel(uint8_t value);

    CodecS3M()
    {
        m_pSamples = m_aSamples;
        m_nSampleSlots = kMaxSamples;
    }

    ZVON_RESULT openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo) override;
    ZVON_RESULT updateNote(bool audible) override;
    ZVON_RESULT updateEffects() override;
    float volumeOf(const MusicVirtualChannel& vc, const MusicChannel& channel) const override;

    MusicSample m_aSamples[kMaxSamples];

private:
    ZVON_RESULT readSample(Codec* codec, int index, unsigned int pointer, unsigned int* dataOffset);
    ZVON_RESULT readSampleData(Codec* codec, MusicSample& sample, unsigned int dataOffset, bool sixteen, bool stereo);
    ZVON_RESULT readPattern(Codec* codec, MusicPattern& pattern, unsigned int pointer);
    void volumeSlide(MusicChannel& channel, MusicVirtualChannel& vc) const;
    // A note's start on the row or from a note delay: spawn, sample, period, pan, trigger.
    // A cell naming an instrument: its default volume, tremor restarted, and the vibrato and
    // tremolo phases reset unless their waveforms keep running.
    void takeInstrument(MusicChannel& ch, MusicVirtualChannel& vc, const MusicSample& sample);
    MusicVirtualChannel* startNote(int column, MusicChannel& channel, MusicVirtualChannel* vc, MusicSample* sample,
                                   bool keepPeriod);

    int8_t m_aChannelMap[kMaxFileChannels] = {};  // file channel -> column, -1 unused
    float m_fMasterLevel = 1.0f;                   // masterLevel() of the header's byte
    bool m_abSixteen[kMaxSamples] = {};
    bool m_abStereo[kMaxSamples] = {};
};

} // namespace ZVON
