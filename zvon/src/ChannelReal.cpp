// Voice base behaviour: pool bookkeeping, flags, positions, loops and panning by volume and pan
// for voices that have no mixer matrix of their own.
#include "ChannelReal.h"

#include "ChannelPool.h"
#include "DSPI.h"
#include "SampleFormat.h"
#include "SoundI.h"
#include "SystemI.h"
#include "reverb/ReverbI.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

ChannelReal::ChannelReal() = default;

// Puts the voice back to an unbound state with a loop count of -1. The pool link is left alone,
// since setChannel has set it just before this call.
ZVON_RESULT ChannelReal::init(int index, SystemI* system, Output* output, DSPI* /*target*/)
{
    m_oSource = VoiceSource();
    m_pDSP = nullptr;
    m_nMode = 0;
    m_nFlags = 0;
    m_nPosition = 0;
    m_nDirection = 0;
    m_nLoopCount = -1;
    m_pOutput = output;
    m_pSystem = system;
    m_nPoolIndex = index;
    return ZVON_OK;
}

ZVON_RESULT ChannelReal::allocUnit(DSPI& unit, DSPGraph* graph, const ZVON_DSP_DESCRIPTION_EX* description)
{
    // The graph and the system are put in the unit before alloc, so both are in place while it
    // builds itself from the description.
    unit.setGraph(graph);
    unit.m_pSystem = m_pSystem;
    return unit.alloc(description);
}

// Snapshots the sound's format, length and rate, so later position and loop sums work from the
// voice's own copy. The sound must not be null; the kept pointer also serves as the test for
// having a sound at all.
VoiceSource VoiceSource::of(SoundI* sound)
{
    VoiceSource source;
    source.m_pSound = sound;
    source.m_nChannels = sound->m_nChannels;
    source.m_fFrequency = sound->m_fDefaultFrequency;
    source.m_eFormat = sound->m_eFormat;
    source.m_nLength = sound->m_nLength;
    source.m_nSpeakerMask = sound->m_nChannelMask;
    source.m_bStream = sound->isStream();
    return source;
}

void ChannelReal::setSource(const VoiceSource& source)
{
    m_oSource = source;
    // The loop spans the whole new source, so loop points set earlier are lost. Call setLoopPoints
    // after the source is bound.
    m_nLoopStart = 0;
    m_nLoopLength = source.m_nLength;
}

void ChannelReal::bindPlay(ChannelState* parent, const VoiceSource& source, DSPI* unit)
{
    setParent(parent);
    setSource(source);
    setDSP(unit);
    // The voice comes out bound but paused. isPlaying already answers true from here, because
    // kFlagAllocated alone is enough for it, and the allocated and in-use bits keep the pool's
    // scan from handing the voice out again.
    clearFlags(kFlagStopped | kFlagStarted);
    setFlags(kFlagInUse | kFlagAllocated | kFlagPaused);
}

ZVON_RESULT ChannelReal::alloc()
{
    m_nPosition = 0;
    // m_bCounted pairs each increment with one decrement in stop, so a second alloc without a stop
    // between them does not count the voice twice.
    if (m_pPool && !m_bCounted) {
        m_pPool->addInUse(1);
        m_bCounted = true;
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelReal::stop()
{
    // Counted once per alloc, so a voice stopped twice never drives the in-use number negative.
    if (m_pPool && m_bCounted) {
        m_pPool->addInUse(-1);
        m_bCounted = false;
    }
    // Clearing both the allocated and started bits is what turns isPlaying false. The position
    // stays where it was; alloc is what rewinds it.
    m_nFlags &= ~(kFlagAllocated | kFlagPaused | kFlagStarted);
    m_nFlags |= kFlagStopped;
    return ZVON_OK;
}

ZVON_RESULT ChannelReal::setPaused(bool paused)
{
    paused ? setFlags(kFlagPaused) : clearFlags(kFlagPaused);
    return ZVON_OK;
}

ZVON_RESULT ChannelReal::getPaused(bool* paused)
{
    return answer(paused, (m_nFlags & kFlagPaused) != 0);
}

// A sound takes precedence over a DSP unit. With neither the answer is 0, which setSpeakerMix
// raises to 1 and so handles as mono.
int ChannelReal::sourceChannels() const
{
    if (m_oSource.m_pSound) {
        return m_oSource.m_nChannels;
    }
    if (m_pDSP) {
        return m_pDSP->getDescription().channels;
    }
    return 0;
}

ZVON_RESULT ChannelReal::setSpeakerMix(float fl, float fr, float c, float lfe, float bl, float br, float sl, float sr)
{
    const float volume = m_pParent ? m_pParent->m_fVolume : 1.0f;
    int channels = sourceChannels();
    if (channels < 1) {
        channels = 1;
    }
    if (channels == 1) {
        // The sum is capped at 1 before the parent's volume is applied, so the volume still scales
        // a loud mix. With fl and fr at 0.5, the rest 0 and a volume of 0.8, the level is 0.8, pan
        // is 0 and frontBack is 1; with fl alone at 1, pan goes to -1.
        const float level = std::min(1.0f, fl + fr + c + lfe + bl + br + sl + sr) * volume;
        const float pan = std::clamp(-fl + fr - bl + br - sl + sr, -1.0f, 1.0f);
        const float frontBack = std::clamp(fl + fr + c - bl - br, -1.0f, 1.0f);
        ZVON_RESULT r = setVolume(level);
        if (r != ZVON_OK) {
            return r;
        }
        return setPan(pan, frontBack);
    }
    // A voice of a multichannel sound plays one of its channels: its index picks the speaker.
    struct Place {
        float pan;
        float frontBack;
        float level;
    };
    // Pan runs from -1 at the left to 1 at the right, frontBack from -1 at the back to 1 at the
    // front. The rows follow the parameter order, so sub-index 4 takes bl at the back left.
    const Place places[8] = {{-1, 1, fl}, {1, 1, fr}, {0, 1, c}, {0, 0, lfe},
                             {-1, -1, bl}, {1, -1, br}, {-1, 0, sl}, {1, 0, sr}};
    Place p;
    // The mask bits are tested before the sub-index table. MASK_1 sends every sub-voice to the
    // centre, and MASK_2 alternates, so sub-index 3 plays front right with the fr level.
    if (m_oSource.m_nSpeakerMask & ZVON_SPEAKERMAP_MASK_1) {
        p = {0, 1, c};
    } else if (m_oSource.m_nSpeakerMask & ZVON_SPEAKERMAP_MASK_2) {
        p = (m_nSubIndex % 2 == 0) ? Place{-1, 1, fl} : Place{1, 1, fr};
    } else if (m_nSubIndex >= 0 && m_nSubIndex < 8) {
        p = places[m_nSubIndex];
    } else {
        // A sub-index outside the table has no speaker here; the voice keeps its current pan and
        // volume, and the call still succeeds.
        return ZVON_OK;
    }
    ZVON_RESULT r = setPan(p.pan, p.frontBack);
    if (r != ZVON_OK) {
        return r;
    }
    return setVolume(p.level * volume);
}

ZVON_RESULT ChannelReal::setSpeakerLevels(int speaker, const float* levels, int count)
{
    if (!levels || speaker < 0 || speaker >= ZVON_SPEAKER_COUNT || count < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // The level table belongs to the parent. Without one there is nothing to store or derive,
    // which counts as success.
    if (!m_pParent || !m_pParent->m_pLevels) {
        return ZVON_OK;
    }
    const int n = std::min(count, m_pParent->m_nLevelColumns);
    // The table is laid out as one row per speaker. With 2 columns, speaker 3 starts at element 6,
    // and a count of 8 is cut to 2 so the copy cannot spill into the next speaker's row.
    float* row = m_pParent->m_pLevels + speaker * m_pParent->m_nLevelColumns;
    // A caller may pass the parent's own row, in which case the values are already in place and
    // only volume and pan are worked out again.
    if (levels != row) {
        std::copy_n(levels, n, row);
    }
    return updateSpeakerLevels(m_pParent->m_fVolume);
}

ZVON_RESULT ChannelReal::updateSpeakerLevels(float volume)
{
    if (!m_pParent || !m_pParent->m_pLevels || !m_pSystem) {
        return ZVON_OK;
    }
    // A sub-index past the last column shares that last column. The inner max keeps clamp's upper
    // bound from dropping below its lower one, which std::clamp does not allow.
    const int column = std::clamp(m_nSubIndex, 0, std::max(0, m_pParent->m_nLevelColumns - 1));
    int speakers = m_pSystem->getSpeakerMode() == ZVON_SPEAKERMODE_MATRIX ? 6 : m_pSystem->getOutputChannels();
    // The table is read by speaker row, so the number of rows visited must stay within
    // ZVON_SPEAKER_COUNT whatever the output reports.
    speakers = std::clamp(speakers, 0, int(ZVON_SPEAKER_COUNT));
    auto level = [&](int s) { return std::fabs(m_pParent->m_pLevels[s * m_pParent->m_nLevelColumns + column]); };
    float sum = 0.0f;
    for (int s = 0; s < speakers; ++s) {
        if (s != ZVON_SPEAKER_FRONT_CENTER && s != ZVON_SPEAKER_LOW_FREQUENCY) {
            sum += level(s) * level(s);
        }
    }
    // Reduces the column to one loudness and a direction. Levels of 0.6 in row 0 and 0.8 in row 1
    // give a magnitude of 1, x = 0.8 - 0.6 = 0.2 and y = 1.4, which is clamped to 1 at the end.
    // Signs were dropped by fabs, so a negative level pans like a positive one.
    const float magnitude = std::sqrt(sum);
    float x = 0.0f;
    float y = 0.0f;
    // When all the summed levels are 0 the division is skipped and the voice is centred at volume
    // 0.
    if (magnitude > 0.0f) {
        // Rows beyond the output's speakers read as 0, so values stored for absent speakers do not
        // pull the pan.
        auto at = [&](int s) { return s < speakers ? level(s) / magnitude : 0.0f; };
        x = at(1) + at(5) + at(7) - at(0) - at(4) - at(6);
        y = at(0) + at(1) - at(4) - at(5);
    }
    ZVON_RESULT r = setVolume(std::min(magnitude, 1.0f) * volume);
    if (r != ZVON_OK) {
        return r;
    }
    return setPan(std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f));
}

ZVON_RESULT ChannelReal::setPosition(unsigned int position, ZVON_TIMEUNIT unit)
{
    // The unit is checked before the sound, so a wrong unit is an error even on a voice without a
    // sound, where a valid one is quietly accepted.
    if (unit != ZVON_TIMEUNIT_MS && unit != ZVON_TIMEUNIT_PCM && unit != ZVON_TIMEUNIT_PCMBYTES) {
        return ZVON_ERR_FORMAT;
    }
    if (!m_oSource.m_pSound) {
        return ZVON_OK;
    }
    uint64_t frames = position;
    if (unit == ZVON_TIMEUNIT_MS) {
        // At 44100 Hz, 1500 ms becomes frame 66150.
        frames = uint64_t(double(position) / 1000.0 * double(m_oSource.m_fFrequency));
    } else if (unit == ZVON_TIMEUNIT_PCMBYTES) {
        unsigned int f = 0;
        const ZVON_RESULT r = SampleFormat::getSamplesFromBytes(position, &f, std::max(1, m_oSource.m_nChannels),
                                                                m_oSource.m_eFormat);
        if (r != ZVON_OK) {
            return r;
        }
        frames = f;
    }
    // A position past the end lands on the length and is not an error. The comparison is made in
    // 64 bits before narrowing, so a large millisecond value cannot wrap round to a small frame.
    m_nPosition = uint32_t(std::min<uint64_t>(frames, m_oSource.m_nLength));
    return ZVON_OK;
}

ZVON_RESULT ChannelReal::getPosition(unsigned int* position, ZVON_TIMEUNIT unit)
{
    if (!position || !m_oSource.m_pSound) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // This bit is dropped first, so a unit carrying it is answered like the plain unit.
    unit &= ~0x10000000u;
    // Positions within a sentence need the sound's sentence list, which a voice does not hold.
    if (unit == 0x10000 || unit == 0x20000 || unit == 0x40000 || unit == 0x80000 || unit == 0x100000) {
        return ZVON_ERR_INVALID_PARAM;
    }
    switch (unit) {
    case ZVON_TIMEUNIT_PCM:
        *position = m_nPosition;
        return ZVON_OK;
    case ZVON_TIMEUNIT_MS:
        *position = m_oSource.m_fFrequency > 0.0f
            ? unsigned(double(m_nPosition) / double(m_oSource.m_fFrequency) * 1000.0)
            : 0;
        return ZVON_OK;
    case ZVON_TIMEUNIT_PCMBYTES:
        return SampleFormat::getBytesFromSamples(m_nPosition, position, std::max(1, m_oSource.m_nChannels),
                                                 m_oSource.m_eFormat);
    default:
        return ZVON_ERR_FORMAT;
    }
}

ZVON_RESULT ChannelReal::setLoopPoints(unsigned int start, unsigned int length)
{
    // The sum is made in 64 bits because start 10 with length 0xFFFFFFFF would wrap to 9 in 32
    // bits and pass. A loop may end exactly at the end: in 1000 frames, start 200 takes a length
    // of 800 but not 801.
    if (!m_oSource.m_pSound || start >= m_oSource.m_nLength || uint64_t(start) + length > m_oSource.m_nLength) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_nLoopStart = start;
    m_nLoopLength = length;
    return ZVON_OK;
}

ZVON_RESULT ChannelReal::setLoopCount(int count)
{
    m_nLoopCount = count;
    return ZVON_OK;
}

ZVON_RESULT ChannelReal::set3DOcclusion(float, float)
{
    // Both occlusion values are ignored here; the voice only has its parent's volume applied
    // again.
    return m_pParent ? setVolume(m_pParent->m_fVolume) : ZVON_OK;
}

ZVON_RESULT ChannelReal::isPlaying(bool* playing, bool)
{
    // A paused voice still counts as playing, since the paused bit is not looked at. The second
    // argument has no effect in this base version.
    return answer(playing, (m_nFlags & (kFlagAllocated | kFlagStarted)) != 0);
}

ZVON_RESULT ChannelReal::isVirtual(bool* isVirtual)
{
    return answer(isVirtual, false);
}

ZVON_RESULT ChannelReal::getDSPHead(DSPI** head)
{
    if (head) {
        *head = nullptr;
    }
    // The base voice has no DSP head to give, so the pointer is cleared before the error and the
    // caller is not left with a stale one.
    return ZVON_ERR_NEEDS_SOFTWARE;
}

ZVON_RESULT ChannelReal::setMode(ZVON_MODE mode)
{
    // Each group of exclusive bits changes only when the new mode names one of its members;
    // otherwise the old choice stays. Should several be given, the first tested wins, so LOOP_OFF
    // with LOOP_BIDI stores LOOP_OFF.
    if (mode & ZVON_MODE_LOOP_MASK) {
        m_nMode &= ~ZVON_MODE_LOOP_MASK;
        m_nMode |= (mode & ZVON_MODE_LOOP_OFF) ? ZVON_MODE_LOOP_OFF
            : (mode & ZVON_MODE_LOOP_NORMAL)   ? ZVON_MODE_LOOP_NORMAL
                                               : ZVON_MODE_LOOP_BIDI;
    }
    if (mode & (ZVON_MODE_3D_HEAD_RELATIVE | ZVON_MODE_3D_WORLD_RELATIVE)) {
        m_nMode &= ~(ZVON_MODE_3D_HEAD_RELATIVE | ZVON_MODE_3D_WORLD_RELATIVE);
        m_nMode |= (mode & ZVON_MODE_3D_HEAD_RELATIVE) ? ZVON_MODE_3D_HEAD_RELATIVE : ZVON_MODE_3D_WORLD_RELATIVE;
    }
    if (mode & ZVON_MODE_3D_ROLLOFF_MASK) {
        m_nMode &= ~ZVON_MODE_3D_ROLLOFF_MASK;
        m_nMode |= (mode & ZVON_MODE_3D_LOG_ROLLOFF)      ? ZVON_MODE_3D_LOG_ROLLOFF
            : (mode & ZVON_MODE_3D_LINEAR_ROLLOFF)        ? ZVON_MODE_3D_LINEAR_ROLLOFF
                                                          : ZVON_MODE_3D_CUSTOM_ROLLOFF;
    }
    constexpr ZVON_MODE copied = ZVON_MODE_3D_IGNORE_GEOMETRY | ZVON_MODE_VIRTUAL_PLAY_FROM_START;
    // Unlike the groups above, these two bits are copied as they come, so leaving one out of the
    // mode clears it.
    m_nMode = (m_nMode & ~copied) | (mode & copied);
    // Tests the stored mode, not the argument: a voice already marked as hardware keeps its 2D or
    // 3D bit and its parent's 3D factors.
    if (m_nMode & ZVON_MODE_HARDWARE) {
        return ZVON_OK;
    }
    if (mode & ZVON_MODE_2D) {
        m_nMode = (m_nMode & ~ZVON_MODE_3D) | ZVON_MODE_2D;
        if (m_pParent) {
            // Going to 2D sets the parent's 3D factors back to neutral, so the last distance, cone
            // or doppler result does not linger in the sound.
            m_pParent->m_fDistanceGain = 1.0f;
            m_pParent->m_fDirectOcclusion = 0.0f;
            m_pParent->m_fDirectGain = 1.0f;
            m_pParent->m_fConeGain = 1.0f;
            m_pParent->m_fDopplerFactor = 1.0f;
        }
    } else if (mode & ZVON_MODE_3D) {
        m_nMode = (m_nMode & ~ZVON_MODE_2D) | ZVON_MODE_3D;
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelReal::setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* props)
{
    if (!props) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!m_pSystem || !m_pParent) {
        return ZVON_OK;
    }
    // Sub-voices share one parent, so only the first writes the gain. The direct level is in
    // hundredths of a decibel: 0 gives a gain of 1 and -2000 gives 0.1.
    if (m_nSubIndex == 0) {
        m_pParent->m_fDirectGain = std::pow(10.0f, float(props->direct) / 2000.0f);
    }
    ReverbI& global = m_pSystem->getGlobalReverb();
    const uint32_t bits = props->flags & 0xF0u;
    ZVON_RESULT result = ZVON_OK;
    for (int instance = 0; instance < ReverbI::kInstances; ++instance) {
        // With none of the four selection bits set, only instance 0 is addressed; otherwise every
        // instance whose flag is set gets the properties.
        if (bits == 0 ? instance == 0 : (bits & ReverbI::instanceFlag(instance)) != 0) {
            const ZVON_RESULT r = global.setChanProperties(instance, m_pParent->m_nChannelIndex, props, nullptr);
            // The first failure is kept as the result, but the remaining instances are still
            // updated.
            if (r != ZVON_OK && result == ZVON_OK) {
                result = r;
            }
        }
    }
    return result;
}

ZVON_RESULT ChannelReal::getReverbProperties(ZVON_REVERB_CHANNELPROPERTIES* props)
{
    if (!props) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!m_pSystem || !m_pParent) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // The flags in props are read as input, so the caller must fill them before the call. The
    // first matching instance answers, and instance 0 does when none matches.
    int instance = 0;
    for (int i = 0; i < ReverbI::kInstances; ++i) {
        if (props->flags & ReverbI::instanceFlag(i)) {
            instance = i;
            break;
        }
    }
    return m_pSystem->getGlobalReverb().getChanProperties(instance, m_pParent->m_nChannelIndex, props, nullptr);
}

} // namespace ZVON
