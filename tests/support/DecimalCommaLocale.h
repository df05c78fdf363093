// A German locale for the tests that check text is read and written the same whatever the
// user's locale: where the system has not generated one, it is built into the build folder.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

// Sets the category to a locale whose decimal point is a comma; false when none can be had.
inline bool useDecimalCommaLocale(int category)
{
    constexpr const char* kLocale = "de_DE.UTF-8";
    if (std::setlocale(category, kLocale) != nullptr)
        return true;
    // Built aside and renamed into place, so tests starting side by side never read half of it.
    const std::string dir = std::string(RAVELMOOR_BINARY_DIR) + "/test-locales";
    const std::string target = dir + "/" + kLocale;
    const std::string command = "test -d '" + target + "' || { mkdir -p '" + dir + "' && part=$(mktemp -d '" + target +
        ".XXXXXX') && localedef -i de_DE -f UTF-8 \"$part\" >/dev/null 2>&1 && mv -T \"$part\" '" +
        target + "' 2>/dev/null; rm -rf \"$part\"; test -d '" + target + "'; }";
    if (std::system(command.c_str()) != 0)
        return false;
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(category, kLocale) != nullptr;
}
