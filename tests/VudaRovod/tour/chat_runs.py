"""The tour's run of the chat room pages: the dashboard tool opening the room list by name against
the world of dashboard_runs.py with a chat world of its own (chat_routes.py): Aster was last in
"Everyone 1"; "Ravelmoor" has a full room and one with room, where Ann and Bo have spoken. The run
opens "Ravelmoor", enters its second room, where the poller brings the messages, types a message
into the box and sends it with the return key: the next poll brings it back into the room. Its
requests come in order. A second run goes back into "Everyone 1", the room on top of the list,
where more has been said than the room shows at once: the newest message stands above the box."""
from dashboard_runs import WORLD
from hub_runs import at

# Where things lie on the dashboard (portrait points) in this run.
RAVELMOOR_ROW = at(160, 170)   # the list's second section's second row, under the bar
SECOND_ROOM = at(160, 125)     # the instance list's second row, under the bar
MESSAGE_FIELD = at(130, 458)   # the message box at the bottom
LAST_ROOM_ROW = at(160, 60)    # the first section's row: the room last visited

CHAT_WORLD = {
    "users": dict(WORLD["users"], **{"101": {"name": "Ann", "game": "Skerry", "game_id": "88"},
                                    "102": {"name": "Bo", "game": "Ravelmoor", "game_id": "77"}}),
    "chat": {
        "definitions": [
            {"id": "d1", "name": "Everyone", "type": "global_room",
             "instances": [{"id": "i1", "name": "Everyone 1", "users": 7, "max": 20}]},
            {"id": "d2", "name": "Ravelmoor", "type": "application_room",
             "instances": [{"id": "i2", "name": "Ravelmoor 1", "users": 20, "max": 20},
                           {"id": "i3", "name": "Ravelmoor 2", "users": 4, "max": 20}]},
            {"id": "d3", "name": "Tower Builders", "type": "developer_room",
             "instances": [{"id": "i4", "name": "Builders 1", "users": 2, "max": 10}]}],
        "messages": {"i3": [
            {"id": "1", "user": "101", "message": "Anyone beaten the coast map on hard?", "owns": "1"},
            {"id": "2", "user": "102", "message": "Yes! Keep two mage guilds at the second bend and save a freeze"
                                                  " spell for the last wave."},
            {"id": "3", "user": "101", "message": "Thanks, trying now"}]},
        "joined": {"42": "i1"}},
}

# "Everyone 1" holds a dozen messages, more than fit above the box; the newest is Bo's.
BUSY_WORLD = dict(CHAT_WORLD, chat=dict(CHAT_WORLD["chat"], messages={"i1": [
    {"id": str(n), "user": "101" if n % 2 else "102",
     "message": "Wave %d: hold the bridge, the river freezes soon" % n if n < 12 else "The gate is ours, well played!"}
    for n in range(1, 13)]}))

CHAT_WALK = [
    {"name": "chat", "via": "tool", "world": CHAT_WORLD,
     "open": ["SelectChatRoomDefinition?includeGlobalRooms=1&includeDeveloperRooms=1&includeApplicationRooms=1"],
     "taps": [(70,) + RAVELMOOR_ROW, (130,) + SECOND_ROOM, (230,) + MESSAGE_FIELD],
     "lines": ["240 text Walls first, then towers", "275 key return"],
     "stops": [(60, "SelectChatRoomDefinition", 'screen VRSelectChatRoomDefinitionController "Chat Rooms"'),
               (120, "SelectChatRoomInstance", 'screen VRSelectChatRoomInstanceController "Ravelmoor"'),
               (270, "ChatRoom", 'screen VRChatRoomController "Ravelmoor 2"'),
               (390, "ChatRoomSent", None)],
     "requests": ["GET /chat_room_definitions.xml include_global_rooms=1 include_last_visited_room=1",
                  "GET /chat_room_instances.xml chat_room_definition_id=d2",
                  "GET /chat_room_instances/join chat_room_instance_id=i3",
                  "GET /users/@me/activities.xml",
                  "POST /chat_messages.xml"]},
    {"name": "chat-busy", "via": "tool", "world": BUSY_WORLD,
     "open": ["SelectChatRoomDefinition?includeGlobalRooms=1&includeDeveloperRooms=1&includeApplicationRooms=1"],
     "taps": [(70,) + LAST_ROOM_ROW],
     "stops": [(150, "ChatRoomBusy", 'screen VRChatRoomController "Everyone 1"')],
     "requests": ["GET /chat_room_instances/join chat_room_instance_id=i1", "GET /users/@me/activities.xml"]},
    # A message longer than the box: the box shows its typed end and the caret.
    {"name": "chat-long", "via": "tool", "world": CHAT_WORLD,
     "open": ["SelectChatRoomDefinition?includeGlobalRooms=1&includeDeveloperRooms=1&includeApplicationRooms=1"],
     "taps": [(70,) + RAVELMOOR_ROW, (130,) + SECOND_ROOM, (230,) + MESSAGE_FIELD],
     "lines": ["240 text START the quick brown fox jumps over the lazy dog and keeps on running to the END"],
     "stops": [(270, "ChatBoxTypedPastItsWidth", 'screen VRChatRoomController "Ravelmoor 2"')],
     "requests": ["GET /chat_room_instances/join chat_room_instance_id=i3"]},
]
