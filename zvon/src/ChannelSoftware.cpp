// Software voice: the head and wavetable units it owns, their wiring under the channel group's
// unit, and the levels, speed and loop settings pushed to them from the channel.
#include "ChannelSoftware.h"

#include "DSPConnectionI.h"
#include "DSPGraph.h"
#include "SampleFormat.h"
#include "SampleSoftware.h"
#include "StateSink.h"
#include "SystemI.h"
#include "decode/DSPCodec.h"
#include "decode/DSPCodecPool.h"
#include "spectrum/DSPFFT.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ZVON {

// Any derived part is already gone here, so the call names this class's own close. After an
// earlier close m_bReady is false and the units are not released a second time.
ChannelSoftware::~ChannelSoftware() { ChannelSoftware::close(); }

ZVON_RESULT ChannelSoftware::init(int index, SystemI* system, Output* output, DSPI* target)
{
    ZVON_RESULT r = ChannelRealManual3D::init(index, system, output, target);
    // A voice that is already set up keeps its units and their wiring, so repeating init does not
    // build them twice.
    if (r != ZVON_OK || !system || m_bReady) {
        return r;
    }
    // A voice lives in the graph of the unit it mixes into: the system's, or a song's private one.
    m_pGraph = target && target->getGraph() ? target->getGraph() : &system->getGraph();
    const ZVON_DSP_DESCRIPTION_EX head = SystemI::describeUnit(kHeadName, ZVON_SOUND_FORMAT_PCMFLOAT);
    // The units in the order they are made; one that fails gives back those made before it.
    DSPI* const units[] = {&m_oHead, &m_oWaveTable, &m_oResampler, &m_oLowPass};
    const bool lowPass = system->getFlags() & (ZVON_INIT_SOFTWARE_OCCLUSION | ZVON_INIT_SOFTWARE_HRTF);
    const ZVON_DSP_DESCRIPTION_EX* const descriptions[] = {&head, DSPWaveTable::getDescriptionEx(),
                                                           DSPResamplerMultiInput::getDescriptionEx(),
                                                           lowPass ? DSPLowPassSimple::getDescriptionEx() : nullptr};
    const int count = lowPass ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        r = allocUnit(*units[i], m_pGraph, descriptions[i]);
        if (r != ZVON_OK) {
            // If the third unit fails, i is 2 and units 1 and 0 are released, newest first; the
            // one that failed is not touched.
            while (i > 0) {
                units[--i]->release(false);
            }
            return r;
        }
    }
    if (lowPass) {
        m_oLowPass.setActive(true);
        m_bLowPass = true;
    }
    m_oResampler.setUserData(this);
    // The wavetable gets the address of the record, not a copy of it, so later changes to
    // m_oPlayState are made in place and the record has to stay put as long as the unit uses it.
    m_oWaveTable.setPlayState(&m_oPlayState);
    m_oWaveTable.setUserData(this);
    // Marked finished until a play is bound, so the empty wavetable does not count as playing.
    m_oWaveTable.setFinished(true, true);
    // Kept as the fallback for plays whose channel names no group unit.
    m_pDefaultTarget = target;
    m_fMinFrequency = -m_fMaxFrequency;
    m_bReady = true;
    return ZVON_OK;
}

ZVON_RESULT ChannelSoftware::close()
{
    // The base close calls the virtual stop, which unhooks the units from the graph. That needs
    // m_bReady still set, so it must run before the releases below.
    const ZVON_RESULT r = ChannelRealManual3D::close();
    releaseCodecUnit();
    if (m_bReady) {
        // Straight out of the graph: the system is closing and no further mix will run.
        if (m_bLowPass) {
            m_oLowPass.release(false);
            m_bLowPass = false;
        }
        m_oResampler.release(false);
        m_oWaveTable.release(false);
        m_oHead.release(false);
        m_pHeadConnection = nullptr;
        m_pTarget = nullptr;
        m_bReady = false;
    }
    return r;
}

void ChannelSoftware::updatePlayState()
{
    // Copies the voice's loop settings into the record the playing unit works from. It has to run
    // after anything that changes them and after resetPlayState, which wipes the record. With no
    // loop bit in the mode, looping off is written explicitly. A decoding unit is also sent the
    // loop count as a message.
    m_oPlayState.mode = m_nMode & ZVON_MODE_LOOP_MASK;
    if (!m_oPlayState.mode) {
        m_oPlayState.mode = ZVON_MODE_LOOP_OFF;
    }
    m_oPlayState.loopStart = m_nLoopStart;
    m_oPlayState.loopLength = m_nLoopLength;
    m_oPlayState.loopCount = m_nLoopCount;
    if (m_pCodecUnit) {
        m_pCodecUnit->postLoopCount(m_nLoopCount);
    }
}

void ChannelSoftware::releaseCodecUnit()
{
    DSPCodec* unit = m_pCodecUnit;
    if (!unit) {
        return;
    }
    // The member is cleared first, so the rest of the voice no longer sees the unit while it is
    // being taken down. Returning it to the pool comes last: from then on another voice may be
    // given it, so it must already be idle and unconnected. Without a unit the whole method does
    // nothing, which lets callers use it freely on error paths.
    m_pCodecUnit = nullptr;
    unit->setFinished(true, true);
    unit->setActive(false);
    unit->disconnectAll(false, true);
    if (unit->getPool()) {
        unit->getPool()->free(unit);
    }
}

ZVON_RESULT ChannelSoftware::alloc()
{
    ZVON_RESULT r = ChannelRealManual3D::alloc();
    if (r != ZVON_OK) {
        return r;
    }
    // The units exist only between init and close; wiring them outside that span has no meaning.
    if (!m_bReady) {
        return ZVON_ERR_UNINITIALISED;
    }
    m_fMinFrequency = -m_fMaxFrequency;  // a sample may play backwards (a unit may not)
    SoundI* sound = m_oSource.m_pSound;
    // A stream is played by its stream voice, which lends this voice its ring sample.
    const SampleSoftware* sample = sound && !sound->isStream() ? static_cast<const SampleSoftware*>(sound) : nullptr;
    // A parent sample with a sentence plays its subsounds' data one entry after another.
    const bool sentence = sample && sample->m_aSentence && sample->m_nSentenceEntries > 0;
    // Refuses a stream, an empty sample and one of unknown length. A sentence that is not
    // compressed needs its prepared wave description, and a sample without a sentence needs its
    // buffer, compressed or not.
    if (!sample || sample->m_nLength == 0 || sample->m_nLength == SoundI::kUnknownLength ||
        (sentence ? !(sample->m_nMode & ZVON_MODE_CREATE_COMPRESSED) && !sample->m_pSentenceWave
                  : !sample->getBuffer())) {
        return ZVON_ERR_INTERNAL;
    }
    // The last play's sends and decoding unit go before a new unit is requested, so the voice
    // never holds two units from the pool.
    removeReverbSends();
    releaseCodecUnit();
    if (sample->m_nMode & ZVON_MODE_CREATE_COMPRESSED) {
        // A sample kept compressed plays through a decoding unit of the system's pool.
        if (m_pGraph != &m_pSystem->getGraph()) {
            return ZVON_ERR_FORMAT;
        }
        DSPCodec* unit = nullptr;
        r = m_pSystem->allocateDSPCodec(sample->m_eFormat, &unit);
        if (r != ZVON_OK) {
            return r;
        }
        // Stored before setSample, so that releaseCodecUnit can hand the unit back on each failure
        // path below.
        m_pCodecUnit = unit;
        r = unit->setSample(sample);
        if (r != ZVON_OK) {
            releaseCodecUnit();
            return r;
        }
        {
            // Between blocks the wavetable loses its old data and is marked finished, since the
            // decoding unit takes its place for this play. resetPlayState must come before
            // updatePlayState, which fills in the loop settings that the reset cleared.
            std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
            m_oWaveData = DSPWaveData();
            m_oWaveTable.setFinished(true, true);
            resetPlayState();
            unit->setPlayState(&m_oPlayState);
            updatePlayState();
        }
        // Ready but inactive: the unit makes no sound until start, or setPaused(false), activates
        // it together with the head.
        unit->setFinished(false, true);
        unit->setActive(false);
        m_oWaveTable.setActive(false);
        m_oHead.setActive(false);
        m_nPosition = 0;
        m_fMinFrequency = 0.0f;  // a decoding unit plays forwards only
        m_oHead.disconnectAll(true, true);
        m_oWaveTable.disconnectAll(false, true);
        unit->disconnectAll(false, true);
        // The signal path is source, low-pass unit if there is one, head, then the group's unit.
        // The old connections were removed just above, so the head does not end up mixing the last
        // play's source along with this one.
        r = connectSource(unit);
        if (r != ZVON_OK) {
            releaseCodecUnit();
            return r;
        }
        r = connectHead(unit);
        if (r != ZVON_OK) {
            releaseCodecUnit();
        }
        return r;
    }
    {
        // A mix running on the device's thread may still be reading the previous sound through
        // this voice: the data description changes between blocks only.
        std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
        if (sentence) {
            m_oWaveData = *sample->m_pSentenceWave;
        } else {
            // Starting from a fresh description clears whatever an earlier sentence or sample left
            // in fields that are not set here.
            m_oWaveData = DSPWaveData();
            m_oWaveData.format = sample->m_eFormat;
            m_oWaveData.channels = sample->m_nChannels;
            m_oWaveData.length = sample->m_nLength;
            m_oWaveData.data = sample->getBuffer();
        }
        resetPlayState();
        updatePlayState();
    }
    // The wavetable is given the address of the voice's own description, so the description is
    // filled in first.
    m_oWaveTable.setSound(&m_oWaveData);
    m_oWaveTable.startForwards();
    m_oWaveTable.setPositionInternal(0);
    m_oWaveTable.setFinished(false, true);
    // Wiring happens with both units inactive; start or setPaused(false) sets them going.
    m_oWaveTable.setActive(false);
    m_oHead.setActive(false);
    m_nPosition = 0;

    m_oHead.disconnectAll(true, true);
    m_oWaveTable.disconnectAll(false, true);
    r = connectSource(&m_oWaveTable);
    if (r != ZVON_OK) {
        return r;
    }
    return connectHead(&m_oWaveTable);
}

ZVON_RESULT ChannelSoftware::alloc(DSPI* unit)
{
    // Plays a unit instead of a sound. The path is unit, resampler, head, group unit, and the
    // resampler is what gives the unit a playback speed, as setFrequency shows. The unit stays the
    // caller's: stop only detaches it. m_pDSP is not set here, so the caller must have set it, or
    // start and setFrequency will not treat the voice as playing a unit.
    ZVON_RESULT r = ChannelRealManual3D::alloc();
    if (r != ZVON_OK) {
        return r;
    }
    if (!m_bReady) {
        return ZVON_ERR_UNINITIALISED;
    }
    if (!unit) {
        return ZVON_ERR_INTERNAL;
    }
    removeReverbSends();
    releaseCodecUnit();
    {
        // Takes the last sample's data away from the wavetable between two blocks, so that no mix
        // goes on reading it.
        std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
        m_oWaveData = DSPWaveData();
        m_oWaveTable.setFinished(true, true);
    }
    m_oWaveTable.setActive(false);
    m_oHead.setActive(false);
    m_oResampler.setActive(false);
    unit->setActive(false);
    m_nPosition = 0;
    m_fMinFrequency = 0.0f;  // a unit cannot play backwards
    // A unit plays from one voice at a time: it leaves whatever it fed before.
    m_oHead.disconnectAll(true, true);
    m_oWaveTable.disconnectAll(false, true);
    m_oResampler.disconnectAll(true, true);
    unit->disconnectAll(false, true);
    // A unit of fixed width (the oscillator's one channel) keeps it through the ring; the head's
    // levels then place it as they place a sound of that many channels.
    m_oResampler.limitChannels(unit->getDescription().channels);
    r = m_oResampler.addInput(unit, nullptr);
    if (r == ZVON_OK) {
        r = m_oHead.addInputQueued(&m_oResampler, false, nullptr, nullptr);
    }
    if (r != ZVON_OK) {
        return r;
    }
    // The reverb sends are bound to the resampler, so they carry the unit's sound at the played
    // speed.
    return connectHead(&m_oResampler);
}

void ChannelSoftware::resetPlayState()
{
    // Wipes the loop settings along with everything else, then takes the channel's clocks; without
    // a channel all three are 0, meaning no delay, no end and no pause. Callers hold the mix lock,
    // because the mixer reads this record.
    m_oPlayState = DSPPlayState();
    m_oPlayState.startTime = m_pParent ? m_pParent->m_nStartClock : 0;
    m_oPlayState.endTime = m_pParent ? m_pParent->m_nEndClock : 0;
    m_oPlayState.pauseTime = m_pParent ? m_pParent->m_nPauseClock : 0;
}

ZVON_RESULT ChannelSoftware::connectHead(DSPI* reverbSource)
{
    // The channel's group unit comes first, the init target second. The connection made here is
    // where the voice's volume and speaker levels are set, so until it exists those setters leave
    // the mix alone.
    m_pTarget = (m_pParent && m_pParent->m_pGroupTarget) ? m_pParent->m_pGroupTarget : m_pDefaultTarget;
    m_pHeadConnection = nullptr;
    if (!m_pTarget) {
        return ZVON_ERR_INTERNAL;
    }
    ZVON_RESULT r = m_pTarget->addInputQueued(&m_oHead, false, nullptr, &m_pHeadConnection);
    if (r == ZVON_OK) {
        r = bindReverbSource(reverbSource);
    }
    if (r != ZVON_OK) {
        return r;
    }
    // Starts at full gain; setVolume replaces it once the channel pushes its settings.
    m_fGain = 1.0f;
    return ZVON_OK;
}

ZVON_RESULT ChannelSoftware::connectSource(DSPI* source)
{
    // Without a low-pass unit the source feeds the head directly.
    if (!m_bLowPass) {
        return m_oHead.addInputQueued(source, false, nullptr, nullptr);
    }
    m_oLowPass.disconnectAll(true, true);
    m_oLowPass.reset();
    // The filter starts bypassed and stays so until updateLowPass finds something to filter.
    m_oLowPass.setFlags(DSPI::kFlagBypass);
    const ZVON_RESULT r = m_oLowPass.addInputQueued(source, false, nullptr, nullptr);
    return r != ZVON_OK ? r : m_oHead.addInputQueued(&m_oLowPass, false, nullptr, nullptr);
}

void ChannelSoftware::updateLowPass(float occlusion)
{
    constexpr float kFull = 22050.0f;  // Hz: no filtering
    // Combines the occlusion gain and the channel's low-pass gain with the direction filter into
    // one cutoff. The caller makes sure that the low-pass unit exists.
    const float g = occlusion * (m_pParent ? m_pParent->m_fLowPassGain : 1.0f);
    float cutoff = kFull;
    const float level = (m_pParent && (m_nMode & ZVON_MODE_3D)) ? m_pParent->m_f3DPanLevel : 0.0f;
    if (m_pSystem && (m_pSystem->getFlags() & ZVON_INIT_SOFTWARE_HRTF) && (m_nMode & ZVON_MODE_3D)) {
        // Beyond the first angle the cutoff falls towards the low-pass frequency at the second.
        const float a = m_fAngle > 180.0f ? 360.0f - m_fAngle : m_fAngle;
        // The configured angles span the whole cone, while m_fAngle is measured from straight
        // ahead, so they are halved before comparing.
        const float lo = m_pSystem->getLowPassAngle(0) * 0.5f;
        const float hi = m_pSystem->getLowPassAngle(1) * 0.5f;
        const float f = m_pSystem->getLowPassFrequency();
        if (a >= hi) {
            cutoff = f;
        } else if (a > lo) {
            // Here lo < a < hi, so the divisor is positive. With lo = 90, hi = 180, a = 135 and f
            // = 4000, t is 0.5 and the cutoff is 4000 + 0.5 x 18050 = 13025 Hz.
            const float t = (a - lo) / (hi - lo);
            cutoff = f + (1.0f - t) * (kFull - f);
        }
    }
    // The pan level fades the direction filter out: at 0.5 a cutoff of 13025 Hz becomes 17537.5
    // Hz, and at 0 there is no filtering by direction.
    cutoff = cutoff * level + kFull * (1.0f - level);
    if (g < 1.0f || cutoff < kFull) {
        m_oLowPass.clearFlags(DSPI::kFlagBypass);
        // The stronger of the two filters wins instead of both adding up. A gain g of 0.5 allows
        // 22050 x 0.25 = 5512.5 Hz.
        m_oLowPass.setParameter(0, std::min(cutoff, kFull * g * g));
    } else {
        m_oLowPass.setFlags(DSPI::kFlagBypass);
    }
}

void ChannelSoftware::settleLevels()
{
    if (!m_pHeadConnection || !m_pGraph) {
        return;
    }
    DSPGraph& graph = *m_pGraph;
    // The connection lock is taken before the mix lock. Code that needs both must keep to one
    // order, or two threads could block each other.
    std::lock_guard<std::recursive_mutex> connections(graph.getConnectionLock());
    std::lock_guard<std::recursive_mutex> mix(graph.getMixLock());
    m_pHeadConnection->finishRamp();
    settleReverbSends();
}

bool ChannelSoftware::silentUntilChanged() const
{
    // Without a connection or with the head inactive, the voice adds nothing to the mix.
    if (!m_bReady || !m_pHeadConnection || !m_oHead.isActive()) {
        return true;
    }
    bool finished = false;
    m_oWaveTable.getFinished(&finished);
    // The wavetable is asked only when it is the source; with a decoding unit or a played unit its
    // state says nothing about the voice.
    if (!m_pCodecUnit && !m_pDSP && (finished || !m_oWaveTable.isActive())) {
        return true;
    }
    // A mix of 0 is not enough by itself: while a ramp is still running, the level being left may
    // be audible.
    return m_pHeadConnection->getRampCount() <= 0 && m_pHeadConnection->getMix() == 0.0f;
}

bool ChannelSoftware::addMixState(StateSink& sink) const
{
    // The leading false or true keeps an unready voice apart from a ready one in the sink.
    if (!m_bReady) {
        sink.add(false);
        return true;
    }
    // Returns false with nothing added when a played unit, a decoding unit or a working low-pass
    // filter takes part, because their inner state is not gathered here. A bypassed filter does
    // not count.
    if (m_pDSP || m_pCodecUnit || (m_bLowPass && !(m_oLowPass.getFlags() & DSPI::kFlagBypass))) {
        return false;
    }
    sink.add(true, m_nFlags, m_nMode, m_nSubIndex, m_nLoopCount, m_nLoopStart, m_nLoopLength, m_fMinFrequency,
             m_fMaxFrequency, m_fGain, m_pTarget, m_oSource.m_pSound, m_oSource.m_nChannels, m_oSource.m_fFrequency,
             m_oSource.m_eFormat, m_oSource.m_nLength, m_oSource.m_nSpeakerMask, m_oSource.m_bStream,
             m_oHead.getFlags() & (DSPI::kFlagActive | DSPI::kFlagBypass), m_oHead.getSpeakerMask(),
             m_oWaveTable.getFlags() & (DSPI::kFlagActive | DSPI::kFlagFinished | DSPI::kFlagBypass), m_bLowPass);
    if (const ChannelState* p = m_pParent) {
        // What the channel adds to the levels and the speed the voice is given.
        sink.add(p->m_fDopplerFactor, p->m_f3DPanLevel, p->m_fDistanceGain, p->m_fConeGain, p->m_fDirectGain,
                 p->m_fDirectOcclusion, p->m_fLowPassGain, p->m_bMuted, p->m_nStartClock, p->m_nEndClock,
                 p->m_nPauseClock, p->m_pGroupTarget);
    }
    if (m_pHeadConnection) {
        m_pHeadConnection->addState(sink);
    }
    return m_oWaveTable.addState(sink);
}

ZVON_RESULT ChannelSoftware::start()
{
    // bindPlay leaves a voice paused, so such a voice starts with its units still inactive and
    // setPaused(false) activates them later. The same units must be switched in both methods, or a
    // voice would come out of pause only in part.
    if (!(m_nFlags & kFlagPaused)) {
        m_oHead.setActive(true);
        if (m_pCodecUnit) {
            m_pCodecUnit->setActive(true);
        } else if (m_oSource.m_pSound) {
            m_oWaveTable.setActive(true);
        }
        if (m_pDSP) {
            m_oResampler.setActive(true);
            m_pDSP->setActive(true);
        }
    }
    if (m_oSource.m_pSound) {
        m_oSource.m_pSound->m_nFlags |= 0x4u;  // played at least once
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelSoftware::stop()
{
    if (m_bReady) {
        // The sends go first, while the connections they name are still in the graph.
        removeReverbSends();
        // The head is silenced and taken out of its target first, so the voice has left the mix
        // before the units behind it are dismantled.
        m_oHead.setActive(false);
        m_oHead.disconnectAll(false, true);
        // Ends the history kept for getSpectrum and getWaveData; the next query starts it again.
        m_oHead.stopBuffering();
        releaseCodecUnit();
        m_oWaveTable.setFinished(true, true);  // under the mix lock: a mix may be running
        m_oWaveTable.setActive(false);
        m_oWaveTable.disconnectAll(false, true);
        if (m_bLowPass) {
            m_oLowPass.disconnectAll(true, true);
        }
        if (m_pDSP) {
            // The played unit stays the caller's: it only leaves this voice.
            m_pDSP->setActive(false);
            m_oResampler.setActive(false);
            m_oResampler.disconnectAll(true, true);
            m_oHead.disconnectAll(true, false);
        }
        // With these cleared, later volume and level calls skip the connection, and
        // moveChannelGroup does nothing until the next play is wired.
        m_pHeadConnection = nullptr;
        m_pTarget = nullptr;
    }
    return ChannelRealManual3D::stop();
}

ZVON_RESULT ChannelSoftware::setPaused(bool paused)
{
    if (m_bReady) {
        // Switches the head and whichever source this play uses, then lets the base note the
        // state. The connections stay, so playing resumes without rewiring.
        m_oHead.setActive(!paused);
        if (m_pCodecUnit) {
            m_pCodecUnit->setActive(!paused);
        } else if (m_oSource.m_pSound) {
            m_oWaveTable.setActive(!paused);
        }
        if (m_pDSP) {
            m_oResampler.setActive(!paused);
            m_pDSP->setActive(!paused);
        }
    }
    return ChannelRealManual3D::setPaused(paused);
}

ZVON_RESULT ChannelSoftware::getPaused(bool* paused)
{
    if (!paused) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // One inactive unit on the path is enough to report a pause, since nothing then reaches the
    // mix. If all are active, the base decides.
    if (m_bReady && (!m_oHead.isActive() || (m_pCodecUnit && !m_pCodecUnit->isActive()) ||
                     (!m_pCodecUnit && m_oSource.m_pSound && !m_oWaveTable.isActive()) ||
                     (m_pDSP && (!m_pDSP->isActive() || !m_oResampler.isActive())))) {
        *paused = true;
        return ZVON_OK;
    }
    return ChannelRealManual3D::getPaused(paused);
}

ZVON_RESULT ChannelSoftware::setVolume(float volume)
{
    // Only the first voice of a logical channel takes the volume; the others accept the call and
    // ignore it.
    if (m_nSubIndex != 0) {
        return ZVON_OK;
    }
    m_fGain = std::clamp(volume, 0.0f, 1.0f);
    float gain = m_fGain;
    if (m_pParent) {
        const float l = m_pParent->m_f3DPanLevel;
        const bool positioned = (m_nMode & ZVON_MODE_3D) != 0;
        if (positioned) {
            // The pan level decides how much of the distance and cone gains counts. With l = 0.5
            // and a distance gain of 0.4 the factor is 0.5 + 0.2 = 0.7, so a volume of 0.8 becomes
            // 0.56.
            gain *= (1.0f - l) + l * m_pParent->m_fDistanceGain;
            gain *= (1.0f - l) + l * m_pParent->m_fConeGain;
        }
        // The direct gain and occlusion apply to 2D voices as well.
        gain *= m_pParent->m_fDirectGain;
        const float occlusion = 1.0f - m_pParent->m_fDirectOcclusion;
        if (m_bLowPass && m_bReady) {
            // Occlusion filters the voice instead of lowering it.
            updateLowPass(occlusion);
        } else {
            gain *= occlusion;
        }
    }
    const ZVON_RESULT r = m_pHeadConnection ? m_pHeadConnection->setMix(gain) : ZVON_OK;
    // The reverb sends are given the clamped volume alone, without the distance, cone, direct and
    // occlusion factors applied to the dry path.
    return r != ZVON_OK ? r : updateReverbMixes(m_fGain);
}

ZVON_RESULT ChannelSoftware::setFrequency(float frequency)
{
    float effective = frequency;
    if (m_pParent) {
        effective *= m_pParent->m_fDopplerFactor;
    }
    // The lower limit carries the direction rule. A plain sample allows negative rates, so -44100
    // Hz with a Doppler factor of 1.5 gives -66150 Hz; for a decoding unit or a played unit the
    // limit is 0, so the same request gives 0.
    effective = std::clamp(effective, m_fMinFrequency, m_fMaxFrequency);
    if (!m_bReady) {
        return ZVON_OK;
    }
    if (m_pCodecUnit) {
        return m_pCodecUnit->setFrequency(std::max(effective, 0.0f));
    }
    return m_pDSP ? m_oResampler.setFrequency(effective) : m_oWaveTable.setFrequency(effective);
}

ZVON_RESULT ChannelSoftware::setPan(float pan, float)
{
    // One channel pans at constant power: a centred pan gives 0.707 on each side. Wider sounds are
    // balanced instead, the nearer side staying at 1: a pan of 0.5 gives q = 0.75, left 0.5 and
    // right 1. The front-back value is not used.
    const float q = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.5f;
    const int channels = sourceChannels();
    if (channels <= 1) {
        return setSpeakerMix(std::sqrt(1.0f - q), std::sqrt(q), 0, 0, 0, 0, 0, 0);
    }
    const float left = q <= 0.5f ? 1.0f : 2.0f * (1.0f - q);
    const float right = q <= 0.5f ? 2.0f * q : 1.0f;
    if (channels == 2 && !(m_oSource.m_nSpeakerMask & ZVON_SPEAKERMAP_MASK_1)) {
        return setSpeakerMix(left, right, 0, 0, 0, 0, 0, 0);
    }
    return setSpeakerMix(left, right, 1, 1, left, right, left, right);
}

ZVON_RESULT ChannelSoftware::setSpeakerMix(float fl, float fr, float c, float lfe, float bl, float br, float sl,
                                           float sr)
{
    if (m_nSubIndex != 0) {
        return ZVON_OK;
    }
    // Having nothing to play is an error, while a voice that is not connected yet returns ZVON_OK
    // and the levels are dropped; they have to be set again after the play is wired.
    if (!hasSource()) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    const int channels = sourceChannels();
    if (!m_pHeadConnection || !m_pSystem) {
        return ZVON_OK;
    }
    const uint32_t mask = m_oSource.m_nSpeakerMask;
    const int map = (mask & ZVON_SPEAKERMAP_MASK_1) ? 1 : (mask & ZVON_SPEAKERMAP_MASK_2) ? 2 : (mask & ZVON_SPEAKERMAP_MASK_3) ? 3 : 0;
    // Matrix surround's two channels take a 3D voice's levels as plain stereo; every other mode
    // mixes it over its own speakers.
    const ZVON_SPEAKERMODE system = m_pSystem->getSpeakerMode();
    const ZVON_SPEAKERMODE mode =
        (m_nMode & ZVON_MODE_3D) && system == ZVON_SPEAKERMODE_MATRIX ? ZVON_SPEAKERMODE_STEREO : system;
    // Row by row, one row per output speaker and `columns` entries in each, so speaker s and input
    // channel c meet at s * columns + c.
    float levels[DSPConnectionI::kMaxRows * DSPConnectionI::kMaxColumns] = {};
    int columns = 0;
    ZVON_RESULT r = DSPI::calculateSpeakerLevels(fl, fr, c, lfe, bl, br, sl, sr, mode, channels, map, levels, &columns);
    if (r != ZVON_OK) {
        return r;
    }
    // The levels passed in play no part in this fallback. Six channels on two outputs set entries
    // 0 and 7, so the first two channels are heard and the other four are silent.
    if (columns == 0) {
        // A layout the table lacks: each sound channel to the speaker of the same number.
        columns = std::min(channels, int(DSPConnectionI::kMaxColumns));
        const int speakers = std::min(m_pSystem->getOutputChannels(), int(DSPConnectionI::kMaxRows));
        for (int s = 0; s < speakers && s < columns; ++s) {
            levels[s * columns + s] = 1.0f;
        }
    }
    // The sends receive the same matrix as the dry path, so the two keep the same placing.
    applyLevelsToReverbs(levels, columns);
    return m_pHeadConnection->setLevels(levels, columns);
}

ZVON_RESULT ChannelSoftware::setSpeakerLevels(int speaker, const float* levels, int count)
{
    if (!levels || speaker < 0 || speaker >= ZVON_SPEAKER_COUNT || count < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_nSubIndex != 0) {
        return ZVON_OK;
    }
    if (!hasSource()) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    const int channels = std::min(sourceChannels(), 16);
    if (!m_pHeadConnection || !m_pSystem) {
        return ZVON_OK;
    }
    const int rows = std::min({m_pSystem->getOutputChannels(), int(DSPConnectionI::kMaxRows), 8});
    float matrix[DSPConnectionI::kMaxRows * DSPConnectionI::kMaxColumns] = {};
    const int columns = std::min(channels, int(DSPConnectionI::kMaxColumns));
    // A 2D voice routed by the channel's array takes the whole matrix from there and ignores the
    // row passed in. A 3D voice must not: its rows already hold the panner's blend of that array
    // with the direction.
    if (!(m_nMode & ZVON_MODE_3D) && m_pParent && m_pParent->m_nRouting == 2 && m_pParent->m_pLevels) {
        // The channel's array holds every row: unset rows are silent.
        const int stride = m_pParent->m_nLevelColumns;
        for (int s = 0; s < rows; ++s) {
            for (int c = 0; c < columns && c < stride; ++c) {
                matrix[s * columns + c] = m_pParent->m_pLevels[s * stride + c];
            }
        }
    } else {
        // Rows arrive one speaker at a time but the connection takes a full matrix, so each row is
        // kept in m_afRows, 16 entries per speaker (speaker 2 starts at 32). Every call then sends
        // all rows as they stand, and the last call of a series leaves the complete set in place.
        std::copy_n(levels, std::min(count, columns), m_afRows + speaker * 16);
        // A short row is padded with silence, so that levels from an earlier, wider call do not
        // linger.
        if (count < columns) {
            std::fill(m_afRows + speaker * 16 + count, m_afRows + speaker * 16 + columns, 0.0f);
        }
        for (int s = 0; s < rows; ++s) {
            for (int c = 0; c < columns; ++c) {
                matrix[s * columns + c] = m_afRows[s * 16 + c];
            }
        }
    }
    applyLevelsToReverbs(matrix, columns);
    return m_pHeadConnection->setLevels(matrix, columns);
}

ZVON_RESULT ChannelSoftware::setDSPClockDelay()
{
    if (!m_pParent || !m_pGraph) {
        return ZVON_OK;
    }
    // The playback unit reads the record once per block, under the mix lock.
    std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
    // All three change under one lock, so no block sees a new start together with an old end.
    m_oPlayState.startTime = m_pParent->m_nStartClock;
    m_oPlayState.endTime = m_pParent->m_nEndClock;
    m_oPlayState.pauseTime = m_pParent->m_nPauseClock;
    return ZVON_OK;
}

ZVON_RESULT ChannelSoftware::setPosition(unsigned int position, ZVON_TIMEUNIT unit)
{
    if (m_nSubIndex != 0) {
        return ZVON_OK;
    }
    if (unit != ZVON_TIMEUNIT_MS && unit != ZVON_TIMEUNIT_PCM && unit != ZVON_TIMEUNIT_PCMBYTES) {
        return ZVON_ERR_FORMAT;
    }
    if (!m_oSource.m_pSound) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    uint64_t frames = position;
    if (unit == ZVON_TIMEUNIT_MS) {
        // Uses the sound's default rate, not the current playing speed: 1500 ms at 44100 Hz is
        // frame 66150.
        frames = uint64_t(double(position) / 1000.0 * double(m_oSource.m_fFrequency));
    } else if (unit == ZVON_TIMEUNIT_PCMBYTES) {
        unsigned int f = 0;
        const ZVON_RESULT r =
            SampleFormat::getSamplesFromBytes(position, &f, std::max(1, m_oSource.m_nChannels), m_oSource.m_eFormat);
        if (r != ZVON_OK) {
            return r;
        }
        frames = f;
    }
    const bool looping = (m_nMode & (ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI)) != 0;
    // A looping voice may be placed anywhere before the end of its loop, even ahead of the loop
    // start. A loop starting at 1000 with length 5000 accepts frames 0 to 5999; without looping
    // the limit is the sound's length.
    const uint64_t end = looping ? uint64_t(m_nLoopStart) + m_nLoopLength : m_oSource.m_nLength;
    // Testing for 0 first keeps end - 1 from wrapping round to a huge value.
    if (end == 0 || frames > end - 1) {
        return ZVON_ERR_INVALID_POSITION;
    }
    m_nPosition = uint32_t(frames);
    if (m_pCodecUnit) {
        // Taken by the mixer at the unit's next block; of several, the last.
        m_pCodecUnit->postSeek(uint32_t(frames));
        return ZVON_OK;
    }
    return m_bReady ? m_oWaveTable.setPositionInternal(uint32_t(frames)) : ZVON_OK;
}

ZVON_RESULT ChannelSoftware::getPosition(unsigned int* position, ZVON_TIMEUNIT unit)
{
    if (!position) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_pCodecUnit) {
        // The decode position is capped at the sound's length, so a caller is not told of a frame
        // past the end.
        m_nPosition = uint32_t(std::min<uint64_t>(m_pCodecUnit->getDecodePosition(), m_oSource.m_nLength));
    } else if (m_bReady && m_oSource.m_pSound) {
        // A position set since the last block is where playing goes on.
        const int32_t pending = m_oWaveTable.getPendingPosition();
        // A negative pending value means that none is waiting. The running position keeps whole
        // frames in its upper 32 bits, hence the shift.
        m_nPosition = pending >= 0 ? uint32_t(pending) : uint32_t(m_oWaveTable.getPosition() >> 32);
    }
    return ChannelRealManual3D::getPosition(position, unit);
}

ZVON_RESULT ChannelSoftware::setLoopPoints(unsigned int start, unsigned int length)
{
    const ZVON_RESULT r = ChannelRealManual3D::setLoopPoints(start, length);
    // Loop points the base refused must not reach the playing unit, so the record is refreshed
    // only on success.
    if (r == ZVON_OK) {
        updatePlayState();
    }
    return r;
}

ZVON_RESULT ChannelSoftware::setLoopCount(int count)
{
    const ZVON_RESULT r = ChannelRealManual3D::setLoopCount(count);
    // The playing unit works from the record, so a new count takes effect only once it is copied
    // there.
    updatePlayState();
    return r;
}

ZVON_RESULT ChannelSoftware::setMode(ZVON_MODE mode)
{
    const ZVON_RESULT r = ChannelRealManual3D::setMode(mode);
    // The mode's loop bits are part of the record too.
    updatePlayState();
    return r;
}

ZVON_RESULT ChannelSoftware::isPlaying(bool* playing, bool includeAllocated)
{
    if (!playing) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *playing = false;
    // A voice handed out but not started counts as playing only if the caller asks for it, for
    // instance to see whether the voice is taken.
    if (includeAllocated && (m_nFlags & kFlagAllocated)) {
        *playing = true;
        return ZVON_OK;
    }
    if (!(m_nFlags & kFlagStarted) || !m_bReady) {
        return ZVON_OK;
    }
    if (!m_oSource.m_pSound) {
        *playing = m_pDSP != nullptr;  // a unit plays until it is stopped
        return ZVON_OK;
    }
    bool finished = false;
    {
        // The finished test reads tick numbers the mixer writes.
        std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
        // Only the unit that actually plays the sound is asked; during a compressed play the
        // wavetable is marked finished throughout.
        if (m_pCodecUnit) {
            m_pCodecUnit->getFinished(&finished);
        } else {
            m_oWaveTable.getFinished(&finished);
        }
    }
    *playing = !finished;
    return ZVON_OK;
}

template <class F>
ZVON_RESULT ChannelSoftware::readHistory(int channel, F read)
{
    std::lock_guard<std::recursive_mutex> mix(m_pSystem->getGraph().getMixLock());
    if (!m_bReady) {
        return ZVON_ERR_UNINITIALISED;
    }
    if (!hasSource()) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // A sound has a known width; for a played unit the width is taken from what the head last put
    // out.
    const int channels = m_oSource.m_pSound ? m_oSource.m_nChannels : m_oHead.getLastOutChannels();
    if (channel < 0 || channel >= channels) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // History is recorded only once somebody asks for it, so this call comes before the buffer is
    // fetched.
    const ZVON_RESULT r = m_oHead.startBuffering(kHistoryFrames);
    if (r != ZVON_OK) {
        return r;
    }
    float* history = nullptr;
    unsigned int position = 0, length = 0;
    m_oHead.getHistoryBuffer(&history, &position, &length);
    const int stride = m_oHead.getHistoryChannels();
    // The history may be narrower than the sound, so the channel is checked again before it is
    // used as an offset into a frame.
    return channel < stride ? read(history, position, length, stride) : ZVON_ERR_INVALID_PARAM;
}

ZVON_RESULT ChannelSoftware::getSpectrum(float* spectrum, int count, int channel, int window)
{
    // A power of two shares no bits with the number below it: 64 & 63 is 0, while 96 & 95 is 64
    // and is refused.
    if (!spectrum || count < 64 || count > DSPFFT::kMaxPoints / 2 || (count & (count - 1)) != 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return readHistory(channel, [&](const float* history, unsigned int position, unsigned int length, int stride) {
        const unsigned int points = unsigned(count) * 2;
        static std::mutex s_oAnalyser;  // the shared analyser's work array serves one query at a time
        std::lock_guard<std::mutex> analyser(s_oAnalyser);
        // Begins `points` frames before the ring's position. The length is added first so that the
        // unsigned subtraction does not wrap: position 100, length 16384 and 1024 points give
        // frame 15460.
        return DSPFFT::shared().getSpectrum(history, (position + length - points) % length, length, spectrum,
                                            int(points), channel, stride, window);
    });
}

ZVON_RESULT ChannelSoftware::getWaveData(float* data, int count, int channel)
{
    if (!data || count <= 0 || count > int(kHistoryFrames)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return readHistory(channel, [&](const float* history, unsigned int position, unsigned int length, int stride) {
        // Copies the frames that lead up to the ring's position, oldest first, picking one channel
        // out of each interleaved frame and wrapping at the end of the ring.
        unsigned int at = (position + length - unsigned(count)) % length;
        for (int i = 0; i < count; ++i) {
            data[i] = history[size_t(at) * size_t(stride) + size_t(channel)];
            at = at + 1 == length ? 0 : at + 1;
        }
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelSoftware::getDSPHead(DSPI** head)
{
    if (!head) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *head = m_bReady ? &m_oHead : nullptr;
    // The head is a member of this voice, so the pointer handed out is borrowed and is not valid
    // after the voice is gone.
    return m_bReady ? ZVON_OK : ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT ChannelSoftware::moveChannelGroup(DSPI* from, DSPI* to)
{
    // An unconnected voice needs no move: connectHead picks the channel's current group unit at
    // the next play.
    if (!m_bReady || !to || from == to || !m_pTarget) {
        return ZVON_OK;
    }
    const DSPConnectionI* old = m_pHeadConnection;
    DSPConnectionI* moved = nullptr;
    // The new connection is made before the old one is cut. If it fails, the voice stays where it
    // was with its old connection intact.
    ZVON_RESULT r = to->addInputQueued(&m_oHead, false, old, &moved);
    if (r != ZVON_OK) {
        return r;
    }
    r = m_pTarget->disconnectFrom(&m_oHead, m_pHeadConnection);
    // The voice adopts the new connection even if removing the old one reported an error, so later
    // level changes go to the group it now plays in.
    m_pHeadConnection = moved;
    m_pTarget = to;
    return r;
}

} // namespace ZVON
