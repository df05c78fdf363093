// Another program holding an SQLite file: the sqlite3 tool, in a process of its own, opens it and
// takes the lock asked for ("EXCLUSIVE", "IMMEDIATE", or "SHARED": a read left open), says so,
// then lets go when told, or when the holder goes. A process of its own, as a second program's
// would be: SQLite's locks between two connections of one process are not those between two
// programs.
#pragma once

#include <chrono>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

class StoreHolder {
public:
    StoreHolder(const std::string& path, const std::string& lock)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0)
            return;
        if (::pipe(fromChild) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        m_nChild = ::fork();
        if (m_nChild == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            const int nNull = ::open("/dev/null", O_WRONLY);
            ::dup2(nNull, 2);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::execlp("sqlite3", "sqlite3", "-batch", "-bail", path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_nToChild = toChild[1];
        const int nFromChild = fromChild[0];
        if (m_nChild < 0) {
            ::close(nFromChild);
            return;
        }
        // The tool says it holds the lock once its transaction has taken it: a look at the file
        // from here instead could meet the tool half way into taking it and make it fail.
        const std::string begin = lock == "SHARED" ? "BEGIN; SELECT count(*) FROM sqlite_master;\n" : "BEGIN " + lock + ";\n";
        const std::string commands = ".timeout 10000\n" + begin + "SELECT 'store-holder: held';\n";
        std::signal(SIGPIPE, SIG_IGN); // a tool that ended is seen below, not felt here
        if (::write(m_nToChild, commands.data(), commands.size()) == static_cast<ssize_t>(commands.size())) {
            std::string said;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (said.find("store-holder: held\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
                pollfd ready = {nFromChild, POLLIN, 0};
                if (::poll(&ready, 1, 100) <= 0)
                    continue;
                char bytes[256];
                const ssize_t n = ::read(nFromChild, bytes, sizeof bytes);
                if (n <= 0)
                    break; // it ended: it could not take the lock
                said.append(bytes, static_cast<size_t>(n));
            }
            m_bHeld = said.find("store-holder: held\n") != std::string::npos;
        }
        ::close(nFromChild);
    }
    ~StoreHolder() { release(); }
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;

    // The lock was taken.
    bool held() const { return m_bHeld; }
    // Lets go: the tool's input ends, it closes the file (its transaction rolled back) and ends;
    // returns once it has.
    void release()
    {
        if (m_nToChild >= 0) {
            ::close(m_nToChild);
            m_nToChild = -1;
        }
        if (m_nChild > 0) {
            int status = 0;
            ::waitpid(m_nChild, &status, 0);
            m_nChild = -1;
        }
        m_bHeld = false;
    }

private:
    pid_t m_nChild = -1;
    int m_nToChild = -1; // its standard input: closed, it lets go
    bool m_bHeld = false;
};

} // namespace testing_support
