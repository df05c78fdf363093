#!/usr/bin/python3
"""Checks the OAuth 1.0 HMAC-SHA1 signature of a request as it goes on the wire, computed
independently with python3-oauthlib's signature functions.

Usage: oauth_oracle.py REQUEST_FILE CONSUMER_SECRET [TOKEN_SECRET]

The request file holds the method and the full URL on the first line, one "Name: value" line per
header, an empty line (lines end with a line feed), then the body bytes. Parameters come from the
query, a form body, or the text parts of a multipart body (file parts left out; each file part's
"<name>_signature" text part is checked against the file's length). Prints "ok" and exits 0, or
prints what differs and exits 1."""
import base64
import hashlib
import hmac
import pathlib
import sys
import urllib.parse

from oauthlib.oauth1.rfc5849 import signature, utils

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from multipart import multipart_parts  # noqa: E402


def read_request(path):
    with open(path, "rb") as f:
        return parse_request(f.read())


def parse_request(data):
    head, _, body = data.partition(b"\n\n")
    lines = head.decode("utf-8").split("\n")
    method, url = lines[0].split(" ", 1)
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(": ")
        headers[name.lower()] = value
    return method, url, headers, body


def verdict(method, url, headers, body, consumer_secret, token_secret=""):
    """"ok", or what is wrong with the request's signature."""
    parsed = urllib.parse.urlsplit(url)
    params = []
    if parsed.query:
        params += signature.collect_parameters(uri_query=parsed.query, exclude_oauth_signature=False)
    content_type = headers.get("content-type", "")
    files = {}
    if content_type.startswith("application/x-www-form-urlencoded"):
        params += [(k, v) for k, v in urllib.parse.parse_qsl(body.decode("utf-8"), keep_blank_values=True)]
    elif content_type.startswith("multipart/form-data"):
        for name, filename, content in multipart_parts(content_type, body):
            if filename is not None:
                files[name] = content
            else:
                params.append((name, content.decode("utf-8")))
    if "content-length" in headers and int(headers["content-length"]) != len(body):
        return "bad Content-Length %s for a body of %d bytes" % (headers["content-length"], len(body))
    sent = [v for k, v in params if k == "oauth_signature"]
    if len(sent) != 1:
        return "bad: %d oauth_signature parameters" % len(sent)
    signed = [(k, v) for k, v in params if k != "oauth_signature"]
    base_uri = signature.base_string_uri(urllib.parse.urlunsplit((parsed.scheme, parsed.netloc, parsed.path, "", "")))
    base = signature.signature_base_string(method, base_uri, signature.normalize_parameters(signed))
    expected = signature.sign_hmac_sha1(base, consumer_secret, token_secret)
    if sent[0] != expected:
        return "bad signature: sent %s, oauthlib computes %s over %s" % (sent[0], expected, base)
    key = (utils.escape(consumer_secret) + "&" + utils.escape(token_secret)).encode()
    for name, content in files.items():
        claims = [v for k, v in signed if k == name + "_signature"]
        length_signature = base64.b64encode(hmac.new(key, str(len(content)).encode(), hashlib.sha1).digest()).decode()
        if claims != [length_signature]:
            return "bad %s_signature: sent %s, expected %s" % (name, claims, length_signature)
    return "ok"


def main():
    path, consumer_secret = sys.argv[1], sys.argv[2]
    token_secret = sys.argv[3] if len(sys.argv) > 3 else ""
    method, url, headers, body = read_request(path)
    result = verdict(method, url, headers, body, consumer_secret, token_secret)
    print(result)
    return 0 if result == "ok" else 1


if __name__ == "__main__":
    sys.exit(main())
