// The outputs built into the engine: registering their descriptions, and making the object
// behind a registered description.
#pragma once

#include "OutputDescription.h"

namespace ZVON {

class Output;
class PluginFactory;

class OutputFactory {
public:
    // Registers, in this order: the device, silent, WAV writer, silent non-real-time and WAV
    // writer non-real-time outputs.
    static ZVON_RESULT registerBuiltIns(PluginFactory& registry);
    // The built-in class of the description's type in pool memory, else the plain output base
    // driven only by the description's callbacks. The description is copied in.
    static ZVON_RESULT create(const ZVON_OUTPUT_DESCRIPTION_EX& description, Output** out);
};

} // namespace ZVON
