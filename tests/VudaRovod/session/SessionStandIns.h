// The stand-ins the session tests register for the classes found by name that this library does
// not make: the offline, announcement, presence, high-score, chat, achievement, challenge and
// push services, the image cache, the controller loader and the screens it loads.
#pragma once

namespace vrtest {

// Registers them (once per process).
void registerSessionStandIns();

} // namespace vrtest
