// The public DSP handle: a unit of the mixer graph, forwarded to after checking that a live
// system still lists it (a stale or foreign handle answers ZVON_ERR_INVALID_HANDLE).
#include "zvon.h"

#include "DSPFilter.h"
#include "DSPI.h"
#include "ChannelTable.h"
#include "SystemI.h"

namespace ZVON {

namespace {
// Forwards public calls on a DSP handle to the DSPI unit behind it. withUnit passes the handle,
// SystemI::findDSP and a lambda to withFound, and the lambda does the work on the unit found, so
// the methods never treat their own this pointer as a DSPI. A second handle passed as an argument
// gets its own findDSP lookup inside the lambda. Most methods just relay arguments and result;
// release() adds checks and an order of steps, and some getters test their output pointer here
// before writing through it.
template <class F>
ZVON_RESULT withUnit(DSP* handle, F f)
{
    return withFound(&SystemI::findDSP, handle, f);
}
} // namespace

ZVON_RESULT DSP::release()
{
    return withUnit(this, [](DSPI& u) {
        // A unit without a system is refused as well, because the steps below reach the head unit
        // and the channel table through m_pSystem.
        if (!u.m_pSystem || static_cast<DSPI*>(u.m_pSystem->getGroupTarget()) == &u) {
            return ZVON_ERR_INVALID_PARAM;  // the system's own units go with the system
        }
        DSPI* head = nullptr;
        // Only a successful query that returns this very unit blocks the release; if getDSPHead
        // fails, the release goes on.
        if (u.m_pSystem->getDSPHead(&head) == ZVON_OK && head == &u) {
            return ZVON_ERR_INVALID_PARAM;
        }
        // Channels playing the unit stop first.
        if (ChannelTable* table = u.m_pSystem->getChannelTable()) {
            table->stopDSP(&u);
        }
        // This comes last because stopDSP above still needs the unit, and u must not be used once
        // release has run.
        return u.release(true);
    });
}

ZVON_RESULT DSP::getSystemObject(System** system)
{
    return withUnit(this, [&](DSPI& u) {
        if (!system) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *system = u.m_pSystem;
        // The pointer handed out can be null with ZVON_OK, since a unit may have no system, a case
        // release() tests for.
        return ZVON_OK;
    });
}

ZVON_RESULT DSP::addInput(DSP* target)
{
    return withUnit(this, [&](DSPI& u) {
        DSPI* input = nullptr;
        // The target is looked up only after this handle was found. If its lookup fails, that
        // error is returned and u.addInput is not called, so the inputs stay as they were.
        const ZVON_RESULT r = SystemI::findDSP(target, &input);
        return r != ZVON_OK ? r : u.addInput(input, nullptr);
    });
}

ZVON_RESULT DSP::disconnectFrom(DSP* target)
{
    return withUnit(this, [&](DSPI& u) {
        DSPI* input = nullptr;
        // A null target has no special meaning here: it goes to findDSP like any other handle, and
        // a failed lookup leaves the connections alone.
        const ZVON_RESULT r = SystemI::findDSP(target, &input);
        return r != ZVON_OK ? r : u.disconnectFrom(input);
    });
}

ZVON_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    return withUnit(this, [&](DSPI& u) { return u.disconnectAll(inputs, outputs); });
}

ZVON_RESULT DSP::remove()
{
    return withUnit(this, [](DSPI& u) { return u.remove(); });
}

ZVON_RESULT DSP::getNumInputs(int* numInputs)
{
    // The four graph queries, getNumInputs, getNumOutputs, getInput and getOutput, pass the same
    // final true. Keep them alike, so that a count and the indexes used with it refer to the same
    // set of units.
    return withUnit(this, [&](DSPI& u) { return u.getNumInputs(numInputs, true); });
}

ZVON_RESULT DSP::getNumOutputs(int* numOutputs)
{
    return withUnit(this, [&](DSPI& u) { return u.getNumOutputs(numOutputs, true); });
}

ZVON_RESULT DSP::getInput(int index, DSP** input)
{
    return withUnit(this, [&](DSPI& u) {
        if (!input) {
            return ZVON_ERR_INVALID_PARAM;
        }
        DSPI* unit = nullptr;
        // The result goes through a local because a DSPI** cannot stand in for a DSP**. The local
        // starts as null and is copied out even on an error, so the caller's old pointer is
        // overwritten in either case.
        const ZVON_RESULT r = u.getInput(index, &unit, nullptr, true);
        *input = unit;
        return r;
    });
}

ZVON_RESULT DSP::getOutput(int index, DSP** output)
{
    return withUnit(this, [&](DSPI& u) {
        if (!output) {
            return ZVON_ERR_INVALID_PARAM;
        }
        DSPI* unit = nullptr;
        // As in getInput, the output pointer is written whatever the result, so callers should
        // look at the returned code before using it.
        const ZVON_RESULT r = u.getOutput(index, &unit, nullptr, true);
        *output = unit;
        return r;
    });
}

ZVON_RESULT DSP::setActive(bool active)
{
    return withUnit(this, [&](DSPI& u) {
        u.setActive(active);
        return ZVON_OK;
    });
}

ZVON_RESULT DSP::getActive(bool* active)
{
    return withUnit(this, [&](DSPI& u) {
        if (!active) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *active = u.isActive();
        return ZVON_OK;
    });
}

ZVON_RESULT DSP::setBypass(bool bypass)
{
    return withUnit(this, [&](DSPI& u) {
        // Bypass is kept in the unit's flags and not in a field of its own, so getBypass must test
        // the same kFlagBypass.
        bypass ? u.setFlags(DSPI::kFlagBypass) : u.clearFlags(DSPI::kFlagBypass);
        return ZVON_OK;
    });
}

ZVON_RESULT DSP::getBypass(bool* bypass)
{
    return withUnit(this, [&](DSPI& u) {
        if (!bypass) {
            return ZVON_ERR_INVALID_PARAM;
        }
        *bypass = (u.getFlags() & DSPI::kFlagBypass) != 0;
        return ZVON_OK;
    });
}

ZVON_RESULT DSP::reset()
{
    return withUnit(this, [](DSPI& u) { return u.reset(); });
}

ZVON_RESULT DSP::setParameter(int index, float value)
{
    // The index and value are passed on as given; no range check happens at this level.
    return withUnit(this, [&](DSPI& u) { return u.setParameter(index, value); });
}

ZVON_RESULT DSP::getParameter(int index, float* value, char* valueText, int valueTextLength)
{
    return withUnit(this, [&](DSPI& u) { return u.getParameter(index, value, valueText, valueTextLength); });
}

ZVON_RESULT DSP::getNumParameters(int* numParameters)
{
    return withUnit(this, [&](DSPI& u) { return u.getNumParameters(numParameters); });
}

ZVON_RESULT DSP::getParameterInfo(int index, char* name, char* label, char* description, int descriptionLength,
                                  float* min, float* max)
{
    return withUnit(this, [&](DSPI& u) {
        return u.getParameterInfo(index, name, label, description, descriptionLength, min, max);
    });
}

ZVON_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configWidth, int* configHeight)
{
    return withUnit(this, [&](DSPI& u) { return u.getInfo(name, version, channels, configWidth, configHeight); });
}

ZVON_RESULT DSP::setDefaults(float frequency, float volume, float pan, int priority)
{
    return withUnit(this, [&](DSPI& u) { return u.setDefaults(frequency, volume, pan, priority); });
}

ZVON_RESULT DSP::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    return withUnit(this, [&](DSPI& u) { return u.getDefaults(frequency, volume, pan, priority); });
}

ZVON_RESULT DSP::setUserData(void* userData)
{
    return withUnit(this, [&](DSPI& u) { return u.setUserData(userData); });
}

ZVON_RESULT DSP::getUserData(void** userData)
{
    return withUnit(this, [&](DSPI& u) { return u.getUserData(userData); });
}

} // namespace ZVON
