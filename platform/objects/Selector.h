// Selectors: interned action names ("setName:", "onLoaded:withData:") compared by identity.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace platform {

// A name interned once for the life of the process, so selectors compare and hash as pointers.
// The empty selector is null.
class Selector {
public:
    Selector() noexcept = default;
    // Interns the name; safe from any thread. The empty name gives the null selector.
    static Selector named(std::string_view name);

    const char* name() const noexcept { return m_pName != nullptr ? m_pName : ""; }
    // The number of ':' in the name: how many arguments the action takes.
    int argumentCount() const noexcept;
    explicit operator bool() const noexcept { return m_pName != nullptr; }

    friend bool operator==(Selector a, Selector b) noexcept { return a.m_pName == b.m_pName; }
    friend bool operator<(Selector a, Selector b) noexcept { return std::less<const char*>()(a.m_pName, b.m_pName); }

private:
    explicit Selector(const char* name) noexcept : m_pName(name) {}
    const char* m_pName = nullptr;  // interned, lives until exit; null for the null selector
    friend struct std::hash<Selector>;
};

} // namespace platform

template <>
struct std::hash<platform::Selector> {
    size_t operator()(platform::Selector s) const noexcept { return std::hash<const char*>()(s.m_pName); }
};
