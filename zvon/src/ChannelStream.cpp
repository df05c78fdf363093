// Stream voice: binding the mixer's voices to the ring, the stream thread's refill of one block
// at a time behind the play cursor, seeks (deferred to the stream thread for a non-blocking
// stream seeked from the application's thread) and the end of the stream.
//
// Locks (the system's): the seek lock covers the codec, its file and the ring's contents (held
// by the stream thread for a whole step and by seeks); the update lock covers this voice's
// counters and sub-voices, and is let go around file work so pausing never waits for a read;
// the list lock covers the system's list of stream voices. Order: seek, then update; the list
// lock is taken alone or around a whole walk.
#include "ChannelStream.h"

#include "ChannelSoftware.h"
#include "Codec.h"
#include "DSPGraph.h"
#include "File.h"
#include "SampleFormat.h"
#include "SampleSoftware.h"
#include "Stream.h"
#include "SystemI.h"

#include <algorithm>
#include <mutex>

namespace ZVON {

namespace {

std::recursive_mutex s_oNoSystem;  // stands in for the system's lock on a voice without one

} // namespace

template <class F>
ZVON_RESULT ChannelStream::forEachSubVoice(F f)
{
    ZVON_RESULT result = ZVON_OK;
    for (int i = 0; i < m_nSubVoices; ++i) {
        result = f(*m_apSubVoices[i]);
    }
    return result;
}

ChannelStream::ChannelStream(Stream* stream) : m_pStream(stream)
{
    m_oStreamNode.setData(this);
    m_pSystem = stream ? stream->m_pSystem : nullptr;
    m_nFlags = kFlagStopped;
}

ChannelStream::~ChannelStream()
{
    if (!(m_nFlags & kFlagStopped) || m_bListed) {
        ChannelStream::stop();
    }
}

void ChannelStream::setSubVoices(ChannelReal* const* voices, int count)
{
    m_nSubVoices = std::clamp(count, 0, kMaxSubVoices);
    for (int i = 0; i < kMaxSubVoices; ++i) {
        m_apSubVoices[i] = i < m_nSubVoices ? voices[i] : nullptr;
    }
}

ZVON_RESULT ChannelStream::alloc()
{
    if (!m_pStream || !m_pSystem || m_nSubVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    ChannelReal::alloc();
    m_nFlags &= ~kFlagStopped;
    SampleSoftware* ring = m_pStream->getRingSample();
    if (!ring) {
        return ZVON_ERR_INTERNAL;
    }
    {
        std::lock_guard<std::recursive_mutex> seek(m_pSystem->getStreamSeekLock());
        std::lock_guard<std::recursive_mutex> update(m_pSystem->getStreamUpdateLock());
        // A stream played before starts again from its beginning with a fresh ring.
        if (m_pStream->m_nFlags.load() & SoundI::kFlagStreamFilling) {
            ZVON_RESULT r = m_pStream->setPosition(m_pStream->m_nInitialPosition, ZVON_TIMEUNIT_PCM);
            if (r == ZVON_OK) {
                r = m_pStream->flush();
            }
            if (r != ZVON_OK) {
                return r;
            }
        }
        m_bFinished = false;
        m_bStopped = false;
        restartCounts();
        m_nDataFrames = m_pStream->getFlushFrames();
        m_nPosition = m_pStream->m_nInitialPosition;
        m_nPendingSeek = kNoSeek;
    }
    const VoiceSource source = VoiceSource::of(ring);
    for (int i = 0; i < m_nSubVoices; ++i) {
        ChannelReal* voice = m_apSubVoices[i];
        voice->setSubIndex(i);
        voice->bindPlay(getParent(), source, nullptr);
        // The sub-voices loop the whole ring for ever; the stream's own loops are counted here.
        voice->setMode((m_nMode & ~ZVON_MODE_LOOP_MASK & ~ZVON_MODE_CREATE_STREAM) | ZVON_MODE_LOOP_NORMAL);
        voice->setLoopCount(-1);
        voice->setLoopPoints(0, ring->m_nLength);
        const ZVON_RESULT r = voice->alloc();
        if (r != ZVON_OK) {
            return r;
        }
        voice->setPaused(true);
    }
    if (m_nSubVoices > 0) {
        m_fMinFrequency = std::max(100.0f, m_apSubVoices[0]->getMinFrequency());
        m_fMaxFrequency = m_apSubVoices[0]->getMaxFrequency();
    }
    if (!m_bListed) {
        m_pSystem->addStreamVoice(this);
        m_bListed = true;
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelStream::start()
{
    if (m_nSubVoices == 0) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    // The stream thread asks the first voice whether it still plays: it must see the voice
    // allocated or started, never neither (it would take the stream for finished and end it).
    std::lock_guard<std::recursive_mutex> update(m_pSystem->getStreamUpdateLock());
    return forEachSubVoice([](ChannelReal& voice) {
        const ZVON_RESULT r = voice.start();
        voice.setFlags(kFlagStarted);
        voice.clearFlags(kFlagAllocated);
        return r;
    });
}

ZVON_RESULT ChannelStream::update(int elapsedMs)
{
    return forEachSubVoice([&](ChannelReal& voice) { return voice.update(elapsedMs); });
}

uint32_t ChannelStream::readRingPosition()
{
    unsigned int at = 0;
    std::lock_guard<std::recursive_mutex> mix(m_pSystem->getGraph().getMixLock());
    m_apSubVoices[0]->getPosition(&at, ZVON_TIMEUNIT_PCM);
    return at;
}

void ChannelStream::pauseSubVoices(bool paused)
{
    forEachSubVoice([&](ChannelReal& voice) { return voice.setPaused(paused); });
}

void ChannelStream::restartCounts()
{
    m_nLastRead = 0;
    m_nWrite = 0;
    m_nConsumed = 0;
    m_nFilled = 0;
    m_nPlayed = 0;
}

void ChannelStream::rewindSubVoices()
{
    forEachSubVoice([](ChannelReal& voice) { return voice.setPosition(0, ZVON_TIMEUNIT_PCM); });
}

void ChannelStream::fail(ZVON_RESULT result)
{
    pauseSubVoices(true);
    m_pStream->m_nAsyncResult = result;
    m_pStream->m_nOpenState = SoundI::kOpenFailed;
    m_bFinished = true;
}

ZVON_RESULT ChannelStream::resetRing()
{
    rewindSubVoices();
    restartCounts();
    const ZVON_RESULT r = m_pStream->flush();
    m_nDataFrames = m_pStream->getFlushFrames();
    return r;
}

ZVON_RESULT ChannelStream::updateStream()
{
    if (!m_pStream || !m_pSystem) {
        return ZVON_OK;
    }
    std::unique_lock<std::recursive_mutex> seek(m_pSystem->getStreamSeekLock());
    std::unique_lock<std::recursive_mutex> update(m_pSystem->getStreamUpdateLock());
    const int state = m_pStream->m_nOpenState.load();
    if (state != SoundI::kOpenReady && state != SoundI::kOpenReadyToo) {
        return ZVON_ERR_NOT_READY;
    }
    if (m_bStopped || m_nSubVoices == 0) {
        return ZVON_OK;
    }
    m_pStream->m_nFlags.fetch_or(SoundI::kFlagStreamFilling);
    if (m_pStream->m_pParent) {
        m_pStream->m_pParent->m_nFlags.fetch_or(SoundI::kFlagStreamFilling);
    }
    bool playing = false;
    m_apSubVoices[0]->isPlaying(&playing, true);
    if (!playing) {
        m_bFinished = true;
    }
    if (m_bFinished) {
        m_pStream->m_nFlags.fetch_or(SoundI::kFlagStreamEnded);
        return ZVON_OK;
    }

    if (m_nPendingSeek != kNoSeek) {
        const bool flushRing = (m_apSubVoices[0]->getFlags() & kFlagFlushRing) != 0;
        m_apSubVoices[0]->clearFlags(kFlagFlushRing);
        const unsigned int target = m_nPendingSeek;
        const ZVON_TIMEUNIT unit = m_nPendingUnit;
        m_nPendingSeek = kNoSeek;
        update.unlock();
        ZVON_RESULT r = m_pStream->setPosition(target, unit);
        const unsigned int landed = m_pStream->m_nPosition;
        if (r == ZVON_OK && flushRing) {
            r = resetRing();
        }
        update.lock();
        if (r != ZVON_OK && r != ZVON_ERR_FILE_END) {
            fail(r);
            return r;
        }
        // Where the stream landed: a looping song sought past its end is at its place in the song.
        m_nPosition = unit == ZVON_TIMEUNIT_PCM ? landed : 0;
        if (unit == ZVON_TIMEUNIT_MS) {
            m_nPosition = uint32_t(uint64_t(target) * uint64_t(m_pStream->m_fDefaultFrequency) / 1000u);
        }
        m_pStream->m_nOpenState = SoundI::kOpenReady;
    }

    // Played frames first: what the latest mix took from the ring is free to refill now, or a
    // small ring (two blocks) would be refilled one update late and play stale frames.
    const uint32_t ring = m_pStream->getRingFrames();
    const uint32_t block = std::max(1u, m_pStream->getBlockFrames());
    const uint32_t read = readRingPosition() % std::max(1u, ring);
    const uint32_t played = read >= m_nLastRead ? read - m_nLastRead : read + ring - m_nLastRead;
    m_nLastRead = read;
    m_nConsumed += played;
    m_nPlayed += played;

    // Refill: one block at a time for each block the play cursor has moved past.
    for (;;) {
        const uint32_t ahead = m_nConsumed - m_nFilled;  // wraps with the counters
        if (ahead < block || ahead > 0x80000000u) {
            break;
        }
        if (m_bStopped) {
            return ZVON_OK;
        }
        const uint32_t amount = m_nWrite < ring ? std::min(block, ring - m_nWrite) : 0;
        unsigned int got = 0;
        update.unlock();
        ZVON_RESULT r = amount ? m_pStream->fill(m_nWrite, amount, &got, false) : ZVON_OK;
        {
            // What the mixer reads of this stretch from now on is what was just written.
            std::lock_guard<std::recursive_mutex> mix(m_pSystem->getGraph().getMixLock());
        }
        update.lock();
        if (m_bStopped) {
            return ZVON_OK;
        }
        m_nDataFrames += got;
        if (r != ZVON_OK && r != ZVON_ERR_FILE_END) {
            // The source failed: it is marked ended, so what it gave plays out, then the voice
            // ends and the stream reports the failure.
            m_pStream->m_nAsyncResult = r;
        }
        m_pStream->m_nFlags.fetch_or(SoundI::kFlagStreamRefill);
        m_nWrite = ring ? (m_nWrite + amount) % ring : 0;
        m_nFilled += amount;
        if (amount == 0) {
            break;
        }
    }

    // The position within the stream and its loops, and the end.
    const uint32_t length = m_pStream->m_nLength;
    const bool unknown = length == SoundI::kUnknownLength;
    // A length the codec only estimated (a VBR MP3 without a frame index) is no end: the stream
    // plays the data to its real end, and a loop to that end ends where the data does once the
    // stream has met it. The loop follows the stream's, and the end is the data's.
    const bool estimated =
        !unknown && m_pStream->m_pCodec && !(m_pStream->m_pCodec->m_nFlags & Codec::kFlagLengthKnown);
    if (estimated && m_nLoopStart == m_pStream->m_nLoopStart && m_pStream->m_nLoopLength > 0) {
        m_nLoopLength = m_pStream->m_nLoopLength;
    }
    const bool looping = (m_nMode & ZVON_MODE_LOOP_NORMAL) && m_nLoopCount != 0 && m_nLoopLength > 0;
    uint32_t loopLength = m_nLoopLength;
    if (!unknown && uint64_t(m_nLoopStart) + loopLength > length) {
        loopLength = length > m_nLoopStart ? length - m_nLoopStart : 0;
    }
    uint64_t position = uint64_t(m_nPosition) + played;
    const uint64_t end = looping ? uint64_t(m_nLoopStart) + loopLength : length;
    if (looping && loopLength > 0 && position >= end) {
        position -= loopLength;
        if (m_nLoopCount > 0) {
            --m_nLoopCount;
        }
    }
    m_nPosition = uint32_t(std::min<uint64_t>(position, 0xFFFFFFFFu));
    // Over at the stream's length once it has reported its end (a length estimated too long
    // plays out as silence); a stream of unknown length, or one whose source failed, once every
    // frame of data written to the ring has been played.
    const bool ended = (m_pStream->m_nFlags.load() & SoundI::kFlagStreamEnded) != 0;
    const bool failed = m_pStream->m_nAsyncResult != ZVON_OK;
    if (ended && ((unknown || failed || estimated) ? m_nPlayed >= m_nDataFrames : position >= length)) {
        if (!unknown) {
            m_nPosition = length;
        }
        pauseSubVoices(true);
        m_bFinished = true;
        if (m_pStream->m_nAsyncResult != ZVON_OK) {
            m_pStream->m_nOpenState = SoundI::kOpenFailed;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelStream::stop()
{
    m_bFinished = true;
    if (m_pSystem) {
        // A read the stream thread has in progress is cut short, so the stop waits for little;
        // once the seek lock is ours that read is over and the file reads whole again.
        File* file = m_pStream && m_pStream->m_pCodec ? m_pStream->m_pCodec->getFile() : nullptr;
        if (file) {
            file->cancel();
        }
        std::lock_guard<std::recursive_mutex> seek(m_pSystem->getStreamSeekLock());
        std::lock_guard<std::recursive_mutex> update(m_pSystem->getStreamUpdateLock());
        if (file) {
            file->clearCancel();
        }
        m_bStopped = true;
        m_nPendingSeek = kNoSeek;
        if (m_pStream && m_pStream->m_nOpenState.load() == SoundI::kOpenReadyToo) {
            m_pStream->m_nOpenState = SoundI::kOpenReady;
        }
        for (int i = 0; i < m_nSubVoices; ++i) {
            ChannelReal* voice = m_apSubVoices[i];
            voice->clearFlags(kFlagInUse | kFlagAllocated | kFlagStarted | kFlagPaused);
            voice->setFlags(kFlagStopped);
            voice->stop();
            voice->setSource(VoiceSource());
            voice->setDSP(nullptr);
            voice->setParent(nullptr);
            m_apSubVoices[i] = nullptr;
        }
        m_nSubVoices = 0;
        ChannelReal::stop();
    } else {
        ChannelReal::stop();
    }
    if (m_bListed && m_pSystem) {
        m_pSystem->removeStreamVoice(this);
        m_bListed = false;
    }
    return ZVON_OK;
}

ZVON_RESULT ChannelStream::setPaused(bool paused)
{
    if (m_pSystem) {
        std::lock_guard<std::recursive_mutex> update(m_pSystem->getStreamUpdateLock());
        pauseSubVoices(paused);
    }
    return ChannelReal::setPaused(paused);
}

ZVON_RESULT ChannelStream::setVolume(float volume)
{
    ChannelState* parent = getParent();
    return forEachSubVoice([&](ChannelReal& voice) {
        if (m_nSubVoices > 1 && parent && parent->m_nRouting == 2 && parent->m_pLevels) {
            return voice.updateSpeakerLevels(volume);
        }
        if (m_nSubVoices > 1 && parent && parent->m_nRouting == 1) {
            const float* m = parent->m_afSpeakerMix;
            return voice.setSpeakerMix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
        }
        return voice.setVolume(volume);
    });
}

ZVON_RESULT ChannelStream::setFrequency(float frequency)
{
    return forEachSubVoice([&](ChannelReal& voice) { return voice.setFrequency(frequency); });
}

ZVON_RESULT ChannelStream::setPan(float pan, float frontBack)
{
    if (m_nSubVoices <= 1) {
        return m_nSubVoices ? m_apSubVoices[0]->setPan(pan, frontBack) : ZVON_OK;
    }
    // One voice per ring channel: even ones on the left, odd ones on the right.
    ZVON_RESULT result = ZVON_OK;
    for (int i = 0; i < m_nSubVoices; ++i) {
        result = m_apSubVoices[i]->setPan(i % 2 ? 1.0f : -1.0f, frontBack);
    }
    return result;
}

ZVON_RESULT ChannelStream::setSpeakerMix(float fl, float fr, float c, float lfe, float bl, float br, float sl,
                                         float sr)
{
    return forEachSubVoice([&](ChannelReal& voice) { return voice.setSpeakerMix(fl, fr, c, lfe, bl, br, sl, sr); });
}

ZVON_RESULT ChannelStream::setSpeakerLevels(int speaker, const float* levels, int count)
{
    return forEachSubVoice([&](ChannelReal& voice) { return voice.setSpeakerLevels(speaker, levels, count); });
}

ZVON_RESULT ChannelStream::set3DOcclusion(float direct, float reverb)
{
    return forEachSubVoice([&](ChannelReal& voice) { return voice.set3DOcclusion(direct, reverb); });
}

ZVON_RESULT ChannelStream::setReverbProperties(const ZVON_REVERB_CHANNELPROPERTIES* props)
{
    if (m_nSubVoices == 0) {
        return ChannelReal::setReverbProperties(props);
    }
    return forEachSubVoice([&](ChannelReal& voice) { return voice.setReverbProperties(props); });
}

ZVON_RESULT ChannelStream::getReverbProperties(ZVON_REVERB_CHANNELPROPERTIES* props)
{
    return m_nSubVoices ? m_apSubVoices[0]->getReverbProperties(props) : ChannelReal::getReverbProperties(props);
}

ZVON_RESULT ChannelStream::set2DFreqVolumePanFor3D()
{
    return forEachSubVoice([&](ChannelReal& voice) { return voice.set2DFreqVolumePanFor3D(); });
}

void ChannelStream::settleLevels()
{
    forEachSubVoice([](ChannelReal& voice) {
        voice.settleLevels();
        return ZVON_OK;
    });
}

ZVON_RESULT ChannelStream::moveChannelGroup(DSPI* from, DSPI* to)
{
    return forEachSubVoice([&](ChannelReal& voice) { return voice.moveChannelGroup(from, to); });
}

ZVON_RESULT ChannelStream::setPosition(unsigned int position, ZVON_TIMEUNIT unit)
{
    if (m_nFlags & kFlagStopped) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (!m_pStream || !m_pSystem) {
        return ZVON_ERR_INVALID_PARAM;
    }
    unsigned int target = position;
    if (unit == ZVON_TIMEUNIT_MS) {
        target = unsigned(uint64_t(position) * uint64_t(m_pStream->m_fDefaultFrequency) / 1000u);
        unit = ZVON_TIMEUNIT_PCM;
    } else if (unit == ZVON_TIMEUNIT_PCMBYTES) {
        const ZVON_RESULT r = SampleFormat::getSamplesFromBytes(position, &target, std::max(1, m_pStream->m_nChannels),
                                                                m_pStream->m_eFormat);
        if (r != ZVON_OK) {
            return r;
        }
        unit = ZVON_TIMEUNIT_PCM;
    } else if (unit != ZVON_TIMEUNIT_PCM && unit != ZVON_TIMEUNIT_MODORDER) {
        return ZVON_ERR_FORMAT;
    }
    if (unit == ZVON_TIMEUNIT_PCM && m_pStream->hasFinalLength() && target > 0) {
        const bool looping = (m_nMode & ZVON_MODE_LOOP_NORMAL) && m_nLoopLength > 0;
        const uint64_t end = looping ? uint64_t(m_nLoopStart) + m_nLoopLength : m_pStream->m_nLength;
        if (end == 0 || target > end - 1) {
            return ZVON_ERR_INVALID_POSITION;
        }
    }
    bool wasPaused = false;
    if (m_nSubVoices > 0) {
        m_apSubVoices[0]->getPaused(&wasPaused);
    }
    if ((m_pStream->m_nMode & ZVON_MODE_NONBLOCKING) && m_pSystem->isOwnThread()) {
        // The stream thread seeks; meanwhile a paused voice waits on a silent ring.
        std::lock_guard<std::recursive_mutex> update(m_pSystem->getStreamUpdateLock());
        m_pStream->m_nOpenState = SoundI::kOpenReadyToo;
        if (wasPaused && m_nSubVoices > 0) {
            rewindSubVoices();
            if (SampleSoftware* ring = m_pStream->getRingSample()) {
                ring->clear(0, ring->m_nLength);
            }
            m_apSubVoices[0]->setFlags(kFlagFlushRing);
        }
        m_nPendingSeek = target;
        m_nPendingUnit = unit;
        return ZVON_OK;
    }
    std::lock_guard<std::recursive_mutex> seek(m_pSystem->getStreamSeekLock());
    std::lock_guard<std::recursive_mutex> update(m_pSystem->getStreamUpdateLock());
    pauseSubVoices(true);
    ZVON_RESULT r = m_pStream->setPosition(target, unit);
    if (r == ZVON_OK) {
        // Where the stream landed: a looping song sought past its end is at its place in the song.
        const unsigned int landed = m_pStream->m_nPosition;
        r = resetRing();
        m_nPosition = unit == ZVON_TIMEUNIT_PCM ? landed : 0;
    }
    pauseSubVoices(wasPaused);
    return r;
}

ZVON_RESULT ChannelStream::getPosition(unsigned int* position, ZVON_TIMEUNIT unit)
{
    if (!position || !m_pStream) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const ZVON_TIMEUNIT plain = unit & ~0x10000000u;
    if (plain != ZVON_TIMEUNIT_PCM && plain != ZVON_TIMEUNIT_MS && plain != ZVON_TIMEUNIT_PCMBYTES) {
        return m_pStream->getPosition(position, plain);
    }
    // The stream thread moves the position.
    std::lock_guard<std::recursive_mutex> update(m_pSystem->getStreamUpdateLock());
    return ChannelReal::getPosition(position, unit);
}

ZVON_RESULT ChannelStream::setLoopPoints(unsigned int start, unsigned int length)
{
    // The stream thread reads the loop settings as it counts the position.
    std::lock_guard<std::recursive_mutex> update(m_pSystem ? m_pSystem->getStreamUpdateLock() : s_oNoSystem);
    ZVON_RESULT r = ChannelReal::setLoopPoints(start, length);
    if (r == ZVON_OK && m_pStream && length > 0) {
        r = m_pStream->setLoopPoints(start, ZVON_TIMEUNIT_PCM, start + length - 1, ZVON_TIMEUNIT_PCM);
    }
    return r;
}

ZVON_RESULT ChannelStream::setLoopCount(int count)
{
    // The stream thread reads the loop settings as it counts the position.
    std::lock_guard<std::recursive_mutex> update(m_pSystem ? m_pSystem->getStreamUpdateLock() : s_oNoSystem);
    ZVON_RESULT r = ChannelReal::setLoopCount(count);
    if (r == ZVON_OK && m_pStream) {
        r = m_pStream->setLoopCount(count);
    }
    return r;
}

ZVON_RESULT ChannelStream::setMode(ZVON_MODE mode)
{
    // The stream thread reads the loop settings as it counts the position.
    std::lock_guard<std::recursive_mutex> update(m_pSystem ? m_pSystem->getStreamUpdateLock() : s_oNoSystem);
    ZVON_RESULT r = ChannelReal::setMode(mode);
    if (r == ZVON_OK && m_pStream && mode != m_pStream->m_nMode) {
        r = m_pStream->setMode(mode);
    }
    for (int i = 0; i < m_nSubVoices && r == ZVON_OK; ++i) {
        r = m_apSubVoices[i]->setMode((mode & ~ZVON_MODE_LOOP_MASK & ~ZVON_MODE_CREATE_STREAM) | ZVON_MODE_LOOP_NORMAL);
    }
    return r;
}

ZVON_RESULT ChannelStream::isPlaying(bool* playing, bool includeAllocated)
{
    return answer(playing, !m_bFinished.load() && ((m_nFlags & kFlagStarted) || (includeAllocated && (m_nFlags & kFlagAllocated))));
}

ZVON_RESULT ChannelStream::getDSPHead(DSPI** head)
{
    return m_nSubVoices ? m_apSubVoices[0]->getDSPHead(head) : ChannelReal::getDSPHead(head);
}

ZVON_RESULT ChannelStream::getSpectrum(float* spectrum, int count, int channel, int window)
{
    return m_nSubVoices ? m_apSubVoices[0]->getSpectrum(spectrum, count, channel, window)
                        : ChannelReal::getSpectrum(spectrum, count, channel, window);
}

ZVON_RESULT ChannelStream::getWaveData(float* data, int count, int channel)
{
    return m_nSubVoices ? m_apSubVoices[0]->getWaveData(data, count, channel)
                        : ChannelReal::getWaveData(data, count, channel);
}

} // namespace ZVON
