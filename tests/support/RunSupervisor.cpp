// A test program given --ravelmoor_case_timeout=SECONDS (as CTest runs it,
// cmake/RavelmoorTestBatches.cmake) splits in two before any constructor of its own runs: a child
// runs the program and its cases, and the first process stays outside and watches it. The child
// tells the watch what the run is doing (tellRunWatch: the cases it was given, each case's start
// and end, the stretches between them, the run's end), and the watch
//
// - cuts every stretch at the limit and names it: a case, a suite's or the environments' set-up
//   and tear-down, the program's start (static constructors) and its exit after the run (a
//   static's destructor, a thread joined at exit). It then ends the child's whole process group,
//   helpers a case started among them, since a helper left running holds the output open;
// - ends, once the child has ended however it ended, every process the run started and left,
//   in any process group or session (a server started with setsid, a daemon): the watch is their
//   subreaper, so each whose parent ends comes back to it. Killed outright itself, the watch
//   leaves them to the run above it (scripts/test's keeper, tests/support/run_keeper.py), or to
//   the next run, which finds them by the run's mark in their environment (RAVELMOOR_TEST_RUN,
//   set here as the run of the process that started the program where no run set it);
// - passes the run only when the child said it reached its end and then ended with the status
//   main() returned: a run ended early (exit, quick_exit, _exit, _Exit, exec, a signal) fails,
//   naming where it was and the cases it never ran; so does a run whose exit changed its status
//   (a static's destructor calling _exit(0) after a failed case);
// - copies the child's output through pipes of its own: a process that left the group (a daemon
//   in a session of its own) never holds the output CTest waits on, and whatever the group wrote
//   is out before the watch says what happened; output it could not write whole (/dev/full, a
//   reader that left) ends the run with status 1 and the one line every program says it in;
// - in the child, ends the run (status 1, saying so) when its events cannot reach the watch any
//   more (a case closed the pipe's descriptor): what ran after could not be told.
//
// The watch says it on standard error, one "[ TIMEOUT  ] ..." or "[  FAILED  ] ..." line, and
// ends with the child's status, 1 for what it caught, or, stopped by SIGINT, SIGTERM, SIGHUP or
// SIGQUIT, by that signal once it has passed it to the child's group and the group has ended. The
// child takes those signals at their defaults, whatever the watch was started with (a shell
// starts a command in the background with SIGINT and SIGQUIT ignored): passed on, they end it.
#include "RunSupervisor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// In the child: the write end of the events pipe (closed by exec, moved above the descriptors a
// case is likely to juggle) and the process that runs the cases. Constant-initialised, set before
// any other constructor of the program runs.
constinit int g_nEventsFd = -1;
constinit pid_t g_nRunner = 0;
constinit std::mutex g_eventsMutex;

// The lowest descriptor the events pipe takes in the child.
constexpr int kEventsFdFloor = 100;

// How long the output is still read once the child's group has ended, for processes that left the
// group and hold it: what the group itself wrote is in the pipes by then.
constexpr int kDrainMillis = 2000;

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The watch's signal handlers write the signal's number here (a non-blocking pipe it polls).
constinit int g_nSignalFd = -1;

void noteSignal(int sig)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_nSignalFd, &number, 1);
    errno = saved;
}

// The signals that stop a run from outside: passed on to the child's group.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

using Clock = std::chrono::steady_clock;

// The environment variable that marks every process of a test run, "PID START FOLDER": the
// process whose life is the run, its start time (clock ticks after boot) and the folder the run is
// in (tests/support/run_keeper.py reads it).
constexpr const char* kRunMark = "RAVELMOOR_TEST_RUN";

// How long the processes left below the watch have to go once killed.
constexpr auto kEndBound = std::chrono::seconds(10);

// In the environment of a server that serves the whole test run, not the program that started it
// (the presence tests' broker, which a case stops and starts again): the watch leaves it to the run.
constexpr char kRunFixture[] = "RAVELMOOR_RUN_FIXTURE=1";

// What /proc/PID/stat says of a process: its parent, and its start time in clock ticks after boot.
struct ProcessStat {
    pid_t parent = 0;
    unsigned long long start = 0;
};

bool readStat(pid_t pid, ProcessStat& stat)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return false;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = '\0';
    // The command's name, in parentheses, may hold any character: the fields follow the last ')'.
    const char* fields = std::strrchr(text, ')');
    if (fields == nullptr)
        return false;
    char state = 0;
    int parent = 0;
    // Fields 3 (state), 4 (parent) and 22 (start time), 17 fields apart.
    if (std::sscanf(fields + 1, " %c %d %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                    &state, &parent, &stat.start) != 3)
        return false;
    stat.parent = static_cast<pid_t>(parent);
    return true;
}

// The processes whose parent is this one (ended ones not yet reaped among them).
std::vector<pid_t> ownChildren()
{
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return children;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        ProcessStat stat;
        if (pid > 0 && *end == '\0' && readStat(static_cast<pid_t>(pid), stat) && stat.parent == self)
            children.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return children;
}

// Whether the process's environment holds kRunFixture.
bool servesTheRun(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return false;
    std::string entries(1, '\0');
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        entries.append(chunk, n);
    std::fclose(file);
    entries += '\0';
    return entries.find(std::string(1, '\0') + kRunFixture + '\0') != std::string::npos;
}

// Where no run marked the environment (the program run by CTest or a shell by hand), marks it as
// the run of the process that started the program, in the folder it runs in: what a killed watch
// leaves is then known to the next run (scripts/test) as left by a run that ended.
void markUnmarkedRun()
{
    const char* mark = std::getenv(kRunMark);
    if (mark != nullptr && *mark != '\0')
        return;
    const pid_t starter = ::getppid();
    ProcessStat parent;
    char folder[PATH_MAX];
    if (!readStat(starter, parent) || ::getcwd(folder, sizeof folder) == nullptr)
        return;
    const std::string value = std::to_string(starter) + " " + std::to_string(parent.start) + " " + folder;
    ::setenv(kRunMark, value.c_str(), 1);
}

// One of the child's outputs, copied from the pipe FROM to the watch's own descriptor TO.
struct Output {
    int from = -1;      // -1 once closed
    int to = -1;
    bool lost = false;  // TO could not be written: what is read is dropped
    int error = 0;      // the errno of the write that failed, 0 when not known
};

class RunWatch {
public:
    RunWatch(const char* program, long seconds, pid_t child, int events, int signals)
        : m_sProgram(program), m_nSeconds(seconds), m_nChild(child), m_nEvents(events), m_nSignals(signals)
    {
        restartClock();
    }

    void addOutput(int from, int to) { m_outputs.push_back(Output{from, to, false, 0}); }

    [[noreturn]] void run()
    {
        for (;;) {
            if (childEnded())
                break;
            const Clock::time_point now = Clock::now();
            if (now >= m_deadline)
                overrun();
            std::vector<pollfd> fds;
            fds.push_back(pollfd{m_nSignals, POLLIN, 0});
            if (m_nEvents >= 0)
                fds.push_back(pollfd{m_nEvents, POLLIN, 0});
            for (const Output& output : m_outputs) {
                if (output.from >= 0)
                    fds.push_back(pollfd{output.from, POLLIN, 0});
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - now).count() + 1;
            const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, 60'000)));
            if (ready <= 0)
                continue;
            for (const pollfd& fd : fds) {
                if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                if (fd.fd == m_nSignals)
                    takeSignals();
                else if (fd.fd == m_nEvents)
                    readEvents();
                else
                    copy(fd.fd);
            }
        }
        // The group goes while the child is a zombie, so that its number names no other group.
        endGroup();
        reapChild();
        endLeftBehind();
        readEventsLeft();
        drain();
        leave(judge());
    }

private:
    void restartClock() { m_deadline = Clock::now() + std::chrono::seconds(m_nSeconds); }

    // Whether the child has ended (left unreaped: see run()).
    bool childEnded()
    {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(m_nChild), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_nChild;
    }

    void reapChild()
    {
        while (::waitpid(m_nChild, &m_nStatus, 0) < 0 && errno == EINTR) {
        }
    }

    void endGroup() { ::kill(-m_nChild, SIGKILL); }

    // Ends what the run left below the watch once the child is reaped: its children are killed, and
    // then those they leave to the watch (their subreaper), until none is left but the servers of
    // the whole test run (kRunFixture). Only the watch's own children are signalled: a child not yet
    // reaped cannot have handed its number on.
    void endLeftBehind()
    {
        const Clock::time_point until = Clock::now() + kEndBound;
        for (;;) {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            std::vector<pid_t> children = ownChildren();
            std::erase_if(children, servesTheRun);
            if (children.empty() || Clock::now() >= until)
                return;
            for (const pid_t pid : children)
                ::kill(pid, SIGKILL);
            ::usleep(10'000);
        }
    }

    // Reaps the processes left to the watch that have ended (the child aside: its end is looked
    // for in run()).
    void reapOrphans()
    {
        for (;;) {
            siginfo_t info{};
            if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0 ||
                info.si_pid == m_nChild)
                return;
            ::waitpid(info.si_pid, nullptr, WNOHANG);
        }
    }

    void takeSignals()
    {
        unsigned char numbers[64];
        const ssize_t n = ::read(m_nSignals, numbers, sizeof numbers);
        for (ssize_t i = 0; i < n; ++i) {
            if (numbers[i] == SIGCHLD) {
                reapOrphans();
                continue;
            }
            m_nStopSignal = numbers[i];
            ::kill(-m_nChild, m_nStopSignal);
        }
    }

    // Reads what the events pipe holds; false when it held nothing or has closed.
    bool readEvents()
    {
        char buffer[65536];
        const ssize_t n = ::read(m_nEvents, buffer, sizeof buffer);
        if (n < 0)
            return errno == EINTR;
        if (n == 0) {
            ::close(m_nEvents);
            m_nEvents = -1;
            return false;
        }
        m_sPending.append(buffer, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end; (end = m_sPending.find('\n', start)) != std::string::npos; start = end + 1)
            takeEvent(m_sPending.substr(start, end - start));
        m_sPending.erase(0, start);
        return true;
    }

    // What the child told before it ended, still in the pipe (a process it forked may hold the
    // pipe open: only what is there is read).
    void readEventsLeft()
    {
        if (m_nEvents < 0)
            return;
        ::fcntl(m_nEvents, F_SETFL, ::fcntl(m_nEvents, F_GETFL) | O_NONBLOCK);
        while (m_nEvents >= 0 && readEvents()) {
        }
    }

    void takeEvent(const std::string& line)
    {
        const size_t space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (kind == "plan") {
            m_planned.push_back(text);
        } else if (kind == "iteration") {
            m_planned.clear();
            m_ended.clear();
        } else if (kind == "case") {
            m_sRunning = text;
        } else if (kind == "ended") {
            m_ended.insert(text);
            m_sRunning.clear();
        } else if (kind == "phase") {
            m_sPhase = text;
            m_sRunning.clear();
        } else if (kind == "skipped-all") {
            m_planned.clear();
        } else if (kind == "done") {
            m_bDone = true;
            m_nDoneStatus = std::atoi(text.c_str());
            m_sRunning.clear();
            m_sPhase = "its exit after the run (a static's destructor, an atexit handler, a thread joined at exit)";
        }
        restartClock();
    }

    void copy(int fd)
    {
        for (Output& output : m_outputs) {
            if (output.from != fd)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                return;
            if (n <= 0) {
                ::close(output.from);
                output.from = -1;
                return;
            }
            if (!output.lost) {
                errno = 0;
                output.lost = !writeAll(output.to, buffer, static_cast<size_t>(n));
                output.error = output.lost ? errno : 0;
            }
            return;
        }
    }

    // The rest of the output, until every writer has closed it or the drain's bound passes.
    void drain()
    {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kDrainMillis);
        for (;;) {
            std::vector<pollfd> fds;
            for (const Output& output : m_outputs) {
                if (output.from >= 0)
                    fds.push_back(pollfd{output.from, POLLIN, 0});
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (fds.empty() || left <= 0)
                return;
            if (::poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR)
                return;
            for (const pollfd& fd : fds) {
                if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    copy(fd.fd);
            }
        }
    }

    std::string limit() const { return std::to_string(m_nSeconds) + " s"; }

    // Where the run is: the case running, or the program and the stretch it is in.
    std::string where() const { return m_sRunning.empty() ? m_sProgram + ", in " + m_sPhase : m_sRunning; }

    // "; the cases left unrun: ..." for the cases given that neither ended nor are running.
    std::string unrun() const
    {
        std::string names;
        for (const std::string& name : m_planned) {
            if (m_ended.count(name) == 0 && name != m_sRunning)
                names += (names.empty() ? "" : ", ") + name;
        }
        return names.empty() ? std::string() : "; the cases left unrun: " + names;
    }

    static std::string ending(int status)
    {
        if (WIFSIGNALED(status)) {
            const char* name = ::strsignal(WTERMSIG(status));
            return "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + (name != nullptr ? name : "?") + ")";
        }
        return "exited";
    }

    [[noreturn]] void overrun()
    {
        const std::string said = (m_sRunning.empty() ? m_sProgram + ": " + m_sPhase + " ran past the limit of " + limit()
                                                     : m_sRunning + " ran past its limit of " + limit()) + unrun();
        endGroup();
        reapChild();
        endLeftBehind();
        readEventsLeft();
        drain();
        say("[ TIMEOUT  ] " + said);
        leave(1);
    }

    // The run's status, having said what went wrong, if anything did.
    int judge()
    {
        if (!m_bDone) {
            say("[  FAILED  ] " + where() + ": the program " + ending(m_nStatus) + " before the run's end" +
                (WIFEXITED(m_nStatus) ? " (status " + std::to_string(WEXITSTATUS(m_nStatus)) + ")" : std::string()) +
                unrun());
            return 1;
        }
        if (!WIFEXITED(m_nStatus)) {
            say("[  FAILED  ] " + m_sProgram + ": " + m_sPhase + " " + ending(m_nStatus));
            return 1;
        }
        if (WEXITSTATUS(m_nStatus) != m_nDoneStatus) {
            say("[  FAILED  ] " + m_sProgram + ": " + m_sPhase + " ended it with status " +
                std::to_string(WEXITSTATUS(m_nStatus)) + ", where the run had ended with " + std::to_string(m_nDoneStatus));
            return 1;
        }
        const std::string left = unrun();
        if (!left.empty()) {
            say("[  FAILED  ] " + m_sProgram + ": the run reached its end without every case it was given" + left);
            return 1;
        }
        return WEXITSTATUS(m_nStatus);
    }

    void say(const std::string& line) const
    {
        const std::string text = "\n" + line + "\n";
        writeAll(2, text.data(), text.size());
    }

    // Where the watch's descriptor FD goes, as a program names its output: the file's path, or
    // what it is.
    static std::string place(int fd)
    {
        char path[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
        if (n > 0 && path[0] == '/')
            return std::string(path, static_cast<size_t>(n));
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
            return "a pipe";
        if (::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode))
            return "a socket";
        return "its file";
    }

    // Whether what the run wrote reached the watch's own output and error whole; when not, says
    // so in the one line every program says it in (standard error cut is told by the status only).
    bool outputWhole() const
    {
        bool whole = true;
        for (const Output& output : m_outputs) {
            if (!output.lost)
                continue;
            whole = false;
            if (output.to != 1)
                continue;
            const std::string line = m_sProgram + ": cannot write all of standard output (" + place(1) + ")" +
                                     (output.error != 0 ? std::string(": ") + std::strerror(output.error) : "") + "\n";
            writeAll(2, line.data(), line.size());
        }
        return whole;
    }

    // Ends the watch with STATUS, or 1 in place of 0 when the output did not arrive whole.
    [[noreturn]] void leave(int status) const
    {
        if (!outputWhole() && status == 0)
            status = 1;
        if (m_nStopSignal != 0) {
            ::signal(m_nStopSignal, SIG_DFL);
            ::raise(m_nStopSignal);
        }
        ::_exit(status);
    }

    const std::string m_sProgram;  // the program's file name
    const long m_nSeconds;         // the limit of every stretch
    const pid_t m_nChild;          // the child, leader of its own process group
    int m_nEvents;                 // the events pipe's read end; -1 once closed
    const int m_nSignals;          // the signal pipe's read end
    std::vector<Output> m_outputs;
    Clock::time_point m_deadline;  // when the stretch running now passes the limit
    std::string m_sPending;        // the start of an event line not yet whole
    std::vector<std::string> m_planned; // the cases given, in the order told
    std::set<std::string> m_ended;
    std::string m_sRunning;        // the case running, "" between cases
    std::string m_sPhase = "its start (static constructors, main, the test framework's set-up)";
    bool m_bDone = false;          // main() said it returns
    int m_nDoneStatus = 0;         // what it returns
    int m_nStatus = 0;             // the child's wait status
    int m_nStopSignal = 0;         // a signal that stopped the run from outside, or 0
};

[[noreturn]] void cannotWatch(const char* program, const char* what)
{
    const std::string line = std::string("\n[  FAILED  ] ") + program + ": cannot watch the run (" + what + ": " +
                             std::strerror(errno) + ")\n";
    writeAll(2, line.data(), line.size());
    ::_exit(1);
}

// Whether descriptors 1 and 2 are one file (CTest's one pipe): the child then writes both into one
// pipe, and their order is kept.
bool sameFile(int a, int b)
{
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) >= 0;
}

// Runs before the program's other constructors (priority 101, the first one free to programs), so
// that a constructor that hangs is watched too. The C library passes main()'s arguments.
[[gnu::constructor(101)]] void watchTheRun(int argc, char** argv, char**)
{
    long seconds = 0;
    for (int i = 1; i < argc; ++i) {
        // A death test's child runs one statement and is meant to end inside it.
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return;
        if (std::strncmp(argv[i], "--ravelmoor_case_timeout=", 25) == 0)
            seconds = std::strtol(argv[i] + 25, nullptr, 10);
    }
    if (seconds <= 0)
        return;
    const char* slash = std::strrchr(argv[0], '/');
    const char* program = slash != nullptr ? slash + 1 : argv[0];

    int events[2];
    if (::pipe2(events, O_CLOEXEC) != 0)
        cannotWatch(program, "a pipe");
    const int eventsHigh = ::fcntl(events[1], F_DUPFD_CLOEXEC, kEventsFdFloor);
    if (eventsHigh < 0)
        cannotWatch(program, "a descriptor");
    ::close(events[1]);
    // The child's standard output and error: one pipe when they are one file, none for a closed one.
    const bool shared = sameFile(1, 2);
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (isOpen(1) && ::pipe2(out, O_CLOEXEC) != 0)
        cannotWatch(program, "a pipe");
    if (!shared && isOpen(2) && ::pipe2(err, O_CLOEXEC) != 0)
        cannotWatch(program, "a pipe");

    markUnmarkedRun();
    // Every process the run leaves behind comes back to the watch, which ends it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        cannotWatch(program, "fork");
    if (child == 0) {
        ::setpgid(0, 0);
        // Never outlives the watch (were it killed, nothing would end a hang).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        // The signals the watch passes on end the run, even where they were ignored when the
        // program started (a command a shell starts in the background ignores SIGINT and SIGQUIT).
        for (const int sig : kStopSignals)
            ::signal(sig, SIG_DFL);
        if (out[1] >= 0) {
            ::dup2(out[1], 1);
            if (shared)
                ::dup2(out[1], 2);
        }
        if (err[1] >= 0)
            ::dup2(err[1], 2);
        for (const int fd : {out[0], out[1], err[0], err[1], events[0]}) {
            if (fd >= 0)
                ::close(fd);
        }
        g_nEventsFd = eventsHigh;
        g_nRunner = ::getpid();
        return;
    }

    ::setpgid(child, child);
    for (const int fd : {out[1], err[1], eventsHigh}) {
        if (fd >= 0)
            ::close(fd);
    }
    int signals[2];
    if (::pipe2(signals, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::kill(-child, SIGKILL);
        cannotWatch(program, "a pipe");
    }
    g_nSignalFd = signals[1];
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &action, nullptr);
    for (const int sig : kStopSignals)
        ::sigaction(sig, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    RunWatch watch(program, seconds, child, events[0], signals[0]);
    if (out[0] >= 0)
        watch.addOutput(out[0], 1);
    if (err[0] >= 0)
        watch.addOutput(err[0], 2);
    watch.run();
}

} // namespace

namespace testing_support {

void tellRunWatch(const char* kind, const std::string& text)
{
    if (g_nEventsFd < 0 || ::getpid() != g_nRunner)
        return;
    std::string line = kind;
    if (!text.empty())
        line += ' ' + text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += '\n';
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    errno = 0;
    if (writeAll(g_nEventsFd, line.data(), line.size()))
        return;
    // The watch no longer hears the run (a case closed the pipe's descriptor, as close_range(3,
    // ~0U, 0) does): what ran after could not be told, so the run ends here, failed, saying so;
    // the watch names where it was.
    const std::string said = std::string("\n[  FAILED  ] the run's events could not be told to its watch (descriptor ") +
                             std::to_string(g_nEventsFd) + ": " + std::strerror(errno) +
                             "; a case closed it, as closing every descriptor from 3 up does): the run ends here\n";
    writeAll(2, said.data(), said.size());
    ::_exit(1);
}

} // namespace testing_support
