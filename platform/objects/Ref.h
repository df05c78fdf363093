// Ref<T>: a strong reference to a reference-counted platform object.
#pragma once

#include <cstddef>
#include <utility>

namespace platform {

// Holds one count of T (anything with retain() and release(), normally a platform::Object).
// Constructing from a raw pointer retains it; Ref::adopt takes over a count the caller already
// owns, which is how new objects (born with a count of 1) are held: makeRef<T>(...).
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    explicit Ref(T* object) noexcept : m_pObject(object) { retainHeld(); }
    Ref(const Ref& other) noexcept : m_pObject(other.m_pObject) { retainHeld(); }
    Ref(Ref&& other) noexcept : m_pObject(std::exchange(other.m_pObject, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& other) noexcept : m_pObject(other.get()) { retainHeld(); }
    template <class U>
    Ref(Ref<U>&& other) noexcept : m_pObject(other.detach()) {}
    ~Ref() { releaseHeld(); }

    static Ref adopt(T* object) noexcept
    {
        Ref ref;
        ref.m_pObject = object;
        return ref;
    }

    Ref& operator=(const Ref& other) noexcept
    {
        reset(other.m_pObject);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            releaseHeld();
            m_pObject = std::exchange(other.m_pObject, nullptr);
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept
    {
        reset(nullptr);
        return *this;
    }

    // Holds object instead (retaining it); holding the same object again changes nothing.
    void reset(T* object = nullptr) noexcept
    {
        if (object == m_pObject)
            return;
        if (object != nullptr)
            object->retain();
        T* old = std::exchange(m_pObject, object);
        if (old != nullptr)
            old->release();
    }
    // Gives up the held count to the caller without releasing it.
    [[nodiscard]] T* detach() noexcept { return std::exchange(m_pObject, nullptr); }

    T* get() const noexcept { return m_pObject; }
    T* operator->() const noexcept { return m_pObject; }
    T& operator*() const noexcept { return *m_pObject; }
    explicit operator bool() const noexcept { return m_pObject != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.m_pObject == b.m_pObject; }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.m_pObject == nullptr; }

private:
    void retainHeld() const noexcept
    {
        if (m_pObject != nullptr)
            m_pObject->retain();
    }
    void releaseHeld() noexcept
    {
        if (T* old = std::exchange(m_pObject, nullptr))
            old->release();
    }

    T* m_pObject = nullptr;  // one count held, or null
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args)
{
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

} // namespace platform
