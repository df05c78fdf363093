// Voice pool: the array of an output's voices and the scan that hands free ones out.
#include "ChannelPool.h"

#include "ChannelReal.h"
#include "MemPool.h"
#include "PoolBytes.h"

namespace ZVON {

ChannelPool::~ChannelPool() { release(); }

ZVON_RESULT ChannelPool::init(SystemI* system, Output* output, int count)
{
    if (count < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Runs only after the count check, so a negative count leaves the old voices in place. From
    // here on a failure leaves an empty pool, with the earlier voices closed and detached.
    release();
    if (count > 0) {
        // The scan and release both test a slot for null, so slots must start cleared until
        // setChannel fills them.
        m_ppChannels = static_cast<ChannelReal**>(ZVON_Memory_Calloc(poolBytes(uint64_t(count), sizeof(ChannelReal*))));
        if (!m_ppChannels) {
            return ZVON_ERR_INVALID_PARAM;
        }
    }
    m_nCount = count;
    m_nInUse = 0;
    m_pSystem = system;
    m_pOutput = output;
    return ZVON_OK;
}

ZVON_RESULT ChannelPool::setChannel(int index, ChannelReal* voice, DSPI* target)
{
    if (!voice || index < 0 || index >= m_nCount) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_ppChannels[index] = voice;
    // The pool link goes in before init because the voice's alloc and stop report through it. The
    // slot stays filled even when init fails.
    voice->setPool(this);
    return voice->init(index, m_pSystem, m_pOutput, target);
}

ChannelReal* ChannelPool::getChannel(int index) const
{
    return (index >= 0 && index < m_nCount) ? m_ppChannels[index] : nullptr;
}

ZVON_RESULT ChannelPool::allocateChannel(ChannelReal** out, int index, int count, int* got)
{
    if (got) {
        *got = 0;
    }
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    constexpr uint32_t kTaken = ChannelReal::kFlagAllocated | ChannelReal::kFlagInUse;
    int taken = 0;
    auto take = [&](ChannelReal* voice) {
        voice->setFlags(kTaken);
        voice->clearFlags(ChannelReal::kFlagStopped);
        out[taken++] = voice;
    };
    if (index == -1) {
        for (int i = 0; i < m_nCount && taken < count; ++i) {
            ChannelReal* voice = m_ppChannels[i];
            if (!voice || (voice->getFlags() & kTaken)) {
                continue;
            }
            // Starts as true so that a voice whose isPlaying call fails is passed over instead of
            // handed out.
            bool playing = true;
            if (voice->isPlaying(&playing, true) == ZVON_OK && !playing) {
                take(voice);
            }
        }
    } else if (index >= 0 && index < m_nCount && m_ppChannels[index]) {
        if (count > 1) {
            return ZVON_ERR_VOICE_POOL_INDEX;
        }
        take(m_ppChannels[index]);
    }
    // With index -1, a count of 3 and only two free voices, taken ends at 2, both are given back
    // and got reports 2. A count of 0 succeeds with nothing taken.
    if (taken >= count) {
        if (got) {
            *got = count;
        }
        return ZVON_OK;
    }
    // Not enough: give back what was taken, as it was found.
    for (int i = 0; i < taken; ++i) {
        out[i]->clearFlags(kTaken);
        out[i]->setFlags(ChannelReal::kFlagStopped);
    }
    if (got) {
        *got = taken;
    }
    return ZVON_ERR_VOICE_POOL_INDEX;
}

ZVON_RESULT ChannelPool::getNumChannels(int* count) const
{
    return answer(count, m_nCount);
}

ZVON_RESULT ChannelPool::getChannelsUsed(int* count) const
{
    // This number moves with a voice's alloc and stop through addInUse. A voice that
    // allocateChannel has only reserved is not in it yet.
    return answer(count, m_nInUse);
}

ZVON_RESULT ChannelPool::release()
{
    for (int i = 0; i < m_nCount; ++i) {
        if (m_ppChannels[i]) {
            // Closed while the pool link still stands, then detached: the voices are borrowed and
            // may outlive the pool, and a later stop must not reach a dead one through addInUse.
            m_ppChannels[i]->close();
            m_ppChannels[i]->setPool(nullptr);
        }
    }
    ZVON_Memory_FreeAndClear(m_ppChannels);
    m_nCount = 0;
    m_nInUse = 0;
    return ZVON_OK;
}

} // namespace ZVON
