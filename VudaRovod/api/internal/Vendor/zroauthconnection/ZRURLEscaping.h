// Percent-escaping and URL helpers of request signing: the RFC 3986 unreserved set over UTF-8
// bytes, the IP-address test and the normalised URL text the signature covers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Letters, digits, "-", ".", "_" and "~" stay; every other byte becomes "%" and two uppercase
// hexadecimal digits (a space is "%20", "*" is "%2A").
std::string ZRAddURIPercentEscapes(std::string_view text);
// Decodes "%XX" escapes ("+" stays "+"); nothing when an escape is malformed or the bytes are
// not UTF-8.
std::optional<std::string> ZRReplacePercentEscapes(std::string_view text);
// Exactly four "."-separated parts, each of digits only and each at most 254.
bool ZRIsIPAddress(std::string_view text);
// The absolute URL text, with "/" appended when it has neither path nor query.
std::string ZRAbsoluteNormalizedString(std::string_view url);
