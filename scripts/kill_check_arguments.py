"""The command lines of the kill and hold checks under scripts/, checked as argparse
reads them: a value that cannot serve is refused in one line with status 2 before anything starts,
never met later as a traceback or as a check of nothing."""
import argparse
import os
import sys


class Parser(argparse.ArgumentParser):
    """argparse's parser whose refusal is one line: the program, the argument and what is wrong."""

    def error(self, message):
        sys.stderr.write("%s: %s (see --help)\n" % (self.prog, message))
        sys.exit(2)


def rounds(text):
    """A count of rounds, or of rounds between two starts: a whole number, 1 or more."""
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%s: not a whole number" % text)
    if value < 1:
        raise argparse.ArgumentTypeError("%d: at least 1 is needed" % value)
    return value


def seconds(text):
    """A time in seconds, more than 0 and finite."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%s: not a number of seconds" % text)
    if not 0 < value < float("inf"):
        raise argparse.ArgumentTypeError("%s: a finite time of more than 0 s is needed" % text)
    return value


def instant(text):
    """A moment in seconds from a start: 0 or more, and finite."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%s: not a number of seconds" % text)
    if not 0 <= value < float("inf"):
        raise argparse.ArgumentTypeError("%s: a finite time of 0 s or more is needed" % text)
    return value


def program(text):
    """A program that can be run, as an absolute path."""
    if not os.path.exists(text):
        raise argparse.ArgumentTypeError("%s: no such file" % text)
    if not os.path.isfile(text):
        raise argparse.ArgumentTypeError("%s: not a file" % text)
    if not os.access(text, os.X_OK):
        raise argparse.ArgumentTypeError("%s: not executable" % text)
    return os.path.abspath(text)
