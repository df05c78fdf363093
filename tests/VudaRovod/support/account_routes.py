"""The stand-in service's answers to the account forms: logging in with a credential, adding one
to the logged-in account, changing the e-mail address, name and password, and asking for a new
password. The accounts are scripted (POST /_fixture/accounts, JSON):
  {"accounts": [{"id": "101", "name": "Ann", "email": "ann@example.org", "password": "pw",
                 "twitter": "ann_t", "twitter_password": "tw", "fbuid": "4242"}, ...]}
  POST /session.xml                 logs the device in as the account the credential names
                                    (credential_type http_basic: credential[email] and
                                    credential[password]; twitter: credential[username] and
                                    credential[password]; fbconnect: credential[fbuid] and a
                                    non-empty credential[session_key]); from then on the
                                    bootstrap answers with that account and the access token
                                    "tok-ID" (secret "sec-ID"), or fails with 503 when the
                                    account has "bootstrap": "fail". A wrong credential gets 401 with
                                    the errors body "Invalid email or password." (or "Invalid
                                    Twitter name or password.", "Facebook session is not valid.")
  POST /users_credentials.xml       adds the credential to the caller's account: http_basic
                                    needs an e-mail with "@" and a password equal to its
                                    confirmation, twitter a name and password, fbconnect an fbuid
  POST /http_basic_credentials/update_email.xml     http_basic_credential[email], with "@"
  POST /users/update_name.xml                       user[name], not blank
  POST /http_basic_credentials/update_password.xml  http_basic_credential[old_password] must be
                                    the account's password, and the new one equal its confirmation
  POST /support/do_pw_reset.xml     the user "id" must be known; 200
  POST /extended_credentials.xml    200
  GET /users_credentials            for a scripted account, the credentials it has linked
                                    (http_basic with an e-mail, twitter, fbconnect), so that
                                    a credential added above is found afterwards
Refusals other than the log-in's answer 406 with an "errors" body as the service writes it.
Every answer is kept (GET /_fixture/requests shows the requests; accounts() shows the accounts)."""
import threading

from social_routes import xml

lock = threading.Lock()
accounts = []          # dicts as scripted; changes are written into them
logged_in = [None]     # the account the last accepted log-in named


def reset():
    with lock:
        accounts.clear()
        logged_in[0] = None


def script(data):
    with lock:
        accounts.clear()
        accounts.extend(dict(a) for a in data.get("accounts", []))
        logged_in[0] = None


# Quotes too: the errors body carries these texts in attributes.
def escape(text):
    return str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def element(name, value):
    if isinstance(value, dict):
        return "<%s>%s</%s>" % (name, "".join(element(k, v) for k, v in value.items()), name)
    return "<%s>%s</%s>" % (name, escape(value), name)


def refused(status, errors):
    body = "<errors>%s</errors>" % "".join('<error field="%s" reason="%s"/>' % (escape(f), escape(escape(r)))
                                           for f, r in errors)
    return status, body, {"Content-Type": "application/xml; charset=utf-8"}


def find(**match):
    for account in accounts:
        if all(account.get(k) == v and v for k, v in match.items()):
            return account
    return None


def by_id(user_id):
    return next((a for a in accounts if a.get("id") == user_id), None)


def log_in(p):
    kind = p.get("credential_type", "")
    if kind == "http_basic":
        account = find(email=p.get("credential[email]"), password=p.get("credential[password]"))
        reason = "Invalid email or password."
    elif kind == "twitter":
        account = find(twitter=p.get("credential[username]"), twitter_password=p.get("credential[password]"))
        reason = "Invalid Twitter name or password."
    elif kind == "fbconnect":
        account = find(fbuid=p.get("credential[fbuid]")) if p.get("credential[session_key]") else None
        reason = "Facebook session is not valid."
    else:
        account, reason = None, "Unknown credential type."
    if account is None:
        return refused(401, [("base", reason)])
    logged_in[0] = account
    return xml([element("user", {"id": account["id"], "name": account.get("name", "")})])


def add_credential(p, user):
    kind = p.get("credential_type", "")
    account = by_id(user)
    if account is None:
        return refused(406, [("base", "No account to add the credential to.")])
    if kind == "http_basic":
        email, password = p.get("credential[email]", ""), p.get("credential[password]", "")
        errors = []
        if "@" not in email:
            errors.append(("email", "is not an email address"))
        if not password or password != p.get("credential[password_confirmation]"):
            errors.append(("password", "doesn't match confirmation"))
        if errors:
            return refused(406, errors)
        account.update(email=email, password=password)
    elif kind == "twitter":
        if not p.get("credential[username]") or not p.get("credential[password]"):
            return refused(406, [("base", "Twitter name and password are needed.")])
        account.update(twitter=p["credential[username]"], twitter_password=p["credential[password]"])
    elif kind == "fbconnect":
        if not p.get("credential[fbuid]") or p.get("credential[fbuid]") == "0":
            return refused(406, [("base", "Facebook session is not valid.")])
        account.update(fbuid=p["credential[fbuid]"])
    else:
        return refused(406, [("base", "Unknown credential type.")])
    return xml([element("users_credential", {"id": "c-%s-%s" % (kind, user), "credential_type": kind, "is_linked": "true"})])


def update_email(p, user):
    account = by_id(user)
    email = p.get("http_basic_credential[email]", "")
    if account is None or "@" not in email:
        return refused(406, [("email", "is not an email address")])
    account["email"] = email
    return xml([element("http_basic_credential", {"id": "c" + user, "user_id": user, "email": email})])


def update_name(p, user):
    account = by_id(user)
    name = p.get("user[name]", "").strip()
    if account is None or not name:
        return refused(406, [("name", "can't be blank")])
    account["name"] = name
    return xml([element("user", {"id": user, "name": name})])


def update_password(p, user):
    account = by_id(user)
    if account is None or p.get("http_basic_credential[old_password]") != account.get("password"):
        return refused(406, [("old_password", "is not your password")])
    password = p.get("http_basic_credential[password]", "")
    if password != p.get("http_basic_credential[password_confirmation]", ""):
        return refused(406, [("password", "doesn't match confirmation")])
    if password:
        account["password"] = password
    return xml([])


def password_reset(p):
    if by_id(p.get("id", "")) is None:
        return refused(406, [("base", "We have no account with that id.")])
    return xml([])


def signed_reply(method, path, params, user):
    """(status, body, headers) for an account request, or None."""
    if method != "POST":
        return None
    p = dict(params)
    with lock:
        if path == "/session.xml":
            return log_in(p)
        if path == "/users_credentials.xml":
            return add_credential(p, user)
        if path == "/http_basic_credentials/update_email.xml" and p.get("id") == "me":
            return update_email(p, user)
        if path == "/users/update_name.xml" and p.get("id") == "me":
            return update_name(p, user)
        if path == "/http_basic_credentials/update_password.xml" and p.get("id") == "me":
            return update_password(p, user)
        if path == "/support/do_pw_reset.xml":
            return password_reset(p)
        if path == "/extended_credentials.xml":
            return xml([])
    return None


def linked_credentials(method, path, user):
    """(status, body, headers) listing a scripted account's credentials, or None (the caller is
    no scripted account, or another request)."""
    if method != "GET" or path not in ("/users_credentials", "/users_credentials.xml"):
        return None
    with lock:
        account = by_id(user)
        if account is None:
            return None
        kinds = [kind for kind, field in (("http_basic", "email"), ("twitter", "twitter"), ("fbconnect", "fbuid"))
                 if account.get(field)]
    return xml([element("users_credential", {"id": "c-%s-%s" % (kind, user), "credential_type": kind, "is_linked": "true"})
                for kind in kinds])


def bootstrap(scripted):
    """The scripted bootstrap, answering as the account last logged in, when one was; None (the
    bootstrap fails) when that account says "bootstrap": "fail"."""
    with lock:
        account = logged_in[0]
    if account is None:
        return scripted
    if account.get("bootstrap") == "fail":
        return None
    fields = dict(scripted.get("fields", {}))
    fields.update(access_token="tok-" + account["id"], access_token_secret="sec-" + account["id"])
    return dict(scripted, fields=fields, user={"id": account["id"], "name": account.get("name", "")})
