#!/usr/bin/python3
"""The account forms driven through build/tools/vudarovod-dashboard against the local stand-in
service: each form opened by name, filled by a tap on its first field, typing and the Return key
(which walks the fields and submits from the last), or a tap on its button; then the request the
service received, written down as received.txt has it, must be the form's row (path, fields in
their scope, hidden parameters at the top level), and the page that follows must show its texts.
Refusals show the form's alert with the service's reasons.

Usage: AccountFormsTest.py PATH_TO_VUDAROVOD_DASHBOARD [unittest arguments]"""
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tour"))
import copy  # noqa: E402

from dashboard_runs import WORLD, DashboardTestCase  # noqa: E402

TOOL = sys.argv.pop(1)

# User 42 (Aster) is the device's player; Ann has an e-mail and password and a Twitter name, and
# Bo's account logs in but the bootstrap after it fails.
ACCOUNTS = [
    {"id": "42", "name": "Aster", "email": "aster@example.org", "password": "old-secret"},
    {"id": "101", "name": "Ann", "email": "ann@example.org", "password": "pw", "twitter": "ann_t", "twitter_password": "tw"},
    {"id": "102", "name": "Bo", "email": "bo@example.org", "password": "pw", "bootstrap": "fail"},
]
UDID = re.compile(r"  udid=[0-9a-f]{40}\n")
REFUSED = 'alert "Oops! There was a problem:" "'


def portrait(x, y):
    """The screen point of a point of the form (the dashboard is portrait, shown upright on the
    screen turned to 320 x 480; the form 8 points below the frame's top)."""
    return (x, y + 8)


def fill(first_field, *texts):
    """Taps the first field (a form point) and types the texts, Return after each."""
    x, y = portrait(*first_field)
    lines = ["30 press %d %d" % (x, y), "31 release %d %d" % (x, y)]
    frame = 36
    for text in texts:
        lines += ["%d text %s" % (frame, text), "%d key return" % (frame + 1)]
        frame += 5
    return "\n".join(lines) + "\n"


def tap(point):
    x, y = portrait(*point)
    return "30 press %d %d\n31 release %d %d\n" % (x, y, x, y)


# The login service's dialog over the form, upright like the dashboard: its e-mail field,
# password field and "Log In" button on the screen.
FB_EMAIL_FIELD = (134, 135)
FB_PASSWORD_FIELD = (134, 187)
FB_LOG_IN = (63, 227)


def facebook_login(start):
    """Logs in through the dialog from the frame start on (its page has loaded by then)."""
    lines = []
    for frame, (x, y), text in ((start, FB_EMAIL_FIELD, "player@example.com"),
                                (start + 10, FB_PASSWORD_FIELD, "secret")):
        lines += ["%d press %d %d" % (frame, x, y), "%d release %d %d" % (frame + 1, x, y), "%d text %s" % (frame + 4, text)]
    lines += ["%d press %d %d" % ((start + 30,) + FB_LOG_IN), "%d release %d %d" % ((start + 31,) + FB_LOG_IN)]
    return "\n".join(lines) + "\n"


def tap_at(frame, point):
    x, y = portrait(*point)
    return "%d press %d %d\n%d release %d %d\n" % (frame, x, y, frame + 1, x, y)


class AccountFormsTest(DashboardTestCase):
    def setUp(self):
        super().setUp()
        self.fixture.control("accounts", {"accounts": ACCOUNTS})
        world = copy.deepcopy(WORLD)
        world["credentials"] = {"42": {"email": "aster@example.org"}}
        self.fixture.control("social", world)

    def run_form(self, name, script, seconds=4, then=()):
        """Opens the form (and pushes the pages named in then over it), plays the script; the
        tool's lines as one text, and what the form's request (the first after the bootstrap)
        carried, its udid line made "udid=UDID"."""
        path = os.path.join(self.root, name + ".txt")
        with open(path, "w") as f:
            f.write(script)
        pages = [arg for page in then for arg in ("--open", page)]
        lines = self.dashboard(TOOL, "data", "--approve", "--labels", "--open", name, *pages, "--input", path,
                               "--seconds", str(seconds))
        received = self.fixture.control("received.txt?from=1").decode()
        for line in re.findall(r"  udid=[^\n]*\n", received):
            self.assertRegex(line, UDID, "the device's identifier is 40 hexadecimal digits")
        return "\n".join(lines), UDID.sub("  udid=UDID\n", received)

    def tokens(self, path):
        return [r["token"] for r in json.loads(self.fixture.control("requests")) if r["path"] == path]

    def test_logging_in_with_email_sends_the_credential_then_bootstraps_as_that_account(self):
        shown, received = self.run_form("VudaRovodAccountLogin", fill((160, 79), "ann@example.org", "pw"))
        self.assertTrue(received.startswith(
            "POST session.xml\n  credential[email]=ann@example.org\n  credential[password]=pw\n"
            "  udid=UDID\n  credential_type=http_basic\n\nPOST bootstrap.xml\n"), received)
        self.assertIn('screen VRShowMessageAndReturnController ""\nlabel "Switch Accounts"\n'
                      'label "You are now logged into VudaRovod as:\\n Ann"', shown)

    def test_a_wrong_password_shows_the_services_reason_and_stays_on_the_form(self):
        shown, received = self.run_form("VudaRovodAccountLogin", fill((160, 79), "ann@example.org", "nope"))
        self.assertIn(REFUSED + "Invalid email or password.\n\"", shown)
        self.assertNotIn("VRShowMessageAndReturnController", shown)
        self.assertNotIn("POST bootstrap.xml", received, "no new bootstrap after a refused log-in")

    def test_a_bootstrap_failing_after_the_log_in_says_so_and_never_claims_a_login(self):
        shown, received = self.run_form("VudaRovodAccountLogin", fill((160, 79), "bo@example.org", "pw"))
        self.assertIn("POST session.xml", received)
        self.assertIn("POST bootstrap.xml", received)
        self.assertIn('alert "Error" "There was an error logging in to VudaRovod. Please verify you are online and try again."',
                      shown)
        self.assertNotIn("You are now logged into VudaRovod as:", shown)
        self.assertNotIn("VRShowMessageAndReturnController", shown)

    def test_a_new_account_comes_from_a_bootstrap_asking_for_one(self):
        shown, received = self.run_form("VudaRovodAccountLogin", tap((160, 229)))
        self.assertTrue(received.startswith("POST bootstrap.xml\n  udid=UDID\n  create_new_account=1\n"), received)
        # The new account is named next, on the new-account screen.
        self.assertIn('screen VRNewAccountController "Creating New Account"', shown)
        self.assertIn('label "Now Playing Ravelmoor"', shown)

    def test_a_new_account_the_service_cannot_make_shows_the_error(self):
        self.answer("POST", "/bootstrap.xml", 500)
        shown, _ = self.run_form("VudaRovodAccountLogin", tap((160, 229)))
        self.assertIn('alert "Error" "There was an error creating a new account. Please verify you are online and try '
                      'again."', shown)
        self.assertNotIn("You are now logged into VudaRovod as:", shown)

    def test_securing_the_account_adds_an_email_and_password_signed_as_the_player(self):
        shown, received = self.run_form("HttpCredentialsCreate", fill((160, 89), "aster@new.example", "s3cret", "s3cret"))
        self.assertEqual(received,
                         "POST users_credentials.xml\n  credential[email]=aster@new.example\n  credential[password]=s3cret\n"
                         "  credential[password_confirmation]=s3cret\n  udid=UDID\n  credential_type=http_basic\n\n")
        self.assertEqual(self.tokens("/users_credentials.xml"), ["tok-42"])
        self.assertIn('screen VRShowMessageAndReturnController "Account Secured"\nlabel "Secure Account"\n'
                      'label "Your account is secured! You may now login from any device."', shown)

    def test_securing_with_a_mismatched_confirmation_shows_the_field_reason(self):
        shown, _ = self.run_form("HttpCredentialsCreate", fill((160, 89), "aster@new.example", "s3cret", "other"))
        self.assertIn(REFUSED + "- password: doesn't match confirmation\n\"", shown)
        self.assertNotIn("Account Secured", shown)

    def test_changing_the_email_shows_the_current_one_and_then_the_new_one(self):
        shown, received = self.run_form("ChangeEmail", fill((160, 99), "aster@new.example"))
        self.assertIn('label "aster@example.org"', shown, "the current address, asked for on appearing")
        self.assertIn("POST http_basic_credentials/update_email.xml\n  http_basic_credential[email]=aster@new.example\n"
                      "  id=me\n\n", received)
        self.assertIn('screen VRShowMessageAndReturnController ""\nlabel "Change Email"\n'
                      'label "Your email has been changed to\\naster@new.example."', shown)

    def test_changing_the_name_tells_the_new_name(self):
        shown, received = self.run_form("ChangeName", fill((160, 99), "Nova"))
        self.assertIn('label "Aster"', shown)
        self.assertEqual(received, "POST users/update_name.xml\n  user[name]=Nova\n  id=me\n\n")
        self.assertIn('label "Change Name"\nlabel "You have changed your VudaRovod name to Nova."', shown)

    def test_changing_the_password_needs_the_old_one(self):
        shown, received = self.run_form("ChangePassword", fill((160, 47), "old-secret", "n3w", "n3w"))
        self.assertEqual(received, "POST http_basic_credentials/update_password.xml\n"
                                   "  http_basic_credential[old_password]=old-secret\n  http_basic_credential[password]=n3w\n"
                                   "  http_basic_credential[password_confirmation]=n3w\n  id=me\n\n")
        self.assertIn('label "Change Password"\nlabel "Your password has been successfully changed!"', shown)
        self.fixture.control("accounts", {"accounts": ACCOUNTS})
        shown, _ = self.run_form("ChangePassword", fill((160, 47), "wrong", "n3w", "n3w"))
        self.assertIn(REFUSED + "- old_password: is not your password\n\"", shown)

    def test_resetting_the_password_sends_the_last_logged_in_user(self):
        shown, received = self.run_form("ResetPassword", tap((160, 128)))
        self.assertEqual(received, "POST support/do_pw_reset.xml\n  id=42\n\n")
        self.assertIn('label "Password Reset"\nlabel "We generated a new password and sent an email to the address we '
                      'have on file. It should be there in a few minutes."', shown)

    def test_logging_in_with_twitter_sends_the_twitter_credential(self):
        shown, received = self.run_form("TwitterAccountLogin", fill((160, 91), "ann_t", "tw"))
        self.assertIn('label "Enter the Twitter credentials you used to secure your VudaRovod account."', shown)
        self.assertNotIn("Tweet my achievements", shown.split("screen VRShowMessageAndReturnController")[0],
                         "the stream switch's label is hidden when logging in")
        self.assertTrue(received.startswith(
            "POST session.xml\n  credential[username]=ann_t\n  credential[password]=tw\n  udid=UDID\n"
            "  credential_type=twitter\n\nPOST bootstrap.xml\n"), received)
        self.assertIn('label "You are now logged into VudaRovod as:\\n Ann"', shown)

    def test_the_account_type_choice_opens_the_twitter_form(self):
        shown, received = self.run_form("SelectAccountType", tap((160, 96)), seconds=3)
        self.assertIn('screen VRTwitterAccountLoginController "Twitter"', shown)
        self.assertEqual(received, "")

    def use_login_service(self, fbuid):
        """The login service's pages on this server, its user linked to Ann's account."""
        self.fixture.write_settings(self.resources, self.fixture.login_service_settings())
        self.fixture.control("login_service", {"uid": fbuid, "expires": 0})
        accounts = [dict(a) for a in ACCOUNTS]
        accounts[1]["fbuid"] = fbuid
        self.fixture.control("accounts", {"accounts": accounts})

    def test_logging_in_with_facebook_sends_the_user_id_and_session_key(self):
        self.use_login_service("1000123")
        # The dialog opens as the form appears; after the login there, the form's Continue.
        shown, received = self.run_form("FacebookAccountLogin", facebook_login(60) + tap_at(130, (87, 208)), seconds=6)
        self.assertIn('screen VRFacebookAccountLoginController "Facebook"', shown)
        self.assertNotIn("Share my achievements", shown.split("screen VRShowMessageAndReturnController")[0],
                         "the stream switch's label is hidden when logging in")
        form = received[received.index("POST session.xml"):]
        self.assertRegex(form, r"\APOST session.xml\n  udid=UDID\n  credential_type=fbconnect\n  credential\[fbuid\]=1000123\n"
                               r"  credential\[session_key\]=sk-\d+-1000123\n\nPOST bootstrap.xml\n")
        self.assertIn('label "You are now logged into VudaRovod as:\\n Ann"', shown)

    def test_linking_facebook_from_the_friend_import_connects_it_and_the_import_goes_on(self):
        # Aster has not linked Facebook: the import opens the connect form, whose dialog logs in
        # once; its Continue connects the login service's user to Aster's account; the page that
        # says so returns to the import, which now finds the link and imports.
        self.use_login_service("1000777")
        script = (tap_at(30, (160, 154)) + facebook_login(90) + tap_at(160, (87, 252)) +
                  tap_at(230, (160, 302)) + tap_at(280, (160, 154)))
        shown, received = self.run_form("MyVarod", script, seconds=11, then=("ImportFriends",))
        self.assertEqual(shown.count("screen VRFacebookAccountLoginController"), 1, shown)
        self.assertEqual(received.count("GET login.php\n"), 1, "the dialog opens once, and not again after its login")
        self.assertIn("label \"Share my achievements\"", shown, "connecting offers the stream switch")
        connect = received[received.index("POST users_credentials.xml"):]
        self.assertRegex(connect, r"\APOST users_credentials.xml\n  udid=UDID\n  credential_type=fbconnect\n"
                                  r"  credential\[fbuid\]=1000777\n  credential\[session_key\]=sk-\d+-1000777\n"
                                  r"  enable_stream_integration=1\n\n")
        self.assertEqual(self.tokens("/users_credentials.xml"), ["tok-42"], "connected to the logged-in account, signed")
        self.assertNotIn("POST session.xml", received, "connecting is no log-in")
        self.assertIn('screen VRShowMessageAndReturnController "Finding Friends"\nlabel "Connected to Facebook"', shown)
        # Back on the import page the link is found and the friends are imported.
        self.assertEqual(shown.count("screen VRImportFriendsController"), 2, shown)
        self.assertTrue(received.endswith("GET users_credentials\n  only_include_linked_credentials=1\n  user_id=me\n\n"
                                          "GET users_credentials/import_friends\n  credential_name=fbconnect\n"
                                          "  user_id=me\n\n"), received)
        self.assertIn('label "Allow some time for us to find your Facebook friends with VudaRovod. Any matches will '
                      'appear in the friends tab."', shown)


if __name__ == "__main__":
    unittest.main()
