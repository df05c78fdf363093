// Which characters may start and continue an XML name. ASCII by table; beyond it the name
// ranges of XML 1.0, #x10000 to #xEFFFF included.
#pragma once

#include <cstdint>

namespace XMLNameChars {

bool isNameStart(uint32_t codePoint);
bool isNameChar(uint32_t codePoint);

// Decodes the well-formed UTF-8 sequence at p (the input stream has checked it); sets *length.
uint32_t decode(const unsigned char* p, int* length);

} // namespace XMLNameChars
