// The MOD codec: Amiga-style modules of 31 samples and 64-row patterns with 1 to 32 channels
// ("M.K.", "M!K!", "FLT4", "6CHN", "8CHN", "xxCH", "xCHN"), played on the tracker core. A MOD
// song never ends by itself: past its last order it starts over.
#pragma once

#include "music/MusicSong.h"

namespace ZVON {

class CodecMOD : public MusicSong {
public:
    static constexpr int kPriority = 1200;
    static constexpr int kNumSamples = 31;
    static constexpr unsigned int kSignatureOffset = 1080;
    static constexpr unsigned int kHeaderBytes = 1084;  // through the signature

    // The codec's description ("ZVON MOD Codec", sound type 12), filled on each call.
    static ZVON_CODEC_DESCRIPTION_EX* getDescriptionEx();
    // Channels a signature at offset 1080 names; 0 when it is no MOD signature (or 0 or more
    // than 32 channels).
    static int channelsFromSignature(const uint8_t signature[4]);
    // Period of a 1-based note for a sample of `rate` Hz at middle C (quarter Amiga units);
    // 0 for a note outside the table.
    static int getAmigaPeriod(int note, unsigned int rate);
    // The 1-based note of an Amiga period; 0 for none (period 0 or too low to be a note).
    static int noteFromPeriod(int period);
    // Refuses a foreign file (25), or a file too short to hold a signature (22), reading nothing
    // else and allocating nothing.
    static ZVON_RESULT checkHeader(Codec* codec);

    CodecMOD()
    {
        m_pSamples = m_aSamples;
        m_nSampleSlots = kNumSamples;
    }

    ZVON_RESULT openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo) override;
    ZVON_RESULT updateNote(bool audible) override;
    ZVON_RESULT updateEffects() override;
    float volumeOf(const MusicVirtualChannel& vc, const MusicChannel& channel) const override;

    MusicSample m_aSamples[kNumSamples];

private:
    ZVON_RESULT readSamples(Codec* codec, const uint8_t* header, ZVON_MODE mode);
};

} // namespace ZVON
