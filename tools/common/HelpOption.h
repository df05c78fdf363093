// A tool's answer to "--help" (or "-h"): its whole usage on standard output and exit status 0,
// before it starts anything; an option it does not know stays an error on standard error.
#pragma once

#include <cstdio>
#include <string_view>

namespace tools {

inline bool asksForHelp(std::string_view argument)
{
    return argument == "--help" || argument == "-h";
}

// Prints the usage for the asker; answers the tool's exit status.
inline int printHelp(const char* usage)
{
    std::fputs(usage, stdout);
    return 0;
}

} // namespace tools
