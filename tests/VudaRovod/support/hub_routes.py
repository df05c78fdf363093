"""The stand-in service's answers for the players' hub, friends and game lists, made from the
scripted world of social_routes.py (its "users", "friends", "achievements" and "unlocked") and
these further keys:
  "games_played":  {user id: count}  the games section of a profile
  "app_gamerscores": {user id: points}  a player's points in the game of a who's-playing list
  "per_page":      the size of a page of the paged lists (without it a list is one page)
  "me":            whose requests carry no known token (the C++ tests' "tk")
  "missing_credentials": [credential type, ...]  the networks an empty who's-playing list says
                   the player has not linked (its table metadata)
Answered here, ahead of the world's own routes:
  GET /profiles/ID/             two sections, "friends" and "games", whose pagination headers
                                count the player's friends and games ("me" is the caller)
  GET /users.xml                scope "followers": who follows user_id (with "im-not-following",
                                only those user_id does not follow back), paged; scope
                                "people-of-interest": whom user_id follows, by name (paged unless
                                "full_alphabetical_list"), or with "with_client_application" (and
                                not "not_sectioned") as game players in two sections, "Playing
                                Now" (online) and "Friends", paged; no scope: players whose name
                                holds "name", paged
  POST /users/ID/following.xml  the caller follows ID; DELETE stops following, or with
                                "follower" removes ID's following of the caller
  GET /client_applications/@me/achievement_definitions.xml with "page": the achievements paged
Every user carries "following_local_user" and "followed_by_local_user" as seen by the caller."""
import social_routes
from social_routes import achievement_xml, element, escape, xml

world = social_routes.world


def me_of(user):
    return user or str(world.get("me", "42"))


def followed(user_id):
    return [str(u) for u in world.get("friends", {}).get(str(user_id), [])]


def name_of(user_id):
    return world.get("users", {}).get(user_id, {}).get("name", "")


def by_name(ids):
    return sorted(ids, key=lambda u: name_of(u).lower())


def user_fields(user_id, me):
    fields = {"id": user_id}
    fields.update(world.get("users", {}).get(user_id, {}))
    fields["following_local_user"] = "true" if me in followed(user_id) else "false"
    fields["followed_by_local_user"] = "true" if user_id in followed(me) else "false"
    return fields


def user_xml(user_id, me):
    return element("user", user_fields(user_id, me))


def header(total, page, per_page):
    pages = (total + per_page - 1) // per_page
    return element("pagination_header", {"current_page": page, "total_pages": pages, "per_page": per_page,
                                          "total_entries": total, "current_offset": (page - 1) * per_page})


def paged(items, fields):
    """(page's items, header) of the list for the request's "page" (1 when none); without a
    "per_page" in the world the whole list is its one page, whatever page is asked for."""
    if "per_page" not in world:
        return items, header(len(items), 1, max(len(items), 1))
    per_page = int(world["per_page"])
    page = max(1, int(fields.get("page", "1") or "1"))
    return items[(page - 1) * per_page:page * per_page], header(len(items), page, per_page)


def sections_reply(named):
    """A reply of sections: (name, identifier, [resources]) triples."""
    body = "".join("<resource_section><name>%s</name><identifier>%s</identifier><resources>%s</resources>"
                   "</resource_section>" % (escape(name), escape(ident), "".join(items)) for name, ident, items in named)
    return 200, "<resource_sections>%s</resource_sections>" % body, {"Content-Type": "application/xml; charset=utf-8"}


def profile(user_id, me):
    friends = followed(user_id)
    games = int(world.get("games_played", {}).get(user_id, 0))
    return sections_reply([
        ("Friends", "friends", [header(len(friends), 1, 25)] + [user_xml(u, me) for u in by_name(friends)[:3]]),
        ("Games", "games", [header(games, 1, 25)]),
    ])


def players(user_id, me, app, fields):
    """The followed players of the game in two sections, online ones first."""
    everyone = by_name(followed(user_id))
    items, head = paged(everyone, fields)

    def player(u):
        return element("game_player", {"user": user_fields(u, me), "app_id": app,
                                       "app_gamerscore": world.get("app_gamerscores", {}).get(u, 0)})
    online = [player(u) for u in items if str(world.get("users", {}).get(u, {}).get("online", "")) in ("1", "true")]
    others = [player(u) for u in items if player(u) not in online]
    named = []
    if online:
        named.append(("Playing Now", "online", [head] + online))
    if others or not online:
        named.append(("Friends", "friends", ([head] if not online else []) + others))
    if not items:
        missing = "".join(element("users_credential", {"id": "m" + kind, "credential_type": kind})
                          for kind in world.get("missing_credentials", []))
        return xml((["<table_meta_data>%s</table_meta_data>" % missing] if missing else []) + [head])
    return sections_reply(named)


def users(fields, me):
    target = me if fields.get("user_id", "me") in ("me", "@me") else fields.get("user_id")
    scope = fields.get("scope")
    if scope == "followers":
        ids = [u for u in world.get("users", {}) if target in followed(u)]
        if fields.get("im-not-following") in ("1", "true", "yes"):
            ids = [u for u in ids if u not in followed(target)]
        items, head = paged(by_name(ids), fields)
        return xml([head] + [user_xml(u, me) for u in items])
    if scope == "people-of-interest":
        if "with_client_application" in fields and not fields.get("not_sectioned"):
            return players(target, me, fields["with_client_application"], fields)
        ids = by_name(followed(target))
        if fields.get("full_alphabetical_list") in ("1", "true", "yes"):
            return xml([user_xml(u, me) for u in ids])
        items, head = paged(ids, fields)
        return xml([head] + [user_xml(u, me) for u in items])
    name = fields.get("name", "").lower()
    items, head = paged(by_name([u for u in world.get("users", {}) if name in name_of(u).lower()]), fields)
    return xml([head] + [user_xml(u, me) for u in items])


def follow(method, target, fields, me):
    friends = world.setdefault("friends", {})
    if method == "POST":
        mine = friends.setdefault(me, [])
        if target not in [str(u) for u in mine]:
            mine.append(target)
    elif fields.get("follower") in ("1", "true", "yes"):
        friends[target] = [u for u in friends.get(target, []) if str(u) != me]
    else:
        friends[me] = [u for u in friends.get(me, []) if str(u) != target]
    return xml([user_xml(target, me)])


def achievements(fields, me):
    compared = fields.get("compared_to_user_id")
    compared = me if compared in ("me", "@me") else compared
    items, head = paged(world.get("achievements", []), fields)
    return xml([head] + [achievement_xml(a, me, compared) for a in items])


def signed_reply(method, path, params, user):
    """(status, body, headers) for the hub's requests, or None."""
    fields = dict(params)
    me = me_of(user)
    parts = path.strip("/").split("/")
    if method == "GET" and len(parts) == 2 and parts[0] == "profiles" and path.endswith("/") and parts[1] != "viewed_own":
        return profile(me if parts[1] in ("me", "@me") else parts[1], me)
    if method == "GET" and path == "/users.xml" and (world.get("users") or world.get("friends")):
        return users(fields, me)
    if method in ("POST", "DELETE") and len(parts) == 3 and parts[0] == "users" and parts[2] == "following.xml":
        return follow(method, parts[1], fields, me)
    if method == "GET" and path == "/client_applications/@me/achievement_definitions.xml" and "page" in fields:
        return achievements(fields, me)
    return None


_world_reply = social_routes.signed_reply


def _reply(method, path, params, user, base):
    return signed_reply(method, path, params, user) or _world_reply(method, path, params, user, base)


social_routes.signed_reply = _reply
