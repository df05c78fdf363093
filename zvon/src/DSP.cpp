// The public DSP handle, forwarding to the engine's internal object of the same role.
// Until the system object exists, calls that need it answer ZVON_ERR_UNINITIALISED.
#include "zvon.h"

namespace ZVON {

ZVON_RESULT DSP::release()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getSystemObject(System**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::addInput(DSP*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::disconnectFrom(DSP*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::disconnectAll(bool, bool)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::remove()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getNumInputs(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getNumOutputs(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getInput(int, DSP**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getOutput(int, DSP**)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::setActive(bool)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getActive(bool*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::setBypass(bool)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getBypass(bool*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::reset()
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::setParameter(int, float)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getParameter(int, float*, char*, int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getNumParameters(int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getParameterInfo(int, char*, char*, char*, int, float*, float*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getInfo(char*, unsigned int*, int*, int*, int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::setDefaults(float, float, float, int)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getDefaults(float*, float*, float*, int*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::setUserData(void*)
{
    return ZVON_ERR_UNINITIALISED;
}

ZVON_RESULT DSP::getUserData(void**)
{
    return ZVON_ERR_UNINITIALISED;
}

} // namespace ZVON
