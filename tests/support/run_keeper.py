#!/usr/bin/python3
"""What a test run starts ends with it, however the run ends: the processes below a run, in any
process group or session, and those an earlier run left behind.

  run_keeper.py BUILD FILTER... -- COMMAND...
      (scripts/test runs it so: BUILD the build folder, COMMAND CTest's command line, FILTER
      scripts/name-skipped-cases FILE.) Ends what an earlier run of BUILD left running, saying so
      on standard error; then runs COMMAND with its standard output going through FILTER (as
      `COMMAND | FILTER` would), as the subreaper of everything COMMAND starts: a process that
      leaves its parent (a server in a session of its own, a daemon) comes back to this one. When
      COMMAND has ended, everything left below the run but FILTER is killed, and FILTER is let
      finish. SIGINT, SIGTERM, SIGHUP and SIGQUIT are passed on to the processes of the run in this
      process's group (those a terminal's ^C reaches; one sent by the terminal itself reached them
      already); once they have ended (10 s at most) the rest is killed, and the keeper ends by the
      same signal. Otherwise its status is COMMAND's, or FILTER's when COMMAND's is 0.

Every process of a run carries the run's mark in its environment (RAVELMOOR_TEST_RUN, "PID START
FOLDER": the process whose life is the run, its start time in clock ticks after boot, and the folder
the run is in). A run no process marked (a test program or CTest run by hand) is marked by the watch
of each test program, the checks' runner and the broker's fixture as the run of the process that
started them, in the folder they run in. What a run cannot catch (SIGKILL) is found by its mark by
the next run of the same build folder, or of any build once the folder is gone: marked by a run
whose process has ended."""
import ctypes
import os
import signal
import sys
import time

MARK = "RAVELMOOR_TEST_RUN"
# In the environment of a server that serves the whole run, not the program or check that started
# it (the presence tests' broker, which a case stops and starts again): a program's watch and the
# checks' runner leave it to the run.
RUN_FIXTURE = "RAVELMOOR_RUN_FIXTURE=1"
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
PR_SET_CHILD_SUBREAPER = 36
SI_KERNEL = 0x80   # si_code of a signal the kernel sent: a terminal's ^C, sent to its whole group
GRACE = 10.0       # seconds the run's processes have to end after a stop signal, or once killed


class Process:
    __slots__ = ("pid", "state", "parent", "group", "start")

    def __init__(self, pid, fields):
        self.pid = pid
        self.state = fields[0].decode()
        self.parent = int(fields[1])
        self.group = int(fields[2])
        self.start = int(fields[19])


def process(pid):
    """The process PID as /proc/PID/stat tells it, or None when there is none."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as stat:
            return Process(pid, stat.read().rsplit(b")", 1)[1].split())
    except (OSError, IndexError, ValueError):
        return None


def processes():
    """{pid: Process} of every process there is now."""
    table = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            found = process(int(entry))
            if found is not None:
                table[found.pid] = found
    return table


def alive(pid, start):
    """Whether the process that had number PID and START time still runs."""
    found = process(pid)
    return found is not None and found.start == start and found.state not in "ZX"


def mark_of(pid):
    """(owner pid, owner start, folder) of the run that marked the process PID, or None."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as environ:
            variables = environ.read().split(b"\0")
    except OSError:
        return None
    prefix = MARK.encode() + b"="
    for variable in variables:
        if variable.startswith(prefix):
            words = variable[len(prefix):].decode(errors="replace").split(" ", 2)
            try:
                return int(words[0]), int(words[1]), words[2] if len(words) > 2 else ""
            except (ValueError, IndexError):
                return None
    return None


def serves_the_run(pid):
    """Whether the process PID's environment holds RUN_FIXTURE."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as environ:
            return RUN_FIXTURE.encode() in environ.read().split(b"\0")
    except OSError:
        return False


def mark_run(pid, folder):
    """Marks the environment (and so every process started from here on) with the run of PID."""
    found = process(pid)
    if found is not None:
        os.environ[MARK] = "%d %d %s" % (pid, found.start, folder)


def mark_unmarked_run():
    """Where no run marked the environment, marks it with the run of the process that started
    this one (CTest, a shell), in the folder this one runs in."""
    if not os.environ.get(MARK):
        mark_run(os.getppid(), os.getcwd())


def become_subreaper():
    """Makes this process the one that receives every process below it whose parent ends."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def descendants(table, root):
    """The pids below ROOT in TABLE."""
    children = {}
    for found in table.values():
        children.setdefault(found.parent, []).append(found.pid)
    below, waiting = [], list(children.get(root, []))
    while waiting:
        pid = waiting.pop()
        below.append(pid)
        waiting.extend(children.get(pid, []))
    return below


def reap(statuses=None):
    """Reaps every child that has ended, noting its wait status in STATUSES."""
    while True:
        try:
            pid, status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return
        if statuses is not None:
            statuses[pid] = status


def end_children(spare=(), statuses=None, seconds=GRACE, leave_run_fixtures=False):
    """Kills every child of this process but those in SPARE (and, with LEAVE_RUN_FIXTURES, the
    servers of the whole run), and then the children they leave to it (a subreaper receives them),
    until none is left or SECONDS have passed; reaps them all. Only children are signalled: a child
    not yet reaped cannot have handed its number on."""
    me = os.getpid()
    until = time.monotonic() + seconds
    while True:
        reap(statuses)
        children = [found.pid for found in processes().values()
                    if found.parent == me and found.pid not in spare and found.state not in "ZX"
                    and not (leave_run_fixtures and serves_the_run(found.pid))]
        if not children or time.monotonic() > until:
            return
        for pid in children:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.01)


def leftovers(build):
    """[(pid, start, command)] of the processes a run of BUILD left running (or a run of a folder
    no longer there): marked by a run whose process has ended. Never this process or one it runs
    under."""
    build = os.path.realpath(build)
    table = processes()
    mine = set()
    pid = os.getpid()
    while pid in table and pid not in mine:
        mine.add(pid)
        pid = table[pid].parent
    left = []
    for found in table.values():
        if found.pid in mine or found.state in "ZX":
            continue
        mark = mark_of(found.pid)
        if mark is None or not mark[2] or alive(mark[0], mark[1]):
            continue
        folder = os.path.realpath(mark[2])
        if folder == build or folder.startswith(build + os.sep) or not os.path.isdir(folder):
            left.append((found.pid, found.start, command_of(found.pid)))
    return left


def command_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            words = cmdline.read().split(b"\0")
        return os.path.basename(words[0].decode(errors="replace")) or "?"
    except OSError:
        return "?"


def end_leftovers(build):
    """Kills what an earlier run left (leftovers(BUILD)), each through a descriptor of the process
    itself once its start time shows it is the one found; waits for them to go (10 s at most).
    Returns [(pid, command)] of those it ended."""
    ended = []
    for pid, start, command in leftovers(build):
        try:
            handle = os.pidfd_open(pid)
        except OSError:
            continue
        try:
            if alive(pid, start):
                signal.pidfd_send_signal(handle, signal.SIGKILL)
                ended.append((pid, start, command))
        except OSError:
            pass
        finally:
            os.close(handle)
    until = time.monotonic() + GRACE
    while any(alive(pid, start) for pid, start, _ in ended) and time.monotonic() < until:
        time.sleep(0.05)
    return [(pid, command) for pid, _, command in ended]


def pass_on(number, spare):
    """Sends the signal to the processes below this one in its process group, but SPARE."""
    table = processes()
    group = os.getpgrp()
    for pid in descendants(table, os.getpid()):
        if pid not in spare and table[pid].group == group:
            try:
                os.kill(pid, number)
            except ProcessLookupError:
                pass


def spawn(argv, stdin=None, stdout=None):
    """Starts ARGV (found on the PATH) with the stop signals, SIGPIPE and SIGXFSZ at their
    defaults and no signal blocked."""
    actions = []
    if stdin is not None:
        actions.append((os.POSIX_SPAWN_DUP2, stdin, 0))
    if stdout is not None:
        actions.append((os.POSIX_SPAWN_DUP2, stdout, 1))
    return os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions, setsigmask=(),
                           setsigdef=STOP_SIGNALS + (signal.SIGPIPE, signal.SIGXFSZ, signal.SIGCHLD))


def exit_status(status):
    return 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)


def keep(build, filter_argv, argv):
    for number in STOP_SIGNALS:
        signal.signal(number, signal.SIG_DFL)
    waited = set(STOP_SIGNALS) | {signal.SIGCHLD}
    signal.pthread_sigmask(signal.SIG_BLOCK, waited)

    ended = end_leftovers(build)
    if ended:
        sys.stderr.write("scripts/test: an earlier run of %s left %d process%s running, ended now: %s\n" %
                         (build, len(ended), "" if len(ended) == 1 else "es",
                          ", ".join("%d (%s)" % pair for pair in ended)))
        sys.stderr.flush()
    become_subreaper()
    mark_run(os.getpid(), build)

    read_end, write_end = os.pipe()
    try:
        filter_pid = spawn(filter_argv, stdin=read_end)
        os.close(read_end)
        command_pid = spawn(argv, stdout=write_end)
        os.close(write_end)
    except OSError as error:
        sys.stderr.write("scripts/test: cannot run %s: %s\n" % (error.filename or argv[0], error.strerror))
        end_children()
        return 127

    statuses = {}
    stop = None
    spare = {filter_pid}

    def take(seconds):
        nonlocal stop
        info = signal.sigtimedwait(waited, seconds)
        reap(statuses)
        if info is not None and info.si_signo != signal.SIGCHLD:
            stop = info.si_signo
            if info.si_code != SI_KERNEL:
                pass_on(stop, spare)

    while command_pid not in statuses:
        take(1.0)
    if stop is not None:
        # The run's own processes (the tests' watches and runners) pass the signal on and end once
        # what they run has.
        until = time.monotonic() + GRACE
        group = os.getpgrp()
        while time.monotonic() < until:
            table = processes()
            if not [pid for pid in descendants(table, os.getpid())
                    if pid not in spare and table[pid].group == group and table[pid].state not in "ZX"]:
                break
            take(0.1)
    end_children(spare, statuses)
    # The filter ends once every writer of its input has: they have all been killed.
    until = time.monotonic() + GRACE
    while filter_pid not in statuses and time.monotonic() < until:
        take(0.5)
    if filter_pid not in statuses:
        end_children((), statuses)

    if stop is not None:
        sys.stdout.flush()
        sys.stderr.flush()
        signal.signal(stop, signal.SIG_DFL)
        os.kill(os.getpid(), stop)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, [stop])
        return 128 + stop
    status = exit_status(statuses[command_pid])
    return status if status != 0 else exit_status(statuses.get(filter_pid, 0))


def main(argv):
    if "--" in argv[1:]:
        split = argv.index("--", 1)
        if split >= 2 and split + 1 < len(argv):
            return keep(argv[0], argv[1:split], argv[split + 1:])
    sys.stderr.write("usage: run_keeper.py BUILD FILTER... -- COMMAND...\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
