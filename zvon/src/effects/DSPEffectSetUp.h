// The built-in effect units: their registration, in the engine's fixed order, and the making of
// a unit object of the right class for a description that belongs to one of them.
#pragma once

#include "DSPDescription.h"
#include "ZvonResult.h"

namespace ZVON {

class DSPFilter;
class PluginFactory;

// Registers every built-in unit's description with the registry, in registration order.
ZVON_RESULT registerBuiltInEffects(PluginFactory& registry);

// When description belongs to a built-in unit (recognised by its create callback), makes a
// zeroed object of that unit's class in pool memory (at least the description's size) and
// answers true; otherwise answers false and leaves *out alone. *result carries the allocation's
// result.
bool allocBuiltInEffect(const ZVON_DSP_DESCRIPTION_EX& description, DSPFilter** out, ZVON_RESULT* result);

} // namespace ZVON
