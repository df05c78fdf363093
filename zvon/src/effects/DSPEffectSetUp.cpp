// Registration order and construction of the built-in effect units.
#include "effects/DSPEffectSetUp.h"

#include "PluginFactory.h"
#include "effects/DSPChorus.h"
#include "effects/DSPCompressor.h"
#include "effects/DSPDistortion.h"
#include "effects/DSPEcho.h"
#include "effects/DSPFlange.h"
#include "effects/DSPHighPass.h"
#include "effects/DSPITEcho.h"
#include "effects/DSPLowPass.h"
#include "effects/DSPLowPass2.h"
#include "effects/DSPLowPassSimple.h"
#include "effects/DSPNormalize.h"
#include "effects/DSPOscillator.h"
#include "effects/DSPParamEq.h"
#include "effects/DSPPitchShift.h"
#include "effects/DSPReverb.h"
#include "effects/DSPSfxReverb.h"

namespace ZVON {

namespace {
// Ties each built-in effect class to its description getter, its create callback and an allocator,
// one table row per class. registerBuiltInEffects walks the rows in order and hands each
// description to the registry. allocBuiltInEffect goes the other way: it finds the row whose
// create callback a description carries and runs that row's allocator, so the object gets the
// right class.
struct BuiltInEffect {
    ZVON_DSP_DESCRIPTION_EX* (*describe)();
    ZVON_DSP_CREATECALLBACK create;
    ZVON_RESULT (*alloc)(int size, DSPFilter** out);
};

template <class T>
ZVON_RESULT allocAs(int size, DSPFilter** out)
{
    // A T** does not convert to a DSPFilter**, so the unit is made through a typed local and
    // converted to its base on assignment.
    T* unit = nullptr;
    const ZVON_RESULT r = PluginFactory::allocPlugin<T>(size, &unit);
    *out = unit;
    return r;
}

template <class T>
constexpr BuiltInEffect entry()
{
    return BuiltInEffect{&T::getDescriptionEx, &T::createCallback, &allocAs<T>};
}

// Registration order.
const BuiltInEffect kBuiltInEffects[] = {
    entry<DSPOscillator>(), entry<DSPLowPass>(), entry<DSPLowPass2>(),   entry<DSPLowPassSimple>(),
    entry<DSPHighPass>(),   entry<DSPEcho>(),    entry<DSPFlange>(),     entry<DSPDistortion>(),
    entry<DSPNormalize>(),  entry<DSPParamEq>(), entry<DSPPitchShift>(), entry<DSPChorus>(),
    entry<DSPReverb>(),     entry<DSPITEcho>(),  entry<DSPCompressor>(), entry<DSPSfxReverb>(),
};
} // namespace

ZVON_RESULT registerBuiltInEffects(PluginFactory& registry)
{
    for (const BuiltInEffect& b : kBuiltInEffects) {
        const ZVON_RESULT r = registry.registerDSP(b.describe(), nullptr);
        // The first failure ends the walk; units registered before it are not taken back here.
        if (r != ZVON_OK)
            return r;
    }
    return ZVON_OK;
}

bool allocBuiltInEffect(const ZVON_DSP_DESCRIPTION_EX& description, DSPFilter** out, ZVON_RESULT* result)
{
    if (!description.create)
        return false;
    for (const BuiltInEffect& b : kBuiltInEffects) {
        if (b.create == description.create) {
            *result = b.alloc(description.size, out);
            // True means the description was recognised, even when the allocation failed, so the
            // caller must still look at *result.
            return true;
        }
    }
    return false;
}

} // namespace ZVON
