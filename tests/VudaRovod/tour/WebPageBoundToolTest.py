#!/usr/bin/python3
"""Runs build/tools/vudarovod-dashboard on web pages whose layout no clamp bounds (a table of
3,000 rows each a thousand columns wide; style sheets whose selectors multiply against a page
500 deep): the dashboard shows its error page for each, with Back, stays under 800 MB the whole
run (the peak resident size of the finished process) and ends as asked, without waiting for a
layout. Pages and script strings of 24 KB whose paragraphs each make the HTML parser reopen 400
elements (two million in all) cost it no more than a plain page and the page's bound (the
dashboard peaks near 114 MB with a plain page; a page may hold 192 MB): the page shows the error
page, the script's page shows, its element as it was.

Usage: WebPageBoundToolTest.py PATH_TO_VUDAROVOD_DASHBOARD [unittest arguments]"""
import os
import resource
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dashboard_runs import DashboardTestCase, tap_script  # noqa: E402
from GamePictures import png_pixels  # noqa: E402

TOOL = sys.argv.pop(1)

WIDE_ROWS = "<html><body><table>" + "<tr><td colspan=1000>r</td></tr>" * 3000 + "</table></body></html>"
MULTIPLYING_SELECTORS = ("<html><head><style>" + "p div div div div div div div div div div div div { color: red }\n" * 20 +
                         "</style></head><body>" + "<div>" * 500 + "text</body></html>")
MEMORY_BOUND_KB = 800 * 1024
# The dashboard with a plain page, the page's bound and room for a loaded machine.
AMPLIFYING_BOUND_KB = 400 * 1024
# p, 400 bold elements of their own ids left open, then 5,000 paragraphs: each reopens all 400.
REOPENING = "<p>" + "".join("<b id=%d>" % i for i in range(400)) + "<p>x" * 5000
# The web page's Back button, at the left of its bar (the portrait dashboard, upright).
BACK = (30, 22)
ERROR = 'screen VRDeadEndErrorController "Error"'
WEB = 'screen VRDashboardToolWebPage "Web Page"'


class WebPageBoundToolTest(DashboardTestCase):
    def run_page(self, name, body):
        """The dashboard's web page at /pages/NAME over an error screen, Back tapped in its bar at
        5 s: the tool's result, its screen lines, the process's peak size and the picture at
        4.5 s (its path)."""
        self.fixture.control("page", {"path": "/pages/" + name, "body": body})
        picture = os.path.join(self.root, name + ".png")
        script = os.path.join(self.root, name + "-taps.txt")
        with open(script, "w") as f:
            f.write(tap_script([(150, BACK[0], BACK[1])]))
        # The web page over an error page, so that its bar shows Back.
        command = [TOOL, "--resources", self.resources, "--data-dir", os.path.join(self.root, "data"), "--approve",
                   "--open", "DeadEndError", "--web", "pages/" + name, "--seconds", "6", "--screenshot-at", "4.5=" + picture,
                   "--input", script]
        result = subprocess.run(command, capture_output=True, timeout=600, text=True)
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("did not stop", result.stderr)
        lines = result.stdout.splitlines()
        if os.environ.get("RAVELMOOR_TEST_PICTURES"):
            os.replace(picture, os.path.join(os.environ["RAVELMOOR_TEST_PICTURES"], "web-bound-" + name + ".png"))
            picture = os.path.join(os.environ["RAVELMOOR_TEST_PICTURES"], "web-bound-" + name + ".png")
        # The page comes over the error screen; Back leaves it for that screen.
        self.assertEqual([line for line in lines if line.startswith("screen ")], [WEB, ERROR], lines)
        return result, lines, peak, picture

    def hostile_page(self, name, body, bound_kb=MEMORY_BOUND_KB):
        """The dashboard's web page at /pages/NAME: the error page shown, Back in its bar, the
        process's peak size and its end."""
        _, lines, peak, picture = self.run_page(name, body)
        self.assertLess(peak, bound_kb, "peak resident size %d KB" % peak)
        # The local error page: black, with its white and grey text down the middle column.
        width, height, rows = png_pixels(picture)
        self.assertEqual((width, height), (320, 480))
        channels = len(rows[0]) // width
        lit = [y for y in range(80, 460) if max(rows[y][159 * channels:159 * channels + 3]) > 100]
        self.assertTrue(lit, "no text across the middle of the page")
        self.assertEqual(max(rows[200][300 * channels:300 * channels + 3]), 0, "the page is not the error page")
        return lines

    def test_a_table_thousands_of_rows_by_a_thousand_columns_shows_the_error_page(self):
        self.hostile_page("rows", WIDE_ROWS)

    def test_selectors_that_multiply_show_the_error_page(self):
        self.hostile_page("multiply", MULTIPLYING_SELECTORS)

    def test_a_page_whose_paragraphs_reopen_hundreds_of_elements_shows_the_error_page(self):
        self.hostile_page("reopening", REOPENING, AMPLIFYING_BOUND_KB)

    def test_a_script_whose_inner_html_reopens_hundreds_of_elements_leaves_its_page_as_it_was(self):
        # The string is written with its "<" escaped, so that no tag of it ends the script.
        literal = '"' + REOPENING.replace("<", "\\x3c") + '"'
        page = ("<html><body style=\"margin:0;background:#0000ff\"><div id=\"t\" style=\"height:60px\"></div>"
                "<script>try { t.innerHTML = %s; } catch (e) {}</script></body></html>" % literal)
        _, _, peak, picture = self.run_page("reopening-script", page)
        self.assertLess(peak, AMPLIFYING_BOUND_KB, "peak resident size %d KB" % peak)
        # The page itself, blue, with nothing put into its element (what the string makes, five
        # thousand paragraphs of bold text, would run down the page).
        width, height, rows = png_pixels(picture)
        channels = len(rows[0]) // width
        for x, y in ((160, 120), (160, 300), (20, 400)):
            self.assertEqual(tuple(rows[y][x * channels:x * channels + 3]), (0, 0, 255), (x, y))


if __name__ == "__main__":
    unittest.main()
