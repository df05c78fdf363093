#!/usr/bin/python3
"""An icecast2 server of our own on 127.0.0.1 for the network-stream test, fed by a source.

Usage: zvon_icecast_fixture.py WORKDIR MP3FILE
Writes a private configuration into WORKDIR, starts icecast2 on a free port (as root its
changeowner setting drops to nobody), connects a source to /live.mp3 with HTTP PUT and Basic
authentication, sends the whole file, sets the stream title "Ice Artist - Ice Title", then
prints "port N", keeps the source connected until a line arrives on its standard input (the
listeners have connected), and stops icecast2 when its standard input closes. Exits with status 3 (printing "skip ...") when icecast2 is missing or does not start.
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


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    work, mp3 = sys.argv[1], sys.argv[2]
    binary = shutil.which("icecast2")
    if not binary:
        print("skip icecast2 is not installed", flush=True)
        return 3
    os.makedirs(os.path.join(work, "log"), exist_ok=True)
    os.chmod(work, 0o777)
    os.chmod(os.path.join(work, "log"), 0o777)
    port = free_port()
    owner = ""
    if os.geteuid() == 0:
        owner = "<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
    config = f"""<icecast>
  <location>test</location><admin>test@localhost</admin>
  <limits><clients>8</clients><sources>2</sources><queue-size>524288</queue-size>
    <burst-on-connect>1</burst-on-connect><burst-size>1048576</burst-size>
    <source-timeout>10</source-timeout><header-timeout>5</header-timeout></limits>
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
    server = subprocess.Popen([binary, "-c", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        source = None
        for _ in range(100):
            try:
                source = socket.create_connection(("127.0.0.1", port), timeout=1)
                break
            except OSError:
                time.sleep(0.05)
        if source is None:
            print("skip icecast2 did not start", flush=True)
            return 3
        auth = base64.b64encode(f"source:{PASSWORD}".encode()).decode()
        head = (f"PUT /live.mp3 HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nAuthorization: Basic {auth}\r\n"
                "Content-Type: audio/mpeg\r\nIce-Public: 0\r\nIce-Name: Zvon Test\r\nExpect: 100-continue\r\n\r\n")
        source.sendall(head.encode())
        reply = source.recv(4096).decode("latin-1")
        if " 100 " not in reply.split("\r\n")[0] and " 200 " not in reply.split("\r\n")[0]:
            print("skip source refused: " + reply.split("\r\n")[0], flush=True)
            return 3
        with open(mp3, "rb") as f:
            source.sendall(f.read())
        time.sleep(0.2)
        request = urllib.request.Request(
            f"http://127.0.0.1:{port}/admin/metadata?mount=/live.mp3&mode=updinfo&song=Ice%20Artist%20-%20Ice%20Title",
            headers={"Authorization": "Basic " + base64.b64encode(f"admin:{PASSWORD}".encode()).decode()})
        try:
            urllib.request.urlopen(request, timeout=5).read()
        except OSError:
            pass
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
