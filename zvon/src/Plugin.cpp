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
    // The pool block starts at the most derived object, wherever Plugin sits inside it.
    void* block = dynamic_cast<void*>(this);
    this->~Plugin();
    memPool().free(block, __FILE__, __LINE__);
    return ZVON_OK;
}

} // namespace ZVON
