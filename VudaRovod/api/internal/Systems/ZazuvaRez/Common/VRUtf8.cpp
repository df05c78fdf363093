// UTF-8 validation.
#include "VRUtf8.h"

#include <cstdint>

// Walks the text one code point at a time: the lead byte gives the length and the top bits, each
// continuation byte adds six more, and the finished code is range-checked. Empty text is valid.
bool VRIsValidUtf8(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        uint32_t code;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // Has to precede the loop below, which reads length - 1 bytes ahead.
        if (i + static_cast<size_t>(length) > n)
            return false;
        for (int k = 1; k < length; ++k) {
            const uint8_t next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Indexed by length to refuse overlong forms: C0 80 decodes to 0, below the two-byte
        // minimum 0x80.
        if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<size_t>(length);
    }
    return true;
}
