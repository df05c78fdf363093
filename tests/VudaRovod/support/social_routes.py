"""The stand-in service's answers to the achievement, high-score, leaderboard, user and game
requests, made from one scripted world (POST /_fixture/social, JSON):
  "achievements":  [{"id", "title", "description", "gamerscore", "is_secret", "icon_url",
                     "position", "start_version", "end_version"}]
  "unlocked":      {user id: {achievement id: "YYYY-MM-DD HH:MM:SS"}}  (the server's unlocks)
  "already":       [achievement id, ...]  answered "already_unlocked" whatever is stored
  "leaderboards":  [{"id", "name", "descending_sort_order", "active", "visible", "is_aggregate",
                     "allow_posting_lower_scores", "start_version", "end_version"}]
  "aggregations":  [{"aggregate_leaderboard_id", "leaderboard_pushing_changes_id"}]
  "scores":        {board id: {user id: {"score", "display_text", "reached_at"}}}
  "users":         {user id: {"name", "profile_picture_url", ...}}
  "friends":       {user id: [user id, ...]}  the people each user follows: with it, a friends
                   list (GET /users.xml, scope "people-of-interest") answers those of user_id
                   ("me": the caller) as user resources, by name; without it, as any user search
  "credentials":   {user id: {"email", "crypted_password", ...}}  (http_basic_credential)
  "apps":          {application id: {game_profile_page_info elements}}
  "played_games":  [raw XML of played-game elements]
  "blob_upload":   true: accepted scores posted with has_blob 1 carry upload parameters for the
                   unsigned store POST /s3_uploads (file part "file", field "key"); the kept
                   bytes come back from GET /s3_uploads/KEY
  "offline_in_bootstrap": true: the scripted bootstrap also carries the "offline" block for
                   its user (definitions, the user's unlocks and scores)
The user of a signed request is the one whose bootstrap handed out its access token."""
import time
import urllib.parse

world = {}
s3_blobs = {}


def escape(text):
    return str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def element(name, value):
    if isinstance(value, dict):
        return "<%s>%s</%s>" % (name, "".join(element(k, v) for k, v in value.items()), name)
    return "<%s>%s</%s>" % (name, escape(value), name)


def xml(resources):
    return 200, "<resources>%s</resources>" % "".join(resources), {"Content-Type": "application/xml; charset=utf-8"}


def now_text():
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime())


def achievement_xml(achievement, user, compared=None):
    fields = {k: v for k, v in achievement.items()}
    unlocked = world.get("unlocked", {}).get(user, {})
    fields["is_unlocked"] = 1 if achievement["id"] in unlocked else 0
    if achievement["id"] in unlocked:
        fields["unlock_date"] = unlocked[achievement["id"]]
    if compared is not None:
        fields["compared_to_user_id"] = compared
        fields["is_unlocked_by_compared_to_user"] = 1 if achievement["id"] in world.get("unlocked", {}).get(compared, {}) else 0
    return element("achievement", fields)


def definition(achievement_id):
    for achievement in world.get("achievements", []):
        if str(achievement["id"]) == str(achievement_id):
            return achievement
    return None


def unlock(user, achievement_id):
    achievement = definition(achievement_id)
    if achievement is None:
        return element("unlocked_achievement", {"result": "invalid"})
    unlocked = world.setdefault("unlocked", {}).setdefault(user, {})
    if achievement_id in unlocked or achievement_id in world.get("already", []):
        result = "already_unlocked"
    else:
        unlocked[achievement_id] = now_text()
        result = "unlocked"
    fields = dict(achievement)
    fields["unlock_date"] = unlocked.get(achievement_id, now_text())
    return "<unlocked_achievement>%s<result>%s</result></unlocked_achievement>" % (
        element("achievement_definition", fields), result)


def user_xml(user_id):
    fields = {"id": user_id}
    fields.update(world.get("users", {}).get(user_id, {}))
    return element("user", fields)


def board(board_id):
    for item in world.get("leaderboards", []):
        if str(item["id"]) == str(board_id):
            return item
    return None


def score_xml(board_id, user, entry, rank=1, upload=False, key=None, base=""):
    fields = {"id": "%s-%s" % (board_id, user), "score": entry["score"], "rank": rank, "leaderboard_id": board_id}
    for name in ("display_text", "custom_data", "blob_url"):
        if entry.get(name):
            fields[name] = entry[name]
    inner = "".join(element(k, v) for k, v in fields.items()) + user_xml(user)
    if upload:
        inner += element("blob_upload_parameters", {"action": base + "/s3_uploads", "key": key, "AWSAccessKeyId": "AK",
                                                    "acl": "private", "policy": "cG9saWN5", "signature": "c2ln"})
    return "<high_score>%s</high_score>" % inner


def post_scores(user, params, base):
    fields = dict(params)
    entries = []
    if "leaderboard_id" in fields:
        entries.append({"leaderboard_id": fields["leaderboard_id"], "score": fields.get("high_score[score]", "0"),
                        "display_text": fields.get("high_score[display_text]"), "custom_data": fields.get("high_score[custom_data]"),
                        "has_blob": fields.get("high_score[has_blob]", "0")})
    else:
        current = None
        for name, value in params:
            if name == "high_scores[][leaderboard_id]":
                current = {"leaderboard_id": value}
                entries.append(current)
            elif name.startswith("high_scores[][") and current is not None:
                current[name[len("high_scores[]["):-1]] = value
    replies = []
    for entry in entries:
        board_id = entry["leaderboard_id"]
        kept = world.setdefault("scores", {}).setdefault(str(board_id), {})
        kept[user] = {"score": entry.get("score", "0"), "display_text": entry.get("display_text"),
                      "custom_data": entry.get("custom_data")}
        upload = world.get("blob_upload") and entry.get("has_blob") == "1"
        key = "hs-%s-%s-%s" % (board_id, user, entry.get("score"))
        replies.append(score_xml(board_id, user, kept[user], upload=upload, key=key, base=base))
    return xml(replies)


def list_scores(user, params):
    fields = dict(params)
    replies = []
    if fields.get("across_leaderboards") == "1":
        for board_id, kept in sorted(world.get("scores", {}).items()):
            if user in kept:
                replies.append(score_xml(board_id, user, kept[user]))
        return xml(replies)
    board_id = fields.get("leaderboard_id", "")
    kept = world.get("scores", {}).get(board_id, {})
    descending = str((board(board_id) or {}).get("descending_sort_order", "1")) == "1"
    ordered = sorted(kept.items(), key=lambda item: int(item[1]["score"]), reverse=descending)
    for rank, (owner, entry) in enumerate(ordered, 1):
        replies.append(score_xml(board_id, owner, entry, rank))
    return xml(replies)


def leaderboards(user, params):
    compared = dict(params).get("compared_user_id")
    replies = []
    for item in world.get("leaderboards", []):
        kept = world.get("scores", {}).get(str(item["id"]), {})
        inner = element("id", item["id"]) + element("name", item.get("name", "")) + \
            element("descending_sort_order", item.get("descending_sort_order", 1))
        if user in kept:
            inner += score_xml(item["id"], user, kept[user]).replace("high_score>", "current_user_high_score>")
        if compared and compared in kept:
            inner += score_xml(item["id"], compared, kept[compared]).replace("high_score>", "compared_user_high_score>")
        replies.append("<leaderboard>%s</leaderboard>" % inner)
    return xml(replies)


def offline_block(user):
    """The bootstrap's second resource: the definitions with the user's unlocks and scores."""
    achievements = "".join(achievement_xml(a, user) for a in world.get("achievements", []))
    boards = []
    for item in world.get("leaderboards", []):
        fields = dict(item)
        entry = world.get("scores", {}).get(str(item["id"]), {}).get(user)
        if entry:
            fields["score"] = entry["score"]
            if entry.get("reached_at"):
                fields["reached_at"] = entry["reached_at"]
            if entry.get("display_text"):
                fields["display_text"] = entry["display_text"]
        boards.append(element("leaderboard", fields))
    relations = "".join(element("leaderboard_aggregation", r) for r in world.get("aggregations", []))
    return "<offline><achievements>%s</achievements><leaderboards>%s</leaderboards>" \
           "<leaderboard_aggregations>%s</leaderboard_aggregations></offline>" % (achievements, "".join(boards), relations)


def unsigned_reply(method, path, params, files):
    """The outside object store of score blobs; it takes unsigned form uploads."""
    if method == "POST" and path == "/s3_uploads":
        key = dict(params).get("key")
        blob = files.get("file")
        if not key or blob is None:
            return 400, "key and file required", {"Content-Type": "text/plain"}
        s3_blobs[key] = blob
        return 201, "stored", {"Content-Type": "text/plain"}
    if method == "GET" and path.startswith("/s3_uploads/"):
        blob = s3_blobs.get(urllib.parse.unquote(path[len("/s3_uploads/"):]))
        if blob is None:
            return 404, "no such blob", {"Content-Type": "text/plain"}
        return 200, blob, {"Content-Type": "application/octet-stream"}
    return None


def signed_reply(method, path, params, user, base):
    """(status, body, headers) for the routes of the world, or None."""
    fields = dict(params)
    parts = path.strip("/").split("/")
    me = lambda value: user if value in ("@me", "me") else value
    if method == "POST" and path == "/users/@me/unlocked_achievements.xml":
        ids = [v for k, v in params if k in ("achievement_definition_id", "achievement_list[][achievement_definition_id]")]
        return xml(unlock(user, i) for i in ids)
    if method == "GET" and path == "/client_applications/@me/achievement_definitions.xml":
        compared = fields.get("compared_to_user_id")
        return xml(achievement_xml(a, user, compared) for a in world.get("achievements", []))
    if path == "/client_applications/@me/high_scores.xml":
        return post_scores(user, params, base) if method == "POST" else list_scores(user, params)
    if method == "POST" and len(parts) == 3 and parts[0] == "high_scores" and parts[2] == "invalidate_blob.xml":
        return xml([])
    if method == "GET" and len(parts) == 3 and parts[0] == "client_applications" and parts[2] == "leaderboards.xml":
        return leaderboards(user, params)
    if method == "GET" and len(parts) == 2 and parts[0] == "users" and path.endswith("/"):
        if parts[1] not in world.get("users", {}):
            return 404, "no such user", {"Content-Type": "text/plain"}
        return xml([user_xml(parts[1])])
    if method == "GET" and path == "/users.xml" and fields.get("scope") == "people-of-interest" and "friends" in world:
        followed = world["friends"].get(me(fields.get("user_id", "me")), [])
        by_name = sorted(followed, key=lambda u: world.get("users", {}).get(u, {}).get("name", "").lower())
        return xml(user_xml(u) for u in by_name)
    if method == "GET" and path == "/users.xml":
        name = fields.get("name", "")
        return xml(user_xml(u) for u, f in sorted(world.get("users", {}).items()) if name.lower() in f.get("name", "").lower())
    if method == "POST" and len(parts) == 3 and parts[0] == "users" and parts[2] == "set_location.xml":
        return xml([user_xml(me(parts[1]))])
    if method == "GET" and len(parts) == 2 and parts[0] == "http_basic_credentials":
        owner = me(parts[1][:-len(".xml")])
        credential = world.get("credentials", {}).get(owner)
        if credential is None:
            return 404, "no credential", {"Content-Type": "text/plain"}
        return xml([element("http_basic_credential", dict({"id": "c" + owner, "user_id": owner}, **credential))])
    if method == "GET" and len(parts) == 2 and parts[0] == "apps" and parts[1].endswith(".xml") and parts[1] != "apps.xml":
        app = parts[1][:-len(".xml")]
        info = element("game_profile_page_info", dict({"id": app}, **world.get("apps", {}).get(app, {})))
        if fields.get("compared_user_id"):
            return xml(["<game_profile_page_comparison_info>%s<local_user_achievements_score>10</local_user_achievements_score>"
                        "<compared_users_achievements_score>20</compared_users_achievements_score>"
                        "</game_profile_page_comparison_info>" % info])
        return xml([info])
    if method == "GET" and (path == "/apps.xml" or (len(parts) == 3 and parts[0] == "profiles" and parts[2] == "list_games")):
        return xml(world.get("played_games", []))
    if len(parts) == 4 and parts[0] == "client_applications" and parts[2] == "users":
        return xml([])
    if method == "GET" and path == "/client_application_users/fan_club":
        return xml([])
    return None
