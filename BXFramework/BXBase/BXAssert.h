// Assertions for programming errors: always on, they name the source file and quote the expression.
#pragma once

namespace bx {
[[noreturn]] void assertFailed(const char* pFile, int nLine, const char* pExpression);
}

// Kept in release builds too: a broken invariant must stop the program rather than corrupt data.
#define BX_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : ::bx::assertFailed(__FILE__, __LINE__, #expr))
