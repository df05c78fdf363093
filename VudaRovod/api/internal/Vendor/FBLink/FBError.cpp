// Errors of the login client.
#include "FBLink/FBError.h"

// m_requestArgs stays null, because a failed connection has no API reply echoing arguments.
FBError FBError::fromUrlError(const platform::UrlError& error)
{
    FBError result;
    result.m_sDomain = error.m_sDomain;
    result.m_nCode = error.m_nCode;
    result.m_sDescription = error.m_sDescription;
    return result;
}
