// Wavetable playback: segments between loop and end boundaries, each resampled without tests.
#include "DSPWaveTable.h"

#include "DSPFrames.h"
#include "DSPGraph.h"
#include "StateSink.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ZVON {

namespace {

// The subsound of a sentence entry, null when the entry or its subsound is missing.
const DSPWaveData* entryOf(const DSPWaveData& sound, int index)
{
    if (index < 0 || index >= sound.sentenceLength)
        return nullptr;
    const int sub = sound.sentence[index];
    if (sub < 0 || sub >= sound.numSubsounds)
        return nullptr;
    return sound.subsounds[sub];
}

constexpr ZVON_FIXED64 kMinimumWaveSpeed = 256; // below this the position hardly moves: no boundary tests

// The frames kept after a loop's end mirror the frames before it, so a back-and-forth loop that
// passed its end by less than this turns where it is and reads the mirror. A voice playing many
// frames per output frame passes it by more; the mirror does not reach that far, so its position
// is folded back into the loop as the back-and-forth walk would have gone.
constexpr ZVON_FIXED64 kMirroredFrames = ZVON_FIXED64(3) << 32;

// Turns a back-and-forth loop [ls, ls + ll) at the edge the last segment ran past (going
// backwards, it may have run below frame 0: the position is then negative as a signed value).
void turnInLoop(ZVON_FIXED64& position, int& direction, ZVON_FIXED64 ls, ZVON_FIXED64 ll, bool backwards)
{
    const ZVON_FIXED64 end = ls + ll;
    const ZVON_FIXED64 past = backwards ? (int64_t(position) < int64_t(ls) ? ls - position : 0)
                                        : (position > end ? position - end : 0);
    if (past < kMirroredFrames) {
        if (int64_t(position) < 0)
            position = 0;
        direction ^= 1;
        return;
    }
    // One back-and-forth period is two loop lengths: the first returns through the loop in the
    // other direction, the second comes back in this one.
    const ZVON_FIXED64 into = past % (2 * ll);
    const bool turns = into < ll;
    if (backwards)
        position = turns ? ls + into : end - (into - ll);
    else
        position = turns ? end - into : ls + (into - ll);
    if (turns)
        direction ^= 1;
}

} // namespace

DSPWaveTable::DSPWaveTable() : m_pPlayState(&m_oOwnPlayState) {}

const ZVON_DSP_DESCRIPTION_EX* DSPWaveTable::getDescriptionEx()
{
    static const ZVON_DSP_DESCRIPTION_EX description = [] {
        ZVON_DSP_DESCRIPTION_EX d = {};
        std::strcpy(d.name, "ZVON Wavetable Unit");
        d.version = 0x10100;
        d.reset = resetCallback;
        d.setposition = setPositionCallback;
        d.format = ZVON_SOUND_FORMAT_PCMFLOAT;
        d.size = int(sizeof(DSPWaveTable));
        d.category = ZVON_DSP_CATEGORY_WAVETABLE;
        return d;
    }();
    return &description;
}

ZVON_RESULT DSPWaveTable::setPositionCallback(ZVON_DSP_STATE* state, unsigned int position)
{
    return static_cast<DSPWaveTable*>(state->instance)->setPositionInternal(position);
}

ZVON_RESULT DSPWaveTable::resetCallback(ZVON_DSP_STATE* state)
{
    static_cast<DSPWaveTable*>(state->instance)->m_nPendingPosition = -1;
    return ZVON_OK;
}

ZVON_RESULT DSPWaveTable::alloc(const ZVON_DSP_DESCRIPTION_EX* description)
{
    const ZVON_RESULT r = DSPI::alloc(description);
    if (r != ZVON_OK)
        return r;
    m_fFrequency = 0.0f;
    m_nSpeed = 0;
    m_nTargetFrequency = m_pGraph ? m_pGraph->getOutputRate() : 0;
    m_nPendingPosition = -1;
    m_pPlayState->finishedTick = 0xFFFFFFFFu;
    m_nLastTick = 0xFFFFFFFFu;
    m_nDirection = 0;
    return ZVON_OK;
}

ZVON_RESULT DSPWaveTable::setFrequency(float frequency)
{
    if (frequency < 0.0f) {
        m_nDirection = 1;
        frequency = -frequency;
    } else if (!(m_pSound && (m_pPlayState->mode & ZVON_MODE_LOOP_BIDI))) {
        m_nDirection = 0;
    }
    m_fFrequency = frequency;
    m_nSpeed = ZVON_FixedSpeed(frequency, m_nTargetFrequency);
    return ZVON_OK;
}

ZVON_RESULT DSPWaveTable::setPositionInternal(unsigned int frame)
{
    if (!m_pSound)
        return ZVON_ERR_INVALID_PARAM;
    m_nPendingPosition = int32_t(std::min({frame, m_pSound->length, unsigned(INT32_MAX)}));
    return ZVON_OK;
}

bool DSPWaveTable::addState(StateSink& sink) const
{
    const DSPPlayState& ps = *m_pPlayState;
    const uint64_t clock = m_pGraph ? m_pGraph->getDSPClock() : 0;
    const unsigned int tick = m_pGraph ? m_pGraph->getTick() : 0;
    // Clock times and the finishing tick against the graph's now: passed, none, or how far on.
    auto fromNow = [&](uint64_t time) { return time == 0 ? int64_t(0) : time <= clock ? int64_t(-1) : int64_t(time - clock); };
    const int64_t finishing = ps.finishedTick == 0xFFFFFFFFu ? int64_t(0)
        : ps.finishedTick <= tick                            ? int64_t(-1)
                                                             : int64_t(ps.finishedTick - tick);
    sink.add(m_pSound != nullptr, m_nPosition, m_nPendingPosition, m_nSpeed, m_nDirection, m_fFrequency, ps.mode, ps.loopStart,
             ps.loopLength, ps.loopCount, ps.sentenceIndex, fromNow(ps.startTime), fromNow(ps.endTime),
             fromNow(ps.pauseTime), finishing, m_nTargetFrequency);
    if (m_pSound) {
        const DSPWaveData& d = *m_pSound;
        sink.add(d.format, d.channels, d.length, d.data, d.subsounds, d.numSubsounds, d.sentence, d.sentenceLength);
    }
    return true;
}

ZVON_RESULT DSPWaveTable::getFinished(bool* finished) const
{
    if (!finished)
        return ZVON_ERR_INVALID_PARAM;
    *finished = m_pPlayState->isFinished(*this, referenceUnit());
    return ZVON_OK;
}

ZVON_RESULT DSPWaveTable::setFinished(bool finished, bool immediately)
{
    m_pPlayState->setFinished(finished, immediately, *this, referenceUnit(), m_pGraph ? &m_pGraph->getMixLock() : nullptr);
    return ZVON_OK;
}

ZVON_RESULT DSPWaveTable::execute(float* in, float** out, unsigned int* length, int channels, int* outchannels,
                                  ZVON_SPEAKERMODE, unsigned int tick)
{
    float* const dest = beginExecute(in, out, length, outchannels);
    if (!dest)
        return ZVON_ERR_INVALID_PARAM;
    const unsigned int startTime = clockAtEntry();
    const unsigned int frames = *length;
    clearFlags(kFlagFinished | kFlagSilent);
    DSPPlayState& ps = *m_pPlayState;
    const DSPWaveData* sound = m_pSound;
    const int ch = sound ? sound->channels : channels;
    *outchannels = ch;
    if (m_nLastTick == tick)
        return ZVON_OK;

    // Sounds wider than the mix buffers cannot be played; they give silence and finish.
    const int widest = std::max(m_pGraph->getMaxInputChannels(), m_pGraph->getOutputChannels());
    if (!sound || ch < 1 || ch > widest) {
        *outchannels = channels;
        clearFrames(dest, 0, frames, channels);
        ps.finishedTick = tick;
        setFlags(kFlagFinished);
        return ZVON_OK;
    }
    if (ps.finishedTick <= tick) {
        clearFrames(dest, 0, frames, ch);
        setFlags(kFlagFinished | kFlagSilent);
        return ZVON_OK;
    }
    if (m_nPendingPosition >= 0) {
        m_nPosition = ZVON_FIXED64(uint32_t(m_nPendingPosition)) << 32;
        m_nPendingPosition = -1;
        if (sound->sentence && sound->sentenceLength > 0 && sound->subsounds) {
            // The entry that holds the new frame.
            uint64_t start = 0;
            int e = 0;
            for (; e + 1 < sound->sentenceLength; ++e) {
                const DSPWaveData* part = entryOf(*sound, e);
                const uint64_t partLength = part ? part->length : 0;
                if ((m_nPosition >> 32) < start + partLength)
                    break;
                start += partLength;
            }
            ps.sentenceIndex = e;
        }
    }

    const bool sentence = sound->sentence && sound->sentenceLength > 0 && sound->subsounds;
    const DSPWaveData* current = sound;
    int entry = 0;
    uint64_t subOffset = 0; // frames before the current sentence entry
    if (sentence) {
        entry = std::clamp(ps.sentenceIndex, 0, sound->sentenceLength - 1);
        for (int e = 0; e < entry; ++e) {
            const DSPWaveData* s = entryOf(*sound, e);
            subOffset += s ? s->length : 0;
        }
        current = entryOf(*sound, entry);
        if (!current) {
            clearFrames(dest, 0, frames, ch);
            return ZVON_ERR_INVALID_PARAM;
        }
    }
    if (!current->data) {
        clearFrames(dest, 0, frames, ch);
        ps.finishedTick = tick;
        setFlags(kFlagFinished);
        return ZVON_OK;
    }

    // Start, end and pause times against the DSP clock at the start of this block.
    const DSPPlayState::Window w = ps.window(m_pGraph->getDSPClock(), frames, tick, *this);
    const unsigned int begin = w.begin;
    const unsigned int endFrame = w.end;
    clearFrames(dest, 0, std::min(begin, frames), ch);
    clearFrames(dest, std::max(begin, endFrame), frames, ch);
    clearFrames(dest, endFrame, begin, ch);

    const bool interpolate = m_pGraph->getResampler() != 0;
    unsigned int offset = begin;
    int idleTurns = 0; // boundaries crossed without producing a frame
    while (offset < endFrame) {
        // Loop points, cut to the sound; a loop of no frames does not loop.
        const unsigned int loopStart = std::min(ps.loopStart, sound->length);
        const unsigned int loopLength = std::min(ps.loopLength, sound->length - loopStart);
        const bool normal = (ps.mode & ZVON_MODE_LOOP_NORMAL) != 0;
        const bool bidi = (ps.mode & ZVON_MODE_LOOP_BIDI) != 0;
        const bool looping = (normal || bidi) && ps.loopCount != 0 && loopLength > 0;
        const ZVON_FIXED64 ls = ZVON_FIXED64(loopStart) << 32;
        const ZVON_FIXED64 ll = ZVON_FIXED64(loopLength) << 32;
        const bool backwards = m_nDirection != 0;

        const unsigned int remaining = endFrame - offset;
        unsigned int count = remaining;
        bool boundary = false;
        bool subBoundary = false;
        bool loopEdge = true; // the boundary is an edge of the loop, not frame 0 or a voice's place beyond the loop
        if (m_nSpeed > kMinimumWaveSpeed) {
            ZVON_FIXED64 distance;
            if (backwards) {
                // Backwards, the lowest frame still played is the boundary itself (the loop
                // start, or frame 0), so the segment runs until the position drops below it.
                // A back-and-forth loop turns on reaching its low frame instead (the loop start,
                // or frame 0 for a voice below its loop), which it plays once, going forwards.
                const ZVON_FIXED64 low = looping && m_nPosition >= ls ? ls : 0;
                distance = m_nPosition - low + (looping && bidi ? 0 : 1);
                loopEdge = low == ls;
                const ZVON_FIXED64 subStart = ZVON_FIXED64(subOffset) << 32;
                if (sentence && m_nPosition - distance < subStart) {
                    distance = m_nPosition > subStart ? m_nPosition - subStart : 0;
                    subBoundary = true;
                }
            } else {
                const ZVON_FIXED64 end = looping ? ls + ll : ZVON_FIXED64(sound->length) << 32;
                distance = m_nPosition < end ? end - m_nPosition : 0;
                loopEdge = m_nPosition < end;
                const ZVON_FIXED64 subEnd = ZVON_FIXED64(subOffset + current->length) << 32;
                if (sentence && m_nPosition + distance > subEnd) {
                    distance = subEnd > m_nPosition ? subEnd - m_nPosition : 0;
                    subBoundary = true;
                }
            }
            count = ZVON_Resampler_FramesTo(distance, m_nSpeed, remaining, &boundary);
            subBoundary = subBoundary && boundary;
        }

        if (count > 0) {
            ZVON_FIXED64 relative = m_nPosition - (ZVON_FIXED64(subOffset) << 32);
            const ZVON_FIXED64 step = backwards ? ZVON_FIXED64(0) - m_nSpeed : m_nSpeed;
            ZVON_Resampler_Segment(dest + size_t(offset) * size_t(ch), int(count), current->data, current->format,
                                   &relative, step, ch, interpolate);
            m_nPosition = relative + (ZVON_FIXED64(subOffset) << 32);
            offset += count;
            idleTurns = 0;
        } else if (++idleTurns > 4) {
            break; // cannot happen with sane loop points; never spin in the mixer
        }
        if (!boundary)
            continue;

        if (subBoundary) {
            if (!backwards && entry + 1 < sound->sentenceLength && entryOf(*sound, entry + 1)) {
                subOffset += current->length;
                current = entryOf(*sound, ++entry);
                ps.sentenceIndex = entry;
                continue;
            }
            if (backwards && entry > 0 && entryOf(*sound, entry - 1)) {
                current = entryOf(*sound, --entry);
                subOffset -= current->length;
                m_nPosition -= ZVON_FIXED_ONE; // into the last frame of the previous entry
                ps.sentenceIndex = entry;
                continue;
            }
        }

        if (looping && bidi) {
            if (loopEdge) {
                turnInLoop(m_nPosition, m_nDirection, ls, ll, backwards);
            } else {
                // A voice set outside its loop turns where it is (below the loop, at frame 0) and
                // walks into the loop from there.
                if (int64_t(m_nPosition) < 0)
                    m_nPosition = 0;
                m_nDirection ^= 1;
            }
        } else if (looping) {
            if (backwards) {
                int64_t p = int64_t(m_nPosition);
                while (p < int64_t(ls))
                    p += int64_t(ll);
                m_nPosition = ZVON_FIXED64(p);
            } else {
                m_nPosition = m_nPosition < ll ? 0 : m_nPosition - ll;
                while (m_nPosition >= ls + ll)
                    m_nPosition -= ll;
            }
            if (ps.loopCount > 0)
                --ps.loopCount;
            if (sentence) {
                entry = 0;
                subOffset = 0;
                while (entry + 1 < sound->sentenceLength && entryOf(*sound, entry) &&
                       (m_nPosition >> 32) >= subOffset + entryOf(*sound, entry)->length) {
                    subOffset += entryOf(*sound, entry)->length;
                    ++entry;
                }
                current = entryOf(*sound, entry);
                ps.sentenceIndex = entry;
                if (!current)
                    break;
            }
        } else {
            m_nPosition = ZVON_FIXED64(sound->length) << 32;
            clearFrames(dest, offset, endFrame, ch);
            ps.finishedTick = tick;
            setFlags(kFlagFinished);
            break;
        }
    }

    m_nExclusiveTime = uint16_t(std::min(clockAtExit() - startTime, 0xFFFFu));
    return ZVON_OK;
}

} // namespace ZVON
