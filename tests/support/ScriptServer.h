// A local test server written in Python, for every test folder: the script is run with Debian's
// /usr/bin/python3, prints "port N" once it listens on 127.0.0.1 and serves until its standard
// input closes.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class ScriptServer {
public:
    // script: an absolute path, or one below the source tree ("tests/VudaRovod/support/x.py"),
    // run with arguments. Stopping waits stopMillis for the script to leave before SIGTERM.
    explicit ScriptServer(const std::string& script, const std::vector<std::string>& arguments = {},
                          int stopMillis = 2000);
    ~ScriptServer();  // stop()
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // The script was run (it may have left without serving).
    bool started() const { return m_bStarted; }
    bool isRunning() const { return m_nPort != 0; }
    int port() const { return m_nPort; }
    std::string url(const std::string& path) const;
    // The first line the script printed ("port N" when it started; otherwise why not).
    const std::string& firstLine() const { return m_sFirstLine; }
    // Writes text to the script's standard input; false when it could not.
    bool send(const std::string& text);
    // Closes the script's standard input and waits for it to leave (SIGTERM after stopMillis);
    // safe to call more than once.
    void stop();

private:
    std::string m_sFirstLine;
    int m_nPort = 0;
    int m_nStdin = -1;        // closing it stops the server
    int m_nPid = -1;
    int m_nStopMillis = 2000;
    bool m_bStarted = false;
};

} // namespace testsupport
