"""The stand-in service's answers for the inbox and conversations, made from the scripted world of
social_routes.py (its "users") and this further key:
  "inbox": {"conversations": [{"id", "with" (the other user's id), "unread", "summary",
                               "posts": [{"id", "author", "body", "created_at"}] oldest first}],
            "threads": [{"id", "title", "topic_id", "unread", "locked", "summary"}]}
Answered here, ahead of the community routes, while the world has an "inbox":
  GET  /subscriptions.xml               the threads and the conversations, each a subscription
  GET  /discussions/ID/posts.xml        a conversation's posts, newest first; with
                                        "last_seen_post_id" (the page's polls) only the newer ones
  POST /discussions/ID/posts.xml        "post[body]" becomes the caller's newest post
  POST /discussions.xml                 the conversation with "discussion[other_user_id]", begun
                                        when there is none
  POST /discussions/ID/delete.xml       the conversation goes
Post ids are numbers, so that the polls can ask for the posts after one."""
import social_routes
from social_routes import element, xml

world = social_routes.world


def me_of(user):
    return user or str(world.get("me", "42"))


def user_xml(user_id):
    fields = {"id": user_id}
    fields.update(world.get("users", {}).get(user_id, {}))
    return fields


def inbox():
    return world.get("inbox")


def conversation(conversation_id):
    for item in inbox().get("conversations", []):
        if str(item["id"]) == conversation_id:
            return item
    return None


def post_xml(conversation_id, post):
    return element("post", {"id": post["id"], "body": post["body"], "user": user_xml(str(post["author"])),
                            "created_at": post.get("created_at", "2010-03-14T09:30:00Z"), "discussion_id": conversation_id,
                            "is_discussion_conversation": "true"})


def subscriptions():
    items = []
    for thread in inbox().get("threads", []):
        items.append(element("subscription", {
            "id": "t" + str(thread["id"]), "discussion_type": "Forum", "discussion_id": thread["id"],
            "title": thread["title"], "summary": thread.get("summary", ""), "unread_count": thread.get("unread", 0),
            "locked": "true" if thread.get("locked") else "false", "topic_id": thread.get("topic_id", "1"),
            "discussion": {"id": thread["id"], "subject": thread["title"],
                           "locked": "true" if thread.get("locked") else "false", "subscribed": "true"}}))
    for item in inbox().get("conversations", []):
        posts = item.get("posts", [])
        summary = item.get("summary", posts[-1]["body"] if posts else "")
        items.append(element("subscription", {
            "id": "c" + str(item["id"]), "discussion_type": "Conversation", "discussion_id": item["id"],
            "title": "", "summary": summary, "unread_count": item.get("unread", 0), "locked": "false",
            "user": user_xml(str(item["with"]))}))
    return xml(items)


def posts(conversation_id, fields):
    item = conversation(conversation_id)
    if item is None:
        return xml([])
    after = fields.get("last_seen_post_id")
    listed = [p for p in item.get("posts", []) if after is None or int(p["id"]) > int(after or "0")]
    return xml([post_xml(conversation_id, p) for p in reversed(listed)])


def next_post_id():
    ids = [int(p["id"]) for c in inbox().get("conversations", []) for p in c.get("posts", [])]
    return str(max(ids + [100]) + 1)


def add_post(conversation_id, fields, me):
    item = conversation(conversation_id)
    if item is None:
        return 404, "no conversation", {"Content-Type": "text/plain"}
    post = {"id": next_post_id(), "author": me, "body": fields.get("post[body]", ""), "created_at": "2010-03-14T10:00:00Z"}
    item.setdefault("posts", []).append(post)
    return xml([post_xml(conversation_id, post)])


def begin(fields, me):
    other = fields.get("discussion[other_user_id]", "")
    conversations = inbox().setdefault("conversations", [])
    found = [c for c in conversations if str(c["with"]) == other]
    if found:
        item = found[0]
    else:
        item = {"id": str(max([int(c["id"]) for c in conversations] + [0]) + 1), "with": other, "posts": []}
        conversations.append(item)
    return xml([element("conversation", {"id": item["id"], "subject": "", "posts_count": len(item.get("posts", [])),
                                         "user": user_xml(me), "other_user": user_xml(other)})])


def delete(conversation_id):
    conversations = inbox().get("conversations", [])
    inbox()["conversations"] = [c for c in conversations if str(c["id"]) != conversation_id]
    return xml([])


def signed_reply(method, path, params, user):
    """(status, body, headers) for the inbox's requests, or None."""
    if inbox() is None:
        return None
    fields = dict(params)
    me = me_of(user)
    parts = path.strip("/").split("/")
    if method == "GET" and path == "/subscriptions.xml":
        return subscriptions()
    if method == "POST" and path == "/discussions.xml":
        return begin(fields, me)
    if len(parts) == 3 and parts[0] == "discussions" and conversation(parts[1]) is not None:
        if method == "GET" and parts[2] == "posts.xml":
            return posts(parts[1], fields)
        if method == "POST" and parts[2] == "posts.xml":
            return add_post(parts[1], fields, me)
        if method == "POST" and parts[2] == "delete.xml":
            return delete(parts[1])
    return None


_world_reply = social_routes.signed_reply


def _reply(method, path, params, user, base):
    return signed_reply(method, path, params, user) or _world_reply(method, path, params, user, base)


social_routes.signed_reply = _reply
