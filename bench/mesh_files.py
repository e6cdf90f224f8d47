#!/usr/bin/python3
"""What pencil-render's meshes cost against its picture of the same pose, with no display:
for each quality, the milliseconds of one file from the start of the program (a mesh alone
makes no GL context; a picture does) and of one frame within a sequence (a 21-frame sweep
less a 1-frame one, over 20, so that starting the program and GL is left out), and the size
of each file, for .glb, .gltf, .obj (with its .mtl), .stl and the 340x296 PNG and BMP.
Each figure is the median of several runs.

    bench/mesh_files.py PENCIL_RENDER [RUNS]"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

QUALITIES = ["high", "medium", "low", "poor"]
KINDS = [("glb", "--mesh"), ("gltf", "--mesh"), ("obj", "--mesh"), ("stl", "--mesh"),
         ("png", "-o"), ("bmp", "-o")]


def seconds(program, args):
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    started = time.perf_counter()
    subprocess.run([program] + args, env=environment, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - started


def median_ms(runs, program, args):
    return 1000 * statistics.median(seconds(program, args) for _ in range(runs))


def size_of(path):
    size = os.path.getsize(path)
    if path.endswith(".obj"):
        size += os.path.getsize(path[:-4] + ".mtl")
    return size


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    folder = tempfile.mkdtemp(prefix="mesh-files-")
    try:
        print("%-7s %-5s %12s %14s %12s" % ("quality", "file", "1 file ms", "ms/frame", "bytes"))
        for quality in QUALITIES:
            for kind, option in KINDS:
                one = os.path.join(folder, "one." + kind)
                single = median_ms(runs, program, [option, one, "--quality", quality])
                sweep = ["--sweep-animation1", "0:90", "--quality", quality, option,
                         os.path.join(folder, "f-%02d." + kind)]
                first = median_ms(runs, program, sweep + ["--frames", "1", "--jobs", "1"])
                many = median_ms(runs, program, sweep + ["--frames", "21", "--jobs", "1"])
                print("%-7s %-5s %12.1f %14.1f %12d" % (quality, kind, single, (many - first) / 20,
                                                       size_of(one)))
                sys.stdout.flush()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
