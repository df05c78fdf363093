// The one library-wide state record, constant-initialised so that it exists before any code runs.
#include "Global.h"
#include "zvon.h"

namespace ZVON {

namespace {
constinit Global gGlobalStorage;
} // namespace

Global* gGlobal = &gGlobalStorage;

MemPool& memPool()
{
    return gGlobal->m_oMemPool;
}

ZVON_RESULT Global::callback(System* system, ZVON_CALLBACK_TYPE type, void* data1, void* data2) const
{
    if (!m_pfnCallback) {
        return ZVON_OK;
    }
    return m_pfnCallback(system, type, data1, data2);
}

unsigned int Global::nextRandom()
{
    m_nRandomSeed = m_nRandomSeed * 214013u + 2531011u;
    return (m_nRandomSeed >> 16) & 0x7FFF;
}

} // namespace ZVON

ZVON_RESULT ZVON_Global_SetCallback(ZVON_SYSTEM_CALLBACK callback)
{
    ZVON::gGlobal->m_pfnCallback = callback;
    return ZVON_OK;
}
