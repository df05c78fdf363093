// Reports a failed assertion on stderr and stops the program.
#include "BXAssert.h"

#include <cstdio>
#include <cstdlib>

namespace bx {

void assertFailed(const char* pFile, int nLine, const char* pExpression)
{
    std::fprintf(stderr, "%s:%d: assertion failed: \"%s\"\n", pFile, nLine, pExpression);
    std::fflush(stderr);
    std::abort();
}

} // namespace bx
