#!/usr/bin/env python3
"""ravelmoor-maps summary against each map's known figures, and ravelmoor-maps check over the
nine scripts and over a broken copy of one. Usage: check_summary.py PATH-TO-ravelmoor-maps"""
import csv
import io
import os
import subprocess
import sys
import tempfile

# map: (name, script, height, heroic, markers, paths, waypoints, slots, waves, groups, special,
#       first attack, last attack, end turn)
EXPECTED = {
    0: ("Dariviruvo", "map_d1", 972, 222085, 2, "0 1 4 5", "44 44 9 9", 11, 23, 40, 0, 600, 18420, 18900),
    1: ("Cloudpass", "map_d2", 1024, 332010, 1, "0 1 4 5", "18 24 19 18", 16, 24, 38, 0, 600, 17190, 21050),
    2: ("Marshwood", "map_f1", 1024, 361265, 2, "0 1 4 5", "113 95 6 5", 15, 12, 27, 18, 600, 14190, 21900),
    3: ("Silverkeep", "map_f2", 1184, 307645, 2, "0 1 2 4 5", "30 19 35 11 11", 22, 16, 30, 4, 600, 11130, 13000),
    4: ("Breewich", "map_d3", 1856, 620550, 4, "0 1 2 3 4 5", "42 37 36 46 4 5", 38, 31, 50, 0, 600, 23490, 26700),
    5: ("Gardbridge", "map_extra_desert", 1152, 268715, 1, "0 1 4 5", "47 49 6 6", 19, 16, 38, 0, 600, 9480, 13000),
    6: ("Tarnwood", "map_f3", 1693, 513530, 2, "0 1 2 3 4 5", "54 40 20 28 5 5", 40, 16, 28, 2, 600, 23501, 24900),
    7: ("Helegom", "map_s1", 1904, 1422665, 2, "0 1 2 3 4 5", "16 16 12 10 10 18", 39, 34, 42, 16, 600, 33529,
        38300),
    8: ("Siria", "map_s2", 2016, 2582225, 2, "0 1 2 3 4 5", "22 22 18 22 8 7", 33, 24, 77, 0, 600, 34200, 37400),
}
HEADER = ("map,name,script,height,heroic,markers,paths,waypoints,slots,waves,groups,special,first_attack,"
          "last_attack,end_turn")


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, text=True)


def main():
    tool = sys.argv[1]
    failures = []
    out = run(tool, "summary")
    if out.returncode != 0:
        failures.append("summary exited %d: %s" % (out.returncode, out.stderr))
    lines = out.stdout.splitlines()
    if not lines or lines[0] != HEADER:
        failures.append("summary header: %r" % (lines[:1],))
    rows = list(csv.reader(io.StringIO(out.stdout)))[1:]
    if len(rows) != 9:
        failures.append("summary has %d rows" % len(rows))
    for row in rows:
        n = int(row[0])
        want = tuple(str(v) for v in EXPECTED[n])
        if tuple(row[1:]) != want:
            failures.append("map %d: got %s, want %s" % (n, row[1:], list(want)))

    out = run(tool, "check")
    if out.returncode != 0 or out.stdout or out.stderr:
        failures.append("check of the nine failed: %d %s %s" % (out.returncode, out.stdout, out.stderr))

    # A copy of a script with two faults: both named with file and line, status 1.
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(os.path.dirname(__file__), "..", "..", "..", "data", "maps", "map_d1.map")
        lines = open(source).read().splitlines()
        lines[lines.index("heroic 222085")] = "heroic 0"
        lines.append("wave 1")
        broken = os.path.join(folder, "broken.map")
        open(broken, "w").write("\n".join(lines) + "\n")
        # What the check finds is said on standard error, nothing on standard output.
        out = run(tool, "check", broken)
        got = out.stderr.splitlines()
        if out.returncode != 1 or out.stdout or len(got) != 2 or not got[0].startswith(broken + ":5: ") or \
                not got[1].startswith(broken + ":%d: " % len(lines)):
            failures.append("check of a broken script: %d %r %r" % (out.returncode, out.stdout, got))
        # Scripts that would stop the game: the second wave before its enemies can be created, a
        # group of two billion enemies. Each is refused with the line of the record.
        lines = open(source).read().splitlines()
        waves = [i for i, line in enumerate(lines) if line.startswith("wave ")]
        spawns = [i for i, line in enumerate(lines) if line.startswith("spawn ")]
        early = list(lines)
        early[waves[1]] = "wave 100"
        huge = list(lines)
        fields = huge[spawns[0]].split()
        fields[2] = "2000000000"
        huge[spawns[0]] = " ".join(fields)
        for name, text, line, reason in (("early.map", early, waves[1] + 1, "before its enemies can be created"),
                                          ("huge.map", huge, spawns[0] + 1, "not in 0..1000")):
            path = os.path.join(folder, name)
            open(path, "w").write("\n".join(text) + "\n")
            out = run(tool, "check", path)
            got = out.stderr.splitlines()
            if out.returncode != 1 or out.stdout or not got or not got[0].startswith("%s:%d: " % (path, line)) or \
                    reason not in got[0]:
                failures.append("check of %s: %d %r %r" % (name, out.returncode, out.stdout, got))
        missing = os.path.join(folder, "missing.map")
        out = run(tool, "check", missing)
        if out.returncode != 1 or out.stdout or "cannot read %s: No such file or directory" % missing not in out.stderr:
            failures.append("check of a missing file: %d %r %r" % (out.returncode, out.stdout, out.stderr))

    # A refusal: status 2, a first line naming what is wrong, then the usage.
    for args, reason in ((["bogus"], 'unknown command "bogus"'), (["dump"], "dump needs a MAP (0-8)"),
                         (["dump", "9"], 'MAP must be 0-8, not "9"'),
                         (["dump", "0", "--mode", "5"], '--mode must be 0-4, not "5"'),
                         (["dump", "0", "--difficulty", "7"], '--difficulty must be 0-6, not "7"'),
                         (["dump", "0", "--hero"], "--hero needs a value"),
                         (["dump", "0", "--hero", "x"], '--hero must be 0-3, not "x"'),
                         (["dump", "0", "--fast"], 'unknown option "--fast" for dump'),
                         (["--difficulty", "7"],
                          'unknown command "--difficulty" (options go after the command and its MAP)'),
                         (["summary", "x"], 'summary takes no arguments, not "x"'), ([], "no command given"),
                         (["freestyle", "3"], "freestyle needs --seed N"),
                         (["freestyle", "9", "--seed", "1"], 'MAP must be 0-8, not "9"'),
                         (["freestyle", "3", "--seed", "-1"], '--seed must be 0 or above, not "-1"'),
                         (["freestyle", "3", "--seed", "1", "--waves"], "--waves needs a value"),
                         (["freestyle", "3", "--seed", "x"], '--seed must be 0 or above, not "x"'),
                         (["freestyle", "3", "--seed", "1", "--mode", "2"], 'unknown option "--mode" for freestyle')):
        out = run(tool, *args)
        first = out.stderr.split("\n", 1)[0]
        if out.returncode != 2 or "usage:" not in out.stderr or out.stdout or first != "ravelmoor-maps: " + reason:
            failures.append("%s: status %d, stderr %r" % (args, out.returncode, out.stderr))

    out = run(tool, "dump", "3", "--mode", "3", "--difficulty", "3", "--hero", "3", "--hq", "--extra-anim")
    if out.returncode != 0 or "path 0: " not in out.stdout or "schedule of the opponent" not in out.stdout or \
            "slot 11 at (374, 460) type 16" not in out.stdout or "end turn 13000" not in out.stdout:
        failures.append("dump: %d %s %s" % (out.returncode, out.stdout[:400], out.stderr))

    # A freestyle draw: one state line, the counts, one line per wave, the end; the same twice.
    out = run(tool, "freestyle", "7", "--seed", "12")
    again = run(tool, "freestyle", "7", "--seed", "12")
    lines = out.stdout.splitlines()
    if out.returncode != 0 or again.returncode != 0 or out.stdout != again.stdout or not lines or \
            not lines[0].startswith("state seed="):
        failures.append("freestyle: %d, again %d: %r" % (out.returncode, again.returncode, out.stdout[:300]))
    else:
        _, n, _, mid, _, ally = lines[1].split()
        waves = [l.split() for l in lines[2:-1]]
        kinds = [w[3] for w in waves]
        if len(waves) != int(n) or not 20 <= int(n) <= 30 or kinds.count("boss") != 2 or \
                waves[int(mid)][3] != "boss" or waves[-1][3] != "boss" or not lines[-1].startswith("end "):
            failures.append("freestyle output: %r" % lines)
        if any(w[3] == "pattern" and w[4] == "8" and w[5] != "4" for w in waves):
            failures.append("freestyle on Helegom: type 8 off path 4: %r" % lines)
    out = run(tool, "freestyle", "0", "--seed", "12", "--waves", "0")
    if out.returncode != 0 or not 30 <= int(out.stdout.splitlines()[1].split()[1]) <= 40:
        failures.append("freestyle --waves 0: %r" % out.stdout[:200])

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
