"""One glTF of a whole sequence, its frames one animation, read by what others use and by a
reader written from the format (gltf_reader): the Khronos validator finds nothing wrong at
any quality; sampled at its first, middle and last frame every node stands where
pencil-render's static file of that frame has it, and between two frames where they say;
Blender plays it so too; a part a frame leaves out is scaled to nothing; and the file is a
small part of the size of the frames' own files.

Run from ctest, with PENCIL_RENDER, GLTF_VALIDATOR and GOLDEN_FOLDER set."""
import functools
import http.server
import json
import math
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

from PIL import Image

from gltf_reader import Gltf
from mesh_programs import (DEADLINE, GOLDEN, PROGRAM, QUALITIES, assert_valid, farthest, run,
                           test_folder)

THREE = os.path.abspath(os.environ.get("THREE_FOLDER", "../../.cache/three/node_modules/three"))
WEB_PLAYER = os.path.abspath(os.environ.get("WEB_PLAYER", "../../data/web/player.html"))
MOVED = os.path.join(GOLDEN, "every-control-moved.pos")
BENT = os.path.join(GOLDEN, "bent-and-tilted.pos")
FRAMES = 7


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def silhouette(path):
    """Which pixels of a picture on black are drawn."""
    with Image.open(path) as picture:
        return [p != (0, 0, 0) for p in picture.convert("RGB").getdata()]


def overlap(a, b):
    """The pixels two silhouettes share, of those either has."""
    return sum(x and y for x, y in zip(a, b)) / sum(x or y for x, y in zip(a, b))


class MeshAnimationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = test_folder(cls, "mesh-animation-")
        cls.sequences = {
            # The camera and every control between two poses: joints turn, the body bends.
            "from-to": ["--from", MOVED, "--to", BENT],
            "keys": ["--keys", MOVED, BENT, MOVED],
            # The camera alone turns.
            "turntable": [BENT, "--turntable"],
        }

    def path(self, name):
        return os.path.join(self.folder, name)

    def sequence(self, name, ending, quality="poor", frames=FRAMES, *more, given=None):
        """The sequence as one animated file, and as a static file a frame."""
        animated = self.path(f"{name}-{quality}{ending}")
        frame = self.path(f"{name}-{quality}-%d{ending}")
        common = (given or self.sequences[name]) + ["--frames", str(frames), "--quality", quality]
        run([PROGRAM] + common + ["--mesh", animated] + list(more))
        run([PROGRAM] + common + ["--mesh", frame])
        return animated, [frame % k for k in range(frames)]

    def test_the_validator_finds_no_error_and_no_warning_at_any_quality(self):
        files = []
        for name in ("from-to", "keys"):
            for quality in QUALITIES:
                for ending in (".glb", ".gltf"):
                    files.append(self.path(f"checked-{name}-{quality}{ending}"))
                    run([PROGRAM] + self.sequences[name] +
                        ["--frames", "5", "--quality", quality, "--mesh", files[-1]])
        assert_valid(self, files)

    def test_each_frame_stands_as_its_static_file_and_between_frames_between_them(self):
        for name in self.sequences:
            with self.subTest(sequence=name):
                animated, frames = self.sequence(name, ".glb", "low", FRAMES, "--fps", "12")
                read = Gltf(animated)
                animation = read.json["animations"][0]
                self.assertEqual(animation["name"], "sequence")
                times = read.accessor(animation["samplers"][0]["input"])
                self.assertEqual([round(t[0] * 12, 4) for t in times], list(range(FRAMES)))
                self.assertEqual(read.json["scenes"][0]["extras"]["frames"], FRAMES)
                self.assertEqual(read.json["scenes"][0]["extras"]["frames per second"], 12)
                at = {}
                for k in (0, FRAMES // 2, FRAMES - 1):
                    static = Gltf(frames[k]).world_vertices()
                    seen = read.world_vertices(k / 12)
                    self.assertEqual(set(seen), set(static))
                    for node, points in static.items():
                        self.assertLess(farthest(seen[node], points), 1e-4, (k, node))
                    # The camera too, where the frame's file has it.
                    still = Gltf(frames[k])
                    eye = still.world_matrices()[0][still.by_name["camera"]]
                    moving = read.world_matrices(k / 12)[0][read.by_name["camera"]]
                    self.assertLess(farthest(eye, moving), 1e-5, k)
                    at[k] = seen
                # Half-way between two frames, each point is no farther from the middle of
                # its places at the two than they are from each other.
                k = FRAMES // 2
                after = read.world_vertices((k + 1) / 12)
                between = read.world_vertices((k + 0.5) / 12)
                moved = 0
                for node, points in between.items():
                    for p, a, b in zip(points, at[k][node], after[node]):
                        middle = [(x + y) / 2 for x, y in zip(a, b)]
                        self.assertLessEqual(math.dist(p, middle), math.dist(a, b) + 1e-5, node)
                        moved += math.dist(a, b) > 1e-3
                if name != "turntable":
                    self.assertGreater(moved, 100)

    def test_what_changes_is_animated_and_what_holds_is_not(self):
        read = Gltf(self.sequence("from-to", ".glb")[0])
        channels = {(read.nodes[c["target"]["node"]]["name"], c["target"]["path"])
                    for c in read.json["animations"][0]["channels"]}
        for channel in [("camera", "translation"), ("camera", "rotation"),
                        ("right arm's elbow joint", "rotation"), ("body", "weights"),
                        ("pencil figure", "rotation"), ("pencil figure", "translation")]:
            self.assertIn(channel, channels)
        # Each rotation key the same way round as the one before, so that a tool that blends
        # the four numbers, as Blender does, turns the short way too.
        for c in read.json["animations"][0]["channels"]:
            if c["target"]["path"] == "rotation":
                keys = read.accessor(read.json["animations"][0]["samplers"][c["sampler"]]["output"])
                for a, b in zip(keys, keys[1:]):
                    self.assertGreaterEqual(sum(x * y for x, y in zip(a, b)), 0)
        # The floor and the shapes' own sizes hold still.
        self.assertFalse({c for c in channels if c[0] in ("floor", "right arm's palm")})
        # The body bends by its morph targets, one a frame after the first, weighted one at
        # a time.
        body = read.json["meshes"][read.nodes[read.by_name["body"]]["mesh"]]
        self.assertEqual(len(body["primitives"][0]["targets"]), FRAMES - 1)
        self.assertEqual(body["weights"], [0] * (FRAMES - 1))
        for k in range(FRAMES):
            weights = read.sampled(k / 24)[(read.by_name["body"], "weights")]
            for got, weight in zip(weights, [float(j == k - 1) for j in range(FRAMES - 1)]):
                self.assertAlmostEqual(got, weight, places=6, msg=k)
        turntable = Gltf(self.sequence("turntable", ".gltf")[0])
        channels = {(turntable.nodes[c["target"]["node"]]["name"], c["target"]["path"])
                    for c in turntable.json["animations"][0]["channels"]}
        self.assertEqual(channels, {("camera", "translation"), ("camera", "rotation")})
        self.assertNotIn("targets", json.dumps(turntable.json["meshes"]))

    def test_a_part_a_frame_leaves_out_is_scaled_to_nothing_there(self):
        # From the start-up pose to the figure placed and widened to the edge of a float's
        # range, whose parts the last frame leaves out; the floor stays.
        far = self.path("far.pos")
        with open(far, "w") as f:
            f.write("0.2 3.141593 -20 0 0 0 0\n0 3.4e38\n6 3.4e38\n")
        start = self.path("start.pos")
        with open(start, "w") as f:
            f.write("0.2 3.141593 -20 0 0 0 0\n")
        animated, frames = self.sequence("far", ".glb", "poor", 3,
                                         given=["--from", start, "--to", far])
        assert_valid(self, [animated])
        read = Gltf(animated)
        first = Gltf(frames[0]).world_vertices()
        for node, points in first.items():
            self.assertLess(farthest(read.world_vertices(0)[node], points), 1e-4, node)
        last = Gltf(frames[2]).world_vertices()
        self.assertEqual(set(last), {"floor"})
        # At the file's own time of the last frame, which a float holds.
        times = read.accessor(read.json["animations"][0]["samplers"][0]["input"])
        seen = read.world_vertices(times[2][0])
        self.assertEqual(set(seen), set(first))
        for node, points in seen.items():
            if node != "floor":
                self.assertEqual(farthest(points, [points[0]] * len(points)), 0, node)
        self.assertLess(farthest(seen["floor"], last["floor"]), 1e-6)

    def test_the_file_is_a_small_part_of_the_frames_files(self):
        animated, frames = self.sequence("from-to", ".glb", "high", 24)
        whole = sum(os.path.getsize(frame) for frame in frames)
        self.assertLess(os.path.getsize(animated), 0.1 * whole)

    def test_beside_the_pictures_it_is_the_same_file_and_a_failed_save_says_so(self):
        alone, _ = self.sequence("keys", ".glb", "poor", 4)
        beside = self.path("beside.glb")
        run([PROGRAM] + self.sequences["keys"] + ["--frames", "4", "--quality", "poor",
                                                  "-o", self.path("beside-%d.png"),
                                                  "--mesh", beside])
        with open(alone, "rb") as a, open(beside, "rb") as b:
            self.assertEqual(a.read(), b.read())
        for k in range(4):
            self.assertTrue(os.path.exists(self.path(f"beside-{k}.png")), k)
        missing = os.path.join(self.folder, "no-such-folder", "a.glb")
        done = subprocess.run([PROGRAM, "--turntable", "--frames", "2", "--mesh", missing],
                              capture_output=True, text=True, timeout=DEADLINE,
                              stdin=subprocess.DEVNULL)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, f"Error: couldn't write mesh file {missing}: "
                                      "No such file or directory\n")

    def test_f3d_draws_an_animated_file(self):
        # Its sparse weights give each list's offset, without which f3d's reader crashes.
        animated, _ = self.sequence("from-to", ".glb", "poor", 4)
        weights = [a["sparse"] for a in Gltf(animated).json["accessors"] if "sparse" in a]
        self.assertEqual([(w["indices"]["byteOffset"], w["values"]["byteOffset"])
                          for w in weights], [(0, 0)])
        seen = self.path("animated-f3d.png")
        run(["f3d", animated, "--camera-index=0", "--resolution=340,296", "--no-background",
             f"--output={seen}"])
        with Image.open(seen) as picture:
            drawn = sum(p[3] > 0 for p in picture.convert("RGBA").getdata())
        self.assertGreater(drawn, 3000)

    def test_the_web_page_plays_it_through_its_frames(self):
        # The README's page, served on this machine, in headless Chromium: held at a frame's
        # time, it shows the figure where pencil-render's picture of that frame has it.
        animated, _ = self.sequence("from-to", ".glb", "medium", 4)
        site = tempfile.mkdtemp(prefix="web-", dir=self.folder)
        for name, target in (("player.html", WEB_PLAYER), ("three", THREE), ("anim.glb", animated)):
            os.symlink(target, os.path.join(site, name))
        pictures = [self.path(f"web-frame-{k}.png") for k in (0, 3)]
        for k, picture in zip((0, 3), pictures):
            run([PROGRAM] + self.sequences["from-to"] +
                ["--frames", "4", "--frame", str(k), "-o", self.path("web-frame-%d.png")])
        handler = functools.partial(QuietHandler, directory=site)
        drawn = [silhouette(picture) for picture in pictures]
        # The picture asked for by its size in a larger window, and a window of that size
        # with none asked for, which the page takes as its own.
        for window, size in (("600,400", "&size=340x296"), ("340,296", "")):
            with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
                threading.Thread(target=server.serve_forever, daemon=True).start()
                seen = [self.page_at(server.server_address[1], k / 24, site, window, size)
                        for k in (0, 3)]
                server.shutdown()
            for k in range(2):
                self.assertGreater(overlap(seen[k], drawn[k]), 0.9, f"frame {3 * k} {window}")
                self.assertLess(overlap(seen[k], drawn[1 - k]), 0.5, f"frame {3 * k} {window}")

    def page_at(self, port, time, site, window, size):
        """The page's picture, 340 x 296 at its top left, held at a time, in a window of that
        size (W,H) with the size asked for (&size=WxH) or not."""
        shot = os.path.join(site, f"at-{time}-{window}.png")
        sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
        run(["chromium", "--headless", "--disable-gpu", "--use-gl=swiftshader",
             "--enable-unsafe-swiftshader", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + os.path.join(site, "profile"), "--window-size=" + window,
             "--virtual-time-budget=10000", "--screenshot=" + shot] + sandbox +
            [f"http://127.0.0.1:{port}/player.html?file=anim.glb&time={time}{size}"])
        with Image.open(shot) as whole:
            return [p != (0, 0, 0) for p in whole.convert("RGB").crop((0, 0, 340, 296)).getdata()]

    @unittest.skipUnless(shutil.which("blender"), "Blender is not installed")
    def test_blender_plays_each_frame_as_its_static_file(self):
        animated, frames = self.sequence("from-to", ".glb", "low")
        pairs = []
        for k in (0, FRAMES // 2, FRAMES - 1):
            pairs += [str(k), frames[k]]
        output = run(["blender", "-b", "--factory-startup", "--python-exit-code", "1",
                      "--python", os.path.join(os.path.dirname(__file__), "blender_frames.py"),
                      "--", animated] + pairs)
        line = next(line for line in output.splitlines() if line.startswith("blender-frames: "))
        report = json.loads(line[len("blender-frames: "):])
        objects = sum("mesh" in node for node in Gltf(animated).nodes)
        self.assertEqual([f["frame"] for f in report["frames"]], [0, FRAMES // 2, FRAMES - 1])
        self.assertEqual(report["range"], [0, FRAMES - 1], "the README's line plays it whole")
        for frame in report["frames"]:
            self.assertEqual(frame["missing"], [])
            self.assertEqual(frame["objects"], objects)
            self.assertGreater(frame["vertices"], 10000)
            self.assertLess(frame["worst"], 1e-4, frame["frame"])


if __name__ == "__main__":
    unittest.main()
