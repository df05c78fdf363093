/*
 * Mixes a song's voices in a stereo graph of its own and delivers the frames in the sample format
 * the sound wants. create has to succeed before rendering, since the graph and the scratch block
 * come from it; createVoices then attaches the voices to a target unit. The number of constructed
 * voices is shared by the teardown and by the state walk, and limits both to voices that really
 * exist. The state walk descends from the root unit, names voices by their place in the song, and
 * then adds what each voice keeps.
 */
#include "music/MusicGraph.h"

#include "ChannelPool.h"
#include "ChannelSoftware.h"
#include "DSPConnectionI.h"
#include "DSPGraph.h"
#include "DSPSoundCard.h"
#include "MemPool.h"
#include "OutputSoftware.h"
#include "PoolBytes.h"
#include "SoundI.h"
#include "StateSink.h"
#include "SystemI.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>

namespace ZVON {

ZVON_RESULT MusicGraph::create(SystemI* system, const char* unitName, int outputRate, int voices)
{
    // The system graph's settings are the starting point, so whatever is not overridden below,
    // such as the block length, follows the system.
    DSPGraphSettings settings = system->getGraph().getSettings();
    settings.outputChannels = 2;
    settings.speakerMode = ZVON_SPEAKERMODE_STEREO;
    settings.outputRate = outputRate;
    settings.softwareVoices = voices + 2;
    // A song without voices still gets one channel.
    settings.channels = std::max(1, voices);
    m_pGraph = ZVON_Object_Alloc(DSPGraph);
    if (!m_pGraph) {
        return ZVON_ERR_MEMORY;
    }
    ZVON_RESULT r = m_pGraph->init(settings, system);
    if (r != ZVON_OK) {
        return r;
    }
    m_pGraph->setTimed(false);
    ZVON_DSP_DESCRIPTION_EX description = SystemI::describeUnit(unitName, ZVON_SOUND_FORMAT_PCMFLOAT);
    description.channels = 2;
    description.category = ZVON_DSP_CATEGORY_SOUNDCARD;
    m_pTargetUnit = ZVON_Object_Alloc(DSPSoundCard);
    if (!m_pTargetUnit) {
        return ZVON_ERR_MEMORY;
    }
    m_pTargetUnit->setGraph(m_pGraph);
    m_pTargetUnit->m_pSystem = system;
    r = m_pTargetUnit->alloc(&description);
    if (r != ZVON_OK) {
        return r;
    }
    m_pTargetUnit->setDefaults(float(outputRate), 1.0f, 0.0f, 128);
    m_pTargetUnit->setActive(true);
    r = m_pGraph->setRoot(m_pTargetUnit);
    if (r != ZVON_OK) {
        return r;
    }
    // One block of two floats per frame is enough, because render never mixes more than a block
    // into it at a time.
    m_pMixBuffer = static_cast<float*>(ZVON_Memory_Alloc(poolBytes(m_pGraph->getBlockLength(), 2 * sizeof(float))));
    return m_pMixBuffer ? ZVON_OK : ZVON_ERR_MEMORY;
}

ZVON_RESULT MusicGraph::render(unsigned char* out, unsigned int frames, ZVON_SOUND_FORMAT format,
                               unsigned int frameBytes)
{
    // Floats need no conversion, so the graph mixes straight into the caller's buffer and the
    // scratch block stays unused.
    if (format == ZVON_SOUND_FORMAT_PCMFLOAT) {
        return m_pGraph->mix(reinterpret_cast<float*>(out), frames);
    }
    const unsigned int block = m_pGraph->getBlockLength();
    while (frames > 0) {
        // With a block of 1024, 2500 frames go out as 1024, 1024 and 452.
        const unsigned int n = std::min(frames, block);
        ZVON_RESULT r = m_pGraph->mix(m_pMixBuffer, n);
        if (r != ZVON_OK) {
            return r;
        }
        // The length is counted in samples, not frames: 452 stereo frames are 904 samples.
        r = DSPI::convert(out, m_pMixBuffer, format, ZVON_SOUND_FORMAT_PCMFLOAT, n * 2u, 1, 1, 1.0f);
        if (r != ZVON_OK) {
            return r;
        }
        out += size_t(n) * frameBytes;
        frames -= n;
    }
    return ZVON_OK;
}

ZVON_RESULT MusicGraph::describeOutput(ZVON_CODEC_WAVEFORMAT& wf, int rate, ZVON_MODE mode,
                                       const ZVON_CREATESOUNDEXINFO* exinfo)
{
    // A format named in exinfo wins over the mode flags.
    if (exinfo && exinfo->format != ZVON_SOUND_FORMAT_NONE) {
        wf.format = exinfo->format;
    } else {
        wf.format = (mode & ZVON_MODE_SOFTWARE) ? ZVON_SOUND_FORMAT_PCMFLOAT : ZVON_SOUND_FORMAT_PCM16;
    }
    wf.channels = 2;
    wf.frequency = rate;
    // The call's result is not looked at, so the zero set here is what tells that the format has
    // no frame size. For 16-bit stereo it becomes 4.
    unsigned int frameBytes = 0;
    SoundI::getBytesFromSamples(1, &frameBytes, 2, wf.format);
    if (frameBytes == 0) {
        return ZVON_ERR_FORMAT;
    }
    wf.blockalign = frameBytes;
    return ZVON_OK;
}

ZVON_RESULT MusicGraph::renderLocked(SystemI* system, unsigned char* out, unsigned int frames,
                                     const ZVON_CODEC_WAVEFORMAT& wf, bool flush)
{
    // Requests are taken in before the DSP lock is acquired; the lock covers the render alone and
    // is released again after each piece that pull asks for.
    if (flush) {
        m_pGraph->flushRequests(true);
    }
    std::lock_guard<std::recursive_mutex> dsp(system->getDSPLock());
    return render(out, frames, wf.format, wf.blockalign);
}

ZVON_RESULT MusicGraph::createVoices(SystemI* system, int count, DSPI* target)
{
    m_pChannelPool = ZVON_Object_Alloc(ChannelPool);
    if (!m_pChannelPool) {
        return ZVON_ERR_MEMORY;
    }
    ZVON_RESULT r = m_pChannelPool->init(system, system->getSoftwareOutput(), count);
    if (r != ZVON_OK) {
        // The pool's complaint about a parameter is passed on as a lack of memory; other errors go
        // through unchanged.
        return r == ZVON_ERR_INVALID_PARAM ? ZVON_ERR_MEMORY : r;
    }
    // At least one voice's room is requested, so a count of 0 doesn't look like a failed
    // allocation.
    m_pVoices = static_cast<ChannelSoftware*>(ZVON_Memory_Calloc(int(sizeof(ChannelSoftware)) * std::max(count, 1)));
    if (!m_pVoices) {
        return ZVON_ERR_MEMORY;
    }
    for (int i = 0; i < count; ++i) {
        ChannelSoftware* voice = new (&m_pVoices[i]) ChannelSoftware();
        // Counted straight after construction and before setChannel can fail, so that
        // releaseVoices destroys this voice too when the loop ends early.
        ++m_nConstructedVoices;
        r = m_pChannelPool->setChannel(i, voice, target);
        if (r != ZVON_OK) {
            return r;
        }
        voice->setFlags(ChannelReal::kFlagNoReverb);
    }
    return ZVON_OK;
}

int MusicGraph::voiceOfHead(const DSPI* unit) const
{
    if (!unit || !m_pVoices || m_nConstructedVoices <= 0) {
        return -1;
    }
    // The voices lie side by side, each head at the same place in its voice.
    const auto first = reinterpret_cast<uintptr_t>(m_pVoices[0].headUnit());
    const auto at = reinterpret_cast<uintptr_t>(unit);
    // The order check comes first because the unsigned subtraction would wrap for a lower address.
    // Integers are used since unit may lie outside the voice array, where pointer arithmetic is
    // not defined.
    if (at < first || (at - first) % sizeof(ChannelSoftware) != 0) {
        return -1;
    }
    const uintptr_t index = (at - first) / sizeof(ChannelSoftware);
    // An address can fall on a multiple of the voice size by chance, so the match is confirmed
    // against the voice's real head.
    return index < uintptr_t(m_nConstructedVoices) && m_pVoices[index].headUnit() == unit ? int(index) : -1;
}

bool MusicGraph::addUnitState(StateSink& sink, const DSPI& unit, const VoiceRole* roles, int depth) const
{
    // Bounds the recursion; a tree deeper than this makes the whole state fail rather than be cut
    // short.
    if (depth > DSPI::kMaxTreeLevel) {
        return false;
    }
    sink.add(&unit, unit.getFlags() & (DSPI::kFlagActive | DSPI::kFlagBypass | DSPI::kFlagFinished),
             unit.getSpeakerMask());
    if (!unit.addState(sink)) {
        return false;
    }
    // Returning from the lambda ends only one input's visit, so a failure is kept here and makes
    // the remaining inputs do nothing.
    bool ok = true;
    unit.forEachInput([&](const DSPConnectionI& c) {
        const DSPI* input = c.getInputUnit();
        const int voice = voiceOfHead(input);
        if (!ok || (voice >= 0 && !roles[voice].held && m_pVoices[voice].silentUntilChanged())) {
            return;  // a voice nobody holds that adds nothing adds nothing here either
        }
        // The place among the inputs: sums of floats depend on their order.
        if (voice >= 0) {
            // Only the place is written, and the walk doesn't enter the voice; addMixState adds
            // its contents later. The leading true or false keeps voices and other units apart in
            // the bytes.
            sink.add(true, roles[voice].place);
            return;
        }
        sink.add(false, input);
        c.addState(sink);
        ok = input && addUnitState(sink, *input, roles, depth + 1);
    });
    return ok;
}

bool MusicGraph::addMixState(StateSink& sink, const VoiceRole* roles, const int* byPlace) const
{
    // With requests pending the connections may still change, so the present tree would not
    // describe the next frames.
    if (!m_pGraph || !m_pTargetUnit || m_pGraph->getPendingRequests() != 0 || m_pGraph->getRoot() != m_pTargetUnit) {
        return false;
    }
    if (!addUnitState(sink, *m_pTargetUnit, roles, 0)) {
        return false;
    }
    // Going by place instead of index gives the same bytes when a note's two voices have swapped
    // roles. Both arrays need an entry for each constructed voice, and an index from byPlace is
    // checked before it is used.
    for (int place = 0; place < m_nConstructedVoices; ++place) {
        const int i = byPlace[place];
        if (i < 0 || i >= m_nConstructedVoices) {
            return false;
        }
        const ChannelSoftware& voice = m_pVoices[i];
        // The same test as in addUnitState, so both walks leave out the same voices.
        if (!roles[i].held && voice.silentUntilChanged()) {
            continue;
        }
        // The place goes ahead of the contents because voices can be skipped: places 0 and 2 must
        // not read like 0 and 1.
        sink.add(place);
        if (!voice.addMixState(sink)) {
            return false;
        }
    }
    return true;
}

void MusicGraph::releaseVoices()
{
    // The pool goes first, while the voices it was given through setChannel still exist.
    if (m_pChannelPool) {
        m_pChannelPool->release();
        ZVON_Object_Free(m_pChannelPool);
        m_pChannelPool = nullptr;
    }
    if (m_pVoices) {
        for (int i = 0; i < m_nConstructedVoices; ++i) {
            // The voices were built by placement new in raw memory, so they need explicit
            // destructor calls before the block is freed, and only the constructed ones may get
            // them.
            m_pVoices[i].~ChannelSoftware();
        }
        ZVON_Memory_Free(m_pVoices);
        m_pVoices = nullptr;
        m_nConstructedVoices = 0;
    }
}

// The root unit is released while its graph still exists, then the graph is closed. Voices are
// left alone here; releaseVoices frees them.
void MusicGraph::release()
{
    if (m_pTargetUnit) {
        m_pTargetUnit->release(false);
        ZVON_Object_Free(m_pTargetUnit);
        m_pTargetUnit = nullptr;
    }
    if (m_pGraph) {
        m_pGraph->close();
        ZVON_Object_Free(m_pGraph);
        m_pGraph = nullptr;
    }
    ZVON_Memory_Free(m_pMixBuffer);
    m_pMixBuffer = nullptr;
}

} // namespace ZVON
