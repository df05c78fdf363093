#!/usr/bin/python3
"""A scripted STOMP server over TLS for fault tests: one connection, one scenario.

Usage: stomp_script_server.py CERT KEY SCENARIO
Prints "PORT n" once listening on 127.0.0.1, then "received COMMAND" for each frame the client
sends. After CONNECT it answers CONNECTED (session "S-1") and plays the scenario.

The scenario "serve" is driven by its standard input instead, over any number of connections one
after another (class Broker, also used directly by Python tests). It prints:
  connected N                      connection N (from 1) finished its TLS handshake
  frame N COMMAND\tname:value...\tbody:BODY   a frame it received (BODY escaped as below)
  closed N                         the client closed connection N
and reads lines:
  send N FRAME                     writes the escaped frame bytes to connection N
  close N                          closes connection N
  refuse                           answers the next CONNECT with ERROR "refused" instead
  hangup COUNT                     closes each of the next COUNT connections as soon as its TLS
                                   handshake is done (reported "connected N", then "closed N");
                                   answered "hangup COUNT" once in force
Escapes, both ways: \\ for a backslash, \n, \t and \0 for line feed, tab and NUL.
CONNECT is answered with CONNECTED, session "S-N", by itself.
"""
import socket
import ssl
import sys
import threading
import time

MESSAGE = b"MESSAGE\nmessage-id:7\ndestination:/queue/a\n\nhello\x00"

SCENARIOS = {
    # one frame written one byte at a time, then a second frame behind a line feed
    "cut": [("bytes", MESSAGE), ("send", b"\nMESSAGE\nmessage-id:8\n\nsecond\x00")],
    # two frames in one segment
    "two": [("send", MESSAGE + b"MESSAGE\nmessage-id:8\ndestination:/queue/a\n\nworld\x00")],
    # a header line without ":", an unknown command, bytes that are not UTF-8 (delivered as they
    # are), then a good frame
    "bad": [("send", b"MESSAGE\nno colon here\nmessage-id:1\n\nfirst\x00"
                     b"SHOUT\nx:y\n\n\x00"
                     b"MESSAGE\nmessage-id:\xff\xfe\n\nbroken\x00"
                     b"MESSAGE\nmessage-id:last\n\nok\x00")],
    # a body with NULs of its content-length written one byte at a time, three heart-beat line
    # feeds, an empty body of its length, a body that is not UTF-8, then a good frame
    "lengths": [("bytes", b"MESSAGE\ncontent-length:8\nmessage-id:n1\n\none\x00two\x00\x00"),
                ("send", b"\n\n\nMESSAGE\nmessage-id:beats\n\nafter three\x00"
                         b"MESSAGE\ncontent-length:0\nmessage-id:empty\n\n\x00"
                         b"MESSAGE\nmessage-id:latin\n\ncaf\xe9\x00"
                         b"\nMESSAGE\nmessage-id:last\n\nok\x00")],
    "receipt": [("send", b"RECEIPT\nreceipt-id:r-9\n\n\x00"
                         b"ERROR\nmessage:bad thing\n\ndetails here\x00"
                         b"MESSAGE\nmessage-id:after\n\nstill here\x00")],
    # a frame cut short by the connection dropping
    "drop": [("send", b"MESSAGE\nmessage-id:1\n\nhal"), ("close", None)],
    # stops reading and keeps the connection open
    "noread": [("sleep", 120)],
    # says nothing more, reads on
    "silent": [("drain", None)],
}


def read_frame(stream, pending):
    while b"\x00" not in pending:
        chunk = stream.recv(65536)
        if not chunk:
            return None, pending
        pending += chunk
    frame, _, rest = pending.partition(b"\x00")
    return frame.lstrip(b"\n"), rest


def escape(data):
    return (data.replace(b"\\", b"\\\\").replace(b"\n", b"\\n").replace(b"\t", b"\\t")
            .replace(b"\x00", b"\\0").decode("utf-8", "backslashreplace"))


def unescape(text):
    out = bytearray()
    data = text.encode("utf-8")
    i = 0
    while i < len(data):
        c = data[i:i + 1]
        if c == b"\\" and i + 1 < len(data):
            out += {b"n": b"\n", b"t": b"\t", b"0": b"\x00"}.get(data[i + 1:i + 2], data[i + 1:i + 2])
            i += 2
        else:
            out += c
            i += 1
    return bytes(out)


def parse(frame):
    """(command, [(name, value)], body) of one frame's bytes without its NUL."""
    head, _, body = frame.partition(b"\n\n")
    lines = head.split(b"\n")
    headers = [tuple(line.decode("utf-8", "replace").split(":", 1)) if b":" in line else (line.decode(), "")
               for line in lines[1:]]
    return lines[0].decode("utf-8", "replace"), headers, body


class Broker:
    """TLS STOMP connections accepted one after another. Each received frame goes to on_frame(n,
    command, headers, body) and each event to on_event(text); CONNECT is answered by itself."""

    def __init__(self, cert, key, on_frame, on_event):
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.on_frame, self.on_event = on_frame, on_event
        self.streams = {}
        self.lock = threading.Lock()
        self.refuse_next = False
        self.hangups = 0  # connections still to close as soon as they are made
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        number = 0
        while True:
            try:
                raw, _ = self.listener.accept()
            except OSError:
                return
            number += 1
            threading.Thread(target=self.serve, args=(number, raw), daemon=True).start()

    def serve(self, number, raw):
        raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            stream = self.context.wrap_socket(raw, server_side=True)
        except (ssl.SSLError, OSError) as error:
            self.on_event("handshake failed %d %s" % (number, error))
            return
        with self.lock:
            self.streams[number] = stream
            hangup = self.hangups > 0
            self.hangups -= 1 if hangup else 0
        self.on_event("connected %d" % number)
        if hangup:
            self.close(number)
        pending = b""
        while True:
            try:
                frame, pending = read_frame(stream, pending)
            except (ssl.SSLError, OSError):
                frame = None
            if frame is None:
                self.on_event("closed %d" % number)
                return
            command, headers, body = parse(frame)
            self.on_frame(number, command, headers, body)
            if command == "CONNECT":
                with self.lock:
                    refuse, self.refuse_next = self.refuse_next, False
                self.send(number, b"ERROR\nmessage:refused\n\nnot today\x00" if refuse
                          else b"CONNECTED\nsession:S-%d\n\n\x00" % number)

    def send(self, number, data):
        with self.lock:
            stream = self.streams.get(number)
        if stream is not None:
            try:
                stream.sendall(data)
            except (ssl.SSLError, OSError):
                pass

    def close(self, number):
        with self.lock:
            stream = self.streams.pop(number, None)
        if stream is not None:
            try:
                stream.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            stream.close()


def serve_from_stdin(cert, key):
    output = threading.Lock()

    def say(text):
        with output:
            print(text, flush=True)

    def on_frame(number, command, headers, body):
        fields = [command] + ["%s:%s" % (name, value) for name, value in headers] + ["body:" + escape(body)]
        say("frame %d %s" % (number, "\t".join(fields)))

    broker = Broker(cert, key, on_frame, say)
    say("PORT %d" % broker.port)
    for line in sys.stdin:
        words = line.rstrip("\n").split(" ", 2)
        if words[0] == "send" and len(words) == 3:
            broker.send(int(words[1]), unescape(words[2]))
        elif words[0] == "close" and len(words) >= 2:
            broker.close(int(words[1]))
        elif words[0] == "refuse":
            with broker.lock:
                broker.refuse_next = True
        elif words[0] == "hangup" and len(words) >= 2:
            with broker.lock:
                broker.hangups = int(words[1])
            say("hangup %d" % int(words[1]))


def main():
    cert, key, scenario = sys.argv[1], sys.argv[2], sys.argv[3]
    if scenario == "serve":
        serve_from_stdin(cert, key)
        return
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    raw, _ = listener.accept()
    raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        stream = context.wrap_socket(raw, server_side=True)
    except (ssl.SSLError, OSError) as error:
        print("handshake failed %s" % error, flush=True)
        return
    frame, pending = read_frame(stream, b"")
    if frame is None:
        return
    print("received %s" % frame.split(b"\n", 1)[0].decode(), flush=True)
    stream.sendall(b"CONNECTED\nsession:S-1\n\n\x00")
    for action, data in SCENARIOS[scenario]:
        if action == "bytes":
            for i in range(len(data)):
                stream.sendall(data[i:i + 1])
                time.sleep(0.002)
        elif action == "send":
            stream.sendall(data)
        elif action == "close":
            stream.close()
            return
        elif action == "sleep":
            time.sleep(data)
        elif action == "drain":
            while True:
                frame, pending = read_frame(stream, pending)
                if frame is None:
                    return
                print("received %s" % frame.split(b"\n", 1)[0].decode(), flush=True)
    while True:
        frame, pending = read_frame(stream, pending)
        if frame is None:
            return
        print("received %s" % frame.split(b"\n", 1)[0].decode(), flush=True)


if __name__ == "__main__":
    main()
