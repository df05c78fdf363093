// The common base of plug-in objects (codecs, outputs): a list node by which an owner keeps
// the object, the handle of the registry entry it was made from, and the owning system.
#pragma once

#include "LinkedListNode.h"
#include "ZvonResult.h"

namespace ZVON {

class Global;
class SystemI;

class Plugin {
public:
    static constexpr unsigned int kNoHandle = 0xFFFFFFFF;

    Plugin();
    virtual ~Plugin() = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Destroys the object and returns its memory to the pool it came from (plug-ins are made
    // in pool memory by PluginFactory::allocPlugin).
    virtual ZVON_RESULT release();

    LinkedListNode m_oNode;                 // data = this, in the owner's list
    unsigned int m_nHandle = kNoHandle;     // registry handle of the description it was made from
    SystemI* m_pSystem = nullptr;           // borrowed; the owning system
    Global* m_pGlobal = nullptr;            // borrowed; the library state whose pool it uses
};

} // namespace ZVON
