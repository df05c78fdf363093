// Path segments of request paths.
#include "Services/Bases/VRPathSegment.h"

#include "zroauthconnection/ZRURLEscaping.h"

namespace VRPathSegment {

std::string escaped(std::string_view text)
{
    if (text == "." || text == "..")
        return text.size() == 1 ? "%2E" : "%2E%2E";
    return ZRAddURIPercentEscapes(text);
}

} // namespace VRPathSegment
