// Numbers and truth values from element text, the way the client has always read them:
// leading whitespace skipped, trailing text ignored, no digits read as 0. Locale-independent.
#pragma once

#include <string_view>

namespace VRXmlText {

// True when the text starts (after whitespace, a sign and zeros) with Y, y, T, t or 1-9.
bool boolValue(std::string_view text);
// Saturates at the type's limits.
int intValue(std::string_view text);
long long longLongValue(std::string_view text);
// A count: saturates at the type's largest; a negative number reads as 0.
unsigned long long unsignedLongLongValue(std::string_view text);
// A decimal or exponent form; 0.0 when there is none.
double doubleValue(std::string_view text);

} // namespace VRXmlText
