// Streams: the ring sample's set-up, repositioning, and the fill that follows loops, loop counts
// and sentences.
#include "Stream.h"

#include "ChannelStream.h"
#include "ChannelTable.h"
#include "Codec.h"
#include "DSPGraph.h"
#include "File.h"
#include "MemPool.h"
#include "MemoryTracker.h"
#include "SampleSoftware.h"
#include "SystemI.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace ZVON {

namespace {

constexpr uint64_t kNoEnd = ~uint64_t(0);

} // namespace

Stream::Stream()
{
    m_oStreamNode.setData(this);
}

unsigned int Stream::getRingFrames() const
{
    return m_pRingSample ? m_pRingSample->m_nLength : 0;
}

ZVON_RESULT Stream::setUpRing(unsigned int decodeFrames)
{
    if (!m_pCodec) {
        return ZVON_ERR_PLUGIN_MISSING;
    }
    ZVON_CODEC_WAVEFORMAT wf;
    ZVON_RESULT result = m_pCodec->getWaveFormat(m_pCodec->m_nCurrentSubsound, &wf);
    if (result != ZVON_OK) {
        return result;
    }
    unsigned int block = 0;
    unsigned int align = 0;
    m_pCodec->getBlockAlign(&align);
    if (align) {
        getSamplesFromBytes(align, &block, wf.channels, wf.format);
    }
    if (block == 0 && align == 0) {
        block = decodeFrames;  // no block size: the whole decode buffer is one block
    }
    if (block < 256) {
        unsigned int b = block ? block : 1;
        block = b * ((b + 255) / b);
    }
    unsigned int ring = std::max(decodeFrames / block * block, block * 2);
    ZVON_CODEC_WAVEFORMAT ringFormat = wf;
    ringFormat.lengthpcm = ring;
    SoundI::getBytesFromSamples(ring, &ringFormat.lengthbytes, wf.channels, wf.format);
    ringFormat.loopstart = 0;
    ringFormat.loopend = ring - 1;
    ZVON_MODE mode = (m_nMode & ~(ZVON_MODE_OPEN_MEMORY_POINT | ZVON_MODE_CREATE_COMPRESSED | ZVON_MODE_LOOP_BIDI |
                                  ZVON_MODE_LOOP_OFF | ZVON_MODE_CREATE_STREAM)) |
        ZVON_MODE_LOOP_NORMAL;
    SampleSoftware* sample = nullptr;
    result = SampleSoftware::create(m_pSystem, mode, ringFormat, &sample);
    if (result != ZVON_OK) {
        return result;
    }
    if (m_pSystem) {
        result = sample->stageWrites(&m_pSystem->getGraph().getMixLock());
        if (result != ZVON_OK) {
            sample->release(true);
            return result;
        }
    }
    sample->m_pCodec = m_pCodec;
    sample->m_pParent = this;
    sample->m_pOwner = this;
    sample->m_pfnPCMRead = m_pfnPCMRead;
    sample->m_pfnPCMSetPosition = m_pfnPCMSetPosition;
    sample->m_pUserData = m_pUserData;
    if (m_pRingSample) {
        m_pRingSample->m_pCodec = nullptr;
        m_pRingSample->release(true);
    }
    m_pRingSample = sample;
    m_nBlockFrames = block;
    return ZVON_OK;
}

ZVON_RESULT Stream::setLoopCount(int count)
{
    if (m_nOpenState.load() != kOpenReady) {
        return ZVON_ERR_NOT_READY;
    }
    ZVON_RESULT result = SoundI::setLoopCount(count);
    if (result == ZVON_OK) {
        m_nLoopsRemaining = count;
    }
    return result;
}

ZVON_RESULT Stream::getPosition(unsigned int* position, ZVON_TIMEUNIT unit)
{
    int state = m_nOpenState.load();
    if (state != kOpenReady && state != kOpenReadyToo) {
        return ZVON_ERR_NOT_READY;
    }
    if (!position) {
        return ZVON_ERR_INVALID_PARAM;
    }
    switch (unit) {
    case ZVON_TIMEUNIT_PCM:
    case ZVON_TIMEUNIT_MS:
    case ZVON_TIMEUNIT_PCMBYTES:
        return convertFromFrames(m_nFillPosition, unit, position);
    case 0x10100000:
        *position = static_cast<unsigned int>(m_nSentenceEntry);
        return ZVON_OK;
    default:
        return m_pCodec ? m_pCodec->getPosition(position, unit) : ZVON_ERR_PLUGIN_MISSING;
    }
}

bool Stream::hasFinalLength() const
{
    const unsigned int flags = m_pCodec ? m_pCodec->m_nFlags : 0;
    return m_nLength != kUnknownLength && (flags & Codec::kFlagLengthKnown) && !(flags & Codec::kFlagLengthOnTrial);
}

ZVON_RESULT Stream::setPosition(unsigned int position, ZVON_TIMEUNIT unit)
{
    if (!m_pCodec) {
        return ZVON_ERR_PLUGIN_MISSING;
    }
    bool looping = (m_nMode & (ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI)) != 0;
    if (unit == ZVON_TIMEUNIT_PCM && hasFinalLength() && position > 0) {
        // The start is a place in every stream, one whose data holds nothing included (it plays
        // nothing and ends).
        uint64_t last = looping ? uint64_t(m_nLoopStart) + m_nLoopLength - 1 : uint64_t(m_nLength) - 1;
        if (m_nLength == 0 || position > last) {
            return ZVON_ERR_INVALID_POSITION;
        }
    }
    m_nFlags.fetch_and(~(kFlagStreamEnded | kFlagStreamLetGo));
    if (m_pParent) {
        m_pParent->m_nFlags.fetch_and(~(kFlagStreamEnded | kFlagStreamLetGo));
    }
    File* file = m_pCodec->getFile();
    if (file && !(file->getFlags() & File::kFlagSeekable)) {
        // Only the very start can be reached, and there is nothing to do where the sound is the
        // whole file: its codec is not asked (one that seeks through its own library would fail
        // on such a file). A bank's subsound starts where its data does, which the bank's codec
        // reaches reading forward.
        if (position != 0 || m_nFillPosition != 0) {
            return ZVON_ERR_FILE_CANNOT_SEEK;
        }
        if (!m_nNumSubSounds) {
            return ZVON_OK;
        }
    }
    int subsound = m_nNumSubSounds ? m_nSubSoundIndex : 0;
    unsigned int inSubsound = position;
    if (m_aSentence && unit == ZVON_TIMEUNIT_PCM) {
        // The sentence entry holding the position becomes current.
        uint64_t sum = 0;
        int entry = m_nSentenceEntries - 1;
        for (int i = 0; i < m_nSentenceEntries; ++i) {
            if (position < sum + m_aSentence[i].nLength) {
                entry = i;
                break;
            }
            sum += m_aSentence[i].nLength;
        }
        if (entry < 0) {
            return ZVON_ERR_INVALID_POSITION;
        }
        if (entry == m_nSentenceEntries - 1 && position >= sum + m_aSentence[entry].nLength) {
            sum = 0;
            for (int i = 0; i < entry; ++i) {
                sum += m_aSentence[i].nLength;
            }
        }
        m_nSentenceEntry = entry;
        subsound = m_aSentence[entry].nIndex;
        m_nSubSoundIndex = subsound;
        inSubsound = static_cast<unsigned int>(position - sum);
    }
    m_pCodec->reset();
    ZVON_RESULT result = m_pCodec->setPosition(subsound, inSubsound, unit);
    if (result != ZVON_OK) {
        if (!m_aSentence) {
            // A place the data does not reach: the stream reads on from where it stood.
            m_pCodec->reset();
            m_pCodec->setPosition(subsound, m_nPosition, ZVON_TIMEUNIT_PCM);
        }
        return result;
    }
    if (m_pfnPCMSetPosition) {
        m_pfnPCMSetPosition(this, subsound, position, unit);
    }
    unsigned int frames = 0;
    unsigned int reached = 0;
    switch (unit) {
    case ZVON_TIMEUNIT_PCM:
        frames = position;
        // A codec that tells where a seek landed gives the stream its place: a looping song sought
        // past its end is at its place in the song, as playing there would have it.
        if (!m_aSentence && m_pCodec->getPosition(&reached, ZVON_TIMEUNIT_PCM) == ZVON_OK) {
            frames = reached;
        }
        break;
    case ZVON_TIMEUNIT_MS:
        frames = static_cast<unsigned int>(float(position) / 1000.0f * m_fDefaultFrequency);
        break;
    case ZVON_TIMEUNIT_PCMBYTES:
        getSamplesFromBytes(position, &frames, m_nChannels, m_eFormat);
        break;
    default:
        break;
    }
    m_nPosition = m_nFillPosition = frames;
    return ZVON_OK;
}

void Stream::markEnded()
{
    if (m_nLength != kUnknownLength) {
        m_nPosition = m_nLength;
    } else if (!(m_nMode & (ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI))) {
        // A stream of unknown length (a network stream without a length) has now told it: the
        // voice finishes once it has played the frames that came, and the caller can read it.
        m_nLength = m_nPosition;
    }
    m_nFlags.fetch_or(kFlagStreamEnded);
}

ZVON_RESULT Stream::readIntoRing(SampleSoftware* ring, unsigned int& offset, uint64_t frames, unsigned int* filled,
                                 unsigned int* got)
{
    *got = 0;
    ZVON_RESULT result = ZVON_OK;
    if (frames) {
        // What a read that then failed delivered before the failure is kept and plays.
        result = ring->read(offset, static_cast<unsigned int>(frames), got);
    }
    m_nFillPosition = m_nPosition;
    m_nPosition += *got;
    *filled += *got;
    offset += *got;
    if (offset >= ring->m_nLength) {
        offset = 0;
    }
    return result;
}

ZVON_RESULT Stream::fillPlain(SampleSoftware* ring, unsigned int& offset, unsigned int frames, unsigned int* filled,
                              bool insideSentence)
{
    unsigned int ringFrames = ring->m_nLength;
    bool lengthKnown = (m_pCodec->m_nFlags & Codec::kFlagLengthKnown) && m_nLength != kUnknownLength;
    // A length the codec only estimated is no end: the data is played to its end, and a loop
    // that runs to that length ends where the data does. So is one the data read contradicts
    // (an MP3 whose frames go on past their count, or end before it): the codec says so as it
    // reads.
    bool estimated = !lengthKnown && m_nLength != kUnknownLength;
    ZVON_RESULT result = ZVON_OK;
    bool progressSinceWrap = true;
    while (*filled < frames) {
        bool looping = (m_nMode & ZVON_MODE_LOOP_NORMAL) && m_nLoopsRemaining != 0 && !insideSentence &&
            m_nLoopLength > 0;
        const bool loopToDataEnd = estimated && uint64_t(m_nLoopStart) + m_nLoopLength >= m_nLength;
        const bool bounded = lengthKnown || (looping && !loopToDataEnd);
        uint64_t last = looping && !loopToDataEnd ? uint64_t(m_nLoopStart) + m_nLoopLength - 1
            : lengthKnown                         ? uint64_t(m_nLength) - 1
                                                  : kNoEnd;
        uint64_t want = std::min<uint64_t>(frames - *filled, ringFrames - offset);
        if (bounded) {
            want = m_nPosition > last ? 0 : std::min<uint64_t>(want, last - m_nPosition + 1);
        }
        unsigned int got = 0;
        result = readIntoRing(ring, offset, want, filled, &got);
        if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
            return result;
        }
        if (got) {
            progressSinceWrap = true;
        }
        if (lengthKnown && !(m_pCodec->m_nFlags & Codec::kFlagLengthKnown)) {
            // The length gave way during this read: go on as for an estimate (at the data's end,
            // the read there ends again at once).
            lengthKnown = false;
            estimated = true;
            continue;
        }
        bool passed = bounded && uint64_t(m_nPosition) > last;
        if (result == ZVON_ERR_FILE_END || passed || want == 0) {
            if (insideSentence) {
                return ZVON_ERR_FILE_END;
            }
            if (result == ZVON_ERR_FILE_END && m_nLength != kUnknownLength && (estimated || m_nPosition < m_nLength)) {
                // The data has told the length: the stream ends where it does, adding no silence
                // the file does not hold, and a loop to the end told ends there (a length held
                // final that the data falls short of gives way).
                endAtData(m_nLength, m_nPosition);
                lengthKnown = lengthKnown && (m_pCodec->m_nFlags & Codec::kFlagLengthKnown);
                estimated = !lengthKnown;
            }
            const File* ended = m_pCodec->getFile();
            if (m_nLength == kUnknownLength && result == ZVON_ERR_FILE_END && looping && ended &&
                (ended->getFlags() & File::kFlagSeekable) && m_nPosition > m_nLoopStart) {
                // A file without a length that can go back has told it at its end: the loops
                // that follow, and their end, are that long.
                m_nLength = m_nPosition;
            }
            if (!looping || !progressSinceWrap) {
                markEnded();
                if (m_pParent) {
                    m_pParent->m_nFlags.fetch_or(kFlagStreamEnded);
                }
                result = ZVON_ERR_FILE_END;
                break;
            }
            progressSinceWrap = false;
            m_nPosition = m_nLoopStart;
            // Without a length only a file that can seek goes back (a finished song restarts);
            // a network stream at a loop's end inside its data just reads on. One that cannot
            // seek and has a length (a file over HTTP), or whose data has ended (one without a
            // length), cannot go back to the loop's start: its loop fails, where it played
            // silence after the first pass.
            const File* file = m_pCodec->getFile();
            const bool seekable = file && (file->getFlags() & File::kFlagSeekable);
            if ((m_nLength != kUnknownLength || result == ZVON_ERR_FILE_END) && file && !seekable) {
                markEnded();
                return ZVON_ERR_FILE_CANNOT_SEEK;
            }
            if (m_nLength != kUnknownLength || seekable) {
                ZVON_RESULT sought = ring->seek(m_nNumSubSounds ? m_nSubSoundIndex : -1, m_nLoopStart);
                if (sought != ZVON_OK) {
                    return sought;
                }
            }
            if (m_nLoopsRemaining > 0) {
                --m_nLoopsRemaining;
            }
            result = ZVON_OK;
            continue;
        }
        if (got == 0) {
            break;
        }
    }
    return result;
}

ZVON_RESULT Stream::fillSentence(SampleSoftware* ring, unsigned int& offset, unsigned int frames, unsigned int* filled)
{
    unsigned int ringFrames = ring->m_nLength;
    ZVON_RESULT result = ZVON_OK;
    int emptyEntries = 0;  // entries in a row that gave nothing: stop rather than spin
    while (*filled < frames) {
        bool looping = (m_nMode & ZVON_MODE_LOOP_NORMAL) && m_nLoopsRemaining != 0;
        uint64_t endFrame = looping ? uint64_t(m_nLoopStart) + m_nLoopLength
            : m_nLength != kUnknownLength ? uint64_t(m_nLength)
                                          : kNoEnd;
        uint64_t entryStart = 0;
        for (int i = 0; i < m_nSentenceEntry; ++i) {
            entryStart += m_aSentence[i].nLength;
        }
        const SentenceEntry& entry = m_aSentence[m_nSentenceEntry];
        uint64_t inEntry = m_nPosition - entryStart;
        uint64_t want = std::min<uint64_t>(frames - *filled, ringFrames - offset);
        want = std::min<uint64_t>(want, entry.nLength > inEntry ? entry.nLength - inEntry : 0);
        want = std::min<uint64_t>(want, endFrame > m_nPosition ? endFrame - m_nPosition : 0);
        unsigned int got = 0;
        result = readIntoRing(ring, offset, want, filled, &got);
        if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
            return result;
        }
        emptyEntries = got ? 0 : emptyEntries + 1;
        if (emptyEntries > m_nSentenceEntries + 1) {
            markEnded();
            return ZVON_ERR_FILE_END;
        }
        if (uint64_t(m_nPosition) >= endFrame) {
            if (!looping) {
                markEnded();
                return ZVON_ERR_FILE_END;
            }
            ZVON_RESULT moved = setPosition(m_nLoopStart, ZVON_TIMEUNIT_PCM);
            if (moved != ZVON_OK) {
                return moved;
            }
            if (m_nLoopsRemaining > 0) {
                --m_nLoopsRemaining;
            }
            continue;
        }
        if (inEntry + got >= entry.nLength || result == ZVON_ERR_FILE_END) {
            // On to the next entry (or back to the first when looping).
            int next = m_nSentenceEntry + 1;
            if (next >= m_nSentenceEntries) {
                if (!looping) {
                    m_nPosition = m_nLength;
                    markEnded();
                    return ZVON_ERR_FILE_END;
                }
                next = 0;
                m_nPosition = 0;
                if (m_nLoopsRemaining > 0) {
                    --m_nLoopsRemaining;
                }
            } else {
                m_nPosition = static_cast<unsigned int>(entryStart + entry.nLength);
            }
            m_nSentenceEntry = next;
            m_nSubSoundIndex = m_aSentence[next].nIndex;
            ZVON_RESULT sought = ring->seek(m_aSentence[next].nIndex, 0);
            if (sought != ZVON_OK) {
                return sought;
            }
            result = ZVON_OK;
        }
    }
    return result;
}

ZVON_RESULT Stream::fill(unsigned int offset, unsigned int frames, unsigned int* filled, bool insideSentence)
{
    unsigned int done = 0;
    if (filled) {
        *filled = 0;
    }
    Stream* owner = (m_pParent && m_pParent->isStream()) ? static_cast<Stream*>(m_pParent) : this;
    SampleSoftware* ring = owner->m_pRingSample ? owner->m_pRingSample : m_pRingSample;
    if (!ring || !m_pCodec) {
        return ZVON_ERR_INTERNAL;
    }
    unsigned int ringFrames = ring->m_nLength;
    if (ringFrames == 0 || offset >= ringFrames) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_RESULT result = ZVON_OK;
    unsigned int at = offset;
    if (!(m_nFlags.load() & kFlagStreamEnded)) {
        result = (m_aSentence && m_nSentenceEntries > 0 && !insideSentence)
            ? fillSentence(ring, at, frames, &done)
            : fillPlain(ring, at, frames, &done, insideSentence);
        const File* file = m_pCodec->getFile();
        if (result != ZVON_OK && file && file->getTransferFailure() != ZVON_OK) {
            // The data ended because its transfer was cut short, whatever the codec made of the
            // failed read: the stream did not play whole.
            result = file->getTransferFailure();
        }
        if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
            if (insideSentence) {
                return result;
            }
            // A source that fails (a network stream cut off or timed out) ends the stream: what
            // came plays out, then silence, instead of the ring's old contents over and over.
            markEnded();
            if (m_pParent) {
                m_pParent->m_nFlags.fetch_or(kFlagStreamEnded);
            }
        }
    } else {
        result = ZVON_ERR_FILE_END;
    }
    if (filled) {
        *filled = done;
    }
    if (done < frames) {
        // Silence for the rest of the stretch, wrapping at the ring's end.
        unsigned int rest = frames - done;
        while (rest) {
            unsigned int n = std::min(rest, ringFrames - at);
            ZVON_RESULT cleared = ring->clear(at, n);
            if (cleared != ZVON_OK) {
                return cleared;
            }
            rest -= n;
            at = (at + n) % ringFrames;
        }
    }
    return result;
}

ZVON_RESULT Stream::flush()
{
    m_nFlushFrames = 0;
    ZVON_RESULT result = fill(0, getRingFrames(), &m_nFlushFrames, false);
    if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
        return result;
    }
    m_nFlags.fetch_and(~kFlagStreamRefill);
    m_nRefillAt = 0;
    return ZVON_OK;
}

ZVON_RESULT Stream::refillBehind(unsigned int cursor)
{
    int state = m_nOpenState.load();
    if (state != kOpenReady && state != kOpenReadyToo) {
        return ZVON_ERR_NOT_READY;
    }
    unsigned int ringFrames = getRingFrames();
    if (ringFrames == 0 || cursor >= ringFrames) {
        return ZVON_ERR_INVALID_PARAM;
    }
    unsigned int stretch = (cursor + ringFrames - m_nRefillAt) % ringFrames;
    if (stretch == 0) {
        return ZVON_OK;
    }
    m_nFlags.fetch_or(kFlagStreamFilling);
    ZVON_RESULT result = fill(m_nRefillAt, stretch, nullptr, false);
    m_nRefillAt = cursor;
    m_nFlags.fetch_and(~kFlagStreamFilling);
    return result == ZVON_ERR_FILE_END ? ZVON_OK : result;
}

ZVON_RESULT Stream::createChannel()
{
    if (m_pChannel) {
        return ZVON_OK;
    }
    void* memory = ZVON_Memory_Calloc(int(sizeof(ChannelStream)));
    if (!memory) {
        return ZVON_ERR_MEMORY;
    }
    m_pChannel = new (memory) ChannelStream(this);
    return ZVON_OK;
}

ChannelStream* Stream::getStreamChannel() const
{
    if (!m_pChannel && m_pParent && m_pParent->isStream()) {
        return static_cast<const Stream*>(m_pParent)->m_pChannel;
    }
    return m_pChannel;
}

void Stream::releaseOwnParts()
{
    if (m_pSystem && m_pSystem->getChannelTable()) {
        // The channels playing the stream let go of its voice before the voice goes.
        m_pSystem->getChannelTable()->stopSound(this);
    }
    if (m_pChannel) {
        // Out of the stream thread's list (waiting for its walk) before the ring it fills goes.
        m_pChannel->~ChannelStream();
        ZVON_Memory_FreeAndClear(m_pChannel);
    }
    if (m_pRingSample) {
        m_pRingSample->m_pCodec = nullptr;
        m_pRingSample->m_pParent = nullptr;
        m_pRingSample->release(true);
        m_pRingSample = nullptr;
    }
    m_oStreamNode.removeNode();
}

ZVON_RESULT Stream::getMemoryUsedImpl(MemoryTracker* tracker)
{
    trackerAdd(tracker, MemoryTracker::kSounds, sizeof(Stream) - sizeof(SoundI));
    if (m_pRingSample && !(m_pParent && m_pParent->isStream())) {
        m_pRingSample->getMemoryUsed(tracker);
    }
    return SoundI::getMemoryUsedImpl(tracker);
}

} // namespace ZVON
