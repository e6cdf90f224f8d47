#!/usr/bin/python3
"""What pencil-render's pictures cost, with no display: the milliseconds of one frame of a
sequence at 340x296 and 1920x1080 for each quality (a frame drawn, read back and written as
BMP or PNG; the cost of a 21-frame sequence less that of a 1-frame one, over 20, so that the
start of the program and of its GL context are left out), the time of a single picture from
the start of the program, and the frames per second of a 100-frame sequence in one process
and in one process per core. Each figure is the median of several runs.

    bench/render_frames.py PENCIL_RENDER [RUNS]"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = ["340x296", "1920x1080"]
QUALITIES = ["high", "medium", "low", "poor"]


def seconds(program, args, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    started = time.perf_counter()
    subprocess.run([program] + args, env=environment, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - started


def median_seconds(runs, program, args, folder):
    return statistics.median(seconds(program, args, folder) for _ in range(runs))


def sequence(frames, size, quality, kind, jobs, folder):
    return ["--sweep-animation1", "0:90", "--frames", str(frames), "--size", size,
            "--quality", quality, "--jobs", str(jobs), "-o", os.path.join(folder, "f-%03d." + kind)]


def frame_costs(program, runs, folder):
    print("%-10s %-7s %12s %12s %14s" % ("size", "quality", "BMP ms/frame", "PNG ms/frame",
                                        "1 picture ms"))
    for size in SIZES:
        for quality in QUALITIES:
            costs = {}
            for kind in ("bmp", "png"):
                one = median_seconds(runs, program, sequence(1, size, quality, kind, 1, folder),
                                     folder)
                many = median_seconds(runs, program, sequence(21, size, quality, kind, 1, folder),
                                      folder)
                costs[kind] = (1000 * (many - one) / 20, 1000 * one)
            print("%-10s %-7s %12.1f %12.1f %14.1f" % (size, quality, costs["bmp"][0],
                                                      costs["png"][0], costs["bmp"][1]))
            sys.stdout.flush()


def scaling(program, runs, folder):
    cores = len(os.sched_getaffinity(0))
    print("100-frame sequence, medium quality, PNG: frames/s with 1 process and with %d" % cores)
    for size in SIZES:
        rates = [100 / median_seconds(runs, program, sequence(100, size, "medium", "png", jobs,
                                                              folder), folder)
                 for jobs in (1, cores)]
        print("%-10s 1 process %6.1f frames/s   %2d processes %6.1f frames/s   scaling %.2f" %
              (size, rates[0], cores, rates[1], rates[1] / rates[0]))
        sys.stdout.flush()


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    folder = os.path.join(tempfile.mkdtemp(prefix="render-frames-"), "frames")
    try:
        frame_costs(program, runs, folder)
        scaling(program, runs, folder)
    finally:
        shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


if __name__ == "__main__":
    main()
