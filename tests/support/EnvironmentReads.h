// The names of the environment variables a test program has looked at (EnvironmentReads.cpp).
#pragma once

#include <string>

namespace testing_support {

// Writes every name asked of getenv so far into the file at PATH, one a line; false when the file
// could not be written whole.
bool writeEnvironmentReads(const char* path);

// The value of the environment variable NAME ("" when unset), read without noting it (it must not
// shape the cases listed), and taken out of the environment, so that the programs the cases start
// do not see it.
std::string takeFromEnvironment(const char* name);

} // namespace testing_support
