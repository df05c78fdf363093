"""The test side of the local stand-in for the service: has vudarovod_fixture.py's spawner fork a
fresh server, learns its port from the line it prints, posts control requests to /_fixture/...
and stops it. The spawner, started with the first server, serves the whole test process (it
ends, and the servers still running with it, when the process ends)."""
import errno
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.request

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vudarovod_fixture.py")

_spawner = None
_spawner_lock = threading.Lock()


def _new_server():
    """(port, pid) of a fresh server from this process's spawner."""
    global _spawner
    with _spawner_lock:
        if _spawner is None or _spawner.poll() is not None:
            _spawner = subprocess.Popen(["/usr/bin/python3", SERVER, "--spawner"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
        _spawner.stdin.write(b"new\n")
        _spawner.stdin.flush()
        words = _spawner.stdout.readline().decode().split()
        return int(words[1]), int(words[3])


class Fixture:
    def __init__(self):
        port, self.pid = _new_server()
        self.url = "http://127.0.0.1:%d/" % port

    def control(self, path, data=None):
        """POSTs data as JSON (a GET when there is none); returns the reply's body."""
        body = json.dumps(data).encode() if data is not None else b""
        request = urllib.request.Request(self.url + "_fixture/" + path, data=body,
                                         method="POST" if data is not None else "GET")
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.read()

    def write_settings(self, folder, extra_elements=""):
        """Writes the bundle's settings file into the folder: this server as the API host, then
        any further elements."""
        with open(os.path.join(folder, "vudarovod_internal_settings.xml"), "w") as settings:
            settings.write("<?xml version='1.0'?><config><environment-release><server-url>%s</server-url>%s"
                           "</environment-release></config>\n" % (self.url, extra_elements))

    def login_service_settings(self, pages_host="localhost", pages_path=""):
        """The settings elements that point the outside login service's hosts at this server: its
        REST and video hosts and the session proxy's callback under 127.0.0.1, its web pages under
        pages_host, another name of the loopback host (their cookies apart from the service's;
        names ending in ".localhost" reach the loopback host too), below pages_path ("web/x/" for
        pages scripted under /web/x/ instead of the stand-in's own)."""
        pages = self.url.replace("127.0.0.1", pages_host) + pages_path
        return ("<facebook-api-url>%s</facebook-api-url><facebook-api-secure-url>%s</facebook-api-secure-url>"
                "<facebook-video-url>%s</facebook-video-url><facebook-web-url>%s</facebook-web-url>"
                "<facebook-callback-url>%s</facebook-callback-url>" % (self.url, self.url, self.url, pages, self.url))

    def close(self):
        """Stops the server, and returns once it is gone (its port refuses connections)."""
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                os.kill(self.pid, 0)
            except OSError as error:
                if error.errno == errno.ESRCH:
                    return
                raise
            time.sleep(0.01)
        raise RuntimeError("the stand-in service %d did not stop" % self.pid)


# The game's product key and secret, as the shell starts the client with them.
PRODUCT_KEY = "Qm7tRv2KpWz9LxHc4NbJ8e"
PRODUCT_SECRET = "T4kWn8QzRb2VhLc6XpJm9FsGd3YtKe7NaUq5BwZr1Hx"


class FixtureTestCase(unittest.TestCase):
    """One stand-in service for the test class, reset before each test."""

    @classmethod
    def setUpClass(cls):
        cls.fixture = Fixture()

    @classmethod
    def tearDownClass(cls):
        cls.fixture.close()

    def setUp(self):
        self.fixture.control("reset", {})


class SessionTestCase(FixtureTestCase):
    """A session of the game's client: its key known to the service, a bootstrap that logs user 42
    in with these extra fields, and a fresh folder with the bundle's settings in resources/."""
    BOOTSTRAP_FIELDS = {}
    SETTINGS = ""

    def setUp(self):
        super().setUp()
        self.fixture.control("credentials", {"consumers": {PRODUCT_KEY: PRODUCT_SECRET}})
        fields = {"polling_frequency_in_chat": "3", "polling_frequency_default": "30",
                  "access_token": "tok-42", "access_token_secret": "sec-42"}
        fields.update(self.BOOTSTRAP_FIELDS)
        self.fixture.control("bootstrap", {"fields": fields, "user": {"id": "42", "name": "Aster"}})
        self.root = tempfile.mkdtemp(prefix="vudarovod-tool-")
        self.resources = os.path.join(self.root, "resources")
        os.makedirs(self.resources)
        self.fixture.write_settings(self.resources, self.SETTINGS)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)
