// UTF-8 helpers.
#include "ui/Utf8.h"

namespace platform::ui {

// Converts between UTF-8 bytes and whole code points, dropping what is invalid in either
// direction. decodeUtf8At reads one sequence and returns where the next starts, and decodeUtf8
// loops over it, leaving out the steps that yield kNoCharacter. encodeUtf8 goes the other way,
// picking one to four bytes by the size of the value.
size_t decodeUtf8At(std::string_view text, size_t at, char32_t& ch)
{
    ch = kNoCharacter;
    const auto lead = static_cast<unsigned char>(text[at]);
    int nMore = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ch = lead;
        return at + 1;
    } else if ((lead & 0xE0) == 0xC0) {
        nMore = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        nMore = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        nMore = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return at + 1;  // a stray continuation byte or an invalid lead
    }
    size_t j = at + 1;
    for (int k = 0; k < nMore; ++k, ++j) {
        if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80)
            return j;  // drop the cut-off sequence; the byte that broke it starts the next one
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach, so ch stays kNoCharacter.
    if (value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
        ch = value;
    return j;
}

std::u32string decodeUtf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    // Ends on any input, since each step returns an index at least one past i.
    for (size_t i = 0; i < text.size();) {
        char32_t ch;
        i = decodeUtf8At(text, i, ch);
        if (ch != kNoCharacter)
            out.push_back(ch);
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t ch : text) {
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
        } else if (ch < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        } else if (ch < 0x10000) {
            // Surrogates have no UTF-8 form and are skipped; values past 0x10FFFF match no branch
            // and are dropped too.
            if (ch >= 0xD800 && ch <= 0xDFFF)
                continue;
            out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
            out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        } else if (ch <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
            out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
    return out;
}

} // namespace platform::ui
