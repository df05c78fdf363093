// Log and assertion output for the social-service client.
#include "VRAssert.h"
#include "VRLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Formats diagnostics onto standard error; a log line longer than 1023 characters is cut to fit
// the buffer, and a failed assertion ends the process.
void VRLog(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "VudaRovod: %s\n", line);
}

namespace vr_detail {

void assertionFailed(const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
    // Flushed first because abort need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

} // namespace vr_detail
