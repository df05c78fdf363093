#!/usr/bin/python3
"""Runs build/tools/vudarovod-sign and checks every printed request's oauth_signature with
python3-oauthlib (oauth_oracle.py), then sends one to the local stand-in for the service, which
checks signatures the same way.

Usage: SignToolTest.py PATH_TO_VUDAROVOD_SIGN"""
import json
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import oauth_oracle  # noqa: E402

TOOL = sys.argv.pop(1)
BASE = ["--consumer-key", "ck ~", "--consumer-secret", "cs&é", "--timestamp", "1700000000", "--nonce",
        "0F8B8C4E-3C1D-4A5B-9E2F-1A2B3C4D5E6F"]


def sign(args):
    result = subprocess.run([TOOL] + args, capture_output=True, timeout=30)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return result.stdout


class SignToolTest(unittest.TestCase):
    def check(self, args, token_secret=""):
        printed = sign(args)
        method, url, headers, body = oauth_oracle.parse_request(printed)
        self.assertEqual(oauth_oracle.verdict(method, url, headers, body, "cs&é", token_secret), "ok", printed)
        return method, url, headers, body

    def test_get_with_awkward_values_names_and_repeats(self):
        for token in ([], ["--token", "tk", "--token-secret", "ts+/="]):
            with self.subTest(token=bool(token)):
                method, url, headers, body = self.check(
                    BASE + token + ["http://127.0.0.1:9/api/x", "text=a b~c*d", "same=2", "same=10", "same=é",
                                    "a.=dot", "a/=slash", "empty="], "ts+/=" if token else "")
                self.assertEqual(method, "GET")
                self.assertIn("text=a%20b~c%2Ad&same=2&same=10&same=%C3%A9&a.=dot&a%2F=slash&empty=&", url)
                self.assertIn("oauth_timestamp=1700000000", url)
                self.assertIn("oauth_nonce=0F8B8C4E-3C1D-4A5B-9E2F-1A2B3C4D5E6F", url)
                self.assertEqual("oauth_token=tk" in url, bool(token))
                self.assertEqual(body, b"")

    def test_form_post(self):
        method, url, headers, body = self.check(BASE + ["--method", "POST", "http://127.0.0.1:9/form", "a=1 2"])
        self.assertEqual(headers["content-type"], "application/x-www-form-urlencoded")
        self.assertTrue(body.startswith(b"a=1%202&"))
        self.assertEqual(url, "http://127.0.0.1:9/form")

    def test_multipart_post_with_a_blob_and_its_signature(self):
        with tempfile.NamedTemporaryFile(delete=False) as blob:
            blob.write(bytes(range(256)) * 3)
        try:
            method, url, headers, body = self.check(
                BASE + ["--token", "tk", "--token-secret", "ts", "--method", "POST", "--blob", "blob=%s:blob" % blob.name,
                        "http://127.0.0.1:9/upload", "note=x"], "ts")
        finally:
            os.unlink(blob.name)
        self.assertEqual(headers["content-type"], "multipart/form-data,boundary=hhfm9yi5zvd7qmuhc0jg")
        self.assertIn(b'name="blob_signature"', body)
        self.assertIn(b'filename="blob.blob"', body)
        self.assertIn(bytes(range(256)) * 3, body)

    def test_send_reaches_a_server_that_checks_signatures(self):
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "..", "support", "vudarovod_fixture.py")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            base = "http://127.0.0.1:%d" % int(server.stdout.readline().split()[1])

            def control(path, data):
                request = urllib.request.Request(base + path, data=json.dumps(data).encode(), method="POST")
                urllib.request.urlopen(request).read()

            control("/_fixture/credentials", {"consumers": {"ck": "cs"}, "tokens": {"tk": "ts"}})
            control("/_fixture/route", {"method": "GET", "path": "/hello", "status": 200, "body": "hi"})
            args = ["--consumer-key", "ck", "--consumer-secret", "cs", "--token", "tk", "--token-secret", "ts",
                    "--send", base + "/hello", "x=1 2"]
            result = subprocess.run([TOOL] + args, capture_output=True, text=True, timeout=30)
            self.assertEqual(result.stdout, "status 200\nhi", result.stderr)
            self.assertEqual(result.returncode, 0, result.stderr)
            wrong = [a if a != "cs" else "wrong" for a in args]
            result = subprocess.run([TOOL] + wrong, capture_output=True, text=True, timeout=30)
            self.assertEqual(result.stdout, "failed status 401\n", result.stderr)
            self.assertEqual(result.returncode, 1, result.stderr)
            # The server rebuilds the URL it signs from the request it gets: the same signature
            # for a URL written with capitals, user information or its scheme's default port.
            port = base.rsplit(":", 1)[1]
            for written in ("HTTP://127.0.0.1:%s/hello", "http://player:secret@127.0.0.1:%s/hello",
                            "hTTp://Player@LocalHost:%s/hello"):
                with self.subTest(url=written):
                    url = written % port
                    sent = [a if a != base + "/hello" else url for a in args]
                    result = subprocess.run([TOOL] + sent, capture_output=True, text=True, timeout=30)
                    self.assertEqual((result.stdout, result.returncode), ("status 200\nhi", 0), result.stderr)
        finally:
            server.stdin.close()
            server.wait(timeout=10)

    def test_a_reply_that_trickles_fails_at_the_deadline(self):
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "..", "support", "vudarovod_fixture.py")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            base = "http://127.0.0.1:%d" % int(server.stdout.readline().split()[1])
            request = urllib.request.Request(base + "/_fixture/credentials", method="POST",
                                             data=json.dumps({"consumers": {"ck": "cs"}}).encode())
            urllib.request.urlopen(request).read()
            # Its headers, then a byte every 50 ms for 10 s: never idle long enough for a time-out.
            request = urllib.request.Request(base + "/_fixture/route", method="POST", data=json.dumps(
                {"method": "GET", "path": "/trickle", "status": 200, "body": "t" * 200, "fault": "trickle",
                 "delay": 0.05}).encode())
            urllib.request.urlopen(request).read()
            args = ["--consumer-key", "ck", "--consumer-secret", "cs", "--send", "--seconds", "1", base + "/trickle"]
            result = subprocess.run([TOOL] + args, capture_output=True, text=True, timeout=60)
            self.assertEqual((result.stdout, result.returncode), ("failed error -1001\n", 1), result.stderr)
            self.assertIn("timed out", result.stderr)
        finally:
            server.stdin.close()
            server.wait(timeout=30)
        for seconds in ("0", "3601", "x", "1.5", ""):
            with self.subTest(seconds=seconds):
                result = subprocess.run([TOOL] + BASE + ["--send", "--seconds", seconds, "http://127.0.0.1:9/x"],
                                        capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn("--seconds", result.stderr)
        result = subprocess.run([TOOL] + BASE + ["--seconds", "5", "http://127.0.0.1:9/x"], capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(result.returncode, 2, "--seconds without --send")

    def test_paths_that_cannot_be_signed_as_given_are_refused_and_the_method_is_upper_cased(self):
        for url in ("http://127.0.0.1:9/api/x?page=2", "http://127.0.0.1:9/api/x#top", "http://127.0.0.1:9/api/../x",
                    "http://127.0.0.1:9/./api/x", "http://127.0.0.1:9/api/.."):
            with self.subTest(url=url):
                result = subprocess.run([TOOL] + BASE + [url], capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn("usage:", result.stderr)
        method, url, headers, body = self.check(BASE + ["--method", "post", "http://127.0.0.1:9/api/x", "a=1"])
        self.assertEqual(method, "POST")
        self.assertIn(b"a=1&", body)
        method, url, headers, body = self.check(BASE + ["--method", "delete", "http://127.0.0.1:9/api/x.y/z"])
        self.assertEqual(method, "DELETE")

    def test_dot_segments_written_as_escapes_are_refused_too(self):
        # A server may decode the path before it resolves its dot segments.
        for path in ("/api/%2e%2e/x", "/api/%2E%2E/x", "/api/.%2e/x", "/api/%2E./x", "/%2e/api/x", "/api/..%2fx",
                     "/api/..%2Fx", "/api/%2e%2e%2Fx", "/api/x/%2e%2e"):
            with self.subTest(path=path):
                result = subprocess.run([TOOL] + BASE + ["http://127.0.0.1:9" + path], capture_output=True, text=True,
                                        timeout=30)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn("segment", result.stderr)
        # Escapes that make no dot segment are sent as given.
        for path in ("/api/a%2fb", "/api/%2e%2e%2e", "/api/x%2e%2e", "/api/%2", "/api/%zz"):
            with self.subTest(path=path):
                result = subprocess.run([TOOL] + BASE + ["http://127.0.0.1:9" + path], capture_output=True, text=True,
                                        timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith("GET http://127.0.0.1:9" + path), result.stdout)

    def test_bad_command_lines_are_refused(self):
        for args in (["http://127.0.0.1/"], BASE + ["--token", "t", "http://127.0.0.1/"], BASE + ["--bogus"], BASE):
            with self.subTest(args=args):
                result = subprocess.run([TOOL] + args, capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn("usage:", result.stderr)

    def test_a_blob_that_cannot_be_read_is_refused_with_the_reason(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "missing")
            for path, reason in ((folder, "%s is a folder" % folder),
                                 (missing, "cannot read %s: No such file or directory" % missing)):
                with self.subTest(path=path):
                    result = subprocess.run([TOOL] + BASE + ["--blob", "blob=%s:application/octet-stream" % path,
                                                             "http://127.0.0.1:9/up"], capture_output=True, text=True,
                                            timeout=30)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertEqual(result.stderr, "vudarovod-sign: %s\n" % reason)
                    self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
