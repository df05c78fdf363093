// A local test server written in Python: the script is run with Debian's /usr/bin/python3, prints
// "port N" once it listens on 127.0.0.1 and serves until its standard input closes.
#pragma once

#include <string>

namespace vrtest {

class ScriptServer {
public:
    // The path is below the source tree ("tests/VudaRovod/support/x.py").
    explicit ScriptServer(const std::string& sourceRelativeScript);
    ~ScriptServer();  // closes its stdin, then waits (SIGTERM after two seconds)
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    bool isRunning() const { return m_nPort != 0; }
    int port() const { return m_nPort; }
    std::string url(const std::string& path) const;

private:
    int m_nPort = 0;
    int m_nStdin = -1;  // closing it stops the server
    int m_nPid = -1;
};

// The body of a GET of the URL (10-second time-out), "" when it fails.
std::string httpGet(const std::string& url);
// A POST of the body; the reply's body.
std::string httpPost(const std::string& url, const std::string& body);

} // namespace vrtest
