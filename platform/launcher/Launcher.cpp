// The process's installed launcher.
#include "launcher/Launcher.h"

namespace platform {

namespace {
Launcher* s_pInstalled = nullptr;  // borrowed; main thread only
} // namespace

Launcher* Launcher::install(Launcher* launcher)
{
    Launcher* previous = s_pInstalled;
    s_pInstalled = launcher;
    return previous;
}

Launcher* Launcher::installed()
{
    return s_pInstalled;
}

} // namespace platform
