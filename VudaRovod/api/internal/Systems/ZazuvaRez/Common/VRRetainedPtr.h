// Keeps a platform object retained while held: one retain per holder.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T>
class VRRetainedPtr {
public:
    VRRetainedPtr() = default;
    VRRetainedPtr(std::nullptr_t) {}
    VRRetainedPtr(T* object) : m_pObject(object) { retain(); }
    VRRetainedPtr(const VRRetainedPtr& other) : m_pObject(other.m_pObject) { retain(); }
    VRRetainedPtr(VRRetainedPtr&& other) noexcept : m_pObject(std::exchange(other.m_pObject, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    VRRetainedPtr(const VRRetainedPtr<U>& other) : m_pObject(other.get()) { retain(); }
    ~VRRetainedPtr() { release(); }

    VRRetainedPtr& operator=(T* object) { return reset(object); }
    VRRetainedPtr& operator=(const VRRetainedPtr& other) { return reset(other.m_pObject); }
    VRRetainedPtr& operator=(VRRetainedPtr&& other) noexcept
    {
        if (this != &other) {
            release();
            m_pObject = std::exchange(other.m_pObject, nullptr);
        }
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    VRRetainedPtr& operator=(const VRRetainedPtr<U>& other) { return reset(other.get()); }

    // Holding the same object again changes nothing; otherwise the old one is released.
    VRRetainedPtr& reset(T* object = nullptr)
    {
        if (object != m_pObject) {
            if (object)
                object->retain();
            release();
            m_pObject = object;
        }
        return *this;
    }

    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    operator T*() const { return m_pObject; }

private:
    void retain()
    {
        if (m_pObject)
            m_pObject->retain();
    }
    void release()
    {
        if (m_pObject)
            std::exchange(m_pObject, nullptr)->release();
    }

    T* m_pObject = nullptr; // one retain held, or null
};
