#!/usr/bin/python3
"""What a user sees with Animate on: the real program on a virtual display, with
bench/swap_timer preloaded, Animate enabled through its menu, and each quality level picked
in turn. For each level, the pictures shown a second (buffer swaps counted over a few
seconds) and each picture's own time in that run (its first glClear to the end of its swap).

    bench/animate.py MODELER SWAP_TIMER [SECONDS]"""
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui"))
from modeler_driver import Modeler  # noqa: E402


def swaps(path, since):
    with open(path) as times:
        lines = [line.split() for line in times]
    return [(int(at), int(own)) for at, own in lines if int(at) >= since]


def main():
    program, timer = sys.argv[1], os.path.abspath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 4
    with tempfile.TemporaryDirectory() as workdir:
        times = os.path.join(workdir, "swaps.txt")
        env = {"LD_PRELOAD": timer, "SWAP_TIMES": times}
        with Modeler(program, workdir, program_env=env) as modeler:
            modeler.pick_menu("Animate", "Enable")
            print("| quality | pictures/s shown | ms/picture in the run (median) |")
            print("|---|---:|---:|")
            for level in ("High", "Medium", "Low", "Poor"):
                modeler.pick_menu("View", f"{level} Quality")
                time.sleep(1)
                start = time.monotonic_ns()
                time.sleep(seconds)
                shown = swaps(times, start)
                span = (shown[-1][0] - shown[0][0]) / 1e9
                rate = (len(shown) - 1) / span
                own = statistics.median(picture for _, picture in shown) / 1e6
                print(f"| {level} | {rate:.1f} | {own:.2f} |")


if __name__ == "__main__":
    main()
