"""The stand-in service's web pages, for the dashboard's web views.

A page family opens with a signed first load and then goes on unsigned, as the service's pages
do: the signed GET of /pages/NAME answers the page and sets the cookie "vr_pages" (path /), and
the unsigned pages under /web/ answer only to a request carrying that cookie (403 "no page
session" otherwise). Unsigned page requests are recorded like the others, with the verdict
"unsigned" (or "no_session") and their query and form fields as the parameters.

Built-in pages (each also under /web/ with the same name):
  /pages/intro            a simple intro with the links vudarovod:approve and vudarovod:decline
  /pages/webnav           the web-navigation app, page 1 (/web/webnav/2 is page 2): it implements
                          window.VR (goBack, tappedBarButton, navigateToUrl, flags.globalBarButton)
                          and fires the six web-navigation actions as vudarovod://action/NAME links:
                          startLoading, domLoaded, navPop, alert, addBarButton, dismissNavController
  /web/echo               a page listing the method and the fields it received, one
                          <li id="field-NAME">NAME=VALUE</li> each (GET or POST)
  /web/redirect?to=PATH   302 to PATH
Scripted pages:
  POST /_fixture/page     {"path": "/web/x" or "/pages/x", "body": "<html>...", "status": 200,
                           "headers": {...}, "open": false, "delay": seconds}: the path answers
                          that page ("text/html; charset=utf-8" unless headers say otherwise); an
                          "open" page under /web/ needs no cookie; a delay holds the answer back.
"""
import html
import threading
import time
import urllib.parse
import uuid

lock = threading.Lock()
pages = {}
sessions = set()

COOKIE = "vr_pages"
HTML = {"Content-Type": "text/html; charset=utf-8"}


def reset():
    with lock:
        pages.clear()
        sessions.clear()


def script(data):
    with lock:
        pages[data["path"]] = data


INTRO = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Welcome</title>
<style>
body { margin: 0; font-family: sans-serif; background: #10243a; color: white; }
h1 { font-size: 22px; margin: 0; padding: 16px; background: #1d4f7a; }
p { margin: 12px 16px; font-size: 14px; }
a { display: inline-block; margin: 8px 16px; padding: 8px 20px; color: white; text-decoration: none; }
#approve { background: #2e8b57; }
#decline { background: #8b2e2e; }
</style></head>
<body>
<h1>Ve Vodud</h1>
<p>Play with friends, post your scores and earn achievements.</p>
<p>Would you like to join?</p>
<a id="approve" href="vudarovod:approve">Yes, join</a><a id="decline" href="vudarovod:decline">Not now</a>
</body></html>
"""

WEBNAV_SCRIPT = """
window.VR = {
  flags: { globalBarButton: "" },
  tapped: 0,
  fire: function (name, options) {
    var query = [];
    for (var key in options)
      query.push(key + "=" + encodeURIComponent(options[key]));
    location.href = "vudarovod://action/" + name + (query.length ? "?" + query.join("&") : "");
  },
  navigateToUrl: function (url, options) {
    VR.fire("startLoading", { title: (options && options.title) || "Loading" });
    location.href = url;
  },
  previous: "",
  // Back to the page before, fetched again unsigned (the first page's own load was signed once).
  goBack: function () { if (VR.previous) location.href = VR.previous; else history.back(); },
  tappedBarButton: function () {
    VR.tapped += 1;
    document.getElementById("status").textContent = "Bar button tapped " + VR.tapped;
  }
};
"""

WEBNAV_STYLE = """
body { margin: 0; font-family: sans-serif; background: white; color: #222; }
h1 { margin: 0; padding: 10px; font-size: 20px; color: white; }
ul { margin: 0; padding: 0; list-style-type: none; }
li { border-bottom: 1px solid #ccc; }
li a { display: block; padding: 9px 10px; color: #1a4c8b; text-decoration: none; font-size: 15px; }
#status { padding: 8px 10px; font-size: 12px; color: #555; }
"""


def webnav_page(number):
    if number == 1:
        heading, colour = "Page 1", "#2d6aa8"
        items = [
            ('page2', '#', 'onclick="VR.navigateToUrl(\'/web/webnav/2\', {title: \'Page 2\'}); return false;"',
             "Open page 2"),
            ('alert', 'vudarovod://action/alert?title=Hi%20there&message=Ok', '', "Say hello"),
            ('button', 'vudarovod://action/addBarButton?barButton=Edit', '', "Add a bar button"),
            ('close', 'vudarovod://action/dismissNavController', '', "Close"),
        ]
    else:
        heading, colour = "Page 2", "#a84f2d"
        items = [
            ('back', 'vudarovod://action/navPop', '', "Back to page 1"),
            ('alert', 'vudarovod://action/alert?title=Page%202&message=Still%20here', '', "Say hello again"),
        ]
    links = "".join('<li><a id="%s" href="%s" %s>%s</a></li>' % item for item in items)
    onload = "VR.fire('domLoaded', {title: '%s', barButton: 'Edit'})" % heading
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%s</title><style>%s h1 { background: %s; }</style>
<script>%s VR.previous = "%s";</script></head>
<body onload="%s"><h1>%s</h1><ul>%s</ul><div id="status">Ready</div></body></html>
""" % (heading, WEBNAV_STYLE, colour, WEBNAV_SCRIPT, "/web/webnav/1" if number == 2 else "", html.escape(onload),
       heading, links)


def echo_page(method, fields):
    items = "".join('<li id="field-%s">%s=%s</li>' % (html.escape(name), html.escape(name), html.escape(value))
                    for name, value in fields)
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Echo</title></head>
<body><p id="method">%s</p><ul>%s</ul></body></html>
""" % (html.escape(method), items)


def built_in(name, method, fields):
    """(status, body, headers) of a built-in page by its name, or None."""
    if name == "intro":
        return 200, INTRO, dict(HTML)
    if name in ("webnav", "webnav/1"):
        return 200, webnav_page(1), dict(HTML)
    if name == "webnav/2":
        return 200, webnav_page(2), dict(HTML)
    if name == "echo":
        return 200, echo_page(method, fields), dict(HTML)
    if name == "redirect":
        target = dict(fields).get("to", "/web/echo")
        return 302, "", {"Location": target, "Content-Type": "text/plain"}
    return None


def scripted(path):
    with lock:
        page = pages.get(path)
    if page is None:
        return None
    if page.get("delay"):
        time.sleep(float(page["delay"]))
    headers = dict(HTML)
    headers.update(page.get("headers", {}))
    return page.get("status", 200), page.get("body", ""), headers


def cookie_session(headers):
    for part in (headers.get("Cookie") or "").split(";"):
        name, _, value = part.strip().partition("=")
        if name == COOKIE:
            return value
    return None


def signed_reply(method, path, params):
    """(status, body, headers) of a signed first load of /pages/NAME, or None for other paths.
    The reply sets the family's cookie."""
    if not path.startswith("/pages/"):
        return None
    reply = scripted(path) or built_in(path[len("/pages/"):], method, params)
    if reply is None:
        return None
    session = uuid.uuid4().hex
    with lock:
        sessions.add(session)
    status, body, headers = reply
    headers = dict(headers)
    headers["Set-Cookie"] = "%s=%s; Path=/" % (COOKIE, session)
    return status, body, headers


def unsigned_reply(method, path, query, headers, body):
    """(status, body, headers, verdict, fields) of an unsigned page under /web/, or None for other
    paths. Without the family's cookie only pages scripted as open answer."""
    if not path.startswith("/web/"):
        return None
    fields = urllib.parse.parse_qsl(query, keep_blank_values=True)
    if method == "POST" and (headers.get("Content-Type") or "").startswith("application/x-www-form-urlencoded"):
        fields += urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True)
    with lock:
        page = pages.get(path)
        open_page = page is not None and page.get("open")
        allowed = open_page or cookie_session(headers) in sessions
    if not allowed:
        return 403, "no page session", {"Content-Type": "text/plain"}, "no_session", fields
    reply = scripted(path) or built_in(path[len("/web/"):], method, fields)
    if reply is None:
        return 404, "no such page", {"Content-Type": "text/plain"}, "unsigned", fields
    return reply + ("unsigned", fields)
