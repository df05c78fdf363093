// One pointer that holds a count of its object: the policy says how a count is taken and
// dropped (the client's own objects, or platform objects), and whether it converts to T*.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T, class Policy>
class VRHeldPtr {
public:
    VRHeldPtr() = default;
    VRHeldPtr(std::nullptr_t) {}
    VRHeldPtr(T* object) : m_pObject(object) { hold(); }
    VRHeldPtr(const VRHeldPtr& other) : m_pObject(other.m_pObject) { hold(); }
    VRHeldPtr(VRHeldPtr&& other) noexcept : m_pObject(std::exchange(other.m_pObject, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    VRHeldPtr(const VRHeldPtr<U, Policy>& other) : m_pObject(other.get()) { hold(); }
    ~VRHeldPtr() { drop(); }

    VRHeldPtr& operator=(T* object) { return reset(object); }
    VRHeldPtr& operator=(const VRHeldPtr& other) { return reset(other.m_pObject); }
    VRHeldPtr& operator=(VRHeldPtr&& other) noexcept
    {
        if (this != &other) {
            drop();
            m_pObject = std::exchange(other.m_pObject, nullptr);
        }
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    VRHeldPtr& operator=(const VRHeldPtr<U, Policy>& other) { return reset(other.get()); }

    // Holding the same object again changes nothing; otherwise the old one is dropped.
    VRHeldPtr& reset(T* object = nullptr)
    {
        if (object != m_pObject) {
            if (object)
                Policy::hold(object);
            drop();
            m_pObject = object;
        }
        return *this;
    }

    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }

    operator T*() const requires Policy::kConvertsToRaw { return m_pObject; }
    explicit operator bool() const requires(!Policy::kConvertsToRaw) { return m_pObject != nullptr; }
    bool operator==(std::nullptr_t) const requires(!Policy::kConvertsToRaw) { return m_pObject == nullptr; }
    template <class U>
    bool operator==(const VRHeldPtr<U, Policy>& other) const requires(!Policy::kConvertsToRaw)
    {
        return m_pObject == other.get();
    }

private:
    void hold()
    {
        if (m_pObject)
            Policy::hold(m_pObject);
    }
    void drop()
    {
        if (m_pObject)
            Policy::drop(std::exchange(m_pObject, nullptr));
    }

    T* m_pObject = nullptr; // one count held, or null
};
