// Another program holding an SQLite file: the sqlite3 tool, in a process of its own, opens it and
// takes the lock asked for ("EXCLUSIVE", "IMMEDIATE", or "SHARED": a read left open), then lets go
// when told, or when the holder goes. A process of its own, as a second program's would be:
// SQLite's locks between two connections of one process are not those between two programs.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

class StoreHolder {
public:
    StoreHolder(const std::string& path, const std::string& lock)
    {
        int toChild[2];
        if (::pipe(toChild) != 0)
            return;
        m_nChild = ::fork();
        if (m_nChild == 0) {
            ::dup2(toChild[0], 0);
            const int nNull = ::open("/dev/null", O_WRONLY);
            ::dup2(nNull, 1);
            ::dup2(nNull, 2);
            ::close(toChild[1]);
            ::execlp("sqlite3", "sqlite3", "-batch", "-bail", path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        m_nToChild = toChild[1];
        if (m_nChild < 0)
            return;
        const std::string begin = lock == "SHARED" ? "BEGIN; SELECT count(*) FROM sqlite_master;\n" : "BEGIN " + lock + ";\n";
        const std::string commands = ".timeout 10000\n" + begin;
        std::signal(SIGPIPE, SIG_IGN); // a tool that ended is seen below, not felt here
        if (::write(m_nToChild, commands.data(), commands.size()) != static_cast<ssize_t>(commands.size()))
            return;
        // Held once a write lock of ours is refused at once (every lock asked for keeps it out).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_bHeld && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_nChild, &status, WNOHANG) == m_nChild) {
                m_nChild = -1;  // it could not take the lock
                return;
            }
            m_bHeld = isKeptOut(path);
            if (!m_bHeld)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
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
    // Whether a write lock on the file is refused now. Taken and let go at once when free: no
    // journal is made, nothing is written.
    static bool isKeptOut(const std::string& path)
    {
        sqlite3* pProbe = nullptr;
        if (sqlite3_open_v2(path.c_str(), &pProbe, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(pProbe);
            return false;
        }
        const int nResult = sqlite3_exec(pProbe, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (nResult == SQLITE_OK)
            sqlite3_exec(pProbe, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(pProbe);
        return (nResult & 0xFF) == SQLITE_BUSY;
    }

    pid_t m_nChild = -1;
    int m_nToChild = -1; // its standard input: closed, it lets go
    bool m_bHeld = false;
};

} // namespace testing_support
