// Reports a failed engine assertion on stderr and stops the program.
#include "ZvonAssert.h"

#include <cstdio>
#include <cstdlib>

namespace ZVON {

void assertFailed(const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
    std::fflush(stderr);
    std::abort();
}

} // namespace ZVON
