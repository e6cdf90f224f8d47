#!/usr/bin/python3
"""zul-trace against POV-Ray 3.7 on the same scene, machine and run: the start-up scene the
modeler exports, seen from the eye, converted for POV-Ray by bench/ray_to_pov (the same
primitives, transforms, materials, light and camera; shadows on in both), at 640x480 and
1920x1080, with one sample and a 4 x 4 grid of samples in each pixel (POV-Ray: +AM1 +R4
+A0.0 -J, 16 samples of every pixel that differs from a neighbour), single-threaded and on
every core. Each figure is the median wall time of whole runs of the program, reading the
scene and writing a PNG. Then Embree's own rate on the tracer's rays (bench/embree_limit).

    bench/trace_bench.py BUILD SCENE.ray [RUNS]"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = [(640, 480), (1920, 1080)]
SAMPLES = [1, 4]


def seconds(command):
    started = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - started


def median(runs, command):
    return statistics.median(seconds(command) for _ in range(runs))


def povray(scene, picture, width, height, samples, threads):
    command = ["povray", "+I" + scene, "+O" + picture, "+W%d" % width, "+H%d" % height, "-D",
               "+FN", "-GA", "+WT%d" % threads, "File_Gamma=1.0"]
    if samples > 1:
        command += ["+A0.0", "+AM1", "+R%d" % samples, "-J"]
    return command


def main():
    build, scene = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    cores = len(os.sched_getaffinity(0))
    tracer = os.path.join(build, "zul-trace")
    folder = tempfile.mkdtemp(prefix="trace-bench-")
    try:
        print("%-10s %-7s %-7s %10s %10s %8s" % ("size", "samples", "threads", "zul-trace s",
                                                 "POV-Ray s", "faster"))
        for width, height in SIZES:
            pov = os.path.join(folder, "scene-%d.pov" % width)
            subprocess.run([os.path.join(build, "bench", "ray_to_pov"), scene, pov, str(width),
                            str(height), "eye"], check=True)
            for samples in SAMPLES:
                for threads in (1, cores):
                    ours = median(runs, [tracer, scene, "-o", os.path.join(folder, "z.png"),
                                         "--camera", "eye", "--size", "%dx%d" % (width, height),
                                         "--samples", str(samples), "--threads", str(threads)])
                    theirs = median(max(1, runs // 2 + 1),
                                    povray(pov, os.path.join(folder, "p.png"), width, height,
                                           samples, threads))
                    print("%-10s %-7s %-7d %10.3f %10.3f %7.1fx" % (
                        "%dx%d" % (width, height), "%dx%d" % (samples, samples), threads, ours,
                        theirs, theirs / ours))
                    sys.stdout.flush()
        for samples in SAMPLES:
            for threads in (1, cores):
                subprocess.run([os.path.join(build, "bench", "embree_limit"), scene, "640", "480",
                                str(samples), str(threads)], check=True)
                sys.stdout.flush()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
