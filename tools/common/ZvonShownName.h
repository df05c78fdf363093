// A sound's name as the sound tools print it, on their output and error lines alike: a URL
// without the user name and password written in it (the audio engine's display form, which
// parses the URL as the engine does when it connects), any other name as given.
#pragma once

#include "zvon.h"

#include <string>
#include <vector>

namespace tools {

inline std::string zvonShownName(const std::string& name)
{
    std::vector<char> out(name.size() + 1);
    return ZVON_Net_NameForDisplay(name.c_str(), out.data(), unsigned(out.size())) == ZVON_OK ? std::string(out.data())
                                                                                             : std::string();
}

} // namespace tools
