#!/usr/bin/python3
"""The outside login service through build/tools/vudarovod-dashboard against the stand-in service:
the login dialog over the dashboard, the e-mail and password typed into its page, the session the
service's proxy hands out saved in the data folder (its secret in the keychain file), resumed by a
later run, and a logout that removes the login pages' cookies and leaves the service's.

Usage: FacebookLoginToolTest.py VUDAROVOD_DASHBOARD [unittest arguments]"""
import html
import os
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tour"))
from dashboard_runs import DashboardTestCase  # noqa: E402

TOOL = sys.argv.pop(1)

# The dialog lies over the portrait dashboard, upright on the screen turned to 320 x 480: the
# e-mail field, the password field and the "Log In" button of the stand-in's login page.
EMAIL_FIELD = (134, 135)
PASSWORD_FIELD = (134, 187)
LOG_IN = (63, 227)
CLOSE = (286, 31)
EXPIRES = 1893456123  # seconds since 1970: kept to the second


def login_script(email, password, close=False):
    """The taps and typing of one login, from frame 60 (the page has loaded by 1 s); with close,
    the dialog's close button is tapped at frame 120."""
    lines = []
    for frame, (x, y), text in ((60, EMAIL_FIELD, email), (70, PASSWORD_FIELD, password)):
        lines += ["%d press %d %d" % (frame, x, y), "%d release %d %d" % (frame + 1, x, y), "%d text %s" % (frame + 4, text)]
    lines += ["90 press %d %d" % LOG_IN, "91 release %d %d" % LOG_IN]
    if close:
        lines += ["120 press %d %d" % CLOSE, "121 release %d %d" % CLOSE]
    return "\n".join(lines) + "\n"


def saved(data):
    """The login's saved record: the user defaults entries and the keychain items it keeps."""
    with sqlite3.connect(os.path.join(data, "userdefaults.sqlite")) as db:
        defaults = dict(db.execute("SELECT key, value FROM entries WHERE key LIKE 'userdefault.FBSession%' "
                                   "OR key = 'userdefault.FBUserId'").fetchall())
    with sqlite3.connect(os.path.join(data, "keychain.sqlite")) as db:
        secrets = db.execute("SELECT account, value FROM items WHERE security_domain = 'FBLink'").fetchall()
    return {k[len("userdefault."):]: bytes(v) for k, v in defaults.items()}, [(a, bytes(v)) for a, v in secrets]


class FacebookLoginToolTest(DashboardTestCase):
    def setUp(self):
        super().setUp()
        self.fixture.write_settings(self.resources, self.fixture.login_service_settings())
        self.fixture.control("login_service", {"uid": "1000123", "expires": EXPIRES})

    def run_login(self, data, email="player@example.com", password="secret", *args, close=False):
        script = os.path.join(self.root, data + "-login.txt")
        with open(script, "w") as f:
            f.write(login_script(email, password, close))
        return self.dashboard(TOOL, data, "--approve", "--facebook-login", "--input", script, "--seconds", "5", *args)

    def verdicts(self, path):
        return [r["verdict"] for r in self.requests() if r["path"] == path]

    def requests(self):
        import json
        return json.loads(self.fixture.control("requests"))

    def test_the_dialog_over_the_dashboard_logs_in_and_the_session_is_saved_then_resumed(self):
        picture = os.path.join(self.root, "dialog.png")
        lines = self.run_login("data", "player@example.com", "secret", "--screenshot-at", "1.5=" + picture)
        self.assert_a_picture(picture)
        self.assertIn("facebook login 1000123", lines)
        self.assertIn("facebook dialog succeeded", lines)
        # The form went with the test cookie, the token through the service's proxy.
        posted = [r for r in self.requests() if r["path"] == "/login.php" and r["method"] == "POST"]
        self.assertEqual(len(posted), 1)
        self.assertEqual(posted[0]["verdict"], "login")
        self.assertIn(["email", "player@example.com"], posted[0]["params"])
        self.assertEqual(self.verdicts("/fbconnect/get_session"), ["proxy"])

        data = os.path.join(self.root, "data")
        defaults, secrets = saved(data)
        self.assertEqual(defaults["FBUserId"], b"i1000123")
        self.assertTrue(defaults["FBSessionKey"].startswith(b"ssk-"))
        self.assertEqual(defaults["FBSessionExpires"], b"t%d" % (EXPIRES - 978307200))
        self.assertNotIn("FBSessionSecret", defaults)
        self.assertEqual(len(secrets), 1)
        self.assertEqual(secrets[0][0], "FBSessionSecret")
        self.assertTrue(secrets[0][1].startswith(b"ss-"))

        # A later run resumes it without a dialog; its logout removes the record.
        lines = self.dashboard(TOOL, "data", "--approve", "--facebook-login", "--facebook-logout-at", "1", "--seconds", "2")
        self.assertIn("facebook resumed 1000123", lines)
        self.assertNotIn("facebook dialog succeeded", lines)
        self.assertIn("facebook logout", lines)
        self.assertEqual(saved(data), ({}, []))

    def test_a_logout_removes_the_login_hosts_cookies_and_nothing_else(self):
        lines = self.run_login("data", "player@example.com", "secret", "--facebook-logout-at", "4")
        self.assertIn("facebook login 1000123", lines)
        at = lines.index("facebook logout")
        # The login pages' cookies (test_cookie, c_user, xs) went; the service's proxy cookie stayed.
        self.assertEqual(lines[at + 1], "facebook cookies login 0 service 1")

    def test_a_logout_removes_the_login_cookies_kept_on_the_login_hosts_parent_domain(self):
        # The login pages on www.fblink.localhost keep the player's login on fblink.localhost, as
        # a login service keeps its session on its parent domain: a logout that left them would
        # leave the next login dialog logged in as this player.
        self.fixture.write_settings(self.resources, self.fixture.login_service_settings("www.fblink.localhost"))
        self.fixture.control("login_service", {"cookie_domain": "fblink.localhost"})
        lines = self.run_login("data", "player@example.com", "secret", "--facebook-logout-at", "4")
        self.assertIn("facebook login 1000123", lines)
        at = lines.index("facebook logout")
        self.assertEqual(lines[at + 1], "facebook cookies login 0 service 1")

    def test_the_login_page_hands_only_web_pages_to_the_system(self):
        # A hostile login page "clicks" its own links from a script, unasked: a local file,
        # a page written into its link, another program's scheme and a web page.
        links = ["file:///etc/passwd", "data:text/html,<b>hello</b>", "smb://share.fblink.example/x",
                 "https://help.fblink.example/"]
        anchors = "".join('<a id="l%d" href="%s">link</a>' % (i, html.escape(link)) for i, link in enumerate(links))
        clicks = "".join("document.getElementById('l%d').click();" % i for i in range(len(links)))
        self.fixture.write_settings(self.resources, self.fixture.login_service_settings(pages_path="web/fb/"))
        self.fixture.control("page", {"path": "/web/fb/login.php", "open": True,
                                      "body": "<html><body>%s<script>%s</script></body></html>" % (anchors, clicks)})
        lines = self.dashboard(TOOL, "data", "--approve", "--facebook-login", "--seconds", "2")
        self.assertIn("/web/fb/login.php", [r["path"] for r in self.requests()])
        self.assertEqual([line for line in lines if line.startswith("open ")], ["open https://help.fblink.example/"])

    def test_wrong_credentials_keep_the_dialog_and_closing_it_logs_nobody_in(self):
        lines = self.run_login("data", "player@example.com", "wrong", close=True)
        self.assertNotIn("facebook login 1000123", lines)
        self.assertIn("facebook dialog cancelled", lines)
        self.assertEqual(self.verdicts("/login.php")[-1], "login_refused")
        self.assertEqual(self.verdicts("/fbconnect/get_session"), [])
        self.assertEqual(saved(os.path.join(self.root, "data")), ({}, []))


if __name__ == "__main__":
    unittest.main()
