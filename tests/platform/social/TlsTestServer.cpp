// The openssl tool serving HTTPS for tests.
#include "TlsTestServer.h"

#include "../../support/WaitUntil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Makes throwaway certificates in a temporary folder with the openssl tool, then runs the same
// tool as a child process that serves HTTPS on a local port. start() goes through certificates,
// port, spawn and a wait for the first accepted connection, and returns false if a step fails. The
// child's process id and the folder stay with the object, whose destructor ends the one and
// deletes the other. The two socket helpers are also of use to other local test servers.
extern char** environ;

namespace testing_support {

// Only binds: a caller that wants connections must still call listen. The zeroed address asks for
// port 0, so the kernel's choice has to be read back with getsockname.
int bindLocalSocket(int* pPort, int nFlags)
{
    const int fd = socket(AF_INET, SOCK_STREAM | nFlags, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *pPort = ntohs(address.sin_port);
    return fd;
}

int unusedLocalPort()
{
    int nPort = 0;
    close(bindLocalSocket(&nPort)); // nobody listens there now
    return nPort;
}

bool TlsTestServer::start(bool selfSigned)
{
    char pattern[] = "/tmp/ravelmoor-tls-XXXXXX";
    m_sFolder = mkdtemp(pattern);
    const std::string f = m_sFolder;
    const std::string quiet = " >/dev/null 2>&1";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string commands[] = {
        "openssl req -x509" + ec + " -keyout " + f + "/ca.key -out " + f + "/ca.pem -days 2 -subj '/CN=Ravelmoor Test CA'"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign" + quiet,
        "openssl req" + ec + " -keyout " + f + "/server.key -out " + f + "/server.csr -subj /CN=127.0.0.1" + quiet,
        "printf 'subjectAltName=IP:127.0.0.1\\n' > " + f + "/ext.cnf",
        "openssl x509 -req -in " + f + "/server.csr -CA " + f + "/ca.pem -CAkey " + f + "/ca.key -CAcreateserial -out " +
            f + "/server.pem -days 2 -extfile " + f + "/ext.cnf" + quiet,
    };
    if (selfSigned) {
        const std::string self = "openssl req -x509" + ec + " -keyout " + f + "/server.key -out " + f +
                                 "/server.pem -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1" + quiet;
        // The authority is made here too, so that authority() names a real file, though it did not
        // sign the server's certificate.
        if (std::system(self.c_str()) != 0 || std::system(commands[0].c_str()) != 0)
            return false;
    }
    for (const std::string& command : commands) {
        if (selfSigned)
            break;
        if (std::system(command.c_str()) != 0)
            return false;
    }
    m_nPort = unusedLocalPort();
    const std::string accept = "127.0.0.1:" + std::to_string(m_nPort);
    const std::string cert = f + "/server.pem", key = f + "/server.key";
    const char* argv[] = {"openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
                          "-cert", cert.c_str(), "-key", key.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&m_nPid, "openssl", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // The destructor signals only a positive id, so -1 means there is no child to end.
        m_nPid = -1;
        return false;
    }
    // Up once it takes a connection; a server that exited (its port taken meanwhile) never will.
    bool up = false;
    bool exited = false;
    testing_support::waitUntil([&] { return up || exited; }, [&] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_nPort));
        up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        // With WNOHANG, waitpid gives 0 while the child runs and its id once it has exited. That
        // call also reaps it, so the id is dropped at once and cannot be signalled later.
        if (!up && waitpid(m_nPid, nullptr, WNOHANG) == m_nPid) {
            m_nPid = -1;
            exited = true;
        }
        if (!up && !exited)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    return up;
}

TlsTestServer::~TlsTestServer()
{
    if (m_nPid > 0) {
        kill(m_nPid, SIGTERM);
        // Waits for the child to end before its certificate folder is removed, and leaves no
        // zombie behind.
        waitpid(m_nPid, nullptr, 0);
    }
    if (!m_sFolder.empty())
        std::filesystem::remove_all(m_sFolder);
}

} // namespace testing_support
