"""Run by Blender with no window: imports an animated glTF and, for each of its frames asked
for, the static glTF of that frame, and prints, as one line of JSON, how far the animated
file's objects' world-space vertices lie from the static file's at each frame, and the
scene's range once the README's line has set it.

    blender -b --factory-startup --python blender_frames.py -- ANIMATED [FRAME STATIC]...
"""
import json
import sys

import numpy
# Blender 3.4's glTF importer still asks numpy for numpy.bool, which numpy 1.24 dropped.
numpy.bool = bool
import bpy  # noqa: E402


def imported(path):
    for thing in list(bpy.data.objects):
        bpy.data.objects.remove(thing)
    for mesh in list(bpy.data.meshes):
        bpy.data.meshes.remove(mesh)
    bpy.ops.import_scene.gltf(filepath=path)


def world_vertices():
    """Every mesh object's vertices in the world, by the object's name."""
    graph = bpy.context.evaluated_depsgraph_get()
    seen = {}
    for thing in bpy.context.scene.objects:
        if thing.type != 'MESH':
            continue
        evaluated = thing.evaluated_get(graph)
        mesh = evaluated.to_mesh()
        seen[thing.name] = [tuple(evaluated.matrix_world @ v.co) for v in mesh.vertices]
        evaluated.to_mesh_clear()
    return seen


arguments = sys.argv[sys.argv.index("--") + 1:]
animated, pairs = arguments[0], arguments[1:]
expected = {}
for frame, static in zip(pairs[::2], pairs[1::2]):
    imported(static)
    expected[int(frame)] = world_vertices()
imported(animated)
# The README's line that plays the sequence whole: the scene's range set to the action's.
scene = bpy.context.scene
scene.frame_start, scene.frame_end = map(int, bpy.data.actions[0].frame_range)
report = {"frames": [], "range": [scene.frame_start, scene.frame_end]}
for frame, objects in expected.items():
    bpy.context.scene.frame_set(frame)
    seen = world_vertices()
    worst = 0.0
    for name, vertices in objects.items():
        got = seen.get(name)
        if got is None or len(got) != len(vertices):
            worst = float("inf")
            continue
        for a, b in zip(got, vertices):
            worst = max(worst, max(abs(x - y) for x, y in zip(a, b)))
    report["frames"].append({"frame": frame, "objects": len(objects),
                             "vertices": sum(len(v) for v in objects.values()),
                             "missing": sorted(set(objects) - set(seen)), "worst": worst})
print("blender-frames: " + json.dumps(report))
