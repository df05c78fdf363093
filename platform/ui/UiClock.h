// The clock every animation, touch time and timed drawing of the toolkit reads: the system's
// monotonic clock unless the host or a test installs another (the host's virtual clock).
#pragma once

namespace platform {
class Clock;
}

namespace platform::ui {

const Clock& uiClock();
// Installs a clock (borrowed; it must outlive its use); null restores the system clock.
void setUiClock(const Clock* clock);

} // namespace platform::ui
