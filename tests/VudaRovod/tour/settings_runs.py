"""The tour's runs of the settings and account pages: each the dashboard tool opening a page by
name against the world of dashboard_runs.py and the account of settings_routes.py (location and
presence shared, Twitter linked, Facebook not), touching where a run says, photographed at each
stop, with the requests its service must receive in that order. The image picker shows the
pictures of pictures/ beside this file (the player's pictures folder of these runs).

The dashboard is portrait and the screen shows it upright (turned to 320 x 480): a point (x, y)
of the dashboard is the screen's (x, y)."""
import os

from hub_runs import at

PICTURES = {"XDG_PICTURES_DIR": os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")}

# Where things lie on the dashboard (portrait points) in these runs: inside the frame (8 points),
# the settings page's header (56 points, no navigation bar on the first page) and rows of 50; the
# picture page's bar (its refresh button) and header, then rows of 60.
SETTINGS_ROW = lambda n: at(160, 8 + 56 + 25 + 50 * n)  # noqa: E731
PICTURE_ROW = lambda n: at(160, 96 + 30 + 60 * n)  # noqa: E731
FIRST_THUMBNAIL = at(44, 44 + 4 + 37)   # the picker's grid under its bar
CHOOSE_BUTTON = at(279, 22)             # the picker's bar

HELP_PAGE = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Help</title><style>"
             "body { margin: 0; font-family: sans-serif; background: #f4f1e8; color: #203828; }"
             "h1 { font-size: 20px; margin: 0; padding: 14px 16px; background: #3c6e51; color: white; }"
             "h2 { font-size: 15px; margin: 14px 16px 4px; } p { margin: 4px 16px; font-size: 13px; }"
             "</style></head><body><h1>VudaRovod Help</h1>"
             "<h2>Friends</h2><p>Follow players from their profiles; they show on your Friends page.</p>"
             "<h2>Scores</h2><p>Your high scores go up when you are online, and wait on the device when not.</p>"
             "<h2>Your account</h2><p>Secure it with an e-mail address and password in Settings to use it on"
             " another device.</p></body></html>")

SETTINGS_WALK = [
    # The settings: the switches (location and presence on) and the account entries.
    {"name": "settings", "via": "tool", "open": ["UserSetting"],
     "stops": [(105, "UserSetting", 'screen VRUserSettingController "Settings"')],
     "requests": ["GET /users/@me/settings.xml"]},
    # The profile picture's sources, then the own photo: no camera here, so the picker's grid of
    # the pictures folder, a picture's square crop, and Choose uploads it.
    {"name": "profile-picture", "via": "tool", "open": ["SelectProfilePicture"], "env": PICTURES,
     "taps": [(110,) + PICTURE_ROW(0), (150,) + FIRST_THUMBNAIL, (200,) + CHOOSE_BUTTON],
     "stops": [(105, "SelectProfilePicture", 'screen VRSelectProfilePictureController "Change Profile Picture"'),
               (145, "PickerGrid", None), (195, "PickerCrop", None), (290, "ProfilePictureUploaded", None)],
     "requests": ["GET /profile_picture", "POST /profile_picture/select/http_basic", "POST /profile_picture/refresh",
                  "GET /profile_picture"]},
    # The settings entry that unlinks Twitter: its page, and (no e-mail credential) the warning.
    {"name": "remove-twitter", "via": "tool", "open": ["UserSetting"],
     "taps": [(110,) + SETTINGS_ROW(7), (160,) + at(160, 256)],
     "stops": [(155, "RemoveCredential", 'screen VRRemoveCredentialController "Remove Twitter"'),
               (200, "RemoveCredentialWarning", None)],
     "requests": ["GET /users/@me/settings.xml"]},
    # Help: the service's help page.
    {"name": "help", "via": "tool", "open": ["Help"], "routes": [("GET", "/help.iphone", 200, HELP_PAGE)],
     "stops": [(105, "Help", 'screen VRHelpController "Help"')],
     "requests": ["GET /help.iphone"]},
]
