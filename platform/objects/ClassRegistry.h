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
    // then puts the earlier one (or nothing) back: how a test stands a class of its own in for a
    // real one whichever of the two registered first.
    // With a name, the record (a class of its own name) is what that other name finds.
    class Substitution {
    public:
        explicit Substitution(const ClassInfo& cls);
        Substitution(const ClassInfo& cls, std::string_view name);
        ~Substitution();
        Substitution(const Substitution&) = delete;
        Substitution& operator=(const Substitution&) = delete;

    private:
        std::string m_sName;          // the name it stands in under
        const ClassInfo* m_pEarlier;  // null when the name found nothing
    };
    // The record of that name, or null.
    const ClassInfo* find(std::string_view name) const;
    // A new object of the named class, or null when no such class exists or it has no factory.
    Ref<Object> create(std::string_view name) const;
    // Every record registered so far, by name.
    std::vector<const ClassInfo*> classes() const;

private:
    ClassRegistry() = default;
    mutable std::mutex m_mutex;
    std::map<std::string, const ClassInfo*, std::less<>> m_classes;  // borrowed records
};

} // namespace platform
