// Options of the command-line tools that take one value each ("--name VALUE"): a table of names
// and the places their values go, read from the argument at hand.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace tools {

using ValueOption = std::pair<const char*, std::optional<std::string>*>;

// When argv[i] names one of the options, stores the next argument in its place, moves i past it
// and answers true; a missing value leaves `error` saying so. False, with nothing changed, for
// any other argument.
inline bool readValueOption(std::initializer_list<ValueOption> options, int& i, int argc, char** argv,
                            std::string& error)
{
    for (const auto& [name, into] : options) {
        if (argv[i] != std::string(name))
            continue;
        if (i + 1 >= argc)
            error = std::string(name) + " needs a value";
        else
            *into = argv[++i];
        return true;
    }
    return false;
}

} // namespace tools
