// The class-name registry.
#include "objects/ClassRegistry.h"

#include "objects/Values.h"

#include <cstdio>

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
    const bool added = m_classes.emplace(cls.name(), &cls).second;
    if (!added)
        std::fprintf(stderr, "ClassRegistry: class '%s' registered twice; the first one stays\n", cls.name().c_str());
    return added;
}

ClassRegistry::Substitution::Substitution(const ClassInfo& cls) : Substitution(cls, cls.name()) {}

ClassRegistry::Substitution::Substitution(const ClassInfo& cls, std::string_view name) : m_sName(name)
{
    ClassRegistry& registry = instance();
    std::lock_guard<std::mutex> lock(registry.m_mutex);
    const ClassInfo*& slot = registry.m_classes[m_sName];
    m_pEarlier = slot;
    slot = &cls;
}

ClassRegistry::Substitution::~Substitution()
{
    ClassRegistry& registry = instance();
    std::lock_guard<std::mutex> lock(registry.m_mutex);
    if (m_pEarlier != nullptr)
        registry.m_classes[m_sName] = m_pEarlier;
    else
        registry.m_classes.erase(m_sName);
}

const ClassInfo* ClassRegistry::find(std::string_view name) const
{
    // The built-in classes are findable by name before anyone has touched them.
    static std::once_flag s_builtins;
    std::call_once(s_builtins, [] {
        Object::staticClass();
        String::staticClass();
        Number::staticClass();
        Data::staticClass();
        Array::staticClass();
        Dictionary::staticClass();
    });
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_classes.find(name);
    return it != m_classes.end() ? it->second : nullptr;
}

Ref<Object> ClassRegistry::create(std::string_view name) const
{
    const ClassInfo* cls = find(name);
    return cls != nullptr ? cls->create() : nullptr;
}

std::vector<const ClassInfo*> ClassRegistry::classes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<const ClassInfo*> all;
    all.reserve(m_classes.size());
    for (const auto& entry : m_classes)
        all.push_back(entry.second);
    return all;
}

} // namespace platform
