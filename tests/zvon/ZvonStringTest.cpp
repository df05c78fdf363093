// The engine's string helpers as tables of cases, checked against their C library cousins
// where those agree, and run once under a non-C locale.
#include "MemPool.h"
#include "ZvonString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// The C library promises only the sign of a comparison, not its size, so both sides are reduced to
// -1, 0 or 1 before they are compared: 7 gives 1 - 0 = 1, -32 gives 0 - 1 = -1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

struct CompareCase {
    const char* a;
    const char* b;
    int n;
    int cmp;    // sign of ZVON_strcmp / strncmp(n)
    int icmp;   // sign of ZVON_stricmp / strnicmp(n)
};

class CompareTable : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareTable, GivesTheSignOfTheFirstDifference)
{
    const CompareCase& c = GetParam();
    // Ignores `n` and both expectation columns: "abc" and "abd" with n = 2 must still differ here,
    // though the bounded calls below find them equal.
    EXPECT_EQ(sign(ZVON_strcmp(c.a, c.b)), sign(std::strcmp(c.a, c.b)));
    EXPECT_EQ(sign(ZVON_strncmp(c.a, c.b, c.n)), c.cmp);
    EXPECT_EQ(sign(ZVON_strnicmp(c.a, c.b, c.n)), c.icmp);
    // Checks the table's `cmp` column against the C library too. `n` must not be negative, as the
    // cast would turn it into a huge count.
    EXPECT_EQ(sign(ZVON_strncmp(c.a, c.b, c.n)), sign(std::strncmp(c.a, c.b, static_cast<size_t>(c.n))));
}

// "WAV" and "wave" match without case for 3 characters; at n = 4 the terminator meets 'e' and
// gives -1. "ab" against "abc" with n = 5 ends the same way, at the shorter string's terminator.
INSTANTIATE_TEST_SUITE_P(
    Strings, CompareTable,
    testing::Values(CompareCase{"abc", "abc", 3, 0, 0},
                    CompareCase{"abc", "abd", 3, -1, -1},
                    CompareCase{"abc", "abd", 2, 0, 0},
                    CompareCase{"ABC", "abc", 3, -1, 0},
                    CompareCase{"WAV", "wave", 3, -1, 0},
                    CompareCase{"WAV", "wave", 4, -1, -1},
                    CompareCase{"ab", "abc", 5, -1, -1},
                    CompareCase{"", "", 1, 0, 0},
                    CompareCase{"x", "y", 0, 0, 0},
                    CompareCase{"\xE9t\xE9", "\xC9T\xC9", 3, 1, 1},   // only ASCII changes case
                    CompareCase{"[", "a", 1, -1, -1},                   // '[' sits between 'Z' and 'a'
                    CompareCase{"\x80", "a", 1, 1, 1}));                // bytes compare unsigned

TEST(ZvonString, StrncpyCopiesAtMostNAndStopsAfterTheTerminator)
{
    char out[8];
    // The '#' fill shows which bytes the copy left alone.
    std::memset(out, '#', sizeof out);
    ZVON_strncpy(out, "abcdef", 4);
    EXPECT_EQ(std::string(out, 8), "abcd####");  // no terminator
    std::memset(out, '#', sizeof out);
    ZVON_strncpy(out, "ab", 6);
    // The explicit length 8 keeps the embedded zero; without it the expected string would end
    // after "ab".
    EXPECT_EQ(std::string(out, 8), std::string("ab\0#####", 8));  // terminator, no padding
}

TEST(ZvonString, StrncatAppendsAtMostNThenTerminates)
{
    char out[16] = "ab";
    ZVON_strncat(out, "xyz", 2);
    EXPECT_STREQ(out, "abxy");
    ZVON_strncat(out, "", 5);
    EXPECT_STREQ(out, "abxy");
    ZVON_strcat(out, "12");
    EXPECT_STREQ(out, "abxy12");
    EXPECT_EQ(ZVON_strlen(out), 6);
    char copy[16];
    EXPECT_STREQ(ZVON_strcpy(copy, out), "abxy12");
}

struct CaseChange {
    const char* in;
    const char* upper;
    const char* lower;
};

TEST(ZvonString, CaseChangesTouchOnlyAsciiLetters)
{
    // '@', '[', '`' and '{' are the direct neighbours of the ASCII letter ranges, so a bound that
    // is off by one changes the second row.
    const CaseChange table[] = {
        {"Hello, World 42!", "HELLO, WORLD 42!", "hello, world 42!"},
        {"[`]{@}", "[`]{@}", "[`]{@}"},
        {"\xE9\xC9z", "\xE9\xC9Z", "\xE9\xC9z"},
        {"", "", ""},
    };
    for (const CaseChange& c : table) {
        char up[32];
        char low[32];
        // The conversions write in place, so they need writable copies, not the table's literals.
        std::strcpy(up, c.in);
        std::strcpy(low, c.in);
        EXPECT_STREQ(ZVON_strupr(up), c.upper) << c.in;
        EXPECT_STREQ(ZVON_strlwr(low), c.lower) << c.in;
    }
    EXPECT_EQ(ZVON_tolower('Q'), 'q');
    EXPECT_EQ(ZVON_tolower('q'), 'q');
    EXPECT_EQ(ZVON_tolower(0xC9), 0xC9);
}

TEST(ZvonString, SearchesSkipsAndMoves)
{
    const char* hay = "RIFF....WAVEfmt ";
    EXPECT_EQ(ZVON_strstr(hay, "WAVE"), hay + 8);
    EXPECT_EQ(ZVON_strstr(hay, "fmt "), hay + 12);
    EXPECT_EQ(ZVON_strstr(hay, "data"), nullptr);
    EXPECT_EQ(ZVON_strstr(hay, ""), hay);
    EXPECT_EQ(ZVON_strstr("ab", "abc"), nullptr);

    const char* text = " \t\r\n  [Section]";
    EXPECT_STREQ(ZVON_eatwhite(text), "[Section]");
    EXPECT_STREQ(ZVON_eatwhite(""), "");

    char buffer[] = "0123456789";
    // "01234" lands on index 2. A plain ascending byte copy would reread bytes it had just
    // overwritten and leave "0101010789".
    ZVON_memmove(buffer + 2, buffer, 5);  // overlapping, forward
    EXPECT_STREQ(buffer, "0101234789");
    char back[] = "0123456789";
    ZVON_memmove(back, back + 3, 5);      // overlapping, backward
    EXPECT_STREQ(back, "3456756789");

    // The difference lies behind a zero byte, where a string comparison would already have
    // stopped.
    EXPECT_EQ(ZVON_memcmp("ab\0c", "ab\0d", 4) < 0, true);
    EXPECT_EQ(ZVON_memcmp("abc", "abd", 2), 0);
}

TEST(ZvonString, StrdupCopiesIntoPoolMemory)
{
    const int64_t before = ZVON::memPool().getCurrentBytes();
    char* copy = ZVON_strdup("ZVON WAV Codec");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "ZVON WAV Codec");
    // 14 characters and the terminator; measuring from `before` keeps earlier allocations out of
    // the sum.
    EXPECT_EQ(ZVON::memPool().getCurrentBytes(), before + 15);
    ZVON_Memory_Free(copy);
    EXPECT_EQ(ZVON_strdup(nullptr), nullptr);
}

TEST(ZvonString, SixteenBitHelpers)
{
    const char16_t* name = u"Track\u00E9.MP3";
    EXPECT_EQ(ZVON_strlenW(name), 10);
    char16_t out[16];
    std::fill(std::begin(out), std::end(out), u'#');
    ZVON_strncpyW(out, u"abc", 8);
    EXPECT_EQ(out[3], 0);
    // Index 3 took the terminator and this one is untouched, so the rest of the 8 units is not
    // padded.
    EXPECT_EQ(out[4], u'#');
    EXPECT_EQ(ZVON_strnicmpW(u"TRACK.mp3", u"track.MP3", 9), 0);
    EXPECT_LT(ZVON_strnicmpW(u"a", u"b", 1), 0);
    EXPECT_EQ(ZVON_tolowerW(u'\u00C9'), u'\u00C9');

    char16_t wide[] = u"Ab\u00E9\u0141";  // the last keeps only its low byte, 0x41
    // The literal is split because "\xE9A" would be read as one longer hex escape.
    EXPECT_STREQ(ZVON_wtoa(wide), "Ab\xE9" "A");
}

TEST(ZvonString, IgnoresTheLocale)
{
    // Turkish rules would lower 'I' to a dotless i; the engine must not care.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    // A locale that isn't installed returns null and changes nothing, so the next one is tried.
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8") && !std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        std::setlocale(LC_ALL, "C.UTF-8");
    }
    EXPECT_EQ(ZVON_stricmp("TITLE", "title"), 0);
    EXPECT_EQ(ZVON_tolower('I'), 'i');
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
