// Text to numbers and truth values.
#include "VRXmlText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace VRXmlText {

namespace {

// Compares against a fixed set instead of calling std::isspace, whose answer depends on the locale
// and which is undefined for negative char values.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimFront(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return text.substr(i);
}

// Reads an optional sign and then digits up to the first other character; without digits the
// result is 0.
long long integerValue(std::string_view text, long long minimum, long long maximum)
{
    text = trimFront(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Accumulate as a negative number so that the minimum fits.
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // Checks before multiplying, so nothing overflows. For int, -214748364 followed by 8
        // passes, since (minimum + 8) / 10 is -214748364, and gives the minimum exactly; followed
        // by 9 the bound is -214748363 and the value saturates.
        if (value < (minimum + digit) / 10) {
            value = minimum;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so "2147483648" read as int becomes the maximum
    // here instead of being negated.
    return value < -maximum ? maximum : -value;
}

} // namespace

bool boolValue(std::string_view text)
{
    text = trimFront(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    // Zeros are dropped so that the first other character decides: "007" is true, "000" is false,
    // and "0.5" is false because a dot follows.
    while (!text.empty() && text[0] == '0')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char c = text[0];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int intValue(std::string_view text)
{
    return static_cast<int>(integerValue(text, INT_MIN, INT_MAX));
}

long long longLongValue(std::string_view text)
{
    return integerValue(text, LLONG_MIN, LLONG_MAX);
}

unsigned long long unsignedLongLongValue(std::string_view text)
{
    text = trimFront(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        if (text[0] == '-')
            return 0;
        text.remove_prefix(1);
    }
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Tests for overflow before it happens: 1844674407370955161 may still take a 5, which
        // gives the largest value, while a 6 saturates.
        if (value > (ULLONG_MAX - digit) / 10)
            return ULLONG_MAX;
        value = value * 10 + digit;
    }
    return value;
}

// The sign is taken off first, because from_chars does not accept a '+', and is put back at the
// end. The check on the first character also turns away "inf" and "nan", which from_chars would
// read.
double doubleValue(std::string_view text)
{
    text = trimFront(text);
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    // One sign only: "--5" is not a number (the parser below would take a second '-').
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.'))
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // "1e999" becomes infinity, "-1e999" negative infinity and "1e-999" zero.
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow gives the infinity of its sign, underflow zero: look at the exponent's sign.
        const size_t e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        // A lone "." passes the first-character check but holds no number, so it ends up here.
        value = 0.0;
    }
    return negative ? -value : value;
}

} // namespace VRXmlText
