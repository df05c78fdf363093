"""The tour's runs of the inbox and a conversation: the dashboard tool opening My Inbox by name
against the world of dashboard_runs.py with an inbox of its own (inbox_routes.py), touching and
typing where the run says, photographed at each stop, with the requests its service must
receive, in order (as hub_runs.py names them)."""
from hub_runs import at

# Aster's conversations with Ann (two unread), Bo and Cid (one unread), and a starred thread.
INBOX = {"conversations": [
    {"id": "9", "with": "101", "unread": 2, "posts": [
        {"id": "301", "author": "101", "body": "Did you see the flood on the third map?"},
        {"id": "302", "author": "42", "body": "Twice. The walls held the second time."},
        {"id": "303", "author": "101", "body": "Rematch tonight?"}]},
    {"id": "10", "with": "102", "unread": 0, "posts": [{"id": "304", "author": "42", "body": "Good game!"}]},
    {"id": "11", "with": "103", "unread": 1, "posts": [{"id": "305", "author": "103", "body": "Thanks for the tip"}]}],
    "threads": [{"id": "5", "title": "Best tower?", "topic_id": "1", "unread": 1}]}

# Where things lie on the dashboard (portrait points) in these runs.
IM_ROW = at(160, 75)             # My Inbox's second row
FIRST_EXPAND = at(297, 75)       # the first conversation's expand button, under the bar
FIRST_CONVERSATION = at(120, 76)  # the first conversation's text
MESSAGE_FIELD = at(120, 464)     # the message box at the foot of the conversation
SEND_BUTTON = at(285, 246)      # the box's send button, raised above the keyboard
BACK_BUTTON = at(35, 22)         # the navigation bar's back button

# Ann's and Bo's conversations only, for the run that leaves one with the keyboard up.
TWO_CONVERSATIONS = dict(INBOX, conversations=INBOX["conversations"][:2])

INBOX_WALK = [
    # My Inbox, its conversations with Ann's opened (its action row), then Ann's conversation: a
    # message typed into its box and sent, shown once the next poll brings it back.
    {"name": "inbox", "via": "tool", "open": ["InboxTopLevel"], "world": {"inbox": INBOX},
     "taps": [(70,) + IM_ROW, (120,) + FIRST_EXPAND, (170,) + FIRST_CONVERSATION, (230,) + MESSAGE_FIELD,
              (275,) + SEND_BUTTON],
     "texts": [(240, "Eight?")],
     "stops": [(60, "InboxTopLevel", 'screen VRInboxTopLevelController "My Inbox"'),
               (110, "InboxIMConversations", 'screen VRInboxIMConversationsController "IM Conversations"'),
               (160, "InboxActionRow", None),
               (220, "Conversation", 'screen VRConversationController "Ann"'),
               (265, "ConversationTyping", None),
               (390, "ConversationSent", None)],
     "requests": ["GET /subscriptions.xml", "GET /discussions/9/posts.xml page=1",
                  "POST /discussions/9/posts.xml post[body]=Eight?",
                  "GET /discussions/9/posts.xml last_seen_post_id=303"]},
    # Ann's conversation left with Back while typing, the keyboard up (photographed just before
    # Back): the conversations list behind it shows whole again, down to the bottom of the screen.
    {"name": "inbox-back", "via": "tool", "open": ["InboxTopLevel"], "world": {"inbox": TWO_CONVERSATIONS},
     "taps": [(70,) + IM_ROW, (120,) + FIRST_EXPAND, (170,) + FIRST_CONVERSATION, (230,) + MESSAGE_FIELD,
              (270,) + BACK_BUTTON],
     "texts": [(240, "Leaving now")],
     "stops": [(265, "ConversationBeforeBack", 'screen VRConversationController "Ann"'),
               (330, "ConversationBackWithKeyboard", None)],
     "requests": ["GET /discussions/9/posts.xml page=1"]},
]
