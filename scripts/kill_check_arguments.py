"""The command lines of the kill and hold checks under scripts/, checked as argparse
reads them: a value that cannot serve is refused in one line with status 2 before anything starts,
never met later as a traceback or as a check of nothing. And how the checks run the tool they
check: in a session of its own (what it starts goes with it), each wait for it under a limit of the
check's own; a tool that cannot be run, that runs past the limit, or that does not do the work the
check needs ends the check in one line (ToolFault, checked()), and so does a signal that ends the
check itself (SIGTERM, SIGHUP, SIGINT), its tools killed and its folders removed."""
import argparse
import os
import signal
import subprocess
import sys


class Parser(argparse.ArgumentParser):
    """argparse's parser whose refusal is one line: the program, the argument and what is wrong."""

    def error(self, message):
        sys.stderr.write("%s: %s (see --help)\n" % (self.prog, message))
        sys.exit(2)


def rounds(text):
    """A count of rounds, or of rounds between two starts: a whole number, 1 or more."""
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%s: not a whole number" % text)
    if value < 1:
        raise argparse.ArgumentTypeError("%d: at least 1 is needed" % value)
    return value


def seconds(text):
    """A time in seconds, more than 0 and finite."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%s: not a number of seconds" % text)
    if not 0 < value < float("inf"):
        raise argparse.ArgumentTypeError("%s: a finite time of more than 0 s is needed" % text)
    return value


def instant(text):
    """A moment in seconds from a start: 0 or more, and finite."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%s: not a number of seconds" % text)
    if not 0 <= value < float("inf"):
        raise argparse.ArgumentTypeError("%s: a finite time of 0 s or more is needed" % text)
    return value


def program(text):
    """A program that can be run, as an absolute path."""
    if not os.path.exists(text):
        raise argparse.ArgumentTypeError("%s: no such file" % text)
    if not os.path.isfile(text):
        raise argparse.ArgumentTypeError("%s: not a file" % text)
    if not os.access(text, os.X_OK):
        raise argparse.ArgumentTypeError("%s: not executable" % text)
    return os.path.abspath(text)


class ToolFault(Exception):
    """The tool let the check down: it cannot be run (status 2), it ran past the check's limit, or it
    did not do the work the check needs, so that nothing would be checked (status 1)."""

    def __init__(self, message, status=1):
        super().__init__(message)
        self.status = status


def limit_option(parser, default, what):
    """The check's --limit SECONDS: how long it waits for one run of the tool to do `what`."""
    parser.add_argument("--limit", type=seconds, default=default, metavar="SECONDS",
                        help="how long the check waits for %s (%g s unless given)" % (what, default))


# The signals that end a check before its end (kill's default, a closed terminal, Ctrl-C). The
# tool's session is its own, so they reach the check alone: the check ends what it started.
STOP_SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)

# The tools started and not yet ended (end()), ended with their sessions when the check is stopped.
_running = set()
# While a tool starts, a stop signal waits here (its number) until the tool is among _running: one
# that came between the start and the noting would leave the tool running, unknown to the check
# (on a busy machine, or a signal sent at once, the new tool runs before the start returns).
_starting = False
_deferred = []


class Stopped(BaseException):
    """The check was told to end by one of STOP_SIGNALS (a BaseException: no check's own handling
    of errors takes it for a fault of the tool)."""

    def __init__(self, number):
        super().__init__(number)
        self.number = number


def _stop(number, _frame):
    # Once: what the check does to end (its tools killed, its folders removed) is not cut short
    # by a second signal.
    for stop in STOP_SIGNALS:
        signal.signal(stop, signal.SIG_IGN)
    if _starting:
        _deferred.append(number)
        return
    raise Stopped(number)


def start(command, **options):
    """The tool started in a session of its own (subprocess.Popen's options); a ToolFault of
    status 2 when it cannot be run at all."""
    global _starting
    _starting = True
    fault = None
    try:
        process = subprocess.Popen(command, start_new_session=True, **options)
        _running.add(process)
    except OSError as error:
        fault = ToolFault("cannot run %s: %s" % (command[0], error.strerror or error), 2)
    finally:
        _starting = False
    if _deferred:
        raise Stopped(_deferred[0])
    if fault is not None:
        raise fault
    return process


def end(process):
    """Kills the process and whatever it started (its session) and waits for it."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()
    _running.discard(process)


def run(command, limit, what, **options):
    """Runs the tool to its end, its output captured (subprocess.CompletedProcess); a ToolFault
    naming `what` when it runs past the limit, killed then with all it started."""
    process = start(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options)
    try:
        out, err = process.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        end(process)
        process.communicate()
        raise ToolFault("%s did not end within %g s (--limit)" % (what, limit))
    end(process)  # whatever it left running
    return subprocess.CompletedProcess(command, process.returncode, out, err)


def checked(prog, check):
    """Runs the check (a function answering the exit status). A ToolFault ends it in one line: on
    standard error with status 2 for a tool that cannot be run, else on standard output, status 1.
    The check cleans up after itself (its folders, its processes) as the fault passes. So it does
    when one of STOP_SIGNALS ends it before its end: every tool it started is killed with its
    session, the check's caller removes its folders, and one line on standard error names the
    signal (status 128 + its number, as a shell reports a process the signal ended)."""
    for stop in STOP_SIGNALS:
        signal.signal(stop, _stop)
    try:
        return check()
    except ToolFault as fault:
        if fault.status == 2:
            sys.stderr.write("%s: %s\n" % (prog, fault))
        else:
            sys.stdout.write("%s: %s\n" % (prog, fault))
        return fault.status
    except Stopped as stopped:
        for process in list(_running):
            end(process)
        sys.stderr.write("%s: ended by %s before its end; nothing was checked to the end\n" %
                         (prog, signal.Signals(stopped.number).name))
        return 128 + stopped.number
