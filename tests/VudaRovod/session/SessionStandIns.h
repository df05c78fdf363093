// The stand-ins the session tests register for the classes found by name: the offline,
// announcement, presence, high-score, chat, achievement, challenge and push services, the image
// cache, the controller loader and the screens it loads; and two services left out (the settings
// and invite services), which start-up skips.
#pragma once

namespace vrtest {

// Registers them (once per process).
void registerSessionStandIns();

} // namespace vrtest
