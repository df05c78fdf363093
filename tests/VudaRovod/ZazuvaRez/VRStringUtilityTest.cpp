// Percent-escaping of parameter values, both ways.
#include "Common/VRStringUtility.h"

#include <gtest/gtest.h>

namespace {

// Every pair is checked in both directions, so the table may hold only the form the escaper
// writes: uppercase hex, one escape per byte.
TEST(VRStringUtilityTest, EscapesEverythingButLettersDigitsHyphenUnderscore)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Az09-_", "Az09-_"},
        {"a b", "a%20b"},
        {"1.5", "1%2E5"},
        {"~", "%7E"},
        {"100%", "100%25"},
        {"a&b=c/d?e", "a%26b%3Dc%2Fd%3Fe"},
        {"\xc3\xa4", "%C3%A4"},
        {"", ""},
    };
    for (const auto& [raw, escaped] : cases) {
        EXPECT_EQ(VRStringUtility::convertToValidParameter(raw), escaped) << raw;
        EXPECT_EQ(VRStringUtility::convertFromValidParameter(escaped), raw) << escaped;
    }
}

TEST(VRStringUtilityTest, MalformedEscapesAreRefused)
{
    // "%C3" and "%FF" have their two hex digits, yet the single byte each gives is not valid
    // UTF-8.
    for (const char* bad : {"%", "%2", "%zz", "abc%4", "%C3", "%FF"})
        EXPECT_EQ(VRStringUtility::convertFromValidParameter(bad), std::nullopt) << bad;
    // Lowercase hex is read, though never written.
    EXPECT_EQ(VRStringUtility::convertFromValidParameter("%2e%20"), ". ");
}

} // namespace
