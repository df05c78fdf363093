// Decoding in the mixer: the resampler asks for a block, the unit takes any seek or loop count
// the voice posted, then has its kind decode blocks into its cache and copies frames out,
// wrapping at the loop end while loops remain and ending at the sound's last frame.
#include "decode/DSPCodec.h"

#include "DSPGraph.h"
#include "MemPool.h"
#include "PoolBytes.h"
#include "SampleSoftware.h"
#include "SoundI.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ZVON {

DSPCodec::~DSPCodec()
{
    ZVON_Memory_Free(m_pCache);
}

ZVON_DSP_DESCRIPTION_EX DSPCodec::makeDescription(ZVON_DSP_CATEGORY category, unsigned int blockFrames)
{
    ZVON_DSP_DESCRIPTION_EX d = {};
    std::strcpy(d.name, "ZVON DSP Codec");
    d.version = 0x10100;
    d.channels = kMaxChannels;
    d.read = readCallback;
    d.type = 1000;
    d.size = int(sizeof(DSPCodec));
    d.format = ZVON_SOUND_FORMAT_PCM16;
    d.category = category;
    d.resamplerblocklength = blockFrames;
    return d;
}

ZVON_RESULT DSPCodec::alloc(const ZVON_DSP_DESCRIPTION_EX* description)
{
    ZVON_RESULT r = DSPResampler::alloc(description);
    if (r != ZVON_OK) {
        return r;
    }
    // The ring is sized for two channels; a mono sample uses half of each frame slot's room.
    m_oDescription.channels = 0;
    // A cache left from an earlier call is kept, together with its size. Room is taken for
    // kMaxChannels, so m_nCacheFrames holds for every channel count setSample accepts.
    if (!m_pCache) {
        m_pCache = static_cast<int16_t*>(ZVON_Memory_Calloc(int(kCachedFrames * kMaxChannels * sizeof(int16_t))));
        if (!m_pCache) {
            return ZVON_ERR_MEMORY;
        }
        m_nCacheFrames = kCachedFrames;
    }
    return ZVON_OK;
}

ZVON_RESULT DSPCodec::release(bool freeThis)
{
    ZVON_Memory_Free(m_pCache);
    // Pointer and size are cleared together: the destructor frees m_pCache again, and reserveCache
    // would otherwise take the old size for room that is gone.
    m_pCache = nullptr;
    m_nCacheFrames = 0;
    return DSPResampler::release(freeThis);
}

// Grows the cache to at least `frames` and never shrinks it. The new memory is allocated before
// the mix lock is taken, so the mixer waits only for the swap; a failed allocation leaves the old
// cache in use.
ZVON_RESULT DSPCodec::reserveCache(unsigned int frames)
{
    if (frames <= m_nCacheFrames) {
        return ZVON_OK;
    }
    // A rare file with huge blocks: the cache grows once, here on the application thread.
    auto* bigger = static_cast<int16_t*>(ZVON_Memory_Calloc(poolBytes(frames, kMaxChannels * sizeof(int16_t))));
    if (!bigger) {
        return ZVON_ERR_MEMORY;
    }
    std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
    ZVON_Memory_Free(m_pCache);
    m_pCache = bigger;
    m_nCacheFrames = frames;
    return ZVON_OK;
}

// Checks the sample, or each present subsound of a sentence, and grows the cache before the lock
// is taken. An early return therefore comes before the playback fields are set here.
ZVON_RESULT DSPCodec::setSample(const SampleSoftware* sample)
{
    if (!sample || sample->m_nChannels < 1 || sample->m_nChannels > kMaxChannels) {
        return ZVON_ERR_FORMAT;
    }
    const bool sentence = sample->m_aSentence && sample->m_nSentenceEntries > 0 && sample->m_apSubSounds;
    unsigned int widest = 0;
    if (sentence) {
        // Every entry's subsound must be a sample of this kind with the parent's channels; a
        // missing one plays as silence.
        bool any = false;
        for (int e = 0; e < sample->m_nSentenceEntries; ++e) {
            const int index = sample->m_aSentence[e].nIndex;
            const SoundI* sub = index >= 0 && index < sample->m_nNumSubSounds ? sample->m_apSubSounds[index] : nullptr;
            if (!sub) {
                continue;
            }
            if (sub->isStream() || sub->m_nChannels != sample->m_nChannels) {
                return ZVON_ERR_FORMAT;
            }
            unsigned int blockFrames = 0;
            const ZVON_RESULT r = check(static_cast<const SampleSoftware*>(sub), &blockFrames);
            if (r != ZVON_OK) {
                return r;
            }
            // One cache serves all entries, so it must hold the largest block: entries with blocks
            // of 1024 and 4096 frames need 4096.
            widest = std::max(widest, blockFrames);
            any = true;
        }
        if (!any || sample->m_nLength == 0 || sample->m_nLength == SoundI::kUnknownLength) {
            return ZVON_ERR_FORMAT;
        }
    } else {
        const ZVON_RESULT r = check(sample, &widest);
        if (r != ZVON_OK) {
            return r;
        }
    }
    const ZVON_RESULT r = reserveCache(widest);
    if (r != ZVON_OK) {
        return r;
    }
    std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
    // Set before enterEntry, because entrySample compares each subsound's channels with it.
    m_nChannels = sample->m_nChannels;
    m_pSentence = sentence ? sample : nullptr;
    m_nEntry = -1;
    if (sentence) {
        enterEntry(0);
        resetDecode(sample->m_nLength, sample->m_nChannels);
    } else {
        resetDecode(pointAt(sample), sample->m_nChannels);
    }
    return ZVON_OK;
}

// Repeats setSample's tests each time an entry is entered, as the subsound is looked up afresh. A
// null result makes enterEntry set no decodable frames, which decode turns into silence.
const SampleSoftware* DSPCodec::entrySample(int entry) const
{
    const int index = m_pSentence->m_aSentence[entry].nIndex;
    const SoundI* sub =
        index >= 0 && index < m_pSentence->m_nNumSubSounds ? m_pSentence->m_apSubSounds[index] : nullptr;
    if (!sub || sub->isStream() || sub->m_nChannels != m_nChannels) {
        return nullptr;
    }
    return static_cast<const SampleSoftware*>(sub);
}

// Finds the entry holding `position` by adding up lengths. With lengths 100, 50 and 200, position
// 120 passes the first entry and stops in the second, which starts at 100. The last entry is taken
// without a test, so it also receives positions past the end.
void DSPCodec::enterEntry(uint64_t position)
{
    const int entries = m_pSentence->m_nSentenceEntries;
    uint64_t start = 0;
    int e = 0;
    for (; e + 1 < entries; ++e) {
        const unsigned int length = m_pSentence->m_aSentence[e].nLength;
        if (position < start + length) {
            break;
        }
        start += length;
    }
    const SampleSoftware* sub = entrySample(e);
    m_nEntry = e;
    m_nEntryStart = start;
    m_nEntryLength = m_pSentence->m_aSentence[e].nLength;
    // Frames the subsound can really deliver within its entry: if pointAt gives 80 and the entry
    // lasts 100, the last 20 are silent.
    m_nEntryDecodable = sub ? std::min(pointAt(sub), m_nEntryLength) : 0;
    // Block numbers count from the start of each subsound, so block 0 of the old one would pass
    // for block 0 of the new.
    m_nCachedBlock = -1;
}

void DSPCodec::resetDecode(unsigned int length, int channels)
{
    m_bHasSample = true;
    m_nLength = length;
    m_nChannels = channels;
    m_nRingChannels = channels;
    m_nDecodePosition = 0;
    m_nCachedBlock = -1;
    m_nSeekRequest = -1;
    // Taking over the current serials discards seeks and loop counts posted for the former sample.
    // A loop count of -1 repeats without end until one is posted.
    m_nSeekSeen = m_nSeekSerial;
    m_nLoopSeen = m_nLoopSerial;
    m_nLoopsLeft = -1;
    setSourceLength(m_nLength);
    resetRing();
    m_nSourcePosition = 0;
}

// Leaves the request for readInternal, which notices it by the changed serial and moves the decode
// position. The source position is 32.32 fixed point, so the frame number goes into the upper
// half.
void DSPCodec::postSeek(unsigned int frame)
{
    std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
    m_nSeekRequest = frame;
    ++m_nSeekSerial;
    // What the ring holds of the old place is dropped: the next block is heard from the new one.
    resetRing();
    m_nSourcePosition = ZVON_FIXED64(frame) << 32;
}

void DSPCodec::postLoopCount(int count)
{
    std::lock_guard<std::recursive_mutex> mix(m_pGraph->getMixLock());
    m_nLoopRequest = count;
    ++m_nLoopSerial;
}

ZVON_RESULT DSPCodec::readCallback(ZVON_DSP_STATE* state, float*, float* out, unsigned int length, int, int)
{
    // The buffer is typed float but carries 16-bit samples, matching the PCM16 format in
    // makeDescription.
    return static_cast<DSPCodec*>(state->instance)->readInternal(reinterpret_cast<int16_t*>(out), length);
}

// Copies frames out of the cached block, decoding a new one when the position leaves it. With
// 1024-frame blocks and `at` equal to the position, 100 frames from 1000 become 24 from block 0
// and 76 from block 1. decodedAt must set a run of at least 1, or the loop would not advance.
void DSPCodec::decodeBlocks(int16_t* out, uint64_t position, unsigned int frames)
{
    const int ch = m_nChannels;
    while (frames > 0) {
        uint64_t run = 0;
        const uint64_t at = decodedAt(position, &run);
        const int64_t block = int64_t(at / m_nBlockFrames);
        if (block != m_nCachedBlock) {
            // The flag says that this block directly follows the cached one. Without the test for
            // >= 0, block 0 would count as the successor of the empty mark -1.
            decodeBlock(block, m_nCachedBlock >= 0 && block == m_nCachedBlock + 1);
            m_nCachedBlock = block;
        }
        const unsigned int inBlock = unsigned(at % m_nBlockFrames);
        const unsigned int n = unsigned(std::min<uint64_t>({frames, m_nBlockFrames - inBlock, run}));
        std::memcpy(out, m_pCache + size_t(inBlock) * size_t(ch), size_t(n) * size_t(ch) * sizeof(int16_t));
        out += size_t(n) * size_t(ch);
        position += n;
        frames -= n;
    }
}

void DSPCodec::decode(int16_t* out, uint64_t position, unsigned int frames)
{
    if (!m_pSentence) {
        decodeBlocks(out, position, frames);
        return;
    }
    const size_t ch = size_t(m_nChannels);
    while (frames > 0) {
        if (m_nEntry < 0 || position < m_nEntryStart || position >= m_nEntryStart + m_nEntryLength) {
            enterEntry(position);
        }
        const uint64_t local = position - m_nEntryStart;
        // Past the last entry `local` is at or beyond the decodable frames, so the whole rest
        // becomes silence in one pass.
        const uint64_t left = m_nEntryStart + m_nEntryLength > position ? m_nEntryStart + m_nEntryLength - position
                                                                          : frames;  // past the last entry
        unsigned int n = unsigned(std::min<uint64_t>(frames, left));
        if (local < m_nEntryDecodable) {
            // Stops at the last decodable frame, leaving the silence to the next pass. In an entry
            // of 100 with 80 decodable, a request for 50 at 70 gives 10 decoded, 20 silent, then
            // 20 from the following entry.
            n = unsigned(std::min<uint64_t>(n, m_nEntryDecodable - local));
            decodeBlocks(out, local, n);
        } else {
            std::memset(out, 0, size_t(n) * ch * sizeof(int16_t));  // an entry shorter than it says
        }
        out += size_t(n) * ch;
        position += n;
        frames -= n;
    }
}

ZVON_RESULT DSPCodec::readInternal(int16_t* out, unsigned int frames)
{
    const int ch = m_nChannels;
    // While a disconnect is pending the position stays put and posted requests remain unread.
    if ((getFlags() & kFlagDisconnectPending) || !m_bHasSample) {
        std::memset(out, 0, size_t(frames) * size_t(ch) * sizeof(int16_t));
        return m_bHasSample ? ZVON_OK : ZVON_ERR_FILE_END;
    }
    // Of several seeks posted since the last block, only the latest counts.
    if (m_nSeekSeen != m_nSeekSerial) {
        m_nSeekSeen = m_nSeekSerial;
        if (m_nSeekRequest >= 0) {
            // A seek past the end is held at the length, so the loop below treats it as the end
            // reached.
            m_nDecodePosition = std::min<uint64_t>(uint64_t(m_nSeekRequest), m_nLength);
        }
    }
    if (m_nLoopSeen != m_nLoopSerial) {
        m_nLoopSeen = m_nLoopSerial;
        m_nLoopsLeft = m_nLoopRequest;
    }
    const DSPPlayState& play = getPlayState();
    while (frames > 0) {
        // A loop that runs past the end of the data (a length that was only an estimate) ends
        // where the data does.
        const bool looping = (play.mode & (ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI)) && m_nLoopsLeft != 0 &&
                             play.loopLength > 0 && play.loopStart < m_nLength;
        // The looping test ensures that `end` lies above loopStart, so a jump back always leaves a
        // frame to play and `continue` cannot spin.
        const uint64_t end =
            looping ? std::min<uint64_t>(uint64_t(play.loopStart) + play.loopLength, m_nLength) : m_nLength;
        if (m_nDecodePosition >= end) {
            if (!looping) {
                std::memset(out, 0, size_t(frames) * size_t(ch) * sizeof(int16_t));
                return ZVON_ERR_FILE_END;
            }
            m_nDecodePosition = play.loopStart;
            // With 2 loops left the section is heard three times: the count falls to 1, then 0,
            // after which play runs on to m_nLength. A negative count is not lowered.
            if (m_nLoopsLeft > 0) {
                --m_nLoopsLeft;
            }
            continue;
        }
        const unsigned int n = unsigned(std::min<uint64_t>(frames, end - m_nDecodePosition));
        decode(out, m_nDecodePosition, n);
        m_nDecodePosition += n;
        out += size_t(n) * size_t(ch);
        frames -= n;
    }
    return ZVON_OK;
}

} // namespace ZVON
