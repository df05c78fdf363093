// Percent-escaping for request parameters.
#include "VRStringUtility.h"

#include <cstdint>

#include "VRUtf8.h"

namespace {

// The ranges are spelled out, so the result does not vary with the C locale. Bytes from 0x80 up
// fail them all and are escaped unless keptMarks lists them.
bool isKept(uint8_t c, std::string_view keptMarks)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           keptMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string VRStringUtility::percentEscaped(std::string_view value, std::string_view keptMarks)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Worst case: every byte becomes three characters.
    out.reserve(value.size() * 3);
    for (char ch : value) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (isKept(c, keptMarks)) {
            out += ch;
        } else {
            out += '%';
            // High digit first: byte 0x2F gives kHex[2] and kHex[15], so "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string VRStringUtility::convertToValidParameter(std::string_view value)
{
    return percentEscaped(value, "-_");
}

std::optional<std::string> VRStringUtility::convertFromValidParameter(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both digits must lie inside the value: "%4" fails as 0 + 2 >= 2, "%41" passes as 2 < 3.
        if (i + 2 >= value.size())
            return std::nullopt;
        const int high = hexValue(value[i + 1]);
        const int low = hexValue(value[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked on the whole result, since one character may span several escapes, as in "%C3%A9".
    if (!VRIsValidUtf8(out))
        return std::nullopt;
    return out;
}
