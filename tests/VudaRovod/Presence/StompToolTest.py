#!/usr/bin/python3
"""vudarovod-stomp against a TLS STOMP server made here with Python's ssl module.

Usage: StompToolTest.py TOOL AUTHORITY_DIR [unittest names...]
"""
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOL = None
AUTHORITY = None


CONNECTED = b"CONNECTED\nsession:S-7\n\n\x00\n"


class Server(threading.Thread):
    """One TLS connection: records the frames received, answers CONNECT with the login reply
    (CONNECTED unless told otherwise; None: no answer; after any other reply, or none, the
    connection closes, or with stay_open stays open until the client closes it), and after
    SUBSCRIBE plays the frames given (each entry one write), then closes."""

    def __init__(self, certificate, writes, login_reply=CONNECTED, stay_open=False):
        super().__init__(daemon=True)
        self.login_reply = login_reply
        self.stay_open = stay_open
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(os.path.join(AUTHORITY, certificate + ".pem"),
                                     os.path.join(AUTHORITY, certificate + ".key"))
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.writes = writes
        self.received = []
        self.handshake_failed = False
        self.start()

    def frames(self, stream):
        pending = b""
        while True:
            while b"\x00" not in pending:
                chunk = stream.recv(65536)
                if not chunk:
                    return
                pending += chunk
            frame, _, pending = pending.partition(b"\x00")
            yield frame.lstrip(b"\n")

    def run(self):
        raw, _ = self.listener.accept()
        raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            stream = self.context.wrap_socket(raw, server_side=True)
        except (ssl.SSLError, OSError):
            self.handshake_failed = True
            return
        try:
            for frame in self.frames(stream):
                self.received.append(frame)
                command = frame.split(b"\n", 1)[0]
                if command == b"CONNECT":
                    if self.login_reply is not None:
                        stream.sendall(self.login_reply)
                    if self.login_reply != CONNECTED and not self.stay_open:
                        break
                elif command == b"SUBSCRIBE" and self.writes is not None:
                    for data in self.writes:
                        stream.sendall(data)
                        time.sleep(0.02)
                    self.writes = None
                    stream.settimeout(0.5)  # what follows (acknowledgements, sends), then the end
        except OSError:
            pass
        stream.close()


def run_tool(server, *extra):
    return subprocess.run([TOOL, "--host", "127.0.0.1", "--port", str(server.port), "--ca",
                           os.path.join(AUTHORITY, "ca.pem"), "--login", "player", "--passcode", "secret",
                           "--seconds", "20"] + list(extra),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


class StompToolTest(unittest.TestCase):
    def test_messages_are_printed_in_order_with_sorted_headers_and_escaped_bodies(self):
        first = b"MESSAGE\nmessage-id:1\ndestination:/queue/a\nz-last:\xc3\xa9t\xc3\xa9\n\nsplit\tbody\x00"
        server = Server("server", [first[:5], first[5:17], first[17:40], first[40:],
                                   b"MESSAGE\nmessage-id:2\ndestination:/queue/a\n\nsecond\x00"
                                   b"MESSAGE\nmessage-id:3\ndestination:/queue/a\n\nthird\x00"])
        result = run_tool(server, "--subscribe", "/queue/a", "--ack")
        server.join(10)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "CONNECTED session=S-7 body=\\x00\\x0a",
            "MESSAGE destination=/queue/a message-id=1 z-last=\u00e9t\u00e9 body=split\\x09body\\x00\\x0a",
            "MESSAGE destination=/queue/a message-id=2 body=second\\x00\\x0a",
            "MESSAGE destination=/queue/a message-id=3 body=third\\x00\\x0a",
        ])
        self.assertEqual(server.received, [
            b"CONNECT\nlogin:player\npasscode:secret\n\n",
            b"SUBSCRIBE\ndestination:/queue/a\nack:client\n\n",
            b"ACK\nmessage-id:1\n\n",
            b"ACK\nmessage-id:2\n\n",
            b"ACK\nmessage-id:3\n\n",
        ])

    def test_sends_go_out_after_the_login(self):
        server = Server("server", [])
        result = run_tool(server, "--send", "/queue/b=hello there", "--subscribe", "/queue/b")
        server.join(10)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(server.received, [
            b"CONNECT\nlogin:player\npasscode:secret\n\n",
            b"SUBSCRIBE\ndestination:/queue/b\nack:auto\n\n",
            b"SEND\ndestination:/queue/b\nexchange:amq.topic\n\nhello there\n",
        ])

    def test_a_self_signed_server_is_refused_before_it_hears_connect(self):
        server = Server("selfsigned", [])
        result = run_tool(server, "--subscribe", "/queue/a")
        server.join(10)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        line = result.stdout.decode()
        self.assertTrue(line.startswith("failed: kCFStreamErrorDomainSSL 18"), line)
        self.assertTrue(server.handshake_failed)
        self.assertEqual(server.received, [])

    def test_an_authority_file_that_cannot_be_used_fails_without_a_word_sent(self):
        for content in (None, b"not a certificate\n"):
            with self.subTest(content=content), tempfile.TemporaryDirectory() as folder:
                authority = os.path.join(folder, "authority.pem")
                if content is not None:
                    with open(authority, "wb") as out:
                        out.write(content)
                server = Server("server", [])
                result = subprocess.run([TOOL, "--host", "127.0.0.1", "--port", str(server.port), "--ca", authority,
                                         "--login", "player", "--passcode", "secret", "--seconds", "1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                server.join(10)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertTrue(result.stdout.decode().startswith("failed: "), result.stdout)
                self.assertEqual(server.received, [])

    def test_a_refused_connection_fails(self):
        unused = socket.socket()
        unused.bind(("127.0.0.1", 0))
        port = unused.getsockname()[1]
        unused.close()
        result = subprocess.run([TOOL, "--host", "127.0.0.1", "--port", str(port), "--login", "l",
                                 "--passcode", "p"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertTrue(result.stdout.decode().startswith("failed: POSIXErrorDomain 111"), result.stdout)

    def test_a_refused_or_unanswered_login_fails_and_nothing_more_is_sent(self):
        refusal = b"ERROR\nmessage:Bad CONNECT\ncontent-type:text/plain\n\nAccess refused for user 'player'\n\x00"
        refused = ["ERROR content-type=text/plain message=Bad CONNECT body=Access refused for user 'player'\\x0a\\x00\\x0a",
                   "failed: the server refused the login: Bad CONNECT: Access refused for user 'player'"]
        # (reply to CONNECT, whether the server then keeps the connection open, --seconds, lines)
        cases = [
            (refusal, False, 20, refused),
            # Refused and left open: the tool ends at once, long before its 600 seconds.
            (refusal, True, 600, refused),
            (b"ERROR\n\n\x00", False, 20, ["ERROR body=\\x00\\x0a", "failed: the server refused the login: no reason given"]),
            # No answer, then the connection closes: whatever the socket says of the close.
            (None, False, 600, ["failed: "]),
        ]
        for reply, stay_open, seconds, expected in cases:
            with self.subTest(reply=reply, stay_open=stay_open):
                server = Server("server", [], login_reply=reply, stay_open=stay_open)
                result = run_tool(server, "--subscribe", "/queue/a", "--send", "/queue/a=hi", "--seconds", str(seconds))
                self.assertEqual(result.returncode, 1, result.stdout)
                lines = result.stdout.decode().splitlines()
                self.assertEqual(lines[:-1], expected[:-1])
                self.assertTrue(lines and lines[-1].startswith(expected[-1]), lines)
                server.listener.close()
                server.join(10)
                self.assertEqual(server.received, [b"CONNECT\nlogin:player\npasscode:secret\n\n"])

    def test_heart_beats_print_nothing_and_a_frame_too_long_fails_and_says_why(self):
        longest = (16 << 20) + (64 << 10)
        beats = [b"\x00", b"\n\n\x00", b"MESSAGE\nmessage-id:1\n\nhi\x00", b"\n\x00"]
        message = ["CONNECTED session=S-7 body=\\x00\\x0a", "MESSAGE message-id=1 body=hi\\x00\\x0a"]
        # (what the server plays after the subscription, exit status, lines printed)
        cases = [
            (beats, 0, message),
            # A frame without its NUL past the longest one taken: the client cuts the connection.
            (beats + [b"MESSAGE\n\n" + b"x" * (longest + (1 << 20))], 1,
             message + ["failed: the server sent a frame longer than %d bytes" % longest]),
        ]
        for writes, status, lines in cases:
            with self.subTest(writes=len(writes)):
                server = Server("server", writes)
                result = run_tool(server, "--subscribe", "/queue/a")
                server.join(30)
                self.assertEqual(result.returncode, status, result.stdout)
                self.assertEqual(result.stdout.decode().splitlines(), lines)
                if status != 0:
                    self.assertIn(b"a frame longer than %d bytes" % longest, result.stderr)

    def test_bad_command_lines_are_refused(self):
        for args in ([], ["--host", "h", "--port", "x", "--login", "l", "--passcode", "p"],
                     ["--host", "h", "--port", "1", "--login", "l", "--passcode", "p", "--send", "nodest"],
                     ["--bogus"]):
            result = subprocess.run([TOOL] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(b"usage: vudarovod-stomp", result.stderr)


if __name__ == "__main__":
    TOOL, AUTHORITY = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
