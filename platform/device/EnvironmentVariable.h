// The process environment, read as text.
#pragma once

#include <cstdlib>
#include <string>

namespace platform {

// The variable's value; empty when it is not set.
inline std::string environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace platform
