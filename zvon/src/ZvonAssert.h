// Assertions for programming errors in the audio engine: always on, they name the source file
// and line and quote the failed expression, then abort.
#pragma once

namespace ZVON {
[[noreturn]] void assertFailed(const char* file, int line, const char* expression);
} // namespace ZVON

#define ZVON_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : ::ZVON::assertFailed(__FILE__, __LINE__, #expr))
