"""The tour's runs of the Ve Vodud tab's pages and the game's lists: each the dashboard tool
opening a page by name against the world of dashboard_runs.py (Aster follows Ann and Bo, Cid
waits for Aster's answer), touching and typing where a run says, photographed at each stop. Each
run also names the requests its service must receive, in that order ("METHOD /path", with the
parameters given as "key=value" after the path where they matter).

The dashboard is portrait and the screen shows it upright (turned to 320 x 480): a point (x, y)
of the dashboard is the screen's (x, y)."""


def at(x, y):
    """The screen point of the dashboard's point (x, y)."""
    return (x, y)


# Where things lie on the dashboard (portrait points) in these runs.
PENDING_TAB = at(240, 68)     # the friends list's second tab, under the navigation bar
EDIT_BUTTON = at(298, 22)     # the navigation bar's right-hand button
FIRST_FRIEND = at(160, 115)   # the friends list's first row (Ann)
FOLLOW_BUTTON = at(160, 252)  # the profile's Add Friend / Remove Friend button, under the bar and banner
SEARCH_FIELD = at(160, 26)    # the user search's bar
FACEBOOK_BUTTON = at(160, 155)  # the import page's first button

NOT_LINKED = ("<resources><table_meta_data><users_credential><id>m1</id><credential_type>fbconnect</credential_type>"
              "</users_credential><users_credential><id>m2</id><credential_type>twitter</credential_type>"
              "</users_credential></table_meta_data></resources>")

# Sixty characters, more than the player banner has room for.
LONG_NAME = "Annabelle Wintermoor-Fairweather of the Seventh Tidewall Guild"[:60]

HUB_WALK = [
    {"name": "hub", "via": "tool", "open": ["MyVarod"],
     "stops": [(105, "MyVarod", 'screen VRMyVarodController "Ve Vodud"')],
     "requests": ["GET /profiles/viewed_own"]},
    {"name": "own-profile", "via": "tool", "open": ["Profile"],
     "stops": [(105, "OwnProfile", 'screen VRProfileController "Aster\'s Profile"')],
     "requests": ["GET /profiles/me/"]},
    # Ann's profile from the friends list; Aster stops following her and follows her again.
    {"name": "other-profile", "via": "tool", "open": ["Friends"],
     "taps": [(40,) + FIRST_FRIEND, (90,) + FOLLOW_BUTTON, (120,) + FOLLOW_BUTTON],
     "stops": [(145, "OtherProfile", 'screen VRProfileController "Ann\'s Profile"')],
     "requests": ["GET /users.xml scope=people-of-interest", "GET /profiles/101/", "DELETE /users/101/following.xml",
                  "POST /users/101/following.xml"]},
    # The friends list, then its Pending tab while editing.
    {"name": "friends", "via": "tool", "open": ["Friends"], "taps": [(110,) + PENDING_TAB, (170,) + EDIT_BUTTON],
     "stops": [(105, "Friends", 'screen VRFriendsController "My Friends"'), (220, "PendingEditing", None)],
     "requests": ["GET /users.xml scope=people-of-interest", "GET /users.xml scope=followers"]},
    # Nobody waits for Aster's answer: the Pending tab's long no-data text, wrapped and whole.
    {"name": "friends-none-pending", "via": "tool", "open": ["Friends"], "world": {"friends": {"42": ["102", "101"]}},
     "taps": [(110,) + PENDING_TAB],
     "stops": [(170, "PendingNone", 'screen VRFriendsController "My Friends"')],
     "requests": ["GET /users.xml scope=people-of-interest", "GET /users.xml scope=followers"]},
    # The user search before and after "a" is searched.
    {"name": "find-user", "via": "tool", "open": ["FindUser"],
     "taps": [(110,) + SEARCH_FIELD], "lines": ["115 text a", "120 key return"],
     "stops": [(105, "FindUser", 'screen VRFindUserController ""'), (200, "FindUserResults", None)],
     "requests": ["GET /users.xml name=a"]},
    # The import from Facebook, which Aster has linked.
    {"name": "import", "via": "tool", "open": ["MyVarod", "ImportFriends"], "taps": [(110,) + FACEBOOK_BUTTON],
     "stops": [(105, "ImportFriends", 'screen VRImportFriendsController "Find Friends"'),
               (200, "FindingFriends", 'screen VRShowMessageAndReturnController "Finding Friends"')],
     "requests": ["GET /users_credentials", "GET /users_credentials/import_friends"]},
    {"name": "leaderboards", "via": "tool", "open": ["Leaderboard"],
     "stops": [(105, "Leaderboard", 'screen VRLeaderboardController "Leaderboards"')],
     "requests": ["GET /client_applications/@me/leaderboards.xml"]},
    {"name": "achievements", "via": "tool", "open": ["AchievementList"],
     "stops": [(105, "AchievementList", 'screen VRAchievementListController "Achievements"')],
     "requests": ["GET /client_applications/@me/achievement_definitions.xml page=1"]},
    {"name": "whos-playing", "via": "tool", "open": ["WhosPlaying"],
     "stops": [(105, "WhosPlaying", 'screen VRWhosPlayingController "Who\'s Playing"')],
     "requests": ["GET /users.xml scope=people-of-interest"]},
    # Nobody plays, and Aster has linked neither network: the invitation to import.
    {"name": "import-message", "via": "tool", "open": ["WhosPlaying"], "routes": [("GET", "/users.xml", 200, NOT_LINKED)],
     "stops": [(105, "ImportFriendsMessage", 'screen VRWhosPlayingController "Who\'s Playing"')],
     "requests": ["GET /users.xml"]},
    # Players whose names carry emoji: drawn in colour, at the names' size.
    {"name": "emoji-friends", "via": "tool", "open": ["Friends"],
     "world": {"users": {"42": {"name": "Aster"}, "101": {"name": "Ann \U0001F409\U0001F525"},
                         "102": {"name": "Bo \U0001F3F0\u2694\uFE0F"}, "103": {"name": "Cid"}}},
     "stops": [(105, "FriendsWithEmoji", 'screen VRFriendsController "My Friends"')],
     "requests": ["GET /users.xml scope=people-of-interest"]},
    # A friend with a sixty-character name: her banner shortens it before the points box.
    {"name": "long-name", "via": "tool", "open": ["Friends"],
     "world": {"users": {"42": {"name": "Aster"}, "101": {"name": LONG_NAME}, "102": {"name": "Bo"},
                         "103": {"name": "Cid"}}},
     "taps": [(40,) + FIRST_FRIEND],
     "stops": [(145, "BannerWithALongName", 'screen VRProfileController "%s\'s Profile"' % LONG_NAME)],
     "requests": ["GET /users.xml scope=people-of-interest", "GET /profiles/101/"]},
]


def described(request, wanted):
    """The request as a run names it: with the parameters the wanted line mentions."""
    line = "%s %s" % (request["method"], request["path"])
    keys = [part.split("=")[0] for part in wanted.split(" ")[2:]]
    params = dict(request["params"])
    return " ".join([line] + ["%s=%s" % (key, params.get(key, "-")) for key in keys])


def assert_requests(test, run, received):
    """The run's requests come in its order among those the service received."""
    wanted = run.get("requests", [])
    position = 0
    for line in wanted:
        while position < len(received) and described(received[position], line) != line:
            position += 1
        test.assertLess(position, len(received), "%s run: %s not received in order, got %s" % (
            run["name"], line, [described(r, line) for r in received]))
        position += 1
