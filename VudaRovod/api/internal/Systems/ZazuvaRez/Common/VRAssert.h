// Always-on assertion for programming errors: names the source file and quotes the expression.
#pragma once

namespace vr_detail {
[[noreturn]] void assertionFailed(const char* file, int line, const char* expression);
}

#define VR_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : ::vr_detail::assertionFailed(__FILE__, __LINE__, #expression))
