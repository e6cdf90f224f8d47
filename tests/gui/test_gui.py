"""The real modeler under a virtual X display, driven through its windows."""
import os
import sys
import tempfile
import time
import unittest

from PIL import ImageChops

from modeler_driver import Modeler

PROGRAM = os.environ.get("MODELER", "build/modeler")


def changed_pixels(a, b):
    difference = ImageChops.difference(a, b).convert("L")
    return sum(1 for value in difference.getdata() if value > 24)


def uniform(picture, box):
    region = picture.crop(box)
    return region.getextrema() == tuple((low, low) for low, _ in region.getextrema())


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class ModelerTest(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="modeler-test-")
        self.modeler = Modeler(PROGRAM, self.workdir)
        self.addCleanup(self.modeler.close)

    def picture(self):
        time.sleep(0.15)
        return self.modeler.screenshot(self.modeler.model)

    def path(self, name):
        return os.path.join(self.workdir, name)


class WindowsTest(ModelerTest):
    def test_titles_and_sizes(self):
        m = self.modeler
        self.assertEqual(m.geometry(m.main)[2:4], (395, 326))
        self.assertEqual(m.geometry(m.model)[2:4], (340, 296))

    def test_list_lines_show_their_rows_in_table_order(self):
        m = self.modeler
        column = lambda top: (150, top, 360, top + 40)
        self.assertTrue(uniform(m.screenshot(m.main), column(25)), "no row before a pick")

        m.pick_list_line(4)
        shown = m.screenshot(m.main)
        self.assertFalse(uniform(shown, column(25)), "the picked row stands at the top")
        self.assertTrue(uniform(shown, column(65)))

        m.pick_list_line(2)
        alone = m.screenshot(m.main)
        self.assertFalse(uniform(alone, column(25)))
        self.assertTrue(uniform(alone, column(65)), "picking another line alone hides the first")
        self.assertGreater(changed_pixels(shown.crop(column(25)), alone.crop(column(25))), 0)

        m.pick_list_line(4, add=True)
        both = m.screenshot(m.main)
        self.assertEqual(both.crop(column(25)), alone.crop(column(25)), "line 2's row stays first")
        self.assertEqual(both.crop(column(65)), shown.crop(column(25)), "line 4's row below it")

    def test_each_mouse_button_moves_the_camera_its_own_way(self):
        m = self.modeler
        start = self.picture()
        m.drag(m.model, 3, (170, 150), (250, 150))
        self.assertEqual(changed_pixels(start, self.picture()), 0, "dolly ignores sideways motion")

        m.drag(m.model, 3, (170, 150), (170, 110))
        dollied = self.picture()
        self.assertGreater(changed_pixels(start, dollied), 200)

        m.drag(m.model, 2, (170, 150), (200, 150))
        panned = self.picture()
        self.assertGreater(changed_pixels(dollied, panned), 200)

        m.drag(m.model, 1, (170, 150), (220, 170))
        self.assertGreater(changed_pixels(panned, self.picture()), 200)

    def test_close_request_on_either_window_ends_with_status_0(self):
        for window in ("main", "model"):
            with self.subTest(window=window):
                with Modeler(PROGRAM, tempfile.mkdtemp()) as other:
                    other.close_request(getattr(other, window))
                    self.assertEqual(other.wait_exit(), 0)

    def test_escape_closes_nothing(self):
        m = self.modeler
        m.key(m.model, "Escape")
        m.key(m.main, "Escape")
        time.sleep(0.3)
        self.assertIsNone(m.process.poll())
        self.assertTrue(m.is_viewable(m.main))
        self.assertTrue(m.is_viewable(m.model))


def count(picture, box, test):
    return sum(1 for pixel in picture.crop(box).getdata() if test(*pixel))


def yellow(r, g, b):
    return r > 150 and g > 120 and b < 80


def olive(r, g, b):
    return 40 < r < 220 and abs(r - g) < 30 and b < 30


class FigureTest(ModelerTest):
    def test_first_picture_shows_the_figure_on_its_floor(self):
        picture = self.picture()
        width, height = picture.size
        for corner in [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]:
            self.assertEqual(picture.getpixel(corner), (0, 0, 0), "black background")
        self.assertGreater(count(picture, (150, 0, 190, 130), yellow), 300,
                           "the yellow body stands in the middle")
        self.assertGreater(count(picture, (90, 130, 250, 170), olive), 1500,
                           "the floor lies below it")
        self.assertEqual(count(picture, (0, 200, width, height), lambda *p: sum(p) > 0), 0,
                         "nothing below the floor")

    def test_moving_a_slider_changes_the_picture(self):
        m = self.modeler
        for line in (11, 4):  # "R Elbow", then "Tilt"
            with self.subTest(line=line):
                before = self.picture()
                m.pick_list_line(line)
                m.click(m.main, 330, 55)
                self.assertGreater(changed_pixels(before, self.picture()), 100)


if __name__ == "__main__":
    unittest.main()
