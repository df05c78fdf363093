// Object and ClassInfo: reference-counted objects whose classes carry actions looked up by name.
#pragma once

#include "objects/Ref.h"
#include "objects/Selector.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

class ClassInfo;

// Base of every object that is handed around by name: counted atomically, so a Ref may be
// copied, passed to another thread and dropped there. A new object starts with a count of 1,
// owned by whoever created it (makeRef adopts that count).
class Object {
public:
    Object() noexcept = default;
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() const noexcept { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one count; the last one deletes the object (on the releasing thread).
    void release() const noexcept;
    int32_t retainCount() const noexcept { return m_nRefCount.load(std::memory_order_relaxed); }

    static const ClassInfo& staticClass();
    virtual const ClassInfo& classInfo() const { return staticClass(); }

    bool isKindOf(const ClassInfo& cls) const;
    bool respondsTo(Selector selector) const;
    // Performs the action named by the selector with up to two borrowed arguments. An object
    // that has no such action logs it once per class and selector and returns null.
    Ref<Object> perform(Selector selector, Object* first = nullptr, Object* second = nullptr);
    Ref<Object> perform(std::string_view selector, Object* first = nullptr, Object* second = nullptr)
    {
        return perform(Selector::named(selector), first, second);
    }

    // Value equality where a class defines it (strings, numbers...); identity otherwise.
    virtual bool isEqual(const Object& other) const { return this == &other; }
    virtual std::string description() const;

private:
    mutable std::atomic<int32_t> m_nRefCount{1};
};

// Declares staticClass() and the classInfo() override in a class body.
#define PLATFORM_OBJECT_CLASS()                                                                    \
public:                                                                                            \
    static const ::platform::ClassInfo& staticClass();                                             \
    const ::platform::ClassInfo& classInfo() const override { return staticClass(); }

// An instance action: self, then the two arguments (borrowed, may be null). The result is
// retained by the returned Ref; actions that return nothing give null.
using Action = std::function<Ref<Object>(Object& self, Object* first, Object* second)>;
// A class action ("class method"): the class it was sent to (a subclass when inherited).
using ClassAction = std::function<Ref<Object>(const ClassInfo& cls, Object* first, Object* second)>;
// Makes a new default object of a class; null for classes that cannot be made by name.
using Factory = Ref<Object> (*)();

// One record per class: its name, parent, factory and the actions found by selector. A record
// registers itself with the ClassRegistry when built; add actions while building it (inside the
// class's staticClass()), after which it is read-only and may be read from any thread.
class ClassInfo {
public:
    ClassInfo(std::string name, const ClassInfo* parent, Factory factory);
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    // A record for T with a factory when T can be default-constructed.
    template <class T>
    static ClassInfo* define(std::string name, const ClassInfo& parent)
    {
        static_assert(std::is_base_of_v<Object, T>, "classes by name derive from platform::Object");
        Factory factory = nullptr;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            factory = [] { return Ref<Object>(makeRef<T>()); };
        return new ClassInfo(std::move(name), &parent, factory);  // lives until exit
    }

    const std::string& name() const { return m_sName; }
    const ClassInfo* parent() const { return m_pParent; }
    // True for the class itself and every class it derives from.
    bool isSubclassOf(const ClassInfo& other) const;
    bool canCreate() const { return m_pFactory != nullptr; }
    // A new object of the class, or null when it has no factory.
    Ref<Object> create() const;

    // Own or inherited actions; null when none.
    const Action* findAction(Selector selector) const;
    const ClassAction* findClassAction(Selector selector) const;
    bool respondsToClassAction(Selector selector) const { return findClassAction(selector) != nullptr; }
    // Performs a class action on this class; unknown selectors log once and give null.
    Ref<Object> performClassAction(Selector selector, Object* first = nullptr, Object* second = nullptr) const;

    ClassInfo& addAction(Selector selector, Action action);
    ClassInfo& addClassAction(Selector selector, ClassAction action);

    // Adds a member function of T as the action named selector. The member takes zero, one or two
    // pointers to Object subclasses (an argument of another class arrives as null) and returns
    // void or a Ref of an Object subclass.
    template <auto Method>
    ClassInfo& action(std::string_view selector)
    {
        return addAction(Selector::named(selector), adapt(Method));
    }

private:
    template <class T>
    static T* argumentAs(Object* argument)
    {
        if constexpr (std::is_same_v<T, Object>)
            return argument;
        else
            return dynamic_cast<T*>(argument);
    }
    template <class T, class R>
    static Action adapt(R (T::*method)())
    {
        return [method](Object& self, Object*, Object*) { return call<T>(self, [&](T& t) { return (t.*method)(); }); };
    }
    template <class T, class R, class A>
    static Action adapt(R (T::*method)(A*))
    {
        return [method](Object& self, Object* a, Object*) {
            return call<T>(self, [&](T& t) { return (t.*method)(argumentAs<A>(a)); });
        };
    }
    template <class T, class R, class A, class B>
    static Action adapt(R (T::*method)(A*, B*))
    {
        return [method](Object& self, Object* a, Object* b) {
            return call<T>(self, [&](T& t) { return (t.*method)(argumentAs<A>(a), argumentAs<B>(b)); });
        };
    }
    template <class T, class F>
    static Ref<Object> call(Object& self, F&& invoke)
    {
        T* target = dynamic_cast<T*>(&self);
        if (target == nullptr)
            return nullptr;  // an action registered on a class its objects do not derive from
        if constexpr (std::is_void_v<decltype(invoke(*target))>) {
            invoke(*target);
            return nullptr;
        } else {
            return Ref<Object>(invoke(*target));
        }
    }

    std::string m_sName;
    const ClassInfo* m_pParent;  // borrowed; null for Object
    Factory m_pFactory;          // null when the class is not made by name
    std::map<Selector, Action> m_actions;
    std::map<Selector, ClassAction> m_classActions;
};

} // namespace platform
