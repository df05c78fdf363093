// MIDI channels and their voices: channel messages, the instrument and region a note takes from
// the bank, voice stealing, and the articulation every voice follows (volume and pitch
// envelopes, the LFO, velocity and the channel's controllers).
#include "music/CodecMIDI.h"

#include "ChannelPool.h"
#include "ChannelReal.h"
#include "DSPGraph.h"
#include "MathConstants.h"
#include "SoundI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ZVON {

namespace {

std::array<float, 128> makeTimeCents()
{
    std::array<float, 128> t{};
    for (int i = 0; i < 128; ++i) {
        t[size_t(i)] = float(1000.0 * std::pow(2.0, -10.0 + i * 31.0 / 256.0));
    }
    return t;
}

// Gains in half-decibel steps, so an index is 192 plus twice the decibel value. Index 180 is -6
// dB, a gain of about 0.501, and index 192 is exactly 1.
std::array<float, 193> makeDBToLinear()
{
    std::array<float, 193> t{};
    for (int i = 0; i < 193; ++i) {
        t[size_t(i)] = float(std::pow(10.0, (i - 192) / 2.0 / 20.0));
    }
    return t;
}

// Floor for the volume envelope's release, applied at the end of setUpArticulators, so a bank
// without a release time still fades over 50 ms.
constexpr float kMinReleaseMs = 50.0f;
// About -60 dB. Below this a voice already in its release is given back instead of playing out the
// rest of its ramp.
constexpr float kSilentVolume = 1.0f / 1024.0f;
constexpr int kAbsentScale = int(0x80000000u);
constexpr int kSustainMarker = 0x8000000;

// The flag of a connection source; 0 for a source outside the table (always counted).
unsigned int flagOf(uint16_t source)
{
    switch (source) {
    case CONN_SRC_NONE: return CONN_SRC_FLAG_NONE;
    case CONN_SRC_LFO: return CONN_SRC_FLAG_LFO;
    case CONN_SRC_KEYONVELOCITY: return CONN_SRC_FLAG_KEYONVELOCITY;
    case CONN_SRC_KEYNUMBER: return CONN_SRC_FLAG_KEYNUMBER;
    case CONN_SRC_EG1: return CONN_SRC_FLAG_EG1;
    case CONN_SRC_EG2: return CONN_SRC_FLAG_EG2;
    case CONN_SRC_PITCHWHEEL: return CONN_SRC_FLAG_PITCHWHEEL;
    case CONN_SRC_CC1: return CONN_SRC_FLAG_CC1;
    case CONN_SRC_CC7: return CONN_SRC_FLAG_CC7;
    case CONN_SRC_CC10: return CONN_SRC_FLAG_CC10;
    case CONN_SRC_CC11: return CONN_SRC_FLAG_CC11;
    default: return 0;
    }
}

// Straight line between a stage's two levels. A zero-length stage gives its end level, which also
// avoids dividing by zero, and a time past the duration stays at the end. A 50 ms stage from 0 to
// -96 gives -48 at 25 ms.
float lerp(const CodecMIDISubChannel::Stage& s, float time)
{
    if (s.duration <= 0.0f) {
        return s.end;
    }
    const float t = std::clamp(time / s.duration, 0.0f, 1.0f);
    return s.start + (s.end - s.start) * t;
}

} // namespace

// Both tables are computed by initialisers that run at start-up, so a static initialiser in
// another source file must not count on them being filled.
const std::array<float, 128> gTimeCentsTable = makeTimeCents();
const std::array<float, 193> gDBToLinearTable = makeDBToLinear();

// ---- Sub-channels (voices) ----

float CodecMIDISubChannel::getTimeCentsFromlScale(int scale)
{
    if (scale == kAbsentScale) {
        return 0.0f;
    }
    // 78643200 is 1200 x 65536, so the division turns 16.16 time cents into octaves relative to
    // one second. Scale 0 gives 10 x 8.533 = 85.3, truncated to index 85. The clamp keeps extreme
    // scales inside the table.
    const float index = (float(scale) / 78643200.0f + 10.0f) * 8.533334f;
    return gTimeCentsTable[size_t(std::clamp(int(index), 0, 127))];
}

// Presence test only: it reads no scale, and callers use the result code as a yes or no.
ZVON_RESULT CodecMIDISubChannel::findArticulator(uint16_t source, uint16_t destination) const
{
    for (int i = 0; i < mNumConnections; ++i) {
        if (mConnections[i].usSource == source && mConnections[i].usDestination == destination) {
            return ZVON_OK;
        }
    }
    return ZVON_ERR_INVALID_PARAM;
}

// Adds lScale x control x source over the matching blocks, each product truncated to an integer. A
// block of scale 655360 driven by key velocity 64 adds 655360 x 64/128 = 327680.
ZVON_RESULT CodecMIDISubChannel::articulateDest(unsigned int sourceFlags, uint16_t destination, int* sum) const
{
    *sum = 0;
    bool found = false;
    const CodecMIDIChannel* ch = mMIDIChannel;
    for (int i = 0; i < mNumConnections; ++i) {
        const DLS_CONNECTIONBLOCK& b = mConnections[i];
        if (b.usDestination != destination) {
            continue;
        }
        // Set before the source filter, so success means only that some block targets the
        // destination. The sum may still be 0 because its blocks were all filtered out, and
        // callers must accept that.
        found = true;
        const unsigned int flag = flagOf(b.usSource);
        if (flag && !(flag & sourceFlags)) {
            continue;
        }
        // Concave blocks add nothing here. The squared velocity, volume and expression curves are
        // applied directly in updateVolume.
        if (b.usTransform == CONN_TRN_CONCAVE) {
            continue;
        }
        float source = 1.0f;
        if (b.usSource == CONN_SRC_KEYONVELOCITY) {
            source = float(mVelocity) / 128.0f;
        } else if (b.usSource == CONN_SRC_KEYNUMBER) {
            source = float(mKeyByte) / 128.0f;
        }
        // A block with no control, or one not listed below, is left unscaled. The controller cases
        // need the owning channel and give 0 without one. Dividing by 128 means a full controller
        // of 127 scales by about 0.992.
        float control = 1.0f;
        switch (b.usControl) {
        case CONN_SRC_CC1: control = ch ? float(ch->mModulation) / 128.0f : 0.0f; break;
        case CONN_SRC_CC7: control = ch ? float(ch->mChannelVolume) / 128.0f : 0.0f; break;
        case CONN_SRC_CC10: control = ch ? float(ch->mPan) / 128.0f : 0.0f; break;
        case CONN_SRC_CC11: control = ch ? float(ch->mExpression) / 128.0f : 0.0f; break;
        case CONN_SRC_KEYONVELOCITY: control = float(mVelocity) / 128.0f; break;
        case CONN_SRC_KEYNUMBER: control = float(mKeyByte) / 128.0f; break;
        default: break;
        }
        *sum += int(double(b.lScale) * control * source);
    }
    return found ? ZVON_OK : ZVON_ERR_INVALID_PARAM;
}

// Resets the whole articulation, since voices are reused, then overwrites the defaults with what
// the bank's connection blocks supply. The controller and velocity factors are sampled here, and
// the results stay fixed until the next call.
void CodecMIDISubChannel::setUpArticulators()
{
    constexpr unsigned int kPlain = 0x7CD;  // every source but the LFO and the two envelopes
    mLFODelay = 0.0f;
    mLFOFrequency = 0.0f;
    mLFOTime = 0.0f;
    mLFOVolumeDepth = 0.0f;
    mLFOPitchDepth = 0.0f;
    mScaleTuning = 12800;
    mEG1 = Envelope();
    // The attack's -96..0 range is not played as decibels: updateVolume maps it onto a linear gain
    // of 0..1.
    mEG1.stages[kAttack] = {0.0f, -96.0f, 0.0f};
    // The decay always aims at -96 dB, and the sustain level acts as a floor under it. The
    // duration is therefore the time of the full fall: with 1000 ms and a sustain of -24 dB, the
    // floor is reached after 250 ms.
    mEG1.stages[kDecay] = {0.0f, 0.0f, -96.0f};
    mEG1.stages[kRelease] = {0.0f, 0.0f, -96.0f};
    mEG1.sustain = 0.0f;
    mEG1.enabled = true;
    mEG2 = Envelope();
    mEG2.stages[kAttack] = {0.0f, 0.0f, 1.0f};
    mEG2.stages[kDecay] = {0.0f, 1.0f, 0.0f};
    // The release levels are placeholders. advance() writes the real start and end when the note
    // is let go.
    mEG2.stages[kRelease] = {0.0f, 0.0f, 0.0f};
    mEG2.sustain = 1.0f;
    mEG2.enabled = false;
    mEG2Depth = 0.0f;

    int sum = 0;
    if (articulateDest(CONN_SRC_FLAG_LFO, CONN_DST_ATTENUATION, &sum) == ZVON_OK) {
        // The sum is in 1/655360 dB. A sum of 3932160 is 6 dB, giving a depth of 1 - 10^(-6/20),
        // about 0.5.
        mLFOVolumeDepth = 1.0f - std::pow(10.0f, (float(sum) / -655360.0f) / 20.0f);
    }
    if (articulateDest(CONN_SRC_FLAG_LFO, CONN_DST_PITCH, &sum) == ZVON_OK) {
        mLFOPitchDepth = float(sum) / 65536.0f;
    }
    if (articulateDest(kPlain, CONN_DST_LFO_FREQUENCY, &sum) == ZVON_OK) {
        // The scale is an absolute pitch in 16.16 cents, where 6900 cents is 440 Hz. A value of
        // -851 cents gives 440 x 2^(-7751/1200), about 5 Hz.
        mLFOFrequency = 440.0f * std::pow(2.0f, (float(sum) / 65536.0f - 6900.0f) / 1200.0f);
    }
    if (articulateDest(kPlain, CONN_DST_LFO_STARTDELAY, &sum) == ZVON_OK) {
        mLFODelay = getTimeCentsFromlScale(sum);
    }
    const uint16_t eg1Times[3] = {CONN_DST_EG1_ATTACKTIME, CONN_DST_EG1_DECAYTIME, CONN_DST_EG1_RELEASETIME};
    for (int s = 0; s < 3; ++s) {
        // A time is taken only if an unconditional block supplies its base value. Velocity or key
        // scalings alone would be offsets with nothing to offset, so the stage then keeps its
        // default length.
        if (findArticulator(CONN_SRC_NONE, eg1Times[s]) == ZVON_OK &&
            articulateDest(kPlain, eg1Times[s], &sum) == ZVON_OK) {
            mEG1.stages[s].duration = getTimeCentsFromlScale(sum);
        }
    }
    if (articulateDest(kPlain, CONN_DST_EG1_SUSTAINLEVEL, &sum) == ZVON_OK) {
        // 65536000 stands for a full sustain, which is 0 dB. Half of it, 32768000, gives (1 - 0.5)
        // x -96 = -48 dB.
        mEG1.sustain = sum == kSustainMarker ? -96.0f : (1.0f - float(sum) / 65536000.0f) * -96.0f;
        mEG1.sustain = std::clamp(mEG1.sustain, -96.0f, 0.0f);
    }
    if (articulateDest(CONN_SRC_FLAG_EG2, CONN_DST_PITCH, &sum) == ZVON_OK) {
        // This is reached when any block targets pitch, even one driven by another source. The
        // depth is then 0, and the envelope runs without changing the pitch.
        mEG2.enabled = true;
        mEG2Depth = float(sum) / 65536.0f;
        const uint16_t eg2Times[3] = {CONN_DST_EG2_ATTACKTIME, CONN_DST_EG2_DECAYTIME, CONN_DST_EG2_RELEASETIME};
        for (int s = 0; s < 3; ++s) {
            if (findArticulator(CONN_SRC_NONE, eg2Times[s]) == ZVON_OK &&
                articulateDest(kPlain, eg2Times[s], &sum) == ZVON_OK) {
                mEG2.stages[s].duration = getTimeCentsFromlScale(sum);
            }
        }
        if (articulateDest(kPlain, CONN_DST_EG2_SUSTAINLEVEL, &sum) == ZVON_OK) {
            mEG2.sustain = sum == kSustainMarker ? 0.0f : std::clamp(float(sum) / 65536000.0f, 0.0f, 1.0f);
        }
    }
    mEG1.stages[kRelease].duration = std::max(mEG1.stages[kRelease].duration, kMinReleaseMs);
}

// With the pedal down a released voice still counts as held, so its release begins at the first
// update after the pedal comes up. A voice without a channel has no pedal to consult.
bool CodecMIDISubChannel::held() const
{
    return !mReleased || (mMIDIChannel && mMIDIChannel->mSustain);
}

float CodecMIDISubChannel::currentLevel(const Envelope& eg, bool volume) const
{
    // Stage kDone lies one past the array, so the index is capped at the release, whose end level
    // is then returned.
    const Stage& s = eg.stages[std::min(eg.stage, int(kRelease))];
    float level = eg.stage >= kDone ? s.end : lerp(s, eg.time);
    // An attack halfway up, at -48, has a linear gain of 0.5 and so a true level of about -6 dB. A
    // level of exactly -96 skips the conversion, since its gain is 0 and has no logarithm.
    if (eg.stage == kAttack && volume && level > -96.0f) {
        // The attack rises in linear gain: its level in decibels.
        level = 20.0f * std::log10(std::max(level / 96.0f + 1.0f, 1e-6f));
    }
    if (eg.stage == kDecay) {
        level = std::max(level, eg.sustain);  // the decay holds at the sustain level
    }
    return level;
}

namespace {

// Moves an envelope on: the release starts once the note is let go, used-up stages give way to
// the next, and the decay holds at the sustain level while the note is held. False once the
// release has run out.
bool advance(CodecMIDISubChannel& voice, CodecMIDISubChannel::Envelope& eg, bool volume)
{
    using V = CodecMIDISubChannel;
    // The stage test makes this happen once per note; later calls find the envelope already in its
    // release.
    if (!voice.held() && eg.stage < V::kRelease) {
        const float level = voice.currentLevel(eg, volume);
        V::Stage& release = eg.stages[V::kRelease];
        release.start = volume ? 0.0f : 1.0f;
        release.end = volume ? -96.0f : 0.0f;
        // The release ramp runs from full level down; it starts where it has this level.
        const float fraction = volume ? level / -96.0f : 1.0f - level;
        // The release is entered partway along instead of being rescaled. Letting go at -24 dB
        // with a 400 ms release sets the time to 0.25 x 400 = 100 ms, leaving 300 ms. For the
        // pitch envelope a level of 0.75 gives the same fraction. A level already at the bottom
        // ends the envelope in the loop below.
        eg.stage = V::kRelease;
        eg.time = std::clamp(fraction, 0.0f, 1.0f) * release.duration;
    }
    // Excess time carries into the next stage: 12 ms into a 10 ms attack becomes 2 ms into the
    // decay. Zero-length stages are passed within the same call.
    while (eg.stage < V::kDone && eg.time >= eg.stages[eg.stage].duration) {
        if (eg.stage == V::kDecay) {
            eg.time = eg.stages[V::kDecay].duration;  // held at its end until the release
            break;
        }
        eg.time -= eg.stages[eg.stage].duration;
        ++eg.stage;
    }
    return eg.stage < V::kDone;
}

} // namespace

// Ends the voice itself when the envelope, the level or the sound runs out. The return code does
// not tell that apart from success, so callers must check mInstrument for null before using the
// voice further.
ZVON_RESULT CodecMIDISubChannel::updateVolume()
{
    if (!mInstrument) {
        return ZVON_OK;
    }
    const bool alive = advance(*this, mEG1, true);
    if (!alive) {
        return stop();
    }
    float level = lerp(mEG1.stages[mEG1.stage], mEG1.time);
    float gain = 0.0f;
    if (mEG1.stage == kAttack) {
        gain = level / 96.0f + 1.0f;
    } else {
        if (mEG1.stage == kDecay) {
            level = std::max(level, mEG1.sustain);
        }
        // The clamp keeps the table index within 0..192. The half-decibel step truncates towards 0
        // dB, so both -6.0 and -6.3 use index 180.
        level = std::clamp(level, -96.0f, 0.0f);
        gain = gDBToLinearTable[size_t(192 - int(level * -2.0f))];
    }
    float lfo = 1.0f;
    if (mLFOTime >= mLFODelay && mLFOVolumeDepth != 0.0f) {
        // The sum is clamped at 1, so the upper half of the sine is flattened and tremolo only
        // lowers the volume, by at most the depth.
        lfo = std::sin((mLFOTime - mLFODelay) / 1000.0f * kTwoPi * mLFOFrequency) * mLFOVolumeDepth + 1.0f;
        lfo = std::clamp(lfo, 0.0f, 1.0f);
    }
    const CodecMIDIChannel& ch = *mMIDIChannel;
    // 16129 is 127 squared, so a full value gives 1. Velocity 64 gives 4096/16129, about 0.25.
    // Channel volume and expression follow the same curve.
    const float velocity = float(mVelocity * mVelocity) / 16129.0f;
    const float channelVolume = float(ch.mChannelVolume * ch.mChannelVolume) / 16129.0f;
    const float expression = float(ch.mExpression * ch.mExpression) / 16129.0f;
    const float volume = gain * velocity * channelVolume * expression * mAttenuation * lfo;
    // Tested only during the release, because a held note made silent by a controller may be
    // turned up again. The caller's ch.mVolume is left out, so muting a music channel does not end
    // its voices.
    if (mEG1.stage == kRelease && volume < kSilentVolume) {
        return stop();
    }
    mChannel.setVolume(std::clamp(volume * ch.mVolume, 0.0f, 1.0f));
    bool playing = false;
    // A sound that has finished by itself ends its voice here, which returns it to the free list.
    if (mChannel.isPlaying(&playing) != ZVON_OK || !playing) {
        return stop();
    }
    return ZVON_OK;
}

ZVON_RESULT CodecMIDISubChannel::updatePitch()
{
    if (!mInstrument || !mSound) {
        return ZVON_OK;
    }
    float eg2 = 0.0f;
    if (mEG2.enabled) {
        // The result is ignored: a finished pitch envelope just rests at its end level, and only
        // the volume envelope decides when the voice ends.
        advance(*this, mEG2, false);
        const Stage& s = mEG2.stages[std::min(mEG2.stage, int(kRelease))];
        float level = mEG2.stage >= kDone ? s.end : lerp(s, mEG2.time);
        if (mEG2.stage == kDecay) {
            level = std::max(level, mEG2.sustain);
        }
        eg2 = level * mEG2Depth;
    }
    const CodecMIDIChannel& ch = *mMIDIChannel;
    float lfo = 0.0f;
    if (mLFOTime >= mLFODelay && mLFOPitchDepth != 0.0f) {
        lfo = std::sin((mLFOTime - mLFODelay) / 1000.0f * kTwoPi * mLFOFrequency) * mLFOPitchDepth;
    }
    // The range's low byte is cents (data entry LSB), not 256ths of a semitone.
    const float rangeCents = float((ch.mBendRange >> 8) * 100 + (ch.mBendRange & 0xFF));
    // A scale tuning of 12800 makes each key 100 cents. Key 72 on a wave with unity note 60 gives
    // 7200 - 6000 = 1200 cents, doubling the sound's default frequency. With the default bend
    // range of 0x200, 200 cents, a bend of 4096 adds 100 cents.
    const float cents = eg2 + float(ch.mPitchBend) / 8192.0f * rangeCents +
                        float(mScaleTuning) * float(mKeyByte) / 128.0f + float(mFineTune) - float(mUnityNote) * 100.0f +
                        lfo;
    const float frequency = std::pow(2.0f, cents / 1200.0f) * mSound->m_fDefaultFrequency;
    return mChannel.setFrequency(frequency);
}

ZVON_RESULT CodecMIDISubChannel::updatePan()
{
    if (!mInstrument) {
        return ZVON_OK;
    }
    // Controller value 64 is the centre and 0 is hard left. The top value, 127, gives 63/64, just
    // short of hard right.
    return mChannel.setPan(std::clamp(float(mMIDIChannel->mPan) / 64.0f - 1.0f, -1.0f, 1.0f));
}

// Silences the voice at once, without a release, and returns it to the song's free list. It also
// serves a voice that never got a real channel, hence the voice count test.
ZVON_RESULT CodecMIDISubChannel::stop()
{
    if (mChannel.getVoiceCount() > 0) {
        mChannel.stopEx(ChannelI::kStopForgetCallback);
        mChannel.detachVoices();
    }
    mKey = -1;
    mInstrument = nullptr;
    mSound = nullptr;
    mReleased = false;
    mMIDIChannel = nullptr;
    // The node changes lists here, so a loop over a channel's voices must fetch the next node
    // before calling anything that may stop the current one.
    mNode.removeNode();
    mNode.addAfter(&mSong->m_oFreeSubChannels);
    return ZVON_OK;
}

// ---- Channels ----

bool CodecMIDIChannel::hasInstrument(uint32_t bank, int program) const
{
    const CodecDLS* dls = mSong->m_pDLSCodec;
    for (int i = 0; dls && i < dls->m_nNumInstruments; ++i) {
        if (dls->m_pInstruments[i].ulBank == bank && int(dls->m_pInstruments[i].ulProgram) == program) {
            return true;
        }
    }
    return false;
}

ZVON_RESULT CodecMIDIChannel::getSound(int key, SoundI** sound, CodecDLSInstrument** instrument, int* unityNote,
                                       int* fineTune, int* attenuation, int* keyGroup, int* numConnections,
                                       DLS_CONNECTIONBLOCK** connections, bool scanning)
{
    *sound = nullptr;
    // A missing bank or instrument is not an error: the call succeeds with a null sound.
    CodecDLS* dls = mSong->m_pDLSCodec;
    if (!dls) {
        return ZVON_OK;
    }
    CodecDLSInstrument* found = nullptr;
    for (int i = 0; i < dls->m_nNumInstruments; ++i) {
        CodecDLSInstrument& candidate = dls->m_pInstruments[i];
        if (candidate.ulBank == mBank && int(candidate.ulProgram) == mProgram) {
            found = &candidate;
            break;
        }
    }
    if (!found) {
        return ZVON_OK;
    }
    const CodecDLSRegion* region = nullptr;
    for (int r = 0; found->pRegions && r < found->nNumRegions; ++r) {
        // Key limits are inclusive and the first match wins, so the bank's region order decides
        // between overlapping regions.
        if (found->pRegions[r].usKeyLow <= key && key <= found->pRegions[r].usKeyHigh) {
            region = &found->pRegions[r];
            break;
        }
    }
    if (!region) {
        return ZVON_ERR_FILE_BAD;
    }
    const uint32_t wave = region->ulTableIndex;
    // A link outside the wave pool plays nothing rather than reaching past it.
    if (!region->bLinked || wave == 0xFFFFFFFFu || wave >= uint32_t(dls->m_nNumWaves)) {
        return ZVON_ERR_FILE_BAD;
    }
    // The region's own sample settings take precedence over the wave's, and a zero cbSize marks a
    // block as not present. With neither, the defaults are unity note 60, no fine tune and no
    // attenuation.
    const CodecDLSWaveSample* settings = region->oSample.cbSize ? &region->oSample
                                         : dls->m_pWaveInfo[wave].oSample.cbSize ? &dls->m_pWaveInfo[wave].oSample
                                                                                  : nullptr;
    *unityNote = settings ? settings->usUnityNote : 60;
    *fineTune = settings ? settings->sFineTune : 0;
    *attenuation = settings ? settings->lAttenuation : 0;
    *keyGroup = region->usKeyGroup;
    *numConnections = region->nNumConnections;
    *connections = region->pConnections;
    // The instrument's connection blocks replace the region's as a whole; the two lists are not
    // merged.
    if (found->nNumConnections > 0) {
        *numConnections = found->nNumConnections;
        *connections = found->pConnections;
    }
    *instrument = found;
    SoundI* sub = nullptr;
    SoundI* bank = mSong->m_pDLSSound;
    if (bank && bank->m_apSubSounds && int(wave) < bank->m_nNumSubSounds) {
        sub = bank->m_apSubSounds[wave];
    }
    // While scanning, a wave with no subsound yet is flagged for loading. The index was checked
    // against the wave count above, which bounds this write.
    if (!sub && scanning && mSong->m_pWavesUsed) {
        mSong->m_pWavesUsed[wave] = 1;
    }
    *sound = sub;
    if (!sub && !scanning) {
        return ZVON_ERR_FILE_BAD;
    }
    return ZVON_OK;
}

// Only marks the voice; the release starts in its next update. The newest voice on the key is
// taken, and clearing mKey stops a later note-off from matching it again.
void CodecMIDIChannel::noteOff(int key)
{
    for (LinkedListNode* n = mVoices.getNext(); n != &mVoices; n = n->getNext()) {
        auto* voice = static_cast<CodecMIDISubChannel*>(n->getData());
        if (voice->mKey == key) {
            voice->mReleased = true;
            voice->mKey = -1;
            return;
        }
    }
}

// Every path returns success, so a note that cannot be played is dropped without stopping the
// track.
ZVON_RESULT CodecMIDIChannel::noteOn(int key, int velocity, bool scanning)
{
    SoundI* sound = nullptr;
    CodecDLSInstrument* instrument = nullptr;
    int unityNote = 60, fineTune = 0, attenuation = 0, keyGroup = 0, numConnections = 0;
    DLS_CONNECTIONBLOCK* connections = nullptr;
    const ZVON_RESULT r = getSound(key, &sound, &instrument, &unityNote, &fineTune, &attenuation, &keyGroup,
                                   &numConnections, &connections, scanning);
    // In the scan the note's work is done once getSound has flagged its wave.
    if (scanning || r != ZVON_OK || !sound) {
        return ZVON_OK;
    }
    // Striking a key again first releases the voice already on it. The same call serves a note-on
    // of velocity 0, which MIDI defines as a note-off.
    noteOff(key);
    if (velocity == 0) {
        return ZVON_OK;
    }
    // Voices of the same non-zero key group exclude one another within the channel, and the older
    // ones are cut at once. The next node is read before stop() moves the current one to the free
    // list.
    if (keyGroup != 0) {
        LinkedListNode* n = mVoices.getNext();
        while (n != &mVoices) {
            auto* voice = static_cast<CodecMIDISubChannel*>(n->getData());
            n = n->getNext();
            if (voice->mKeyGroup == keyGroup) {
                voice->stop();
            }
        }
    }
    CodecMIDISubChannel* voice = mSong->takeSubChannel();
    if (!voice) {
        return ZVON_OK;
    }
    voice->mNode.removeNode();
    voice->mNode.addAfter(&mVoices);
    voice->mMIDIChannel = this;
    voice->mKey = key;
    voice->mKeyByte = key;
    voice->mSound = sound;
    voice->mUnityNote = unityNote;
    voice->mFineTune = fineTune;
    voice->mVelocity = velocity;
    voice->mInstrument = instrument;
    voice->mKeyGroup = keyGroup;
    voice->mReleased = false;
    // 13107200 is 20 x 655360, turning 1/655360 dB units into a linear factor. An attenuation of
    // -3932160, or -6 dB, gives 10^-0.3, about 0.5.
    voice->mAttenuation = std::pow(10.0f, float(attenuation) / 13107200.0f);
    voice->mNumConnections = numConnections;
    voice->mConnections = connections;
    // Must follow the assignments above: the sums read the connections, velocity, key and owning
    // channel.
    voice->setUpArticulators();

    ChannelReal* real = nullptr;
    int got = 0;
    // The voice is already in the channel's list, so each failure from here on has to go through
    // stop() to return it to the free list.
    if (mSong->m_oGraph.channelPool()->allocateChannel(&real, -1, 1, &got) != ZVON_OK || got < 1) {
        std::printf("ran out of ZVON channels?????\n");
        std::fflush(stdout);
        voice->stop();
        return ZVON_OK;
    }
    ChannelI& channel = voice->mChannel;
    channel.attachVoice(0, real);
    if (channel.getChannelGroup() != &mSong->m_oChannelGroup) {
        channel.joinGroup(&mSong->m_oChannelGroup);
    }
    if (channel.play(sound, true, false) != ZVON_OK) {
        voice->stop();
        return ZVON_OK;
    }
    // Pitch, volume and pan are set before the channel is unpaused, so the note does not begin
    // with values left from elsewhere.
    voice->updatePitch();
    voice->updateVolume();
    if (!voice->mInstrument) {
        return ZVON_OK;  // stopped at once (silent from the start)
    }
    voice->updatePan();
    channel.setPaused(false);
    mSong->m_oGraph.graph()->flushRequests(true);
    return ZVON_OK;
}

// The caller must set mLastTrack first, since the data bytes are read from it. The first byte may
// already have been consumed, as happens under running status. Data bytes are read during a scan
// too, keeping the track position in step.
ZVON_RESULT CodecMIDIChannel::process(uint8_t status, bool haveFirstDataByte, uint8_t firstDataByte, bool scanning)
{
    CodecMIDITrack* track = mLastTrack;
    if (mChannelNumber == kDrumChannel) {
        mBank = CodecDLS::kDrumBank;
    }
    const uint8_t kind = status & 0xF0;
    // Program change and channel pressure carry one data byte; the other channel messages carry
    // two.
    const bool twoBytes = kind != 0xC0 && kind != 0xD0;
    uint8_t a = firstDataByte;
    uint8_t b = 0;
    ZVON_RESULT r = ZVON_OK;
    if (!haveFirstDataByte) {
        r = track->readByte(&a);
    }
    if (r == ZVON_OK && twoBytes) {
        r = track->readByte(&b);
    }
    if (r != ZVON_OK) {
        return r;
    }
    // Limits both values to 0..127, the range the squared volume curves and the pan formula are
    // scaled for.
    a &= 0x7F;
    b &= 0x7F;
    switch (kind) {
    case 0x80:
        mNoteOffVelocity = b;
        if (!scanning) {
            noteOff(a);
        }
        break;
    case 0x90:
        if (b) {
            mVelocity = b;
        }
        return noteOn(a, b, scanning);
    case 0xA0:
        mAftertouchKey = a;
        mAftertouch = b;
        break;
    case 0xB0:
        switch (a) {
        case 0:
        case 32:
            if (mChannelNumber != kDrumChannel) {
                mBank = a == 0 ? uint32_t(b) * 256u : (mBank | b);
                if (mBank != 0 && !hasInstrument(mBank, mProgram)) {
                    mBank = 0;
                }
            }
            break;
        case 1: mModulation = b; break;
        case 6:
            // Data entry counts only while registered parameter 0, the pitch bend range, is
            // selected. A value of 12 stores 12 x 256, meaning 1200 cents, and clears the cents
            // byte.
            if (mRPN == 0) {
                mBendRange = b * 256;
            }
            break;
        case 38:
            if (mRPN == 0) {
                mBendRange |= b;
            }
            break;
        case 7: mChannelVolume = b; break;
        case 10: mPan = b; break;
        case 11: mExpression = b; break;
        // No voice is touched when the pedal comes up: held() turns false for the released ones,
        // and their next update starts the release.
        case 64: mSustain = b != 0; break;
        case 100: mRPN |= b; break;  // nothing selected (-1) until controller 101 comes
        // Clears the low byte, so controller 100 has to follow. The pair 127, 127 gives 32639,
        // which matches no parameter handled here, so data entry is then ignored.
        case 101: mRPN = b * 256; break;
        default: break;
        }
        break;
    case 0xC0:
        mProgram = a;
        // A drum program the bank lacks falls back to program 0. Other channels keep the missing
        // program, and their notes stay silent because getSound finds no instrument.
        if (mChannelNumber == kDrumChannel && !hasInstrument(mBank, mProgram)) {
            mProgram = 0;
        }
        break;
    case 0xD0: mPressure = a; break;
    // Centres the 14-bit value: bytes 0 and 64 give 0, bytes 127 and 127 give 127 + 63 x 128 =
    // 8191, and two zeros give -8192.
    case 0xE0: mPitchBend = a + (b - 64) * 128; break;
    default: break;
    }
    return ZVON_OK;
}

ZVON_RESULT CodecMIDIChannel::update()
{
    LinkedListNode* n = mVoices.getNext();
    while (n != &mVoices) {
        auto* voice = static_cast<CodecMIDISubChannel*>(n->getData());
        // Fetched first because updateVolume may stop the voice and move its node to the free
        // list.
        n = n->getNext();
        if (!voice->mInstrument) {
            continue;
        }
        const float ms = mSong->m_fMsPerUpdate;
        voice->updateVolume();
        if (!voice->mInstrument) {
            continue;  // stopped
        }
        // Each clock moves on after its level has been used, so a new voice's first update still
        // evaluates its envelopes and LFO at time 0.
        voice->mEG1.time += ms;
        voice->updatePitch();
        voice->mEG2.time += ms;
        voice->updatePan();
        voice->mLFOTime += ms;
    }
    return ZVON_OK;
}

} // namespace ZVON
