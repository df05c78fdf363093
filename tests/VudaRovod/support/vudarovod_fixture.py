#!/usr/bin/python3
"""The local stand-in for the social service: an HTTP server on 127.0.0.1 that every social test
talks to. It checks the OAuth 1.0 HMAC-SHA1 signature of every request with python3-oauthlib's
signature functions, refuses reused nonces and stale timestamps, and answers from routes and
faults each test scripts.

Run: /usr/bin/python3 vudarovod_fixture.py  (prints "port N" once it listens, then serves until
stdin closes). With --spawner it serves nothing itself: each line "new" on its stdin makes a fresh
server, a copy of this process forked with nothing imported again nor any state of another server,
which prints "port N pid P" and serves until sent SIGTERM or until the spawner ends (its stdin
closes); a test that needs many servers pays the interpreter's start and the imports once. Control, all JSON, under /_fixture/ (never signed):
  POST /_fixture/reset                      forget routes, credentials and recorded requests
  POST /_fixture/credentials                {"consumers": {key: secret}, "tokens": {token: secret}}
  POST /_fixture/route                      {"method": "GET", "path": "/x", "status": 200,
                                             "headers": {...}, "body": "...",
                                             "fault": null | "slow" | "truncate" | "drop" |
                                                      "gzip" (the body gzip-encoded, asked for or not) |
                                                      "trickle" (the body one byte every delay seconds),
                                             "delay": seconds (for "slow" and "trickle")}
  GET  /_fixture/requests                   every request so far: method, path, params, token,
                                            verdict ("ok" or why it was refused)
  GET  /_fixture/requests.txt               the same, one tab-separated line per request
  GET  /_fixture/received.txt?from=N        what the requests from the N-th on (from 0) carried, as
                                            the community request test writes it down: "VERB PATH"
                                            (the path percent-decoded, without its leading "/"),
                                            then per parameter in the order sent two spaces and
                                            "name=value", a file part as "name=<file, N bytes>",
                                            then a blank line; the signing's own parameters
                                            (oauth_*, a file part's NAME_signature) and the
                                            client's info_client_* stamp are left out
  GET  /_fixture/upload?name=NAME           the bytes of the last file part of that name received
  GET  /_fixture/cloud_store?key=K          the bytes kept under K (of any user), 404 when none
  POST /_fixture/form_errors                {"method": "POST", "path": "/x", "status": 422,
                                             "errors": [[field, reason], ...]}: the path answers
                                            an "errors" body as the service writes it (each reason
                                            HTML-escaped, then written as an XML attribute)
  POST /_fixture/picture                    {"path": "/pictures/x.jpg", "content_type": "image/jpeg",
                                             "base64": "..."}: serves those bytes at the path
  POST /_fixture/device_users               {"udid": U, "users": [{"id": I, "name": N,
                                             "profile_picture_url": P}, ...]}: the players known on
                                            that device
Pictures under /pictures/ are plain (unsigned) downloads, recorded with the verdict "unsigned":
the scripted ones, and always /pictures/plain.png (a 4 x 4 PNG, opaque red), /pictures/empty.png
(an empty body), /pictures/not-a-picture.png (text) and the service's own pictures, the files of
pictures/ beside this file (the game catalogue's banners and icons, whose addresses the discovery
pages give out on this server); any other picture path is 404.
A request with no route gets 404, except cloud storage, kept per access token (a route for the
same method and path wins, so a test can script its faults):
  POST /cloud_stores                        keeps the file part "blob" under the field "key"
                                            (507 for more than 262,144 bytes, 406 without a key
                                            or blob); answers the stored entry as a resource
  GET  /cloud_stores/KEY.blob               the kept bytes (application/octet-stream), 404 when none
  GET  /cloud_stores.xml                    the user's entries ("cloud_store": user_id, key)
  POST /users/ID/abuse_flags.xml            an abuse report about user ID: 201 with the flag as a
                                            resource (abuse_type, flaggable_id, flaggable_type)
  GET  /users/for_device.xml?udid=U         the device's players as user resources (id, name,
                                            profile_picture_url), in the order scripted
  GET  /users/remove_from_device.xml        takes user_id off the players of udid; 200 with an
                                            empty resource list
  POST /presence/queue.xml                  a new presence queue: one "presence_queue" resource
                                            whose name is "/queue/presence-N", N counting the
                                            queues handed out since the last reset from 1
A bad signature gets 401 with an "oauth_problem" body.

Lists for the table screens, signed like every request (a route for the same path wins):
  GET  /paged_items.xml?page=N              page N (from 1, default 1) of the paged list: "item"
                                            resources (id, title) newest first, 60 of them by
                                            default, 25 a page, with a pagination_header
  GET  /paged_items.xml?offset=K            the 25 items from K (a streaming window), its header
                                            giving K as current_offset
  POST /_fixture/paged_list                 {"total": 60, "per_page": 25, "fail": {"2": 1}}: the
                                            list's size, its page size, and how many times a page
                                            answers 500 before it is served again
  GET  /sectioned_items.xml                 a reply of three sections: "Friends" (2 items),
                                            "Nobody" (none) and "Others" (1 item); with empty=1
                                            every section is empty

The bootstrap (POST /bootstrap.xml, unless a route for it is scripted) answers from:
  POST /_fixture/bootstrap                  {"fields": {element: text, ...} in reply order,
                                             "user": {element: text}, "game_profile_page_info":
                                             {element: text}, "extra": "raw XML after the bootstrap"}
The scripted "access_token" and "access_token_secret" become a known token at once, so that the
client's later requests (and those of a client that kept the token) verify. Without a scripted bootstrap the route answers 404.

The community requests (challenges, announcements, forums, chat, games and feeds, friends,
invites, credentials, settings) answer as community_routes.py describes, which also keeps and
serves challenge data (GET /challenge_data/N.blob and /empty.blob, plain).
While the social world holds a "challenges" entry, the challenge requests answer from it first,
as challenge_routes.py describes.

The achievement, high-score, leaderboard, user and game requests answer from a scripted world
(social_routes.py says what it holds):
  POST /_fixture/social                     the world, JSON
  POST /_fixture/down                       {"down": true}: every other request gets 503 (the
                                            service is unreachable), {"down": false} ends it

The account forms' requests (log-in, adding a credential, the change and reset requests) answer
from the accounts of POST /_fixture/accounts, as account_routes.py describes.

The game pages' filtered and located scores and their description and news pages answer as
game_routes.py describes, before the world's own routes.

The map's tiles (GET /tiles/Z/X/Y.png, unsigned) and, when the world places its players, the
map's located scores answer as map_routes.py describes, before the game pages' routes.

The settings page's requests, the profile picture's and a credential's removal answer from one
account's state, as settings_routes.py describes.

The outside login service (login.php, prompt_permission.php, restserver.php, the session proxy
/fbconnect/get_session; POST /_fixture/login_service to script it) answers as
login_service_routes.py describes.

Web pages (a signed first load under /pages/, then unsigned pages under /web/ behind the cookie it
sets, and POST /_fixture/page to script one) answer as page_routes.py describes."""
import gzip
import json
import os
import signal
import socketserver
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer

from oauthlib.oauth1.rfc5849 import signature, utils

from multipart import multipart_parts
import account_routes
import challenge_routes
import community_routes
import game_routes
import login_service_routes
import map_routes
import page_routes
import settings_routes
import social_routes

import base64
import hashlib
import hmac

STALE_SECONDS = 600

lock = threading.Lock()
state = {}


def reset():
    with lock:
        state.clear()
        state.update(routes={}, consumers={}, tokens={}, requests=[], nonces=set(), cloud={}, bootstrap=None,
                     pictures=dict(BUILT_IN_PICTURES), device_users={}, down=False, token_users={}, presence_queues=0,
                     paged={"total": 60, "per_page": 25, "fail": {}})
        social_routes.world.clear()
        social_routes.s3_blobs.clear()
    community_routes.reset()
    page_routes.reset()
    account_routes.reset()
    login_service_routes.reset()
    settings_routes.reset()


def png(width, height, rgba):
    """A PNG of one colour, written with the standard library."""
    import struct
    import zlib

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    row = b"\x00" + bytes(rgba) * width
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b"")


def pictures_folder():
    """The service's own pictures (pictures/ beside this file): NAME.png served at /pictures/NAME.png."""
    import os
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
    found = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".png"):
            with open(os.path.join(folder, name), "rb") as f:
                found["/pictures/" + name] = ("image/png", f.read())
    return found


BUILT_IN_PICTURES = dict(pictures_folder(), **{
    "/pictures/plain.png": ("image/png", png(4, 4, (255, 0, 0, 255))),
    "/pictures/empty.png": ("image/png", b""),
    "/pictures/not-a-picture.png": ("image/png", b"this is not a picture"),
})

reset()


MAX_CLOUD_BLOB = 262144


def cloud_entry(user, key):
    return "<cloud_store><user_id>%s</user_id><key>%s</key></cloud_store>" % (escape(user), escape(key))


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def errors_body(errors):
    """An "errors" reply: reasons HTML-escaped by the service, then XML attributes."""
    from xml.sax.saxutils import quoteattr
    import html
    items = "".join("<error field=%s reason=%s/>" % (quoteattr(field), quoteattr(html.escape(reason, quote=False)))
                    for field, reason in errors)
    return '<?xml version="1.0" encoding="UTF-8"?><errors>%s</errors>' % items


def abuse_flags(method, path, params):
    """(status, body, headers) for an abuse report, or None for other paths."""
    parts = path.split("/")
    if method != "POST" or len(parts) != 4 or parts[1] != "users" or parts[3] != "abuse_flags.xml":
        return None
    fields = dict(params)
    body = "<abuse_flag><user_id>%s</user_id><abuse_type>%s</abuse_type><flaggable_id>%s</flaggable_id>" \
           "<flaggable_type>%s</flaggable_type></abuse_flag>" % tuple(
               escape(v) for v in (parts[2], fields.get("abuse_flag[abuse_type]", ""),
                                   fields.get("abuse_flag[flaggable_id]", ""), fields.get("abuse_flag[flaggable_type]", "")))
    return 201, body, {"Content-Type": "application/xml; charset=utf-8"}


def cloud_storage(method, path, params, files, token):
    """(status, body, headers) for the storage endpoints, or None for other paths."""
    user = token or "-"
    if method == "POST" and path == "/cloud_stores":
        key = dict(params).get("key")
        blob = files.get("blob")
        if not key or blob is None:
            return 406, "key and blob required", {"Content-Type": "text/plain"}
        if len(blob) > MAX_CLOUD_BLOB:
            return 507, "blob too large", {"Content-Type": "text/plain"}
        with lock:
            state["cloud"][(user, key)] = blob
        return 200, "<resources>%s</resources>" % cloud_entry(user, key), {"Content-Type": "application/xml"}
    if method == "GET" and path.startswith("/cloud_stores/") and path.endswith(".blob"):
        key = urllib.parse.unquote(path[len("/cloud_stores/"):-len(".blob")])
        with lock:
            blob = state["cloud"].get((user, key))
        if blob is None:
            return 404, "no such blob", {"Content-Type": "text/plain"}
        return 200, blob, {"Content-Type": "application/octet-stream"}
    if method == "GET" and path == "/cloud_stores.xml":
        with lock:
            keys = sorted(key for (owner, key) in state["cloud"] if owner == user)
        return 200, "<resources>%s</resources>" % "".join(cloud_entry(user, key) for key in keys), \
            {"Content-Type": "application/xml"}
    return None


def device_users(method, path, params):
    """(status, body, headers) for the device's players, or None for other paths."""
    fields = dict(params)
    udid = fields.get("udid", "")
    if method == "GET" and path == "/users/for_device.xml":
        with lock:
            users = list(state["device_users"].get(udid, []))
        body = "".join(element("user", {k: v for k, v in user.items()}) for user in users)
        return 200, "<resources>%s</resources>" % body, {"Content-Type": "application/xml; charset=utf-8"}
    if method == "GET" and path == "/users/remove_from_device.xml":
        with lock:
            kept = [u for u in state["device_users"].get(udid, []) if str(u.get("id")) != fields.get("user_id")]
            state["device_users"][udid] = kept
        return 200, "<resources></resources>", {"Content-Type": "application/xml; charset=utf-8"}
    return None


def presence_queue(method, path):
    """(status, body, headers) of a new presence queue, or None for other paths."""
    if method != "POST" or path != "/presence/queue.xml":
        return None
    with lock:
        state["presence_queues"] += 1
        number = state["presence_queues"]
    body = "<resources><presence_queue><name>/queue/presence-%d</name></presence_queue></resources>" % number
    return 200, body, {"Content-Type": "application/xml; charset=utf-8"}


def item(index, total):
    """The item at a 0-based position of the list: newest first, so ids fall as the list goes on."""
    return "<item><id>%d</id><title>Item %d</title></item>" % (total - index, index + 1)


def pagination_header(offset, page, pages, per_page, total):
    return ("<pagination_header><current_offset>%d</current_offset><current_page>%d</current_page>"
            "<total_pages>%d</total_pages><per_page>%d</per_page><total_entries>%d</total_entries>"
            "</pagination_header>") % (offset, page, pages, per_page, total)


def number(params, name, default):
    try:
        return max(0, int(dict(params).get(name, default)))
    except ValueError:
        return default


def table_lists(method, path, params):
    """(status, body, headers) for the paged list and the sectioned reply, or None for other paths."""
    xml = {"Content-Type": "application/xml; charset=utf-8"}
    if method == "GET" and path == "/paged_items.xml":
        with lock:
            paged = state["paged"]
            total, per_page = paged["total"], max(1, paged["per_page"])
            pages = (total + per_page - 1) // per_page
            if "offset" in dict(params):
                offset = min(number(params, "offset", 0), total)
                page = offset // per_page + 1
            else:
                page = max(1, number(params, "page", 1))
                offset = min((page - 1) * per_page, total)
                failures = paged["fail"].get(str(page), 0)
                if failures > 0:
                    paged["fail"][str(page)] = failures - 1
                    return 500, "page %d failed" % page, {"Content-Type": "text/plain"}
        items = "".join(item(i, total) for i in range(offset, min(offset + per_page, total)))
        return 200, "<resources>%s%s</resources>" % (pagination_header(offset, page, pages, per_page, total), items), xml
    if method == "GET" and path == "/sectioned_items.xml":
        empty = dict(params).get("empty") == "1"
        sections = [("Friends", "friends", [(101, "Ann"), (102, "Bo")]), ("Nobody", "nobody", []),
                    ("Others", "others", [(103, "Cy")])]
        body = "".join(
            "<resource_section><name>%s</name><identifier>%s</identifier><resources>%s</resources></resource_section>"
            % (name, identifier, "" if empty else "".join("<item><id>%d</id><title>%s</title></item>" % entry
                                                           for entry in entries))
            for name, identifier, entries in sections)
        return 200, "<resource_sections>%s</resource_sections>" % body, xml
    return None


def element(name, value):
    if isinstance(value, dict):
        return "<%s>%s</%s>" % (name, "".join(element(k, v) for k, v in value.items()), name)
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def bootstrap_reply():
    """(status, body, headers) of the scripted bootstrap."""
    with lock:
        scripted = state["bootstrap"]
    if scripted is None:
        return 404, "no bootstrap scripted", {"Content-Type": "text/plain"}
    scripted = account_routes.bootstrap(scripted)
    if scripted is None:
        return 503, "bootstrap refused", {"Content-Type": "text/plain"}
    fields = dict(scripted.get("fields", {}))
    parts = []
    for name, value in fields.items():
        parts.append(element(name, value))
    for nested in ("user", "game_profile_page_info"):
        if nested in scripted:
            parts.append(element(nested, scripted[nested]))
    token, secret = fields.get("access_token"), fields.get("access_token_secret")
    user = str(scripted.get("user", {}).get("id", ""))
    extra = scripted.get("extra", "")
    with lock:
        if token is not None:
            state["tokens"][token] = secret or ""
            state["token_users"][token] = user
        if social_routes.world.get("offline_in_bootstrap") and user:
            extra = social_routes.offline_block(user) + extra
    body = "<resources><bootstrap>%s</bootstrap>%s</resources>" % ("".join(parts), extra)
    return 200, body, {"Content-Type": "application/xml; charset=utf-8"}


def verify(method, path, query, headers, body, files=None, received=None):
    """Returns (params, token, verdict); the file parts go into files when given, and every
    parameter and file part in the order sent into received, as (name, value, file size or None)."""
    params = []
    if files is None:
        files = {}
    if received is None:
        received = []
    if query:
        params += signature.collect_parameters(uri_query=query, exclude_oauth_signature=False)
        received += [(name, value, None) for name, value in params]
    content_type = headers.get("Content-Type", "")
    try:
        if content_type.startswith("application/x-www-form-urlencoded"):
            form = urllib.parse.parse_qsl(body.decode("utf-8"), keep_blank_values=True)
            params += form
            received += [(name, value, None) for name, value in form]
        elif content_type.startswith("multipart/form-data"):
            for name, filename, content in multipart_parts(content_type, body):
                if filename is not None:
                    files[name] = content
                    received.append((name, None, len(content)))
                else:
                    params.append((name, content.decode("utf-8")))
                    received.append((name, content.decode("utf-8"), None))
    except (ValueError, UnicodeDecodeError) as error:
        return params, None, "unreadable body: %s" % error
    values = dict(params)
    token = values.get("oauth_token")
    sent = [v for k, v in params if k == "oauth_signature"]
    if len(sent) != 1:
        return params, token, "signature_absent"
    with lock:
        consumer_secret = state["consumers"].get(values.get("oauth_consumer_key"))
        token_secret = state["tokens"].get(token, None) if token is not None else ""
    if consumer_secret is None:
        return params, token, "consumer_key_unknown"
    if token_secret is None:
        return params, token, "token_rejected"
    if values.get("oauth_signature_method") != "HMAC-SHA1":
        return params, token, "signature_method_rejected"
    signed = [(k, v) for k, v in params if k != "oauth_signature"]
    uri = "http://%s%s" % (headers.get("Host", "127.0.0.1"), path)
    base = signature.signature_base_string(method, signature.base_string_uri(uri), signature.normalize_parameters(signed))
    if sent[0] != signature.sign_hmac_sha1(base, consumer_secret, token_secret):
        return params, token, "signature_invalid"
    key = (utils.escape(consumer_secret) + "&" + utils.escape(token_secret)).encode()
    for name, content in files.items():
        expected = base64.b64encode(hmac.new(key, str(len(content)).encode(), hashlib.sha1).digest()).decode()
        if values.get(name + "_signature") != expected:
            return params, token, "file_signature_invalid"
    try:
        stamp = int(values.get("oauth_timestamp", ""))
    except ValueError:
        return params, token, "timestamp_refused"
    if abs(time.time() - stamp) > STALE_SECONDS:
        return params, token, "timestamp_refused"
    nonce = (values.get("oauth_consumer_key"), values.get("oauth_nonce"), stamp)
    with lock:
        if nonce in state["nonces"]:
            return params, token, "nonce_used"
        state["nonces"].add(nonce)
    return params, token, "ok"


def received_text(request):
    """One request as the community request test writes it down."""
    files = {name for name, value, size in request.get("received", []) if size is not None}
    lines = ["%s %s" % (request["method"], urllib.parse.unquote(request["path"]).lstrip("/"))]
    for name, value, size in request.get("received", []):
        if name.startswith("oauth_") or name.startswith("info_client_"):
            continue
        if name.endswith("_signature") and name[:-len("_signature")] in files:
            continue
        lines.append("  %s=%s" % (name, "<file, %d bytes>" % size if size is not None else value))
    return "".join(line + "\n" for line in lines) + "\n"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=None, fault=None, delay=0.0):
        if isinstance(body, str):
            body = body.encode("utf-8")
        if fault == "drop":
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if fault == "slow":
            time.sleep(delay)
        if fault == "gzip":
            body = gzip.compress(body)
            headers = dict(headers or {})
            headers["Content-Encoding"] = "gzip"
        self.send_response(status)
        for name, value in (headers.items() if isinstance(headers, dict) else headers or []):
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if fault == "trickle":
            try:
                for at in range(len(body)):
                    self.wfile.write(body[at:at + 1])
                    self.wfile.flush()
                    time.sleep(delay)
            except OSError:
                pass  # the client gave up
            self.close_connection = True
            return
        if fault == "truncate":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        self.wfile.write(body)
        self.close_connection = True

    def handle_any(self):
        parsed = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if parsed.path.startswith("/_fixture/"):
            return self.control(parsed.path, body)
        with lock:
            down = state["down"]
            if down:
                state["requests"].append({"method": self.command, "path": parsed.path, "params": [], "token": None,
                                          "verdict": "down"})
        if down:
            return self.reply(503, "service unavailable", {"Content-Type": "text/plain"})
        login = login_service_routes.reply(self.command, parsed.path, parsed.query, self.headers, body)
        if login is not None:
            with lock:
                state["requests"].append({"method": self.command, "path": parsed.path, "params": login[4],
                                          "token": None, "verdict": login[3]})
            return self.reply(login[0], login[1], login[2])
        page = page_routes.unsigned_reply(self.command, parsed.path, parsed.query, self.headers, body)
        if page is not None:
            with lock:
                state["requests"].append({"method": self.command, "path": parsed.path, "params": page[4],
                                          "token": None, "verdict": page[3]})
            return self.reply(page[0], page[1], page[2])
        tile = map_routes.unsigned_reply(self.command, parsed.path)
        if tile is not None:
            with lock:
                state["requests"].append({"method": self.command, "path": parsed.path, "params": [], "token": None,
                                          "verdict": "unsigned"})
            return self.reply(*tile)
        plain = challenge_routes.unsigned_reply(self.command, parsed.path) or \
            community_routes.unsigned_reply(self.command, parsed.path) or \
            settings_routes.unsigned_reply(self.command, parsed.path)
        if plain is not None:
            with lock:
                state["requests"].append({"method": self.command, "path": parsed.path, "params": [], "token": None,
                                          "verdict": "unsigned"})
            return self.reply(*plain)
        if parsed.path.startswith("/pictures/"):
            with lock:
                state["requests"].append({"method": self.command, "path": parsed.path, "params": [], "token": None,
                                          "verdict": "unsigned"})
                picture = state["pictures"].get(parsed.path)
            if picture is None:
                return self.reply(404, "no such picture", {"Content-Type": "text/plain"})
            return self.reply(200, picture[1], {"Content-Type": picture[0]})
        files = {}
        if parsed.path.startswith("/s3_uploads"):
            params = []
            if self.headers.get("Content-Type", "").startswith("multipart/form-data"):
                for name, filename, content in multipart_parts(self.headers.get("Content-Type"), body):
                    if filename is not None:
                        files[name] = content
                    else:
                        params.append((name, content.decode("utf-8", "replace")))
            with lock:
                state["requests"].append({"method": self.command, "path": parsed.path, "params": params,
                                          "token": None, "verdict": "unsigned"})
                stored = social_routes.unsigned_reply(self.command, parsed.path, params, files)
            return self.reply(*stored) if stored else self.reply(404, "no route", {"Content-Type": "text/plain"})
        received = []
        params, token, verdict = verify(self.command, parsed.path, parsed.query, self.headers, body, files, received)
        with lock:
            state["requests"].append({"method": self.command, "path": parsed.path, "params": params,
                                      "token": token, "verdict": verdict, "received": received, "files": files})
            route = state["routes"].get((self.command, parsed.path))
        if verdict != "ok":
            return self.reply(401, "oauth_problem=" + verdict, {"Content-Type": "text/plain"})
        if route is None and self.command == "POST" and parsed.path == "/bootstrap.xml":
            return self.reply(*bootstrap_reply())
        if route is None:
            with lock:
                user = state["token_users"].get(token, "")
                social = map_routes.signed_reply(self.command, parsed.path, params, user) or \
                    game_routes.signed_reply(self.command, parsed.path, params, user) or \
                    social_routes.signed_reply(self.command, parsed.path, params, user,
                                               "http://" + self.headers.get("Host", "127.0.0.1"))
            stored = social or account_routes.linked_credentials(self.command, parsed.path, user) or \
                challenge_routes.signed_reply(self.command, parsed.path, params, user) or \
                settings_routes.signed_reply(self.command, parsed.path, params, files,
                                             "http://" + self.headers.get("Host", "127.0.0.1")) or \
                community_routes.signed_reply(self.command, parsed.path, params, files,
                                              "http://" + self.headers.get("Host", "127.0.0.1")) or \
                cloud_storage(self.command, parsed.path, params, files, token) or \
                abuse_flags(self.command, parsed.path, params) or device_users(self.command, parsed.path, params) or \
                table_lists(self.command, parsed.path, params) or presence_queue(self.command, parsed.path) or \
                page_routes.signed_reply(self.command, parsed.path, params) or \
                account_routes.signed_reply(self.command, parsed.path, params, user)
            if stored is not None:
                return self.reply(stored[0], stored[1], stored[2])
            return self.reply(404, "no route", {"Content-Type": "text/plain"})
        return self.reply(route.get("status", 200), route.get("body", ""), route.get("headers"), route.get("fault"),
                          float(route.get("delay", 0)))

    def control(self, path, body):
        data = json.loads(body.decode("utf-8")) if body else {}
        if path == "/_fixture/reset":
            reset()
        elif path == "/_fixture/credentials":
            with lock:
                state["consumers"].update(data.get("consumers", {}))
                state["tokens"].update(data.get("tokens", {}))
        elif path == "/_fixture/bootstrap":
            fields = data.get("fields", {})
            with lock:
                state["bootstrap"] = data
                if fields.get("access_token") is not None:
                    state["tokens"][fields["access_token"]] = fields.get("access_token_secret") or ""
        elif path == "/_fixture/picture":
            with lock:
                state["pictures"][data["path"]] = (data.get("content_type", "application/octet-stream"),
                                                   base64.b64decode(data.get("base64", "")))
        elif path == "/_fixture/device_users":
            with lock:
                state["device_users"][data.get("udid", "")] = list(data.get("users", []))
        elif path == "/_fixture/social":
            with lock:
                social_routes.world.clear()
                social_routes.world.update(data)
        elif path == "/_fixture/down":
            with lock:
                state["down"] = bool(data.get("down", True))
        elif path == "/_fixture/paged_list":
            with lock:
                paged = state["paged"]
                paged["total"] = int(data.get("total", paged["total"]))
                paged["per_page"] = int(data.get("per_page", paged["per_page"]))
                paged["fail"] = {str(k): int(v) for k, v in data.get("fail", {}).items()}
        elif path == "/_fixture/accounts":
            account_routes.script(data)
        elif path == "/_fixture/page":
            page_routes.script(data)
        elif path == "/_fixture/settings_state":
            settings_routes.script(data)
        elif path == "/_fixture/login_service":
            login_service_routes.configure(data)
        elif path == "/_fixture/route":
            with lock:
                state["routes"][(data.get("method", "GET"), data["path"])] = data
        elif path == "/_fixture/form_errors":
            with lock:
                state["routes"][(data.get("method", "POST"), data["path"])] = {
                    "status": data.get("status", 422), "body": errors_body(data.get("errors", [])),
                    "headers": {"Content-Type": "application/xml; charset=utf-8"}}
        elif path == "/_fixture/requests":
            with lock:
                listed = [{k: v for k, v in r.items() if k not in ("received", "files")} for r in state["requests"]]
            return self.reply(200, json.dumps(listed), {"Content-Type": "application/json"})
        elif path == "/_fixture/received.txt":
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            start = int(query.get("from", ["0"])[0])
            with lock:
                text = "".join(received_text(r) for r in state["requests"][start:])
            return self.reply(200, text, {"Content-Type": "text/plain; charset=utf-8"})
        elif path == "/_fixture/upload":
            name = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("name", [""])[0]
            with lock:
                kept = [r["files"][name] for r in state["requests"] if name in r.get("files", {})]
            if not kept:
                return self.reply(404, "")
            return self.reply(200, kept[-1], {"Content-Type": "application/octet-stream"})
        elif path == "/_fixture/cloud_store":
            key = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("key", [""])[0]
            with lock:
                blobs = [blob for (owner, k), blob in state["cloud"].items() if k == key]
            if not blobs:
                return self.reply(404, "no such blob")
            return self.reply(200, blobs[0], {"Content-Type": "application/octet-stream"})
        elif path == "/_fixture/requests.txt":
            # One line per request for programs without a JSON reader: method, path, verdict,
            # token ("-" when none) and the parameters as a query string, separated by tabs.
            with lock:
                lines = ["%s\t%s\t%s\t%s\t%s" % (r["method"], r["path"], r["verdict"], r["token"] or "-",
                                                urllib.parse.urlencode(r["params"], quote_via=urllib.parse.quote))
                         for r in state["requests"]]
            return self.reply(200, "".join(line + "\n" for line in lines), {"Content-Type": "text/plain"})
        else:
            return self.reply(404, "no such control")
        return self.reply(200, "done")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that hangs up before its reply is whole (a page left drops its pictures'
        # fetches) is no fault of the stand-in's: only other errors are told.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("port %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # the test closes our stdin (or ends) to stop us
    server.shutdown()


def serve_spawned(spawner):
    """A spawned server: serves until SIGTERM, or until its spawner is gone."""
    server = Server(("127.0.0.1", 0), Handler)
    print("port %d pid %d" % (server.server_address[1], os.getpid()), flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    while os.getppid() == spawner:
        time.sleep(0.5)
    os._exit(0)


def spawn():
    """Forks a server for each "new" line on stdin; when stdin closes, stops those still serving."""
    # Spawned servers are reaped by the system, so that one stopped is gone at once.
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    children = []
    for line in sys.stdin:
        if line.strip() != "new":
            continue
        pid = os.fork()
        if pid == 0:
            signal.signal(signal.SIGCHLD, signal.SIG_DFL)
            try:
                serve_spawned(os.getppid())
            finally:
                os._exit(1)
        children.append(pid)
    for pid in children:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


if __name__ == "__main__":
    if sys.argv[1:] == ["--spawner"]:
        spawn()
    else:
        main()
