#!/usr/bin/python3
"""vudarovod-session's presence connection: the local stand-in service answers the bootstrap with
a presence queue, and a TLS STOMP server of this test's own (stomp_script_server.Broker, with the
test authority's certificate) logs the client in, sees its subscription, pushes an online player
and sees the acknowledgement.

Usage: PresenceToolTest.py PATH_TO_VUDAROVOD_SESSION AUTHORITY_DIR [unittest arguments]"""
import os
import subprocess
import sys
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from fixture_client import SessionTestCase  # noqa: E402
from stomp_script_server import Broker  # noqa: E402

TOOL = sys.argv.pop(1)
AUTHORITY = sys.argv.pop(1)

BOB_ONLINE = (b"MESSAGE\nmessage-id:m-bob\ndestination:/queue/tool-42\n\n"
              b"<resources><user><id>7</id><name>Bob</name><online>1</online></user></resources>\x00")


class PresenceToolTest(SessionTestCase):
    BOOTSTRAP_FIELDS = {"initialize_presence_service": "1", "pipe_http_over_presence_service": "0",
                        "presence_queue": "/queue/tool-42"}
    SETTINGS = "<presence-host>localhost</presence-host>"

    def setUp(self):
        super().setUp()
        self.frames = []
        self.lock = threading.Lock()

    def on_frame(self, number, command, headers, body):
        with self.lock:
            self.frames.append((command, headers))
        if command == "SUBSCRIBE":
            self.broker.send(number, BOB_ONLINE)

    def test_the_session_logs_in_subscribes_and_hears_a_player_come_online(self):
        self.broker = Broker(os.path.join(AUTHORITY, "server.pem"), os.path.join(AUTHORITY, "server.key"),
                             self.on_frame, lambda text: None)
        command = [TOOL, "--resources", self.resources, "--data-dir", os.path.join(self.root, "data"), "--approve",
                   "--seconds", "8", "--presence-port", str(self.broker.port),
                   "--ca", os.path.join(AUTHORITY, "ca.pem")]
        result = subprocess.run(command, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        lines = result.stdout.decode().splitlines()
        self.assertIn("bootstrap online", lines)
        self.assertIn("presence connected", lines)
        self.assertIn("notice Bob is online", lines)
        self.assertLess(lines.index("presence connected"), lines.index("notice Bob is online"))
        with self.lock:
            frames = list(self.frames)
        commands = [command for command, _ in frames]
        self.assertEqual(commands[:2], ["CONNECT", "SUBSCRIBE"])
        self.assertEqual(dict(frames[0][1]), {"login": "42", "passcode": "tok-42"})
        self.assertEqual(dict(frames[1][1]), {"destination": "/queue/tool-42", "auto-delete": "true",
                                              "exclusive": "true", "ack": "client"})
        acks = [dict(headers) for command, headers in frames if command == "ACK"]
        self.assertEqual(acks, [{"message-id": "m-bob"}])

    def test_bad_presence_options_are_refused(self):
        for args in (["--presence-port", "0"], ["--presence-port", "70000"], ["--presence-port", "x"],
                     ["--presence-port"], ["--ca", ""], ["--ca"]):
            command = [TOOL, "--resources", self.resources, "--data-dir", self.root] + args
            result = subprocess.run(command, capture_output=True, timeout=30)
            self.assertEqual(result.returncode, 64, args)
            self.assertIn(b"usage: vudarovod-session", result.stderr)


if __name__ == "__main__":
    unittest.main()
