// Another program on an SQLite file: the sqlite3 tool, in a process of its own, given statements
// one batch at a time and answering with what it printed. Its connection stays open between
// batches (idle, or inside a transaction a batch began) until close(), as another program's
// would. A process of its own: SQLite's locks between two connections of one process are not
// those between two programs, and a write-ahead log's index is shared within a process.
#pragma once

#include <cstdio>
#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

class SqliteShell {
public:
    explicit SqliteShell(const std::string& path)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_nChild = ::fork();
        if (m_nChild == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::dup2(fromChild[1], 2);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::execlp("sqlite3", "sqlite3", "-batch", path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_pToChild = ::fdopen(toChild[1], "w");
        m_pFromChild = ::fdopen(fromChild[0], "r");
        std::signal(SIGPIPE, SIG_IGN); // a tool that ended is seen in its answer, not felt here
        run(".timeout 10000");
    }
    ~SqliteShell() { close(); }
    SqliteShell(const SqliteShell&) = delete;
    SqliteShell& operator=(const SqliteShell&) = delete;

    // Runs the statements (and dot-commands), one or more lines; returns every line the tool
    // printed for them, results and errors alike, once it has done them all.
    std::vector<std::string> run(const std::string& statements)
    {
        std::vector<std::string> lines;
        if (m_pToChild == nullptr || m_pFromChild == nullptr)
            return {"no sqlite3 tool"};
        std::fprintf(m_pToChild, "%s\n.print %s\n", statements.c_str(), kDone);
        std::fflush(m_pToChild);
        char line[4096];
        while (std::fgets(line, sizeof line, m_pFromChild) != nullptr) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            if (text == kDone)
                return lines;
            lines.push_back(text);
        }
        lines.push_back("the sqlite3 tool ended");
        return lines;
    }
    // Ends the tool's input: it closes its connection (a transaction still open rolled back) and
    // ends; returns once it has.
    void close()
    {
        if (m_pToChild != nullptr) {
            std::fclose(m_pToChild);
            m_pToChild = nullptr;
        }
        if (m_nChild > 0) {
            int status = 0;
            ::waitpid(m_nChild, &status, 0);
            m_nChild = -1;
        }
        if (m_pFromChild != nullptr) {
            std::fclose(m_pFromChild);
            m_pFromChild = nullptr;
        }
    }

    // Kills the tool where it stands (SIGKILL), as a program killed in the middle of a write: a
    // transaction a batch began is left as it was beside the file (a hot journal, a log with
    // frames never committed and its index). Returns once it has ended.
    void kill()
    {
        if (m_nChild > 0) {
            ::kill(m_nChild, SIGKILL);
            int status = 0;
            ::waitpid(m_nChild, &status, 0);
            m_nChild = -1;
        }
        close();
    }

private:
    static constexpr const char* kDone = "@@sqlite-shell-done@@";
    pid_t m_nChild = -1;
    std::FILE* m_pToChild = nullptr;   // its standard input
    std::FILE* m_pFromChild = nullptr; // its standard output and error
};

} // namespace testing_support
