// The class-name registry.
#include "objects/ClassRegistry.h"

#include "objects/Values.h"

#include <cstdio>
#include <iterator>

namespace platform {

ClassRegistry& ClassRegistry::instance()
{
    // Never destroyed: records register from static initialisers and are read until exit.
    static ClassRegistry* s_pInstance = new ClassRegistry();
    return *s_pInstance;
}

bool ClassRegistry::add(const ClassInfo& cls)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // emplace leaves an existing entry untouched and reports false in second, which is what keeps
    // the first record.
    const bool added = m_classes.emplace(cls.name(), &cls).second;
    if (!added) {
        std::fprintf(stderr, "ClassRegistry: class '%s' registered twice; the first one stays\n", cls.name().c_str());
        m_refused.push_back(cls.name());
    }
    return added;
}

ClassRegistry::Substitution::Substitution(const ClassInfo& cls) : Substitution(cls, cls.name()) {}

ClassRegistry::Substitution::Substitution(const ClassInfo& cls, std::string_view name) : m_sName(name), m_pCls(&cls)
{
    ClassRegistry& registry = instance();
    std::lock_guard<std::mutex> lock(registry.m_mutex);
    registry.m_standIns[m_sName].push_back(m_pCls);
}

ClassRegistry::Substitution::~Substitution()
{
    ClassRegistry& registry = instance();
    std::lock_guard<std::mutex> lock(registry.m_mutex);
    auto it = registry.m_standIns.find(m_sName);
    if (it == registry.m_standIns.end())
        return;
    // Substitutions usually end in the order opposite to their start; this one's record goes
    // wherever it stands.
    std::vector<const ClassInfo*>& records = it->second;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (*record == m_pCls) {
            // A reverse iterator's base() is one past its element, so the step comes first: with
            // records {A, B, A} and A ending, the match is index 2, base() would be 3, and
            // next(record).base() is 2.
            records.erase(std::next(record).base());
            break;
        }
    }
    if (records.empty())
        registry.m_standIns.erase(it);
}

const ClassInfo* ClassRegistry::find(std::string_view name) const
{
    // The built-in classes are findable by name before anyone has touched them.
    static std::once_flag s_builtins;
    // Must run before the lock below: building a record calls add, which takes the same mutex.
    std::call_once(s_builtins, [] {
        Object::staticClass();
        String::staticClass();
        Number::staticClass();
        Data::staticClass();
        Array::staticClass();
        Dictionary::staticClass();
    });
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto standIn = m_standIns.find(name); standIn != m_standIns.end())
        return standIn->second.back();
    auto it = m_classes.find(name);
    return it != m_classes.end() ? it->second : nullptr;
}

Ref<Object> ClassRegistry::create(std::string_view name) const
{
    // find has released the mutex by the time the factory runs, so a constructor may register
    // further classes.
    const ClassInfo* cls = find(name);
    return cls != nullptr ? cls->create() : nullptr;
}

std::vector<const ClassInfo*> ClassRegistry::classes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<std::string_view, const ClassInfo*> found;
    for (const auto& entry : m_classes)
        found[entry.first] = entry.second;
    for (const auto& entry : m_standIns)
        found[entry.first] = entry.second.back();
    std::vector<const ClassInfo*> all;
    all.reserve(found.size());
    for (const auto& entry : found)
        all.push_back(entry.second);
    return all;
}

std::vector<std::string> ClassRegistry::takeRefusedNames()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> refused;
    refused.swap(m_refused);
    return refused;
}

std::vector<std::string> takeRefusedClassNames()
{
    return ClassRegistry::instance().takeRefusedNames();
}

} // namespace platform
