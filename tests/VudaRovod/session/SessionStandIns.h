// The stand-ins the session tests put in place of the classes found by name: the offline,
// announcement, presence, high-score, chat, achievement, challenge and push services, the image
// cache, the controller loader and the screens it loads; and two services left out (the settings
// and invite services), which start-up skips.
#pragma once

namespace vrtest {

class StandInsInPlace;

// Puts them in place of the real classes for as long as place lives.
void placeSessionStandIns(StandInsInPlace& place);

} // namespace vrtest
