// Smoothed CPU usage of a recurring piece of work.
#include "TimeStamp.h"

#include "ZvonOS.h"

namespace ZVON {

namespace {
// Measures how much of real time a repeated job takes. stampIn opens a round, setPaused takes
// waiting time out of it, and stampOut closes it and folds it into the running averages that
// getCPUUsage reports.
uint64_t now()
{
    uint64_t t = 0;
    ZVON_OS_Time_GetNs(&t);
    return t;
}
} // namespace

void TimeStamp::stampIn()
{
    m_nStampIn = now();
    m_bInProgress = true;
}

void TimeStamp::setPaused(bool paused)
{
    if (!m_bInProgress) {
        return;
    }
    // Only the outermost pause is timed, and a resume without a pause is ignored.
    if (paused) {
        if (m_nPauseDepth++ == 0) {
            m_nPauseStart = now();
        }
    } else if (m_nPauseDepth > 0 && --m_nPauseDepth == 0) {
        uint64_t t = now();
        if (t > m_nPauseStart) {
            m_nPausedTotal += t - m_nPauseStart;
        }
    }
}

void TimeStamp::stampOut(int smoothing)
{
    float k = static_cast<float>(smoothing) / 100.0f;
    uint64_t t = now();
    float interval = t > m_nPreviousOut ? static_cast<float>(t - m_nPreviousOut) : 0.0f;
    m_fInterval = interval + m_fInterval * k;
    m_fUsage *= k;
    if (t > m_nStampIn && m_fInterval > 0.0f && k < 1.0f) {
        uint64_t busy = t - m_nStampIn;
        busy = busy > m_nPausedTotal ? busy - m_nPausedTotal : 0;
        // The clock's unit cancels out. With smoothing 50, 2 units busy in every 10 settle at an
        // interval of 20, add 20 per round, and give 20 percent.
        m_fUsage += static_cast<float>(busy) * 100.0f / (m_fInterval * (1.0f - k));
    }
    m_fCPU = (1.0f - k) * m_fUsage;
    m_nPreviousOut = t;
    m_nPausedTotal = 0;
    m_nPauseDepth = 0;
    m_bInProgress = false;
}

ZVON_RESULT TimeStamp::getCPUUsage(float* usage) const
{
    return answer(usage, m_fCPU);
}

} // namespace ZVON
