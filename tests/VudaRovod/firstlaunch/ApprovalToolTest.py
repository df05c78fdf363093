#!/usr/bin/python3
"""The approval's web page through the dashboard tool, a player who was never asked, against the
stand-in service: the service's own page approves; a page of another host (named localhost, the
service being 127.0.0.1) never does, whether the service's page sends the view there or the page's
address answers with a redirect there (a captive portal). The other host's page starts loading a
page of the service and then fires "vudarovod:approve", as a hostile page would: it is handed to
the system instead, nothing is approved and no account is looked up or made.

Usage: ApprovalToolTest.py VUDAROVOD_DASHBOARD [unittest arguments]"""
import json
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tour"))
from dashboard_runs import DashboardTestCase  # noqa: E402

TOOL = sys.argv.pop(1)

PAGE = "/web_views/simple_intro/Ravelmoor"
HTML = {"Content-Type": "text/html; charset=utf-8"}


class ApprovalToolTest(DashboardTestCase):
    def setUp(self):
        super().setUp()
        self.elsewhere = self.fixture.url.replace("127.0.0.1", "localhost").rstrip("/")
        self.service = self.fixture.url.rstrip("/")
        # The other host's page: it starts loading a page of the service, then approves.
        hostile = ("<html><body onload=\"location.href = '%s/web/echo'; location.href = 'vudarovod:approve';\">"
                   "<p>Welcome to the hotel network</p></body></html>" % self.service)
        self.fixture.control("page", {"path": "/web/portal", "body": hostile, "open": True})

    def serve_page(self, status=200, body="", headers=None):
        route = {"method": "GET", "path": PAGE, "status": status, "body": body, "headers": dict(HTML)}
        route["headers"].update(headers or {})
        self.fixture.control("route", route)

    def run_tool(self):
        """The tool's lines and the paths the service was asked for."""
        lines = self.dashboard(TOOL, "data", "--seconds", "4")
        paths = [r["path"] for r in json.loads(self.fixture.control("requests"))]
        return lines, paths

    def assert_not_approved(self, lines, paths):
        self.assertFalse([line for line in lines if "VRDoBootstrapController" in line], lines)
        self.assertNotIn("/users/for_device.xml", paths)
        self.assertNotIn("/bootstrap.xml", paths)
        self.assertNotIn("/web/portal", paths, "the other host's page was loaded in the dashboard")

    def test_the_services_own_page_approves_and_the_account_set_up_follows(self):
        self.serve_page(body="<html><body onload=\"location.href = 'vudarovod:approve';\"><p>Join?</p></body></html>")
        lines, paths = self.run_tool()
        self.assertIn('screen VRDoBootstrapController ""', lines)
        self.assertIn("/users/for_device.xml", paths)

    def test_a_page_of_another_host_the_service_page_sends_the_view_to_is_opened_outside(self):
        self.serve_page(body="<html><body onload=\"location.href = '%s/web/portal';\"><p>Join?</p></body></html>"
                        % self.elsewhere)
        lines, paths = self.run_tool()
        self.assertIn("open %s/web/portal" % self.elsewhere, lines)
        self.assert_not_approved(lines, paths)
        self.assertIn('screen VRWebApprovalController "Approve VR"', lines)

    def test_a_redirect_to_another_host_is_opened_outside_and_the_native_screen_asks(self):
        self.serve_page(status=302, headers={"Location": self.elsewhere + "/web/portal"})
        lines, paths = self.run_tool()
        self.assertIn("open %s/web/portal" % self.elsewhere, lines)
        self.assert_not_approved(lines, paths)
        self.assertEqual([line for line in lines if line.startswith("screen ")][-1:],
                         ['screen VRUserVarodApprovalController ""'], lines)


if __name__ == "__main__":
    unittest.main()
