// Tag text as UTF-8.
#include "TagText.h"

#include <cstdint>

namespace ZVON {

namespace {

// Turns a tag's raw bytes into UTF-8 text. tagText picks the conversion by data type: Latin-1
// bytes and UTF-16 units become code points that pass through appendUtf8, while Vorbis comments
// and UTF-8 tags are copied byte by byte without being checked. appendUtf8 writes one to four
// bytes by the size of the code point, so 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// 16-bit text: the byte-order mark decides the order (`bigEndian` without one); ends at the
// first zero unit.
std::string fromUtf16(const uint8_t* p, unsigned int bytes, bool bigEndian)
{
    std::string out;
    unsigned int i = 0;
    if (bytes >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bigEndian = false;
        i = 2;
    } else if (bytes >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        bigEndian = true;
        i = 2;
    }
    // Needs two bytes for each unit, so an odd byte at the end is ignored.
    for (; i + 1 < bytes; i += 2) {
        uint32_t unit = bigEndian ? (uint32_t(p[i]) << 8 | p[i + 1]) : (uint32_t(p[i + 1]) << 8 | p[i]);
        if (unit == 0) {
            break;
        }
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes) {
            const uint32_t low = bigEndian ? (uint32_t(p[i + 2]) << 8 | p[i + 3]) : (uint32_t(p[i + 3]) << 8 | p[i + 2]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600. The extra step of 2 then skips the low half.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, unit);
    }
    return out;
}

} // namespace

bool tagText(const ZVON_TAG& tag, std::string* text)
{
    const uint8_t* p = static_cast<const uint8_t*>(tag.data);
    // Null data counts as length 0, so a text tag without data gives an empty string and still
    // returns true.
    const unsigned int n = p ? tag.datalen : 0;
    std::string out;
    switch (tag.datatype) {
    case ZVON_TAGDATATYPE_STRING:
        if (tag.type == ZVON_TAGTYPE_VORBISCOMMENT) {
            for (unsigned int i = 0; i < n && p[i]; ++i) {
                out += char(p[i]);
            }
        } else {
            // 8-bit text as Latin-1.
            for (unsigned int i = 0; i < n && p[i]; ++i) {
                appendUtf8(out, p[i]);
            }
        }
        break;
    case ZVON_TAGDATATYPE_STRING_UTF16:
        out = fromUtf16(p, n, false);
        break;
    case ZVON_TAGDATATYPE_STRING_UTF16BE:
        out = fromUtf16(p, n, true);
        break;
    case ZVON_TAGDATATYPE_STRING_UTF8:
        for (unsigned int i = 0; i < n && p[i]; ++i) {
            out += char(p[i]);
        }
        break;
    default:
        if (text) {
            text->clear();
        }
        return false;
    }
    // text may be null when the caller only wants to know whether the tag holds text.
    if (text) {
        *text = std::move(out);
    }
    return true;
}

} // namespace ZVON
