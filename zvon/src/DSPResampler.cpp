// Ring-buffered resampling: blocks are read ahead, and each segment up to the next block or end
// boundary is resampled without per-sample tests.
#include "DSPResampler.h"

#include "DSPAlign.h"
#include "DSPFrames.h"
#include "DSPGraph.h"
#include "Global.h"
#include "MemPool.h"
#include "PoolBytes.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ZVON {

namespace {

// Plays blocks from a read callback at a chosen rate. execute() asks the play state which frames
// of the block may sound, clears the others and hands the rest to playRing(), which alternates
// between fillRing() and the resampling kernels. The ring holds two blocks, so one can be refilled
// while the reader is in the other. A fill that fails marks where the sound ends, and the play
// state's finished tick carries that to later calls. alloc() must come first, as it sizes the ring
// and learns the output rate.
constexpr ZVON_FIXED64 kMinimumSpeed = 256;

int bytesPerSample(ZVON_SOUND_FORMAT format)
{
    switch (format) {
    case ZVON_SOUND_FORMAT_PCM8: return 1;
    case ZVON_SOUND_FORMAT_PCM16: return 2;
    case ZVON_SOUND_FORMAT_PCM24: return 3;
    default: return 4;
    }
}

} // namespace

DSPResampler::DSPResampler() : m_pPlayState(&m_oOwnPlayState) {}

DSPResampler::~DSPResampler()
{
    ZVON_Memory_FreeAndClear(m_pRingRaw);
}

ZVON_RESULT DSPResampler::alloc(const ZVON_DSP_DESCRIPTION_EX* description)
{
    ZVON_RESULT r = DSPI::alloc(description);
    if (r != ZVON_OK)
        return r;
    if (!m_pGraph)
        return ZVON_ERR_UNINITIALISED;
    m_nOutputRate = m_pGraph->getOutputRate();
    m_nTargetFrequency = m_nOutputRate;
    m_nBlockLength = description->resamplerblocklength ? description->resamplerblocklength : m_pGraph->getBlockLength();
    m_nRingLength = 2 * m_nBlockLength;
    const bool mixesInputs = description->category == ZVON_DSP_CATEGORY_RESAMPLER_MULTIINPUT;
    m_eRingFormat = mixesInputs || description->format == ZVON_SOUND_FORMAT_NONE ? ZVON_SOUND_FORMAT_PCMFLOAT
                                                                                  : description->format;
    m_nSampleBytes = bytesPerSample(m_eRingFormat);
    m_nRingChannels = mixesInputs || description->channels <= 0
        ? std::max(m_pGraph->getMaxInputChannels(), m_pGraph->getOutputChannels())
        : description->channels;
    ZVON_Memory_Free(m_pRingRaw);
    // History frames before the ring, twice as many after it for the copied start, and 16 bytes to
    // spare for the alignment. Blocks of 1024 frames in 16-bit stereo need (4 + 2048 + 8) * 4 + 16
    // = 8256 bytes.
    const size_t bytes = (kHistoryFrames + m_nRingLength + 2 * kHistoryFrames) * frameBytes() + 16;
    m_pRingRaw = ZVON_Memory_Calloc(poolBytes(bytes));
    if (!m_pRingRaw) {
        m_pRingStart = nullptr;
        return ZVON_ERR_MEMORY;
    }
    m_pRingStart = reinterpret_cast<uint8_t*>(dspAlign16(static_cast<uint8_t*>(m_pRingRaw) + kHistoryFrames * frameBytes()));
    m_pPlayState->finishedTick = 0xFFFFFFFFu;
    m_nDirection = 0;
    return resetRing();
}

ZVON_RESULT DSPResampler::resetRing()
{
    m_nEndPosition = -1;
    // Both blocks are due again, so the next fillRing() overwrites the old contents before they
    // can be read.
    m_nBlocksToFill = 2;
    m_nWritePosition = 0;
    m_nReadPosition = 0;
    return ZVON_OK;
}

ZVON_RESULT DSPResampler::setPosition(unsigned int position, bool recurse)
{
    const ZVON_RESULT r = DSPI::setPosition(position, recurse);
    resetRing();
    m_nSourcePosition = ZVON_FIXED64(position) << 32;
    return r;
}

ZVON_RESULT DSPResampler::release(bool freeThis)
{
    ZVON_RESULT r = DSPFilter::release(false);
    ZVON_Memory_FreeAndClear(m_pRingRaw);
    m_pRingStart = nullptr;
    if (freeThis)
        Plugin::release();
    return r;
}

ZVON_RESULT DSPResampler::addInput(DSPI*, DSPConnectionI**)
{
    return static_cast<ZVON_RESULT>(14);
}

ZVON_RESULT DSPResampler::setFrequency(float frequency)
{
    // The sign only sets which way the source position is counted here; the ring is read forwards
    // either way, so the speed keeps the magnitude.
    m_nDirection = frequency < 0.0f ? 1 : 0;
    frequency = frequency < 0.0f ? -frequency : frequency;
    m_fFrequency = frequency;
    m_nSpeed = ZVON_FixedSpeed(frequency, m_nOutputRate);
    return ZVON_OK;
}

ZVON_RESULT DSPResampler::getFinished(bool* finished) const
{
    if (!finished)
        return ZVON_ERR_INVALID_PARAM;
    // A unit whose disconnect is still queued is not reported finished yet.
    const DSPI* reference = referenceUnit();
    *finished = m_pPlayState->isFinished(*this, reference) && (!reference || !(getFlags() & kFlagDisconnectPending));
    return ZVON_OK;
}

ZVON_RESULT DSPResampler::setFinished(bool finished, bool immediately)
{
    m_pPlayState->setFinished(finished, immediately, *this, referenceUnit(), m_pGraph ? &m_pGraph->getMixLock() : nullptr);
    return ZVON_OK;
}

ZVON_RESULT DSPResampler::fillBlock(uint8_t* at, unsigned int)
{
    if (!m_oDescription.read)
        return ZVON_ERR_FILE_END;
    return m_oDescription.read(prepareState(), nullptr, reinterpret_cast<float*>(at), m_nBlockLength,
                               m_nRingChannels, m_nRingChannels);
}

void DSPResampler::fillRing(unsigned int tick)
{
    while (m_nBlocksToFill > 0) {
        uint8_t* at = ringFrame(m_nWritePosition);
        ZVON_RESULT r = ZVON_OK;
        // After the end the due blocks become silence, so interpolating from the last frame blends
        // towards zero and not into old data.
        if (m_nEndPosition == -1)
            r = fillBlock(at, tick);
        else
            std::memset(at, 0, size_t(m_nBlockLength) * frameBytes());
        const unsigned int filledAt = m_nWritePosition;
        m_nWritePosition += m_nBlockLength;
        if (m_nWritePosition >= m_nRingLength)
            m_nWritePosition = 0;
        // The failing block still plays in full, so the end lies after it. With blocks of 512, a
        // failure at 0 gives 512; one at 512 wraps the write position to 0 but gives 1024.
        if (r != ZVON_OK && m_nEndPosition == -1)
            m_nEndPosition = m_nWritePosition ? m_nWritePosition : m_nRingLength;
        if (filledAt == 0) // so the kernels can read past the ring's end without wrapping
            std::memcpy(ringFrame(m_nRingLength), ringFrame(0), 2 * kHistoryFrames * frameBytes());
        --m_nBlocksToFill;
    }
}

bool DSPResampler::playRing(float* dest, unsigned int offset, unsigned int endFrame, unsigned int tick)
{
    const int ch = m_nRingChannels;
    const bool interpolate = m_pGraph->getResampler() != 0;
    while (offset < endFrame) {
        fillRing(tick);
        const unsigned int remaining = endFrame - offset;
        unsigned int count = remaining;
        bool boundary = false;
        bool atEnd = false;
        // At or below the minimum speed the boundary search is skipped and the remaining frames
        // form one segment.
        if (m_nSpeed > kMinimumSpeed) {
            const int64_t readFrame = int64_t(m_nReadPosition >> 32);
            // A block counts as left only once the reader is four frames into the next. With
            // blocks of 512, frame 600 gives (600 - 4) / 512 = 1 and a limit of 1028; frames 0 to
            // 3 still give block 0, because the division rounds towards zero.
            const int64_t readBlock = (readFrame - int64_t(kHistoryFrames)) / int64_t(m_nBlockLength);
            int64_t limit = (readBlock + 1) * int64_t(m_nBlockLength) + int64_t(kHistoryFrames);
            if (m_nEndPosition != -1) {
                // An end behind the reader belongs to the next lap: with blocks of 512, end 512
                // seen from frame 700 becomes 1536, beyond the limit of 1028, and is met after the
                // wrap.
                const int64_t end = m_nEndPosition >= readFrame ? m_nEndPosition : m_nEndPosition + m_nRingLength;
                if (end < limit) {
                    limit = end;
                    atEnd = true;
                }
            }
            const ZVON_FIXED64 target = ZVON_FIXED64(limit) << 32;
            const ZVON_FIXED64 distance = target > m_nReadPosition ? target - m_nReadPosition : 0;
            count = ZVON_Resampler_FramesTo(distance, m_nSpeed, remaining, &boundary);
            atEnd = atEnd && boundary;
        }
        if (count > 0) {
            ZVON_Resampler_Segment(dest + size_t(offset) * size_t(ch), int(count), m_pRingStart, m_eRingFormat,
                                   &m_nReadPosition, m_nSpeed, ch, interpolate);
            offset += count;
            trackSourcePosition(count);
        }
        // Past the ring's end the reader uses the copied start for four frames, then wraps: with
        // blocks of 512, frame 1028 becomes 4, where the same data continues.
        if ((m_nReadPosition >> 32) >= m_nRingLength + kHistoryFrames)
            m_nReadPosition -= ZVON_FIXED64(m_nRingLength) << 32;
        if (!boundary)
            continue;
        if (atEnd) {
            clearFrames(dest, offset, endFrame, ch);
            m_pPlayState->finishedTick = tick;
            setFlags(kFlagFinished);
            return true;
        }
        ++m_nBlocksToFill; // the reader left a block; refill it next
    }
    return false;
}

void DSPResampler::trackSourcePosition(unsigned int frames)
{
    const DSPPlayState& ps = *m_pPlayState;
    const bool looping = (ps.mode & (ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI)) && ps.loopCount != 0;
    uint64_t loopStart = ps.loopStart;
    uint64_t loopLength = ps.loopLength;
    // A loop running past the source is cut: source 1000, start 600 and length 600 leave 400. A
    // start outside leaves 0, and the tests of ll below keep that from looping forever.
    if (m_nSourceLength >= 0 && loopStart + loopLength > uint64_t(m_nSourceLength))
        loopLength = loopStart < uint64_t(m_nSourceLength) ? uint64_t(m_nSourceLength) - loopStart : 0;
    const ZVON_FIXED64 step = m_nSpeed * frames;
    const ZVON_FIXED64 ll = loopLength << 32;
    if (m_nDirection == 0) {
        m_nSourcePosition += step;
        const bool known = m_nSourceLength >= 0;
        const ZVON_FIXED64 end = looping ? (loopStart + loopLength) << 32
                                         : (known ? ZVON_FIXED64(m_nSourceLength) << 32 : ~ZVON_FIXED64(0));
        if (m_nSourcePosition >= end) {
            if ((looping || !known) && ll > 0) {
                // One step can span several loops: with a loop from 600 to 1000, 1450 becomes 1050
                // and then 650.
                while (m_nSourcePosition >= end)
                    m_nSourcePosition -= ll;
            } else if (known) {
                m_nSourcePosition = ZVON_FIXED64(m_nSourceLength) << 32;
            }
        }
    } else {
        const ZVON_FIXED64 low = looping ? loopStart << 32 : 0;
        // Reaching the loop's start already wraps: with a loop from 600 to 1000, position 605 and
        // a step of 5 give 600, which becomes 1000.
        if (m_nSourcePosition <= low + step) {
            if ((looping || m_nSourceLength < 0) && ll > 0) {
                int64_t p = int64_t(m_nSourcePosition) - int64_t(step);
                while (p <= int64_t(low))
                    p += int64_t(ll);
                m_nSourcePosition = ZVON_FIXED64(p);
            } else {
                m_nSourcePosition = 0;
            }
        } else {
            m_nSourcePosition -= step;
        }
    }
}

ZVON_RESULT DSPResampler::execute(float* in, float** out, unsigned int* length, int channels, int* outchannels,
                                  ZVON_SPEAKERMODE, unsigned int tick)
{
    float* const dest = beginExecute(in, out, length, outchannels);
    if (!dest)
        return ZVON_ERR_INVALID_PARAM;
    const unsigned int startTime = clockAtEntry();
    const unsigned int frames = *length;
    *outchannels = m_oDescription.channels > 0 ? m_oDescription.channels : channels;
    // The tick that ends the sound still delivers its frames; a call after that only raises the
    // flags and leaves dest unwritten.
    if (m_pPlayState->finishedTick <= tick) {
        setFlags(kFlagFinished | kFlagSilent);
        return ZVON_OK;
    }
    clearFlags(kFlagFinished | kFlagSilent);
    // Another call for the same tick must not advance the ring or consume a pause time again, so
    // this comes before window().
    if (m_nLastTick == tick)
        return ZVON_OK;
    if (!m_pRingStart) {
        clearFrames(dest, 0, frames, *outchannels);
        return ZVON_ERR_UNINITIALISED;
    }
    const int ch = m_nRingChannels;
    *outchannels = ch;
    const DSPPlayState::Window w = m_pPlayState->window(m_pGraph->getDSPClock(), frames, tick, *this);
    clearFrames(dest, 0, std::min(w.begin, frames), ch);
    // The start may come after the end: with begin 300 and end 100 the two clears together cover
    // the whole block, and nothing plays.
    clearFrames(dest, std::max(w.begin, w.end), frames, ch);
    if (w.begin < w.end)
        playRing(dest, w.begin, w.end, tick);
    m_nExclusiveTime = uint16_t(std::min(clockAtExit() - startTime, 0xFFFFu));
    return ZVON_OK;
}

} // namespace ZVON
