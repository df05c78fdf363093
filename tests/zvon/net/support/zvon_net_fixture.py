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
  /icyshort/INTERVAL/BYTES/NAME  as /icy/ for the first BYTES of the file, then the close (between
                           audio bytes: the stream's end)
  /coded/CODING/NAME       200 with Content-Length and "Content-Encoding: CODING", the file coded
                           so (gzip or deflate; anything else as it is)
  /framing/KIND/PAUSE/NAME  the framings a server or a proxy may send (HTTP/1.1 200):
                           icy-across        icy-metaint: 8192 inside a chunked body whose chunks
                                             (1000, 3001, 7) fall across the metadata blocks
                           icy-along         the same, each interval of audio and each block a
                                             chunk of its own
                           extension         chunks of 4000 whose size lines carry an extension
                                             that makes them 120 bytes long
                           trailers          chunks of 4000, and two trailer lines after the last
                           upper             "Transfer-Encoding: CHUNKED", chunks of 4096, 12289
                                             and 7 bytes in turn
                           onebyte           chunks of one byte
                           gzip              "Transfer-Encoding: gzip, chunked", the file
                                             compressed, in chunks as upper
                           pause-size        chunks of 5000 (whose content does not end on the
                                             engine's blocks); PAUSE milliseconds of silence
                                             after the first character of a size line half way
                           pause-data        the same, inside a chunk's data
                           pause-crlf        the same, between a chunk's data and its line end
                           pause-meta        icy-across, the pause inside the last metadata block
                                             that holds text
                           pause-length      Content-Length, the pause half way through the body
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
import gzip
import os
import socket
import socketserver
import sys
import threading
import zlib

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


def icy_content(body, interval):
    """The body with a metadata block after every interval, and where each block starts."""
    out = b""
    starts = []
    at = 0
    index = 0
    while at < len(body):
        out += body[at:at + interval]
        at += interval
        if at <= len(body):
            starts.append(len(out))
            out += metadata_block(index)
            index += 1
    return out, starts


def chunk_pieces(content, sizes, extension=b""):
    """A chunked framing of content as (size line, data) pairs, sizes in turn."""
    pieces = []
    at = 0
    turn = 0
    while at < len(content):
        n = min(sizes[turn % len(sizes)], len(content) - at)
        pieces.append((b"%x" % n + extension + b"\r\n", content[at:at + n]))
        at += n
        turn += 1
    return pieces


def framing(kind, body):
    """Headers and the body's wire bytes, as a list of byte strings; None marks the pause."""
    chunked = [("Transfer-Encoding", "chunked")]
    if kind in ("upper", "gzip"):
        content = gzip.compress(body, mtime=0) if kind == "gzip" else body
        wire = [b"".join(size + data + b"\r\n" for size, data in chunk_pieces(content, [4096, 12289, 7])), b"0\r\n\r\n"]
        coding = {"upper": "CHUNKED", "gzip": "gzip, chunked"}[kind]
        return [("Transfer-Encoding", coding)], wire
    if kind in ("icy-across", "icy-along", "pause-meta"):
        content, starts = icy_content(body, 8192)
        if kind == "icy-along":
            edges = sorted(set([0] + starts + [s + 1 + content[s] * 16 for s in starts] + [len(content)]))
            sizes = [b - a for a, b in zip(edges, edges[1:]) if b > a]
        else:
            sizes = [1000, 3001, 7]
        # Half way through the last block that holds text.
        pause = [s + 1 + content[s] * 8 for s in starts if content[s] > 0][-1] if kind == "pause-meta" else -1
        wire = b""
        at = 0
        for size, data in chunk_pieces(content, sizes):
            if kind == "pause-meta" and at <= pause < at + len(data):
                wire_pause = len(wire) + len(size) + pause - at
            wire += size + data + b"\r\n"
            at += len(data)
        wire += b"0\r\n\r\n"
        out = [wire[:wire_pause], None, wire[wire_pause:]] if kind == "pause-meta" else [wire]
        return [("icy-metaint", 8192), ("icy-name", "Test Radio")] + chunked, out
    if kind in ("extension", "trailers"):
        extension = b";name=" + b"x" * 100 + b";q=\"a;b\"" if kind == "extension" else b""
        wire = b"".join(size + data + b"\r\n" for size, data in chunk_pieces(body, [4000], extension))
        wire += b"0" + extension + b"\r\n" + (b"X-Sum: 1\r\nX-Other: 2\r\n" if kind == "trailers" else b"") + b"\r\n"
        return chunked, [wire]
    if kind == "onebyte":
        return chunked, [b"".join(b"1\r\n" + body[i:i + 1] + b"\r\n" for i in range(len(body))) + b"0\r\n\r\n"]
    if kind in ("pause-size", "pause-data", "pause-crlf"):
        pieces = chunk_pieces(body, [5000])
        half = len(pieces) // 2
        before = b"".join(size + data + b"\r\n" for size, data in pieces[:half])
        size, data = pieces[half]
        after = b"".join(size + data + b"\r\n" for size, data in pieces[half + 1:]) + b"0\r\n\r\n"
        if kind == "pause-size":
            cut = [before + size[:1], size[1:] + data + b"\r\n"]
        elif kind == "pause-data":
            cut = [before + size + data[:len(data) // 2], data[len(data) // 2:] + b"\r\n"]
        else:
            cut = [before + size + data, b"\r\n"]
        return chunked, [cut[0], None, cut[1] + after]
    if kind == "pause-length":
        return [("Content-Length", len(body))], [body[:len(body) // 2], None, body[len(body) // 2:]]
    raise ValueError(kind)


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
            elif kind == "framing":
                headers, wire = framing(route[1], read_file(route[3]))
                self.reply("200 OK", headers)
                for part in wire:
                    if part is None:
                        STOP.wait(int(route[2]) / 1000.0)
                    elif not self.send(part):
                        break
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
            elif kind == "icyshort":
                interval = int(route[1])
                content, _ = icy_content(read_file(route[3])[:int(route[2])], interval)
                self.reply("200 OK", [("icy-name", "Test Radio"), ("icy-metaint", interval),
                                      ("content-type", "audio/wav")], content, "ICY")
            elif kind == "coded":
                coding = route[1]
                body = read_file(route[2])
                if coding == "gzip":
                    body = gzip.compress(body, mtime=0)
                elif coding == "deflate":
                    body = zlib.compress(body)
                self.reply("200 OK", [("Content-Length", len(body)), ("Content-Encoding", coding)], body)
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
