// The piped reply's response.
#include "Presence/VRPresenceHTTPResponse.h"

#include <climits>

// Reads a status number out of header text in one pass over blanks, a sign and digits, so " 404x"
// gives 404 and text without leading digits gives 0.
int VRPresenceHTTPResponse::statusFromHeader(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // One past INT_MAX is enough for both signs to tell an overflow below, and value * 10
        // stays far inside long long.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // keep reading digits, stay in range
    }
    if (negative)
        return value > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}
