#!/usr/bin/python3
"""Runs build/tools/vudarovod-call against the local stand-in for the service, which checks every
signature with python3-oauthlib, and checks what the tool prints.

Usage: CallToolTest.py PATH_TO_VUDAROVOD_CALL [unittest arguments]"""
import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from fixture_client import FixtureTestCase  # noqa: E402

TOOL = sys.argv.pop(1)

ITEMS = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><resources>"
         "<pagination_header><current_page>2</current_page><total_pages>3</total_pages></pagination_header>"
         "<user><id>11</id><name>Mira</name></user>"
         "<server_notification><text>Hello from the server</text></server_notification>"
         "<gadget><id>99</id></gadget>"
         "<achievement><id>12</id><title>First</title></achievement>"
         "<user><id>13</id></user></resources>")
SECTIONS = ("<resource_sections>"
            "<resource_section><name>Friends</name><identifier>friends</identifier>"
            "<resources><user><id>1</id></user><user><id>2</id></user></resources></resource_section>"
            "<resource_section><name>All</name><identifier>everyone</identifier>"
            "<resources><achievement><id>3</id></achievement></resources></resource_section>"
            "</resource_sections>")


class CallToolTest(FixtureTestCase):
    def setUp(self):
        super().setUp()
        self.fixture.control("credentials", {"consumers": {"ck": "cs"}, "tokens": {"tk": "ts"}})

    def route(self, method, path, status, body):
        self.fixture.control("route", {"method": method, "path": path, "status": status, "body": body,
                                       "headers": {"Content-Type": "application/xml"}})

    def call(self, *args, approve=True, token=True):
        command = [TOOL, "--server", self.fixture.url, "--consumer-key", "ck", "--consumer-secret", "cs",
                   "--resource", "user", "--resource", "achievement"]
        if token:
            command += ["--token", "tk", "--token-secret", "ts"]
        if approve:
            command.append("--approve")
        result = subprocess.run(command + list(args), capture_output=True, timeout=60)
        return result.returncode, result.stdout.decode().splitlines()

    def requests(self):
        return json.loads(self.fixture.control("requests"))

    def test_a_reply_prints_its_status_header_and_known_resources_in_order(self):
        self.route("GET", "/users/@me/things.xml", 200, ITEMS)
        code, lines = self.call("GET", "users/@me/things.xml", "page=2", "filter=a b&c")
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines, ["status 200", "header 2/3", "resource user 11", "resource achievement 12",
                                 "resource user 13"])
        seen = self.requests()
        self.assertEqual(len(seen), 1)
        self.assertEqual(seen[0]["verdict"], "ok")
        self.assertEqual(seen[0]["token"], "tk")
        self.assertIn(["filter", "a b&c"], seen[0]["params"])

    def test_a_gzip_encoded_reply_is_read_like_any_other(self):
        self.fixture.control("route", {"method": "GET", "path": "/users/@me/things.xml", "status": 200, "body": ITEMS,
                                       "headers": {"Content-Type": "application/xml"}, "fault": "gzip"})
        code, lines = self.call("GET", "users/@me/things.xml")
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines, ["status 200", "header 2/3", "resource user 11", "resource achievement 12",
                                 "resource user 13"])

    def test_every_method_verifies(self):
        for method in ("POST", "PUT", "DELETE"):
            with self.subTest(method=method):
                self.route(method, "/things/1.xml", 201, "<resources><user><id>5</id></user></resources>")
                code, lines = self.call(method, "/things/1.xml", "thing[name]=Ode")
                self.assertEqual((code, lines), (0, ["status 201", "resource user 5"]))
        self.assertEqual([r["verdict"] for r in self.requests()], ["ok", "ok", "ok"])

    def test_a_sectioned_reply_prints_each_sections_identifier_before_its_resources(self):
        self.route("GET", "/sections.xml", 200, SECTIONS)
        code, lines = self.call("GET", "sections.xml")
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines, ["status 200", "section friends", "resource user 1", "resource user 2",
                                 "section everyone", "resource achievement 3"])

    def test_failures(self):
        self.route("GET", "/down.xml", 503, "<error>down</error>")
        self.assertEqual(self.call("GET", "down.xml"), (1, ["failed status 503"]))
        self.route("GET", "/broken.xml", 200, "<resources><user>")
        self.assertEqual(self.call("GET", "broken.xml"), (1, ["failed status 200"]))
        self.fixture.control("route", {"method": "GET", "path": "/cut.xml", "status": 200, "body": ITEMS,
                                       "fault": "drop"})
        code, lines = self.call("GET", "cut.xml")
        self.assertEqual(code, 1)
        self.assertEqual(len(lines), 1)
        self.assertRegex(lines[0], r"^failed error -[0-9]+$")

    def test_without_approval_the_request_is_refused_and_the_server_sees_nothing(self):
        self.route("GET", "/things.xml", 200, ITEMS)
        self.assertEqual(self.call("GET", "things.xml", approve=False), (2, ["refused"]))
        self.assertEqual(self.requests(), [])

    def test_without_a_token_the_request_goes_unauthenticated(self):
        self.route("GET", "/public.xml", 200, ITEMS)
        code, lines = self.call("GET", "public.xml", token=False)
        self.assertEqual(code, 0, lines)
        self.assertEqual(self.requests()[0]["token"], None)

    def test_bad_command_lines_are_refused(self):
        for args in (["GET"], ["FETCH", "x"], ["GET", "x", "novalue"], ["--type"], ["--frobnicate", "GET", "x"]):
            with self.subTest(args=args):
                code, _ = self.call(*args)
                self.assertEqual(code, 64)

    def test_paths_that_cannot_be_signed_as_given_are_refused_and_the_method_is_upper_cased(self):
        for path in ("things.xml?page=2", "things.xml#top", "users/../things.xml", "./things.xml", "users/./things.xml",
                     "things/.."):
            with self.subTest(path=path):
                code, _ = self.call("GET", path)
                self.assertEqual(code, 64)
        self.assertEqual(self.requests(), [], "nothing was sent")
        self.route("GET", "/things.xml", 200, ITEMS)
        self.route("POST", "/things.xml", 201, "<resources/>")
        self.assertEqual(self.call("get", "things.xml")[0], 0)
        self.assertEqual(self.call("Post", "things.xml", "a=1"), (0, ["status 201"]))
        self.assertEqual(self.call("fetch", "things.xml")[0], 64)
        seen = self.requests()
        self.assertEqual([(r["method"], r["verdict"]) for r in seen], [("GET", "ok"), ("POST", "ok")])


if __name__ == "__main__":
    unittest.main()
