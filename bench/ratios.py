#!/usr/bin/python3
"""The speed figures that have goals, measured in one run and printed each beside its goal:
zul-trace against bare Embree loops over the same rays on every golden scene (one thread,
and every core), each picture of the 12 (3 modes x 4 qualities, 340 x 296) against the same
geometry replayed from a display list, a 1920 x 1080 PNG frame against a BMP frame within a
sequence in one process (on a quiet machine, and on one that this script keeps busy on every
core), and a sequence's processes on every core against as many times one process pinned to
one core with the rasteriser in its own thread.

    bench/ratios.py BUILD [RUNS]     (run under scripts/with-display, which render_bench needs)"""
import glob
import multiprocessing
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOLDEN = os.path.join(ROOT, "tests", "golden")
results = []


def report(figure, measured, goal, met):
    results.append((figure, goal, measured, met))
    print("%-62s %-10s %8.2f  %s" % (figure, goal, measured, "met" if met else "NOT MET"))
    sys.stdout.flush()


def tracer(build):
    """Renderer against the fastest bare loop, from embree_limit's own line."""
    for threads, goal in ((1, 1.25), (len(os.sched_getaffinity(0)), 1.1)):
        for scene in sorted(glob.glob(os.path.join(GOLDEN, "*.ray"))):
            line = subprocess.run([os.path.join(build, "bench", "embree_limit"), scene, "1920",
                                   "1080", "4", str(threads)], check=True, capture_output=True,
                                  text=True).stdout
            ratio = float(re.search(r"against the fastest ([0-9.]+)", line)[1])
            name = os.path.basename(scene)[:-4]
            report(f"zul-trace / bare Embree, {threads} thread{'s' * (threads > 1)}, {name}",
                   ratio, f"<= {goal}", ratio <= goal)


def pictures(build):
    """Each row of render_bench at the model window's size: a picture against its replay."""
    output = subprocess.run([os.path.join(build, "bench", "render_bench"), "1"], check=True,
                            capture_output=True, text=True,
                            env={k: v for k, v in os.environ.items() if k != "LP_NUM_THREADS"})
    for line in output.stdout.splitlines():
        row = re.match(r"340x296\s+(\w+)\s+(Normal|Flat Shaded|Wireframe)\s+(?:\S+\s+){4}"
                       r"([0-9.]+)", line)
        if row:
            ratio = float(row[3])
            report(f"picture / display-list replay, {row[1]} {row[2]}", ratio, "<= 1.05",
                   ratio <= 1.05)


def seconds(program, args, environment=None):
    folder = tempfile.mkdtemp(prefix="ratios-")
    try:
        started = time.perf_counter()
        subprocess.run([program] + [a.replace("FOLDER", folder) for a in args], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=environment or {k: v for k, v in os.environ.items() if k != "DISPLAY"})
        return time.perf_counter() - started
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def frame_ms(program, kind, runs):
    """A frame's cost within a sequence: 21 frames less 1, over 20, the median of runs."""
    def sequence(frames):
        return ["--sweep-animation1", "0:90", "--frames", str(frames), "--size", "1920x1080",
                "--jobs", "1", "-o", "FOLDER/f-%03d." + kind]
    return statistics.median(1000 * (seconds(program, sequence(21)) -
                                     seconds(program, sequence(1))) / 20 for _ in range(runs))


def busy(stop):
    while not stop.is_set():
        pass


def png_frames(build, runs):
    program = os.path.join(build, "pencil-render")
    for loaded in (False, True):
        stop = multiprocessing.Event()
        load = [multiprocessing.Process(target=busy, args=(stop,))
                for _ in range(len(os.sched_getaffinity(0)) if loaded else 0)]
        for process in load:
            process.start()
        try:
            ratio = frame_ms(program, "png", runs) / frame_ms(program, "bmp", runs)
        finally:
            stop.set()
            for process in load:
                process.join()
        report(f"1920x1080 PNG frame / BMP frame, one process, {'loaded' if loaded else 'quiet'}",
               ratio, "<= 1.5", ratio <= 1.5)


def workers(build, runs):
    program = os.path.join(build, "pencil-render")
    cores = len(os.sched_getaffinity(0))
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    environment["LP_NUM_THREADS"] = "0"

    def rate(jobs, frames, pinned):
        args = ["--sweep-animation1", "0:90", "--frames", str(frames), "--quality", "medium",
                "--jobs", str(jobs), "-o", "FOLDER/f-%04d.png"]
        command = (["taskset", "-c", "0", program] + args) if pinned else [program] + args
        return statistics.median(frames / seconds(command[0], command[1:], environment)
                                 for _ in range(runs))
    one = rate(1, 100, True)
    every = rate(cores, 100 * cores, False)
    ratio = every / (cores * one)
    report(f"{cores} workers / {cores} x one worker pinned, rasteriser in its thread", ratio,
           ">= 0.8", ratio >= 0.8)


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    print("%-62s %-10s %8s" % ("figure", "goal", "measured"))
    tracer(build)
    pictures(build)
    png_frames(build, runs)
    workers(build, runs)
    missed = [r for r in results if not r[3]]
    print(f"{len(results) - len(missed)} of {len(results)} figures meet their goals")


if __name__ == "__main__":
    main()
