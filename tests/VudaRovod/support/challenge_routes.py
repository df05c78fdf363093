"""The stand-in service's challenge world for the dashboard's challenge pages. It answers only
while the social world (social_routes.world) holds a "challenges" entry; otherwise the generic
answers of community_routes.py stand.

    "challenges": {
      "me": "42",  (the local user when the request's token names nobody)
      "definitions": {"7": {"name": "Tower Rush", "multi_attempt": "0", "client_application_id": "77"}},
      "challenges": {"50": {"definition": "7", "from": "101", "description": "Hold the bridge",
                            "message": "Beat this", "data": ""}},
      "records": [{"id": "60", "challenge": "50", "to": "42", "result": "", "completed": "",
                   "viewed": "0", "attempts": "0", "result_text": "%@ won"}],
      "stats": [{"definition": "7", "wins": "3", "losses": "1", "ties": "2",
                 "compared_wins": "4", "compared_losses": "0"}]
    }

Users are the world's ("users"). Requests:
  GET  /challenges_users.xml   challenge_id=ID: the challenge's records, the local user's own
                               first; history=1: the records of challenge_definition_id;
                               incomplete=1: the records not completed that the local user sent
                               or received
  GET  /challenge_definitions.xml?challenge_definition_stats=1: the stats, with the compared
                               counts only when compared_user_id is given
  GET  /challenge_definitions/ID.xml: the definition
  POST /challenges.xml         a new challenge (kept in the world's "sent" list) and its reply
  GET  PATH                    plain: the world's challenge data under "data" (PATH -> hex)"""
import social_routes
from community_routes import element, xml


def world():
    return social_routes.world.get("challenges")


def user_element(user_id):
    return element("user", dict({"id": user_id}, **social_routes.world.get("users", {}).get(user_id, {})))


def definition_element(definition_id):
    fields = {"id": definition_id, "client_application_id": "77", "multi_attempt": "0", "image_url": ""}
    fields.update(world().get("definitions", {}).get(definition_id, {}))
    return element("challenge_definition", fields)


def challenge_element(challenge_id):
    c = world().get("challenges", {}).get(challenge_id, {})
    return "<challenge><id>%s</id>%s%s%s%s%s%s</challenge>" % (
        challenge_id, element("description", c.get("description", "")), element("user_message", c.get("message", "")),
        element("hidden_text", c.get("hidden_text", "")), element("user_data_url", c.get("data", "/empty.blob")),
        definition_element(c.get("definition", "7")), user_element(c.get("from", "42")))


def record_element(record):
    return "<challenges_user><id>%s</id>%s%s%s%s%s%s%s</challenges_user>" % (
        record["id"], element("result_text", record.get("result_text", "")), element("result", record.get("result", "")),
        element("completed_at", record.get("completed", "")), element("viewed", record.get("viewed", "1")),
        element("attempts", record.get("attempts", "0")), challenge_element(record["challenge"]),
        user_element(record.get("to", "42")))


def sender_of(record):
    return world().get("challenges", {}).get(record["challenge"], {}).get("from", "")


def definition_of(record):
    return world().get("challenges", {}).get(record["challenge"], {}).get("definition", "")


def stats_element(stats, compared):
    fields = {"local_users_wins": stats.get("wins", "0"), "local_users_losses": stats.get("losses", "0"),
              "local_users_ties": stats.get("ties", "0")}
    if compared:
        fields["compared_users_wins"] = stats.get("compared_wins", "0")
        fields["compared_users_losses"] = stats.get("compared_losses", "0")
    counts = "".join(element(k, v) for k, v in fields.items())
    return "<challenge_definition_stats><id>%s</id>%s%s</challenge_definition_stats>" % (
        stats["definition"], definition_element(stats["definition"]), counts)


def signed_reply(method, path, params, user):
    """(status, body, headers) for the challenge world's routes, or None."""
    if world() is None:
        return None
    user = user or world().get("me", "")
    fields = dict(params)
    records = world().get("records", [])
    if method == "GET" and path == "/challenges_users.xml":
        if "challenge_id" in fields:
            chosen = [r for r in records if r["challenge"] == fields["challenge_id"]]
            chosen.sort(key=lambda r: r.get("to") != user)
        elif fields.get("history") == "1":
            chosen = [r for r in records if definition_of(r) == fields.get("challenge_definition_id")]
        else:
            chosen = [r for r in records if not r.get("completed") and user in (r.get("to"), sender_of(r))]
        return xml(record_element(r) for r in chosen)
    if method == "GET" and path == "/challenge_definitions.xml" and fields.get("challenge_definition_stats") == "1":
        return xml(stats_element(s, bool(fields.get("compared_user_id"))) for s in world().get("stats", []))
    parts = path.strip("/").split("/")
    if method == "GET" and len(parts) == 2 and parts[0] == "challenge_definitions" and parts[1].endswith(".xml"):
        return xml([definition_element(parts[1][:-len(".xml")])])
    if method == "POST" and path == "/challenges.xml":
        ids = [v for k, v in params if k == "challenge_user_ids[]"]
        sent = {"definition": fields.get("challenge_definition_id", ""), "to": ids,
                "message": fields.get("challenge_user_message", "")}
        world().setdefault("sent", []).append(sent)
        number = str(500 + len(world()["sent"]))
        world().setdefault("challenges", {})[number] = {"definition": sent["definition"], "from": user,
                                                        "description": fields.get("challenge_description", ""),
                                                        "message": sent["message"]}
        return xml([challenge_element(number)])
    return None


def unsigned_reply(method, path):
    """The world's challenge data ("data": {path: the stored bytes in hex}), plain GETs."""
    if world() is None or method != "GET" or path not in world().get("data", {}):
        return None
    return 200, bytes.fromhex(world()["data"][path]), {"Content-Type": "application/octet-stream"}
