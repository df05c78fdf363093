// The platform layer's log, system allocator and output defaults.
#include "ZvonOS.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Writes log lines to stderr, hands allocation calls to the C heap with the type ignored, and
// answers the output questions with fixed results: the device output, and a driver list that has
// not changed.
void ZVON_OS_Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void* ZVON_OS_Memory_Alloc(unsigned int size, unsigned int /*type*/)
{
    return std::malloc(size);
}

// When realloc fails for a non-zero size it returns null and block stays allocated, so the caller
// must keep the old pointer until it has seen the result.
void* ZVON_OS_Memory_Realloc(void* block, unsigned int size, unsigned int /*type*/)
{
    return std::realloc(block, size);
}

void ZVON_OS_Memory_Free(void* block, unsigned int /*type*/)
{
    std::free(block);
}

ZVON_RESULT ZVON_OS_Output_GetDefault(ZVON_OUTPUTTYPE* type)
{
    if (!type) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *type = ZVON_OUTPUTTYPE_DEVICE;
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_CheckDriverList(bool* changed)
{
    if (changed) {
        *changed = false;
    }
    return ZVON_OK;
}
