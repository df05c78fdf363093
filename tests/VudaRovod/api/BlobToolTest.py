#!/usr/bin/python3
"""Runs build/tools/vudarovod-blob: pack and unpack against Python's zlib, and the S3 transfers
against the plain test server (../support/plain_http_server.py), whose email package reads the
uploaded form.

Usage: BlobToolTest.py PATH_TO_VUDAROVOD_BLOB [unittest arguments]"""
import os
import random
import resource
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.request
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "support", "plain_http_server.py")
TOOL = sys.argv.pop(1)
MAGIC = b"VRZLHDR0"


def container(raw):
    return MAGIC + struct.pack("<I", len(raw)) + zlib.compress(raw)


def unpack(stored):
    if len(stored) >= 12 and stored.startswith(MAGIC):
        raw = zlib.decompress(stored[12:])
        assert len(raw) == struct.unpack("<I", stored[8:12])[0]
        return raw
    return stored


def samples():
    noise = random.Random(5)
    text = "".join("wave %d: goblins %d, gold %d\n" % (i, i * 3 % 17, i * 250) for i in range(120)).encode()
    return {
        "run": b"\x00" * 50000,
        "text": text,
        "noise": bytes(noise.getrandbits(8) for _ in range(3000)),
        "ten bytes": b"0123456789",
        "one byte": b"x",
    }


class Server:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", SERVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.url = "http://127.0.0.1:%d" % int(self.process.stdout.readline().decode().split()[1])

    def get(self, path):
        with urllib.request.urlopen(self.url + path, timeout=10) as reply:
            return reply.read()

    def post(self, path, body):
        with urllib.request.urlopen(urllib.request.Request(self.url + path, data=body, method="POST"), timeout=10) as reply:
            return reply.read()

    def stop(self):
        self.process.stdin.close()
        self.process.wait(10)


class BlobToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as source:
            return source.read()

    def run_tool(self, *args, file_limit=None):
        def fill_the_disk():
            # No file of the tool may grow past the limit (as a shell's `ulimit -f` sets it): its
            # writes fail as on a full disk, and its signal must not end the tool.
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))
        result = subprocess.run([TOOL] + list(args), capture_output=True, timeout=60,
                                preexec_fn=fill_the_disk if file_limit is not None else None)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_pack_and_unpack_agree_with_pythons_zlib(self):
        for name, raw in samples().items():
            with self.subTest(sample=name):
                self.write("raw", raw)
                self.assertEqual(self.run_tool("pack", self.path("raw"), self.path("packed")), (0, "", ""))
                packed = self.read("packed")
                self.assertEqual(unpack(packed), raw)
                if len(zlib.compress(raw)) + 12 < len(raw):
                    self.assertEqual(packed, container(raw))
                else:
                    self.assertEqual(packed, raw)
                self.write("python", container(raw))
                self.assertEqual(self.run_tool("unpack", self.path("python"), self.path("back")), (0, "", ""))
                self.assertEqual(self.read("back"), raw)

    def test_a_blob_that_begins_with_the_magic_is_packed_as_a_container(self):
        noise = random.Random(3)
        cases = {
            "magic and noise": MAGIC + bytes(noise.getrandbits(8) for _ in range(40)),
            "magic and a zero size": MAGIC + struct.pack("<I", 0) + b"twelve bytes and more",
            "a packed container": container(b"wave 3;" * 100),
            "the magic alone": MAGIC,
        }
        for name, raw in cases.items():
            with self.subTest(case=name):
                self.write("raw", raw)
                self.assertEqual(self.run_tool("pack", self.path("raw"), self.path("packed")), (0, "", ""))
                packed = self.read("packed")
                self.assertEqual(packed, container(raw))
                self.assertEqual(unpack(packed), raw)
                self.assertEqual(self.run_tool("unpack", self.path("packed"), self.path("back")), (0, "", ""))
                self.assertEqual(self.read("back"), raw)

    def test_a_damaged_container_is_refused_without_writing(self):
        good = container(b"z" * 4000)
        cases = {
            "declares more": good[:8] + struct.pack("<I", 4001) + good[12:],
            "declares fewer": good[:8] + struct.pack("<I", 3999) + good[12:],
            "cut short": good[:-6],
            "declares 4 GB": good[:8] + struct.pack("<I", 0xFFFFFFFF) + good[12:],
            "not zlib": MAGIC + struct.pack("<I", 10) + b"not a zlib stream",
            "junk after the stream": good + b"junk",
            "a second stream after the first": good + good[12:],
        }
        for name, damaged in cases.items():
            with self.subTest(case=name):
                self.write("damaged", damaged)
                code, out, err = self.run_tool("unpack", self.path("damaged"), self.path("never"))
                self.assertEqual(code, 1)
                self.assertEqual(out, "")
                self.assertIn("damaged container", err)
                self.assertFalse(os.path.exists(self.path("never")))

    def test_s3_upload_prints_its_status_and_sends_a_form_python_reads(self):
        server = Server()
        try:
            raw = samples()["text"]
            self.write("blob", raw)
            code, out, err = self.run_tool("s3-upload", "--action", server.url + "/blobs/tool", "--key", "scores/7.blob",
                                           "--access-key-id", "AKID", "--acl", "private", "--policy", "cG9saWN5",
                                           "--signature", "c2ln", self.path("blob"))
            self.assertEqual((code, out), (0, "status 201\n"), err)
            self.assertEqual(server.get("/form/tool").decode(),
                             "field key scores/7.blob\nfield AWSAccessKeyId AKID\nfield acl private\n"
                             "field policy cG9saWN5\nfield signature c2ln\n"
                             "file file test.blob \"application/octet-stream\" %s\n" % raw.hex())
            code, out, _ = self.run_tool("s3-upload", "--action", server.url + "/status/403", "--key", "k",
                                         "--access-key-id", "a", "--acl", "b", "--policy", "c", "--signature", "d",
                                         self.path("blob"))
            self.assertEqual((code, out), (1, "failed status 403\n"))
        finally:
            server.stop()

    def test_s3_download_unpacks_a_python_container_and_reports_a_missing_blob(self):
        server = Server()
        try:
            raw = samples()["run"]
            server.post("/pycontainer/made-by-python", raw)
            code, out, err = self.run_tool("s3-download", server.url + "/blobs/made-by-python", self.path("out"))
            self.assertEqual((code, out), (0, "status 200\n"), err)
            self.assertEqual(self.read("out"), raw)
            code, out, _ = self.run_tool("s3-download", server.url + "/blobs/missing", self.path("missing"))
            self.assertEqual((code, out), (1, "failed status 404\n"))
            self.assertFalse(os.path.exists(self.path("missing")))
            code, out, _ = self.run_tool("s3-download", "http://127.0.0.1:1/nobody", self.path("missing"))
            self.assertEqual((code, out), (1, "failed status 0\n"))
        finally:
            server.stop()

    def test_s3_download_of_a_compressed_or_empty_reply(self):
        server = Server()
        try:
            # A gzip-encoded reply: the blob itself arrives, not its 47-odd bytes of gzip.
            for name, raw in (("text", samples()["text"]), ("container", container(b"wave 3;" * 200))):
                with self.subTest(reply=name):
                    server.post("/blobs/" + name, raw)
                    code, out, err = self.run_tool("s3-download", server.url + "/gzipped/" + name, self.path(name))
                    self.assertEqual((code, out), (0, "status 200\n"), err)
                    self.assertEqual(self.read(name), unpack(raw))
            # An empty reply holds no blob, and says so.
            server.post("/blobs/empty", b"")
            code, out, err = self.run_tool("s3-download", server.url + "/blobs/empty", self.path("empty"))
            self.assertEqual((code, out), (1, "failed status 200\n"))
            self.assertEqual(err, "vudarovod-blob: the downloaded blob is damaged: the blob is empty\n")
            self.assertFalse(os.path.exists(self.path("empty")))
            # A container with bytes after its stream is damaged.
            server.post("/blobs/followed", container(b"z" * 4000) + b"junk")
            code, out, err = self.run_tool("s3-download", server.url + "/blobs/followed", self.path("followed"))
            self.assertEqual((code, out), (1, "failed status 200\n"))
            self.assertIn("4 bytes follow the end of the zlib stream", err)
            self.assertFalse(os.path.exists(self.path("followed")))
        finally:
            server.stop()

    def test_a_failed_download_says_why_on_standard_error(self):
        server = Server()
        try:
            cases = [
                # A gzip bomb: 80 KB that would inflate to 80 MB.
                ("gzip bomb", "/gzip-zeros/80000000", 200,
                 "vudarovod-blob: the transfer failed: The reply is longer than any this program takes."),
                ("70 MB", "/zeros/70000000", 0,
                 "vudarovod-blob: the transfer failed: The reply is longer than any this program takes."),
                ("no blob", "/blobs/missing", 404, "vudarovod-blob: the server answered with status 404"),
            ]
            for name, path, status, reason in cases:
                with self.subTest(case=name):
                    code, out, err = self.run_tool("s3-download", server.url + path, self.path("never"))
                    self.assertEqual((code, out), (1, "failed status %d\n" % status))
                    self.assertTrue(err.startswith(reason), err)
                    self.assertEqual(err.count("\n"), 1, err)
                    self.assertFalse(os.path.exists(self.path("never")))
        finally:
            server.stop()
        code, out, err = self.run_tool("s3-download", "http://127.0.0.1:1/nobody", self.path("never"))
        self.assertEqual((code, out), (1, "failed status 0\n"))
        self.assertTrue(err.startswith("vudarovod-blob: the transfer failed: Could not connect to the server."), err)

    def test_a_full_disk_leaves_the_previous_output_whole(self):
        # Outputs smaller than a stream's buffer (written only when closed) and larger.
        noise = random.Random(7)
        self.write("raw", bytes(noise.getrandbits(8) for _ in range(3000)))
        self.write("stored", container(b"wave 9;" * 4000))
        server = Server()
        try:
            server.post("/pycontainer/big", bytes(noise.getrandbits(8) for _ in range(20000)))
            for args in (["pack", self.path("raw")], ["unpack", self.path("stored")],
                         ["s3-download", server.url + "/blobs/big"]):
                with self.subTest(command=args[0]):
                    self.write("out", b"the previous output")
                    code, _, err = self.run_tool(*(args + [self.path("out")]), file_limit=1024)
                    self.assertEqual(self.read("out"), b"the previous output")
                    self.assertEqual(sorted(os.listdir(self.dir.name)), ["out", "raw", "stored"])
                    self.assertEqual(code, 1, err)
                    self.assertEqual(err, "vudarovod-blob: cannot write %s: File too large\n" % self.path("out"))
        finally:
            server.stop()

    def test_a_folder_where_a_file_belongs_is_refused_with_the_reason(self):
        folder = self.path("folder")
        os.mkdir(folder)
        self.write("in", b"wave 1;" * 100)
        for command in ("pack", "unpack"):
            with self.subTest(command=command, folder="IN"):
                code, out, err = self.run_tool(command, folder, self.path("never"))
                self.assertEqual((code, out), (64, ""))
                self.assertIn("vudarovod-blob: %s is a folder" % folder, err)
                self.assertFalse(os.path.exists(self.path("never")))
            with self.subTest(command=command, folder="OUT"):
                code, out, err = self.run_tool(command, self.path("in"), folder)
                self.assertEqual((code, out, err), (1, "", "vudarovod-blob: %s is a folder\n" % folder))
                self.assertEqual(os.listdir(folder), [])
        code, _, err = self.run_tool("s3-upload", "--action", "http://127.0.0.1:9/x", "--key", "k", "--access-key-id", "a",
                                     "--acl", "b", "--policy", "c", "--signature", "d", folder)
        self.assertEqual(code, 64)
        self.assertIn("vudarovod-blob: %s is a folder" % folder, err)

    def test_bad_command_lines_are_refused(self):
        self.write("in", b"x")
        for args in ([], ["pack"], ["pack", self.path("in")], ["squeeze", "a", "b"], ["unpack", self.path("nope"), "o"],
                     ["s3-upload", self.path("in")], ["s3-upload", "--action"], ["s3-download", "http://x/"],
                     ["pack", "--frobnicate", "a", "b"]):
            with self.subTest(args=args):
                code, _, _ = self.run_tool(*args)
                self.assertEqual(code, 64)


if __name__ == "__main__":
    unittest.main()
