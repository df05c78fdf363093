// Texts of the web screens.
#include "Web/VRWebPageTexts.h"

#include <cstdio>

namespace VRWebPageTexts {

// A single pass over the input, so the "&" of a reference just written is not escaped again: "<b"
// gives "&lt;b". Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
std::string htmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string javaScriptEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because where char is signed a UTF-8 byte would be negative, pass the test for
        // control characters below and never equal 0xe2.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || c == '\'' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            // An escape such as "\x1f" takes four characters and the closing zero, so eight bytes
            // are enough.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '/') {
            // JavaScript reads the escaped slash as a plain one, so the string's value does not
            // change. The slash is consumed here as well.
            out += "<\\/";
            ++i;
        } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
            // Both separators are three bytes in UTF-8, e2 80 a8 and e2 80 a9, so two more bytes
            // are skipped. Before ES2019 either one ended a string literal.
            out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string localErrorPage(const platform::UrlError& error)
{
    std::string message;
    // The domain has to match too, since the same number in another domain can mean something
    // else.
    if (error.m_sDomain == platform::UrlError::kDomain && error.code() == platform::UrlErrorCode::NotConnectedToInternet)
        message = "You must be connected to the Internet.<br/><br/><i style=\"color: gray\">Try again once you're online.</i>";
    else
        message = "Oops! An Error Occurred. Press the Back button to return to the previous screen.<br/><br/>"
                  "<i style=\"color: gray\">" + htmlEscaped(error.m_sDescription) + "</i>";
    return "<html><head>"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>"
           "<meta name=\"viewport\" content=\"width=device-width, user-scalable=no\"/>"
           // The same as the attributes below, for engines that draw by style sheets alone.
           "<style>body { background-color: #000000 } table { width: 320px; height: 480px }"
           " td { vertical-align: middle; text-align: center }</style>"
           "</head>"
           "<body bgcolor=\"#000000\" style=\"width:320px;height:480px;margin:0px;padding:0px; color: white; font-family: Helvetica\">"
           "<table width=\"320\" height=\"480\"><tr><td valign=\"middle\" align=\"center\">" +
           message + "</td></tr></table></body></html>";
}

// A large screen wins whatever the direction. The spelling is part of what is sent: "Portrait" has
// a capital here, unlike the word passed to setOrientation in VRWebViewController.
std::string orientationParameter(bool bLargeScreen, bool bLandscape)
{
    if (bLargeScreen)
        return "ipad";
    return bLandscape ? "landscape" : "Portrait";
}

} // namespace VRWebPageTexts
