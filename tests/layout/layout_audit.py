#!/usr/bin/python3
"""Checks a build's default test layout against what the code defines: every check of every
Python unittest script under SOURCE and every case of every GoogleTest program of the build is run
by a test CTest registers, through the check runner or the shared test main, under a limit of its
own (so that a hang is cut there and named).

What exists is asked of the code itself, not of the registration: the scripts are those under
SOURCE that call unittest.main() (a folder that is a CMake project of its own is another build's),
their checks those unittest's loader finds (tests/support/check_runner.py list, with the arguments
the registered tests give them); the programs are those CTest registers and every program in
BUILD/tests built with the shared test main (it leaves a section of its own in them), their cases
those --gtest_list_tests prints.

Usage: layout_audit.py SOURCE BUILD [--ctest CTEST]
Prints a line for each check, case, script or program that no test runs, and a closing line;
status 1 when something is not run, 2 for a bad command line."""
import ast
import fnmatch
import functools
import json
import os
import struct
import subprocess
import sys
import tempfile

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "check_runner.py")
MARK = ".ravelmoor_test_main"  # a section the shared test main puts in every program built with it


def default_environment():
    """CTest's environment for the default layout (a test per suite, per class)."""
    env = dict(os.environ)
    env.pop("RAVELMOOR_TEST_CASES", None)
    return env


def registered_tests(ctest, build):
    result = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True,
                            env=default_environment(), timeout=600)
    if result.returncode != 0:
        raise SystemExit("layout_audit.py: ctest cannot list the tests of %s: %s" % (build, result.stderr))
    return json.loads(result.stdout)["tests"]


def calls_unittest_main(path):
    try:
        with open(path, "rb") as source:
            tree = ast.parse(source.read(), path)
    except (SyntaxError, ValueError, OSError):
        return False
    for node in ast.walk(tree):
        if (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute) and node.func.attr == "main"
                and isinstance(node.func.value, ast.Name) and node.func.value.id == "unittest"):
            return True
    return False


def unittest_scripts(source, build):
    """The scripts under SOURCE that run unittest checks, leaving out BUILD and other projects."""
    source = os.path.realpath(source)
    build = os.path.realpath(build)
    scripts = []
    for folder, subfolders, files in os.walk(source):
        kept = []
        for sub in sorted(subfolders):
            path = os.path.join(folder, sub)
            if sub.startswith(".") or os.path.realpath(path) == build or os.path.exists(os.path.join(path, "CMakeCache.txt")):
                continue
            lists = os.path.join(path, "CMakeLists.txt")
            if os.path.exists(lists):
                with open(lists, errors="replace") as text:
                    if "project(" in text.read():
                        continue  # a project of its own
            kept.append(sub)
        subfolders[:] = kept
        scripts += [os.path.join(folder, f) for f in sorted(files) if f.endswith(".py") and
                    calls_unittest_main(os.path.join(folder, f))]
    return scripts


def runner_run(command):
    """(python, script, args, checks, limit) of a check runner's command, or None."""
    if len(command) < 3 or os.path.basename(command[1]) != "check_runner.py" or command[2] != "run":
        return None
    words = command[3:]
    limit = None
    while words and words[0] in ("--limit", "--all-skipped-code"):
        if words[0] == "--limit":
            limit = float(words[1])
        words = words[2:]
    if not words or words[0] == "--":
        return command[0], "", (), [], limit
    split = len(words) - 1 - words[::-1].index("--") if "--" in words else len(words)
    return command[0], os.path.realpath(words[0]), tuple(words[1:split]), words[split + 1:], limit


def filter_matches(gtest_filter, name):
    positive, _, negative = gtest_filter.partition("-")
    return (any(fnmatch.fnmatchcase(name, p) for p in positive.split(":") if p)
            and not any(fnmatch.fnmatchcase(name, p) for p in negative.split(":") if p))


def listed_cases(program, folder):
    result = subprocess.run([program, "--gtest_list_tests"], cwd=folder, capture_output=True, text=True,
                            env=default_environment(), timeout=120)
    if result.returncode != 0:
        return None
    cases = []
    suite = None
    for line in result.stdout.splitlines():
        line = line.split("#")[0].rstrip()
        if line and not line.startswith(" ") and line.endswith("."):
            suite = line[:-1]
        elif line.startswith("  ") and suite is not None:
            cases.append("%s.%s" % (suite, line.strip()))
    return [c for c in cases if not c.startswith("DISABLED_") and ".DISABLED_" not in c]


def section_names(path):
    """The names of an ELF file's sections (none for another file)."""
    try:
        with open(path, "rb") as binary:
            head = binary.read(64)
            if len(head) < 64 or head[:4] != b"\x7fELF" or head[4] != 2:
                return set()
            order = "<" if head[5] == 1 else ">"
            (offset,) = struct.unpack_from(order + "Q", head, 0x28)
            size, count, names_index = struct.unpack_from(order + "HHH", head, 0x3A)
            binary.seek(offset)
            table = binary.read(size * count)
            names_offset, names_size = struct.unpack_from(order + "QQ", table, names_index * size + 24)
            binary.seek(names_offset)
            names = binary.read(names_size)
    except (OSError, struct.error):
        return set()
    found = set()
    for i in range(count):
        (start,) = struct.unpack_from(order + "I", table, i * size)
        found.add(names[start:names.find(b"\0", start)].decode(errors="replace"))
    return found


@functools.lru_cache(maxsize=None)
def is_test_program(path):
    return os.path.isfile(path) and os.access(path, os.X_OK) and MARK in section_names(path)


def test_programs(build):
    """Every program in BUILD/tests built with the shared test main."""
    folder = os.path.join(build, "tests")
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    return [os.path.realpath(os.path.join(folder, n)) for n in names if is_test_program(os.path.join(folder, n))]


def listed_checks(scripts, build):
    """{(python, script, args): [CLASS.check...] or None when it cannot be listed}, each interpreter
    listing its scripts in one process (check_runner.py list-many)."""
    answers = {}
    for python in sorted({key[0] for key in scripts}):
        keys = [key for key in scripts if key[0] == python]
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as request:
            for number, (_, script, args) in enumerate(keys):
                request.write("\t".join([str(number), script] + list(args)) + "\n")
            request.flush()
            result = subprocess.run([python, RUNNER, "list-many", request.name, "--within", "/"], cwd=build,
                                    capture_output=True, text=True, timeout=900)
        found = {number: [] for number in range(len(keys))}
        for line in result.stdout.splitlines():
            number, kind, value = line.split(" ", 2)
            if kind == "check" and found.get(int(number)) is not None:
                found[int(number)].append(value)
            elif kind == "failed":
                found[int(number)] = None
        answers.update({key: found[number] for number, key in enumerate(keys)})
    return answers


def audit(source, build, ctest):
    problems = []
    python_runs = {}   # (python, script, args) -> checks registered
    gtest_runs = {}    # program -> (folder, [filters])
    for test in registered_tests(ctest, build):
        name = test["name"]
        command = test.get("command") or []
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        folder = properties.get("WORKING_DIRECTORY", build)
        run = runner_run(command)
        if run is not None:
            python, script, args, checks, limit = run
            if not limit or limit <= 0:
                problems.append("%s: its checks run without a limit of their own" % name)
            python_runs.setdefault((python, script, args), set()).update(checks)
            continue
        if any(word.endswith("RavelmoorUnlisted.cmake") for word in command):
            # The test that stands for checks or cases that could not be listed (and fails).
            subject = next((w[len("-DSUBJECT="):] for w in command if w.startswith("-DSUBJECT=")), "?")
            if subject.endswith(".py"):
                problems.append("%s: the checks of %s could not be listed when the build was configured nor when "
                                "CTest started" % (name, subject))
            else:
                problems.append("%s: %s cannot list its cases" % (name, subject))
            continue
        filters = [a[len("--gtest_filter="):] for a in command[1:] if a.startswith("--gtest_filter=")]
        programs = [w for w in command if os.path.isabs(w) and is_test_program(w)]
        if filters and programs:
            if not any(a.startswith("--ravelmoor_case_timeout=") and float(a.split("=", 1)[1]) > 0 for a in command):
                problems.append("%s: its cases run without a limit of their own" % name)
            gtest_runs.setdefault(os.path.realpath(programs[0]), (folder, []))[1].extend(filters)
            continue
        if name.endswith("_NOT_BUILT"):
            problems.append("%s: the program is not built" % name)
        else:
            for word in command[1:]:
                if word.endswith(".py") and os.path.isfile(word) and calls_unittest_main(word):
                    problems.append("%s: runs the checks of %s without a limit of each check's own" % (name, word))

    checks = 0
    scripts = unittest_scripts(source, build)
    listings = listed_checks([key for key in python_runs if key[1] in {os.path.realpath(s) for s in scripts}], build)
    for script in scripts:
        runs = {key: names for key, names in python_runs.items() if key[1] == os.path.realpath(script)}
        if not runs:
            problems.append("%s: no test runs its checks" % script)
            continue
        for key, names in sorted(runs.items()):
            defined = listings[key]
            if defined is None:
                problems.append("%s: its checks cannot be listed (check_runner.py list %s)" % (script, script))
                continue
            checks += len(defined)
            for check in defined:
                if check not in names:
                    problems.append("%s: %s is run by no test" % (script, check))
            for check in sorted(names - set(defined)):
                problems.append("%s: a test runs %s, which the script does not define" % (script, check))

    cases = 0
    for program in test_programs(build):
        if program not in gtest_runs:
            problems.append("%s: no test runs its cases" % program)
    for program, (folder, filters) in sorted(gtest_runs.items()):
        listed = listed_cases(program, folder)
        if listed is None:
            problems.append("%s: cannot list its cases" % program)
            continue
        cases += len(listed)
        for case in listed:
            if not any(filter_matches(f, case) for f in filters):
                problems.append("%s: %s is run by no test" % (os.path.basename(program), case))
    return problems, checks, len(scripts), cases, len(gtest_runs)


def main(argv):
    ctest = "ctest"
    if len(argv) == 4 and argv[2] == "--ctest":
        ctest = argv[3]
    elif len(argv) != 2:
        sys.stderr.write(__doc__.split("\n\n")[2] + "\n")
        return 2
    problems, checks, scripts, cases, programs = audit(argv[0], argv[1], ctest)
    for problem in problems:
        print(problem)
    print("layout: %d checks of %d scripts and %d cases of %d programs; %s" %
          (checks, scripts, cases, programs,
           "%d not run as they should be" % len(problems) if problems else
           "each run by a test of the default layout under a limit of its own"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
