// The engine's built-in codecs and their probe priorities, registered once per system.
#pragma once

#include "ZvonResult.h"

namespace ZVON {

class PluginFactory;

// Registers every built-in codec in the registry (lower priority numbers are probed first).
ZVON_RESULT registerBuiltInCodecs(PluginFactory& factory);

} // namespace ZVON
