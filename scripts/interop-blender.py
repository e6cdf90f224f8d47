"""Run by Blender with no window, from scripts/interop: renders a glTF of pencil-render's as
Blender shows it, from the file's camera, under a sun, with Cycles on the processor.

    blender -b --factory-startup --python scripts/interop-blender.py -- \
        FILE.glb OUT.png [--turn JOINT DEGREES] [--frames F...] [--size WxH]

With --turn, the joint's node is turned about its own x as a user turns it by hand; with
--frames, the file's animation is played and each frame F written to OUT with F in place of
a # (frame-#.png)."""
import math
import sys

import numpy
# Blender 3.4's glTF importer still asks numpy for numpy.bool, which numpy 1.24 dropped.
numpy.bool = bool
import bpy  # noqa: E402
from mathutils import Quaternion  # noqa: E402

arguments = sys.argv[sys.argv.index("--") + 1:]
source, output, rest = arguments[0], arguments[1], arguments[2:]
turn, frames, size = None, [], (640, 480)
while rest:
    option = rest.pop(0)
    if option == "--turn":
        turn = (rest.pop(0), float(rest.pop(0)))
    elif option == "--frames":
        while rest and not rest[0].startswith("--"):
            frames.append(int(rest.pop(0)))
    elif option == "--size":
        size = tuple(int(x) for x in rest.pop(0).split("x"))

for thing in list(bpy.data.objects):
    bpy.data.objects.remove(thing)
bpy.ops.import_scene.gltf(filepath=source)
scene = bpy.context.scene
# The importer leaves the scene's range at 1 to 250: it is set to the animation's, frames 0
# to N - 1, so that the timeline plays the sequence whole.
if bpy.data.actions:
    first = min(int(a.frame_range[0]) for a in bpy.data.actions)
    last = max(int(a.frame_range[1]) for a in bpy.data.actions)
    scene.frame_start, scene.frame_end = first, last
if turn:
    joint = bpy.data.objects[turn[0]]
    joint.rotation_mode = 'QUATERNION'
    joint.rotation_quaternion = joint.rotation_quaternion @ Quaternion((1, 0, 0),
                                                                       math.radians(turn[1]))
scene.camera = next(o for o in scene.objects if o.type == 'CAMERA')
sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", 'SUN'))
sun.data.energy = 3
sun.rotation_euler = (math.radians(40), math.radians(10), math.radians(30))
scene.collection.objects.link(sun)
scene.world = bpy.data.worlds.new("world")
scene.world.color = (0.05, 0.05, 0.05)
scene.render.engine = 'CYCLES'
scene.cycles.device = 'CPU'
scene.cycles.samples = 16
scene.cycles.use_denoising = False
scene.render.resolution_x, scene.render.resolution_y = size
for frame in frames or [scene.frame_current]:
    scene.frame_set(frame)
    scene.render.filepath = output.replace("#", str(frame))
    bpy.ops.render.render(write_still=True)
