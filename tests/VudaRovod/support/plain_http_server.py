#!/usr/bin/python3
"""A small plain HTTP server on 127.0.0.1 for the social client's unsigned requests, with
Python's standard library as the judge of what the client sends.

Run: /usr/bin/python3 plain_http_server.py  (prints "port N" once it listens, then serves until
stdin closes). Every reply closes its connection. Routes:
  GET  /status/N              status N, body "status N"
  GET  /redirect              302 to /status/200
  GET  /basic                 401 with a Basic challenge (body "denied") unless the request
                              carries user:pass (then 200 "welcome")
  GET  /cookies/set?h=V&h=W   200 "set" with one Set-Cookie header per h
  GET  /cookies/parse?h=V...  what http.cookies.SimpleCookie reads from each h, one line per
                              cookie: name, coded value, domain (leading dots removed), path,
                              expiry as Unix seconds (Max-Age from now, else Expires) or "-"
  ANY  /echo...               200; body: "METHOD RAW-PATH", then the Cookie, Content-Type and
                              Authorization headers (one line each, "-" when absent), an empty
                              line and the request body
  GET  /slow                  waits one second, then 200 "slow"
  POST /blobs/NAME            keeps the body and its Content-Type; 201 "stored"
  GET  /blobs/NAME            the kept body (404 when none)
  GET  /gzipped/NAME          the kept body gzip-encoded, when the request asks for gzip (406
                              when it does not)
  POST /pycontainer/NAME      keeps, under NAME, the container Python's zlib makes of the body
  GET  /form/NAME             the kept body read by the email package's multipart parser: one
                              line per part, "field NAME VALUE" or "file NAME FILENAME TYPE HEX",
                              HEX the file's bytes unpacked (a container inflated with zlib,
                              other bytes as they are); "error WHY" when it cannot be read
  GET  /hits/PATH             how many requests reached /PATH
  GET  /zeros/N               N zero bytes, written a megabyte at a time
  GET  /gzip-zeros/N          N zero bytes gzip-encoded (a few bytes for each thousand), whether
                              asked for or not
"""
import calendar
import email.parser
import email.policy
import email.utils
import gzip
import http.cookies
import struct
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAGIC = b"VRZLHDR0"
lock = threading.Lock()
blobs = {}
hits = {}


def unpack(data):
    if len(data) >= 12 and data.startswith(MAGIC):
        size = struct.unpack("<I", data[8:12])[0]
        raw = zlib.decompress(data[12:])
        if len(raw) != size:
            raise ValueError("declared %d, inflated %d" % (size, len(raw)))
        return raw
    return data


def read_form(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    if not message.is_multipart():
        raise ValueError("not multipart")
    lines = []
    for part in message.iter_parts():
        disposition = part.get("Content-Disposition", "")
        name = part.get_param("name", header="content-disposition")
        filename = part.get_param("filename", header="content-disposition")
        payload = part.get_payload(decode=True) or b""
        if filename is None:
            lines.append("field %s %s" % (name, payload.decode("utf-8")))
        else:
            media = part.get("Content-Type", "-")
            lines.append("file %s %s %s %s" % (name, filename, media, unpack(payload).hex()))
        del disposition
    return lines


def parse_cookie_header(header):
    cookie = http.cookies.SimpleCookie()
    cookie.load(header)
    lines = []
    for name, morsel in cookie.items():
        expires = "-"
        if morsel["max-age"]:
            expires = str(int(time.time()) + int(morsel["max-age"]))
        elif morsel["expires"]:
            parsed = email.utils.parsedate(morsel["expires"])
            if parsed:
                expires = str(calendar.timegm(parsed))
        lines.append("\t".join([name, morsel.coded_value, morsel["domain"].lstrip("."), morsel["path"] or "-", expires]))
    return lines


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def stream(self, size, compressor):
        """Replies with `size` zero bytes, through the compressor when given (gzip-encoded), made
        and written a megabyte at a time; a client that stops reading ends the reply."""
        chunk = bytes(1 << 20)
        pieces = [chunk] * (size // len(chunk)) + [chunk[:size % len(chunk)]]
        body = b""
        if compressor is not None:
            body = b"".join(compressor.compress(piece) for piece in pieces) + compressor.flush()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if compressor is not None:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body) if compressor is not None else size))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            for piece in ([body] if compressor is not None else pieces):
                self.wfile.write(piece)
        except OSError:
            pass

    def handle_any(self):
        parsed = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parsed.query, keep_blank_values=True)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path = parsed.path
        with lock:
            hits[path] = hits.get(path, 0) + 1
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            return self.reply(code, "status %d" % code)
        if path == "/redirect":
            return self.reply(302, "moved", [("Location", "/status/200")])
        if path == "/basic":
            import base64
            expected = "Basic " + base64.b64encode(b"user:pass").decode()
            if self.headers.get("Authorization") == expected:
                return self.reply(200, "welcome")
            return self.reply(401, "denied", [("WWW-Authenticate", 'Basic realm="blobs"')])
        if path == "/cookies/set":
            return self.reply(200, "set", [("Set-Cookie", h) for h in query.get("h", [])])
        if path == "/cookies/parse":
            lines = []
            for header in query.get("h", []):
                lines += parse_cookie_header(header)
            return self.reply(200, "".join(line + "\n" for line in lines))
        if path.startswith("/echo"):
            text = "%s %s\n" % (self.command, self.path)
            for name in ("Cookie", "Content-Type", "Authorization"):
                text += "%s: %s\n" % (name, self.headers.get(name, "-"))
            return self.reply(200, text.encode() + b"\n" + body)
        if path == "/slow":
            time.sleep(1.0)
            return self.reply(200, "slow")
        if path.startswith("/blobs/"):
            name = path[len("/blobs/"):]
            if self.command == "POST":
                with lock:
                    blobs[name] = (self.headers.get("Content-Type", ""), body)
                return self.reply(201, "stored")
            with lock:
                kept = blobs.get(name)
            if kept is None:
                return self.reply(404, "no blob")
            return self.reply(200, kept[1], [("Content-Type", "application/octet-stream")])
        if path.startswith("/gzipped/"):
            with lock:
                kept = blobs.get(path[len("/gzipped/"):])
            if kept is None:
                return self.reply(404, "no blob")
            if "gzip" not in self.headers.get("Accept-Encoding", ""):
                return self.reply(406, "gzip was not asked for")
            return self.reply(200, gzip.compress(kept[1]), [("Content-Type", "application/octet-stream"),
                                                            ("Content-Encoding", "gzip")])
        if path.startswith("/pycontainer/"):
            with lock:
                blobs[path[len("/pycontainer/"):]] = ("", MAGIC + struct.pack("<I", len(body)) + zlib.compress(body))
            return self.reply(201, "stored")
        if path.startswith("/form/"):
            with lock:
                kept = blobs.get(path[len("/form/"):])
            if kept is None:
                return self.reply(404, "no blob")
            try:
                lines = read_form(kept[0], kept[1])
            except Exception as error:  # the client sent something the parser refuses
                lines = ["error %s" % error]
            return self.reply(200, "".join(line + "\n" for line in lines))
        if path.startswith("/zeros/"):
            return self.stream(int(path[len("/zeros/"):]), None)
        if path.startswith("/gzip-zeros/"):
            return self.stream(int(path[len("/gzip-zeros/"):]), zlib.compressobj(9, zlib.DEFLATED, 31))
        if path.startswith("/hits/"):
            with lock:
                return self.reply(200, str(hits.get(path[len("/hits"):], 0)))
        return self.reply(404, "no route")

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("port %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
