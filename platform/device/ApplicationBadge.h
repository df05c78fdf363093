// The application icon's badge number. There is no icon to decorate here, so the stand-in keeps
// the number it was told for whoever asks (tests, a tool that prints it).
#pragma once

#include <cstdint>

namespace platform {

class ApplicationBadge {
public:
    static int64_t number();
    static void setNumber(int64_t number);  // 0 shows no badge
    // How many times a number was set since the process started (or reset()).
    static uint64_t updateCount();
    static void reset();
};

} // namespace platform
