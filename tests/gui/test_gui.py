"""The real modeler under a virtual X display, driven through its windows."""
import os
import struct
import time
import unittest

from PIL import Image, ImageChops
from Xlib import X

from modeler_driver import Modeler, PictureCounter, test_folder

PROGRAM = os.environ.get("MODELER", "build/modeler")
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


def changed_pixels(a, b):
    difference = ImageChops.difference(a, b).convert("L")
    return sum(1 for value in difference.getdata() if value > 24)


def uniform(picture, box):
    region = picture.crop(box)
    return region.getextrema() == tuple((low, low) for low, _ in region.getextrema())


class ModelerTest(unittest.TestCase):
    def setUp(self):
        self.workdir = test_folder(self, "modeler-test-")
        self.modeler = Modeler(PROGRAM, self.workdir)
        self.addCleanup(self.modeler.close)
        self.pictures = PictureCounter(self.modeler)

    def picture(self):
        """The model window once it has drawn what was asked of it."""
        self.pictures.wait_until_still()
        return self.modeler.screenshot(self.modeler.model)

    def path(self, name):
        return os.path.join(self.workdir, name)

    def save_through_menu(self, item, chooser, name):
        """Picks a File item, answers its chooser with name and waits for the file."""
        path = self.path(name)
        self.modeler.pick_menu("File", item)
        self.modeler.answer_chooser(chooser, path)
        self.modeler.wait_for_file(path)
        return path


class WindowsTest(ModelerTest):
    def test_titles_and_sizes(self):
        m = self.modeler
        self.assertEqual(m.geometry(m.main)[2:4], (395, 326))
        self.assertEqual(m.geometry(m.model)[2:4], (340, 296))

    def test_windows_carry_the_desktop_entrys_class_and_the_icon(self):
        m = self.modeler
        with open(os.path.join(DATA, "zarvek-modeler.desktop")) as entry:
            wm_class = [line.split("=", 1)[1].strip() for line in entry
                        if line.startswith("StartupWMClass=")]
        self.assertEqual(wm_class, ["zarvek-modeler"])
        icons = {size: Image.open(os.path.join(DATA, "icons", f"zarvek-modeler-{size}.png"))
                 for size in (16, 32, 48, 64, 128, 256)}
        for window in (m.main, m.model):
            x_window = m.x.create_resource_object("window", window)
            self.assertEqual(x_window.get_wm_class(), ("zarvek-modeler", "Zarvek-modeler"))
            numbers = list(x_window.get_full_property(
                m.x.intern_atom("_NET_WM_ICON"), X.AnyPropertyType).value)
            shown = {}
            while numbers:
                width, height = numbers[0], numbers[1]
                shown[width] = ([((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24)
                                 for p in numbers[2:2 + width * height]], height)
                numbers = numbers[2 + width * height:]
            self.assertEqual(sorted(shown), sorted(icons))
            for size, icon in icons.items():
                self.assertEqual(shown[size], (list(icon.convert("RGBA").getdata()), size))

    def test_icon_shows_the_whole_figure_on_nothing(self):
        icon = Image.open(os.path.join(DATA, "icons", "zarvek-modeler-256.png")).convert("RGBA")
        self.assertEqual(icon.size, (256, 256))
        for corner in ((0, 0), (255, 0), (0, 255), (255, 255)):
            self.assertEqual(icon.getpixel(corner)[3], 0, "a transparent background")
        bands = {"eraser": (0, 30), "eyes": (30, 80), "body": (80, 220), "tip": (220, 256)}
        looks = {"eraser": lambda r, g, b: r > 200 and g < 60 and b < 60,
                 "eyes": lambda r, g, b: min(r, g, b) > 220,
                 "body": lambda r, g, b: r > 180 and g > 140 and b < 60,
                 "tip": lambda r, g, b: abs(r - g) < 20 and b > 60 and r > 100}
        for part, (top, bottom) in bands.items():
            found = count(icon.convert("RGB"), (0, top, 256, bottom),
                          lambda *p, part=part: looks[part](*p))
            self.assertGreater(found, 10, part)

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
                with Modeler(PROGRAM) as other:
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


def black_share(picture):
    pixels = list(picture.getdata())
    return sum(1 for p in pixels if p == (0, 0, 0)) / len(pixels)


class MenuTest(ModelerTest):
    def test_view_items_change_the_picture(self):
        m = self.modeler
        normal = self.picture()
        m.pick_menu("View", "Flat Shaded")
        flat = self.picture()
        self.assertGreater(changed_pixels(normal, flat), 50)

        m.pick_menu("View", "Wireframe")
        wire = self.picture()
        floor = (110, 140, 150, 155)
        self.assertLess(black_share(normal.crop(floor)), 0.1, "a filled floor")
        self.assertGreater(black_share(wire.crop(floor)), 0.9, "only the floor's edges")
        self.assertGreater(count(wire, (150, 0, 190, 130), lambda *p: sum(p) > 100), 200,
                           "the figure's lines")

        m.pick_menu("View", "Normal")
        self.assertEqual(changed_pixels(normal, self.picture()), 0)

        m.pick_menu("View", "Poor Quality")
        poor = self.picture()
        self.assertGreater(changed_pixels(normal, poor), 20)
        m.pick_menu("View", "High Quality")
        self.assertGreater(changed_pixels(poor, self.picture()), 20)

    def test_animate_redraws_continuously_until_unchecked(self):
        m = self.modeler
        pictures = self.pictures
        pictures.wait_until_still()
        idle, _ = pictures.drawn_in(1.0)
        m.pick_menu("Animate", "Enable")
        animated, span = pictures.drawn_in(1.0)
        m.pick_menu("Animate", "Enable")
        time.sleep(0.2)
        stopped, _ = pictures.drawn_in(1.0)
        # A picture is due every 25 ms; a loaded machine draws fewer, none draws more. Beyond
        # the ticks of the span the count really lasted, it may take in one picture whose
        # report was on its way, and the ticks the toolkit runs at once to make up for a late
        # one just before (it makes up at most 75 ms, three ticks).
        self.assertEqual(idle, 0, "no picture while nothing changes")
        self.assertGreaterEqual(animated, 20, "about 40 pictures a second")
        self.assertLessEqual(animated, int(span / 0.025) + 4, "a picture every 25 ms, not more often")
        self.assertEqual(stopped, 0, "unchecking stops the redrawing")

    def test_exit_ends_with_status_0(self):
        self.modeler.pick_menu("File", "Exit")
        self.assertEqual(self.modeler.wait_exit(), 0)


class FileTest(ModelerTest):
    def test_save_raytracer_file(self):
        m = self.modeler
        with open(self.save_through_menu("Save Raytracer File", "Save RAY File", "scene.ray")) as scene:
            text = scene.read()
        self.assertTrue(text.startswith("ZUL-raytracer 1.0\n\n"))
        self.assertEqual(text.count("transform("), 169)
        self.assertEqual(text.count("polymesh"), 101, "the body is in the scene")
        self.assertEqual(text.count("{"), text.count("}"))
        self.assertIn("Ray file format output is buggy (qiro)", m.stderr())
        self.assertTrue(m.has_figure(), "the view is drawn again afterwards")

    def test_names_typed_key_by_key_reach_the_file(self):
        m = self.modeler
        start = "0.200000 3.141593 -20.000000 0.000000 0.000000 0.000000 0.000000"
        # Relative and absolute names, into the kept bitmap chooser and the common one;
        # "scene.ray" begins as "stderr.txt" does, so the chooser offers a completion.
        cases = [("Save Bitmap File", "Save BMP File", "overlap.bmp", "BM"),
                 ("Save Bitmap File", "Save BMP File", self.path("absolute.bmp"), "BM"),
                 ("Save Position File", "Save .pos File", "pose.pos", start),
                 ("Save Position File", "Save .pos File", self.path("abs.pos"), start),
                 ("Save Raytracer File", "Save RAY File", "scene.ray", "ZUL-raytracer 1.0"),
                 ("Save Raytracer File", "Save RAY File", self.path("abs.ray"), "ZUL-raytracer")]
        expected = {"stderr.txt"}
        for item, chooser, name, opening in cases:
            with self.subTest(item=item, name=name):
                m.pick_menu("File", item)
                m.type_into_chooser(chooser, name)
                path = self.path(name)
                m.wait_for_file(path)
                with open(path, "rb") as saved:
                    self.assertEqual(saved.read(len(opening)), opening.encode())
                expected.add(os.path.basename(name))
                self.assertEqual(set(os.listdir(self.workdir)), expected)

        with open(self.path("turned.pos"), "w") as turned:
            turned.write("0.5 2.5 -15 0 0 1 0\n")
        m.pick_menu("File", "Open Position File")
        m.type_into_chooser("Open .pos File", "turned.pos")
        with open(self.save_through_menu("Save Position File", "Save .pos File", "after.pos")) as saved:
            self.assertEqual(saved.readline(),
                             "0.500000 2.500000 -15.000000 0.000000 0.000000 1.000000 0.000000\n")

    def test_save_bitmap_file_twice_with_one_chooser(self):
        m = self.modeler
        shown = self.picture()
        for name in ("first.bmp", "second.bmp"):
            path = self.save_through_menu("Save Bitmap File", "Save BMP File", name)
            saved = Image.open(path).convert("RGB")
            self.assertEqual(saved.size, (340, 296))
            self.assertEqual(os.path.getsize(path), 301974)
            self.assertLess(changed_pixels(saved, shown), 100, "the file holds the view")

    def test_save_and_open_position_files(self):
        m = self.modeler
        with open(self.save_through_menu("Save Position File", "Save .pos File", "start.pos")) as saved:
            lines = saved.read().splitlines()
        self.assertEqual(len(lines), 32)
        self.assertEqual(lines[0], "0.200000 3.141593 -20.000000 0.000000 0.000000 0.000000 0.000000")
        self.assertEqual(lines[11], "10 44.019556", "the pose for 0.4 is what the sliders hold")

        before = self.picture()
        pose = lines[:]
        pose[0] = "0.5 2.5 -15 0 0 1 0"
        pose[4] = "3 35.500000"
        pose[11] = "10 120.000000"
        with open(self.path("posed.pos"), "w") as posed:
            posed.write("\n".join(pose) + "\n")
        m.pick_menu("File", "Open Position File")
        m.answer_chooser("Open .pos File", self.path("posed.pos"))
        m.wait_for(lambda: changed_pixels(before, self.picture()) > 500, "the loaded pose")

        with open(self.save_through_menu("Save Position File", "Save .pos File", "again.pos")) as again:
            reloaded = again.read().splitlines()
        self.assertEqual(reloaded[0], "0.500000 2.500000 -15.000000 0.000000 0.000000 1.000000 0.000000")
        self.assertEqual(reloaded[4], "3 35.500000")
        self.assertEqual(reloaded[11], "10 120.000000")
        single = lambda line: struct.unpack("f", struct.pack("f", float(line.split()[1])))[0]
        for index in set(range(31)) - {3, 10}:
            self.assertAlmostEqual(single(reloaded[index + 1]), single(pose[index + 1]), places=5)

    def test_files_that_cannot_be_written_get_an_alert(self):
        m = self.modeler
        # A named pipe with no reader would hold the program in the save until one came.
        pipe = self.path("pipe")
        os.mkfifo(pipe)
        missing, pipe_is, full = ("No such file or directory", "it is a named pipe, not a file",
                                  "No space left on device")
        cases = [("Save Raytracer File", "Save RAY File", "/nonexistent-folder/scene.ray",
                  "ray file", missing),
                 ("Save Raytracer File", "Save RAY File", pipe, "ray file", pipe_is),
                 ("Save Position File", "Save .pos File", pipe, "position file", pipe_is),
                 ("Save Bitmap File", "Save BMP File", pipe, "bitmap file", pipe_is),
                 ("Save Position File", "Save .pos File", "/nonexistent-folder/pose.pos",
                  "position file", missing),
                 ("Save Position File", "Save .pos File", "/dev/full", "position file", full),
                 ("Save Raytracer File", "Save RAY File", "/dev/full", "ray file", full),
                 ("Save Bitmap File", "Save BMP File", "/dev/full", "bitmap file", full)]
        for item, chooser, path, kind, why in cases:
            with self.subTest(item=item, path=path):
                m.pick_menu("File", item)
                m.answer_chooser(chooser, path)
                # The alert, in a window of the program's title; which file and why on
                # standard error.
                alert = m.alert()
                m.wait_for(lambda: f"Error: couldn't write {kind} {path}: {why}\n" in m.stderr(),
                           "the message that says which file and why")
                m.key(alert, "Return")
                m.wait_for(lambda: not m.is_viewable(alert), "the alert to close")
                self.assertIsNone(m.process.poll())

    def test_a_named_pipe_loads_nothing_and_holds_nothing(self):
        m = self.modeler
        pipe = self.path("pipe.pos")
        os.mkfifo(pipe)
        m.pick_menu("File", "Open Position File")
        m.answer_chooser("Open .pos File", pipe)
        m.wait_for(lambda: f"Error: couldn't read position file {pipe}: it is a named pipe, "
                           "not a file\n" in m.stderr(),
                   "the message of a file that cannot be read")
        with open(self.save_through_menu("Save Position File", "Save .pos File", "after.pos")) as saved:
            self.assertEqual(saved.readline(),
                             "0.200000 3.141593 -20.000000 0.000000 0.000000 0.000000 0.000000\n")

    def test_cancelled_chooser_writes_nothing(self):
        m = self.modeler
        m.pick_menu("File", "Save Position File")
        m.cancel_chooser("Save .pos File")
        time.sleep(0.2)
        self.assertEqual(sorted(os.listdir(self.workdir)), ["stderr.txt"])


def typing(text, delay=120):
    return ("type", "--delay", delay, text)


def keys(*names):
    return ("key", "--delay", 120, *names)


class ChooserTest(unittest.TestCase):
    """Names typed into each chooser as a person types them: over the name or folder the
    chooser opens with, selected, and nothing cleared unless the case says so."""

    SAVES = [("Save Bitmap File", "Save BMP File", "bmp", b"BM\x96\x9b\x04\x00"),
             ("Save Raytracer File", "Save RAY File", "ray", b"ZUL-raytracer 1.0\n"),
             ("Save Position File", "Save .pos File", "pos", b"0.200000 3.141593 -20.000000")]

    def start(self):
        self.workdir = test_folder(self, "modeler-chooser-")
        self.home = self.path("home")
        for folder in (self.home, self.path("deep")):
            os.mkdir(folder)
        modeler = Modeler(PROGRAM, self.workdir, program_env={"HOME": self.home})
        self.addCleanup(modeler.close)
        return modeler

    def path(self, *names):
        return os.path.join(self.workdir, *names)

    def test_each_save_writes_the_file_typed_and_opens_next_where_it_went(self):
        for item, title, ending, opening in self.SAVES:
            with self.subTest(item=item):
                m = self.start()
                w = self.workdir
                # (what is typed, the file it names, what the next chooser opens with)
                cases = [
                    ([typing(f"first.{ending}")], f"{w}/first.{ending}", f"{w}/first.{ending}"),
                    ([typing(f"{w}/deep/fast.{ending}", 20)], f"{w}/deep/fast.{ending}",
                     f"{w}/deep/fast.{ending}"),
                    ([typing(f"../up.{ending}")], f"{w}/up.{ending}", f"{w}/up.{ending}"),
                    ([typing(f"/nonexistent-folder/lost.{ending}")], None, f"{w}/"),
                    ([keys("End"), typing(f"after.{ending}", 500)], f"{w}/after.{ending}",
                     f"{w}/after.{ending}"),
                    ([keys("ctrl+a", "BackSpace"), typing(f"mved.{ending}"), keys("Home", "Right"),
                      typing("o")], f"{w}/moved.{ending}", f"{w}/moved.{ending}"),
                    ([typing(f"sliid.{ending}"), keys(*["Left"] * (len(ending) + 3), "BackSpace")],
                     f"{w}/slid.{ending}", f"{w}/slid.{ending}"),
                    ([typing(f"~/home.{ending}")], f"{self.home}/home.{ending}",
                     f"{self.home}/home.{ending}"),
                ]
                self.assertEqual(m.chooser_field_after(item, title), f"{w}/")
                made = {"stderr.txt", "home", "deep"}
                for steps, file, next_opening in cases:
                    with self.subTest(typed=steps):
                        m.pick_menu("File", item)
                        m.type_over_chooser(title, steps)
                        if file is None:
                            alert = m.alert()
                            m.key(alert, "Return")
                            m.wait_for(lambda: not m.is_viewable(alert), "the alert to close")
                        else:
                            m.wait_for_file(file)
                            with open(file, "rb") as saved:
                                self.assertEqual(saved.read(len(opening)), opening)
                            if os.path.dirname(file) == w:
                                made.add(os.path.basename(file))
                        self.assertEqual(set(os.listdir(w)), made, "no other file appears")
                        self.assertEqual(m.chooser_field_after(item, title), next_opening)

    def test_saves_go_only_where_the_user_can_write(self):
        """A file opened in a folder the user cannot write to, as the package's home.pos,
        sends no save there; a save chooser opens where the user last saved, and in the
        working folder before that and once that folder can no longer be written. As an
        ordinary user."""
        self.workdir = test_folder(self, "modeler-chooser-")
        w = self.workdir
        shipped = self.path("shipped")
        os.mkdir(shipped)
        os.mkdir(self.path("deep"))
        with open(os.path.join(shipped, "home.pos"), "w") as pose:
            pose.write("0.3 2 -15 0 0 0 0\n")
        os.chmod(shipped, 0o555)
        m = Modeler(PROGRAM, w, as_ordinary_user=True, program_env={"HOME": w})
        self.addCleanup(m.close)
        m.pick_menu("File", "Open Position File")
        m.answer_chooser("Open .pos File", os.path.join(shipped, "home.pos"))
        self.assertEqual(m.chooser_field_after("Open Position File", "Open .pos File"),
                         os.path.join(shipped, "home.pos"))
        for item, title in (("Save Position File", "Save .pos File"),
                            ("Save Raytracer File", "Save RAY File")):
            self.assertEqual(m.chooser_field_after(item, title), f"{w}/", item)
        # Saved in a folder of the user's, then made so that it cannot be written.
        saved = self.path("deep", "mine.pos")
        m.pick_menu("File", "Save Position File")
        m.answer_chooser("Save .pos File", saved)
        m.wait_for_file(saved)
        self.assertEqual(m.chooser_field_after("Save Position File", "Save .pos File"), saved)
        os.chmod(self.path("deep"), 0o555)
        self.assertEqual(m.chooser_field_after("Save Position File", "Save .pos File"), f"{w}/")
        self.assertEqual(m.chooser_field_after("Open Position File", "Open .pos File"), saved)
        os.chmod(self.path("deep"), 0o755)
        os.chmod(shipped, 0o755)

    def test_open_position_file_loads_the_file_typed(self):
        m = self.start()
        w = self.workdir
        cameras = {"turned.pos": "0.5 2.5 -15 0 0 1 0", "raised.pos": "1 -1 -12 0 0.5 0 0"}
        for name, camera in cameras.items():
            with open(self.path("deep", name), "w") as pose:
                pose.write(camera + "\n")
        # (what is typed, the camera loaded, what the next chooser opens with)
        cases = [([typing(f"{w}/deep/turned.pos")],
                  "0.500000 2.500000 -15.000000 0.000000 0.000000 1.000000 0.000000",
                  f"{w}/deep/turned.pos"),
                 ([typing("raised.pos", 20)],
                  "1.000000 -1.000000 -12.000000 0.000000 0.500000 0.000000 0.000000",
                  f"{w}/deep/raised.pos")]
        for number, (steps, camera, next_opening) in enumerate(cases):
            with self.subTest(typed=steps):
                m.pick_menu("File", "Open Position File")
                m.type_over_chooser("Open .pos File", steps)
                self.assertEqual(m.chooser_field_after("Open Position File", "Open .pos File"),
                                 next_opening)
                # Saved beside it, so that the next chooser opens in the same folder.
                saved = self.path("deep", f"camera-{number}.pos")
                m.pick_menu("File", "Save Position File")
                m.answer_chooser("Save .pos File", saved)
                m.wait_for_file(saved)
                with open(saved) as text:
                    self.assertEqual(text.readline(), camera + "\n")


if __name__ == "__main__":
    unittest.main()
