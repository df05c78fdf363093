// An HTTPS server for tests on 127.0.0.1: the openssl tool's s_server, with a server certificate
// from a test authority made on the spot (or, on request, a self-signed one).
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class TlsTestServer {
public:
    // False when the openssl tool cannot make the certificates or serve. With selfSigned the
    // server's certificate is its own issuer: no authority vouches for it.
    bool start(bool selfSigned = false);
    ~TlsTestServer();

    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_nPort) + "/"; }
    // The test authority's certificate (PEM), for the client to trust.
    std::string authority() const { return m_sFolder + "/ca.pem"; }

private:
    std::string m_sFolder;
    int m_nPort = 0;
    pid_t m_nPid = -1;
};

// A TCP socket bound to 127.0.0.1 at a port the OS picks (nFlags: more socket type flags, as
// SOCK_CLOEXEC); its port in *pPort. The caller owns the descriptor.
int bindLocalSocket(int* pPort, int nFlags = 0);

// A port on 127.0.0.1 that nobody listens on (just now).
int unusedLocalPort();

} // namespace testing_support
