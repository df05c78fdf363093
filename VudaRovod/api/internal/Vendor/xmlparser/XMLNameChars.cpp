// Name character classes.
#include "XMLNameChars.h"

namespace XMLNameChars {

namespace {

// Decides which code points may open or continue an XML name, and decodes the UTF-8 characters to
// be tested. ASCII is settled by comparisons, the rest by scanning tables of ranges with both ends
// included. A character that may open a name may also continue it.
struct Range {
    uint32_t first;
    uint32_t last;
};

// Name-start characters above ASCII, four-byte characters of the supplementary planes included.
constexpr Range kNameStart[] = {
    {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x2FF}, {0x370, 0x37D}, {0x37F, 0x1FFF}, {0x200C, 0x200D},
    {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD},
    {0x10000, 0xEFFFF},
};
// Further characters allowed after the first.
constexpr Range kNameExtra[] = {{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

// For example, 0xD7 falls between 0xC0-0xD6 and 0xD8-0xF6, so it is refused.
bool inRanges(uint32_t c, const Range* ranges, int count)
{
    for (int i = 0; i < count; ++i)
        if (c >= ranges[i].first && c <= ranges[i].last)
            return true;
    return false;
}

bool asciiNameStart(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

} // namespace

bool isNameStart(uint32_t c)
{
    if (c < 0x80)
        return asciiNameStart(c);
    return inRanges(c, kNameStart, sizeof(kNameStart) / sizeof(kNameStart[0]));
}

bool isNameChar(uint32_t c)
{
    if (c < 0x80)
        return asciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    return inRanges(c, kNameStart, sizeof(kNameStart) / sizeof(kNameStart[0])) ||
           inRanges(c, kNameExtra, sizeof(kNameExtra) / sizeof(kNameExtra[0]));
}

// Checks nothing: p must hold a whole, well-formed character, which readName() ensures by
// buffering it first. The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9 with length 2.
uint32_t decode(const unsigned char* p, int* length)
{
    const unsigned char c = p[0];
    if (c < 0x80) {
        *length = 1;
        return c;
    }
    int n;
    uint32_t code;
    if (c < 0xE0) {
        n = 2;
        code = c & 0x1F;
    } else if (c < 0xF0) {
        n = 3;
        code = c & 0x0F;
    } else {
        n = 4;
        code = c & 0x07;
    }
    for (int k = 1; k < n; ++k)
        code = (code << 6) | (p[k] & 0x3F);
    *length = n;
    return code;
}

} // namespace XMLNameChars
