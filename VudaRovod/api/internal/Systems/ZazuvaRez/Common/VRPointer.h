// Intrusive smart pointer over VRSmartObject: holding an object is one unit of its count.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "VRSmartObject.h"

template <class T>
class VRPointer {
public:
    VRPointer() = default;
    VRPointer(std::nullptr_t) {}
    VRPointer(T* object) : m_pObject(object) { addRef(); }
    VRPointer(const VRPointer& other) : m_pObject(other.m_pObject) { addRef(); }
    VRPointer(VRPointer&& other) noexcept : m_pObject(std::exchange(other.m_pObject, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    VRPointer(const VRPointer<U>& other) : m_pObject(other.get()) { addRef(); }
    ~VRPointer() { release(); }

    VRPointer& operator=(T* object) { return reset(object); }
    VRPointer& operator=(const VRPointer& other) { return reset(other.m_pObject); }
    VRPointer& operator=(VRPointer&& other) noexcept
    {
        if (this != &other) {
            release();
            m_pObject = std::exchange(other.m_pObject, nullptr);
        }
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    VRPointer& operator=(const VRPointer<U>& other) { return reset(other.get()); }

    // Holding the same object again changes nothing; otherwise the old one is released.
    VRPointer& reset(T* object = nullptr)
    {
        if (object != m_pObject) {
            if (object)
                object->AddRef();
            release();
            m_pObject = object;
        }
        return *this;
    }

    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }
    bool operator==(std::nullptr_t) const { return m_pObject == nullptr; }
    template <class U>
    bool operator==(const VRPointer<U>& other) const { return m_pObject == other.get(); }

private:
    void addRef()
    {
        if (m_pObject)
            m_pObject->AddRef();
    }
    void release()
    {
        if (m_pObject)
            std::exchange(m_pObject, nullptr)->Release();
    }

    T* m_pObject = nullptr; // held: one unit of its reference count
};
