"""The test side of the local stand-in for the service: starts vudarovod_fixture.py, learns its
port from the first line it prints, posts control requests to /_fixture/... and stops it when its
standard input closes."""
import json
import os
import subprocess
import urllib.request

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vudarovod_fixture.py")


class Fixture:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", SERVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.process.stdout.readline().decode()
        self.url = "http://127.0.0.1:%d/" % int(line.split()[1])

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

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
