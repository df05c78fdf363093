"""The stand-in service's answers to the settings and account pages: the player's settings list
and switches, the profile picture's sources (choosing one, uploading a picture, refreshing them)
and removing a network's credential. It keeps one account's state, reset with the fixture:
  GET  /users/@me/settings.xml          the settings ("user_setting": id, name, key, value "1" or
                                        "0", value_type "bool") and the entries that open a screen
                                        ("user_setting_push_controller")
  GET  /users/@me/settings/KEY.xml      the one setting
  POST /users/@me/settings.xml          user_setting[id] (or user_setting[key]) takes
                                        user_setting[value]; answers the setting
  GET  /profile_picture                 the e-mail, Twitter and Facebook credentials with their
                                        pictures and the pictures' timestamps
  POST /profile_picture/refresh         the linked credentials' pictures (and an uploaded one) are
                                        fetched anew: their timestamps change at the refresh_lag-th
                                        GET /profile_picture after it (1 by default)
  POST /profile_picture/select/TYPE     the picture comes from that credential ("twitter",
                                        "fbconnect"); "http_basic" with the file part
                                        "uploaded_profile_picture" keeps the picture as the
                                        e-mail credential's, an empty field chooses the default icon
  GET  /users_credentials/remove.xml    credential_type "TwitterCredential" or
                                        "FbconnectCredential": that credential is no longer linked
Pictures under /account_pictures/ are plain (unsigned) downloads: the uploaded ones as sent, and
each network's picture drawn in its colour.
  POST /_fixture/settings_state         {"refresh_lag": N, "linked": {"twitter": true, ...},
                                         "order": ["fbconnect", "http_basic", "twitter"]} (the
                                         credentials' order in GET /profile_picture)"""
import struct
import threading
import urllib.parse
import zlib

SETTINGS = [
    ("1", "Share My Location", "location", "1"),
    ("2", "Show When I'm Online", "presence", "1"),
    ("3", "Post Achievements to Facebook", "facebookstream", "0"),
    ("4", "Post Achievements to Twitter", "twitterstream", "0"),
    ("5", "VudaRovod Newsletter", "newsletter_open_varod", "0"),
]
ENTRIES = [
    ("11", "Change Profile Picture", "SelectProfilePicture", ""),
    ("12", "Secure Account", "HttpCredentialsCreate", ""),
    ("13", "Remove Twitter", "RemoveCredential", "setupForTwitter"),
    ("14", "Remove Facebook", "RemoveCredential", "setupForFacebook"),
    ("15", "Remove Account From Device", "RemoveDeviceFromAccount", ""),
]
NETWORK_COLOURS = {"twitter": (64, 170, 230), "fbconnect": (59, 89, 152)}
SOURCES = {"twitter": "TwitterCredential", "fbconnect": "FbconnectCredential"}
REMOVABLE = {"TwitterCredential": "twitter", "FbconnectCredential": "fbconnect"}

lock = threading.Lock()
state = {}


def reset():
    with lock:
        state.clear()
        state.update(values={key: value for _, _, key, value in SETTINGS}, linked={"twitter": True, "fbconnect": False},
                     stamps={"http_basic": 0, "twitter": 0, "fbconnect": 0}, refresh_lag=1, pending=None,
                     uploads=0, uploaded=None, source="Upload", pictures={}, order=["http_basic", "twitter", "fbconnect"])


def script(data):
    with lock:
        if "refresh_lag" in data:
            state["refresh_lag"] = max(1, int(data["refresh_lag"]))
        state["linked"].update({k: bool(v) for k, v in data.get("linked", {}).items()})
        if "order" in data:
            state["order"] = [kind for kind in data["order"] if kind in state["stamps"]]


def escape(text):
    return str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def element(name, fields):
    return "<%s>%s</%s>" % (name, "".join("<%s>%s</%s>" % (k, escape(v), k) for k, v in fields), name)


def xml(resources):
    return 200, "<resources>%s</resources>" % "".join(resources), {"Content-Type": "application/xml; charset=utf-8"}


def network_picture(rgb):
    """A 50 x 50 PNG: the network's colour with a lighter band across its middle."""
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    light = tuple(min(255, c + 80) for c in rgb)
    rows = b"".join(b"\x00" + bytes(light if 20 <= y < 30 else rgb) * 50 for y in range(50))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 50, 50, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def setting(setting_id, name, key):
    return element("user_setting", [("id", setting_id), ("name", name), ("key", key),
                                    ("value", state["values"].get(key, "0")), ("value_type", "bool")])


def stamp(kind):
    return "2010-03-14 09:%02d:00" % (30 + state["stamps"][kind] % 30)


def credential(kind, host):
    if kind == "http_basic":
        url, linked = (host + state["uploaded"]) if state["uploaded"] else "", True
    else:
        url, linked = host + "/account_pictures/%s.png" % kind, state["linked"][kind]
    return element("users_credential", [("id", "c-" + kind), ("credential_type", kind), ("profile_picture_url", url),
                                        ("profile_picture_updated_at", stamp(kind)), ("is_linked", "true" if linked else "false")])


def local_user(host):
    url = ""
    if state["source"] == "Upload" and state["uploaded"]:
        url = host + state["uploaded"]
    elif state["source"] in ("TwitterCredential", "FbconnectCredential"):
        kind = "twitter" if state["source"] == "TwitterCredential" else "fbconnect"
        url = host + "/account_pictures/%s.png" % kind
    return element("user", [("id", "42"), ("name", "Aster"), ("profile_picture_url", url),
                            ("profile_picture_source", state["source"])])


def signed_reply(method, path, params, files, host):
    """(status, body, headers) for a settings or account request, or None."""
    p = dict(params)
    with lock:
        if path == "/users/@me/settings.xml" and method == "GET":
            return xml([setting(*entry[:3]) for entry in SETTINGS] +
                       [element("user_setting_push_controller", [("id", i), ("setting_title", title), ("controller_name", name),
                                                                 ("selector_to_call", selector)])
                        for i, title, name, selector in ENTRIES])
        if path == "/users/@me/settings.xml" and method == "POST":
            key = p.get("user_setting[key]") or next((k for i, _, k, _ in SETTINGS if i == p.get("user_setting[id]")), None)
            if key is None:
                return 404, "no such setting", {"Content-Type": "text/plain"}
            state["values"][key] = "1" if p.get("user_setting[value]") == "1" else "0"
            entry = next((e for e in SETTINGS if e[2] == key), (p.get("user_setting[id]", ""), key, key))
            return xml([setting(entry[0], entry[1], key)])
        if path.startswith("/users/@me/settings/") and path.endswith(".xml") and method == "GET":
            key = urllib.parse.unquote(path[len("/users/@me/settings/"):-len(".xml")])
            entry = next((e for e in SETTINGS if e[2] == key), ("1", key, key))
            return xml([setting(entry[0], entry[1], key)])
        if path == "/profile_picture" and method == "GET":
            if state["pending"] is not None:
                state["pending"] -= 1
                if state["pending"] <= 0:
                    state["pending"] = None
                    for kind in state["stamps"]:
                        if kind == "http_basic" or state["linked"][kind]:
                            state["stamps"][kind] += 1
            return xml([credential(kind, host) for kind in state["order"]])
        if path == "/profile_picture/refresh" and method == "POST":
            state["pending"] = state["refresh_lag"]
            return xml([local_user(host)])
        if path.startswith("/profile_picture/select/") and method == "POST":
            kind = urllib.parse.unquote(path[len("/profile_picture/select/"):])
            if kind == "http_basic":
                picture = files.get("uploaded_profile_picture")
                if picture:
                    state["uploads"] += 1
                    state["uploaded"] = "/account_pictures/upload-%d.jpg" % state["uploads"]
                    state["pictures"][state["uploaded"]] = picture
                elif "uploaded_profile_picture" in p:
                    state["uploaded"] = None
                state["source"] = "Upload"
            elif kind in SOURCES and state["linked"][kind]:
                state["source"] = SOURCES[kind]
            else:
                return 406, "not a linked credential", {"Content-Type": "text/plain"}
            return xml([local_user(host)])
        if path == "/users_credentials/remove.xml" and method == "GET":
            kind = REMOVABLE.get(p.get("credential_type", ""))
            if kind is None:
                return 406, "unknown credential type", {"Content-Type": "text/plain"}
            state["linked"][kind] = False
            if state["source"] == p["credential_type"]:
                state["source"] = "Upload"
            return xml([])
    return None


def unsigned_reply(method, path):
    """The account pictures: plain GETs."""
    if method != "GET" or not path.startswith("/account_pictures/"):
        return None
    name = path[len("/account_pictures/"):]
    with lock:
        picture = state["pictures"].get(path)
    if picture is not None:
        return 200, picture, {"Content-Type": "image/jpeg"}
    kind = name[:-len(".png")] if name.endswith(".png") else ""
    if kind in NETWORK_COLOURS:
        return 200, network_picture(NETWORK_COLOURS[kind]), {"Content-Type": "image/png"}
    return 404, "no such picture", {"Content-Type": "text/plain"}


reset()
