#!/usr/bin/python3
"""The tour of the dashboard: the game's executable, headless on the virtual clock, from its title
through Play to the world map and its dashboard button, and the dashboard tool opening by name
the screens the game cannot reach by touch yet, each run against a stand-in service of its own
(user 42 bootstrapped, the small world of dashboard_runs.py, and the faults the run asks for).
Each stop is photographed at rest into screens/dashboard/NN-Name.png of the build folder,
numbered in the order of the walk below, after the screen line expected by then. Every picture
must be a real one and unlike every other, a dashboard screen upright (320 x 480); the game's run
may ask for no missing resource.

Usage: DashboardTourTest.py RAVELMOOR VUDAROVOD_DASHBOARD VUDAROVOD_SESSION BUILD_DIR [unittest arguments]"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dashboard_runs import WORLD, assert_a_picture, png_pixels, tap_script  # noqa: E402
from fixture_client import PRODUCT_KEY, PRODUCT_SECRET, Fixture  # noqa: E402
from hub_runs import HUB_WALK, assert_requests  # noqa: E402
from chat_runs import CHAT_WALK  # noqa: E402
from inbox_runs import INBOX_WALK  # noqa: E402
from challenge_runs import CHALLENGE_WALK  # noqa: E402
from settings_runs import SETTINGS_WALK  # noqa: E402
import page_routes  # noqa: E402

GAME = sys.argv.pop(1)
TOOL = sys.argv.pop(1)
SESSION = sys.argv.pop(1)
BUILD = sys.argv.pop(1)

# The title is tapped at frame 240, Play at 340; the world map has faded in by about 420 and its
# dashboard button sits in the top right-hand corner.
TO_THE_WORLD_MAP = [(240, 240, 160), (340, 240, 221)]
DASHBOARD_BUTTON = (450, 30)
# The device identifier of runs that script the players known on the device.
TOUR_UDID = "0123456789abcdef0123456789abcdef01234567"

# The tool's screens are portrait, and the screen shows them upright (turned to 320 x 480): a
# point (x, y) of a page is tapped at (x, y).
FORUM_TOPICS = "".join("<topic><id>%s</id><name>%s</name><parent_id></parent_id><discussions_count>%s</discussions_count>"
                       "</topic>" % topic for topic in (("1", "General", "4"), ("2", "Strategy", "9"),
                                                         ("3", "Bug Reports", "2"), ("", "Chat Rooms", "0")))
FORUM_TOPICS = "<resources>%s</resources>" % FORUM_TOPICS
# The game's invitation and two invitations received.
INVITE_DEFINITION = (
    "<resources><invite_definition><id>primary</id><client_application_name>Ravelmoor</client_application_name>"
    "<client_application_id>77</client_application_id><sender_incentive_text>Invite your friends and earn a golden"
    " tower</sender_incentive_text><suggested_sender_message>Join me in Ravelmoor!</suggested_sender_message>"
    "</invite_definition></resources>")
INVITATIONS = "<resources>%s</resources>" % "".join(
    "<invite><id>%s</id><sender><id>%s</id><name>%s</name></sender><client_application_name>%s</client_application_name>"
    "<user_message>%s</user_message><state>%s</state></invite>" % invite
    for invite in (("i1", "101", "Ann", "Skerry", "The islands await!", "unviewed"),
                   ("i2", "102", "Bo", "Ravelmoor", "Hold the bridge with me", "viewed")))
# The running game's profile with leaderboards, achievements and challenges.
GAME_WITH_EVERYTHING = {"id": "77", "name": "Ravelmoor", "short_name": "Ravelmoor", "has_leaderboards": "1",
                        "has_achievements": "1", "has_challenges": "1"}
# Two played games: one the player made a favourite, played by one friend; one played by two.
PLAYED_GAMES = [
    "<played_game><id>g%s</id><name>%s</name><icon_url></icon_url><client_application_id>%s</client_application_id>"
    "<friends_with_app>%s</friends_with_app><user_game_stats><user_game_stat><user_id>42</user_id><user_has_game>1"
    "</user_has_game><user_gamerscore>%s</user_gamerscore><user_favorited_game>%s</user_favorited_game></user_game_stat>"
    "</user_game_stats></played_game>" % game for game in (("77", "Ravelmoor", "77", "1", "120", "1"),
                                                           ("88", "Skerry", "88", "2", "45", "0"))]
# The newest announcement's discussion: its first post (the announcement's text) and one reply.
ANNOUNCEMENT_POSTS = (
    "<resources><pagination_header><current_offset>0</current_offset><current_page>1</current_page><total_pages>1"
    "</total_pages><per_page>25</per_page><total_entries>2</total_entries></pagination_header>"
    "<post><id>p32</id><body>The winter update brings frozen rivers, two new guilds and a harder last map. Thank you"
    " for playing!</body><user><id>5</id><name>Studio</name></user><created_at>2010-03-01T00:00:00Z</created_at></post>"
    "<post><id>p33</id><body>Can't wait for the new guilds.</body><user><id>77</id><name>Bryn</name>"
    "<last_played_game_name>Ravelmoor</last_played_game_name></user><created_at>2010-03-02T00:00:00Z</created_at>"
    "</post></resources>")

# The walk. Each run starts the dashboard one way: "game" (the executable, tapping as "taps" says,
# for "frames" frames) or "tool" (vudarovod-dashboard showing the dashboard, or the screens of
# "open" and the page of "web", offline with "offline", after a login of user 42 with "login",
# with the further "args", until the last stop), its bootstrap adding "bootstrap_fields", its
# service answering "routes" [(method, path, status, body)] besides the world, with the running
# game 77 in its bootstrap when "game" is set, playing the outside login service (its hosts in the
# settings) with "login_service", drawing its maps from the service's tiles with "map_tiles",
# and typing "texts" [(frame, text)]. Each stop is (frame, picture name, the line
# printed by then: a screen or alert line, or None when no screen shows). A later page adds its
# run or its stops here.
# The game's tab offline.
OFFLINE_GAME_TAB = 'screen VRGameProfileController "Ravelmoor"'
WALK = [
    {"name": "game", "via": "game", "frames": 520,
     "taps": TO_THE_WORLD_MAP + [(430,) + DASHBOARD_BUTTON],
     # The button reaches the client ("social: dashboard"), which opens the tabbed dashboard over
     # the map on the game's tab, the game's profile page.
     "stops": [(425, "WorldMap", None),
               (505, "TabbedDashboard", 'screen VRGameProfileController "Ravelmoor"')],
     "after": ["social: dashboard"]},
    # Offline and never logged in, the dashboard has no account to show.
    {"name": "no-account", "via": "tool", "offline": True, "stops": [
        (15, "NoAccountAlert", 'alert "No VudaRovod Account" "You must go online once and connect to the VudaRovod server."')]},
    # The friend picker in a framed navigation controller: user 42's two friends under its header.
    {"name": "picker", "via": "tool", "open": ["FriendPicker"],
     "stops": [(105, "FriendPicker", 'screen VRFriendPickerController "Select Friend"')]},
    # Its failure page when the friends list answers 500.
    {"name": "picker-failure", "via": "tool", "open": ["FriendPicker"], "routes": [("GET", "/users.xml", 500, "no")],
     "stops": [(105, "DeadEndError", 'screen VRDeadEndErrorController "Error"')]},
    # The maintenance and offline pages have no flow of their own yet (the service's 450 shows the
    # maintenance page only where error screens are allowed, and the picker forbids them; pages
    # that need the network come later): opened by name, without a message, over an error page,
    # so that their navigation bar shows with its title.
    {"name": "maintenance", "via": "tool", "open": ["DeadEndError", "ServerMaintenanceNotice"],
     "stops": [(105, "ServerMaintenanceNotice", 'screen VRServerMaintenanceNoticeController "Maintenance"')]},
    {"name": "offline", "via": "tool", "open": ["DeadEndError", "MustBeOnlineError"], "offline": True,
     "stops": [(105, "MustBeOnlineError", 'screen VRMustBeOnlineErrorController "You\'re Offline"')]},
    # The outside login service's login dialog over the dashboard, its page loaded.
    {"name": "facebook-login", "via": "tool", "args": ["--facebook-login"], "login_service": True,
     "stops": [(45, "FacebookLoginDialog", 'screen VRGameProfileController "Ravelmoor"')]},
    # The forums of game 77: its topics and the chat row, General's threads, the first thread's
    # posts under its subscribe row, and a reply typed into the form (then sent with "Post").
    {"name": "forums", "via": "tool", "open": ["ForumTopicList"], "game": True,
     "routes": [("GET", "/client_applications/77/forums.xml", 200, FORUM_TOPICS)],
     "taps": [(70, 159, 33), (120, 159, 80), (170, 297, 22), (245, 297, 22)],
     "texts": [(210, "Walls first, then towers")],
     "stops": [(60, "ForumTopicList", 'screen VRForumTopicListController "Forums & Chat"'),
               (110, "ForumThreadList", 'screen VRForumThreadListController "General"'),
               (160, "ForumThread", 'screen VRForumThreadViewController "Best tower?"'),
               (235, "PostNewMessage", 'screen VRPostNewMessage "Reply"')]},
    # The running game's announcements (downloaded after the bootstrap), then the newest one: its
    # body in the header over the discussion, the bar's Reply segment.
    {"name": "announcements", "via": "tool", "open": ["AnnouncementBrowser"], "game": True,
     "routes": [("GET", "/discussions/32/posts.xml", 200, ANNOUNCEMENT_POSTS)],
     "taps": [(70, 159, 33)],
     "stops": [(60, "AnnouncementBrowser", 'screen VRAnnouncementBrowserController "Announcements"'),
               (120, "AnnouncementDetail", 'screen VRAnnouncementDetailController "Newest"')]},
    # The running game's fan club, then its first row: the favourite page, after its star made the
    # game a favourite (the review area and its Submit button show).
    {"name": "fan-club", "via": "tool", "open": ["FanClub"], "game": True,
     "taps": [(70, 159, 25), (130, 159, 86)],
     "stops": [(60, "FanClub", 'screen VRFanClubController ""'),
               (170, "FavoriteThisGame", 'screen VRFavoriteThisGameController ""')]},
    # Inviting from the fan club's second row: the invitable friends under the invitation's
    # header, the first one chosen and "Invite"; the message to them and "Send"; "Invitation Sent".
    {"name": "invite", "via": "tool", "open": ["FanClub"], "game": True,
     "routes": [("GET", "/invite_definitions/primary", 200, INVITE_DEFINITION)],
     "taps": [(70, 159, 75), (130, 159, 200), (160, 297, 22), (200, 297, 22)],
     "stops": [(125, "SelectFriendsToInvite", 'screen VRSelectFriendsToInviteController "Invite Friends"'),
               (195, "InviteFriends", 'screen VRInviteFriendsController "Compose Invite"'),
               (240, "InviteComplete", 'screen VRInviteCompleteController "Sending Invite"')]},
    # The invitations Aster received: a new one (marked) and one seen before.
    {"name": "invitations", "via": "tool", "open": ["Invitations"],
     "routes": [("GET", "/invites.xml", 200, INVITATIONS)],
     "stops": [(60, "Invitations", 'screen VRInvitationsController "Invitations"')]},
    # Two account forms: logging in with an e-mail address, and securing the account.
    {"name": "email-login", "via": "tool", "open": ["VudaRovodAccountLogin"],
     "stops": [(60, "VudaRovodAccountLogin", 'screen VRVudaRovodAccountLoginController "Log In"')]},
    {"name": "secure-account", "via": "tool", "open": ["HttpCredentialsCreate"],
     "stops": [(60, "HttpCredentialsCreate", 'screen VRHttpCredentialsCreateController "Secure Account"')]},
    # The Facebook form, the login service's dialog open over it.
    {"name": "facebook-form", "via": "tool", "open": ["FacebookAccountLogin"], "login_service": True,
     "stops": [(60, "FacebookAccountLogin", 'screen VRFacebookAccountLoginController "Facebook"')]},
    # The running game's profile (its info from the bootstrap): the grid of six buttons, and
    # another game's (downloaded) with none of the three features: the long buttons.
    {"name": "game-profile", "via": "tool", "game": GAME_WITH_EVERYTHING,
     "stops": [(105, "GameProfileGrid", 'screen VRGameProfileController "Ravelmoor"')]},
    {"name": "game-profile-long", "via": "tool", "open": ["GameProfile?clientApplicationId=88"], "game": True,
     "world": {"apps": {"88": {"name": "Skerry", "short_name": "Skerry"}}},
     "stops": [(105, "GameProfileLong", 'screen VRGameProfileController "Skerry"')]},
    # A board's high scores: the global list, the friends' list, then near the player, who shares
    # no location yet: the share-location screen; switched on (the position comes from
    # RAVELMOOR_LOCATION), the scores near the player three seconds later with their distances.
    {"name": "high-scores", "via": "tool", "open": ["HighScore?leaderboardId=5&leaderboardName=Campaign"],
     "world": {"near_me": {"101": "12.5", "102": "80.25"}}, "env": {"RAVELMOOR_LOCATION": "52.5,13.4"},
     "taps": [(100, 159, 22), (160, 269, 22), (220, 232, 167)],
     "stops": [(90, "HighScoresGlobal", 'screen VRHighScoreController "Campaign"'),
               (150, "HighScoresFriends", 'screen VRHighScoreController "Campaign"'),
               (210, "ShareLocation", 'screen VRHighScoreController "Campaign"'),
               (330, "HighScoresNearMe", 'screen VRHighScoreController "Campaign"')]},
    # The map of nearby scores from the near-me list's Map button: the players' pins on the
    # stand-in service's tiles, zoomed to the player, and Ann's pin tapped: its callout.
    {"name": "high-score-map", "via": "tool", "open": ["HighScore?leaderboardId=5&leaderboardName=Campaign"],
     "world": {"near_me": {"101": "7.2", "102": "9.1"},
               "map_places": {"42": [52.5, 13.4], "101": [52.58, 13.29], "102": [52.43, 13.5]}},
     "env": {"RAVELMOOR_LOCATION": "52.5,13.4"}, "map_tiles": True,
     "taps": [(100, 269, 22), (160, 232, 167), (310, 269, 87), (390, 37, 118)],
     "stops": [(420, "HighScoreMap", 'screen VRHighScoreMapViewController "Near Me"')],
     "requests": ["GET /client_applications/@me/high_scores.xml geolocation=1 radius=100 map_me=location"]},
    # A player's games, all and favourites (the service gives the same two here).
    {"name": "played-games", "via": "tool", "open": ["PlayedGame"], "world": {"played_games": PLAYED_GAMES},
     "taps": [(100, 239, 22)],
     "stops": [(90, "PlayedGamesAll", 'screen VRPlayedGameController ""'),
               (150, "PlayedGamesFavorite", 'screen VRPlayedGameController ""')]},
    # The games tab's categories with a picture link, a news item and a game, over the footer.
    {"name": "game-discovery", "via": "tool", "open": ["GameDiscovery"],
     "stops": [(105, "GameDiscovery", 'screen VRGameDiscoveryController ""')]},
    # The shuffled five, with the Shuffle button; a shake (-1.2 g, then +1.3 g on x) draws again.
    {"name": "varod-five", "via": "tool", "open": ["PlayedGame?targetDiscoveryPageName=varod_five"],
     "accels": [(100, -1.2, 0, -1), (103, 1.3, 0, -1)],
     "stops": [(90, "VarodFive", 'screen VRPlayedGameController ""')]},
    # Offline, only the device's own scores: "My Scores".
    {"name": "my-scores", "via": "tool", "open": ["HighScore?leaderboardId=5&leaderboardName=Campaign"], "offline": True,
     "stops": [(105, "HighScoresMine", 'screen VRHighScoreController "Campaign"')]},
    # Offline after a login: the game's tab only (its alert closed by the first tap); taps on the
    # greyed Ve Vodud and Games tabs open nothing.
    {"name": "offline-tabs", "via": "tool", "offline": True, "login": True,
     "taps": [(20, 159, 268), (40, 159, 462), (55, 269, 462)],
     "stops": [(75, "OfflineTabs", OFFLINE_GAME_TAB)]},
    # The bootstrap names a first modal page: the service's web-navigation app over the dashboard.
    # Its first row opens page 2, whose first row goes back; on page 1 again its second row says hello.
    {"name": "web-navigation", "via": "tool", "bootstrap_fields": {"initial_dashboard_modal_content_url": "/pages/webnav"},
     "taps": [(120, 69, 120), (210, 69, 120), (270, 69, 155)],
     "stops": [(117, "WebNavigationPage1", 'screen VRWebNavContentController "Page 1"'),
               (207, "WebNavigationPage2", 'screen VRWebNavContentController "Page 2"'),
               (300, "WebNavigationAlert", 'alert "Hi there" "Ok"')]},
    # With the network down a web page shows its local page (over an error page, so that its bar
    # shows).
    {"name": "web-down", "via": "tool", "offline": True, "open": ["DeadEndError"], "web": "pages/intro",
     "stops": [(60, "WebPageNotConnected", 'screen VRDashboardToolWebPage "Web Page"')]},
    # The first launch: a fresh data folder, the approval page over the game, approved by a tap on
    # its link, the new account (no player on the device) named as given, the social networks.
    {"name": "first-launch", "via": "game", "fresh": True,
     "bootstrap_fields": {"logged_in_user_is_new_user": "1"}, "frames": 560,
     "routes": [("GET", "/web_views/simple_intro/Ravelmoor", 200, page_routes.INTRO)],
     "taps": [(300, 74, 177), (450, 91, 250)],
     "stops": [(290, "ApprovalPage", 'screen VRWebApprovalController "Approve VR"'),
               (420, "NewAccount", 'screen VRNewAccountController "Creating New Account"'),
               (540, "LinkSocialNetworks", 'screen VRLinkSocialNetworksController ""')]},
    # The first-launch and credential screens the walk above does not reach, by name.
    {"name": "native-approval", "via": "tool", "open": ["UserVarodApproval"],
     "stops": [(105, "UserVarodApproval", 'screen VRUserVarodApprovalController ""')]},
    {"name": "welcome-back", "via": "tool", "open": ["ExistingAccount"],
     "stops": [(105, "ExistingAccount", 'screen VRExistingAccountController ""')]},
    {"name": "not-enabled", "via": "tool", "open": ["EnableVudaRovodInDashboard"],
     "stops": [(105, "EnableVudaRovodInDashboard", 'screen VREnableVudaRovodInDashboardController ""')]},
    {"name": "choose-account", "via": "tool", "open": ["UseNewOrOldAccount"], "device_users": [("42", "Aster"), ("101", "Ann")],
     "stops": [(105, "UseNewOrOldAccount", 'screen VRUseNewOrOldAccountController "Choose Account"')]},
    {"name": "twitter-credential", "via": "tool", "open": ["TwitterExtendedCredential"],
     "stops": [(105, "TwitterExtendedCredential", 'screen VRTwitterExtendedCredentialController ""')]},
    {"name": "social-notice", "via": "tool", "open": ["SocialNotification"],
     "stops": [(105, "SocialNotification", 'screen VRSocialNotificationController ""')]},
    {"name": "facebook-credential", "via": "tool", "open": ["FacebookExtendedCredential"],
     "stops": [(105, "FacebookExtendedCredential", 'screen VRFacebookExtendedCredentialController ""')]},
    # The games' web pages: the developer's featured games for the running game, another game's
    # description as a link opens it, and a news item from the games tab's categories.
    {"name": "featured-games", "via": "tool", "open": ["FeaturedGames"], "game": True,
     "stops": [(105, "FeaturedGames", 'screen VRFeaturedGamesController "Featured Games"')],
     "requests": ["GET /featured_apps_by_dev.iphone client_application_id=77"]},
    {"name": "application-description", "via": "tool", "open": ["ApplicationDescription?resourceId=88&appBannerPlacement=tour"],
     "stops": [(105, "ApplicationDescription", 'screen VRApplicationDescriptionController "Info"')],
     "requests": ["GET /client_applications/88/application_descriptions.iphone app_banner_placement=tour"]},
    {"name": "news-item", "via": "tool", "open": ["GameDiscovery"], "taps": [(100, 159, 180)],
     "stops": [(160, "GameDiscoveryNewsItem", 'screen VRGameDiscoveryNewsItemController "News"')],
     "requests": ["GET /game_discovery_news_items/n1.iphone"]},
]


# The Ve Vodud tab's pages and the game's lists (hub_runs.py).
WALK += HUB_WALK
# The chat room pages (chat_runs.py).
WALK += CHAT_WALK
# The challenge pages (challenge_runs.py).
WALK += CHALLENGE_WALK

# The inbox and a conversation (inbox_runs.py).
WALK += INBOX_WALK

# The settings and account pages (settings_runs.py).
WALK += SETTINGS_WALK


def pictures():
    """(run, frame, NN-Name, expected line) in walk order."""
    stops = [(run, frame, name, line) for run in WALK for frame, name, line in run["stops"]]
    return [(run, frame, "%02d-%s" % (index, name), line) for index, (run, frame, name, line) in enumerate(stops)]


class Service:
    """A stand-in service of one run: the game's key, user 42's bootstrap, the world, the faults."""

    def __init__(self, folder, routes, game=False, world=None, fields=None, login_service=False, map_tiles=False):
        self.fixture = Fixture()
        self.fixture.control("reset", {})
        self.fixture.control("credentials", {"consumers": {PRODUCT_KEY: PRODUCT_SECRET}})
        bootstrap = {"fields": {"polling_frequency_in_chat": "3", "polling_frequency_default": "30",
                                "access_token": "tok-42", "access_token_secret": "sec-42"},
                     "user": {"id": "42", "name": "Aster"}}
        bootstrap["fields"].update(fields or {})
        if game:
            # The bootstrap names the running game, 77, which sells something (its fan club offers
            # invitations); a run may give the whole profile info.
            bootstrap["game_profile_page_info"] = game if isinstance(game, dict) else {"id": "77", "name": "Ravelmoor",
                                                                                       "has_ipurchase": "1"}
        self.fixture.control("bootstrap", bootstrap)
        # A run may add to the world or replace parts of it.
        self.fixture.control("social", dict(WORLD, **(world or {})))
        for method, path, status, body in routes:
            content_type = "text/html; charset=utf-8" if body.startswith("<!DOCTYPE html") else \
                "application/xml" if body.startswith("<") else "text/plain"
            self.fixture.control("route", {"method": method, "path": path, "status": status, "body": body,
                                           "headers": {"Content-Type": content_type}})
        self.resources = os.path.join(folder, "resources")
        os.makedirs(self.resources)
        extra = self.fixture.login_service_settings() if login_service else ""
        if map_tiles:
            extra += "<map-tile-url>%stiles/{z}/{x}/{y}.png</map-tile-url>" % self.fixture.url
        self.fixture.write_settings(self.resources, extra)
        self.data = os.path.join(folder, "data")


class DashboardTourTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-dashboard-tour-")
        self.folder = os.path.join(BUILD, "screens", "dashboard")
        os.makedirs(self.folder, exist_ok=True)
        self.services = []
        self.processes = []

    def tearDown(self):
        # A run still going when a check failed is stopped before its folder goes.
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.communicate()
        for service in self.services:
            service.fixture.close()
        shutil.rmtree(self.work)

    def start(self, run):
        """Starts the run's process; returns it."""
        folder = os.path.join(self.work, run["name"])
        os.makedirs(folder)
        service = Service(folder, run.get("routes", []), run.get("game", False), run.get("world"),
                          run.get("bootstrap_fields"), run.get("login_service", False), run.get("map_tiles", False))
        if run.get("device_users"):
            # The device's identifier is the data folder's: written before the run, the players
            # known on it scripted.
            os.makedirs(service.data, exist_ok=True)
            with open(os.path.join(service.data, "device-identifier"), "w") as f:
                f.write(TOUR_UDID + "\n")
            service.fixture.control("device_users", {"udid": TOUR_UDID, "users": [{"id": i, "name": n}
                                                                                  for i, n in run["device_users"]]})
        self.services.append(service)
        shots = [(frame, os.path.join(self.folder, name + ".png")) for r, frame, name, _ in pictures() if r is run]
        script = os.path.join(folder, "taps.txt")
        with open(script, "w") as f:
            f.write(tap_script(run.get("taps", [])))
            for frame, text in run.get("texts", []):
                f.write("%d text %s\n" % (frame, text))
            for frame, x, y, z in run.get("accels", []):
                f.write("%d accel %g %g %g\n" % (frame, x, y, z))
            f.write("".join(line + "\n" for line in run.get("lines", [])))
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        env.pop("RAVELMOOR_LOCATION", None)
        env.update(run.get("env", {}))
        if (run["via"] == "game" or run.get("login")) and not run.get("fresh"):
            # The player approved the service and user 42 logged in on an earlier run (unless the
            # run is the game's first start).
            subprocess.run([SESSION, "--resources", service.resources, "--data-dir", service.data, "--approve"],
                           check=True, capture_output=True, timeout=60)
        if run["via"] == "game":
            args = [GAME, "--headless", "--virtual-clock", "--seed", "3", "--frames", str(run["frames"]),
                    "--resources", service.resources, "--data-dir", service.data, "--input", script]
            for frame, path in shots:
                args += ["--screenshot-at", "%d=%s" % (frame, path)]
        else:
            args = [TOOL, "--resources", service.resources, "--data-dir", service.data, "--approve", "--input", script]
            for name in run.get("open", []):
                args += ["--open", name]
            if run.get("web"):
                args += ["--web", run["web"]]
            if run.get("offline"):
                args.append("--offline")
            args += run.get("args", [])
            for frame, path in shots:
                args += ["--screenshot-at", "%g=%s" % (frame / 30.0, path)]
        process = subprocess.Popen(args, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        self.processes.append(process)
        return process

    def test_every_screen_of_the_walk_is_photographed_after_its_screen_line(self):
        for _, _, name, _ in pictures():
            path = os.path.join(self.folder, name + ".png")
            if os.path.exists(path):
                os.remove(path)
        processes = [(run, self.start(run)) for run in WALK]
        digests = {}
        for run, process in processes:
            stdout, stderr = process.communicate(timeout=600)
            self.assertEqual(process.returncode, 0, "%s run: %s" % (run["name"], stderr))
            self.assertNotIn("bundle: missing", stderr, run["name"])
            lines = stdout.splitlines()
            if run["via"] == "game":
                lines = [line[len("dashboard: "):] for line in lines if line.startswith("dashboard: ")]
                for line in run.get("after", []):
                    self.assertIn(line, stdout.splitlines(), run["name"])
            expected = [line for r, _, _, line in pictures() if r is run and line is not None]
            if expected:
                # The stops' lines come in the walk's order.
                found = [lines.index(line) if line in lines else -1 for line in expected]
                self.assertNotIn(-1, found, "%s run printed %s" % (run["name"], lines))
                self.assertEqual(found, sorted(found), run["name"])
            else:
                self.assertEqual([line for line in lines if line.startswith("screen ")], [], run["name"])
            service = self.services[[r for r, _ in processes].index(run)]
            assert_requests(self, run, json.loads(service.fixture.control("requests")))
        for _, _, name, line in pictures():
            rows = assert_a_picture(self, os.path.join(self.folder, name + ".png"))
            if line is not None and line.startswith("screen "):
                # A dashboard screen is portrait, and the screen shows it upright.
                self.assertEqual(png_pixels(os.path.join(self.folder, name + ".png"))[:2], (320, 480), name)
            digest = hashlib.sha256(b"".join(rows)).hexdigest()
            self.assertNotIn(digest, digests, "%s looks like %s" % (name, digests.get(digest)))
            digests[digest] = name


if __name__ == "__main__":
    unittest.main()
