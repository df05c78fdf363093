#!/usr/bin/python3
"""An icecast2 server of our own on 127.0.0.1 for the network-stream test, fed by a source.

Usage: zvon_icecast_fixture.py WORKDIR MP3FILE
Writes a private configuration into WORKDIR, starts icecast2 on a free port (as root its
changeowner setting drops to nobody), connects a source to /live.mp3 with HTTP PUT and Basic
authentication, sends the whole file, sets the stream title "Ice Artist - Ice Title", then
prints "port N" once a listener of its own has received the whole file from the mount, keeps
the source connected until a line arrives on its standard input (the listeners have
connected), and stops icecast2 when its standard input closes. Exits with status 3 (printing
"skip ...") when icecast2 is missing or does not start.
"""
import base64
import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.request

PASSWORD = "zvon-source"
SAFETY_SECONDS = 60  # bounds every wait below; none of them lasts longer than its event
# How long icecast2 waits for a source that sends nothing (ours, once it has sent the file, until
# the test's listener has connected) and for a client's request head: past the test's own limit,
# so that on a busy machine no deadline of the server's decides.
PEER_SECONDS = 600


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_config(work, port):
    owner = ""
    if os.geteuid() == 0:
        owner = "<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
    config = f"""<icecast>
  <location>test</location><admin>test@localhost</admin>
  <limits><clients>8</clients><sources>2</sources><queue-size>524288</queue-size>
    <burst-on-connect>1</burst-on-connect><burst-size>1048576</burst-size>
    <source-timeout>{PEER_SECONDS}</source-timeout><header-timeout>{PEER_SECONDS}</header-timeout></limits>
  <authentication><source-password>{PASSWORD}</source-password>
    <admin-user>admin</admin-user><admin-password>{PASSWORD}</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <mount><mount-name>/live.mp3</mount-name><icy-metadata-interval>4096</icy-metadata-interval></mount>
  <fileserve>0</fileserve>
  <paths><basedir>{work}</basedir><logdir>{work}/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
    <pidfile>{work}/icecast.pid</pidfile></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot>{owner}</security>
</icecast>
"""
    path = os.path.join(work, "icecast.xml")
    with open(path, "w") as f:
        f.write(config)
    return path


def admin(port, path):
    """The body of an admin page of our own server (its password proves it is ours), or None."""
    request = urllib.request.Request(f"http://127.0.0.1:{port}/admin/{path}", headers={
        "Authorization": "Basic " + base64.b64encode(f"admin:{PASSWORD}".encode()).decode()})
    try:
        return urllib.request.urlopen(request, timeout=SAFETY_SECONDS).read().decode("latin-1")
    except OSError:
        return None


def start(binary, work, data):
    """icecast2 on a free port with a source that has sent data and the title: (server, source,
    port), or (None, None, why) when this try failed. Every wait ends at the event it waits for; the
    deadlines are safety nets only."""
    port = free_port()
    server = subprocess.Popen([binary, "-c", write_config(work, port)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    source = None

    def fail(why):
        if source is not None:
            source.close()
        server.terminate()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        return None, None, why

    # Up once our own server answers its admin page: the port may have gone to another
    # program between free_port() and icecast2 binding it, and then icecast2 has exited.
    deadline = time.monotonic() + SAFETY_SECONDS
    while "<icestats>" not in (admin(port, "stats") or ""):
        if server.poll() is not None or time.monotonic() > deadline:
            return fail("icecast2 did not start")
        time.sleep(0.02)
    try:
        source = socket.create_connection(("127.0.0.1", port), timeout=SAFETY_SECONDS)
        auth = base64.b64encode(f"source:{PASSWORD}".encode()).decode()
        head = (f"PUT /live.mp3 HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nAuthorization: Basic {auth}\r\n"
                "Content-Type: audio/mpeg\r\nIce-Public: 0\r\nIce-Name: Zvon Test\r\nExpect: 100-continue\r\n\r\n")
        source.sendall(head.encode())
        reply = source.recv(4096).decode("latin-1")
        if " 100 " not in reply.split("\r\n")[0] and " 200 " not in reply.split("\r\n")[0]:
            return fail("source refused: " + reply.split("\r\n")[0])
        source.sendall(data)
    except OSError as error:
        return fail(f"the source could not connect: {error}")
    # The mount holds the whole file once a listener of our own gets it as its burst: the
    # generic format handler passes its source on in blocks of 1,400 bytes, keeping back a
    # partial last block until more data comes.
    whole = len(data) - len(data) % 1400
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=SAFETY_SECONDS) as probe:
            probe.sendall(f"GET /live.mp3 HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
            received = b""
            while b"\r\n\r\n" not in received or len(received.split(b"\r\n\r\n", 1)[1]) < whole:
                chunk = probe.recv(65536)
                if not chunk:
                    break
                received += chunk
    except OSError as error:
        return fail(f"the mount did not serve the file: {error}")
    if b"\r\n\r\n" not in received or len(received.split(b"\r\n\r\n", 1)[1]) < whole:
        return fail("the mount did not serve the whole file")
    if "successful" not in (admin(port, "metadata?mount=/live.mp3&mode=updinfo&song=Ice%20Artist%20-%20Ice%20Title")
                            or ""):
        return fail("icecast2 took no title")
    return server, source, port


def main():
    work, mp3 = sys.argv[1], sys.argv[2]
    binary = shutil.which("icecast2")
    if not binary:
        print("skip icecast2 is not installed", flush=True)
        return 3
    os.makedirs(os.path.join(work, "log"), exist_ok=True)
    os.chmod(work, 0o777)
    os.chmod(os.path.join(work, "log"), 0o777)
    with open(mp3, "rb") as f:
        data = f.read()
    # A server that loses its port to another program, or dies while it takes its source (as
    # icecast2 now and then does on a busy machine), is started again on another.
    for _ in range(3):
        server, source, port = start(binary, work, data)
        if server is not None:
            break
    if server is None:
        print("skip " + port, flush=True)
        return 3
    try:
        print(f"port {port}", flush=True)
        # Listeners that connect now get the whole file as their burst; the first line on the
        # standard input makes the source leave, which ends their streams.
        sys.stdin.readline()
        source.close()
        sys.stdin.read()
    finally:
        server.terminate()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.kill()
    return 0

if __name__ == "__main__":
    sys.exit(main())
