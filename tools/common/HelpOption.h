// A tool's answer to "--help" (or "-h"): its whole usage on standard output and exit status 0,
// before it starts anything; an option it does not know stays an error on standard error.
#pragma once

#include <cstdio>
#include <string>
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

// A tool's refusal of a call whose words are off: the tool's name, the reason and the whole usage
// on standard error. Called as usage("reason"); answers the tool's exit status for such a call.
struct Usage {
    const char* m_pTool;
    const char* m_pText;
    int m_nStatus;

    int operator()(const std::string& reason) const
    {
        std::fprintf(stderr, "%s: %s\n%s", m_pTool, reason.c_str(), m_pText);
        return m_nStatus;
    }
};

} // namespace tools
