// Built-in output table: one place that knows every output class.
#include "OutputFactory.h"

#include "OutputDevice.h"
#include "OutputNoSound.h"
#include "OutputNoSound_NRT.h"
#include "OutputWavWriter.h"
#include "OutputWavWriter_NRT.h"
#include "PluginFactory.h"

namespace ZVON {

namespace {

// Maps each built-in output type to a function that describes it and one that allocates it, so
// registration and creation work from the same table. registerBuiltIns walks the table to fill the
// registry; create searches it by type, allocates the match or a plain Output, then installs the
// caller's description.
struct BuiltInOutput {
    ZVON_OUTPUT_DESCRIPTION_EX* (*describe)();
    ZVON_RESULT (*make)(int size, Output** out);
};

template <class T>
ZVON_RESULT make(int size, Output** out)
{
    // allocPlugin needs a T**, so a typed local receives the object; assigning it to *out then
    // converts to the Output base.
    T* object = nullptr;
    const ZVON_RESULT r = PluginFactory::allocPlugin<T>(size, &object);
    *out = object;
    return r;
}

constexpr BuiltInOutput kBuiltInOutputs[] = {
    {&OutputDevice::getDescriptionEx, &make<OutputDevice>},
    {&OutputNoSound::getDescriptionEx, &make<OutputNoSound>},
    {&OutputWavWriter::getDescriptionEx, &make<OutputWavWriter>},
    {&OutputNoSound_NRT::getDescriptionEx, &make<OutputNoSound_NRT>},
    {&OutputWavWriter_NRT::getDescriptionEx, &make<OutputWavWriter_NRT>},
};

} // namespace

ZVON_RESULT OutputFactory::registerBuiltIns(PluginFactory& registry)
{
    for (const BuiltInOutput& b : kBuiltInOutputs) {
        const ZVON_RESULT r = registry.registerOutput(b.describe(), nullptr);
        if (r != ZVON_OK) {
            // Entries registered before the failure stay registered.
            return r;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT OutputFactory::create(const ZVON_OUTPUT_DESCRIPTION_EX& description, Output** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    // Doubles as the "no row matched" marker: a matching class that fails with another code is
    // reported, not replaced by the plain Output.
    ZVON_RESULT r = ZVON_ERR_PLUGIN_MISSING;
    for (const BuiltInOutput& b : kBuiltInOutputs) {
        if (b.describe()->type == description.type) {
            r = b.make(description.size, out);
            break;
        }
    }
    if (r == ZVON_ERR_PLUGIN_MISSING) {
        r = make<Output>(description.size, out);
    }
    if (r == ZVON_OK) {
        (*out)->setDescription(description);
    }
    return r;
}

} // namespace ZVON
