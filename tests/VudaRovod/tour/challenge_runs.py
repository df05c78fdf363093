"""The tour's runs of the challenge pages: the dashboard tool opening them by name against the
world of dashboard_runs.py with a challenge world of its own (the stand-in's challenge_routes.py):
Aster received a one-shot challenge from Ann and a multi-attempt one from Bo, and sent one that
Ann won. Each run names the requests its service must receive, in that order.

The dashboard is portrait and the screen shows it upright (turned to 320 x 480): a point (x, y)
of the dashboard is the screen's (x, y)."""
from hub_runs import at

HISTORY_TAB = at(240, 16)      # the list's second tab (the list opened alone has no navigation bar)
FIRST_CHALLENGE = at(160, 89)  # the first row, under the tabs and the section's header
FIRST_FRIEND = at(160, 262)    # the send page's first friend, under its header

CHALLENGES = {
    "me": "42",
    "definitions": {"7": {"name": "Tower Rush", "multi_attempt": "0"}, "8": {"name": "Flood Run", "multi_attempt": "1"}},
    "challenges": {
        "50": {"definition": "7", "from": "101", "description": "Hold the bridge for ten waves", "message": "Beat this!"},
        "51": {"definition": "8", "from": "42", "description": "Reach wave 10 without a leak", "message": ""},
        "52": {"definition": "8", "from": "102", "description": "Reach wave 12", "message": "Again?"}},
    "records": [
        {"id": "60", "challenge": "50", "to": "42", "viewed": "0"},
        {"id": "61", "challenge": "51", "to": "101", "result": "win", "completed": "2010-03-14 09:30:00",
         "result_text": "%@ won by 3 towers"},
        {"id": "62", "challenge": "50", "to": "102", "result": "lose", "completed": "2010-03-14 09:30:00",
         "result_text": "%@ lost on wave 7"},
        {"id": "63", "challenge": "52", "to": "42", "viewed": "1", "attempts": "2"}],
    "stats": [{"definition": "7", "wins": "3", "losses": "1", "ties": "2"},
              {"definition": "8", "wins": "2", "losses": "0", "ties": "1"}],
}

CHALLENGE_WALK = [
    # The pending challenges (the new one marked), then the History tab's challenge types with
    # the player's counts.
    {"name": "challenges", "via": "tool", "open": ["ChallengeList"], "game": True, "world": {"challenges": CHALLENGES},
     "taps": [(110,) + HISTORY_TAB],
     "stops": [(100, "ChallengesPending", 'screen VRChallengeListController "Challenges"'),
               (160, "ChallengesHistory", 'screen VRChallengeListController "Challenges"')],
     "requests": ["GET /challenges_users.xml incomplete=1", "GET /challenge_definitions.xml challenge_definition_stats=1"]},
    # Ann's challenge from the pending list: the framed record with its start button, and the
    # people who received it.
    {"name": "challenge-detail", "via": "tool", "open": ["ChallengeList"], "game": True,
     "world": {"challenges": CHALLENGES},
     "taps": [(100,) + FIRST_CHALLENGE],
     "stops": [(170, "ChallengeDetail", 'screen VRChallengeDetailController "Challenge"')],
     "requests": ["GET /challenges_users.xml incomplete=1", "GET /challenges_users.xml challenge_id=50"]},
    # Sending Tower Rush: the challenge's header over the friends, the first one chosen.
    {"name": "send-challenge", "via": "tool", "game": True, "world": {"challenges": CHALLENGES},
     "open": ["SendChallenge?challengeDefinitionId=7&challengeText=Hold the bridge for ten waves"],
     "taps": [(110,) + FIRST_FRIEND],
     "stops": [(160, "SendChallenge", 'screen VRSendChallengeController "Challenge Friends"')],
     "requests": ["GET /users.xml scope=people-of-interest", "GET /challenge_definitions/7.xml"]},
]
