#!/usr/bin/python3
"""A viewer of the engine's live statistics server, written from the wire format alone: it
connects to 127.0.0.1 while zvon_profile_host plays and updates, sends requests and checks every
packet it receives (sizes, types, versions, timestamps, the DSP graph entries), the counts of what
plays, intervals and cancelling, and viewers that misbehave.

The host runs the engine on a virtual clock that this script moves ("tick"), so seconds of
profiling take milliseconds and nothing here sleeps for the intervals it checks; the only waits
are for bytes in flight on the loopback connection, each bounded.

Usage: ProfileViewerTest.py PATH_TO_ZVON_PROFILE_HOST PATH_TO_ZVON_RENDER [unittest arguments]"""
import gc
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

HOST = sys.argv.pop(1)
RENDER = sys.argv.pop(1)
SOUNDCARD = b"ZVON SoundCard Unit"
FIXED_SIZES = {3: 24, 4: 36, 5: 44}
ENTRY = 49
# Longest wait for bytes to arrive: a safety net for a server that never sends them, far beyond
# any scheduling delay; every wait ends as soon as what it waits for has arrived.
DELIVERY_SECONDS = 60.0


def reserve_port():
    """A socket holding a free port, bound (as the engine binds, to every address, with
    SO_REUSEADDR) but not listening: the kernel gives that port to nobody else while it is held, and
    the engine's listener can still take it. The caller closes it once the engine listens."""
    held = socket.socket()
    try:
        held.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        held.bind(("0.0.0.0", 0))
    except OSError:
        held.close()
        raise
    return held


class Host:
    """The engine: one process answering one line per command."""

    def __init__(self):
        with reserve_port() as held:
            self.port = held.getsockname()[1]
            self.process = subprocess.Popen([HOST, str(self.port)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            text=True, bufsize=1)
            first = self.process.stdout.readline().split()
        if first != ["ready", str(self.port)]:
            self.close()
            raise AssertionError("host did not start: %r" % first)

    def command(self, line):
        self.process.stdin.write(line + "\n")
        reply = self.process.stdout.readline().split()
        if not reply or reply[0] != "ok":
            raise AssertionError("%s: %r" % (line, reply))
        return reply[1:]

    def tick(self, count=1, ms=50):
        """Runs count updates ms apart; the server's time of the last, as its packets carry it."""
        return int(self.command("tick %d %d" % (ms, count))[0])

    def clients(self):
        return int(self.command("clients")[0])

    def close(self):
        """Ends the host and answers its exit status: a sanitizer report in it fails the test."""
        try:
            if self.process.poll() is None:
                self.process.stdin.write("quit\n")
        finally:
            self.process.stdin.close()
            self.process.wait(timeout=30)
            self.process.stdout.close()
        return self.process.returncode


class Packet:
    def __init__(self, data):
        self.data = data
        self.size, self.timestamp, self.type, self.subtype, self.version, self.pad = struct.unpack_from(
            "<IIBBBB", data)

    def words(self, at, count):
        return struct.unpack_from("<%dI" % count, self.data, at)

    def entries(self):
        """The DSP graph's units: (identifier, name, inputs, active, level, time)."""
        out = []
        for at in range(16, self.size, ENTRY):
            ident, name, inputs, active, level, time = struct.unpack_from("<I32sIBiI", self.data, at)
            out.append((ident, name, inputs, active, level, time))
        return out


class Viewer:
    """One connection. Every packet read is checked against the wire format as it arrives."""

    def __init__(self, test, port, receive_buffer=0):
        self.test = test
        self.sock = socket.socket()
        try:
            self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            if receive_buffer:
                self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
            self.sock.connect(("127.0.0.1", port))
        except OSError:
            self.sock.close()  # a refused try leaves no socket behind
            raise
        self.pending = bytearray()
        self.last_stamp = 0
        self.open = True

    def send(self, data):
        self.sock.sendall(data)

    def ask(self, kind, interval, subtype=0):
        self.send(request(kind, interval, subtype))

    def close(self):
        self.sock.close()

    def _read_available(self, wait):
        ready, _, _ = select.select([self.sock], [], [], wait)
        if not ready:
            return False
        try:
            data = self.sock.recv(1 << 16)
        except ConnectionResetError:
            data = b""
        if not data:
            self.open = False
            return False
        self.pending += data
        return True

    def _packets(self):
        out = []
        at = 0
        while len(self.pending) - at >= 12:
            size = struct.unpack_from("<I", self.pending, at)[0]
            self.test.assertGreaterEqual(size, 12)
            if len(self.pending) - at < size:
                break
            packet = Packet(bytes(self.pending[at:at + size]))
            at += size
            self.check(packet)
            out.append(packet)
        del self.pending[:at]
        return out

    def collect(self, at_least=0):
        """Every whole packet that has arrived, waiting (bounded) until there are at_least."""
        return self.collect_until(lambda got: len(got) >= at_least)

    def collect_until(self, done):
        """Every whole packet that has arrived, waiting (bounded) until done(packets) holds."""
        out = []
        while self._read_available(0):
            pass
        out += self._packets()
        deadline = time.monotonic() + DELIVERY_SECONDS
        while not done(out) and self.open and time.monotonic() < deadline:
            self._read_available(0.05)
            out += self._packets()
        return out

    def sync(self, host, marker):
        """Everything the server has sent so far, and nothing later: asks for the marker kind
        for two passes and reads up to its packets (the connection keeps its order), then
        cancels it again. Returns the packets of other kinds."""
        self.ask(marker, 0)
        host.tick()  # reads the request after publishing
        first = host.tick()
        got = self.collect_until(lambda ps: any(p.type == marker and p.timestamp == first for p in ps))
        self.ask(marker, 0)
        last = host.tick()  # publishes the marker once more, then reads the cancel
        got += self.collect_until(lambda ps: any(p.type == marker and p.timestamp == last for p in ps))
        self.test.assertTrue(any(p.type == marker and p.timestamp == last for p in got), "the marker arrived")
        return [p for p in got if p.type != marker]

    def wait_closed(self):
        deadline = time.monotonic() + DELIVERY_SECONDS
        while self.open and time.monotonic() < deadline:
            self._read_available(0.05)
            self.pending.clear()
        return not self.open

    def check(self, p):
        t = self.test
        t.assertIn(p.type, (1, 3, 4, 5))
        t.assertEqual(p.subtype, 0)
        t.assertEqual(p.pad, 0)
        t.assertGreaterEqual(p.timestamp, self.last_stamp, "timestamps never go back")
        self.last_stamp = p.timestamp
        if p.type != 1:
            t.assertEqual(p.version, 0)
            t.assertEqual(p.size, FIXED_SIZES[p.type])
            if p.type == 5:
                t.assertEqual(p.words(28, 4), (0, 0, 0, 0))
            if p.type == 3:
                for value in struct.unpack_from("<3f", p.data, 12):
                    t.assertGreaterEqual(value, 0.0)
            return
        t.assertEqual(p.version, 1)
        t.assertEqual((p.size - 16) % ENTRY, 0)
        t.assertGreaterEqual(p.size, 16 + ENTRY)
        fraction = struct.unpack_from("<f", p.data, 12)[0]
        t.assertTrue(0.0 <= fraction <= 1.0, fraction)
        entries = p.entries()
        ident, name, inputs, active, level, time = entries[0]
        t.assertEqual(name.rstrip(b"\0"), SOUNDCARD, "the soundcard unit comes first")
        t.assertEqual(level, 0)
        for ident, name, inputs, active, level, time in entries:
            t.assertNotEqual(ident, 0)
            t.assertIn(b"\0", name, "names end inside their 32 bytes")
            t.assertIn(active, (0, 1))
            t.assertLess(time, 1 << 16)
            if not active:
                t.assertEqual(time, 0)
            t.assertGreaterEqual(level, 0)


def request(kind, interval, subtype=0):
    return struct.pack("<IIBBBB", 18, 0, 0, 0, 0, 0) + struct.pack("<BBI", kind, subtype, interval)


def header(size, kind=0):
    return struct.pack("<IIBBBB", size, 0, kind, 0, 0, 0)


class ProfileViewerTest(unittest.TestCase):
    def setUp(self):
        # Every socket, pipe and file a check opens is closed by it: one left to the garbage
        # collector warns, and the warning fails the check.
        self.warnings = warnings.catch_warnings(record=True)
        self.caught = self.warnings.__enter__()
        warnings.simplefilter("always", ResourceWarning)
        self.host = Host()
        self.viewers = []

    def tearDown(self):
        try:
            for v in self.viewers:
                v.close()
            status = self.host.close()
        finally:
            gc.collect()
            self.warnings.__exit__()
        self.assertEqual(status, 0, "the engine host's exit status")
        left = [str(w.message) for w in self.caught if issubclass(w.category, ResourceWarning)]
        self.assertEqual(left, [], "left open")

    def connect(self, receive_buffer=0):
        viewer = Viewer(self, self.host.port, receive_buffer)
        self.viewers.append(viewer)
        self.host.tick()  # the next pass accepts it
        return viewer

    def compressed_files(self):
        missing = [tool for tool in ("sox", "lame") if shutil.which(tool) is None]
        if missing:  # the project's setup installs both (scripts/packages.txt): a check without them fails
            self.fail(" and ".join(missing) + " not installed (scripts/packages.txt lists them)")
        folder = tempfile.mkdtemp(prefix="zvon_profile_viewer_")
        self.addCleanup(shutil.rmtree, folder)
        wav = os.path.join(folder, "tone.wav")
        mp3 = os.path.join(folder, "tone.mp3")
        adpcm = os.path.join(folder, "adpcm.wav")
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "check": True}
        subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"],
                       **quiet)
        subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], **quiet)
        subprocess.run(["sox", "-R", "-n", "-r", "22050", "-c", "1", "-e", "ima-adpcm", adpcm, "synth", "1", "sine",
                        "300"], **quiet)
        return wav, mp3, adpcm

    def test_counts_follow_what_plays(self):
        pcm, mp3, adpcm = self.compressed_files()
        for kind, path in (("pcm", pcm), ("pcm", pcm), ("pcm", pcm), ("compressed", mp3), ("compressed", mp3),
                           ("compressed", adpcm)):
            self.host.command("play %s %s" % (kind, path))
        viewer = self.connect()
        for kind in (1, 3, 4, 5):
            viewer.ask(kind, 0)
        self.host.tick()  # this pass publishes before it reads the requests
        self.host.tick(5)
        packets = viewer.collect(20)
        by_type = {}
        for p in packets:
            by_type.setdefault(p.type, []).append(p)
        self.assertEqual(sorted(by_type), [1, 3, 4, 5])
        for kind, some in by_type.items():
            self.assertEqual(len(some), 5, kind)
            stamps = [p.timestamp for p in some]
            self.assertEqual([b - a for a, b in zip(stamps, stamps[1:])], [50] * 4, "one packet a pass")
        for p in by_type[4]:
            hardware_used, hardware_size, software_used, software_size, emulated_used, logical = p.words(12, 6)
            self.assertEqual(software_used, 6)   # PCM and compressed sounds alike play on software voices
            self.assertEqual(software_size, 16)
            self.assertEqual(logical, 32)
            self.assertEqual(emulated_used, 0)
            self.assertLessEqual(hardware_used, hardware_size)
        for p in by_type[5]:
            self.assertEqual(p.words(12, 4), (2, 16, 1, 32))  # MPEG in use, pool; ADPCM in use, pool
        # Every playing channel feeds the graph: the packet names more units than the idle two.
        self.assertGreater(len(by_type[1][-1].entries()), 2)

        self.host.command("stop")
        self.host.tick()
        viewer.collect(4)
        self.host.tick()
        after = viewer.collect(4)
        codec = [p for p in after if p.type == 5][-1]
        channel = [p for p in after if p.type == 4][-1]
        self.assertEqual(codec.words(12, 4), (0, 16, 0, 32))
        self.assertEqual(channel.words(20, 1), (0,))

    def test_intervals_limit_repeats_and_zero_cancels(self):
        viewer = self.connect()
        viewer.ask(1, 1000)
        self.host.tick(60)  # three seconds
        packets = viewer.sync(self.host, marker=4)
        self.assertTrue(2 <= len(packets) <= 3, len(packets))
        stamps = [p.timestamp for p in packets]
        for a, b in zip(stamps, stamps[1:]):
            self.assertGreater(b - a, 1000, "at most one DSP packet a second")

        viewer.ask(1, 0)  # the same kind again with 0: cancelled
        cancelled = self.host.tick()  # this pass may still publish one, before it reads the cancel
        self.host.tick(60)
        late = viewer.sync(self.host, marker=4)
        self.assertTrue(all(p.timestamp <= cancelled for p in late), [p.timestamp for p in late])

        viewer.ask(3, 0)  # a new kind with 0: every packet
        self.host.tick()
        self.host.tick(10)
        packets = viewer.collect(10)
        self.assertEqual([p.type for p in packets], [3] * 10)

    def test_a_unit_reached_twice_is_listed_twice_with_its_inputs_once(self):
        self.host.command("graph")
        viewer = self.connect()
        viewer.ask(1, 0)
        self.host.tick(3)
        packets = viewer.collect(2)
        self.assertEqual(len(packets), 2)
        listed = {}
        for ident, name, inputs, active, level, time in packets[-1].entries():
            listed.setdefault(ident, []).append((inputs, level))
        twice = [ident for ident, seen in listed.items() if len(seen) == 2]
        self.assertEqual(len(twice), 1)
        self.assertEqual([inputs for inputs, level in listed[twice[0]]], [1, 1])
        self.assertTrue(all(len(seen) <= 2 for seen in listed.values()))
        # The soundcard, the group target, the two parents, the shared unit twice, its input once.
        self.assertEqual(sum(len(seen) for seen in listed.values()), 7)
        before = sorted(e[0] for e in packets[0].entries())
        self.assertEqual(before, sorted(e[0] for e in packets[-1].entries()), "identifiers stay")

    def test_a_viewer_that_leaves_is_dropped_at_the_next_update(self):
        leaving = self.connect()
        staying = self.connect()
        leaving.ask(1, 0)
        staying.ask(1, 0)
        self.host.tick()
        self.assertEqual(self.host.clients(), 2)
        leaving.close()
        self.viewers.remove(leaving)
        self.host.tick()
        self.host.tick()  # a write to a peer gone may first succeed; the next read sees the end
        self.assertEqual(self.host.clients(), 1)
        self.assertTrue(staying.collect(1))

    def test_a_viewer_that_never_reads_never_blocks_the_update(self):
        self.host.command("units 40")  # graph packets of about 2 KB
        idle = self.connect(receive_buffer=4096)
        for kind in (1, 3, 4, 5):
            idle.ask(kind, 0)
        self.host.tick()
        self.host.tick(3000)  # any failing update fails the command
        reader = self.connect()
        reader.ask(3, 0)
        self.host.tick(2)
        self.assertTrue(reader.collect(1))
        # What waited for the idle viewer is whole packets, each one checked as it arrives.
        late = idle.collect(1)
        self.assertTrue(late)
        self.assertEqual(self.host.clients(), 2)

    def test_bad_packets_close_only_their_own_viewer(self):
        good = self.connect()
        good.ask(3, 0)
        self.host.tick()
        cases = {
            "shorter than a header": header(4),
            "zero size": header(0),
            "one byte past the receive area": header(12 + 16385),
            "huge": header(0xFFFFFFFF),
        }
        for name, data in cases.items():
            with self.subTest(name):
                bad = self.connect()
                bad.send(data)
                self.host.tick()
                self.assertTrue(bad.wait_closed())
                self.assertEqual(self.host.clients(), 1)
                self.assertTrue(good.collect(1))
        # The largest body allowed, of a kind the server ignores, then a request: both read.
        other = self.connect()
        other.send(header(12 + 16384, kind=9) + bytes(16384))
        other.ask(4, 0)
        self.host.tick(3)  # the body may take two passes to read
        self.assertIn(4, [p.type for p in other.collect_until(lambda ps: any(p.type == 4 for p in ps))])

    def test_half_a_packet_waits_for_its_rest(self):
        viewer = self.connect()
        for cut, kind in ((5, 3), (12, 4), (15, 5)):  # inside the header, at its end, inside the body
            with self.subTest(cut=cut):
                whole = request(kind, 0)
                viewer.send(whole[:cut])
                self.host.tick(3)  # returns: the half packet holds nothing up
                viewer.send(whole[cut:])
                self.host.tick()  # reads the rest
                published = self.host.tick()
                packets = viewer.collect_until(lambda ps: any(p.timestamp == published for p in ps))
                self.assertEqual([(p.type, p.timestamp) for p in packets], [(kind, published)])
                viewer.ask(kind, 0)  # cancelled again
                last = self.host.tick()
                viewer.collect_until(lambda ps: any(p.timestamp == last for p in ps))
        self.assertEqual(self.host.clients(), 1)

    def test_the_render_tool_serves_viewers_while_an_mp3_plays_in_real_time(self):
        pcm, mp3, adpcm = self.compressed_files()  # one second of music
        out = os.path.join(os.path.dirname(mp3), "out.wav")
        held = reserve_port()  # until the tool's server listens on it
        port = held.getsockname()[1]
        started = time.monotonic()
        # The render goes on, silent, until interrupted: no step below races its end.
        render = subprocess.Popen([RENDER, "--realtime", "--seconds", "600", "--profile-port", str(port), "-o", out,
                                   mp3], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            viewer = None
            while viewer is None and render.poll() is None:
                try:
                    viewer = Viewer(self, port)
                except ConnectionRefusedError:
                    time.sleep(0.005)  # until the server listens
            held.close()
            self.assertIsNotNone(viewer, "the tool ended before its server listened")
            self.viewers.append(viewer)
            viewer.ask(3, 0)
            viewer.ask(4, 0)
            # The tool's passes all come after the music started, so a channel packet with no
            # software voice in use says the whole of it has been mixed.
            def played(ps):
                return 3 in {p.type for p in ps} and any(p.type == 4 and p.words(20, 1) == (0,) for p in ps)
            packets = viewer.collect_until(played)
            self.assertTrue(played(packets))
            render.send_signal(signal.SIGINT)
            self.assertEqual(render.wait(timeout=60), 128 + signal.SIGINT)
        finally:
            held.close()
            if render.poll() is None:
                render.kill()
                render.wait()
        # It played for the music's length, and the whole of it reached the file.
        self.assertGreaterEqual(time.monotonic() - started, 0.9)
        self.assertGreaterEqual(os.path.getsize(out), 44 + 44100 * 4)

if __name__ == "__main__":
    unittest.main()
