// The one library-wide state record, constant-initialised so that it exists before any code runs.
#include "Global.h"
#include "zvon.h"

namespace ZVON {

namespace {
// constinit makes the compiler reject a constructor that needs run time, so initialisers of other
// static objects can already use gGlobal.
constinit Global gGlobalStorage;
} // namespace

Global* gGlobal = &gGlobalStorage;

MemPool& memPool()
{
    return gGlobal->m_oMemPool;
}

ZVON_RESULT Global::callback(System* system, ZVON_CALLBACK_TYPE type, void* data1, void* data2) const
{
    // One load serves both the test and the call, so another thread clearing the callback in
    // between cannot cause a null call.
    const ZVON_SYSTEM_CALLBACK callback = m_pfnCallback.load();
    return callback ? callback(system, type, data1, data2) : ZVON_OK;
}

unsigned int Global::nextRandom()
{
    uint32_t seed = m_nRandomSeed.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do {
        // A failed exchange reloads seed, so next is computed afresh. From seed 0, next is 2531011
        // and the draw is 38.
        next = seed * 214013u + 2531011u;
    } while (!m_nRandomSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    return (next >> 16) & 0x7FFF;
}

} // namespace ZVON

ZVON_RESULT ZVON_Global_SetCallback(ZVON_SYSTEM_CALLBACK callback)
{
    ZVON::gGlobal->m_pfnCallback = callback;
    return ZVON_OK;
}
