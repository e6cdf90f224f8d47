#!/usr/bin/python3
"""The Debian package checked as Debian checks packages, and as installed: lintian finds no
error, and no warning that the README's packaging section does not name with its reason;
the AppStream metadata and the desktop entry validate; apt finds every dependency; the file
list is what the package promises and nothing of the build; and the programs of the
unpacked tree run: pencil-render's help and a picture, zul-trace's help, and the modeler's
windows on a virtual display.

    tests/package/check_package.py PACKAGE.deb"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
from modeler_driver import Modeler  # noqa: E402
from PIL import Image  # noqa: E402

PACKAGE = os.environ.get("PACKAGE", "")
# No command here takes longer than this many seconds, or it is taken for hung.
DEADLINE = 180

# The folder of the project's own libraries: the video and printable modules.
MULTIARCH = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True,
                           text=True).stdout.strip()
VIDEO_MODULE = f"usr/lib/{MULTIARCH}/zarvek-modeler/pencil-render-video.so"
PRINTABLE_MODULE = f"usr/lib/{MULTIARCH}/zarvek-modeler/pencil-render-printable.so"

PROMISED = {
    "usr/bin/modeler", "usr/bin/pencil-render", "usr/bin/zul-trace", VIDEO_MODULE,
    PRINTABLE_MODULE,
    "usr/share/man/man1/modeler.1.gz", "usr/share/man/man1/pencil-render.1.gz",
    "usr/share/man/man1/zul-trace.1.gz", "usr/share/applications/zarvek-modeler.desktop",
    "usr/share/metainfo/zarvek-modeler.metainfo.xml", "usr/share/zarvek-modeler/home.pos",
    "usr/share/zarvek-modeler/player.html",
    "usr/share/doc/zarvek-modeler/copyright", "usr/share/doc/zarvek-modeler/changelog.gz",
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/zarvek-modeler.png"
     for n in (16, 32, 48, 64, 128, 256)}


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=DEADLINE,
                          stdin=subprocess.DEVNULL, **kwargs)


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as cmake:
        text = cmake.read()
    return re.search(r"project\(\w+ VERSION ([0-9.]+)", text)[1]


def packaging_section():
    with open(os.path.join(ROOT, "README.md")) as f:
        readme = f.read()
    start = readme.index("## The Debian package")
    return readme[start:readme.index("\n## ", start + 1)]


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = tempfile.mkdtemp(prefix="package-")
        unpacked = run(["dpkg-deb", "-x", PACKAGE, cls.tree])
        assert unpacked.returncode == 0, unpacked.stderr

    def installed(self, path):
        return os.path.join(self.tree, path)

    def test_name_holds_the_projects_version_and_this_machines_architecture(self):
        architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(os.path.basename(PACKAGE),
                         f"zarvek-modeler_{project_version()}_{architecture}.deb")
        fields = run(["dpkg-deb", "-f", PACKAGE, "Package", "Version", "Section"]).stdout
        self.assertEqual(fields, f"Package: zarvek-modeler\nVersion: {project_version()}\n"
                                 "Section: graphics\n")

    def test_files_are_the_promised_ones_and_nothing_of_the_build(self):
        listing = run(["dpkg-deb", "-c", PACKAGE]).stdout.splitlines()
        files = {}
        for line in listing:
            mode, _, _, _, _, path = line.split(None, 5)
            if not mode.startswith("d"):
                files[path.removeprefix("./")] = mode
        self.assertEqual(set(files), PROMISED)
        for path, mode in files.items():
            self.assertEqual(mode, "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--",
                             path)
        # Stripped, and built where Debian's hardening flags asked for it.
        for binary in ("usr/bin/modeler", "usr/bin/pencil-render", "usr/bin/zul-trace",
                       VIDEO_MODULE, PRINTABLE_MODULE):
            sections = run(["readelf", "-S", "-d", self.installed(binary)]).stdout
            self.assertNotIn(".debug_info", sections, binary)
            self.assertIn("BIND_NOW", sections, binary)

    def test_dependencies_are_computed_from_the_binaries_and_apt_finds_them(self):
        depends = run(["dpkg-deb", "-f", PACKAGE, "Depends"]).stdout
        for library in ("libfltk1.3", "libfltk-gl1.3", "libglu1-mesa", "zlib1g",
                        "libembree3-3", "libegl1", "libstdc++6", "libavcodec59",
                        "libavformat59", "libavfilter8", "libswscale6", "libopenvdb10.0"):
            self.assertRegex(depends, r"(^|, )" + re.escape(library) + r"( \(|,|$|\s)", library)
        for driver in ("libgl1-mesa-dri", "libegl-mesa0"):
            self.assertIn(driver, depends)
        # As a reinstall, so that apt still goes through every dependency where this version
        # is installed already ("already the newest version" installs nothing).
        simulated = run(["apt-get", "install", "--simulate", "--reinstall",
                         "--no-install-recommends", PACKAGE])
        self.assertEqual(simulated.returncode, 0, simulated.stdout + simulated.stderr)
        self.assertRegex(simulated.stdout, r"(?m)^Inst zarvek-modeler ")

    def test_lintian_finds_no_error_and_no_warning_left_unexplained(self):
        checked = run(["lintian", "--allow-root", PACKAGE])
        tags = re.findall(r"(?m)^([EW]): zarvek-modeler[^:]*: (\S+)", checked.stdout)
        self.assertEqual([tag for kind, tag in tags if kind == "E"], [], checked.stdout)
        section = packaging_section()
        for kind, tag in tags:
            self.assertIn(f"`{tag}`", section, f"lintian warns {tag}, which the README "
                          "does not explain")

    def test_appstream_metadata_and_desktop_entry_validate(self):
        metainfo = self.installed("usr/share/metainfo/zarvek-modeler.metainfo.xml")
        validated = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        self.assertNotRegex(validated.stdout, r"(?m)^[EW]:", validated.stdout)
        with open(metainfo) as f:
            text = f.read()
        self.assertIn("<launchable type=\"desktop-id\">zarvek-modeler.desktop</launchable>", text)
        self.assertIn(f"<release version=\"{project_version()}\" date=\"", text)
        for program in ("modeler", "pencil-render", "zul-trace"):
            self.assertIn(f"<binary>{program}</binary>", text)
        desktop = run(["desktop-file-validate",
                       self.installed("usr/share/applications/zarvek-modeler.desktop")])
        self.assertEqual((desktop.returncode, desktop.stdout), (0, ""), desktop.stdout)

    def test_the_unpacked_programs_run(self):
        pencil_render = self.installed("usr/bin/pencil-render")
        shown = run([pencil_render, "--help"])
        self.assertEqual(shown.returncode, 0)
        self.assertTrue(shown.stdout.startswith("PENCIL-RENDER(1)\n"))
        traced = run([self.installed("usr/bin/zul-trace"), "--help"])
        self.assertEqual(traced.returncode, 0)
        self.assertTrue(traced.stdout.startswith("ZUL-TRACE(1)\n"), traced.stdout[:40])
        # The installed start-up pose, drawn small: black background, the floor, the body.
        picture = os.path.join(self.tree, "home.png")
        drawn = run([pencil_render, self.installed("usr/share/zarvek-modeler/home.pos"),
                     "-o", picture, "--size", "64x48"],
                    env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        self.assertEqual(drawn.returncode, 0, drawn.stderr)
        with Image.open(picture) as image:
            self.assertEqual(image.size, (64, 48))
            pixels = image.convert("RGB")
            self.assertEqual(pixels.getpixel((0, 0)), (0, 0, 0))
            self.assertEqual(pixels.getpixel((20, 24)), (0x47, 0x47, 0x05))
            self.assertEqual(pixels.getpixel((32, 8)), (0xc8, 0xad, 0x0a))
        # A video, through the module installed beside the programs.
        video = os.path.join(self.tree, "sweep.gif")
        made = run([pencil_render, "--sweep-animation1", "0:90", "--frames", "3", "--size",
                    "32x24", "-o", video],
                   env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        self.assertEqual(made.returncode, 0, made.stderr)
        with Image.open(video) as gif:
            self.assertEqual((gif.size, gif.n_frames, gif.info.get("loop")), ((32, 24), 3, 0))
        # A printable mesh, through the other module: a binary STL of whole triangles.
        solid = os.path.join(self.tree, "solid.stl")
        made = run([pencil_render, "--mesh", solid, "--printable", "--mesh-scale", "2"])
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(solid, "rb") as stl:
            stl.seek(80)
            count = int.from_bytes(stl.read(4), "little")
        self.assertGreater(count, 0)
        self.assertEqual(os.path.getsize(solid), 84 + 50 * count)
        for page in ("modeler", "pencil-render", "zul-trace"):
            shown = run(["man", "-l", self.installed(f"usr/share/man/man1/{page}.1.gz")])
            self.assertEqual(shown.returncode, 0, page)
            self.assertIn("\nNAME\n", shown.stdout, page)

    def test_the_unpacked_modeler_shows_its_windows(self):
        screenshot = os.path.join(self.tree, "screenshot.png")
        with Modeler(self.installed("usr/bin/modeler"), self.tree) as modeler:
            modeler.screenshot_both(screenshot)
            self.assertTrue(modeler.has_figure())
            modeler.pick_menu("File", "Exit")
            self.assertEqual(modeler.wait_exit(), 0)
        with Image.open(screenshot) as both:
            self.assertGreater(both.width, 700)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        PACKAGE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
