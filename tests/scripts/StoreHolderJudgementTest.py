#!/usr/bin/python3
"""scripts/store-holder-check's judgement of the game's saves after one run, on runs made up here:
a save that ends in the store over a change the other program committed after the run said the
save was made is a failure, whatever else the store holds; the same save over a change committed
before it, or a later change that stays, is none.

Usage: StoreHolderJudgementTest.py PATH_TO_STORE_HOLDER_CHECK [unittest arguments]"""
import importlib.machinery
import importlib.util
import os
import sys
import unittest

CHECK = sys.argv.pop(1)
sys.path.insert(0, os.path.dirname(CHECK))
_loader = importlib.machinery.SourceFileLoader("store_holder_check", CHECK)
_spec = importlib.util.spec_from_loader("store_holder_check", _loader)
check = importlib.util.module_from_spec(_spec)
_loader.exec_module(check)

KEY = check.APPROVAL


class Holder:
    """What the holder committed in a run: blocks of the key, each with the moment its commit began."""

    def __init__(self, commits):
        self.changed = {KEY: [value for value, _ in commits]} if commits else {}
        self.changed_at = {KEY: list(commits)} if commits else {}


def judge(after, commits, made, lost_lines=(), blind=frozenset()):
    """The problems found where the run's saves of the key were "sNO" then "sYES" (made at `made`),
    the store held "sNO" before it and holds `after` now."""
    return check.check_game_saves({KEY: ["sNO", "sYES"]}, {KEY: b"sNO"}, {KEY: after}, Holder(commits), list(lost_lines),
                                  lambda block: None if block is None else bytes(block).decode(), True, {KEY: made},
                                  blind)


class StoreHolderJudgementTest(unittest.TestCase):
    def test_a_save_over_a_later_change_is_a_failure(self):
        problems = judge(b"sYES", [(b"sMAYBE", 8)], made=5)
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("went over a change the other program committed after the save was made", problems[0])

    def test_a_save_over_a_later_change_is_a_failure_though_an_earlier_one_came_too(self):
        self.assertEqual(len(judge(b"sYES", [(b"sMAYBE", 3), (b"sMAYBE", 8)], made=5)), 1)

    def test_what_holds_passes(self):
        cases = [
            ("a save over a change committed before it", b"sYES", [(b"sMAYBE", 3)], 5, []),
            ("a later change that stays, the save named lost", b"sMAYBE", [(b"sMAYBE", 8)], 5,
             ['saved data: 1 value(s) were not written over blocks of F that another program changed or that could '
              'not be read, and are lost: "%s"' % KEY]),
            ("a later change that stays over a save the store had written", b"sMAYBE", [(b"sMAYBE", 8)], 5, []),
            ("a later change of the very bytes the save holds", b"sYES", [(b"sYES", 8)], 5, []),
            ("no change", b"sYES", [], 5, []),
        ]
        for name, after, commits, made, lost_lines in cases:
            with self.subTest(name):
                self.assertEqual(judge(after, commits, made, lost_lines), [])
        # A save the run said it made before it could read the file at all, one hold of every lock
        # covering it and the other program's change: no program can order the two, and the run
        # said it wrote over what it first found.
        self.assertEqual(judge(b"sYES", [(b"sMAYBE", 8)], 5, [], {KEY}), [])


if __name__ == "__main__":
    unittest.main()
