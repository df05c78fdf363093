// The public Reverb handle, forwarding to the 3D reverb behind it once some system lists it.
#include "DSPI.h"
#include "SystemI.h"
#include "reverb/ReverbI.h"

namespace ZVON {

namespace {
// Common path of the public methods: f gets the ReverbI found for the handle, and its result code
// is what the caller sees.
template <class F>
ZVON_RESULT withReverb(Reverb* handle, F f)
{
    return withFound(&SystemI::findReverb, handle, f);
}
} // namespace

ZVON_RESULT Reverb::release()
{
    // Passing true makes ReverbI::release free the object, so r must not be used after this call.
    return withReverb(this, [](ReverbI& r) { return r.release(true); });
}

ZVON_RESULT Reverb::set3DAttributes(const ZVON_VECTOR* position, float minDistance, float maxDistance)
{
    return withReverb(this, [&](ReverbI& r) { return r.set3DAttributesInternal(position, minDistance, maxDistance); });
}

ZVON_RESULT Reverb::get3DAttributes(ZVON_VECTOR* position, float* minDistance, float* maxDistance)
{
    return withReverb(this, [&](ReverbI& r) { return r.get3DAttributesInternal(position, minDistance, maxDistance); });
}

ZVON_RESULT Reverb::setProperties(const ZVON_REVERB_PROPERTIES* properties)
{
    return withReverb(this, [&](ReverbI& r) { return r.getSystem()->setReverbObjectProperties(&r, properties); });
}

ZVON_RESULT Reverb::getProperties(ZVON_REVERB_PROPERTIES* properties)
{
    return withReverb(this, [&](ReverbI& r) {
        if (!properties) {
            return ZVON_ERR_INVALID_PARAM;
        }
        // The handle works on instance 0. Without this, ReverbI::getProperties would take the
        // instance from whatever the caller left in the structure and could reject it.
        properties->instance = 0;
        return r.getProperties(properties);
    });
}

ZVON_RESULT Reverb::setActive(bool active)
{
    return withReverb(this, [&](ReverbI& r) {
        // The flag is stored even when there is no unit, and getActive reads it back. Only the
        // unit of instance 0 is switched.
        r.setActiveFlag(active);
        if (DSPI* unit = r.getDSP(0)) {
            unit->setActive(active);
        }
        return ZVON_OK;
    });
}

ZVON_RESULT Reverb::getActive(bool* active)
{
    return withReverb(this, [&](ReverbI& r) { return r.getActiveInternal(active); });
}

} // namespace ZVON
