"""The stand-in service's answers to the community requests: challenges, announcements and
subscriptions, forums, chat and conversations, games and feeds, friends, invites, credentials
and the newsletter (the settings and the profile picture: settings_routes.py). Every request of
those services gets a reply made of the resources its service reads (a route scripted for the
same method and path wins, so a test can answer otherwise).

Challenge data travels as the service keeps it: POST /challenges.xml keeps its file part
"challenge_user_data" and answers a challenge whose user_data_url names where to fetch it,
GET /challenge_data/N.blob (plain, unsigned); a part of no bytes is no data, "/empty.blob".

Ids in paths are single segments: an id holding an escaped "/" ("%2F") is one segment, so a
path reaches the route of its shape whatever the id holds."""
import re
import threading

lock = threading.Lock()
challenge_data = {}  # "/challenge_data/N.blob" -> bytes
counter = [100]


def reset():
    with lock:
        challenge_data.clear()
        counter[0] = 100


def escape(text):
    return str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def element(name, value):
    if isinstance(value, dict):
        return "<%s>%s</%s>" % (name, "".join(element(k, v) for k, v in value.items()), name)
    if isinstance(value, list):
        return "<%s>%s</%s>" % (name, "".join(value), name)
    return "<%s>%s</%s>" % (name, escape(value), name)


def xml(resources):
    return 200, "<resources>%s</resources>" % "".join(resources), {"Content-Type": "application/xml; charset=utf-8"}


def sections(named):
    """A reply of sections: (name, [resources]) pairs."""
    body = "".join("<resource_section><name>%s</name><identifier>%s</identifier><resources>%s</resources>"
                   "</resource_section>" % (escape(name), escape(name.lower()), "".join(items)) for name, items in named)
    return 200, "<resource_sections>%s</resource_sections>" % body, {"Content-Type": "application/xml; charset=utf-8"}


def user(user_id, name):
    return {"id": user_id, "name": name}


def definition(definition_id="7", multi="0"):
    return {"id": definition_id, "name": "Tower Rush", "client_application_id": "77", "image_url": "http://icons/rush.png",
            "multi_attempt": multi}


def challenge(challenge_id, data_url="/empty.blob"):
    return {"id": challenge_id, "description": "Hold the bridge", "hidden_text": "level=3", "user_message": "Beat this",
            "user_data_url": data_url, "challenge_definition": definition(), "user": user("42", "Aster")}


def challenge_to_user(record_id, result="", completed=""):
    return element("challenges_user", {"id": record_id, "result_text": "%@ won by 3 towers", "result": result,
                                       "completed_at": completed, "viewed": "1", "attempts": "2",
                                       "challenge": challenge("50"), "user": user("77", "Bryn")})


def thread(thread_id, subject, updated):
    return element("discussion", {"id": thread_id, "subject": subject, "user": user("77", "Bryn"), "updated_at": updated,
                                  "locked": "false", "posts_count": "3", "sticky": "false", "subscribed": "true"})


def announcement(thread_id, subject, updated, unread):
    return element("discussion", {"id": thread_id, "subject": subject, "updated_at": updated, "unread": unread,
                                  "important": "false", "post": {"id": "p" + thread_id, "body": "News " + thread_id}})


def post(post_id, body, discussion="5"):
    return element("post", {"id": post_id, "body": body, "user": user("77", "Bryn"), "created_at": "2010-03-14T09:30:00Z",
                            "discussion_id": discussion, "is_discussion_conversation": "false"})


def topic(topic_id, name, parent, children=()):
    return element("topic", {"id": topic_id, "name": name, "parent_id": parent, "discussions_count": "4",
                             "children": list(children)})


def room(kind, room_id, name, room_type):
    fields = {"id": room_id, "room_name": name, "room_type": room_type}
    if kind == "chat_room_instance":
        fields.update(num_users_in_room="3", max_num_users_in_room="20")
    return element(kind, fields)


def played_game(game_id, owner, name="Ravelmoor", icon_url="http://icons/r.png"):
    return element("played_game", {"id": game_id, "name": name, "icon_url": icon_url,
                                    "client_application_id": game_id, "total_gamerscore": "500", "friends_with_app": "2",
                                    "user_game_stats": [element("user_game_stat", {"user_has_game": "1", "user_id": owner,
                                                                                     "user_gamerscore": "120",
                                                                                     "user_favorited_game": "0"})],
                                    "i_tunes_app_store_url": "http://store/r", "favorite": "0", "review": ""})


def credential(kind, linked="true", permissions="false"):
    return element("users_credential", {"id": "c-" + kind, "credential_type": kind,
                                        "profile_picture_url": "http://pics/" + kind + ".png",
                                        "profile_picture_updated_at": "2010-03-14 09:30:00",
                                        "has_global_permissions": permissions, "is_linked": linked})


def invite_definition(definition_id="primary"):
    return element("invite_definition", {"id": definition_id, "client_application_name": "Ravelmoor",
                                         "client_application_id": "77", "invite_identifier": "towers",
                                         "suggested_sender_message": "Join me"})


def invite(invite_id):
    return element("invite", {"id": invite_id, "sender": user("42", "Aster"), "receiver": user("77", "Bryn"),
                              "client_application_name": "Ravelmoor", "user_message": "Come", "state": "pending"})


def keep_challenge_data(files):
    data = files.get("challenge_user_data", b"")
    if not data:
        return "/empty.blob"
    with lock:
        counter[0] += 1
        url = "/challenge_data/%d.blob" % counter[0]
        challenge_data[url] = data
    return url


def unsigned_reply(method, path):
    """The challenge data downloads: plain GETs."""
    if method != "GET":
        return None
    if path == "/empty.blob":
        return 200, b"", {"Content-Type": "application/octet-stream"}
    if path.startswith("/challenge_data/"):
        with lock:
            data = challenge_data.get(path)
        if data is None:
            return 404, "no such data", {"Content-Type": "text/plain"}
        return 200, data, {"Content-Type": "application/octet-stream"}
    return None


SEGMENT = r"([^/]+)"


def routes():
    """(method, path pattern, answer(match, params, files)) in the order tried."""
    return [
        # Challenges.
        ("POST", r"/challenges\.xml", lambda m, p, f: xml([element("challenge", challenge("51", keep_challenge_data(f)))])),
        ("GET", r"/challenges\.xml", lambda m, p, f: xml([element("challenge", challenge("50"))])),
        ("GET", r"/challenges_users/%s\.xml" % SEGMENT, lambda m, p, f: xml([challenge_to_user(m.group(1))])),
        ("POST", r"/challenges_users/%s/update\.xml" % SEGMENT,
         lambda m, p, f: xml([challenge_to_user(m.group(1), p.get("challenges_user[result]", ""))])),
        ("GET", r"/challenges_users\.xml",
         lambda m, p, f: xml([challenge_to_user("60"), challenge_to_user("61", "win", "2010-03-14 09:30:00")])),
        ("GET", r"/challenge_definitions\.xml",
         lambda m, p, f: xml([element("challenge_definition_stats",
                                      {"challenge_definition": definition(), "local_users_wins": "3",
                                       "local_users_losses": "1", "local_users_ties": "0",
                                       "compared_users_wins": "2" if p.get("compared_user_id") else "",
                                       "compared_users_losses": "4" if p.get("compared_user_id") else ""})]
                             if p.get("challenge_definition_stats") == "1" else
                             [element("challenge_definition", definition()),
                              element("challenge_definition", definition("8", "1"))])),
        ("GET", r"/challenge_definitions/%s\.xml" % SEGMENT,
         lambda m, p, f: xml([element("challenge_definition", definition(m.group(1)))])),
        # Announcements and subscriptions.
        ("GET", r"/client_applications/%s/forums/announcements\.xml" % SEGMENT,
         lambda m, p, f: sections([("Important", [announcement("31", "Older", "2010-01-02T00:00:00Z", "true")]),
                                   ("Recent", [announcement("32", "Newest", "2010-03-01T00:00:00Z", "true"),
                                               announcement("33", "Middle", "2010-02-01T00:00:00Z", "false")])])),
        ("GET", r"/subscriptions\.xml",
         lambda m, p, f: xml([element("subscription", {"id": "s1", "discussion_type": "Conversation", "discussion_id": "9",
                                                       "title": "Hello", "unread_count": "2", "locked": "false",
                                                       "user": user("77", "Bryn")})])),
        # Forums and conversations.
        ("GET", r"/client_applications/%s/forums\.xml" % SEGMENT,
         lambda m, p, f: xml([topic("1", "General", "", [topic("2", "Strategy", "1", [topic("3", "Openings", "2")])])])),
        ("GET", r"/topics/%s/discussions\.xml" % SEGMENT,
         lambda m, p, f: xml([thread("5", "Best tower?", "2010-03-14T09:30:00Z")])),
        ("POST", r"/topics/%s/discussions\.xml" % SEGMENT,
         lambda m, p, f: xml([thread("6", p.get("discussion[subject]", ""), "2010-03-14T09:30:00Z")])),
        ("GET", r"/discussions/%s/posts\.xml" % SEGMENT, lambda m, p, f: xml([post("70", "First!", m.group(1))])),
        ("POST", r"/discussions/%s/posts\.xml" % SEGMENT,
         lambda m, p, f: xml([post("71", p.get("post[body]", ""), m.group(1))])),
        ("POST", r"/discussions/%s/(?:un)?subscribe\.xml" % SEGMENT,
         lambda m, p, f: xml([thread(m.group(1), "Best tower?", "2010-03-14T09:30:00Z")])),
        ("POST", r"/discussions/%s/delete\.xml" % SEGMENT, lambda m, p, f: xml([])),
        ("POST", r"/discussions\.xml",
         lambda m, p, f: xml([element("conversation", {"id": "9", "subject": "Hi", "updated_at": "2010-03-14T09:30:00Z",
                                                       "posts_count": "0", "user": user("42", "Aster"),
                                                       "other_user": user(p.get("discussion[other_user_id]", ""), "Other")})])),
        # Chat.
        ("GET", r"/chat_room_definitions\.xml",
         lambda m, p, f: xml([room("chat_room_definition", "d1", "Everyone", "global_room"),
                              room("chat_room_definition", "d2", "Ravelmoor", "application_room")])),
        ("GET", r"/chat_room_instances\.xml",
         lambda m, p, f: xml([room("chat_room_instance", "i1", "Everyone 1", "global_room")])),
        ("GET", r"/chat_room_instances/join",
         lambda m, p, f: xml([room("chat_room_instance", p.get("chat_room_instance_id", ""), "Joined", "global_room")])),
        ("GET", r"/chat_room_instances/show", lambda m, p, f: xml([room("chat_room_instance", "i1", "Everyone 1", "global_room")])),
        # Games, discovery and feeds.
        ("GET", r"/profiles/viewed_own", lambda m, p, f: xml([])),
        ("GET", r"/profiles/%s/gamerscore" % SEGMENT,
         lambda m, p, f: xml([element("gamerscore", {"id": "g", "user_id": "42", "gamerscore": "1500"})])),
        ("GET", r"/profiles/%s/" % SEGMENT,
         lambda m, p, f: xml([played_game("77", "42"), element("user", user("42", "Aster"))])),
        ("GET", r"/client_applications/%s/application_descriptions\.xml" % SEGMENT,
         lambda m, p, f: xml([element("application_description", {"id": "a1", "name": "Ravelmoor", "icon_url": "",
                                                                  "client_application_id": m.group(1)})])),
        ("POST", r"/notifications\.xml", lambda m, p, f: xml([])),
        ("GET", r"/client_applications/%s/notification_images/show\.xml" % SEGMENT,
         lambda m, p, f: xml([element("image_url", {"id": "u1", "url": "http://images/" + p.get("image_name", "")})])),
        ("POST", r"/push_notification_device_tokens\.xml", lambda m, p, f: xml([])),
        ("GET", r"/tickers\.xml", lambda m, p, f: xml([element("ticker", {"id": "t1", "message": "Welcome", "date": "now"})])),
        # Friends and invites.
        ("POST", r"/users/%s/following\.xml" % SEGMENT, lambda m, p, f: xml([element("user", user(m.group(1), "Followed"))])),
        ("DELETE", r"/users/%s/following\.xml" % SEGMENT, lambda m, p, f: xml([])),
        ("GET", r"/invites/new/invitable_friends", lambda m, p, f: xml([element("user", user("77", "Bryn"))])),
        ("GET", r"/invite_definitions/primary", lambda m, p, f: xml([invite_definition()])),
        ("GET", r"/invite_definitions/%s\.xml" % SEGMENT, lambda m, p, f: xml([invite_definition(m.group(1))])),
        ("POST", r"/invites\.xml", lambda m, p, f: xml([invite("i9")])),
        ("GET", r"/invites\.xml", lambda m, p, f: xml([invite("i8")])),
        ("PUT", r"/invites/%s/ignore" % SEGMENT, lambda m, p, f: xml([invite(m.group(1))])),
        # Credentials.
        ("GET", r"/users_credentials", lambda m, p, f: xml([credential("http_basic"), credential("fbconnect")])),
        ("GET", r"/users_credentials/import_friends", lambda m, p, f: xml([element("user", user("77", "Bryn"))])),
        # The settings list and switches, and the profile picture: settings_routes.py.
        # The newsletter.
        ("GET", r"/client_applications/%s/news_letter_subscription\.xml" % SEGMENT,
         lambda m, p, f: xml([element("news_letter_subscription", {"id": "nl", "user": user("42", "Aster"),
                                                                   "developer": user("5", "Studio")})])),
        ("POST", r"/client_applications/%s/news_letter_subscription\.xml" % SEGMENT,
         lambda m, p, f: xml([element("news_letter_subscription", {"id": "nl", "user": user("42", "Aster"),
                                                                   "developer": user("5", "Studio")})])),
        ("DELETE", r"/client_applications/%s/news_letter_subscription\.xml" % SEGMENT, lambda m, p, f: xml([])),
    ]


ROUTES = [(method, re.compile(pattern + r"\Z"), answer) for method, pattern, answer in routes()]


DISCOVERY_PAGE = re.compile(r"/game_discovery_categories(?:/%s\.xml)?\Z" % SEGMENT)


def discovery_page(name, host):
    """A page of the game catalogue: the featured placement of the game's tab holds one picture
    link, its banner; every other page a category, a picture link, a news item and a game, each
    with its picture. The pictures are the service's own (vudarovod_fixture.py serves them)."""
    def picture(file_name):
        return host + "/pictures/" + file_name

    if name == "now_playing_featured_placement":
        return xml([element("game_discovery_image_hyperlink", {
            "id": "h0", "seconds_to_display": "6", "image_url": picture("featured-banner.png"),
            "target_application_ipurchase_id": "", "target_discovery_action_name": ""})])
    return xml([element("game_discovery_category", {"id": "k1", "name": "New", "target_discovery_action_name": "new",
                                                    "icon_url": picture("category-new.png")}),
                element("game_discovery_image_hyperlink", {"id": "h1", "seconds_to_display": "4.5",
                                                           "image_url": picture("discovery-banner.png"),
                                                           "target_application_ipurchase_id": "",
                                                           "target_discovery_action_name": ""}),
                element("game_discovery_news_item", {"id": "n1", "title": "Update", "icon_url": picture("news-update.png")}),
                played_game("88", "42", "Skerry", picture("game-skerry.png"))])


def signed_reply(method, path, params, files, host):
    """(status, body, headers) for a community request, or None; host ("http://127.0.0.1:PORT") is
    where the service's own pictures are fetched."""
    fields = dict(params)
    page = DISCOVERY_PAGE.match(path) if method == "GET" else None
    if page:
        return discovery_page(page.group(1) or "", host)
    for route_method, pattern, answer in ROUTES:
        if route_method == method:
            match = pattern.match(path)
            if match:
                return answer(match, fields, files)
    return None


# The players' hub and its lists answer from the scripted world ahead of it (hub_routes.py).
import hub_routes  # noqa: E402,F401
# The chat rooms answer from the scripted world ahead of it (chat_routes.py).
import chat_routes  # noqa: E402,F401

# The inbox and its conversations answer from the scripted world ahead of it (inbox_routes.py).
import inbox_routes  # noqa: E402,F401
