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
// The absolute URL text, with "/" appended when it has neither path nor query (the URL a piped
// request names: its query included).
std::string ZRAbsoluteNormalizedString(std::string_view url);
// The URL as a signature covers it, in the one form every server rebuilds from the request it
// receives: scheme and host in lower case, no user information, no port when it is the scheme's
// default (80 for http, 443 for https; any other written as a plain number), the path as written
// ("/" when empty), no query (its pairs are parameters) and no fragment. A text without "://" is
// taken as written.
std::string ZRSignatureBaseStringURI(std::string_view url);
