// Options of the command-line tools that take a value ("--name VALUE"): a table of names and the
// places their values go, read from the argument at hand; and the numbers options give.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tools {

using ValueOption = std::pair<const char*, std::optional<std::string>*>;
// An option that may come again ("--open A --open B"): each value is appended.
using RepeatedOption = std::pair<const char*, std::vector<std::string>*>;

inline void storeOptionValue(std::optional<std::string>& place, const char* value)
{
    place = value;
}

inline void storeOptionValue(std::vector<std::string>& place, const char* value)
{
    place.push_back(value);
}

// When argv[i] names one of the options, stores the next argument in its place, moves i past it
// and answers true; a missing value leaves `error` saying so. False, with nothing changed, for
// any other argument.
template <class Place>
bool readOptionInto(std::initializer_list<std::pair<const char*, Place*>> options, int& i, int argc, char** argv,
                    std::string& error)
{
    for (const auto& [name, into] : options) {
        if (argv[i] != std::string(name))
            continue;
        if (i + 1 >= argc)
            error = std::string(name) + " needs a value";
        else
            storeOptionValue(*into, argv[++i]);
        return true;
    }
    return false;
}

inline bool readValueOption(std::initializer_list<ValueOption> options, int& i, int argc, char** argv, std::string& error)
{
    return readOptionInto(options, i, argc, argv, error);
}

inline bool readRepeatedOption(std::initializer_list<RepeatedOption> options, int& i, int argc, char** argv,
                               std::string& error)
{
    return readOptionInto(options, i, argc, argv, error);
}

// The number the whole text writes as a finite decimal ("2", "-0.5", "1e3"), or nothing. Read the
// same in every locale; hexadecimal ("0x10"), spaces, a '+' sign, "inf" and "nan" are no decimals.
inline std::optional<double> decimalNumber(const std::string& text)
{
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The whole number the text writes, from low to high, or nothing.
inline std::optional<long> wholeNumber(const std::string& text, long low, long high)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace tools
