// The selector name table.
#include "objects/Selector.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform {

Selector Selector::named(std::string_view name)
{
    if (name.empty())
        return Selector();
    // Interned names are never freed; the table holds each once and hands out stable pointers.
    static std::mutex s_mutex;
    static auto* s_pNames = new std::unordered_map<std::string, std::unique_ptr<char[]>>();
    std::lock_guard<std::mutex> lock(s_mutex);
    auto [it, inserted] = s_pNames->try_emplace(std::string(name));
    if (inserted) {
        it->second = std::make_unique<char[]>(name.size() + 1);
        std::copy(name.begin(), name.end(), it->second.get());
        it->second[name.size()] = '\0';
    }
    return Selector(it->second.get());
}

int Selector::argumentCount() const noexcept
{
    const std::string_view text(name());
    return static_cast<int>(std::count(text.begin(), text.end(), ':'));
}

} // namespace platform
