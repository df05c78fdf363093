// Base of the client's own shared objects: an intrusive, single-threaded reference count.
#pragma once

#include "VRRTTI.h"

class VRSmartObject {
public:
    static const VRRTTI s_RTTI;

    VRSmartObject() = default;
    VRSmartObject(const VRSmartObject&) : m_iRefCount(0) {}
    VRSmartObject& operator=(const VRSmartObject&) { return *this; }

    virtual const VRRTTI* GetRTTI() const { return &s_RTTI; }
    virtual ~VRSmartObject() { m_iRefCount = 0; }

    void AddRef() { ++m_iRefCount; }
    // Deletes the object when the count reaches 0. Releasing an unheld object is a
    // programming error.
    void Release();
    int GetRefCount() const { return m_iRefCount; }

    bool IsKindOf(const VRRTTI* type) const { return GetRTTI()->isKindOf(type); }

private:
    int m_iRefCount = 0; // number of VRPointers holding the object; plain int, one thread at a time
};
