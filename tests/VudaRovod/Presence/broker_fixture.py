#!/usr/bin/python3
"""Starts and stops a private message broker node for the presence tests.

Usage: broker_fixture.py start|stop|halt|restart DIR AUTHORITY_DIR

start: stops the node DIR describes, if any, makes DIR afresh and starts the broker's own start
script (not the packaged wrapper that changes user) as this user, with its own node name, AMQP,
STOMP-over-TLS, distribution and port-mapper ports, and its data, logs, configuration and
enabled-plugins files all under DIR. The node loads its users from a definitions file at boot:
"player" (passcode "secret") and "presence-player" (passcode "presence-token"), each with every
permission on the default virtual host. (Making a user with the broker's control script instead
starts an Erlang node per command, which on a loaded machine of two cores takes half a minute and
more.)
It waits (at most two minutes) until both users log in over STOMP, then writes DIR/state: "ready
PORT" or "skip REASON". (The node opens its STOMP port before it has imported the users and the
virtual host of its definitions: a login meanwhile is refused, and then the TLS handshakes stall
while the host starts, seconds on a loaded machine.) It always exits 0: a broker that cannot start
skips the tests that need it, with the reason.
stop: stops the node and its port mapper, whatever state they are in, and removes DIR.
halt and restart, for a test that needs the broker gone for a while: halt kills the node and its
port mapper at once and writes "halted" to DIR/state; restart starts them again as they were, on
the same ports, waits for the node as start does, writes DIR/state and prints it.

The node's port mapper runs in the node's own process group (not as the daemon the node would
start, in a session of its own that outlives it), and the node listens for other nodes on the
loopback address only: ending the group ends them both and closes every port they opened. A start,
restart, halt or stop stopped from outside (^C, kill -TERM) kills the node at once before it ends,
by the same signal. Where no test run marked the environment (CTest run by hand), it is marked as
the run of the CTest that started this script (tests/support/run_keeper.py): a node whose run ended
without stopping it is ended by the next run of scripts/test.
"""
import base64
import hashlib
import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import run_keeper  # noqa: E402 (found beside the tests' other support files)

START_SCRIPT = "/usr/lib/rabbitmq/bin/rabbitmq-server"
START_LIMIT = 120.0  # seconds
PEER_LIMIT_MS = 600000  # the broker's own waits on a client, past every test's limit
USERS = [("player", "secret"), ("presence-player", "presence-token")]
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)


def free_ports(count):
    sockets = []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


def password_hash(passcode):
    """The broker's stored form of a passcode: four bytes of salt, then the SHA-256 of the salt
    and the passcode, in base64."""
    salt = os.urandom(4)
    return base64.b64encode(salt + hashlib.sha256(salt + passcode.encode()).digest()).decode()


def write_definitions(path):
    with open(path, "w") as f:
        json.dump({
            "vhosts": [{"name": "/"}],
            "users": [{"name": login, "password_hash": password_hash(passcode),
                       "hashing_algorithm": "rabbit_password_hashing_sha256", "tags": []}
                      for login, passcode in USERS],
            "permissions": [{"user": login, "vhost": "/", "configure": ".*", "write": ".*", "read": ".*"}
                            for login, _ in USERS],
        }, f)


def write_state(folder, text):
    with open(os.path.join(folder, "state"), "w") as f:
        f.write(text + "\n")


def environment(folder, ports, node):
    amqp, stomp, dist, epmd = ports
    env = dict(os.environ)
    env.update({
        "HOME": folder,  # the node's cookie lives here
        "RABBITMQ_NODENAME": node,
        "RABBITMQ_NODE_IP_ADDRESS": "127.0.0.1",
        "RABBITMQ_NODE_PORT": str(amqp),
        "RABBITMQ_DIST_PORT": str(dist),
        "ERL_EPMD_PORT": str(epmd),
        "ERL_EPMD_ADDRESS": "127.0.0.1",
        "RABBITMQ_MNESIA_BASE": os.path.join(folder, "data"),
        "RABBITMQ_LOG_BASE": os.path.join(folder, "log"),
        "RABBITMQ_CONFIG_FILE": os.path.join(folder, "rabbitmq"),
        "RABBITMQ_ADVANCED_CONFIG_FILE": os.path.join(folder, "advanced.config"),
        "RABBITMQ_ENABLED_PLUGINS_FILE": os.path.join(folder, "enabled_plugins"),
        "RABBITMQ_PID_FILE": os.path.join(folder, "node.pid"),
        "RABBITMQ_CONF_ENV_FILE": os.path.join(folder, "rabbitmq-env.conf"),
        # The node serves the whole test run: a test program or check that starts it again (restart)
        # leaves it running when it ends (tests/support/run_keeper.py).
        "RAVELMOOR_RUN_FIXTURE": "1",
        # The port mapper is started by launch(), not by the node; other nodes are listened for
        # on the loopback address only.
        "RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS": "-start_epmd false -kernel inet_dist_use_interface {127,0,0,1}",
    })
    return env


# Starts the port mapper in the shell's own process group (a background job of a shell without job
# control stays in it), waits until it answers, and becomes the node's start script ($0): the node
# and its port mapper are one process group, which kill_node ends.
NODE_GROUP = ('epmd -port "$ERL_EPMD_PORT" -address 127.0.0.1 & mapper=$!; '
              'until epmd -port "$ERL_EPMD_PORT" -names >/dev/null 2>&1; do '
              'kill -0 "$mapper" 2>/dev/null || exit 1; sleep 0.1; done; exec "$0"')


def start(folder, authority):
    folder, authority = os.path.abspath(folder), os.path.abspath(authority)
    # A node an earlier start left running (ctest --repeat starts the fixture again without
    # stopping it) goes first: once its folder is gone nothing would ever stop it.
    stop(folder)
    os.makedirs(os.path.join(folder, "log"))
    if not os.access(START_SCRIPT, os.X_OK):
        write_state(folder, "skip the broker is not installed (%s)" % START_SCRIPT)
        return
    ports = free_ports(4)
    amqp, stomp, dist, epmd = ports
    with open(os.path.join(folder, "rabbitmq.conf"), "w") as f:
        f.write("listeners.tcp.default = 127.0.0.1:%d\n" % amqp)
        f.write("stomp.listeners.tcp = none\n")
        f.write("stomp.listeners.ssl.1 = 127.0.0.1:%d\n" % stomp)
        f.write("ssl_options.cacertfile = %s\n" % os.path.join(authority, "ca.pem"))
        f.write("ssl_options.certfile = %s\n" % os.path.join(authority, "server.pem"))
        f.write("ssl_options.keyfile = %s\n" % os.path.join(authority, "server.key"))
        f.write("ssl_options.verify = verify_none\n")
        f.write("ssl_options.fail_if_no_peer_cert = false\n")
        f.write("load_definitions = %s\n" % os.path.join(folder, "definitions.json"))
        f.write("loopback_users = none\n")
        # The broker closes a connection whose TLS handshake has not begun within 5 s, or that has
        # not logged in within 10 s: on a busy machine a healthy client can take longer. Its
        # limits here are past any test's own, so that no deadline but the test's decides.
        f.write("ssl_handshake_timeout = %d\n" % PEER_LIMIT_MS)
        f.write("stomp.login_timeout = %d\n" % PEER_LIMIT_MS)
        f.write("log.file.level = info\nlog.console = false\n")
    write_definitions(os.path.join(folder, "definitions.json"))
    with open(os.path.join(folder, "advanced.config"), "w") as f:
        f.write("[].\n")
    with open(os.path.join(folder, "enabled_plugins"), "w") as f:
        f.write("[rabbitmq_stomp].\n")
    open(os.path.join(folder, "rabbitmq-env.conf"), "w").close()
    with open(os.path.join(folder, "ports"), "w") as f:
        f.write("%d %d %d %d\n" % tuple(ports))
    with open(os.path.join(folder, "node"), "w") as f:
        f.write("ravelmoor-test-%d@localhost\n" % os.getpid())
    launch(folder, authority)


def launch(folder, authority):
    """Starts the node that DIR describes and waits until its users log in; writes DIR/state."""
    with open(os.path.join(folder, "ports")) as f:
        ports = [int(word) for word in f.read().split()]
    with open(os.path.join(folder, "node")) as f:
        node_name = f.read().strip()
    stomp = ports[1]
    output = open(os.path.join(folder, "log", "start-script.out"), "a")
    # Not stopped between the node's start and the note of its group, which a stop needs (the node
    # itself takes every signal).
    signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
    node = subprocess.Popen(["/bin/sh", "-c", NODE_GROUP, START_SCRIPT], env=environment(folder, ports, node_name),
                            stdout=output, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True, cwd=folder,
                            preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_SETMASK, []))
    with open(os.path.join(folder, "group"), "w") as f:
        f.write("%d\n" % node.pid)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, STOP_SIGNALS)

    context = ssl.create_default_context(cafile=os.path.join(authority, "ca.pem"))
    deadline = time.monotonic() + START_LIMIT
    waiting = list(USERS)
    while time.monotonic() < deadline:
        if node.poll() is not None:
            write_state(folder, "skip the broker stopped while starting (exit %d; see %s)"
                        % (node.returncode, os.path.join(folder, "log")))
            return
        try:
            if logs_in(stomp, context, *waiting[0]):
                waiting.pop(0)
                if not waiting:
                    write_state(folder, "ready %d" % stomp)
                    return
                continue
        except OSError:
            pass
        time.sleep(0.25)
    write_state(folder, "skip the broker did not log its users in over STOMP within %d seconds" % START_LIMIT)


def logs_in(port, context, login, passcode):
    """Whether a STOMP login over TLS is answered CONNECTED (not ERROR, a close or nothing for 5 s)."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
        with context.wrap_socket(raw, server_hostname="localhost") as stream:
            stream.sendall(("CONNECT\nlogin:%s\npasscode:%s\n\n\x00" % (login, passcode)).encode())
            reply = b""
            while b"\x00" not in reply:
                chunk = stream.recv(4096)
                if not chunk:
                    return False
                reply += chunk
            return reply.lstrip(b"\n").startswith(b"CONNECTED\n")


def kill_node(folder, grace):
    """Ends the node's process group: SIGTERM and up to `grace` seconds, then SIGKILL."""
    try:
        with open(os.path.join(folder, "group")) as f:
            group = int(f.read())
        if grace > 0:
            os.killpg(group, signal.SIGTERM)
            for _ in range(int(grace * 4)):
                os.killpg(group, 0)
                time.sleep(0.25)
        os.killpg(group, signal.SIGKILL)
        for _ in range(40):
            os.killpg(group, 0)
            time.sleep(0.25)
    except (OSError, ValueError):
        pass


def halt(folder):
    folder = os.path.abspath(folder)
    kill_node(folder, 0)
    write_state(folder, "halted")
    print("halted", flush=True)


def restart(folder, authority):
    folder, authority = os.path.abspath(folder), os.path.abspath(authority)
    launch(folder, authority)
    with open(os.path.join(folder, "state")) as f:
        print(f.read().strip(), flush=True)


def stop(folder):
    folder = os.path.abspath(folder)
    kill_node(folder, 10)
    try:
        with open(os.path.join(folder, "ports")) as f:
            epmd = f.read().split()[3]
        subprocess.run(["epmd", "-port", epmd, "-kill"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)
    except (OSError, IndexError, subprocess.SubprocessError):
        pass
    shutil.rmtree(folder, ignore_errors=True)


class Stopped(Exception):
    """The script was stopped from outside by the signal NUMBER."""

    def __init__(self, number):
        super().__init__(number)
        self.number = number


def stopped(number, _frame):
    raise Stopped(number)


def main(argv):
    run_keeper.mark_unmarked_run()
    for number in STOP_SIGNALS:
        signal.signal(number, stopped)
    try:
        if argv[0] == "start":
            start(argv[1], argv[2])
        elif argv[0] == "halt":
            halt(argv[1])
        elif argv[0] == "restart":
            restart(argv[1], argv[2])
        else:
            stop(argv[1])
    except Stopped as stop_signal:
        # Stopped from outside (^C, kill -TERM) while the node may run: it goes at once, never
        # left running with nothing to stop it; then this script ends by the same signal.
        signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
        kill_node(os.path.abspath(argv[1]), 0)
        signal.signal(stop_signal.number, signal.SIG_DFL)
        os.kill(os.getpid(), stop_signal.number)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, [stop_signal.number])


if __name__ == "__main__":
    main(sys.argv[1:])
