// Errors of the run-loop socket: its own domain with fixed codes, and the system's POSIX,
// resolver and TLS errors converted to the same shape.
#pragma once

#include <optional>
#include <string>

extern const char* const VREventSocketErrorDomain;        // "EventSocketErrorDomain"
extern const char* const VREventSocketPosixErrorDomain;   // "POSIXErrorDomain": errno values
extern const char* const VREventSocketNetDBErrorDomain;   // "kCFStreamErrorDomainNetDB": getaddrinfo codes
extern const char* const VREventSocketSSLErrorDomain;     // "kCFStreamErrorDomainSSL": TLS failures

// Codes of VREventSocketErrorDomain.
enum VREventSocketErrorCode : int {
    VREventSocketCFSocketError = -1,
    VREventSocketNoError = 0,
    VREventSocketCanceledError = 1,
    VREventSocketConnectTimeoutError = 2,
    VREventSocketReadMaxedOutError = 3,
    VREventSocketReadTimeoutError = 4,
    VREventSocketWriteTimeoutError = 5,
};

struct VREventSocketError {
    std::string domain;
    int code = 0;
    std::string description;  // may be empty (POSIX-like errors without a text)

    // An error of the socket's own domain with its English description.
    static VREventSocketError ofCode(VREventSocketErrorCode code);
    static VREventSocketError posix(int errnoValue);
    static VREventSocketError resolver(int gaiCode);
    // A TLS failure: code is the certificate verification result when the handshake failed on
    // the peer's certificate, else the library's reason code.
    static VREventSocketError tls(int code, std::string description);

    bool is(const char* errorDomain, int errorCode) const { return domain == errorDomain && code == errorCode; }
    // "domain code: description" for logs and tools.
    std::string text() const;
};

// An error or none: a stream that ends cleanly closes with no error.
using VREventSocketResult = std::optional<VREventSocketError>;
