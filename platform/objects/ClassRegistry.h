// The registry from class name to class record, for objects made and inspected by name.
#pragma once

#include "objects/Object.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every ClassInfo registers itself here when it is built. A class's record is built by its first
// staticClass() call, so a library whose classes are looked up by name calls their staticClass()
// from a registration function before the lookups (a static archive drops units nobody
// references, static initialisers and all).
class ClassRegistry {
public:
    static ClassRegistry& instance();

    // Registers a record (borrowed, lives until exit). A second record of the same name is
    // refused: the first one stays and false is returned.
    bool add(const ClassInfo& cls);

    // Puts a record in place of whatever its name finds, for as long as the substitution lives,
    // then lets the name find what it would without it: how a test stands a class of its own in
    // for a real one whichever of the two registered first. A real class registering while it is
    // stood in for is kept, and found once the substitution goes.
    // With a name, the record (a class of its own name) is what that other name finds.
    class Substitution {
    public:
        explicit Substitution(const ClassInfo& cls);
        Substitution(const ClassInfo& cls, std::string_view name);
        ~Substitution();
        Substitution(const Substitution&) = delete;
        Substitution& operator=(const Substitution&) = delete;

    private:
        std::string m_sName;      // the name it stands in under
        const ClassInfo* m_pCls;  // borrowed; the record standing in
    };
    // The record of that name, or null.
    const ClassInfo* find(std::string_view name) const;
    // A new object of the named class, or null when no such class exists or it has no factory.
    Ref<Object> create(std::string_view name) const;
    // What every name finds now (a stand-in where one stands in), by name.
    std::vector<const ClassInfo*> classes() const;
    // The names a second record was refused under since the last call, in order; forgotten once
    // taken. Two classes of one name leave it to start-up order which one the name finds (a test's
    // stand-in under a real class's name, say): test programs fail on any.
    std::vector<std::string> takeRefusedNames();

private:
    ClassRegistry() = default;
    mutable std::mutex m_mutex;
    std::map<std::string, const ClassInfo*, std::less<>> m_classes;  // borrowed records, the first of each name
    // Records standing in under a name, latest last; the latest is what the name finds.
    std::map<std::string, std::vector<const ClassInfo*>, std::less<>> m_standIns;
    std::vector<std::string> m_refused;                               // names refused, not yet taken
};

// ClassRegistry::instance().takeRefusedNames(), for code that may be linked into programs without
// the registry (the test programs' check, which declares it weak).
std::vector<std::string> takeRefusedClassNames();

} // namespace platform
