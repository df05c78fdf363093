#!/usr/bin/python3
"""HTTP and ICY replies for the audio engine's network-file tests, on 127.0.0.1 only.

Usage: zvon_net_fixture.py DIR
Serves the files in DIR, prints "port N" and runs until its standard input closes. Replies are
written by hand (no HTTP library), so every byte the engine sees is the one meant:

  /file/NAME               200 with Content-Length
  /nolength/NAME           200 without a length; the connection closes after the last byte
  /chunked/SIZE/NAME       chunked body, chunks of SIZE, SIZE*3+1 and 7 bytes in turn
  /icy/INTERVAL/NAME       "ICY 200 OK" with icy-metaint: metadata blocks of lengths 0, 1, 200,
                           ... between the audio (titles in TITLES below, in turn)
  /drop/BYTES/NAME         the full Content-Length announced, BYTES sent, then the socket closes
  /chunkcut/WHERE/SIZE/NAME  a chunked body of chunks of SIZE that closes half way, before the
                           zero-size chunk: WHERE is "boundary" (after a whole chunk), "data"
                           (inside a chunk's data), "size" (inside a size line) or "crlf" (after
                           a chunk's data, before its line end)
  /icycut/INTERVAL/NAME    as /icy/, closing half way through the metadata block of length 200
  /trickle/BYTES/NAME      200 with Content-Length: BYTES of the body at once, then one byte every
                           half second
  /redirect/CODE/N/REST    N redirects with status CODE, then /REST on this server
  /bare/CODE/REST          one redirect whose Location has no scheme
  /loop                    redirects to itself for ever
  /status/CODE             that status and nothing else
  /once403/NAME            403 unless the agent is "Winamp" (what the engine retries with)
  /echo                    200 whose body is the request's head as received (proxy requests too)
  /silent                  reads the request and never answers
  /garbage                 a reply that is not HTTP
  /endless                 a header line that never ends (bounded at 256 KiB, then closed)
"""
import os
import socket
import socketserver
import sys
import threading

ROOT = sys.argv[1] if len(sys.argv) > 1 else "."
STOP = threading.Event()

# Stream titles the ICY route cycles through, each with the block length (in 16-byte units) it
# is padded to; None is a block of length 0.
TITLES = [
    (None, 0),
    ("StreamTitle='Artist One - Song One';", 0),
    ("StreamTitle='Solo Title';StreamUrl='http://radio.example/now';", 200),
    ("StreamTitle='';", 0),
    ("StreamTitle='Semi; Colon - It's Here';", 0),
]


def metadata_block(index):
    text, padded = TITLES[index % len(TITLES)]
    if text is None:
        return b"\x00"
    data = text.encode("latin-1")
    blocks = max(padded, (len(data) + 15) // 16)
    data = data.ljust(blocks * 16, b"\x00")
    return bytes([blocks]) + data


def read_file(name):
    path = os.path.join(ROOT, os.path.basename(name))
    with open(path, "rb") as f:
        return f.read()


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.settimeout(30)

    def read_head(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                return None
            data += chunk
            if len(data) > 65536:
                return None
        return data.split(b"\r\n\r\n", 1)[0].decode("latin-1")

    def send(self, data):
        try:
            self.request.sendall(data)
            return True
        except OSError:
            return False

    def reply(self, status, headers, body=b"", version="HTTP/1.1"):
        head = "%s %s\r\n" % (version, status)
        for name, value in headers:
            head += "%s: %s\r\n" % (name, value)
        self.send(head.encode("latin-1") + b"\r\n" + body)

    def handle(self):
        head = self.read_head()
        if head is None:
            return
        lines = head.split("\r\n")
        parts = lines[0].split(" ")
        if len(parts) < 3:
            return
        target = parts[1]
        agent = ""
        for line in lines[1:]:
            if line.lower().startswith("user-agent:"):
                agent = line.split(":", 1)[1].strip()
        # A proxy request names the whole URL: serve its path here.
        if target.startswith("http://"):
            rest = target[len("http://"):]
            target = "/" + rest.split("/", 1)[1] if "/" in rest else "/"
        host, port = self.server.server_address
        here = "http://127.0.0.1:%d" % port
        route = target.strip("/").split("/")
        kind = route[0]
        try:
            if kind == "file":
                body = read_file(route[1])
                self.reply("200 OK", [("Content-Type", "application/octet-stream"), ("Content-Length", len(body))], body)
            elif kind == "nolength":
                self.reply("200 OK", [("Content-Type", "application/octet-stream")], read_file(route[1]), "HTTP/1.0")
            elif kind == "chunked":
                size = int(route[1])
                body = read_file(route[2])
                out = []
                sizes = [size, size * 3 + 1, 7]
                at = 0
                turn = 0
                while at < len(body):
                    n = min(sizes[turn % 3], len(body) - at)
                    out.append(b"%x\r\n" % n + body[at:at + n] + b"\r\n")
                    at += n
                    turn += 1
                out.append(b"0\r\n\r\n")
                self.reply("200 OK", [("Transfer-Encoding", "chunked")], b"".join(out))
            elif kind == "chunkcut":
                where, size = route[1], int(route[2])
                body = read_file(route[3])
                chunks = [body[at:at + size] for at in range(0, len(body), size)]
                half = len(chunks) // 2
                out = b"".join(b"%x\r\n" % len(c) + c + b"\r\n" for c in chunks[:half])
                cut = chunks[half]
                if where == "data":
                    out += b"%x\r\n" % len(cut) + cut[:len(cut) // 2]
                elif where == "size":
                    out += (b"%x" % len(cut))[:1]
                elif where == "crlf":
                    out += b"%x\r\n" % len(cut) + cut
                self.reply("200 OK", [("Transfer-Encoding", "chunked")], out)
            elif kind == "trickle":
                first = int(route[1])
                body = read_file(route[2])
                self.reply("200 OK", [("Content-Length", len(body))], body[:first])
                for at in range(first, len(body)):
                    if STOP.wait(0.5) or not self.send(body[at:at + 1]):
                        break
            elif kind == "icycut":
                interval = int(route[1])
                body = read_file(route[2])
                out = []
                at = 0
                index = 0
                while at < len(body):
                    out.append(body[at:at + interval])
                    at += interval
                    block = metadata_block(index)
                    index += 1
                    if len(block) > 1000 and at > len(body) // 2:
                        out.append(block[:len(block) // 2])
                        break
                    out.append(block)
                self.reply("200 OK", [("icy-name", "Test Radio"), ("icy-metaint", interval), ("content-type", "audio/mpeg")],
                           b"".join(out), "ICY")
            elif kind == "icy":
                interval = int(route[1])
                body = read_file(route[2])
                out = []
                at = 0
                index = 0
                while at < len(body):
                    out.append(body[at:at + interval])
                    at += interval
                    if at <= len(body):
                        out.append(metadata_block(index))
                        index += 1
                self.reply("200 OK", [("icy-name", "Test Radio"), ("icy-br", "128"), ("icy-metaint", interval),
                                      ("content-type", "audio/mpeg")], b"".join(out), "ICY")
            elif kind == "drop":
                keep = int(route[1])
                body = read_file(route[2])
                self.reply("200 OK", [("Content-Length", len(body))], body[:keep])
            elif kind == "redirect":
                code, count, rest = route[1], int(route[2]), "/".join(route[3:])
                where = "%s/redirect/%s/%d/%s" % (here, code, count - 1, rest) if count > 1 else "%s/%s" % (here, rest)
                self.reply("%s Moved" % code, [("Content-Length", 0), ("Location", where)])
            elif kind == "bare":
                self.reply("%s Moved" % route[1], [("Location", "127.0.0.1:%d/%s" % (port, "/".join(route[2:])))])
            elif kind == "loop":
                self.reply("302 Found", [("Location", here + "/loop")])
            elif kind == "status":
                self.reply("%s Status" % route[1], [("Content-Length", 0)])
            elif kind == "once403":
                if agent == "Winamp":
                    body = read_file(route[1])
                    self.reply("200 OK", [("Content-Length", len(body))], body)
                else:
                    self.reply("403 Forbidden", [("Content-Length", 0)])
            elif kind == "echo":
                body = (head + "\r\n").encode("latin-1")
                self.reply("200 OK", [("Content-Length", len(body))], body)
            elif kind == "silent":
                STOP.wait(30)
            elif kind == "garbage":
                self.send(b"\x00\x01garbage that is no reply\r\n\r\nmore")
            elif kind == "endless":
                self.send(b"HTTP/1.1 200 OK\r\nX-Long: ")
                for _ in range(64):
                    if not self.send(b"a" * 4096):
                        break
            else:
                self.reply("404 Not Found", [("Content-Length", 0)])
        except (OSError, ValueError, IndexError):
            self.reply("404 Not Found", [("Content-Length", 0)])


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("port %d" % server.server_address[1], flush=True)
    sys.stdin.read()  # the test program closes it to stop the server
    STOP.set()
    server.shutdown()


if __name__ == "__main__":
    main()
