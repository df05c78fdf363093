// Virtual voice: a head unit that keeps a channel's own units connected, and a position that
// moves with time instead of with mixing.
#include "ChannelEmulated.h"

#include "SystemI.h"

#include <cmath>

namespace ZVON {

ChannelEmulated::~ChannelEmulated() { ChannelEmulated::close(); }

ZVON_RESULT ChannelEmulated::init(int index, SystemI* system, Output* output, DSPI* target)
{
    ZVON_RESULT r = ChannelReal::init(index, system, output, target);
    if (r != ZVON_OK) {
        return r;
    }
    if (system && !(system->getFlags() & ZVON_INIT_SOFTWARE_DISABLE) && !m_pHead) {
        const ZVON_DSP_DESCRIPTION_EX description = SystemI::describeUnit(kHeadName, ZVON_SOUND_FORMAT_PCMFLOAT);
        r = allocUnit(m_oHead, &system->getGraph(), &description);
        if (r != ZVON_OK) {
            return r;
        }
        m_pHead = &m_oHead;
    }
    // Virtual voices may play backwards as fast as forwards.
    m_fMinFrequency = -m_fMaxFrequency;
    return ZVON_OK;
}

ZVON_RESULT ChannelEmulated::close()
{
    ZVON_RESULT r = ChannelReal::close();
    if (m_pHead) {
        m_pHead->release(false);
        m_pHead = nullptr;
    }
    return r;
}

ZVON_RESULT ChannelEmulated::alloc()
{
    ZVON_RESULT r = ChannelReal::alloc();
    if (r != ZVON_OK || !m_pHead) {
        return r;
    }
    m_pHead->disconnectAll(true, false);
    if (m_pParent && m_pParent->m_pGroupTarget) {
        return m_pParent->m_pGroupTarget->addInputQueued(m_pHead, false, nullptr, nullptr);
    }
    return ZVON_OK;
}

void ChannelEmulated::endAt(int64_t position)
{
    m_nPosition = uint32_t(position < 0 ? 0 : position);
    clearFlags(kFlagStarted);
}

ZVON_RESULT ChannelEmulated::update(int elapsedMs)
{
    if ((m_nFlags & (kFlagStarted | kFlagPaused)) != kFlagStarted || !m_pParent) {
        return ZVON_OK;
    }
    if ((m_pParent->m_nFlags & ChannelState::kFlagHoldPosition) || (m_nMode & ZVON_MODE_VIRTUAL_PLAY_FROM_START)) {
        return ZVON_OK;
    }
    if (m_pSystem && m_pSystem->getDSPClockFrames() < m_pParent->m_nStartClock) {
        return ZVON_OK;
    }
    const float frequency = m_pParent->m_fFrequency * m_pParent->m_fDopplerFactor;
    int64_t advance = int64_t(std::trunc(frequency)) * elapsedMs / 1000;
    if (m_nDirection == 1) {
        advance = -advance;
    }
    // Kept signed until the loops are followed: a step back past frame 0 still has to be
    // reflected by its full length off a loop start above 0.
    int64_t position = int64_t(m_nPosition) + advance;
    if (!m_oSource.m_pSound) {
        m_nPosition = uint32_t(position > 0 ? position : 0);
        return ZVON_OK;
    }
    const int64_t loopStart = m_nLoopStart;
    const int64_t loopEnd = int64_t(m_nLoopStart) + m_nLoopLength;
    const bool looping = (m_nMode & ZVON_MODE_LOOP_NORMAL) || ((m_nMode & ZVON_MODE_LOOP_BIDI) && m_nLoopCount != 0);
    if (!looping || m_nLoopLength == 0) {
        // An empty loop cannot be followed: it plays out like a one-shot sound.
        m_nPosition = uint32_t(position > 0 ? position : 0);
        if (position >= int64_t(m_oSource.m_nLength)) {
            endAt(m_oSource.m_nLength);
        }
        return ZVON_OK;
    }
    // Moving forwards is the frequency's sign, turned round while a back-and-forth loop runs back.
    auto forwards = [&] { return (frequency >= 0.0f) == (m_nDirection == 0); };
    if (m_nLoopCount == -1) {
        // Endless loops: whole turns change nothing, so a long step costs no more than a short one.
        const int64_t turn = (m_nMode & ZVON_MODE_LOOP_NORMAL) ? int64_t(m_nLoopLength) : 2 * int64_t(m_nLoopLength);
        if (forwards() && position >= loopEnd + turn) {
            position = loopEnd + (position - loopEnd) % turn;
        } else if (!forwards() && position <= loopStart - turn) {
            position = loopStart - (loopStart - position) % turn;
        }
    }
    while ((forwards() && position >= loopEnd) || (!forwards() && position <= loopStart)) {
        if (m_nLoopCount == 0) {
            endAt(forwards() ? loopEnd : loopStart);
            return ZVON_OK;
        }
        if (m_nMode & ZVON_MODE_LOOP_NORMAL) {
            position += forwards() ? -int64_t(m_nLoopLength) : int64_t(m_nLoopLength);
        } else {
            // Reflect the overshoot off the loop's end; each turn takes at least one loop length.
            position = forwards() ? loopEnd - (position - loopEnd) : loopStart + (loopStart - position);
            m_nDirection ^= 1;
        }
        if (m_nLoopCount != -1) {
            --m_nLoopCount;
        }
    }
    m_nPosition = uint32_t(position > 0 ? position : 0);
    return ZVON_OK;
}

ZVON_RESULT ChannelEmulated::stop()
{
    if (m_pHead) {
        m_pHead->setActive(false);
        m_pHead->disconnectAll(false, true);
    }
    return ChannelReal::stop();
}

ZVON_RESULT ChannelEmulated::isVirtual(bool* isVirtual)
{
    return answer(isVirtual, true);
}

ZVON_RESULT ChannelEmulated::getDSPHead(DSPI** head)
{
    return answer(head, m_pHead);
}

} // namespace ZVON
