#!/usr/bin/python3
"""What pencil-render's videos cost against numbered PNG frames of the same sequence, with
the same number of processes: the seconds and frames per second of a 240-frame sweep as PNG
frames, MP4, WebM and GIF at 340x296 and 1920x1080, the MP4's time over the PNG frames'
beside its goal (at most 1.3), and the largest resident size of any of the program's
processes. Each time is the median of several runs.

    bench/render_videos.py PENCIL_RENDER [RUNS]"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = ["340x296", "1920x1080"]
KINDS = ["png", "mp4", "webm", "gif"]
FRAMES = 240
GOAL = 1.3


def run(program, args, folder):
    """The seconds of one run, and the largest resident size of its processes in MB."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    started = time.perf_counter()
    child = subprocess.Popen([program] + args, env=environment, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - started
    if status != 0:
        sys.exit("pencil-render failed: %s" % " ".join(args))
    return seconds, usage.ru_maxrss / 1024


def output(kind, folder):
    name = "f-%03d.png" if kind == "png" else "sweep." + kind
    return os.path.join(folder, name)


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cores = len(os.sched_getaffinity(0))
    folder = os.path.join(tempfile.mkdtemp(prefix="render-videos-"), "out")
    print("%d-frame sweep, medium quality, %d processes" % (FRAMES, cores))
    print("%-10s %-5s %9s %9s %9s" % ("size", "kind", "seconds", "frames/s", "MB"))
    try:
        for size in SIZES:
            times = {}
            for kind in KINDS:
                args = ["--sweep-animation1", "0:90", "--frames", str(FRAMES), "--size", size,
                        "--jobs", str(cores), "-o", output(kind, folder)]
                measured = [run(program, args, folder) for _ in range(runs)]
                seconds = statistics.median(m[0] for m in measured)
                memory = max(m[1] for m in measured)
                times[kind] = seconds
                print("%-10s %-5s %9.2f %9.1f %9.0f" % (size, kind, seconds, FRAMES / seconds,
                                                       memory))
                sys.stdout.flush()
            ratio = times["mp4"] / times["png"]
            print("%-10s MP4 over PNG frames %.2f (goal at most %.1f)%s" %
                  (size, ratio, GOAL, "" if ratio <= GOAL else "  MISSED"))
    finally:
        shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


if __name__ == "__main__":
    main()
