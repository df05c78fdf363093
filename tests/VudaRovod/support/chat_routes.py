"""The stand-in service's chat rooms, made from the "chat" key of the scripted world
(social_routes.py, POST /_fixture/social):
  "chat": {"definitions": [{"id", "name", "type" (global_room, developer_room, application_room),
                            "instances": [{"id", "name", "users", "max", "lost"}]}],
           "messages": {instance id: [{"id", "user" (a user id of the world's "users"),
                                       "message", "icon" (the game played now), "owns" ("1": the
                                       caller owns that game too)}]},
           "joined": {user id: instance id},
           "refuse_messages": true,
           "message_delay": seconds (a sent message is answered that late, the other routes at once)}
A user's name and the game he last played ("game", "game_id") come from the world's "users".
Answered here, ahead of the community routes, while the world has "chat":
  GET /chat_room_definitions.xml    the definitions of the kinds asked for (include_global_rooms,
                                    include_developer_rooms, include_application_rooms); with
                                    include_last_visited_room and a room joined, in two sections,
                                    "Last Visited Room" (that room) and "Chat Rooms"
  GET /chat_room_instances.xml      the instances of chat_room_definition_id
  GET /chat_room_instances/join     joins chat_room_instance_id: refused (403) when the room is
                                    full ("users" reached "max") unless the caller is in it, and
                                    always when the room is "lost" (the caller lost his place);
                                    a new member counts in "users"
  GET /chat_room_instances/show     the room the caller is in (none when none)
  POST /chat_messages.xml           chat_message[message] said in the caller's room, answered
                                    with the message; 422 with an error when "refuse_messages"
                                    is set or the caller is in no room
Answered always:
  GET /users/@me/activities.xml     what the poller asks for: the messages of the caller's room
                                    whose id passes last_seen_chat_message_id, newest first
                                    (none without a chat world)
  POST /chat_messages.xml           without a chat world, the message answered back"""
import threading
import time

import social_routes
from community_routes import sections
from social_routes import element, xml

world = social_routes.world
lock = threading.Lock()

KINDS = (("include_global_rooms", "global_room"), ("include_developer_rooms", "developer_room"),
         ("include_application_rooms", "application_room"))
XML = {"Content-Type": "application/xml; charset=utf-8"}


def me_of(user):
    return user or str(world.get("me", "42"))


def truth(text):
    return text[:1] in ("1", "2", "3", "4", "5", "6", "7", "8", "9", "t", "T", "y", "Y")


def instance_xml(room):
    return element("chat_room_instance", {"id": room["id"], "room_name": room["name"], "room_type": room["type"],
                                          "num_users_in_room": room.get("users", 0),
                                          "max_num_users_in_room": room.get("max", 20)})


def definition_xml(definition):
    return element("chat_room_definition", {"id": definition["id"], "room_name": definition["name"],
                                            "room_type": definition["type"]})


def instances(chat):
    """Every instance by id, each knowing its definition's type."""
    found = {}
    for definition in chat.get("definitions", []):
        for room in definition.get("instances", []):
            room.setdefault("type", definition["type"])
            found[room["id"]] = room
    return found


def user_xml(user_id):
    known = world.get("users", {}).get(user_id, {})
    return {"id": user_id, "name": known.get("name", ""), "last_played_game_name": known.get("game", ""),
            "last_played_game_id": known.get("game_id", "")}


def message_xml(message):
    return element("chat_message", {"id": message["id"], "message": message["message"], "date": "2010-03-14 09:30:00",
                                    "player_current_game_icon_url": message.get("icon", ""),
                                    "local_user_owns_application": message.get("owns", "0"),
                                    "user": user_xml(message["user"])})


def refused(reason, status=422):
    return status, '<errors><error field="base" reason="%s"/></errors>' % reason, XML


def definitions(chat, fields, me):
    kinds = [kind for flag, kind in KINDS if truth(fields.get(flag, "0"))]
    listed = [definition_xml(d) for d in chat.get("definitions", []) if d["type"] in kinds]
    last = instances(chat).get(chat.get("joined", {}).get(me, ""))
    if truth(fields.get("include_last_visited_room", "0")) and last is not None:
        return sections([("Last Visited Room", [instance_xml(last)]), ("Chat Rooms", listed)])
    return xml(listed)


def join(chat, fields, me):
    room = instances(chat).get(fields.get("chat_room_instance_id", ""))
    if room is None:
        return refused("No such room", 404)
    joined = chat.setdefault("joined", {})
    inside = joined.get(me) == room["id"]
    if room.get("lost") or (not inside and int(room.get("users", 0)) >= int(room.get("max", 20))):
        return refused("The room is full", 403)
    if not inside:
        room["users"] = int(room.get("users", 0)) + 1
        joined[me] = room["id"]
    return xml([instance_xml(room)])


def say(chat, fields, me):
    room = chat.get("joined", {}).get(me)
    if chat.get("refuse_messages") or room is None:
        return refused("Your message could not be delivered")
    said = chat.setdefault("messages", {}).setdefault(room, [])
    known = [int(m["id"]) for messages in chat["messages"].values() for m in messages]
    message = {"id": str(max(known + [0]) + 1), "user": me, "message": fields.get("chat_message[message]", "")}
    said.append(message)
    return xml([message_xml(message)])


def activities(chat, fields, me):
    room = chat.get("joined", {}).get(me) if chat else None
    if room is None:
        return xml([])
    try:
        seen = int(fields.get("last_seen_chat_message_id", "0"))
    except ValueError:
        seen = 0
    fresh = [m for m in chat.get("messages", {}).get(room, []) if int(m["id"]) > seen]
    return xml([message_xml(m) for m in sorted(fresh, key=lambda m: -int(m["id"]))])


def signed_reply(method, path, params, user):
    """(status, body, headers) for the chat requests, or None."""
    fields = dict(params)
    me = me_of(user)
    with lock:
        chat = world.get("chat")
        if method == "GET" and path == "/users/@me/activities.xml":
            return activities(chat, fields, me)
        if chat is None:
            if method == "POST" and path == "/chat_messages.xml":
                return xml([message_xml({"id": "1", "user": me, "message": fields.get("chat_message[message]", "")})])
            return None
        if method == "GET" and path == "/chat_room_definitions.xml":
            return definitions(chat, fields, me)
        if method == "GET" and path == "/chat_room_instances.xml":
            for definition in chat.get("definitions", []):
                if definition["id"] == fields.get("chat_room_definition_id"):
                    instances(chat)
                    return xml([instance_xml(room) for room in definition.get("instances", [])])
            return xml([])
        if method == "GET" and path == "/chat_room_instances/join":
            return join(chat, fields, me)
        if method == "GET" and path == "/chat_room_instances/show":
            room = instances(chat).get(chat.get("joined", {}).get(me, ""))
            return xml([instance_xml(room)] if room else [])
        if method == "POST" and path == "/chat_messages.xml":
            answer, delay = say(chat, fields, me), float(chat.get("message_delay", 0))
        else:
            return None
    time.sleep(delay)  # outside the lock, so the room's polls go on meanwhile
    return answer


_world_reply = social_routes.signed_reply


def _reply(method, path, params, user, base):
    return signed_reply(method, path, params, user) or _world_reply(method, path, params, user, base)


social_routes.signed_reply = _reply
