// The names of the environment variables a test program has looked at (EnvironmentReads.cpp).
#pragma once

namespace testing_support {

// Writes every name asked of getenv so far into the file at PATH, one a line; false when the file
// could not be written whole.
bool writeEnvironmentReads(const char* path);

} // namespace testing_support
