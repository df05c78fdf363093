// The shared accelerometer and the delivery of readings.
#include "accelerometer/Accelerometer.h"

#include <algorithm>

namespace platform {

namespace {

// Keeps one borrowed pointer to the installed accelerometer and falls back to a static instance
// while it is null, so shared() can return a reference. Readings pass through deliver() to the
// delegate, on the calling thread.
constexpr double kShortestInterval = 0.01;

Accelerometer& sensorless()
{
    static Accelerometer s_none;
    return s_none;
}

Accelerometer* g_pShared = nullptr;

} // namespace

Accelerometer::~Accelerometer()
{
    // Without this, shared() would return a dangling reference after an installed accelerometer is
    // destroyed.
    if (g_pShared == this)
        g_pShared = nullptr;
}

Accelerometer& Accelerometer::shared()
{
    return g_pShared != nullptr ? *g_pShared : sensorless();
}

Accelerometer* Accelerometer::install(Accelerometer* accelerometer)
{
    Accelerometer* previous = g_pShared;
    g_pShared = accelerometer;
    return previous;
}

void Accelerometer::setUpdateInterval(double fSeconds)
{
    m_fUpdateInterval = std::max(fSeconds, kShortestInterval);
}

void Accelerometer::deliver(const Acceleration& acceleration)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->accelerometerDidAccelerate(*this, acceleration);
}

} // namespace platform
