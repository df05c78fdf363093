// Byte and 16-bit string helpers of the engine, independent of the C locale.
#include "ZvonString.h"

#include "MemPool.h"

#include <cstring>

// Measures, copies, joins, compares and searches terminated strings with plain loops, so results
// do not depend on the C locale. The four byte-string comparisons share one template, and the
// search is built on the bounded comparison. Copying and joining write into the caller's buffer
// without knowing its size, so the caller must provide the room; only the duplicating helper
// allocates, and only it accepts a null string.
int ZVON_strlen(const char* s)
{
    int n = 0;
    while (s[n]) {
        ++n;
    }
    return n;
}

char* ZVON_strcpy(char* dest, const char* src)
{
    char* d = dest;
    while ((*d++ = *src++) != '\0') {
    }
    return dest;
}

char* ZVON_strncpy(char* dest, const char* src, int n)
{
    for (int i = 0; i < n; ++i) {
        dest[i] = src[i];
        // The test comes after the copy, so a terminator within the first n bytes is written too.
        if (src[i] == '\0') {
            break;
        }
    }
    return dest;
}

char* ZVON_strcat(char* dest, const char* src)
{
    ZVON_strcpy(dest + ZVON_strlen(dest), src);
    return dest;
}

// The buffer needs room for the old text, up to n bytes and the terminator: "ab" plus "cdef" with
// n = 2 gives "abcd" and takes 5 bytes.
char* ZVON_strncat(char* dest, const char* src, int n)
{
    char* d = dest + ZVON_strlen(dest);
    int i = 0;
    for (; i < n && src[i]; ++i) {
        d[i] = src[i];
    }
    d[i] = '\0';
    return dest;
}

int ZVON_tolower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

int ZVON_toupper(int c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

char* ZVON_strupr(char* s)
{
    for (char* p = s; *p; ++p) {
        *p = static_cast<char>(ZVON_toupper(static_cast<unsigned char>(*p)));
    }
    return s;
}

char* ZVON_strlwr(char* s)
{
    for (char* p = s; *p; ++p) {
        *p = static_cast<char>(ZVON_tolower(static_cast<unsigned char>(*p)));
    }
    return s;
}

namespace {
// A negative n means no limit, so the strings' terminators end the loop.
template <bool IgnoreCase>
int compare(const char* a, const char* b, long n)
{
    for (long i = 0; n < 0 || i < n; ++i) {
        // Going through unsigned char makes bytes above 127 sort after ASCII even where char is
        // signed.
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if constexpr (IgnoreCase) {
            ca = ZVON_tolower(ca);
            cb = ZVON_tolower(cb);
        }
        // Equal bytes that are both 0 mean both strings ended together, and the difference
        // returned is 0.
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}
} // namespace

int ZVON_strcmp(const char* a, const char* b)
{
    return compare<false>(a, b, -1);
}

int ZVON_strncmp(const char* a, const char* b, int n)
{
    // Zero or negative counts must stop here, because compare would take a negative n as
    // unlimited.
    return n <= 0 ? 0 : compare<false>(a, b, n);
}

// Letters are folded to lower case, which affects order: "Z" against "_" gives 122 - 95 = 27 here,
// but 90 - 95 = -5 in ZVON_strcmp.
int ZVON_stricmp(const char* a, const char* b)
{
    return compare<true>(a, b, -1);
}

int ZVON_strnicmp(const char* a, const char* b, int n)
{
    return n <= 0 ? 0 : compare<true>(a, b, n);
}

int ZVON_memcmp(const void* a, const void* b, size_t n)
{
    auto* pa = static_cast<const unsigned char*>(a);
    auto* pb = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i) {
        if (pa[i] != pb[i]) {
            return pa[i] - pb[i];
        }
    }
    return 0;
}

const char* ZVON_strstr(const char* haystack, const char* needle)
{
    int n = ZVON_strlen(needle);
    for (const char* p = haystack;; ++p) {
        if (ZVON_strncmp(p, needle, n) == 0) {
            return p;
        }
        // Checked after the comparison, so an empty needle is found even in an empty haystack.
        if (*p == '\0') {
            return nullptr;
        }
    }
}

void* ZVON_memmove(void* dest, const void* src, size_t n)
{
    auto* d = static_cast<unsigned char*>(dest);
    auto* s = static_cast<const unsigned char*>(src);
    // With the source below the destination, copying from the end reads each overlapping byte
    // before it is overwritten; otherwise copying forwards does the same.
    if (s < d) {
        for (size_t i = n; i > 0; --i) {
            d[i - 1] = s[i - 1];
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            d[i] = s[i];
        }
    }
    return dest;
}

const char* ZVON_eatwhite(const char* s)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') {
        ++s;
    }
    return s;
}

char* ZVON_strdup(const char* s)
{
    if (!s) {
        return nullptr;
    }
    int n = ZVON_strlen(s) + 1;
    auto* copy = static_cast<char*>(ZVON_Memory_Alloc(n));
    if (copy) {
        std::memcpy(copy, s, static_cast<size_t>(n));
    }
    return copy;
}

int ZVON_strlenW(const char16_t* s)
{
    int n = 0;
    while (s[n]) {
        ++n;
    }
    return n;
}

char16_t* ZVON_strncpyW(char16_t* dest, const char16_t* src, int n)
{
    for (int i = 0; i < n; ++i) {
        dest[i] = src[i];
        if (src[i] == 0) {
            break;
        }
    }
    return dest;
}

char16_t ZVON_tolowerW(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

int ZVON_strnicmpW(const char16_t* a, const char16_t* b, int n)
{
    for (int i = 0; i < n; ++i) {
        int ca = ZVON_tolowerW(a[i]);
        int cb = ZVON_tolowerW(b[i]);
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}

// Byte i is written only after character i is read, and it never reaches the later characters,
// which start at byte 2i + 2. A character 0x0141 becomes 0x41.
char* ZVON_wtoa(char16_t* s)
{
    auto* out = reinterpret_cast<char*>(s);
    int i = 0;
    for (; s[i]; ++i) {
        out[i] = static_cast<char>(s[i] & 0xFF);
    }
    out[i] = '\0';
    return out;
}
