// Plug-in base: construction records the library state, release frees through the pool.
#include "Plugin.h"

#include "Global.h"

namespace ZVON {

Plugin::Plugin() : m_pGlobal(gGlobal)
{
    m_oNode.setData(this);
}

ZVON_RESULT Plugin::release()
{
    // The pool block starts at the most derived object, which is what `this` is for a
    // single-inheritance plug-in made by allocPlugin.
    destroyInPool(this, __FILE__, __LINE__);
    return ZVON_OK;
}

} // namespace ZVON
