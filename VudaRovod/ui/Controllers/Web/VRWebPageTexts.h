// Texts the web screens build for a page: the local page shown when a page could not be loaded,
// and text made safe to place inside HTML or inside a quoted JavaScript string.
#pragma once

#include "url/UrlTypes.h"

#include <string>
#include <string_view>

namespace VRWebPageTexts {

// The text with "&", "<", ">", '"' and "'" written as character references.
std::string htmlEscaped(std::string_view text);
// The text as the inside of a single- or double-quoted JavaScript string: backslash, both
// quotes, control characters, the two line separators U+2028 and U+2029, and "</" (so that the
// text cannot close an inline script) escaped.
std::string javaScriptEscaped(std::string_view text);

// The black 320 by 480 page with the message centred in white: for "not connected"
// (URLErrorDomain -1009) "You must be connected to the Internet." and "Try again once you're
// online.", otherwise "Oops! An Error Occurred. Press the Back button to return to the previous
// screen." and the error's description (HTML-escaped), each second line in grey italics. The page
// declares UTF-8.
std::string localErrorPage(const platform::UrlError& error);

// The page's orientation parameter: "ipad" on a large screen, else "landscape" or "Portrait".
std::string orientationParameter(bool bLargeScreen, bool bLandscape);

} // namespace VRWebPageTexts
