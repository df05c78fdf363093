// The toolkit's clock.
#include "ui/UiClock.h"

#include "clock/Clock.h"

namespace platform::ui {

namespace {
const Clock* s_pClock = nullptr;  // borrowed; null for the system clock
}

const Clock& uiClock()
{
    return s_pClock != nullptr ? *s_pClock : static_cast<const Clock&>(SystemClock::instance());
}

void setUiClock(const Clock* clock)
{
    s_pClock = clock;
}

} // namespace platform::ui
