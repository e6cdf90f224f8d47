"""pencil-render's meshes read by what other people use: the Khronos glTF validator on every
.glb and .gltf, f3d drawing the .glb from its own camera over the same pixels as the picture,
assimp reading the OBJ and STL with the triangles the .glb's nodes draw, and Blender playing
an animated file frame for frame as the static files of its frames. Also what the glTF
holds, read by a reader of our own written from the format (gltf_reader): the tree of the
figure's joints, a joint turned as a Blender user turns it, the parts' colours, its camera,
the pose it was made from, and an animation sampled on and between its frames.

Run from ctest, with PENCIL_RENDER, GLTF_VALIDATOR (the folder npm installed it into) and
GOLDEN_FOLDER set, on a display of its own (scripts/with-display)."""
import json
import math
import os
import re
import struct
import unittest

from PIL import Image

from gltf_reader import Gltf
from mesh_programs import GOLDEN, PROGRAM, QUALITIES, assert_valid, farthest, run, test_folder

POSES = {"start-up": [], "every-control-moved": [os.path.join(GOLDEN, "every-control-moved.pos")],
         "bent-and-tilted": [os.path.join(GOLDEN, "bent-and-tilted.pos")]}

# The triangles of the start-up figure at High, in every mesh format.
HIGH_TRIANGLES = 255108


def render(pose, *args):
    run([PROGRAM] + POSES[pose] + list(args))


def glb_json(path):
    """The JSON chunk of a .glb file, read as the format lays it out."""
    with open(path, "rb") as f:
        data = f.read()
    magic, version, length = struct.unpack_from("<4sII", data, 0)
    assert (magic, version, length) == (b"glTF", 2, len(data))
    chunk_length, chunk_type = struct.unpack_from("<II", data, 12)
    assert chunk_type == 0x4E4F534A
    return json.loads(data[20:20 + chunk_length])


def glb_triangles(gltf):
    return sum(gltf["accessors"][p["indices"]]["count"] // 3
               for mesh in gltf["meshes"] for p in mesh["primitives"])


def inverse(m):
    """The inverse of a 4 x 4 matrix, by Gauss-Jordan elimination."""
    a = [list(row) + [float(r == c) for c in range(4)] for r, row in enumerate(m)]
    for c in range(4):
        pivot = max(range(c, 4), key=lambda r: abs(a[r][c]))
        a[c], a[pivot] = a[pivot], a[c]
        a[c] = [x / a[c][c] for x in a[c]]
        for r in range(4):
            if r != c:
                a[r] = [x - a[r][c] * y for x, y in zip(a[r], a[c])]
    return [row[4:] for row in a]


def placed(m, p):
    return [sum(m[r][c] * p[c] for c in range(3)) + m[r][3] for r in range(3)]


class MeshInteropTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = test_folder(cls, "mesh-interop-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_validator_finds_no_error_and_no_warning(self):
        files = []
        for pose in POSES:
            for quality in QUALITIES:
                for ending in (".glb", ".gltf"):
                    files.append(self.path(f"{pose}-{quality}{ending}"))
                    render(pose, "--mesh", files[-1], "--quality", quality)
        assert_valid(self, files)

    def test_hostile_poses_give_unit_normals_and_finite_numbers_in_every_format(self):
        # Figures thinner or shorter than a float's square root, and numbers at the edge of
        # single precision: the validator passes, and OBJ and STL hold only finite numbers
        # and unit normals. A part placed past a float's range is left out.
        poses = {"width 1e-11": {6: "1e-11"}, "width 1e-22": {6: "1e-22"},
                 "width 3e-11": {6: "3e-11"}, "height 1e-11": {5: "1e-11"},
                 "both 1e-6": {5: "1e-6", 6: "1e-6"}, "x 3.4e38": {0: "3.4e38"},
                 "width 3.4e38": {6: "3.4e38"}, "x and width 3.4e38": {0: "3.4e38", 6: "3.4e38"}}
        files = []
        for name, values in poses.items():
            pose = self.path(name.replace(" ", "-") + ".pos")
            with open(pose, "w") as f:
                f.write("0.2 3.141593 -20 0 0 0 0\n")
                f.write("".join(f"{k} {v}\n" for k, v in values.items()))
            for quality in QUALITIES:
                stem = self.path(f"{name.replace(' ', '-')}-{quality}")
                files.append(stem + ".glb")
                run([PROGRAM, pose, "--quality", quality, "--mesh", files[-1]])
                if quality != "medium":
                    continue
                for ending in (".obj", ".stl"):
                    run([PROGRAM, pose, "--quality", quality, "--mesh", stem + ending])
                with self.subTest(pose=name, file="obj"):
                    numbers = []
                    with open(stem + ".obj") as f:
                        for line in f:
                            if line.startswith(("v ", "vn ")):
                                values = [float(v) for v in line.split()[1:]]
                                self.assertTrue(all(math.isfinite(v) for v in values), line)
                                if line.startswith("vn "):
                                    numbers.append(math.sqrt(sum(v * v for v in values)))
                    self.assertTrue(all(abs(n - 1) < 1e-6 for n in numbers),
                                    (min(numbers), max(numbers)))
                with self.subTest(pose=name, file="stl"):
                    with open(stem + ".stl", "rb") as f:
                        data = f.read()
                    count, = struct.unpack_from("<I", data, 80)
                    for t in range(count):
                        values = struct.unpack_from("<12f", data, 84 + 50 * t)
                        self.assertTrue(all(math.isfinite(v) for v in values), t)
                        length = math.sqrt(sum(v * v for v in values[:3]))
                        self.assertTrue(length == 0 or abs(length - 1) < 1e-6, length)
        assert_valid(self, files)
        # The figure placed past a float's range is left out whole; the floor stays.
        far = glb_json(self.path("x-and-width-3.4e38-poor.glb"))
        self.assertEqual([node["name"] for node in far["nodes"]], ["floor", "camera"])

    def test_gltf_holds_the_figure_as_a_tree_of_its_joints(self):
        glb = self.path("tree.glb")
        render("start-up", "--mesh", glb, "--quality", "medium")
        read = Gltf(glb)
        nodes = read.nodes
        self.assertEqual([nodes[n]["name"] for n in read.json["scenes"][0]["nodes"]],
                         ["floor", "pencil figure", "camera"])
        self.assertEqual(len(nodes), 95)
        # Each joint below the one it turns with, each side and finger alike.
        for side in ("right", "left"):
            arm = side + " arm's "
            chain = [arm + "shoulder joint", arm + "elbow joint", arm + "wrist",
                     arm + "thumb's first joint", arm + "thumb's second joint"]
            for outer, inner in zip(["body"] + chain, chain):
                self.assertIn(outer, read.ancestors(inner), inner)
            self.assertIn(arm + "elbow joint", read.ancestors(arm + "first finger's tip"))
            self.assertNotIn(arm + "elbow joint", read.ancestors(arm + "elbow"))
        for part in ("left eye", "right eye", "eraser end"):
            self.assertEqual(read.ancestors(part), ["body", "pencil figure"], part)
        self.assertEqual(read.ancestors("body"), ["pencil figure"])
        # A joint's node draws the part that runs from it; the body's strips are one mesh,
        # but for the six triangles of the first strip that start at a point.
        meshes = read.json["meshes"]
        mesh_of = {node["name"]: meshes[node["mesh"]] for node in nodes if "mesh" in node}
        self.assertEqual(mesh_of["body"]["name"], "body")
        self.assertEqual(read.accessor(mesh_of["body"]["primitives"][0]["indices"]).__len__(),
                         (101 * 12 - 6) * 3)
        self.assertEqual(mesh_of["pencil figure"]["name"], "tip")
        # The start-up figure is 0.4 wide and 0.7 tall: a finger's joint, turned after that,
        # shears, and its turn is a node of its own inside it.
        finger = "right arm's first finger's first joint"
        self.assertEqual(read.ancestors(finger + " shear")[0], finger)
        self.assertEqual(nodes[read.by_name[finger]]["children"], [read.by_name[finger + " shear"]])
        shear = nodes[read.by_name[finger + " shear"]]
        self.assertEqual(set(shear) - {"name", "children", "mesh", "rotation"}, set())
        # One mesh for every sphere of one size: the knuckles, joints and tips of ten fingers.
        users = {}
        for node in nodes:
            if "mesh" in node:
                users.setdefault(node["mesh"], []).append(node["name"])
        # One mesh for every sphere of one size on a side: the knuckles, joints and tips of
        # five fingers; the left hand's is the right's mirrored in x and wound back.
        knuckles = [mesh_of[f"{side} arm's thumb's knuckle"] for side in ("left", "right")]
        for knuckle in knuckles:
            self.assertRegex(knuckle["name"], r"^sphere \d+$")
            self.assertEqual(len(users[meshes.index(knuckle)]), 15)
        left, right = ((read.accessor(k["primitives"][0]["attributes"]["POSITION"]),
                        [i[0] for i in read.accessor(k["primitives"][0]["indices"])])
                       for k in knuckles)
        self.assertEqual(left[0], [(-x, y, z) for x, y, z in right[0]])
        wound_back = [i for k in range(0, len(right[1]), 3)
                      for i in (right[1][k], right[1][k + 2], right[1][k + 1])]
        self.assertEqual(left[1], wound_back)
        self.assertEqual(len(meshes), 19)
        # Every node's rotation a unit quaternion, and no node turns space inside out: the
        # mirror of the left arm is in its meshes, so that every reader lights it as the right.
        for node in nodes:
            if "rotation" in node:
                self.assertAlmostEqual(math.sqrt(sum(x * x for x in node["rotation"])), 1,
                                       places=12)
            self.assertTrue(all(x > 0 for x in node.get("scale", [1])), node["name"])

    def test_turning_the_elbow_joint_turns_the_forearm_and_hand_about_the_elbow(self):
        glb = self.path("elbow.glb")
        render("start-up", "--mesh", glb, "--quality", "poor")
        read = Gltf(glb)
        before = read.world_vertices()
        world, _ = read.world_matrices()
        elbow = read.by_name["right arm's elbow joint"]
        pivot = [world[elbow][r][3] for r in range(3)]
        # The arm is drawn in a frame scaled unevenly (by the figure's height and width), in
        # which the turn is a turn: distances to the elbow are kept there.
        unscale = inverse(world[read.parent[elbow]])
        # As a Blender user turns the node: 40 degrees more about its own x.
        node = read.nodes[elbow]
        half = math.radians(40) / 2
        x, y, z, w = node.get("rotation", [0, 0, 0, 1])
        a, b, c, d = math.sin(half), 0, 0, math.cos(half)
        node["rotation"] = [w * a + x * d + y * c - z * b, w * b - x * c + y * d + z * a,
                            w * c + x * b - y * a + z * d, w * d - x * a - y * b - z * c]
        after = read.world_vertices()
        moved = {name for name in before if farthest(before[name], after[name]) > 1e-3}
        below = {name for name in before if "right arm's elbow joint" in read.ancestors(name)}
        self.assertEqual(moved, below | {"right arm's elbow joint"})
        self.assertIn("right arm's palm", moved)
        self.assertIn("right arm's thumb's tip", moved)
        self.assertNotIn("right arm's elbow", moved)
        self.assertNotIn("left arm's palm", moved)
        # Each point turns about the elbow, which stays where it was.
        world, _ = read.world_matrices()
        self.assertLess(math.dist(pivot, [world[elbow][r][3] for r in range(3)]), 1e-9)
        centre = placed(unscale, pivot)
        for name in moved:
            for p, q in zip(before[name], after[name]):
                self.assertAlmostEqual(math.dist(placed(unscale, p), centre),
                                       math.dist(placed(unscale, q), centre), places=5)

    def test_gltf_holds_the_parts_colours_camera_and_pose(self):
        glb = self.path("held.glb")
        render("start-up", "--mesh", glb, "--size", "640x360")
        gltf = glb_json(glb)
        nodes = gltf["nodes"]
        # Each part's colour is its material's; nothing shines.
        materials = gltf["materials"]
        self.assertEqual([m["name"] for m in materials],
                         ["floor", "tip", "body", "arm", "eye", "pupil", "band", "eraser"])
        colours = {}
        for node in nodes:
            if "mesh" not in node:
                continue
            primitive = gltf["meshes"][node["mesh"]]["primitives"][0]
            self.assertEqual(primitive["mode"], 4)
            position = gltf["accessors"][primitive["attributes"]["POSITION"]]
            self.assertEqual((position["componentType"], position["type"]), (5126, "VEC3"))
            self.assertEqual(len(position["min"]), 3)
            self.assertEqual(len(position["max"]), 3)
            material = materials[primitive["material"]]
            pbr = material["pbrMetallicRoughness"]
            colours[node["name"]] = pbr["baseColorFactor"]
            self.assertEqual(pbr["metallicFactor"], 0)
            self.assertEqual(pbr["roughnessFactor"], 1)
            self.assertTrue(material["doubleSided"])
        for part, colour in [("floor", [0.5, 0.5, 0, 1]), ("pencil figure", [0.85, 0.85, 0.655, 1]),
                             ("body", [1, 0.86, 0, 1]), ("eraser end shear", [0.5, 0.5, 0.5, 1]),
                             ("right arm's palm", [1, 1, 1, 1]), ("eraser", [1, 0, 0, 1]),
                             ("right eye's pupil", [0, 0, 0, 1])]:
            for got, expected in zip(colours[part], colour):
                self.assertAlmostEqual(got, expected, places=6, msg=part)
        # The floor: the unit box, scaled to 5 by 0.01 by 5 about the origin by its node.
        floor = nodes[0]
        self.assertEqual(floor["name"], "floor")
        self.assertEqual(floor["translation"], [-2.5, 0, -2.5])
        self.assertEqual(floor["scale"][0::2], [5, 5])
        self.assertAlmostEqual(floor["scale"][1], 0.01, places=7)
        box = gltf["accessors"][gltf["meshes"][floor["mesh"]]["primitives"][0]["attributes"]
                                ["POSITION"]]
        self.assertEqual((box["min"], box["max"]), ([0, 0, 0], [1, 1, 1]))
        # The start-up camera: 20 units out, raised 0.2 radians, looking at the origin, with
        # the model window's perspective at the picture's aspect.
        camera = nodes[-1]
        self.assertEqual(gltf["cameras"][camera["camera"]]["type"], "perspective")
        perspective = gltf["cameras"][camera["camera"]]["perspective"]
        self.assertAlmostEqual(perspective["yfov"], math.radians(30), places=9)
        self.assertAlmostEqual(perspective["aspectRatio"], 640 / 360, places=9)
        self.assertEqual((perspective["znear"], perspective["zfar"]), (1, 100))
        for got, expected in zip(camera["translation"],
                                 [0, 20 * math.sin(0.2), 20 * math.cos(0.2)]):
            self.assertAlmostEqual(got, expected, places=5)
        # Turned half round y and tilted down by 0.2: the camera's -z looks at the target.
        x, y, z, w = camera["rotation"]
        forward = (-2 * (x * z + w * y), -2 * (y * z - w * x), -(1 - 2 * (x * x + y * y)))
        for got, expected in zip(forward, [0, -math.sin(0.2), -math.cos(0.2)]):
            self.assertAlmostEqual(got, expected, places=5)
        # The pose it was made from: a position file's camera and controls.
        posed = self.path("posed.glb")
        render("bent-and-tilted", "--mesh", posed)
        made = glb_json(posed)["scenes"][0]["extras"]
        self.assertEqual(len(made["controls"]), 31)
        for control, value in [("Tilt", 55), ("Tilt Azimuth", -120), ("CurveTopX", 2.5),
                               ("Height", 0.7)]:
            self.assertAlmostEqual(made["controls"][control], value, places=6, msg=control)
        for number, value in [("elevation", 0.2), ("azimuth", 3.141593), ("dolly", -20),
                              ("twist", 0), ("target x", 0)]:
            self.assertAlmostEqual(made["camera"][number], value, places=6, msg=number)
        self.assertNotIn("camera asked for", made)
        # A camera that cannot be used (a dolly of 0): the start-up camera stands in, in the
        # camera node and in the record, and the numbers asked for are kept beside it.
        unusable = self.path("unusable.pos")
        with open(unusable, "w") as f:
            f.write("0.3 1.5 0 0 0.5 0 0\n3 20\n")
        stood_in = self.path("stood-in.glb")
        run([PROGRAM, unusable, "--mesh", stood_in])
        held = glb_json(stood_in)
        made = held["scenes"][0]["extras"]
        for number, value, asked in [("elevation", 0.2, 0.3), ("azimuth", math.pi, 1.5),
                                     ("dolly", -20, 0), ("target x", 0, 0.5)]:
            self.assertAlmostEqual(made["camera"][number], value, places=6, msg=number)
            self.assertAlmostEqual(made["camera asked for"][number], asked, places=6, msg=number)
        for got, expected in zip(held["nodes"][-1]["translation"],
                                 [0, 20 * math.sin(0.2), 20 * math.cos(0.2)]):
            self.assertAlmostEqual(got, expected, places=5)

    def test_f3d_draws_the_glb_over_the_pictures_pixels(self):
        for pose in POSES:
            with self.subTest(pose=pose):
                glb, png, seen = (self.path(f"{pose}-seen{e}") for e in (".glb", ".png", "-f3d.png"))
                render(pose, "--mesh", glb, "-o", png)
                run(["f3d", glb, "--camera-index=0", "--resolution=340,296", "--no-background",
                     f"--output={seen}"])
                with Image.open(seen) as f3d, Image.open(png) as ours:
                    self.assertEqual(f3d.size, ours.size)
                    drawn = [p[3] > 0 for p in f3d.convert("RGBA").getdata()]
                    lit = [p != (0, 0, 0) for p in ours.convert("RGB").getdata()]
                both = sum(a and b for a, b in zip(drawn, lit))
                either = sum(a or b for a, b in zip(drawn, lit))
                self.assertGreater(sum(lit), 3000)
                self.assertGreaterEqual(both / either, 0.97)
        # The left arm, the right's mirror image, is lit as the right, not black: the grey of
        # the arms in our picture, on each side of the body, is as bright in f3d's.
        with Image.open(self.path("start-up-seen-f3d.png")) as f3d, \
                Image.open(self.path("start-up-seen.png")) as ours:
            seen, drawn = f3d.convert("RGB"), ours.convert("RGB")
            brightness = {}
            for side, columns in (("right", range(115, 155)), ("left", range(180, 210))):
                arm = [(x, y) for x in columns for y in range(30, 75)
                       if min(drawn.getpixel((x, y))) > 100]
                self.assertGreater(len(arm), 60, side)
                brightness[side] = sum(sum(seen.getpixel(p)) / 3 for p in arm) / len(arm)
            self.assertGreater(brightness["right"], 100)
            self.assertGreater(brightness["left"], 0.8 * brightness["right"])

    def test_assimp_reads_the_obj_and_stl_with_the_triangles_the_glbs_nodes_draw(self):
        # Every triangle the glTF's nodes draw shows something, as the OBJ's and STL's do:
        # the same triangles in all three.
        runs = [(pose, "low", 35988) for pose in POSES] + [("start-up", "high", HIGH_TRIANGLES)]
        for pose, quality, triangles in runs:
            with self.subTest(pose=pose, quality=quality):
                stem = self.path(f"{pose}-{quality}-read")
                for ending in (".glb", ".obj", ".stl"):
                    render(pose, "--mesh", stem + ending, "--quality", quality)
                read = Gltf(stem + ".glb")
                drawn, degenerate = read.triangles_through_nodes()
                self.assertEqual((drawn, degenerate), (triangles, 0))
                for ending, faces, meshes in ((".obj", drawn, 169), (".stl", drawn, 1),
                                              (".glb", glb_triangles(read.json), None)):
                    info = run(["assimp", "info", stem + ending])
                    self.assertEqual(int(re.search(r"^Faces:\s+(\d+)", info, re.M)[1]),
                                     faces, ending)
                    if meshes:
                        self.assertEqual(int(re.search(r"^Meshes:\s+(\d+)", info, re.M)[1]),
                                         meshes, ending)
                info = run(["assimp", "info", stem + ".glb"])
                self.assertEqual(int(re.search(r"^Nodes:\s+(\d+)", info, re.M)[1]),
                                 len(read.nodes) + 1)

if __name__ == "__main__":
    unittest.main()
