"""The stand-in for the outside login service the client links accounts with: its login and
permission pages, its REST server and the social service's session proxy. Every host the client
knows it by is a setting (facebook-web-url, facebook-api-url, ...); tests point them all at this
server, the web pages under another name of the loopback host (localhost) than the service
(127.0.0.1), so that their cookies stay apart.

Pages (plain, recorded with the verdict "login"):
  GET  /login.php?api_key=K&next=N...     the login form (e-mail "email", password "pass"); it
                                          posts to /login.php with api_key and next
  POST /login.php                         without the cookie test_cookie=1: a page saying so
                                          ("Cookies are required"); with unknown credentials the
                                          form again with "Incorrect email or password"; else a
                                          302 to NEXT?auth_token=TOKEN (NEXT fbconnect://success),
                                          setting the cookies "c_user" and "xs" (path /; for the
                                          domain "cookie_domain" when one is configured, as a
                                          login service keeps its session on its parent domain)
  GET  /connect/prompt_permission.php     the permission page for ext_perm: "Allow" is a link to
                                          the next URL, "Don't Allow" to the cancel URL
  GET|POST /connect/prompt_feed.php       the feed page with "Publish" and "Skip" links
  GET  /translations/AppleToFbLocales.plist  the locale table (en_US, de_DE, fr_FR)
REST (recorded with the verdict "rest_ok" or "bad_sig"):
  POST /restserver.php                    a multipart body; sig checked with hashlib's MD5 over
                                          the other fields sorted by name ignoring case, as
                                          "name=value" pairs, then the secret (the application's
                                          for facebook.auth.*, else the session's when "ss" is 1,
                                          else the application's). A bad or missing sig, or an
                                          unknown api_key, answers error_response 104
                                          "Incorrect signature" with the request_args.
                                          facebook.auth.getSession turns a token into a session;
                                          facebook.intl.getTranslations answers two strings;
                                          facebook.intl.uploadNativeStrings the count uploaded;
                                          any other method <METHOD_response>1</...>.
Session proxy (the social service's own route, unsigned, verdict "proxy"):
  GET  /fbconnect/get_session?auth_token=T[&generate_session_secret=1]
                                          the session of the token (uid, session_key, expires,
                                          secret when asked) setting the service's cookie
                                          "vr_link" (path /), or error_response 100 for a token
                                          never handed out
Control:
  POST /_fixture/login_service            {"users": {email: password}, "applications": {key: secret},
                                           "uid": "1000123", "expires": 0 (never) or seconds since 1970,
                                           "cookie_domain": "" (the login cookies' Domain; "" for none)}
"""
import hashlib
import html
import threading
import urllib.parse

lock = threading.Lock()
state = {}
XML = {"Content-Type": "text/xml; charset=utf-8"}
HTML = {"Content-Type": "text/html; charset=utf-8"}
LOCALES = {"en_US": "en_US", "de_DE": "de_DE", "fr_FR": "fr_FR"}


def reset():
    with lock:
        state.clear()
        state.update(users={"player@example.com": "secret"}, applications={}, uid="1000123", expires=0,
                     cookie_domain="", tokens={}, sessions={}, counter=0)


reset()


def configure(data):
    with lock:
        for key in ("users", "applications"):
            if key in data:
                state[key] = dict(data[key])
        for key in ("uid", "expires", "cookie_domain"):
            if key in data:
                state[key] = data[key]


def escape(text):
    return html.escape(str(text), quote=True)


def form_fields(body):
    """The fields of a multipart body as the client sends it (each part closed by the boundary
    line, no closing "--"), in order."""
    first = body.find(b"\r\n")
    if not body.startswith(b"--") or first < 0:
        return None
    delimiter = b"\r\n" + body[:first]
    fields = []
    rest = body[first + 2:]
    while rest and rest != b"--" and rest != b"--\r\n":
        end = rest.find(delimiter)
        if end < 0:
            return None
        part, rest = rest[:end], rest[end + len(delimiter):]
        if rest.startswith(b"\r\n"):
            rest = rest[2:]
        head, _, content = part.partition(b"\r\n\r\n")
        name = None
        for item in head.decode("utf-8", "replace").split(";"):
            key, _, value = item.strip().partition("=")
            if key == "name":
                name = value.strip('"')
        fields.append((name, content.decode("utf-8", "replace")))
    return fields


def signature(fields, secret):
    pairs = sorted(((n, v) for n, v in fields if n != "sig"), key=lambda pair: pair[0].lower())
    return hashlib.md5(("".join("%s=%s" % pair for pair in pairs) + secret).encode("utf-8")).hexdigest()


def error_response(code, message, fields):
    args = "".join("<arg><key>%s</key><value>%s</value></arg>" % (escape(n), escape(v)) for n, v in fields)
    return ('<?xml version="1.0" encoding="UTF-8"?><error_response><error_code>%d</error_code>'
            '<error_msg>%s</error_msg><request_args list="true">%s</request_args></error_response>'
            % (code, escape(message), args))


def new_session(token, with_secret):
    """The session a login token stands for (made on first use), or None."""
    with lock:
        if token not in state["tokens"]:
            return None
        if token not in state["sessions"]:
            state["counter"] += 1
            number = state["counter"]
            state["sessions"][token] = {"session_key": "sk-%d-%s" % (number, state["uid"]), "uid": str(state["uid"]),
                                        "expires": str(state["expires"]), "secret": "ss-%d" % number}
        return dict(state["sessions"][token])


def session_xml(root, session, with_secret):
    body = "<session_key>%s</session_key><uid>%s</uid><expires>%s</expires>" % (
        escape(session["session_key"]), escape(session["uid"]), escape(session["expires"]))
    if with_secret:
        body += "<secret>%s</secret>" % escape(session["secret"])
    return '<?xml version="1.0" encoding="UTF-8"?><%s>%s</%s>' % (root, body, root)


def login_form(query, message=""):
    api_key = query.get("api_key", "")
    next_url = query.get("next", "")
    note = '<p id="message">%s</p>' % escape(message) if message else ""
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Log in</title>
<style>
body { margin: 0; font-family: sans-serif; background: white; color: #333; font-size: 13px; }
h1 { margin: 0; padding: 8px 10px; font-size: 14px; background: #eceff5; border-bottom: 1px solid #c4cde0; }
form { margin: 10px; }
label { display: block; margin-top: 6px; font-weight: bold; }
input { width: 200px; }
#message { margin: 8px 10px; color: #c00; }
button { margin-top: 10px; padding: 4px 12px; background: #5b74a8; color: white; border: 1px solid #29447e; }
</style></head>
<body><h1>Log in to use your account with Ravelmoor</h1>%s
<form method="post" action="/login.php">
<input type="hidden" name="api_key" value="%s">
<input type="hidden" name="next" value="%s">
<label for="email">Email:</label><input type="text" id="email" name="email">
<label for="pass">Password:</label><input type="password" id="pass" name="pass">
<button type="submit" id="login">Log In</button>
</form></body></html>""" % (note, escape(api_key), escape(next_url))


def has_test_cookie(headers):
    for part in (headers.get("Cookie") or "").split(";"):
        name, _, value = part.strip().partition("=")
        if name == "test_cookie" and value == "1":
            return True
    return False


def page(title, body):
    return ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title></head><body>%s</body></html>'
            % (escape(title), body))


def rest(fields):
    """(status, body, headers, verdict) of a REST call."""
    values = dict(fields)
    method = values.get("method", "")
    with lock:
        app_secret = state["applications"].get(values.get("api_key", ""))
        session_secret = None
        for session in state["sessions"].values():
            if session["session_key"] == values.get("session_key"):
                session_secret = session["secret"]
    if app_secret is None:
        return 200, error_response(101, "Invalid API key", fields), XML, "bad_key"
    if method.startswith("facebook.auth."):
        secret = app_secret
    elif values.get("ss") == "1":
        secret = session_secret or ""
    else:
        secret = app_secret
    if values.get("sig") != signature(fields, secret):
        return 200, error_response(104, "Incorrect signature", fields), XML, "bad_sig"
    if method == "facebook.auth.getSession":
        session = new_session(values.get("auth_token", ""), True)
        if session is None:
            return 200, error_response(100, "Invalid parameter", fields), XML, "rest_ok"
        return 200, session_xml("auth_getSession_response", session, values.get("generate_session_secret") == "1"), \
            XML, "rest_ok"
    if method == "facebook.intl.getTranslations":
        body = ('<intl_getTranslations_response><strings list="true">'
                '<string><native_string>Play</native_string><translations list="true">'
                '<translation><description>button</description><translation>Spielen</translation></translation>'
                '</translations></string>'
                '<string><native_string>Quit</native_string><translations list="true">'
                '<translation><description>menu</description><translation>Beenden</translation></translation>'
                '</translations></string></strings></intl_getTranslations_response>')
        return 200, body, XML, "rest_ok"
    if method == "facebook.intl.uploadNativeStrings":
        count = values.get("native_strings", "").count('"text"')
        return 200, "<intl_uploadNativeStrings_response>%d</intl_uploadNativeStrings_response>" % count, XML, "rest_ok"
    root = method.replace("facebook.", "").replace(".", "_") + "_response"
    return 200, "<%s>1</%s>" % (root, root), XML, "rest_ok"


def reply(method, path, query, headers, body):
    """(status, body, headers, verdict, params) for the login service's paths, or None."""
    fields = [(k, v) for k, v in urllib.parse.parse_qsl(query, keep_blank_values=True)]
    values = dict(fields)
    if path == "/login.php":
        if method == "GET":
            return 200, login_form(values), HTML, "login", fields
        posted = urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True)
        form = dict(posted)
        if not has_test_cookie(headers):
            return 200, page("Cookies required", "<p>Cookies are required to log in.</p>"), HTML, "no_test_cookie", posted
        with lock:
            known = state["users"].get(form.get("email")) == form.get("pass") and form.get("pass")
        if not known:
            return 200, login_form(form, "Incorrect email or password"), HTML, "login_refused", posted
        with lock:
            state["counter"] += 1
            token = "tok%d" % state["counter"]
            state["tokens"][token] = form.get("email")
        target = form.get("next") or "fbconnect://success"
        location = target + ("&" if "?" in target else "?") + "auth_token=" + token
        with lock:
            domain = "; Domain=%s" % state["cookie_domain"] if state["cookie_domain"] else ""
        cookies = [("Set-Cookie", "c_user=%s; Path=/%s" % (state["uid"], domain)),
                   ("Set-Cookie", "xs=%s; Path=/%s" % (token, domain))]
        return 302, "", [("Location", location), ("Content-Type", "text/html")] + cookies, "login", posted
    if path == "/connect/prompt_permission.php" and method == "GET":
        body_html = ('<h1>Allow access?</h1><p id="permission">%s</p><a id="allow" href="%s">Allow</a> '
                     '<a id="deny" href="%s">Don\'t Allow</a>' % (escape(values.get("ext_perm", "")),
                                                                    escape(values.get("next", "")),
                                                                    escape(values.get("cancel", ""))))
        return 200, page("Request for Permission", body_html), HTML, "login", fields
    if path == "/connect/prompt_feed.php":
        posted = (form_fields(body) or []) if method == "POST" else []
        form = dict(posted)
        body_html = ('<h1>Publish this story?</h1><p id="prompt">%s</p><a id="publish" href="%s">Publish</a> '
                     '<a id="skip" href="%s">Skip</a>' % (escape(form.get("user_message_prompt", "")),
                                                         escape(form.get("callback", "")), escape(form.get("cancel", ""))))
        return 200, page("Publish Story", body_html), HTML, "login", fields + posted
    if path == "/translations/AppleToFbLocales.plist" and method == "GET":
        items = "".join("<key>%s</key><string>%s</string>" % pair for pair in sorted(LOCALES.items()))
        return 200, '<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>%s</dict></plist>' % items, \
            {"Content-Type": "application/xml"}, "login", []
    if path == "/restserver.php" and method == "POST":
        parsed = form_fields(body)
        if parsed is None:
            return 400, "not a multipart body", {"Content-Type": "text/plain"}, "bad_body", []
        status, text, reply_headers, verdict = rest(parsed)
        return status, text, reply_headers, verdict, parsed
    if path == "/fbconnect/get_session" and method == "GET":
        session = new_session(values.get("auth_token", ""), values.get("generate_session_secret") == "1")
        if session is None:
            return 200, error_response(100, "Invalid parameter", fields), XML, "proxy", fields
        # The service keeps a cookie of its own on its host: the login's logout must leave it.
        headers = list(XML.items()) + [("Set-Cookie", "vr_link=%s; Path=/" % escape(session["uid"]))]
        return 200, session_xml("auth_getSession_response", session, values.get("generate_session_secret") == "1"), \
            headers, "proxy", fields
    return None
