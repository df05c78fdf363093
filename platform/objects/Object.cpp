// Object counting, class records and action dispatch.
#include "objects/Object.h"

#include "objects/ClassRegistry.h"

#include <cassert>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace platform {

namespace {

// Logs a missing action once per class and selector, so a bad table does not flood the log.
void reportMissing(const ClassInfo& cls, Selector selector, const char* kind)
{
    static std::mutex s_mutex;
    // Keyed by the record asked, not the one that lacks the action, so a subclass and its parent
    // are each logged once for the same selector.
    static auto* s_pReported = new std::set<std::pair<const ClassInfo*, Selector>>();
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_pReported->emplace(&cls, selector).second)
        std::fprintf(stderr, "Object: %s '%s' does not respond to '%s'\n", kind, cls.name().c_str(), selector.name());
}

} // namespace

void Object::release() const noexcept
{
    // fetch_sub returns the count before the drop, so of two threads releasing a count of 2 one
    // sees 2 and the other sees 1 and deletes. The acquire-release order makes the other thread's
    // earlier writes visible to the deleting one.
    const int32_t before = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel);
    assert(before > 0 && "Object.cpp: before > 0");
    if (before == 1)
        delete this;
}

const ClassInfo& Object::staticClass()
{
    // Built by hand because there is no parent record to pass; its null parent is what ends every
    // walk up the chain.
    static const ClassInfo* s_pClass = new ClassInfo("Object", nullptr, [] { return makeRef<Object>(); });
    return *s_pClass;
}

bool Object::isKindOf(const ClassInfo& cls) const
{
    return classInfo().isSubclassOf(cls);
}

bool Object::respondsTo(Selector selector) const
{
    return classInfo().findAction(selector) != nullptr;
}

Ref<Object> Object::perform(Selector selector, Object* first, Object* second)
{
    // classInfo() is virtual, so the search starts at the object's most derived class.
    const Action* action = classInfo().findAction(selector);
    if (action == nullptr) {
        reportMissing(classInfo(), selector, "object of");
        return nullptr;
    }
    // Keep self alive through the call: an action may drop the last outside reference.
    Ref<Object> keep(this);
    return (*action)(*this, first, second);
}

std::string Object::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + classInfo().name() + " " + address + ">";
}

ClassInfo::ClassInfo(std::string name, const ClassInfo* parent, Factory factory)
    : m_sName(std::move(name)), m_pParent(parent), m_pFactory(factory)
{
    assert(!m_sName.empty() && "Object.cpp: !m_sName.empty()");
    // The registry stores this address, so a record has to outlive all lookups. A record refused
    // for its name still works for its own objects; it just cannot be found by name.
    ClassRegistry::instance().add(*this);
}

bool ClassInfo::isSubclassOf(const ClassInfo& other) const
{
    for (const ClassInfo* cls = this; cls != nullptr; cls = cls->m_pParent) {
        // Compared by address, so two classes that share a name stay distinct.
        if (cls == &other)
            return true;
    }
    return false;
}

Ref<Object> ClassInfo::create() const
{
    return m_pFactory != nullptr ? m_pFactory() : nullptr;
}

const Action* ClassInfo::findAction(Selector selector) const
{
    // The nearest record wins, so a subclass's action hides its parent's under the same selector.
    // The returned pointer leads into the map's node, which adding other actions does not move.
    for (const ClassInfo* cls = this; cls != nullptr; cls = cls->m_pParent) {
        auto it = cls->m_actions.find(selector);
        if (it != cls->m_actions.end())
            return &it->second;
    }
    return nullptr;
}

const ClassAction* ClassInfo::findClassAction(Selector selector) const
{
    for (const ClassInfo* cls = this; cls != nullptr; cls = cls->m_pParent) {
        auto it = cls->m_classActions.find(selector);
        if (it != cls->m_classActions.end())
            return &it->second;
    }
    return nullptr;
}

Ref<Object> ClassInfo::performClassAction(Selector selector, Object* first, Object* second) const
{
    const ClassAction* action = findClassAction(selector);
    if (action == nullptr) {
        reportMissing(*this, selector, "class");
        return nullptr;
    }
    // Passes the class that was asked, not the ancestor whose table held the action, so an
    // inherited class action can tell which class it serves.
    return (*action)(*this, first, second);
}

ClassInfo& ClassInfo::addAction(Selector selector, Action action)
{
    assert(selector && "Object.cpp: selector");
    // Assigning replaces an action already held under the selector in this record, while the
    // parent's stays as it was.
    m_actions[selector] = std::move(action);
    return *this;
}

ClassInfo& ClassInfo::addClassAction(Selector selector, ClassAction action)
{
    assert(selector && "Object.cpp: selector");
    m_classActions[selector] = std::move(action);
    return *this;
}

} // namespace platform
