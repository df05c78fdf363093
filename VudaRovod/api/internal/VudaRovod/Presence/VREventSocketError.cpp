// Error records of the run-loop socket.
#include "Presence/VREventSocketError.h"

#include <netdb.h>

#include <cstring>

// Builds every socket error as one record of domain, code and text, whichever layer failed. The
// domain says how to read the code, since the same number means different things in different
// domains; compare both, as is() does.
const char* const VREventSocketErrorDomain = "EventSocketErrorDomain";
const char* const VREventSocketPosixErrorDomain = "POSIXErrorDomain";
const char* const VREventSocketNetDBErrorDomain = "kCFStreamErrorDomainNetDB";
const char* const VREventSocketSSLErrorDomain = "kCFStreamErrorDomainSSL";

VREventSocketError VREventSocketError::ofCode(VREventSocketErrorCode code)
{
    // Stays empty for VREventSocketNoError, and text() then leaves out the colon.
    const char* text = "";
    switch (code) {
    case VREventSocketCFSocketError: text = "General CFSocket error"; break;
    case VREventSocketCanceledError: text = "Connection canceled"; break;
    case VREventSocketConnectTimeoutError: text = "Attempt to connect to host timed out"; break;
    case VREventSocketReadMaxedOutError: text = "Read operation reached set maximum length"; break;
    case VREventSocketReadTimeoutError: text = "Read operation timed out"; break;
    case VREventSocketWriteTimeoutError: text = "Write operation timed out"; break;
    case VREventSocketNoError: break;
    }
    return VREventSocketError{VREventSocketErrorDomain, code, text};
}

VREventSocketError VREventSocketError::posix(int errnoValue)
{
    // The record's string copies the text at once, because a later strerror call may overwrite the
    // buffer it returned.
    return VREventSocketError{VREventSocketPosixErrorDomain, errnoValue, std::strerror(errnoValue)};
}

VREventSocketError VREventSocketError::resolver(int gaiCode)
{
    const char* message = gai_strerror(gaiCode);
    // A std::string must not be built from a null pointer, hence the empty fallback.
    return VREventSocketError{VREventSocketNetDBErrorDomain, gaiCode, message != nullptr ? message : ""};
}

VREventSocketError VREventSocketError::tls(int code, std::string description)
{
    return VREventSocketError{VREventSocketSSLErrorDomain, code, std::move(description)};
}

std::string VREventSocketError::text() const
{
    // A read time-out gives "EventSocketErrorDomain 4: Read operation timed out".
    std::string out = domain + " " + std::to_string(code);
    if (!description.empty())
        out += ": " + description;
    return out;
}
