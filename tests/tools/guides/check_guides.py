#!/usr/bin/env python3
"""The README and the guides under docs/ say what the programs do; these checks keep them saying
it as the programs are.
  - Each program the build makes (the game and every tool; the list comes from the build) and each
    script under scripts/ has one section in the guides, headed by its name in backticks
    (`## \`zvon-render\``, `### \`scripts/test\``), running to the next heading of its level or
    above. Each option its --help names has an entry of its own there: a usage block (indented,
    from "usage:" to the next blank line) naming it, a line of an indented option list starting
    with it, or a list item starting with it in backticks; a mention in prose is no entry. The
    section names no option the --help does not. The commands a usage names (the word after the
    program's name on a usage line, the words of a line of alternatives "a | b ID | c", of a line
    "pages: a b c") are the commands the section's usage block names, both ways.
  - No section headed by a name in backticks, and no row of the README's table of tools, is
    about a program the build does not make or a script that is not there.
  - The README's table of tools links each tool the build puts in tools/ to its section.
  - Every link of the README and the guides to a file of the tree, or to a heading, leads to one
    that is there.
  - The README's examples that run without a window (the game's headless ones and the tools') run
    as written, against this build, in a home of their own: status 0, and the files they name
    written.

    check_guides.py SOURCE_DIR PROGRAMS_FILE

PROGRAMS_FILE is the build's list of programs (programs.txt, a line "KIND PATH" each); the checks
take those of kind "program", the game and the tools.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from program_environment import with_own_home  # noqa: E402

SOURCE = os.path.abspath(sys.argv[1])
# Read when a check runs, not here: the build writes the list after it is configured, when these
# checks are listed.
PROGRAMS_FILE = os.path.abspath(sys.argv[2])
README = os.path.join(SOURCE, "README.md")
GUIDES = sorted(glob.glob(os.path.join(SOURCE, "docs", "*.md")))

# An option: "--name" or "-x", not the inside of a word ("re-arm", "x-y") nor a negative number.
OPTION = re.compile(r"(?<![\w-])(--[a-z0-9][a-z0-9-]*|-[a-zA-Z](?![\w-]))")
# Every program answers these alike; the tools guide says so once, for all of them.
EVERY_PROGRAM = {"--help", "-h"}
HEADING = re.compile(r"^(#{1,6}) +(.*?) *$")
LINK = re.compile(r"\]\(([^)\s]+)\)")


def options(text):
    return set(OPTION.findall(text)) - EVERY_PROGRAM


def headings(lines):
    """(index, level, title) of each heading outside a fenced or indented code block."""
    found = []
    fenced = False
    for index, line in enumerate(lines):
        if line.startswith("```"):
            fenced = not fenced
            continue
        match = None if fenced or line.startswith("    ") else HEADING.match(line)
        if match:
            found.append((index, len(match.group(1)), match.group(2)))
    return found


def usage_blocks(text):
    """The indented blocks of a text that start with "usage:", each as its lines (indent removed)."""
    blocks = []
    current = None
    for line in text.splitlines():
        if current is not None and (line.startswith("    ") or line.startswith("\t")) and line.strip():
            current.append(line.strip("\n")[4:])
            continue
        current = None
        if line.startswith("    usage:"):
            current = [line[4:]]
            blocks.append(current)
    return blocks


def entries(text):
    """The options that have an entry of their own in a guide's section: named by its usage
    blocks, leading a line of an indented option list, or leading a list item in backticks."""
    found = set()
    for block in usage_blocks(text):
        found |= options("\n".join(block))
    for line in text.splitlines():
        if line.startswith("    ") and line.strip().startswith("-"):
            found |= options(re.split(r"\s{2,}", line.strip(), maxsplit=1)[0])
        item = re.match(r"^\s*[-*] ((?:`[^`]+`(?:,? (?:and |or )?|, )?)+)", line)
        if item:
            found |= options(" ".join(re.findall(r"`([^`]+)`", item.group(1))))
    return found


COMMAND = re.compile(r"^[a-z][a-z0-9-]*$")


def commands(usage_text, name):
    """The commands a usage names: the word after the program's name on a usage line, the first
    word of each alternative of a line "a | b ID | c", the words of a line "pages: a b c"."""
    found = set()
    for line in usage_text.splitlines():
        words = line.split()
        if words[:1] == ["usage:"]:
            words = words[1:]
        if len(words) >= 2 and os.path.basename(words[0]) == name and COMMAND.match(words[1]):
            found.add(words[1])
        elif " | " in line:
            found |= {part.split()[0] for part in line.split(" | ") if part.split() and COMMAND.match(part.split()[0])}
        else:
            listed = re.match(r"^\s*([a-z]+): +([a-z][a-z0-9 -]*)$", line)
            if listed and listed.group(1) != "usage":
                found |= set(listed.group(2).split())
    return found


def sections(path, name):
    """The text of each section of the file whose heading starts with `name`."""
    with open(path, encoding="utf-8") as guide:
        lines = guide.read().splitlines()
    marks = headings(lines)
    found = []
    for position, (index, level, title) in enumerate(marks):
        if title == "`%s`" % name or title.startswith("`%s` " % name) or title.startswith("`%s`:" % name):
            end = next((later for later, later_level, _ in marks[position + 1:] if later_level <= level), len(lines))
            found.append("\n".join(lines[index + 1:end]))
    return found


def scripts():
    """The paths of the scripts under scripts/: the executable files with no suffix (not the
    modules and lists beside them)."""
    folder = os.path.join(SOURCE, "scripts")
    return sorted(os.path.join(folder, entry) for entry in os.listdir(folder)
                  if os.path.isfile(os.path.join(folder, entry)) and os.access(os.path.join(folder, entry), os.X_OK)
                  and "." not in entry)


def built_programs():
    """The paths of the game and the tools, as the build lists them."""
    with open(PROGRAMS_FILE) as programs_file:
        return [os.path.abspath(path) for line in programs_file
                for kind, path in [line.rstrip("\n").split(" ", 1)] if kind == "program"]


def anchor(title):
    """The anchor a heading gets: lower case, punctuation dropped, spaces made hyphens."""
    return re.sub(r"[^\w\- ]", "", title.strip().lower()).replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as page:
        made = {}
        for _, _, title in headings(page.read().splitlines()):
            base = anchor(title)
            count = made.get(base, 0)
            made[base] = count + 1
            yield base if count == 0 else "%s-%d" % (base, count)


def readme_examples():
    """The README's commands that need no window, as written (in backticks or an indented block)."""
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    commands = re.findall(r"`(build/[^`]+)`", text) + re.findall(r"^    (build/.*)$", text, re.MULTILINE)
    return [command for command in commands
            if re.match(r"build/tools/[\w-]+ ", command) or command.startswith("build/ravelmoor --headless ")]


def usage(program):
    with tempfile.TemporaryDirectory() as folder:
        home = os.path.join(folder, "home")
        os.mkdir(home)
        result = subprocess.run([program, "--help"], cwd=folder, env=with_own_home(home), capture_output=True,
                                text=True, timeout=60)
    return result


class GuidesTest(unittest.TestCase):
    def check_section(self, name, path):
        found = [(guide, text) for guide in GUIDES for text in sections(guide, name)]
        self.assertEqual(len(found), 1, "sections headed `%s` in docs/*.md: %s"
                         % (name, [os.path.relpath(guide, SOURCE) for guide, _ in found]))
        guide, text = found[0]
        result = usage(path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("usage: "), result.stdout)
        named = options(result.stdout)
        where = os.path.relpath(guide, SOURCE)
        self.assertEqual(sorted(named - entries(text)), [],
                         "options %s --help names that have no entry in its section of %s" % (name, where))
        self.assertEqual(sorted(options(text) - named), [],
                         "options the section of %s on %s names and its --help does not" % (where, name))
        said = set().union(*[commands("\n".join(block), os.path.basename(name)) for block in usage_blocks(text)])
        told = commands(result.stdout, os.path.basename(name))
        self.assertEqual(sorted(told - said), [],
                         "commands %s --help names and the usage in its section of %s does not" % (name, where))
        self.assertEqual(sorted(said - told), [],
                         "commands the usage in the section of %s on %s names and its --help does not" % (where, name))

    def test_each_programs_guide_names_the_options_its_usage_names(self):
        programs = built_programs()
        self.assertTrue(programs, "the build lists no programs")
        self.assertTrue(GUIDES, "no guides under docs/")
        for program in programs:
            with self.subTest(program=os.path.basename(program)):
                self.check_section(os.path.basename(program), program)

    def test_each_scripts_guide_names_the_options_its_usage_names(self):
        found = scripts()
        self.assertTrue(found, "no scripts under scripts/")
        for script in found:
            name = "scripts/" + os.path.basename(script)
            with self.subTest(script=name):
                self.check_section(name, script)

    def test_each_script_refuses_an_option_it_does_not_know_with_its_usage_and_status_2(self):
        # (scripts/test and scripts/play hand every argument to CTest and the game, after the set-up
        # and the build.)
        for script in scripts():
            name = os.path.basename(script)
            if name in ("test", "play"):
                continue
            with self.subTest(script="scripts/" + name):
                with tempfile.TemporaryDirectory() as folder:
                    home = os.path.join(folder, "home")
                    os.mkdir(home)
                    result = subprocess.run([script, "--no-such-option"], cwd=folder, capture_output=True, text=True,
                                            env=dict(with_own_home(home), RAVELMOOR_BUILD_DIR=os.path.join(folder, "b")),
                                            stdin=subprocess.DEVNULL, timeout=120)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                # Its usage, or a line of its own saying why (the kill checks').
                self.assertRegex(result.stderr.splitlines()[0] if result.stderr else "",
                                 r"^(usage: .*\b%s\b|%s: )" % (re.escape(name), re.escape(name)))

    def test_no_guide_or_readme_row_is_about_a_program_or_script_that_is_not_there(self):
        known = {os.path.basename(program) for program in built_programs()}
        known |= {"scripts/" + os.path.basename(script) for script in scripts()}
        self.assertTrue(known)
        for page in GUIDES:
            with open(page, encoding="utf-8") as opened:
                for _, _, title in headings(opened.read().splitlines()):
                    named = re.match(r"^`([^`]+)`", title)
                    if named:
                        with self.subTest(page=os.path.relpath(page, SOURCE), heading=title):
                            self.assertTrue(named.group(1) in known,
                                            "a section about %s, which the build does not make" % named.group(1))
        with open(README, encoding="utf-8") as readme:
            for row in re.findall(r"^\| \[`([^`]+)`\]\(", readme.read(), re.MULTILINE):
                with self.subTest(row=row):
                    self.assertTrue(row in known, "a row of the README's table about %s, which the build does not make" % row)

    def test_the_readmes_table_links_every_tool_to_its_section(self):
        with open(README, encoding="utf-8") as readme:
            text = readme.read()
        tools = [os.path.basename(program) for program in built_programs()
                 if os.path.basename(os.path.dirname(program)) == "tools"]
        self.assertTrue(tools, "the build lists no tools")
        for tool in tools:
            with self.subTest(tool=tool):
                rows = [line for line in text.splitlines() if line.startswith("| [`%s`](" % tool)]
                self.assertEqual(len(rows), 1, "rows of the README's table of tools for %s" % tool)
                link = LINK.search(rows[0]).group(1)
                self.assertEqual(link.split("#")[0], "docs/tools.md")

    def test_the_readmes_examples_run_as_written(self):
        game = next((program for program in built_programs() if os.path.basename(program) == "ravelmoor"), None)
        self.assertIsNotNone(game, "the build lists no game")
        build = os.path.dirname(game)
        examples = readme_examples()
        self.assertTrue(any(command.startswith("build/ravelmoor") for command in examples), examples)
        self.assertTrue(any(command.startswith("build/tools/") for command in examples), examples)
        for command in examples:
            with self.subTest(command=command), tempfile.TemporaryDirectory() as folder:
                home = os.path.join(folder, "home")
                os.mkdir(home)
                # The README's paths are those of a build in build/ of the tree; the shell expands its globs.
                line = re.sub(r"(?<![\w/])build/", build + "/", command)
                result = subprocess.run(["/bin/bash", "-c", line], cwd=folder, env=with_own_home(home),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=240)
                self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                self.assertNotEqual(result.stdout + result.stderr, "")
                for written in re.findall(r"--screenshot(?:-at \d+=| )(\S+)", command):
                    self.assertTrue(os.path.getsize(os.path.join(folder, written)) > 0, written)

    def test_every_link_leads_somewhere(self):
        for page in [README] + GUIDES:
            with open(page, encoding="utf-8") as opened:
                text = opened.read()
            for target in LINK.findall(text):
                if re.match(r"[a-z]+:", target):
                    continue
                with self.subTest(page=os.path.relpath(page, SOURCE), link=target):
                    path, _, fragment = target.partition("#")
                    destination = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                    self.assertTrue(os.path.exists(destination), "no such file")
                    self.assertTrue(destination.startswith(SOURCE + os.sep), "outside the tree")
                    if fragment:
                        self.assertIn(fragment, set(anchors(destination)), "no such heading")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
