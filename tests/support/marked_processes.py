"""What the tests of a run's end look at from outside the run: the processes that carry a variable
of the test's own in their environment (every process a run starts inherits it, in any process
group or session), and the ports they listen on, from /proc."""
import os


def live(with_environment=False):
    """{pid: (parent pid, command line, environment variables or None)} of every live process
    (neither a zombie nor dead)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
            if fields[0] in (b"Z", b"X"):
                continue
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                command = [word.decode(errors="replace") for word in cmdline.read().split(b"\0") if word]
            environment = None
            if with_environment:
                with open("/proc/%s/environ" % entry, "rb") as environ:
                    environment = environ.read().split(b"\0")
            found[int(entry)] = (int(fields[1]), command, environment)
        except (OSError, IndexError, ValueError):
            continue
    return found


def marked(name, value):
    """{pid: command line} of the live processes whose environment holds NAME=VALUE."""
    wanted = ("%s=%s" % (name, value)).encode()
    return {pid: command for pid, (_, command, environment) in live(True).items() if wanted in environment}


def parent_of(pid):
    found = live().get(pid)
    return found[0] if found else None


def listening():
    """{socket inode: port} of every TCP socket listening on this machine (IPv4 and IPv6)."""
    found = {}
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as lines:
                next(lines)
                for line in lines:
                    fields = line.split()
                    if fields[3] == "0A":  # LISTEN
                        found[int(fields[9])] = int(fields[1].rsplit(":", 1)[1], 16)
        except OSError:
            continue
    return found


def ports_of(pids):
    """The ports the processes PIDS listen on."""
    sockets = listening()
    ports = set()
    for pid in pids:
        try:
            descriptors = os.listdir("/proc/%d/fd" % pid)
        except OSError:
            continue
        for descriptor in descriptors:
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, descriptor))
            except OSError:
                continue
            if target.startswith("socket:[") and int(target[8:-1]) in sockets:
                ports.add(sockets[int(target[8:-1])])
    return ports
