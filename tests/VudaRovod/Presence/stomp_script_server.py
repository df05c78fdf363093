#!/usr/bin/python3
"""A scripted STOMP server over TLS for fault tests: one connection, one scenario.

Usage: stomp_script_server.py CERT KEY SCENARIO
Prints "PORT n" once listening on 127.0.0.1, then "received COMMAND" for each frame the client
sends. After CONNECT it answers CONNECTED (session "S-1") and plays the scenario.
"""
import socket
import ssl
import sys
import time

MESSAGE = b"MESSAGE\nmessage-id:7\ndestination:/queue/a\n\nhello\x00"

SCENARIOS = {
    # one frame written one byte at a time, then a second frame behind a line feed
    "cut": [("bytes", MESSAGE), ("send", b"\nMESSAGE\nmessage-id:8\n\nsecond\x00")],
    # two frames in one segment
    "two": [("send", MESSAGE + b"MESSAGE\nmessage-id:8\ndestination:/queue/a\n\nworld\x00")],
    # a header line without ":", an unknown command, bytes that are not UTF-8, then a good frame
    "bad": [("send", b"MESSAGE\nno colon here\nmessage-id:1\n\nfirst\x00"
                     b"SHOUT\nx:y\n\n\x00"
                     b"MESSAGE\nmessage-id:\xff\xfe\n\nbroken\x00"
                     b"MESSAGE\nmessage-id:last\n\nok\x00")],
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


def main():
    cert, key, scenario = sys.argv[1], sys.argv[2], sys.argv[3]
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
